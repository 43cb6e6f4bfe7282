/*
 * Keeps the menus a form window creates, each parented to the window, for the frame to show, and
 * closes a form through its enclosing MDI subwindow when it has one.
 */
#include "workstation/platform/form_window.h"

#include <QMdiSubWindow>
#include <QMenu>

namespace ws {

QMenu *FormWindow::addFormMenu(const QString &caption)
{
    auto *menu = new QMenu(caption, this);
    m_menus.append(menu);
    return menu;
}

void CloseForm(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

} // namespace ws
