// The program's icon (drawn for it; sources in packaging/icons) and its desktop identity.
#pragma once

#include <QIcon>

namespace quillex {

// The icon in every size it is drawn at, from the program's resources.
QIcon AppIcon();

// Every window's icon, and the desktop entry the windows belong to (so a Wayland
// desktop shows the menu entry's icon and name for them).
void SetUpDesktopIdentity();

}  // namespace quillex
