/*
 * Centres a window on the available area of its own screen, or of the primary screen, and does
 * nothing when neither exists.
 */
#include "loader/ui/dialog_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pintra {

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace pintra
