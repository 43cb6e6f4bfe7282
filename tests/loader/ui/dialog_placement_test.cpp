// The progress and the reset dialog appear centred on the screen, wherever
// the main window that owns them stands.
#include "shell_fixture.h"

#include "loader/ui/device_ops.h"
#include "loader/ui/main_form.h"

#include <QGuiApplication>
#include <QScreen>

using namespace pintra;
using namespace shelltest;

namespace {

class DialogPlacement : public ShellTest {};

TEST_F(DialogPlacement, ProgressAndResetDialogsAreCentredOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MainForm->move(screen.topLeft());
    MainForm->show();
    for (QWidget *dialog : {static_cast<QWidget *>(DeviceForm), static_cast<QWidget *>(ResetForm)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        for (int shown = 0; shown < 2; ++shown) {
            dialog->show();
            const QPoint offset = dialog->frameGeometry().center() - screen.center();
            EXPECT_LE(offset.manhattanLength(), 2) << "centre " << dialog->frameGeometry().center().x() << ","
                                                   << dialog->frameGeometry().center().y();
            // Moved away by the user, it comes back to the centre next time.
            dialog->move(screen.topLeft());
            dialog->hide();
        }
    }
}

} // namespace
