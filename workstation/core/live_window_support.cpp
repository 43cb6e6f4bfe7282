#include "live_window_support.h"

#include "build_info.h"
#include "mdi_form.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace ws {

QString LiveWindowDataMenuCaption() { return IsTalvorn() ? QStringLiteral("&Data") : QStringLiteral("&File"); }

void ShowInFrame(QWidget *window)
{
    if (Frame())
        Frame()->showChild(window);
    else
        window->show();
}

void CloseForm(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

} // namespace ws
