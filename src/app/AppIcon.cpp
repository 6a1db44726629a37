#include "app/AppIcon.h"

#include <QApplication>

// The resources live in a static library: nothing would pull them into the program
// unless something names them.
static void LoadIconResources() { Q_INIT_RESOURCE(AppIcon); }

namespace quillex {

QIcon AppIcon() {
  LoadIconResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quillex-upgrade-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void SetUpDesktopIdentity() {
  QApplication::setWindowIcon(AppIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quillex.upgrade"));
}

}  // namespace quillex
