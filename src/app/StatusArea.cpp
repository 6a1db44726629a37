/*
 * Lays out the window's status bar as two rows and supplies the labels and the menu button that
 * stand in it. The top row holds notices ordered by slot, among them the status bar's own message,
 * which arrives through messageChanged. The bottom row holds the tool status, once it is set, and
 * the Views button. Labels that may shrink keep their full text and cut it at a word only when
 * painting. Two free functions find the area from a window and keep a view on the screen.
 */
#include "app/StatusArea.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quillex {

// Text that fits comes back whole. Otherwise each blank ends a candidate head, and the longest one
// that leaves room for the ellipsis wins. For "Wait, then go" with room for "Wait" but not for
// "Wait, then", the result is "Wait…". The last word ends no candidate, since the whole text is
// already known to be too wide.
QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(u'\u2026'));
  const int room = width - metrics.horizontalAdvance(ellipsis);
  // Not even the ellipsis fits, so nothing is shown.
  if (room <= 0) return {};
  // The longest head that ends at a word's end and fits. A word's trailing comma or colon
  // goes with the cut ("then," gives "then…").
  const auto bare = [](QString head) {
    while (!head.isEmpty() && (head.back().isSpace() || head.back() == u',' || head.back() == u':' ||
                               head.back() == u';')) {
      head.chop(1);
    }
    return head;
  };
  QString best;
  for (qsizetype blank = text.indexOf(u' '); blank > 0; blank = text.indexOf(u' ', blank + 1)) {
    const QString head = bare(text.left(blank));
    if (head.isEmpty()) continue;
    // Heads only grow from blank to blank, so the first that is too wide ends the search.
    if (metrics.horizontalAdvance(head) > room) break;
    best = head;
  }
  // The first word alone is too wide: let Qt cut inside it rather than show a bare ellipsis.
  if (best.isEmpty()) return metrics.elidedText(text, Qt::ElideRight, width);
  return best + ellipsis;
}

NoticeLabel::NoticeLabel(QWidget* parent, bool clickable) : QLabel(parent), clickable_(clickable) {
  setTextFormat(Qt::PlainText);
  // Its minimum is nothing, so the window's is never raised by it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (clickable_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
  }
}

// The label keeps the uncut text, and the tooltip and the accessible description carry it too, so
// what the painting cuts off can still be read.
void NoticeLabel::SetFullText(const QString& text) {
  setText(text);
  setToolTip(text);
  setAccessibleDescription(text);
  update();
}

// Worked out anew from the present width on each call, so a resize needs no bookkeeping.
QString NoticeLabel::ShownText() const { return ElideAtWord(text(), fontMetrics(), contentsRect().width()); }

QSize NoticeLabel::minimumSizeHint() const { return {minimumWidth(), fontMetrics().height()}; }

QSize NoticeLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()}; }

// Replaces QLabel's own painting, which would draw the text without the cut at a word.
void NoticeLabel::paintEvent(QPaintEvent*) {
  if (text().isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
  if (hasFocus()) {
    QRect focus = contentsRect();
    // The focus frame hugs the words shown instead of the label's whole width.
    focus.setWidth(std::min(focus.width(), fontMetrics().horizontalAdvance(ShownText()) + 1));
    painter.setPen(Qt::DotLine);
    painter.drawRect(focus.adjusted(0, 0, -1, -1));
  }
}

// The click counts on release and only inside the label, so dragging off before letting go cancels
// it.
void NoticeLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void NoticeLabel::keyPressEvent(QKeyEvent* event) {
  if (clickable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    emit Clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  // Fixed at its hinted width: unlike NoticeLabel, it does not give up width in a tight row.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit Clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

ViewsButton::ViewsButton(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("ViewsBtn"));
  setText(tr("Views"));
  setMenu(menu_);
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::TabFocus);
  setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
  setToolTip(tr("Open a view: Fleet, Line Survey, Line Monitor, Tool Output, the job records (Alt+V)"));
  setAccessibleName(tr("Views"));
  setAccessibleDescription(tr("A menu of the views the window opens (Alt+V)"));
  menu_->setObjectName(QStringLiteral("ViewsMenu"));
}

// The button must already be inside its final window, because window() is looked up here: the
// action becomes that window's child and its shortcut is registered there.
QAction* ViewsButton::AddView(const QString& objectName, const QString& text, const QKeySequence& key,
                              const QString& accessibleName, std::function<void()> open) {
  auto* action = new QAction(text, window());
  action->setObjectName(objectName);
  action->setShortcut(key);
  // The key works wherever the focus is in the window, not only with the menu open.
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(accessibleName);
  action->setStatusTip(accessibleName);
  window()->addAction(action);
  menu_->addAction(action);
  // With the button as context, the connection ends with it even though the action belongs to the
  // window.
  connect(action, &QAction::triggered, this, [open = std::move(open)] { open(); });
  return action;
}

StatusArea::StatusArea(QStatusBar* statusBar)
    : QWidget(statusBar),
      top_(new QHBoxLayout),
      bottom_(new QHBoxLayout),
      views_(new ViewsButton(this)),
      message_(new NoticeLabel(this)) {
  setObjectName(QStringLiteral("StatusArea"));
  message_->setObjectName(QStringLiteral("StatusMessage"));
  message_->hide();
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(1);
  top_->setContentsMargins(2, 0, 2, 0);
  bottom_->setContentsMargins(0, 0, 0, 0);
  // Both rows were made without a parent; adding them to `rows` hands over their ownership.
  rows->addLayout(top_);
  rows->addLayout(bottom_);
  bottom_->addWidget(views_);
  // The whole bar: the status bar's own message has no room left of us, so it is shown here.
  statusBar->addPermanentWidget(this, 1);
  // The stretch gives the message the width left over by notices added without one.
  AddTop(message_, MessageSlot, 1);
  // An empty text means the message was cleared; hiding the label then frees its place in the row.
  connect(statusBar, &QStatusBar::messageChanged, message_, [this](const QString& text) {
    message_->SetFullText(text);
    message_->setVisible(!text.isEmpty());
  });
}

// `placed_` mirrors the top row position by position, so widgets must enter that row through here.
// The new one goes before the first higher slot: with slots 1 and 3 present, slot 2 gets index 1.
// Widgets of an equal slot keep the order in which they were added.
void StatusArea::AddTop(QWidget* widget, TopSlot slot, int stretch) {
  const auto at = std::find_if(placed_.begin(), placed_.end(), [slot](const auto& placed) { return placed.first > slot; });
  // Taken before the insert, which invalidates `at`.
  const int index = static_cast<int>(at - placed_.begin());
  placed_.insert(at, {slot, widget});
  widget->setParent(this);
  top_->insertWidget(index, widget, stretch);
}

// The controls inside `toolStatus` must exist by now, as the tab order is set from its present
// children. Index 0 puts it left of the Views button.
void StatusArea::SetToolStatus(QWidget* toolStatus) {
  toolStatus->setParent(this);
  bottom_->insertWidget(0, toolStatus, 1);
  // Tab reaches the controls left to right: the tool's, then Views.
  QWidget* last = nullptr;
  for (QWidget* control : toolStatus->findChildren<QWidget*>()) {
    if (control->focusPolicy() & Qt::TabFocus) last = control;
  }
  if (last != nullptr) QWidget::setTabOrder(last, views_);
}

StatusArea* FindStatusArea(QWidget* window) {
  return window == nullptr ? nullptr : window->findChild<StatusArea*>(QStringLiteral("StatusArea"));
}

// Shrinks the view if it is larger than the free area of the screen, then shifts it just far
// enough to lie inside. The screen is that of `near`, or the view's own without one.
void PlaceWithinScreen(QWidget* view, const QWidget* near) {
  const QScreen* screen = near != nullptr && near->screen() != nullptr ? near->screen() : view->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The frame around the client area (title bar, borders), as far as it is known yet.
  const QMargins frame(view->geometry().left() - view->frameGeometry().left(),
                       view->geometry().top() - view->frameGeometry().top(),
                       view->frameGeometry().right() - view->geometry().right(),
                       view->frameGeometry().bottom() - view->geometry().bottom());
  const QRect room = area.marginsRemoved(frame);
  const QSize size = view->size().boundedTo(room.size());
  if (size != view->size()) view->resize(size);
  QPoint at = view->geometry().topLeft();
  // QRect's right() is the last pixel inside, hence the + 1: with room from 0 to 1919 and a width
  // of 600, x is at most 1320. The std::max keeps the upper bound from falling below the lower
  // one, which std::clamp requires.
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width() + 1)));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height() + 1)));
  // move() places a top-level window by its frame, while `at` is the corner of the client area, so
  // the frame's left and top are taken off.
  if (at != view->geometry().topLeft()) view->move(at - QPoint(frame.left(), frame.top()));
}

}  // namespace quillex
