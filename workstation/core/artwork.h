// The pictures of the shell, drawn in code: the navigation bar's icons, the
// product picture and the program icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace ws {

enum class NavIcon { Connect, Download, Configure, Launch };

QIcon NavigationIcon(NavIcon which);
QPixmap ProductPicture(int width, int height);
QIcon ProgramIcon();

} // namespace ws
