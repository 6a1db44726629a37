#include "app/MessageDetails.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QTextEdit>

#include "core/FailureDetails.h"

namespace quillex {

void AddExplanation(QMessageBox& box, const CommandTrail* trail) {
  const std::string details =
      FailureDetailsText(box.text().toStdString(), box.windowTitle().toStdString(), trail);
  if (details.empty()) return;
  box.setDetailedText(QString::fromStdString(details));
  // The details pane is as narrow as a short message would make the box; widen it so the
  // explanation reads in a few long lines.
  if (auto* pane = box.findChild<QTextEdit*>()) {
    const QFontMetrics metrics(pane->font());
    pane->setMinimumWidth(metrics.averageCharWidth() * 64);
  }
}

void AddReason(QMessageBox& box, const std::string& reason) {
  if (reason.empty()) return;
  const QString general = box.detailedText();
  box.setDetailedText(QString::fromStdString("This time: " + reason) + (general.isEmpty() ? QString() : "\n\n" + general));
}

}  // namespace quillex
