// Answers the modal boxes and dialogs a command opens, so a test can drive a command
// that waits inside exec(). Every message box is recorded, shown to `onBox` if set, and
// closed with OK (a Yes/No question with No, any other question with its default
// answer) unless `onBox` answered it; any
// other modal dialog is handed to `onDialog` each time it is the top
// modal widget again (for example after a box it opened was closed). A dialog nobody
// handles is rejected. It watches from its making to its end.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace quillex::test {

// What one message box showed.
struct SeenBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  QString details;  // what "Show Details…" shows; empty without that button
  QMessageBox::StandardButtons buttons;
};

class ModalWatcher : public QObject {
 public:
  ModalWatcher() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

  std::vector<SeenBox> boxes;
  std::function<void(QMessageBox&)> onBox;  // called once the box is recorded, before OK
  std::function<void(QDialog&)> onDialog;

  QStringList BoxTexts() const {
    QStringList texts;
    for (const SeenBox& box : boxes) texts << box.text;
    return texts;
  }

 private:
  void Poll() {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (modal.isNull() || modal == acting_ || !modal->isVisible()) return;
    acting_ = modal;
    // Acted on from a fresh timer event: the action may open a nested modal loop, in
    // which this watcher must go on polling.
    QTimer::singleShot(0, this, [this, modal] {
      if (auto* box = qobject_cast<QMessageBox*>(modal.data())) {
        boxes.push_back({box->text(), box->windowTitle(), box->icon(), box->textFormat(), box->detailedText(),
                         box->standardButtons()});
        if (onBox) onBox(*box);  // may answer the box itself (a question, say)
        if (box->isVisible()) {
          QAbstractButton* answer = box->button(QMessageBox::Ok);
          if (answer == nullptr) answer = box->button(QMessageBox::No);
          if (answer == nullptr) answer = box->defaultButton();
          if (answer != nullptr) answer->click();
        }
      } else if (auto* dialog = qobject_cast<QDialog*>(modal.data())) {
        if (onDialog) onDialog(*dialog);
        else dialog->reject();
      }
      acting_ = nullptr;
    });
  }

  QTimer timer_;
  QPointer<QWidget> acting_;
};

}  // namespace quillex::test
