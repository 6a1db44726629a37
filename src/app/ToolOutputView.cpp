#include "app/ToolOutputView.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/Accessibility.h"
#include "app/FleetView.h"
#include "app/LogPaneMenu.h"

namespace quillex {

namespace {

// Takes the text between the first two quotes, then what follows its last slash or backslash:
// "C:\t\a.exe" -v has its closing quote at index 11, so the ten characters from index 1 are the
// path and the result is a.exe. Without a closing quote the whole command line is treated as the
// path.
QString ToolName(const ToolRunRecord& run) {
  // The command line starts with the quoted program path.
  const QString line = QString::fromStdString(run.commandLine);
  const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
  const QString program = close > 0 ? line.mid(1, close - 1) : line;
  return program.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

QString StartText(const ToolRunRecord& run) {
  // The clock's own tick may be finer than a millisecond, so it is cut to what QDateTime takes;
  // the result is shown in local time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(run.started.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DurationText(const ToolRunRecord& run) {
  // Milliseconds to seconds with one decimal: 1234 gives "1.2 s".
  return QStringLiteral("%1 s").arg(static_cast<double>(run.duration.count()) / 1000.0, 0, 'f', 1);
}

QString ExitText(const ToolRunRecord& run) {
  QString text = QString::number(run.exitCode);
  if (run.stopped) text += QStringLiteral(" (stopped)");
  return text;
}

}  // namespace

QString ToolRunText(const ToolRunRecord& run) {
  QString text;
  text += QStringLiteral("Command line: %1\n").arg(QString::fromStdString(run.commandLine));
  text += QStringLiteral("Working folder: %1\n").arg(QString::fromStdString(run.workingDirectory));
  text += QStringLiteral("Started: %1\n").arg(StartText(run));
  text += QStringLiteral("Duration: %1\n").arg(DurationText(run));
  text += QStringLiteral("Exit code: %1\n").arg(ExitText(run));
  text += run.outputTruncated ? QStringLiteral("Output (its last MiB):\n") : QStringLiteral("Output:\n");
  // Bytes that are not valid UTF-8 become replacement characters here, so the text shown and saved
  // may differ from the raw output.
  QString output = QString::fromUtf8(run.output.data(), static_cast<qsizetype>(run.output.size()));
  output.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text += output;
  // The text must end in a line end, since AllText adds one more to leave a blank line between
  // runs.
  if (!output.isEmpty() && !output.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text;
}

QString RunningToolText(const ToolRunRecord& run) {
  QString text;
  text += QStringLiteral("Tool: %1 (running)\n").arg(ToolName(run));
  text += QStringLiteral("Started: %1\n").arg(StartText(run));
  text += QStringLiteral("Running for: %1\n").arg(DurationText(run));
  text += run.outputTruncated ? QStringLiteral("Output so far (its last MiB):\n") : QStringLiteral("Output so far:\n");
  QString output = QString::fromUtf8(run.output.data(), static_cast<qsizetype>(run.output.size()));
  output.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text += output;
  if (!output.isEmpty() && !output.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text;
}

ToolOutputView::ToolOutputView(const KeptToolRuns& runs, QString appDir, QWidget* parent)
    : QDialog(parent), runs_(runs), appDir_(std::move(appDir)), list_(new QListWidget(this)), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("ToolOutputView"));
  setWindowTitle(tr("Tool Output"));
  list_->setObjectName(QStringLiteral("ToolRunList"));
  text_->setObjectName(QStringLiteral("ToolRunText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(list_);
  splitter->addWidget(text_);
  splitter->setStretchFactor(1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copyAll = buttons->addButton(tr("Copy All"), QDialogButtonBox::ActionRole);
  QPushButton* save = buttons->addButton(tr("Save As\u2026"), QDialogButtonBox::ActionRole);
  answer_ = buttons->addButton(tr("Answer\u2026"), QDialogButtonBox::ActionRole);
  answer_->setObjectName(QStringLiteral("ToolOutputAnswer"));
  answer_->setToolTip(tr("Send the running tool a key or a line, as at its console"));
  answer_->setEnabled(false);
  connect(answer_, &QPushButton::clicked, this, &ToolOutputView::AnswerClicked);
  copyAll->setObjectName(QStringLiteral("ToolOutputCopyAll"));
  save->setObjectName(QStringLiteral("ToolOutputSave"));
  connect(copyAll, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(AllText()); });
  connect(save, &QPushButton::clicked, this, &ToolOutputView::SaveAs);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  connect(list_, &QListWidget::currentRowChanged, this, &ToolOutputView::ShowSelectedRun);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  layout->addWidget(buttons);
  resize(720, 520);
  NameToolOutputView(this);
  Refresh();
}

QString ToolOutputView::RunningRow() const {
  // One arg call with all three values fills the places in a single pass, so a "%3" inside a
  // tool's name is left as it is.
  return QStringLiteral("%1   %2   running for %3").arg(StartText(*running_), ToolName(*running_), DurationText(*running_));
}

void ToolOutputView::Refresh() {
  list_->clear();
  shown_.clear();
  const auto add = [this](const ToolRunRecord& run, const QString& indent) {
    list_->addItem(indent + QStringLiteral("%1   %2   %3   exit code %4")
                                .arg(StartText(run), ToolName(run), DurationText(run), ExitText(run)));
    shown_.push_back(&run);
  };
  if (running_) {
    list_->addItem(RunningRow());
    shown_.push_back(&*running_);
  }
  for (auto run = runs_.Runs().rbegin(); run != runs_.Runs().rend(); ++run) add(*run, QString());
  const auto heading = [this](const QString& text) {
    auto* item = new QListWidgetItem(text);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setFlags(Qt::ItemIsEnabled);
    list_->addItem(item);
    shown_.push_back(nullptr);
  };
  if (runs_.Dropped() > 0) {
    heading(tr("%n earlier tool run(s) not kept (the newest %1 are)", nullptr, static_cast<int>(runs_.Dropped()))
                .arg(runs_.Runs().size()));
  }
  // The last fleet run's tools, a group per target in the list's order.
  fleetRuns_ = FleetToolRuns(parentWidget());
  for (const auto& [target, runs] : fleetRuns_) {
    heading(tr("Fleet target %1 (%n tool run(s))", nullptr, static_cast<int>(runs.size()))
                .arg(QString::fromStdString(target)));
    for (const ToolRunRecord& run : runs) add(run, QStringLiteral("    "));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  ShowSelectedRun();
}

// The first call for a run rebuilds the list to give it a row; later calls change that row in
// place, keeping the person's selection and scroll position.
void ToolOutputView::SetRunningRun(const ToolRunRecord& running) {
  const bool listed = running_.has_value();
  running_ = running;
  if (!listed) {
    Refresh();
    return;
  }
  // Each second: the row and, when it is the one read, its text; the rest stays put.
  list_->item(0)->setText(RunningRow());
  if (list_->currentRow() == 0) {
    const QString text = RunningToolText(*running_);
    if (text != text_->toPlainText()) {
      // Read before setPlainText, which moves the view back to the top. A reader at the end keeps
      // following new output, while one who scrolled up stays at the same offset.
      const int scroll = text_->verticalScrollBar()->value();
      const bool atEnd = scroll == text_->verticalScrollBar()->maximum();
      text_->setPlainText(text);
      text_->verticalScrollBar()->setValue(atEnd ? text_->verticalScrollBar()->maximum() : scroll);
    }
  }
}

const ToolRunRecord* ToolOutputView::RunAt(int row) const {
  // The list gives row -1 when nothing is current, which must not reach the unsigned index.
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return nullptr;
  return shown_[static_cast<std::size_t>(row)];
}

void ToolOutputView::ShowSelectedRun() {
  const ToolRunRecord* run = RunAt(list_->currentRow());
  if (run == nullptr) {
    // An empty list and a heading both give no run; only the empty list gets the message.
    text_->setPlainText(shown_.empty() ? tr("No tool has run yet.") : QString());
    return;
  }
  // The same record type serves both cases, so the address tells them apart: only the running
  // run's entry points into running_.
  text_->setPlainText(running_ && run == &*running_ ? RunningToolText(*run) : ToolRunText(*run));
}

QString ToolOutputView::AllText() const {
  QString text;
  for (int row = 0; row < list_->count(); ++row) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    const ToolRunRecord* run = RunAt(row);
    // A heading has no run, so its own caption goes into the text and keeps the fleet's runs
    // grouped by target.
    text += run != nullptr ? ToolRunText(*run) : list_->item(row)->text() + QLatin1Char('\n');
  }
  return text;
}

// Starting only enables the button; the row comes with SetRunningRun.
void ToolOutputView::SetToolRunning(bool running) {
  answer_->setEnabled(running);
  if (!running && running_) {
    // The first entry of shown_ pointed into running_, so the rebuild must follow at once. The
    // finished run appears in it only if runs_ already holds its record.
    running_.reset();
    Refresh();
  }
}

// The text is put together before the save dialog opens, so what changes while it is open is not
// in the file.
void ToolOutputView::SaveAs() { SaveTextWithDialog(this, AllText(), QStringLiteral("tools"), appDir_); }

}  // namespace quillex
