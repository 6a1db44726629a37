/*
 * Shows an error message in a modal box, after ending its text with a full stop where none is
 * there.
 */
#include "app/ExceptionDisplay.h"

#include <QMessageBox>

#include "app/MessageDetails.h"
#include "core/BuildInfo.h"

namespace quillex {

// "Disk full" gains a full stop, "Disk full." stays as it is, and an empty message becomes a lone
// one.
QString ExceptionDisplayText(const QString& message) {
  return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

void ShowExceptionDisplay(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical,
                  QString::fromUtf8(ProgramTitle.data(), static_cast<qsizetype>(ProgramTitle.size())),
                  ExceptionDisplayText(message), QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("ExceptionDisplay"));
  box.setTextFormat(Qt::PlainText);  // the message may quote a field or a path
  AddExplanation(box);
  box.exec();
}

}  // namespace quillex
