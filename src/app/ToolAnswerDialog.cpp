/*
 * Builds the dialog that turns one button press into the bytes for a waiting tool. Three buttons
 * each compose an answer and pass it to Send, which stores it and accepts; Cancel rejects and
 * leaves the stored answer empty. Nothing here writes to the tool: the caller reads Answer() once
 * the dialog was accepted.
 */
#include "app/ToolAnswerDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillex {

std::string ToolLineEnd() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

ToolAnswerDialog::ToolAnswerDialog(const QString& toolName, const QString& prompt, QWidget* parent,
                                   bool nothingChosen)
    : QDialog(parent), line_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("ToolAnswerDialog"));
  setWindowTitle(tr("Answer %1").arg(toolName));

  auto* heading = new QLabel(prompt.isEmpty() ? tr("%1 may be waiting for input.").arg(toolName)
                                              : tr("%1 asks:").arg(toolName),
                             this);
  heading->setTextFormat(Qt::PlainText);  // the tool's name is a file's name, any characters
  auto* promptLabel = new QLabel(prompt, this);
  promptLabel->setObjectName(QStringLiteral("AnswerPrompt"));
  // A tool's words are shown as written, never as markup.
  promptLabel->setTextFormat(Qt::PlainText);
  promptLabel->setWordWrap(true);
  // With no prompt the hidden label takes no room in the layout, and the heading alone explains
  // the dialog.
  promptLabel->setVisible(!prompt.isEmpty());
  QFont bold = promptLabel->font();
  bold.setBold(true);
  promptLabel->setFont(bold);

  line_->setObjectName(QStringLiteral("AnswerLine"));
  line_->setPlaceholderText(tr("Type a line or a key"));

  auto* buttons = new QDialogButtonBox(this);
  // An ActionRole button does not close the dialog by itself; its clicked handler below must go
  // through Send.
  QPushButton* enter = buttons->addButton(tr("Enter"), QDialogButtonBox::ActionRole);
  QPushButton* sendLine = buttons->addButton(tr("Send Line"), QDialogButtonBox::ActionRole);
  QPushButton* sendKey = buttons->addButton(tr("Send Key"), QDialogButtonBox::ActionRole);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  enter->setObjectName(QStringLiteral("AnswerEnterBtn"));
  sendLine->setObjectName(QStringLiteral("AnswerLineBtn"));
  sendKey->setObjectName(QStringLiteral("AnswerKeyBtn"));
  cancel->setObjectName(QStringLiteral("AnswerCancelBtn"));
  enter->setToolTip(tr("Press Enter, as at the tool's console"));
  sendLine->setToolTip(tr("Send the typed line, then Enter"));
  sendKey->setToolTip(tr("Send the typed line's first character alone, as one key press"));
  if (nothingChosen) {
    // No button takes Enter unless it has the focus and the person moved it there.
    for (QPushButton* button : {enter, sendLine, sendKey, cancel}) {
      // Both flags must go: when shown, QDialog makes an auto-default button the default if none
      // is set, and Enter would then press it.
      button->setAutoDefault(false);
      button->setDefault(false);
    }
  } else {
    // Enter in the field sends the line; an empty field sends Enter alone.
    sendLine->setDefault(true);
  }
  const auto typedKey = [this] { return !line_->text().isEmpty(); };
  sendKey->setEnabled(typedKey());
  connect(line_, &QLineEdit::textChanged, sendKey, [sendKey, typedKey] { sendKey->setEnabled(typedKey()); });

  connect(enter, &QPushButton::clicked, this, [this] { Send(ToolLineEnd()); });
  // The text leaves as UTF-8; an empty field gives the line end alone, the same bytes as the Enter
  // button.
  connect(sendLine, &QPushButton::clicked, this, [this] { Send(line_->text().toStdString() + ToolLineEnd()); });
  connect(sendKey, &QPushButton::clicked, this, [this] {
    const QString text = line_->text();
    // A character outside the BMP takes two UTF-16 units, and half a pair cannot be encoded, so
    // both are taken. "yes" sends "y", with no line end. The empty check keeps at(0) in range.
    if (!text.isEmpty()) Send(text.left(text.at(0).isHighSurrogate() ? 2 : 1).toStdString());
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(promptLabel);
  layout->addWidget(line_);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

// The answer is stored before accept(), so whoever reacts to the acceptance already finds it in
// Answer().
void ToolAnswerDialog::Send(std::string answer) {
  answer_ = std::move(answer);
  accept();
}

}  // namespace quillex
