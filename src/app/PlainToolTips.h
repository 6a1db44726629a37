// Tooltips are plain text. Qt takes a tooltip for rich text when it looks like markup,
// and many of ours quote a tool, a target or a file (a tool's last line, the line that
// decided a verdict): "<img src=...>" there would load a picture, "<b>" restyle the rest.
// One filter on the application shows every such tooltip as the characters it holds,
// whoever set it and on whatever widget or item, so no place can forget.
#pragma once

#include <QObject>
#include <QString>

namespace quillex {

// The rich text that shows `text` as it is; `text` itself when Qt would show it as
// plain text anyway.
QString PlainToolTip(const QString& text);

class PlainToolTips : public QObject {
 public:
  using QObject::QObject;

  // Installs one filter on the running application, owned by it.
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quillex
