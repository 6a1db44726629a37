#include "app/QtLogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace quillex {

void QtLogPane::Append(const std::string& line) {
  if (trail_ != nullptr) trail_->NoteLine(line);
  QString text = QString::fromStdString(line);
  // Appending already ends the line; a line that carries its own line end (the device
  // information does) would otherwise leave an empty line under it.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  edit_->appendPlainText(text);
  edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

}  // namespace quillex
