// The answer to a running tool that asks (`ToolAnswerDialog`): the prompt it shows, and
// Enter, a typed line or a single key to send, as a console of its own would take them.
// Nothing is sent unless the person chooses one of the three. Opened by itself at a
// prompt (`nothingChosen`), it has no default button either: Enter pressed by habit, or
// while typing elsewhere, sends nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QLineEdit;

namespace quillex {

class ToolAnswerDialog : public QDialog {
  Q_OBJECT

 public:
  ToolAnswerDialog(const QString& toolName, const QString& prompt, QWidget* parent = nullptr,
                   bool nothingChosen = false);

  // The bytes to hand to the tool once the dialog was accepted: a line end, the typed
  // line and a line end, or the typed line's first character alone.
  std::string Answer() const { return answer_; }

 private:
  void Send(std::string answer);

  QLineEdit* line_;
  std::string answer_;
};

// The line end a tool of this platform reads at the end of a typed line.
std::string ToolLineEnd();

}  // namespace quillex
