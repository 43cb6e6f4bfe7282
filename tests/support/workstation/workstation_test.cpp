#include "workstation_test.h"

#include "builds.h"
#include "main_form.h"
#include "mdi_form.h"
#include "shared_state.h"

#include <QDir>
#include <QSettings>

namespace testsupport {

void WorkstationTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ws::ResetSharedState();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrava")).clear();
    ws::SetProgramFolder(m_dir.path());
    ws::ReleaseInstanceLock();
    ws::SetInstanceLockPath(m_dir.filePath(QStringLiteral("instance.lock")));
    ws::app::SelectBuild(ws::app::TalvaneBuild());
}

void WorkstationTest::startShell(bool talvorn)
{
    ws::app::SelectBuild(talvorn ? ws::app::TalvornBuild() : ws::app::TalvaneBuild());
    frame = std::make_unique<ws::MDIForm1>();
    ASSERT_TRUE(frame->MDIForm_Load());
    frame->show();
    main = new ws::Main;
    frame->showChild(main);
}

void WorkstationTest::TearDown()
{
    frame.reset();
    main = nullptr;
    ws::ReleaseInstanceLock();
}

} // namespace testsupport
