// A menu item with a check mark that only its handler sets: choosing the
// item runs the handler with the mark still as it was, and the handler
// decides (as the live windows' Sample and Save items do).
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>

namespace ws {

inline QAction *AddCheckItem(QMenu *menu, const QString &caption, std::function<void()> handler)
{
    QAction *item = menu->addAction(caption);
    item->setCheckable(true);
    QObject::connect(item, &QAction::triggered, item, [item, handler = std::move(handler)](bool) {
        item->setChecked(!item->isChecked()); // undo Qt's own toggle
        handler();
    });
    return item;
}

} // namespace ws
