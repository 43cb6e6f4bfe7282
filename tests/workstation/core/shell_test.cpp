/*
 * Drives the start-up of MDIForm1 and the Main form through the WorkstationTest fixture, whose ui
 * object records messages, file dialogs and program ends. MDIForm_Load reads the stored port,
 * makes the data and log folders and takes the single-instance lock; the tests check each of
 * these, including what happens when a step fails. startShell runs the whole start-up, with true
 * choosing the second build, after which the tests inspect menus, the list bar and keys. Menu and
 * bar items reach their windows through Openers(), whose callbacks the tests replace so that they
 * record calls.
 */
#include "common/instance_lock.h"
#include "workstation/app/builds.h"
#include "workstation/core/about_form.h"
#include "workstation/core/data_file.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/app_settings.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/list_bar.h"
#include "workstation_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <functional>
#include <unistd.h>

using namespace ws;
using testsupport::WorkstationTest;

namespace {
// Collects action texts and skips separators; with visibleOnly false, hidden actions count too,
// which is how all of a menu's entries are counted.
QStringList captions(QMenu *menu, bool visibleOnly = true)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && (!visibleOnly || a->isVisible()))
            out << a->text();
    return out;
}
} // namespace

class Shell : public WorkstationTest {};

TEST_F(Shell, StartUpReadsThePortAndMakesTheFolders)
{
    // After the full start-up the shared globals hold the values it sets, both folders exist
    // beside the program, and no message was shown, so any report from the error handler fails the
    // test.
    startShell();
    EXPECT_EQ(CommPortNumber, 1);
    EXPECT_EQ(PageCount, 2048);
    EXPECT_EQ(AppVersion, QStringLiteral("3.2.4"));
    EXPECT_EQ(PerfFrequency, 1000000000);
    EXPECT_TRUE(QDir(programDir()).exists(QStringLiteral("Data Files")));
    EXPECT_TRUE(QDir(programDir()).exists(QStringLiteral("Logs")));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Brelton Kestrava"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Main"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Shell, StoredPortSettings)
{
    // Each stored text with the port it must give: a non-number gives 0 rather than an error,
    // leading spaces and trailing letters are passed over, and 2.5 gives 2.
    const struct { const char *stored; int16_t port; } cases[] = {{"0", 0}, {"7", 7}, {"abc", 0}, {"2.5", 2}, {" 12x", 12}};
    for (const auto &c : cases) {
        SaveCommPortText(QString::fromLatin1(c.stored));
        // The port is set to -1 first, so a load that never wrote it cannot pass on the value left
        // by the previous case.
        CommPortNumber = -1;
        // A new form for each case, so that each load reads the stored text afresh.
        MDIForm1 f;
        ASSERT_TRUE(f.MDIForm_Load());
        EXPECT_EQ(CommPortNumber, c.port) << c.stored;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Shell, PortSettingThatOverflowsEndsTheStartUpThroughTheErrorLog)
{
    // Logs is made first so that the handler can write its entry; 70000 does not fit the 16-bit
    // port, and the message carries Number 6 with the load as its source.
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    SaveCommPortText(QStringLiteral("70000"));
    MDIForm1 f;
    ASSERT_TRUE(f.MDIForm_Load());
    // Exactly one message is shown, the handler's report, and the load still returns true.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 6\r\nSource: MDIForm_Load\r\nScreen: MDIForm1\r\n")));
    EXPECT_FALSE(QDir(programDir()).exists(QStringLiteral("Data Files"))); // later steps skipped
    EXPECT_EQ(PageCount, 2048);
}

// Where "Data Files" and "Logs" cannot be made or written beside the
// executable (a system-wide install), they go under the user's data location.
TEST_F(Shell, FoldersThatCannotBeBesideTheProgramGoUnderTheUserDataLocation)
{
    // Each case names itself, gives the program folder to use, and prepares whatever blocks the
    // folders beside it.
    const struct {
        const char *what;
        QString programFolder;
        std::function<void()> prepare;
    } cases[] = {
        {"no program folder", programDir() + QStringLiteral("/missing/deeper"), [] {}},
        {"plain files in the way", programDir(), [this] {
             for (const char *name : {"Data Files", "Logs"}) {
                 QFile f(QDir(programDir()).filePath(QLatin1String(name)));
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             }
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The blocking files must exist before the program folder is set and the form loads.
        c.prepare();
        ws::SetProgramFolder(c.programFolder);
        MDIForm1 f;
        ASSERT_TRUE(f.MDIForm_Load());
        // No message at all: the fallback is silent, and the joined texts are printed if one
        // appears.
        EXPECT_TRUE(ui.messages.empty()) << qPrintable(ui.texts().join('|'));
        EXPECT_EQ(CommPortNumber, 1);
        for (const QString &name : {QStringLiteral("Data Files"), QStringLiteral("Logs")})
            EXPECT_TRUE(QFileInfo(userDataFolder(name)).isDir()) << qPrintable(name);
        // An error is logged there, and a data file is offered there.
        SimpleErrorHandler(6, QStringLiteral("Big"), QStringLiteral("General"), QStringLiteral("Overflow"));
        QFile log(QDir(userDataFolder(QStringLiteral("Logs"))).filePath(QStringLiteral("error.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("Number: 6\r\nSource: Big\r\n"));
        // The log is removed so that the next case finds only its own entry.
        log.remove();
        // An empty answer is queued for the file dialog that CreateDataFile opens; only the
        // dialog's requested initial folder is checked.
        ui.queueFile(std::nullopt);
        CommonDialog dialog;
        CreateDataFile(dialog, QStringLiteral("Angles"));
        ASSERT_FALSE(ui.dialogs.empty());
        EXPECT_EQ(ui.dialogs.back().request.initialDir, userDataFolder(QStringLiteral("Data Files")));
        // Releasing the lock and clearing the messages lets the next case's load start as a fresh
        // first instance.
        ReleaseInstanceLock();
        ui.messages.clear();
    }
}

// Nowhere to make them: the start-up says so and goes on, and the handler's
// own failure message still carries the error it was reporting.
TEST_F(Shell, FoldersThatCannotBeMadeAnywhereAreReportedAndTheStartUpGoesOn)
{
    // A plain file named blocker makes any folder below it impossible to create, so the user's
    // data location under it fails too.
    QFile blocker(programDir() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The user's data location is pointed beneath the plain file, so the fallback under it fails
    // as well.
    qputenv("XDG_DATA_HOME", QFile::encodeName(programDir() + QStringLiteral("/blocker/data")));
    ws::SetProgramFolder(programDir() + QStringLiteral("/missing/deeper"));
    MDIForm1 f;
    ASSERT_TRUE(f.MDIForm_Load());
    // One message, the handler's own failure, which still quotes error 75 from TestForFileFolders.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.startsWith(QStringLiteral("The SimpleErrorHandler sub routine has errored!\r\n\r\n")));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral(
        "Number: 75\r\nSource: TestForFileFolders\r\nScreen: General\r\nDescription: Path/File access error")));
    // Only an Ok button here, unlike the Retry and Cancel of an ordinary report.
    EXPECT_EQ(ui.last().buttons, Buttons::Ok);
    // The port was still read, so the start-up went on past the failed folders.
    EXPECT_EQ(CommPortNumber, 1);
}

TEST_F(Shell, SecondInstanceIsRefused)
{
    // Holding the lock file at this path makes the load see a live instance, so it returns false
    // and shows one refusal.
    QLockFile other(programDir() + QStringLiteral("/instance.lock"));
    ASSERT_TRUE(other.tryLock(0));
    MDIForm1 f;
    EXPECT_FALSE(f.MDIForm_Load());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("The program is already running!"));
    EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
}

// Only a live lock of the user's own refuses the start: a lock file that
// belongs to another user, or one whose process has gone, never does.
TEST_F(Shell, OnlyALiveLockOfOurOwnRefusesTheStart)
{
    // Talvane's own name, in the place the common lock chooses.
    EXPECT_EQ(ws::DefaultInstanceLockPath(), common::InstanceLock::defaultPath(QStringLiteral("talvane-instance")));

    // path is where the other user's or the stale lock lies; ownBeside is a lock inside our own
    // folder next to it.
    const QString path = programDir() + QStringLiteral("/instance.lock");
    const QString ownFolder = programDir() + QStringLiteral("/instance");
    const QString ownBeside = ownFolder + QStringLiteral("/instance.lock");
    const QString anotherUsers = QStringLiteral("another user's live lock");
    const QString stale = QStringLiteral("our lock, its process gone");
    const QString beside = QStringLiteral("our live lock in our folder beside another user's");
    for (const QString &c : {anotherUsers, stale, beside}) {
        SCOPED_TRACE(c.toStdString());
        // Each case starts with no lock of ours held and no lock files left from the previous
        // case.
        ws::ReleaseInstanceLock();
        QFile::remove(path);
        QFile::remove(ownBeside);
        // These lock objects are destroyed at the end of each pass, which frees any lock they
        // took.
        QLockFile held(path);
        QLockFile heldBeside(ownBeside);
        if (c == stale) {
            // A pid above any the system hands out, on this host.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The lines follow QLockFile's layout of pid, application name and host, so the file
            // reads as this program's lock on this host, held by a process that no longer exists.
            f.write("4194305\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
        } else {
            ASSERT_TRUE(held.tryLock(0));
            // Changing a file's owner needs root; without it the whole test is skipped rather than
            // failed.
            if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) {
                GTEST_SKIP() << "files of another user cannot be made here (not root)";
            }
            // Only this case also holds a live lock in our own folder, and that lock is the one
            // that must refuse the start.
            if (c == beside) {
                ASSERT_TRUE(QDir().mkpath(ownFolder));
                ASSERT_TRUE(heldBeside.tryLock(0));
            }
        }
        MDIForm1 f;
        // The load succeeds in the first two cases and is refused only in the third.
        EXPECT_EQ(f.MDIForm_Load(), c != beside);
    }
    // Across all three cases exactly one message appears: the refusal in the third case.
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("The program is already running!")});
}

TEST_F(Shell, TalvaneMenusAndBarAsStored)
{
    // The default build shows the list bar, and at start only the File and Help menus are enabled.
    startShell();
    EXPECT_EQ(captions(main->mnuFile), (QStringList{"&Connect", "E&xit"}));
    EXPECT_EQ(captions(main->mnuTools), (QStringList{"&Download-View Data", "&Configure Device", "&Launch"}));
    // Tools holds six entries in all, three of them hidden in this build.
    EXPECT_EQ(captions(main->mnuTools, false).size(), 6);
    // Display is hidden here as well as disabled.
    EXPECT_FALSE(main->mnuDisplay->menuAction()->isVisible());
    EXPECT_TRUE(Main::menuEnabled(main->mnuFile));
    EXPECT_FALSE(Main::menuEnabled(main->mnuTools));
    EXPECT_FALSE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_TRUE(Main::menuEnabled(main->mnuHelp));
    EXPECT_EQ(captions(main->mnuHelp), (QStringList{"&Help", "&About"}));

    // Tabs and items of the list bar are numbered from 1.
    ListBar *bar = frame->ListBar1();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Tabs(1).DisplayName, QStringLiteral("Menu Items"));
    const QStringList names{"Connect", "Download-View Data", "Configure Device", "Launch"};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(bar->Tabs(1).Items(k).DisplayName, names[k - 1]);
        // Only Connect starts enabled, matching the disabled Tools menu.
        EXPECT_EQ(NavItemEnabled(k), k == 1);
        EXPECT_FALSE(bar->Tabs(1).Items(k).Icon.isNull());
    }
    // The frame's menu bar shows Main's menus.
    QStringList barMenus;
    // The hidden Display menu is left out, so only visible menus are compared.
    for (QAction *a : frame->menuBar()->actions())
        if (a->isVisible())
            barMenus << a->text();
    EXPECT_EQ(barMenus, (QStringList{"&File", "&Tools", "&Help"}));
}

TEST_F(Shell, TalvornMenusAndNoBar)
{
    // The second build has no list bar, shows Display although disabled, and has its own six Tools
    // items and version.
    startShell(true);
    EXPECT_EQ(frame->ListBar1(), nullptr);
    EXPECT_EQ(captions(main->mnuTools), (QStringList{"&Launch", "&Configuration", "&Download", "&Graph",
                                                     "Graph &Button Pushes", "Cali&brate"}));
    EXPECT_TRUE(main->mnuDisplay->menuAction()->isVisible());
    EXPECT_FALSE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_EQ(captions(main->mnuDisplay), (QStringList{"A&ccelerometers", "&Angles"}));
    EXPECT_EQ(AppVersion, QStringLiteral("3.2.3"));
    SetNavItemEnabled(2, true); // no bar: nothing to switch
    RefreshNavBar();
}

TEST_F(Shell, BarItemsCallTheSameHandlersAsTheMenus)
{
    // Each opener is replaced so that clicks are recorded instead of opening windows.
    startShell();
    QStringList calls;
    Openers().Connect = [&] { calls << "Connect"; };
    Openers().DownloadErase = [&] { calls << "Download"; };
    Openers().Configuration = [&] { calls << "Configuration"; };
    Openers().Launch = [&] { calls << "Launch"; };
    // Items 2 to 4 start disabled; they are enabled and the bar refreshed so that every click
    // reaches its handler.
    for (int k = 2; k <= 4; ++k)
        SetNavItemEnabled(k, true);
    RefreshNavBar();
    for (int k = 1; k <= 4; ++k)
        frame->ListBar1()->click(1, k);
    EXPECT_EQ(calls, (QStringList{"Connect", "Download", "Configuration", "Launch"}));

    calls.clear();
    // The menu item calls the same Launch opener as the bar item.
    main->mnuLaunch->trigger();
    EXPECT_EQ(calls, QStringList{"Launch"});

    // A disabled item cannot be clicked; an unknown name does nothing.
    calls.clear();
    // After refreshing, the disabled fourth item ignores the click.
    SetNavItemEnabled(4, false);
    RefreshNavBar();
    frame->ListBar1()->click(1, 4);
    ListBarTab &tab = frame->ListBar1()->Tabs(1);
    // The click handler goes by display name, and "launch" does not match "Launch", so nothing is
    // called.
    ListBarItem other;
    other.DisplayName = QStringLiteral("launch");
    frame->ListBar1_ItemClick(&tab, &other);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Shell, PortCheckRefusesWithoutAPort)
{
    startShell();
    int opened = 0;
    // The chained assignment gives three openers the same counting callback.
    Openers().DownloadErase = Openers().Configuration = Openers().Accelerometers = [&] { ++opened; };
    Openers().Graph = [&] { ++opened; };
    // Port 0 counts as none selected: the three menus that check the port each show the message
    // and open nothing.
    CommPortNumber = 0;
    main->mnuDownloaderase_Click();
    main->mnuConfiguration_Click();
    main->mnuAcc_Click();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.last().text, QStringLiteral("No comm port has been selected!"));
    // Graph opens without checking the port, so the count rises to 1.
    main->mnuGraph_Click(); // no port check
    EXPECT_EQ(opened, 1);
    // Any nonzero port passes the check.
    CommPortNumber = 2;
    main->mnuConfiguration_Click();
    EXPECT_EQ(opened, 2);
}

TEST_F(Shell, KeySwitchesWithCtrlAlone)
{
    startShell(true);
    QWidget *focus = main;
    // Ctrl+Shift+F8 is ignored; only Ctrl alone toggles the Remote item.
    QTest::keyClick(focus, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(main->mnuRemote->isVisible());
    QTest::keyClick(focus, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(main->mnuRemote->isVisible());
    QTest::keyClick(focus, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_FALSE(main->mnuRemote->isVisible());

    // Ctrl+F7 with Display disabled: enable it, show only Remote Session.
    QTest::keyClick(focus, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_TRUE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_EQ(captions(main->mnuDisplay), QStringList{"&Remote Session"});
    QTest::keyClick(focus, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_FALSE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_EQ(captions(main->mnuDisplay), (QStringList{"A&ccelerometers", "&Angles"}));
    // With Alt added the key is ignored and Display stays disabled.
    QTest::keyClick(focus, Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(Main::menuEnabled(main->mnuDisplay));
}

TEST_F(Shell, AboutHelpAndExit)
{
    startShell(true);
    // The About labels follow the chosen build: the second build reads "Version 3.2.3 Beta".
    About about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.Label1->text(), QStringLiteral("Kestrava Software"));
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Version 3.2.3 Beta"));
    EXPECT_EQ(about.Label4->text(), QString());
    EXPECT_EQ(about.cmdOK->text(), QStringLiteral("OK"));
    main->mnuHelpHelp_Click();
    EXPECT_EQ(ui.last().text,
              QStringLiteral("Please refer to the Software Help Manual located on the distribution media!"));
    // programEnded counts the ends of the program, so exactly one means that Exit ended it once.
    main->mnuExit_Click();
    EXPECT_EQ(ui.programEnded, 1);
}

TEST_F(Shell, TalvaneKeepsTheStateOfItsHiddenDisplayMenu)
{
    startShell();
    // Display stays hidden in this build but keeps the enabled state set on it; Ctrl+F7 then
    // toggles it off, restoring Accelerometers and hiding Remote.
    Main::setMenuEnabled(main->mnuDisplay, true);
    EXPECT_TRUE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_FALSE(main->mnuDisplay->menuAction()->isVisible());
    QTest::keyClick(main, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_FALSE(Main::menuEnabled(main->mnuDisplay));
    EXPECT_TRUE(main->mnuAcc->isVisible());
    EXPECT_FALSE(main->mnuRemote->isVisible());
}

TEST_F(Shell, TalvaneAboutVersion)
{
    startShell();
    About about;
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Version 3.2.4"));
}
