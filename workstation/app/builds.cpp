/*
 * Describes the two builds and starts the program. Run creates the QApplication, names it after
 * the build and selects that build, which resets and refills the window openers of the core and
 * recordings windows. It then loads the MDI frame and shows the main window inside it before
 * entering the event loop.
 */
#include "workstation/app/builds.h"

#include "workstation/core/core_windows.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/window_openers.h"
#include "workstation/recordings/recordings_windows.h"

#include <QApplication>

namespace ws::app {

BuildInfo TalvaneBuild()
{
    BuildInfo b;
    b.title = QStringLiteral("Talvane");
    b.major = 3;
    b.minor = 2;
    b.revision = 4;
    b.navigationBar = true;
    b.earlier = false;
    return b;
}

BuildInfo TalvornBuild()
{
    BuildInfo b;
    b.title = QStringLiteral("Talvorn");
    b.major = 3;
    b.minor = 2;
    b.revision = 3;
    b.navigationBar = false;
    b.earlier = true;
    b.aboutSuffix = QStringLiteral(" Beta");
    return b;
}

void SelectBuild(const BuildInfo &build)
{
    SetBuild(build);
    // Openers are replaced with a fresh set before both subsystems register, so selecting a build
    // again starts from an empty registry.
    Openers() = WindowOpeners{};
    RegisterCoreWindows(Openers());
    rec::RegisterRecordingsWindows(Openers());
}

int Run(int argc, char **argv, const BuildInfo &build)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(build.title);
    SelectBuild(build);
    MDIForm1 frame;
    // When the frame's load step returns false, the program exits with code 0 without showing any
    // window.
    if (!frame.MDIForm_Load())
        return 0;
    frame.show();
    auto *main = new Main;
    frame.showChild(main);
    return QApplication::exec();
}

} // namespace ws::app
