#include "app/PlainToolTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>

namespace quillex {

namespace {

// The tooltip Qt would show for `widget` at `pos`: an item's in an item view, a tab's in
// a tab bar, else the widget's own.
QString ToolTipAt(QWidget& widget, const QPoint& pos) {
  if (auto* view = qobject_cast<QAbstractItemView*>(widget.parentWidget()); view && view->viewport() == &widget) {
    const QModelIndex index = view->indexAt(pos);
    return index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
  }
  if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
    const int tab = tabs->tabAt(pos);
    return tab >= 0 ? tabs->tabToolTip(tab) : QString();
  }
  return widget.toolTip();
}

}  // namespace

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void PlainToolTips::Install() { qApp->installEventFilter(new PlainToolTips(qApp)); }

bool PlainToolTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto& widget = static_cast<QWidget&>(*watched);
  const auto& help = static_cast<const QHelpEvent&>(*event);
  const QString text = ToolTipAt(widget, help.pos());
  // Plain already, or none here (the event goes on to the parent): Qt's own handling.
  if (text.isEmpty() || !Qt::mightBeRichText(text)) return false;
  QToolTip::showText(help.globalPos(), PlainToolTip(text), &widget, {}, widget.toolTipDuration());
  return true;
}

}  // namespace quillex
