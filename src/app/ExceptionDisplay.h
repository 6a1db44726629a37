// The application's exception display: the one box every handler uses when something
// unexpected escapes it (the loop then goes on).
#pragma once

#include <QString>

class QWidget;

namespace quillex {

// The box's text: `message`, with a full stop appended unless it already ends with one.
QString ExceptionDisplayText(const QString& message);

// A modal box with that text, the error icon and the application's title as caption.
void ShowExceptionDisplay(QWidget* parent, const QString& message);

}  // namespace quillex
