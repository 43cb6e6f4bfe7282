// The layout tests look at the windows on a screen of 1400 x 1000 at 96 dpi,
// as a user's desktop is, rather than at the offscreen platform's default
// screen of 800 x 600, on which the largest windows cannot be shown whole.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool ScreenChosen = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + LAYOUT_SCREEN_FILE);
    return true;
}();
} // namespace
