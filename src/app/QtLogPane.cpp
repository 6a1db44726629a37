#include "app/QtLogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace quillex {

void QtLogPane::Append(const std::string& line) {
  edit_->appendPlainText(QString::fromStdString(line));
  edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

}  // namespace quillex
