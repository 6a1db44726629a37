// The Ui port on top of Qt: modal message boxes, the event pump and the status line
// that tells which tool runs and for how long.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include "core/Ports.h"

class QStatusBar;
class QWidget;

namespace quillex {

class QtUi : public Ui {
 public:
  QtUi(QWidget* owner, QStatusBar* statusBar);

  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) override;
  void Wait(std::chrono::milliseconds duration) override;
  void PumpEvents() override;
  void ToolStarted(const std::string& toolName) override;
  void ToolFinished() override;

  // "Running <tool>… N s", or empty when no tool runs.
  QString ToolStatusText() const;

 private:
  void RefreshToolStatus();

  QWidget* owner_;
  QStatusBar* statusBar_;
  QString toolName_;
  QElapsedTimer toolClock_;
  qint64 shownSeconds_ = -1;
};

}  // namespace quillex
