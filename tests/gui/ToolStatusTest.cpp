// The running tool in the window: its latest line and progress in the status bar, Stop
// Tool with its question, the tool output view, and the log panes' context menu.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <vector>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/CountGlyphs.h"
#include "app/LogPaneMenu.h"
#include "app/MainForm.h"
#include "app/ToolOutputView.h"
#include "app/ToolStatus.h"
#include "gui/ModalWatcher.h"
#include "support/TestSupport.h"
#include "tools/RunTool.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::ModalWatcher;
using quillex::test::TempDir;
using quillex::test::WriteFile;
using quillex::test::WriteTool;

namespace {

// Finds a widget by its object name at any depth below the parent. A missing name ends the whole
// program through qFatal, because a helper that returns a value can't use QVERIFY, whose plain
// return fits void functions. The parent keeps ownership of what is returned.
template <typename T>
T* Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no %s", name);
  return child;
}

// Counts the layout requests that reach the objects it is installed on. It holds a reference to
// the caller's counter, so that counter must outlive it.
class LayoutCounter : public QObject {
 public:
  explicit LayoutCounter(int& count) : count_(count) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++count_;
    // False lets the event go on to its widget, so the layout still takes place and is just
    // counted.
    return false;
  }

 private:
  int& count_;
};

}  // namespace

// Most slots follow one pattern: RunCommand runs a lambda that calls RunTool, which returns when
// the tool has ended, while timers set up beforehand go on firing and act as the person at the
// window. A failed QVERIFY or QCOMPARE inside a lambda leaves only that lambda; the rest of the
// slot still runs.
class ToolStatusTest : public QObject {
  Q_OBJECT

 private slots:
  void progressAndLineFollowTheTool() {
    TempDir dir;
    // The tool prints each step and then waits for its go file, which the test lays down
    // once the window shows that step. The window shows what a tool wrote on its next
    // status tick, so every step is seen, however fast the command interpreter runs.
    const QStringList steps{QStringLiteral("Erasing the flash"), QStringLiteral("Programming 25%"),
                            QStringLiteral("Programming 50 %"), QStringLiteral("Programming 75%"),
                            QStringLiteral("Programming 100%")};
    // The go files are named without a folder, so the script finds them only because RunTool is
    // given the temporary folder to work in.
    std::string posix = "#!/bin/bash\nwait_for() { while [ ! -e \"$1\" ]; do sleep 0.02; done; }\n";
    std::string batch = "@echo off\n";
    for (int step = 0; step < steps.size(); ++step) {
      const std::string n = std::to_string(step);
      const std::string line = steps[step].toStdString();
      QString batchLine = steps[step];
      // A batch file needs a percent sign doubled to print it once: "Programming 25%%" comes out
      // as "Programming 25%".
      batchLine.replace(QStringLiteral("%"), QStringLiteral("%%"));
      posix += "echo '" + line + "'\nwait_for go" + n + "\n";
      // Each step gets a label of its own, w0 to w4, since a goto to a repeated label could land
      // in the wrong step's loop.
      batch += "echo " + batchLine.toStdString() + "\n:w" + n + "\nif not exist go" + n + " goto w" + n + "\n";
    }
    WriteTool(dir.path() / "program_flash.bat", {posix, batch});
    TMainForm form;
    form.show();
    auto* progress = Child<QProgressBar>(form, "ToolProgress");
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    QVERIFY(!progress->isVisible());
    QVERIFY(!Child<QPushButton>(form, "StopToolBtn")->isVisible());
    QVERIFY(Child<QPushButton>(form, "ToolOutputBtn")->isVisible());

    QList<int> values;
    QStringList lines;
    bool busySeen = false;
    int nextGo = 0;
    // Values count only while the bar shows a percentage. The first step has none, so the bar is
    // busy then and whatever value it takes is left out.
    QObject::connect(progress, &QProgressBar::valueChanged, &form, [&](int value) {
      if (!status->Busy()) values << value;
    });
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &form, [&] {
      if (progress->isVisible() && status->Busy() && status->Line() == steps[0]) busySeen = true;
      // A line stays up for many samples, so it is added only when it differs from the last one.
      // The empty line before and after the run is skipped.
      if (!status->Line().isEmpty() && (lines.isEmpty() || lines.last() != status->Line())) lines << status->Line();
      // This comes after the line was recorded: once the go file exists the tool may move on, and
      // a step not yet noted would be lost. With steps[0] in the window, go0 is written and nextGo
      // becomes 1, so each step is released once and in order.
      if (nextGo < steps.size() && status->Line() == steps[nextGo]) {
        WriteFile(dir.path() / ("go" + std::to_string(nextGo++)), "");
      }
    });
    sampler.start(20);
    bool visibleWhileRunning = false;
    form.RunCommand([&] {
      // Started inside the command, so the 150 ms count from the command's start and the check
      // falls within the run.
      QTimer::singleShot(150, &form, [&] { visibleWhileRunning = progress->isVisible(); });
      QCOMPARE(quillex::RunTool(form.Context(), "program_flash.bat", "", dir.path()), 0);
    });

    QVERIFY(visibleWhileRunning);
    QVERIFY2(busySeen, "no percentage in the line: a busy indicator");
    QCOMPARE(lines, steps);
    // The third step is written "50 %", with a space before the sign, and must still give 50.
    QCOMPARE(values, (QList<int>{25, 50, 75, 100}));
    // The end of the run must hide the bar and empty the line again, as they were before it.
    QVERIFY(!progress->isVisible());
    QVERIFY(status->Line().isEmpty());
  }

  // However narrow the window and however long the run, the seconds stay whole: the
  // tool's name is cut instead.
  void runningTextKeepsItsSecondsInView() {
    for (const int width : {120, 180, 400}) {
      quillex::ToolRunningText running;
      running.resize(width, running.fontMetrics().height() + 4);
      running.show();
      // One, two and four digits: the room the seconds need grows during a run, and the same
      // widget must adapt from one Show to the next.
      for (const qint64 seconds : {4, 42, 1042}) {
        running.Show(QStringLiteral("program_flash.bat"), seconds);
        // Text() gives the full wording even where the name is cut in the drawing, so the cut can
        // be checked only in the picture below.
        QCOMPARE(running.Text(), QStringLiteral("Running program_flash.bat\u2026 %1 s").arg(seconds));
        // The text's last column of ink: left of the edge, so nothing was cut off there.
        const QImage image = running.grab().toImage();
        // The background colour is taken from the right edge at half height, a spot the text must
        // leave empty.
        const QRgb background = image.pixel(image.width() - 1, image.height() / 2);
        int lastInk = -1;
        for (int x = 0; x < image.width(); ++x) {
          for (int y = 0; y < image.height(); ++y) {
            // Columns are visited from left to right, so the last assignment leaves the rightmost
            // column that differs from the background.
            if (image.pixel(x, y) != background) lastInk = x;
          }
        }
        // Above 0 means that something was drawn at all. The two rightmost columns must stay
        // blank: in a picture 120 columns wide, ink may reach column 117 and no further.
        QVERIFY2(lastInk > 0 && lastInk < image.width() - 2,
                 qPrintable(QStringLiteral("width %1, %2 s: ink to column %3").arg(width).arg(seconds).arg(lastInk)));
      }
      running.Clear();
      QVERIFY(running.Text().isEmpty());
    }
  }

  // Counts are drawn from glyphs looked up once, not shaped as text each second: they must
  // look exactly as the same text drawn as text would, in the fonts the window uses.
  void countsLookAsTheirTextWould() {
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const QFont& font : {QApplication::font(), bold}) {
      // One object serves every text of a font, so later texts also test glyphs it has already met
      // with an earlier one.
      quillex::CountGlyphs glyphs;
      // The last text holds all ten digits, the space, the s and the percent sign, so each
      // character a count can use is compared at least once.
      for (const QString& text : {QStringLiteral("0 s"), QStringLiteral("42 s"), QStringLiteral("1042 s"),
                                  QStringLiteral("7%"), QStringLiteral("100%"), QStringLiteral("9876543210 s%")}) {
        const QFontMetrics metrics(font);
        QImage asGlyphs(metrics.horizontalAdvance(text) + 8, metrics.height() + 4, QImage::Format_ARGB32);
        // The copy shares its pixels until one of the two is written to; the fill below separates
        // them, so each painter has an image of its own.
        QImage asText = asGlyphs;
        for (QImage* image : {&asGlyphs, &asText}) image->fill(Qt::white);
        // Both ways of drawing place the text by its baseline, hence the ascent. The 4 and 2
        // pixels keep a margin on the left and above, within the 8 and 4 added to the image's
        // size.
        const QPointF origin(4, 2 + metrics.ascent());
        qreal width = 0;
        {
          // Each painter has a block of its own so that it has finished before the images are
          // compared.
          QPainter painter(&asGlyphs);
          // Run gives back no value for a text it cannot draw, and reports the text's width
          // through its last argument.
          const auto run = glyphs.Run(font, text, width);
          QVERIFY2(run.has_value(), qPrintable(text));
          painter.drawGlyphRun(origin, *run);
        }
        {
          QPainter painter(&asText);
          painter.setFont(font);
          painter.drawText(origin, text);
        }
        // QCOMPARE allows floating-point numbers a tiny rounding difference; the images below must
        // match pixel for pixel.
        QCOMPARE(width, QFontMetricsF(font).horizontalAdvance(text));
        QVERIFY2(asGlyphs == asText, qPrintable(text));
      }
      qreal width = 0;
      // Texts with other characters must be refused rather than drawn with gaps. The second one
      // ends in a superscript two, which Unicode gives the value 2 though it is not one of the
      // digits 0 to 9.
      QVERIFY(!glyphs.Run(font, QStringLiteral("42 min"), width).has_value());
      QVERIFY(!glyphs.Run(font, QStringLiteral("4\u00b2"), width).has_value());
    }
  }

  // A tool prints a line a second for minutes: each new line or percentage must repaint
  // the line and the bar, never lay out the status bar and the window again.
  void newLinesLayNothingOutAgain() {
    TMainForm form;
    form.show();
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    status->ToolStarted();  // shows the bar and the line: the status bar is laid out once
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Whatever showing the window and starting the tool asked for is laid out now, however
    // slow the machine; from here on only the new lines below may post layout requests
    // (sendPostedEvents runs no timers, so no status tick joins in).
    for (int round = 0; round < 3; ++round) {
      // Delivering one layout request can post another, for instance from a widget to its parent,
      // so a single pass might leave some behind to be counted later.
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents();
    int layouts = 0;
    LayoutCounter counter(layouts);
    // The filters go on only now, after everything has settled, so the count starts from zero. The
    // line's widget, the status bar and the window are watched, since a request may climb from the
    // first to the last.
    for (QWidget* widget : {static_cast<QWidget*>(status), static_cast<QWidget*>(form.statusBar()),
                            static_cast<QWidget*>(&form)}) {
      widget->installEventFilter(&counter);
    }
    for (const char* line : {"Erasing the flash", "Programming 10%",
                             "Programming a rather long line that is cut to fit, 20%", "Verifying"}) {
      status->ShowLine(QString::fromLatin1(line));
      status->Pulse();
      // Layout requests are posted, not sent at once. Without this delivery the filter would see
      // none and the count would stay 0 whatever the new line caused.
      QCoreApplication::sendPostedEvents();
    }
    // Shows that the lines were really taken in; a count of 0 would mean nothing if ShowLine had
    // been ignored.
    QCOMPARE(status->Line(), QStringLiteral("Verifying"));
    QCOMPARE(layouts, 0);
  }

  // The tool loops for ever, so this run comes to its end only through Stop Tool and the Yes given
  // to its question.
  void stopToolAsksThenEndsTheTool() {
    TempDir dir;
    WriteTool(dir.path() / "version.bat", {"#!/bin/bash\necho waiting\nwhile :; do sleep 0.1; done\n",
                                           "@echo off\necho waiting\n:again\ngoto again\n"});
    TMainForm form;
    form.show();
    ModalWatcher watcher;
    // Yes has to be pressed here: left to itself, the watcher would close a Yes/No question with
    // No and the tool would go on. For this tool Yes is also the default button.
    watcher.onBox = [](QMessageBox& box) {
      QCOMPARE(box.defaultButton(), box.button(QMessageBox::Yes));
      box.button(QMessageBox::Yes)->click();
    };
    int code = 0;
    form.RunCommand([&] {
      // The click comes from a timer because RunTool does not return while the tool is running.
      QTimer::singleShot(300, &form, [&] { Child<QPushButton>(form, "StopToolBtn")->click(); });
      code = quillex::RunTool(form.Context(), "version.bat", "", dir.path());
    });
    // A tool ended this way gives -1. The variable starts at 0 so that a run which never set it
    // fails here.
    QCOMPARE(code, -1);
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Stop Tool"));
    QVERIFY(watcher.boxes[0].text.startsWith(QStringLiteral("Stop version.bat?")));
    QVERIFY(!Child<QPushButton>(form, "StopToolBtn")->isVisible());
  }

  // A tool that asks shows its prompt in the status line with Answer… standing out; the
  // typed line reaches it and decides its exit code. A tool that only prints lines never
  // makes the control stand out.
  void aToolThatAsksIsAnsweredFromTheStatusBar() {
    TempDir dir;
    const QString prompt = QStringLiteral("Power-cycle the target, then type a number:");
    // The prompt is printed without a line end, which sets it apart from the finished line
    // "working". The script exits with the number it reads, so the exit code proves which answer
    // arrived.
    WriteTool(dir.path() / "ask.bat", {"#!/bin/bash\necho working\nprintf 'Power-cycle the target, then type a "
                                       "number: '\nread n\necho \"got [$n]\"\nexit $n\n",
                                       "@echo working\n@set /p n=Power-cycle the target, then type a number: \n"
                                       "@echo got [%n%]\n@exit /b %n%\n"});
    WriteTool(dir.path() / "quiet.bat", {"#!/bin/bash\necho working\nwhile [ ! -e go ]; do sleep 0.02; done\n",
                                         "@echo off\necho working\n:again\nif not exist go goto again\n"});
    TMainForm form;
    form.show();
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    auto* answer = Child<QPushButton>(form, "AnswerToolBtn");
    QVERIFY(!answer->isVisible());
    ModalWatcher watcher;
    QStringList prompts;
    const QString grabPath = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
    watcher.onDialog = [&](QDialog& dialog) {
      if (!grabPath.isEmpty()) dialog.grab().save(grabPath + QStringLiteral(".answer.png"));
      prompts << Child<QLabel>(dialog, "AnswerPrompt")->text();
      Child<QLineEdit>(dialog, "AnswerLine")->setText(QStringLiteral("7"));
      Child<QPushButton>(dialog, "AnswerLineBtn")->click();
    };
    bool clicked = false;
    bool stoodOutQuietly = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &form, [&] {
      if (!answer->isVisible()) return;
      // The line is compared without the prompt's trailing space. The clicked flag is set before
      // the click, so the 20 ms sampler presses Answer… once although the prompt may stay in view
      // longer.
      if (status->PromptWaiting() && status->Line() == prompt && !clicked) {
        clicked = true;
        // QUILLEX_GRAB_PNG=path saves the window at the prompt and the answer dialog.
        if (!grabPath.isEmpty()) form.grab().save(grabPath + QStringLiteral(".prompt.png"));
        answer->click();
      }
    });
    sampler.start(20);
    int code = 0;
    form.RunCommand([&] { code = quillex::RunTool(form.Context(), "ask.bat", "", dir.path()); });
    QCOMPARE(code, 7);
    QCOMPARE(prompts, QStringList{prompt});
    QVERIFY(!answer->isVisible());

    sampler.stop();
    // Drops the first handler before the second is connected to the same timer; otherwise both
    // would run on every tick.
    QObject::disconnect(&sampler, nullptr, &form, nullptr);
    QObject::connect(&sampler, &QTimer::timeout, &form, [&] {
      if (status->PromptWaiting()) stoodOutQuietly = true;
      // The tool may end only after the window has shown its line with the button in view, so at
      // least one sample is taken of a tool that has printed and gone quiet.
      if (answer->isVisible() && status->Line() == QStringLiteral("working")) WriteFile(dir.path() / "go", "");
    });
    sampler.start(20);
    form.RunCommand([&] { code = quillex::RunTool(form.Context(), "quiet.bat", "", dir.path()); });
    QCOMPARE(code, 0);
    QVERIFY(!stoodOutQuietly);
    // Still the one prompt from the first run: the quiet tool opened no dialog.
    QCOMPARE(prompts.size(), 1);
  }

  // Two stages share one sampler: press Answer… at the prompt, then catch the first line that
  // replaces "Ready?".
  void anAnswerTheToolDidNotTakeIsSaid() {
#ifdef _WIN32
    QSKIP("the command interpreter cannot close its input; the tool step's test covers Windows");
#else
    TempDir dir;
    // Asks, but has closed its input: the answer cannot reach it.
    WriteTool(dir.path() / "deaf.bat",
              {"#!/bin/bash\nexec 0<&-\nprintf 'Ready? '\nwhile [ ! -e go ]; do sleep 0.02; done\n", ""});
    TMainForm form;
    form.show();
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    auto* answer = Child<QPushButton>(form, "AnswerToolBtn");
    ModalWatcher watcher;
    watcher.onDialog = [&](QDialog& dialog) {
      Child<QLineEdit>(dialog, "AnswerLine")->setText(QStringLiteral("y"));
      Child<QPushButton>(dialog, "AnswerLineBtn")->click();
    };
    bool clicked = false;
    QString said;
    QString saidInFull;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &form, [&] {
      if (!clicked && status->PromptWaiting() && status->Line() == QStringLiteral("Ready?")) {
        clicked = true;
        answer->click();
      } else if (clicked && said.isEmpty() && status->Line() != QStringLiteral("Ready?")) {
        // Line and tooltip are read in the same tick and before the go file is written, because
        // the line is emptied when the tool ends.
        said = status->Line();
        saidInFull = Child<QLabel>(form, "ToolLine")->toolTip();
        // QUILLEX_GRAB_PNG=path saves the window as it says so.
        if (const QString grab = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG")); !grab.isEmpty())
          form.grab().save(grab + QStringLiteral(".not-taken.png"));
        WriteFile(dir.path() / "go", "");
      }
    });
    sampler.start(20);
    // Starts at a value that is neither the expected 0 nor the -1 of a stopped tool.
    int code = -2;
    form.RunCommand([&] { code = quillex::RunTool(form.Context(), "deaf.bat", "", dir.path()); });
    // A lost answer does not end the tool; it runs on to its own exit code.
    QCOMPARE(code, 0);
    QCOMPARE(said, QStringLiteral("Answer lost"));
    QCOMPARE(saidInFull, QStringLiteral("deaf.bat did not take the answer: it reads no more input"));
#endif
  }

  void stoppingAFlashDefaultsToNo() {
    TempDir dir;
    // The flash ends once the question has been answered (its go file comes at 1 s).
    WriteTool(dir.path() / "program_flash.bat",
              {"#!/bin/bash\nwhile [ ! -e go ]; do sleep 0.02; done\nexit 0\n",
               "@echo off\n:w\nif not exist go goto w\nexit /b 0\n"});
    QTimer::singleShot(1000, [&] { WriteFile(dir.path() / "go", ""); });
    TMainForm form;
    form.show();
    ModalWatcher watcher;  // answers with the default button
    int code = -2;
    form.RunCommand([&] {
      QTimer::singleShot(200, &form, [&] { Child<QPushButton>(form, "StopToolBtn")->click(); });
      code = quillex::RunTool(form.Context(), "program_flash.bat", "", dir.path());
    });
    // With no onBox set, the watcher looks for an OK button, then for No, and turns to the default
    // button only if the box has neither.
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QVERIFY(watcher.boxes[0].text.contains(QStringLiteral("unusable")));
    QCOMPARE(code, 0);  // No: the flash went on to its end
  }

  void outputViewListsEachRunNewestFirst() {
    TempDir dir;
    // The two tools differ in exit code and in stream: the first prints to standard output and
    // ends with 2, the second prints to standard error and ends with 0. The view must show both
    // kinds of output.
    WriteTool(dir.path() / "first.bat",
              {"#!/bin/bash\necho 'from the first'\nexit 2\n", "@echo off\necho from the first\nexit /b 2\n"});
    WriteTool(dir.path() / "second.bat", {"#!/bin/bash\necho 'from the second' >&2\nexit 0\n",
                                          "@echo off\necho from the second 1>&2\nexit /b 0\n"});
    TMainForm form;
    form.show();
    form.RunCommand([&] {
      quillex::RunTool(form.Context(), "first.bat", "-a 1", dir.path());
      quillex::RunTool(form.Context(), "second.bat", "", dir.path());
    });
    Child<QPushButton>(form, "ToolOutputBtn")->click();
    auto* view = Child<quillex::ToolOutputView>(form, "ToolOutputView");
    QVERIFY(view->isVisible());
    auto* list = Child<QListWidget>(*view, "ToolRunList");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("second.bat")));
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("exit code 0")));
    QVERIFY(list->item(1)->text().endsWith(QStringLiteral("exit code 2")));
    // No row has been chosen yet, so this is what the view shows on opening: the newest run.
    const QString shown = Child<QPlainTextEdit>(*view, "ToolRunText")->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("from the second")));
    QVERIFY(shown.contains(QStringLiteral("Working folder: ") + QString::fromStdString(dir.path().string())));

    list->setCurrentRow(1);
    const QString first = Child<QPlainTextEdit>(*view, "ToolRunText")->toPlainText();
    // The tool's full path is in quotes and its arguments follow outside them.
    QVERIFY(first.contains(QStringLiteral("Command line: \"") +
                           QString::fromStdString((dir.path() / "first.bat").string()) + QStringLiteral("\" -a 1")));
    QVERIFY(first.contains(QStringLiteral("Exit code: 2")));
    QVERIFY(first.contains(QStringLiteral("from the first")));
    // The text of all runs keeps the list's order, newest first.
    QVERIFY(view->AllText().indexOf(QStringLiteral("from the second")) <
            view->AllText().indexOf(QStringLiteral("from the first")));

    // A run while the view is open shows at once.
    form.RunCommand([&] { quillex::RunTool(form.Context(), "first.bat", "", dir.path()); });
    QCOMPARE(list->count(), 3);
  }

  // Past the runs a window keeps, the oldest go and the list says how many, below the
  // newest ones it still shows.
  void outputViewSaysHowManyEarlierRunsWereNotKept() {
    // With 1000 runs kept, 1003 are added, so those numbered 0, 1 and 2 drop out. The list then
    // has 1000 rows for runs and one last row that says 3 were not kept.
    quillex::KeptToolRuns kept;
    for (std::size_t n = 0; n < quillex::KeptToolRuns::MaxRuns + 3; ++n) {
      quillex::ToolRunRecord run;
      run.commandLine = "\"per_test.bat\" " + std::to_string(n);
      run.exitCode = 0;
      kept.Add(run);
    }
    quillex::ToolOutputView view(kept, QStringLiteral("."));
    auto* list = Child<QListWidget>(view, "ToolRunList");
    QCOMPARE(list->count(), static_cast<int>(quillex::KeptToolRuns::MaxRuns) + 1);
    QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("3 earlier tool run(s) not kept (the newest 1000 are)"));
    // The note stands for no run, so it must not be selectable like the rows above it.
    QVERIFY(!(list->item(list->count() - 1)->flags() & Qt::ItemIsSelectable));
  }

  void logPaneMenuAddsItsEntriesAfterTheEditorsOwn() {
    TMainForm form;
    form.show();
    QPlainTextEdit* pane = form.Form().UpgradeLogMemo;
    pane->setPlainText(QStringLiteral("Start to upgrade 02-A7-3C-00-00-00\nOk."));
    bool shown = false;
    // The caller owns the menu. Declared after the form, it is deleted first, while the pane it
    // was built for still exists.
    std::unique_ptr<QMenu> menu(
        quillex::BuildLogPaneMenu(pane, QStringLiteral("upgrade"), QStringLiteral("/nowhere"), [&] { shown = true; }));
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    QVERIFY(texts.size() > 4);  // the editor's own entries stay
    // The Upgrade log's menu ends with the window's Fleet… after the pane's own entries.
    QCOMPARE(texts.mid(texts.size() - 4),
             (QStringList{QStringLiteral("Copy All"), QStringLiteral("Save Log As\u2026"),
                          QStringLiteral("Show Tool Output"), QStringLiteral("Fleet\u2026")}));
    // Entries are found by object name, so this part does not depend on their wording.
    menu->findChild<QAction*>(QStringLiteral("LogCopyAll"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), pane->toPlainText());
    menu->findChild<QAction*>(QStringLiteral("LogShowToolOutput"))->trigger();
    QVERIFY(shown);
    QCOMPARE(pane->toPlainText(), QStringLiteral("Start to upgrade 02-A7-3C-00-00-00\nOk."));
    // Under this policy Qt asks the window for a menu instead of showing the editor's standard
    // one, so both log panes depend on it to offer the added entries.
    QCOMPARE(pane->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(form.Form().DiagLogMemo->contextMenuPolicy(), Qt::CustomContextMenu);
  }

  void saveLogAsOffersTheReportsFolderAndWritesThePane() {
    TempDir dir;
    const QString appDir = QString::fromStdString(dir.path().string());
    TMainForm form;
    form.show();
    QPlainTextEdit* pane = form.Form().DiagLogMemo;
    pane->setPlainText(QStringLiteral("run the cert.exe:\nok"));
    ModalWatcher watcher;
    QString offered;
    // The trigger below waits in the file dialog, so the watcher notes the offered name and
    // accepts it from here.
    watcher.onDialog = [&](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      QVERIFY(files != nullptr);
      offered = files->selectedFiles().value(0);
      // QFileDialog makes accept() protected, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(files, "accept");  // the offered name
    };
    // The last callback supplies the interface's description, which must turn up in the saved
    // header.
    std::unique_ptr<QMenu> menu(quillex::BuildLogPaneMenu(pane, QStringLiteral("diagnostic"), appDir, [] {},
                                                          [] { return QStringLiteral("sim0 (Bench adapter)"); }));
    menu->findChild<QAction*>(QStringLiteral("LogSaveAs"))->trigger();

    // The dialog gives paths with forward slashes, so the folder is converted before the two are
    // compared.
    QVERIFY2(offered.startsWith(QDir::fromNativeSeparators(appDir) + QStringLiteral("/Reports/quillex-diagnostic-")),
             qPrintable(offered));
    QVERIFY(offered.endsWith(QStringLiteral(".log")));
    QVERIFY2(watcher.boxes.empty(), qPrintable(watcher.BoxTexts().join(QLatin1Char('|'))));
    // A header ties the saved log to its job: program, folder, interface, time.
    const QString saved = QString::fromStdString(quillex::test::ReadText(offered.toStdString()));
    const QString header = QStringLiteral("Quillex Firmware Upgrade Utility 1.7.5\nFolder: ") +
                           QDir::toNativeSeparators(appDir) +
                           QStringLiteral("\nInterface: sim0 (Bench adapter)\nSaved: ");
    QVERIFY2(saved.startsWith(header), qPrintable(saved));
    QVERIFY2(saved.endsWith(QStringLiteral("\n\nrun the cert.exe:\nok")), qPrintable(saved));
    const QString when = saved.section(QLatin1Char('\n'), 3, 3).mid(7);
    QVERIFY2(QDateTime::fromString(when, Qt::ISODate).isValid(), qPrintable(when));
  }

  // "taking longer than usual": learned from the tool's earlier runs this session.
  void aToolIsSlowAtThreeTimesItsUsualTime() {
    using std::chrono::milliseconds;
    // Slow means more than three times the average of earlier runs: 5 s and 15 s average 10 s, so
    // 31 s is slow and exactly 30 s is not. A floor keeps quick tools quiet: after a 0.5 s run, 9
    // s is not yet slow though far past 1.5 s, while 10 s is. With no earlier run there is nothing
    // to compare with, so even ten minutes are not slow.
    const struct {
      const char* name;
      milliseconds elapsed;
      std::vector<milliseconds> earlier;
      bool slow;
    } cases[] = {
        {"no earlier run", milliseconds(600000), {}, false},
        {"three times and more", milliseconds(31000), {milliseconds(10000)}, true},
        {"just three times", milliseconds(30000), {milliseconds(10000)}, false},
        {"the average of earlier runs", milliseconds(31000), {milliseconds(5000), milliseconds(15000)}, true},
        {"a quick tool below the floor", milliseconds(9000), {milliseconds(500)}, false},
        {"a quick tool past the floor", milliseconds(10000), {milliseconds(500)}, true},
    };
    for (const auto& c : cases) {
      QVERIFY2(quillex::TakingLongerThanUsual(c.elapsed, c.earlier) == c.slow, c.name);
    }
    quillex::ToolRunningText text;
    text.resize(400, 20);
    text.Show(QStringLiteral("program_flash.bat"), 31, true);
    QCOMPARE(text.Text(), QStringLiteral("Running program_flash.bat\u2026 31 s, taking longer than usual"));
    QCOMPARE(text.toolTip(), text.Text());
    // Without the third argument the remark must go again, not linger from the call before.
    text.Show(QStringLiteral("program_flash.bat"), 32);
    QCOMPARE(text.Text(), QStringLiteral("Running program_flash.bat\u2026 32 s"));
  }

  // SaveText returns the reason for a failure, or no value once the text is saved. It does not
  // create a missing folder, which makes the first call fail.
  void saveTextReportsWhyItFailed() {
    TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "missing" / "log.log").string());
    const auto error = quillex::SaveText(path, QStringLiteral("x"));
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    QVERIFY(!quillex::SaveText(QString::fromStdString((dir.path() / "log.log").string()), QStringLiteral("x")));
    // The time is passed in, so the name can be checked exactly: 17 December 2026, 5:40:12 becomes
    // 20261217-054012, with zeros filled in so that names sort by time.
    QCOMPARE(quillex::DefaultReportPath(QStringLiteral("/u"), QStringLiteral("upgrade"),
                                        QDateTime(QDate(2026, 12, 17), QTime(5, 40, 12))),
             QStringLiteral("/u/Reports/quillex-upgrade-20261217-054012.log"));
  }
};

// Supplies main() with the application object that widgets need, then runs the private slots in
// the order they are declared. The .moc file is included because the Q_OBJECT class is defined in
// this source file, not in a header.
QTEST_MAIN(ToolStatusTest)
#include "ToolStatusTest.moc"
