// Opening the Configuration window from the main window, as the user does.
#pragma once

#include "workstation/core/configuration_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace testsupport {

// The Configuration window the main window's command opened (its read under
// way), or nullptr.
inline ws::Configuration *openConfiguration(ws::Main *main)
{
    main->mnuConfiguration_Click();
    for (QMdiSubWindow *sub : ws::Frame()->area()->subWindowList())
        if (auto *c = qobject_cast<ws::Configuration *>(sub->widget()))
            return c;
    return nullptr;
}

} // namespace testsupport
