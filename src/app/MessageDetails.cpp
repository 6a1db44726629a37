#include "app/MessageDetails.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include "core/FailureDetails.h"

namespace quillex {

namespace {

// "Show Details…" takes the focus once pressed, and as an auto-default button it would
// then take Enter too, opening and closing the details instead of answering the box.
// Only the box's own answers take Enter: its default one, whatever has the focus.
void KeepEnterOnTheAnswer(QMessageBox& box) {
  QList<QPushButton*> answers;
  for (QPushButton* button : box.findChildren<QPushButton*>()) {
    if (box.standardButton(button) == QMessageBox::NoButton) {
      button->setAutoDefault(false);  // the details button
    } else {
      answers << button;
    }
  }
  if (box.defaultButton() == nullptr && answers.size() == 1) box.setDefaultButton(answers.front());
}

}  // namespace

void AddExplanation(QMessageBox& box, const CommandTrail* trail) {
  const std::string details =
      FailureDetailsText(box.text().toStdString(), box.windowTitle().toStdString(), trail);
  if (details.empty()) return;
  box.setDetailedText(QString::fromStdString(details));
  KeepEnterOnTheAnswer(box);
  // The details pane is as narrow as a short message would make the box; widen it so the
  // explanation reads in a few long lines.
  if (auto* pane = box.findChild<QTextEdit*>()) {
    const QFontMetrics metrics(pane->font());
    pane->setMinimumWidth(metrics.averageCharWidth() * 64);
  }
}

void AddReason(QMessageBox& box, const std::string& reason, const CommandTrail* trail) {
  if (reason.empty()) return;
  box.setDetailedText(QString::fromStdString(
      DetailsWithReason(box.text().toStdString(), box.windowTitle().toStdString(), reason, trail)));
  KeepEnterOnTheAnswer(box);
}

}  // namespace quillex
