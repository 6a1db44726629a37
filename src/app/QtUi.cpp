#include "app/QtUi.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include "app/DiagSel.h"
#include "app/MessageDetails.h"

namespace quillex {

namespace {

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtUi::QtUi(QWidget* owner, QStatusBar* statusBar) : owner_(owner), statusBar_(statusBar) {}

void QtUi::ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) {
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner_);
  box.setTextFormat(Qt::PlainText);  // texts may carry what a user typed or a tool wrote
  AddExplanation(box);
  box.exec();
}

bool QtUi::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setTextFormat(Qt::PlainText);
  AddExplanation(box);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::size_t> QtUi::ChooseRemoteTarget(const std::vector<std::string>& candidates) {
  TDiagSelForm dialog(owner_);
  for (const std::string& candidate : candidates) dialog.AddItem(QString::fromStdString(candidate));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.SelectedItem();
}

void QtUi::Wait(std::chrono::milliseconds duration) {
  // A local loop sleeps between events; processEvents with a time limit would return at
  // once whenever none is pending, and polling it would keep a core busy.
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

void QtUi::PumpEvents() {
  QApplication::processEvents(QEventLoop::AllEvents);
  RefreshToolStatus();
}

void QtUi::ToolStarted(const std::string& toolName) {
  toolName_ = QString::fromStdString(toolName);
  toolClock_.start();
  shownSeconds_ = -1;
  RefreshToolStatus();
}

void QtUi::ToolFinished() {
  toolName_.clear();
  shownSeconds_ = -1;
  if (statusBar_ != nullptr) statusBar_->clearMessage();
}

QString QtUi::ToolStatusText() const {
  if (toolName_.isEmpty()) return {};
  return QStringLiteral("Running %1\u2026 %2 s").arg(toolName_).arg(toolClock_.elapsed() / 1000);
}

void QtUi::RefreshToolStatus() {
  if (toolName_.isEmpty() || statusBar_ == nullptr) return;
  const qint64 seconds = toolClock_.elapsed() / 1000;
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  statusBar_->showMessage(ToolStatusText());
}

}  // namespace quillex
