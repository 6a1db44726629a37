// The main window's status area: two rows in the status bar, so that everything it has
// to say fits in the window's designed width without cutting what matters.
//
//   top row:    Demo | Running <tool>… N s[, taking longer than usual] | Fleet: … | Kernel: …
//               | the status bar's own message | the exit notice
//   bottom row: the running tool's latest line, progress, Answer…, Stop Tool, Tool
//               Output… (ToolStatus) | Views
//
// The Demo mark, the running tool's name and seconds, and the fleet's progress ask for
// their whole width and are never cut; the notices beside them give way and are cut at a
// word, whole in their tooltips. The parts are made by whoever owns them (the Ui port,
// the demo mark, the fleet) and placed here by their slot, in any order.
#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <utility>
#include <vector>

class QFontMetrics;
class QHBoxLayout;
class QMenu;
class QStatusBar;

namespace quillex {

// `text` cut after its last whole word that fits in `width`, with an ellipsis; a first
// word too long for the room is cut where it must be. `text` itself when it fits.
QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width);

// A one-line label that never asks for more width than it is given: its text is cut at
// a word to fit, and the whole text is its tooltip and its description for readers. With
// `clickable`, it is a control: a click, Enter or Space emits Clicked.
class NoticeLabel : public QLabel {
  Q_OBJECT

 public:
  explicit NoticeLabel(QWidget* parent = nullptr, bool clickable = false);
  void SetFullText(const QString& text);
  QString FullText() const { return text(); }
  // What is painted now: the text, or its head cut at a word.
  QString ShownText() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool clickable_;
};

// A label that is a control: the fleet's progress, which opens the Fleet view. It asks
// for its whole text's width.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// "Views": one menu for every view the window opens, each entry also reached by its key
// from anywhere in the window.
class ViewsButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ViewsButton(QWidget* parent = nullptr);
  // Adds an entry; `open` runs when it is chosen or its key pressed. The action is
  // returned so other menus may offer the same entry.
  QAction* AddView(const QString& objectName, const QString& text, const QKeySequence& key,
                   const QString& accessibleName, std::function<void()> open);

 private:
  QMenu* menu_;
};

class StatusArea : public QWidget {
  Q_OBJECT

 public:
  enum TopSlot { DemoSlot, RunningSlot, FleetSlot, KernelSlot, MessageSlot, ExitSlot };

  // Fills `statusBar` and shows its temporary messages (showMessage) in the top row.
  explicit StatusArea(QStatusBar* statusBar);

  // Places `widget` in the top row at its slot; `stretch` as for a box layout.
  void AddTop(QWidget* widget, TopSlot slot, int stretch = 0);
  // Places the running tool's controls at the bottom row's left; they take its room.
  void SetToolStatus(QWidget* toolStatus);
  ViewsButton* Views() const { return views_; }

 private:
  QHBoxLayout* top_;
  QHBoxLayout* bottom_;
  ViewsButton* views_;
  NoticeLabel* message_;
  std::vector<std::pair<TopSlot, QWidget*>> placed_;
};

// The window's status area (null before the window made one).
StatusArea* FindStatusArea(QWidget* window);

// Moves and shrinks the window `view` so its frame lies within the available area of the
// screen `near` is on.
void PlaceWithinScreen(QWidget* view, const QWidget* near);

}  // namespace quillex
