// Catching the next modal message box a test provokes: it is found once the window has
// opened it, closed with OK, and what it showed is kept.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <optional>

namespace quillex::test {

struct SeenBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
};

class NextBox {
 public:
  // Starts looking at once; keeps looking (every 10 ms, for a few seconds) until a box
  // is open. The look stops when this object goes.
  NextBox() { Look(0); }

  std::optional<SeenBox> seen;

 private:
  void Look(int tries) {
    QTimer::singleShot(tries == 0 ? 0 : 10, &context_, [this, tries] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen = SeenBox{box->text(), box->windowTitle(), box->icon(), box->textFormat()};
        box->accept();
      } else if (tries < 1000) {
        Look(tries + 1);
      }
    });
  }

  QObject context_;
};

}  // namespace quillex::test
