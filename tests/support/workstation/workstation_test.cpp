/*
 * Prepares and cleans up each workstation test. SetUp resets the shared state and the saved
 * settings, points the program folder, XDG_DATA_HOME and the instance lock into the test's
 * temporary folder, and selects the Talvane build. startShell may then build the frame and main
 * window. TearDown destroys the frame first, then releases the lock and restores XDG_DATA_HOME.
 */
#include "workstation_test.h"

#include "workstation/app/builds.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace testsupport {

void WorkstationTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ws::ResetSharedState();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrava")).clear();
    ws::SetProgramFolder(m_dir.path());
    m_dataHome.reset();
    // The earlier value is kept only when it was set, so TearDown can restore it or unset the
    // variable.
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        m_dataHome = qgetenv("XDG_DATA_HOME");
    // The user's data location (where the program's folders go when they
    // cannot be beside it) lies in the test's own folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("user-data"))));
    ws::ReleaseInstanceLock();
    ws::SetInstanceLockPath(m_dir.filePath(QStringLiteral("instance.lock")));
    ws::app::SelectBuild(ws::app::TalvaneBuild());
}

void WorkstationTest::startShell(bool talvorn)
{
    ws::app::SelectBuild(talvorn ? ws::app::TalvornBuild() : ws::app::TalvaneBuild());
    frame = std::make_unique<ws::MDIForm1>();
    // A fatal assertion here returns only from startShell, leaving main null; the calling test
    // carries on.
    ASSERT_TRUE(frame->MDIForm_Load());
    frame->show();
    main = new ws::Main;
    frame->showChild(main);
}

QString WorkstationTest::userDataFolder(const QString &name) const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

void WorkstationTest::TearDown()
{
    frame.reset();
    // Cleared once the frame is gone, so nothing reads the pointer afterwards.
    main = nullptr;
    ws::ReleaseInstanceLock();
    if (m_dataHome)
        qputenv("XDG_DATA_HOME", *m_dataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

} // namespace testsupport
