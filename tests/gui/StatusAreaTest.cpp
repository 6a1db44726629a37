// The main window's status area at its designed width (also run at 200 % scaling): what
// must stay whole stays whole with the longest texts the program writes, the rest is cut
// at a word and whole in its tooltip; the Views menu and its keys; a prompt that opens the
// Answer dialog with nothing chosen; the not-ready notice; Enter after Show Details….
#include <QAccessible>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/FleetView.h"
#include "app/LogPaneMenu.h"
#include "app/MainForm.h"
#include "app/MessageDetails.h"
#include "app/StartFolder.h"
#include "app/StatusArea.h"
#include "app/ToolOutputView.h"
#include "app/ToolStatus.h"
#include "core/DemoMark.h"
#include "gui/ModalWatcher.h"
#include "support/TestSupport.h"
#include "tools/RunTool.h"
#include "tools/ToolSet.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::ModalWatcher;
using quillex::test::TempDir;
using quillex::test::WriteFile;
using quillex::test::WriteTool;

namespace {

template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no %s", name);
  return child;
}

// The widest text a tool's name makes: the tool set's widest name.
QString WidestToolName(const QFontMetrics& metrics) {
  QString widest;
  for (const quillex::KernelToolUse& use : quillex::KernelToolSet()) {
    const QString name = QString::fromUtf8(use.tool.data(), static_cast<qsizetype>(use.tool.size()));
    if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest)) widest = name;
  }
  return widest;
}

// A work folder whose Kernel is marked as the simulated one: the window shows Demo.
void MarkDemo(const TempDir& dir) {
  WriteFile(dir.path() / "Kernel" / std::string(quillex::SimulatedKernelMark), "simulated\n");
}

// Receives the folders the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

}  // namespace

class StatusAreaTest : public QObject {
  Q_OBJECT

 private slots:
  void elidesAtAWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room");  // the text whose width is the room given
    QTest::addColumn<QString>("shown");
    const QString prompt = QStringLiteral("Power-cycle the target, then press any key . . .");
    QTest::newRow("fits") << prompt << prompt << prompt;
    QTest::newRow("after a comma") << prompt << QStringLiteral("Power-cycle the target, th\u2026")
                                   << QStringLiteral("Power-cycle the target\u2026");
    QTest::newRow("a word's room") << prompt << QStringLiteral("Power-cycle the target, then\u2026")
                                   << QStringLiteral("Power-cycle the target, then\u2026");
    QTest::newRow("first word too long") << QStringLiteral("Programming_the_whole_flash 40%")
                                         << QStringLiteral("Programming\u2026") << QString();
  }

  void elidesAtAWord() {
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QString, shown);
    const QFontMetrics metrics(QApplication::font());
    const QString cut = quillex::ElideAtWord(text, metrics, metrics.horizontalAdvance(room));
    QVERIFY(metrics.horizontalAdvance(cut) <= metrics.horizontalAdvance(room));
    if (shown.isEmpty()) {  // cut inside the word, as it must be
      QVERIFY2(cut.endsWith(QChar(u'\u2026')) && text.startsWith(cut.chopped(1)), qPrintable(cut));
    } else {
      QCOMPARE(cut, shown);
    }
  }

  // The longest texts at once, in the two states the window can be in: a tool running
  // (slow, with its longest line, Exit pressed) and a fleet running in a folder that
  // lacks tools. Demo, the tool's name and seconds and the fleet's progress are whole;
  // the window keeps its width and the form's own controls stay in view.
  void everyPartFitsAtTheDesignedWidth_data() {
    QTest::addColumn<bool>("fleet");
    QTest::newRow("a tool runs") << false;
    QTest::newRow("a fleet runs") << true;
  }

  void everyPartFitsAtTheDesignedWidth() {
    QFETCH(bool, fleet);
    TempDir dir;
    MarkDemo(dir);
    quillex::NoNetworkPort none;
    TMainForm form(none, dir.path());  // marks itself as the demo
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int designedWidth = form.width();
    QCOMPARE(designedWidth, 579);

    auto* running = Child<quillex::ToolRunningText>(form, "ToolRunning");
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    auto* line = Child<QLabel>(form, "ToolLine");
    auto* fleetStatus = Child<QLabel>(form, "FleetStatus");
    const QString longLine = QStringLiteral(
        "Power-cycle the target now and keep it powered, then press any key to go on . . . ");
    QList<QWidget*> whole = {Child<QLabel>(form, "DemoNotice")};
    if (fleet) {
      fleetStatus->setText(QStringLiteral("Fleet: 999 of 999 done, 999 failed"));
      fleetStatus->show();
      whole << fleetStatus;
    } else {
      running->Show(WidestToolName(running->fontMetrics()), 9999, true);
      status->ToolStarted();
      status->ShowLine(longLine.trimmed());
      whole << running;
    }
    auto* exitNotice = Child<quillex::NoticeLabel>(form, "ExitNotice");
    exitNotice->SetFullText(QStringLiteral("Exit requested: closing when this command ends (Stop Tool ends a tool)."));
    exitNotice->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    QCOMPARE(form.width(), designedWidth);
    QVERIFY2(form.minimumSizeHint().width() <= designedWidth, qPrintable(QString::number(form.minimumSizeHint().width())));
    const QRect bar = form.statusBar()->geometry();
    for (QWidget* part : whole) {
      const QString text = part == running ? running->Text() : qobject_cast<QLabel*>(part)->text();
      const QRect at(part->mapTo(&form, QPoint(0, 0)), part->size());
      QVERIFY2(part->isVisible(), qPrintable(part->objectName()));
      // The seconds part counts with the widest digits' room the widget keeps.
      QVERIFY2(part->width() >= part->fontMetrics().horizontalAdvance(text),
               qPrintable(QStringLiteral("%1: %2 px for \"%3\"").arg(part->objectName()).arg(part->width()).arg(text)));
      QVERIFY2(bar.contains(at), qPrintable(part->objectName()));
    }
    if (!fleet) {
      // The line gave way, at a word, and is whole for the pointer and for readers.
      QVERIFY(line->width() < line->fontMetrics().horizontalAdvance(longLine));
      QCOMPARE(line->toolTip(), longLine.trimmed());
      QCOMPARE(line->accessibleDescription(), longLine.trimmed());
      for (const char* name : {"ToolProgress", "AnswerToolBtn", "StopToolBtn", "ToolOutputBtn", "ViewsBtn"}) {
        auto* control = Child<QWidget>(form, name);
        QVERIFY2(QRect(control->mapTo(&form, QPoint(0, 0)), control->size()).right() < designedWidth, name);
      }
    }
    QCOMPARE(exitNotice->toolTip(), exitNotice->FullText());
    QVERIFY(exitNotice->ShownText().startsWith(QStringLiteral("Exit requested")));
    // The designed controls are all in view above the status area.
    auto& ui = form.Form();
    for (QWidget* control : {static_cast<QWidget*>(ui.DownloadBtn), static_cast<QWidget*>(ui.ExitBtn)}) {
      QVERIFY2(ui.UpgradeSheet->rect().contains(control->geometry()), qPrintable(control->objectName()));
      QVERIFY(control->mapTo(&form, QPoint(0, control->height())).y() <= bar.top());
    }
    if (const QString grab = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG")); !grab.isEmpty()) {
      form.grab().save(grab + (fleet ? QStringLiteral(".fleet.png") : QStringLiteral(".tool.png")));
    }
  }

  // Views: each entry by its menu and by its key from anywhere in the window; the log
  // pane's menu keeps its entries.
  void viewsOpenFromTheMenuAndByTheirKeys() {
    TempDir dir;
    quillex::NoNetworkPort none;
    TMainForm form(none, dir.path());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* views = Child<quillex::ViewsButton>(form, "ViewsBtn");
    QCOMPARE(views->accessibleName(), QStringLiteral("Views"));
    QStringList entries;
    for (QAction* action : views->menu()->actions()) {
      entries << action->objectName();
      QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->objectName()));
      QVERIFY2(!action->toolTip().isEmpty(), qPrintable(action->objectName()));
    }
    QCOMPARE(entries, (QStringList{"FleetAction", "LineSurveyAction", "LineMonitorAction", "ToolOutputAction",
                                   "JobRecordsAction"}));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    form.Form().DiagLogMemo->setFocus();  // the key works whatever has the focus
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(std::filesystem::path(catcher.urls[0].toLocalFile().toStdU16String()), dir.path() / "Reports");
    QVERIFY(std::filesystem::is_directory(dir.path() / "Reports"));

    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QTRY_VERIFY(form.findChild<QDialog*>(QStringLiteral("ToolOutputView")) != nullptr);
    form.findChild<QDialog*>(QStringLiteral("ToolOutputView"))->close();

    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The line views: one action each, shared with the Diagnostic log's menu, so the key
    // has one owner and opens the view.
    for (const auto& [key, name] : {std::pair{Qt::Key_S, "LineSurveyView"}, std::pair{Qt::Key_M, "LineMonitorView"}}) {
      QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | key));
      auto* view = form.findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(view != nullptr && view->isVisible(), name);
      view->close();
      form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    auto* fleet = form.findChild<quillex::FleetView*>(QStringLiteral("FleetView"));
    QVERIFY(fleet != nullptr && fleet->isVisible());
    const QRect available = form.screen()->availableGeometry();
    // All of it when the screen can hold it (not the tiny offscreen one at 200 %).
    QVERIFY(available.contains(fleet->frameGeometry().topLeft()));
    if (available.size().expandedTo(fleet->minimumSizeHint()) == available.size())
      QVERIFY2(available.contains(fleet->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(fleet->frameGeometry().x()).arg(fleet->frameGeometry().y())
                            .arg(fleet->frameGeometry().width()).arg(fleet->frameGeometry().height())));
    fleet->close();

    // The log pane's menu: its own entries, then Fleet… as before.
    QMenu* menu = quillex::BuildLogPaneMenu(form.Form().UpgradeLogMemo, QStringLiteral("upgrade"),
                                            QString::fromStdString(dir.path().string()), [] {});
    QStringList names;
    for (QAction* action : menu->actions()) names << action->objectName();
    delete menu;
    QVERIFY(names.contains(QStringLiteral("LogShowToolOutput")));
    QVERIFY(names.contains(QStringLiteral("FleetAction")));
  }

  // A tool that stops at a prompt: after a quiet second the Answer dialog opens by itself
  // with the whole prompt and nothing chosen (Enter sends nothing), the bar says waiting,
  // and the tool output view lists the waiting tool with its output so far. The tool
  // gets only what the person sends (a dialog that never opened ends the tool with 99).
  void aPromptOpensTheAnswerWithNothingChosen() {
    TempDir dir;
    const QString prompt = QStringLiteral("Power-cycle the target now and keep it powered, then type a number:");
    WriteTool(dir.path() / "ask.bat",
              {"#!/bin/bash\necho 'erasing the old image'\nprintf '" + prompt.toStdString() + " '\nread -t 60 n || exit 99\nexit $n\n",
               "@echo erasing the old image\n@set /p n=" + prompt.toStdString() + " \n@exit /b %n%\n"});
    TMainForm form;
    form.show();
    auto* status = Child<quillex::ToolStatus>(form, "ToolStatus");
    auto* bar = Child<QProgressBar>(form, "ToolProgress");
    ModalWatcher watcher;
    QStringList seen;
    QString listed;
    QString listedText;
    bool enterSentNothing = false;
    watcher.onDialog = [&](QDialog& dialog) {
      if (dialog.objectName() != QStringLiteral("ToolAnswerDialog")) return dialog.reject();
      seen << Child<QLabel>(dialog, "AnswerPrompt")->text();
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
      }
      QVERIFY(status->PromptWaiting());
      QAccessibleInterface* barReader = QAccessible::queryAccessibleInterface(bar);
      QCOMPARE(barReader->text(QAccessible::Value), QStringLiteral("waiting for your answer"));
      auto* field = Child<QLineEdit>(dialog, "AnswerLine");
      field->setText(QStringLiteral("7"));
      QTest::keyClick(field, Qt::Key_Return);
      enterSentNothing = dialog.isVisible();
      // The tool output view, opened now, lists the waiting tool first.
      auto* ui = static_cast<quillex::QtUi*>(&form.Context().ui);
      ui->ShowToolOutput();
      auto* view = form.findChild<quillex::ToolOutputView*>(QStringLiteral("ToolOutputView"));
      listed = Child<QListWidget>(*view, "ToolRunList")->item(0)->text();
      listedText = Child<QPlainTextEdit>(*view, "ToolRunText")->toPlainText();
      view->close();
      Child<QPushButton>(dialog, "AnswerLineBtn")->click();
    };
    int code = -2;
    form.RunCommand([&] { code = quillex::RunTool(form.Context(), "ask.bat", "", dir.path()); });
    QCOMPARE(code, 7);
    QCOMPARE(seen, QStringList{prompt});
    QVERIFY(enterSentNothing);
    QVERIFY2(listed.contains(QStringLiteral("ask.bat")) && listed.contains(QStringLiteral("running")), qPrintable(listed));
    QVERIFY2(listedText.contains(QStringLiteral("erasing the old image\n") + prompt), qPrintable(listedText));
  }

  // A folder without tools says so, and on a click what each missing piece stops; once
  // the tools and the parameter file are there, the notice goes.
  void aFolderThatIsNotReadySaysSo() {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Kernel");
    std::filesystem::create_directories(dir.path() / "Tool");
    quillex::NoNetworkPort none;
    TMainForm form(none, dir.path());
    form.show();
    auto* notice = Child<quillex::NoticeLabel>(form, "KernelNotice");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->FullText(), QStringLiteral("Kernel: 0 of 8 tools \u2014 Self-check\u2026"));
    QVERIFY(notice->width() >= notice->fontMetrics().horizontalAdvance(notice->FullText()));

    ModalWatcher watcher;
    QTest::mouseClick(notice, Qt::LeftButton);
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    const QString text = watcher.boxes[0].text;
    QVERIFY2(text.contains(QStringLiteral("get_devinf.bat: stops Download, Get Version")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("per_test.bat: stops Diagnose")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Tool holds neither prm_Quillex5.dat nor prm_Quillex5.inf: stops Download")),
             qPrintable(text));

    for (const quillex::KernelToolUse& use : quillex::KernelToolSet()) {
      WriteTool(dir.path() / "Kernel" / std::string(use.tool), {"#!/bin/bash\nexit 0\n", "@exit /b 0\n"});
    }
    QVERIFY(QMetaObject::invokeMethod(form.StatusTimer(), "timeout"));
    QCOMPARE(notice->FullText(), QStringLiteral("Tool: no parameter file \u2014 Self-check\u2026"));
    WriteFile(dir.path() / "Tool" / "prm_Quillex5.inf", "plain\n");
    QVERIFY(QMetaObject::invokeMethod(form.StatusTimer(), "timeout"));
    QVERIFY(!notice->isVisible());
  }

  // Show Details… takes the focus when pressed; Enter then answers the box with its
  // default button (OK, or No for a question), not the details again.
  void enterAfterShowDetailsPressesTheDefault_data() {
    QTest::addColumn<bool>("question");
    QTest::newRow("OK box") << false;
    QTest::newRow("Yes/No, default No") << true;
  }

  void enterAfterShowDetailsPressesTheDefault() {
    QFETCH(bool, question);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Can't get target's version"),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (question) box.setDefaultButton(QMessageBox::No);
    quillex::AddReason(box, "version.bat ended with -1");
    QVERIFY(!box.detailedText().isEmpty());
    QTimer::singleShot(0, &box, [&box] {
      QPushButton* details = nullptr;
      for (QPushButton* button : box.findChildren<QPushButton*>()) {
        if (box.standardButton(button) == QMessageBox::NoButton) details = button;
      }
      QVERIFY(details != nullptr);
      details->setFocus();
      QTest::keyClick(details, Qt::Key_Space);  // shows the details, focus stays on it
      QTest::keyClick(details, Qt::Key_Return);
      QTimer::singleShot(500, &box, [&box] { box.done(-1); });  // a box Enter left open fails below
    });
    const int answer = box.exec();
    QCOMPARE(answer, question ? int(QMessageBox::No) : int(QMessageBox::Ok));
  }
};

QTEST_MAIN(StatusAreaTest)
#include "StatusAreaTest.moc"
