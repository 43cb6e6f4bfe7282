// Lets a window see key presses before its focused control does, so that
// its Ctrl+F7/Ctrl+F8 toggles work whichever control has the focus.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace ws {

// handler(key, modifiers) returns true when it used the key.
void InstallKeyPreview(QWidget *window, std::function<bool(int, Qt::KeyboardModifiers)> handler);

// True for the key with Ctrl alone held (not with Shift or Alt as well).
inline bool CtrlOnly(Qt::KeyboardModifiers m)
{
    return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) ==
           Qt::ControlModifier;
}

} // namespace ws
