/*
 * Makes menus owned by this window and records each one in m_menus.
 */
#include "form_window.h"

#include <QMenu>

namespace ws {

QMenu *FormWindow::addFormMenu(const QString &caption)
{
    auto *menu = new QMenu(caption, this);
    m_menus.append(menu);
    return menu;
}

} // namespace ws
