// A log pane on top of a QPlainTextEdit: lines are only ever appended, and the pane
// scrolls so the newest line is in view. What the user typed or deleted stays as it is.
// A line may hold line feeds (the version text with the device information): it then
// shows as several rows.
#pragma once

#include "core/Ports.h"

class QPlainTextEdit;

namespace quillex {

class QtLogPane : public LogPane {
 public:
  // `trail`, when given, is told every line (it keeps the command's first "Err: " line).
  explicit QtLogPane(QPlainTextEdit* edit, CommandTrail* trail = nullptr) : edit_(edit), trail_(trail) {}
  void Append(const std::string& line) override;

 private:
  QPlainTextEdit* edit_;
  CommandTrail* trail_;
};

}  // namespace quillex
