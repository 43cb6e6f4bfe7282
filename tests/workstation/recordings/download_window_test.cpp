/*
 * Drives the download window against an emulated device on a port: a plain bin download, linear
 * ones with their CSV, injected reply faults, stopping or leaving mid-download, a device that
 * sends unasked data, data files that cannot be written, and the navigation items. Each test loads
 * a recording into the emulator, opens the window through the fixture, and queues the file and
 * answers the window will ask for. It then checks the data file against the emulator's pages and
 * against the page requests the emulator logged.
 */
#include "download_fixture.h"

#include "file_size_limit.h"
#include "workstation/core/configuration_window.h"
#include "workstation/platform/list_bar.h"
#include "workstation/recordings/linear_csv.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <optional>

TEST_F(Download, BinRecordingUpToTheMarker)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeBinRecording(3));
    open();
    EXPECT_FALSE(NavItemEnabled(1)); // activation
    EXPECT_FALSE(NavItemEnabled(4));
    downloadInto(QStringLiteral("bin.qdf"));
    expectIdle();

    const QStringList lines = linesOf(dataPath(QStringLiteral("bin.qdf")));
    EXPECT_EQ(lines.value(1), QStringLiteral("Download Pages"));
    // Entries 9 to 11 close the header: mode 0 for this bin recording, channel 3, then the column
    // line.
    EXPECT_EQ(lines.mid(9, 3), (QStringList{"Bin/Linear Mode = 0", "Linear Channel = 3", "Page,Data-->"}));
    expectPageLines(lines, 1, 3, emu.emu());
    EXPECT_EQ(lines[12].split(',').size(), 133);
    // Page 0 is asked for first and not written, pages 1 to 3 become lines, and asking for page 4,
    // past the three recorded, ends the download.
    EXPECT_EQ(requestedPages(emu.emu()), (std::vector<int>{0, 1, 2, 3, 4}));

    EXPECT_EQ(ui.texts().mid(ui.texts().size() - 2), (QStringList{Completed, GraphOffer}));
    EXPECT_EQ(ui.last().buttons, Buttons::YesNo);
    EXPECT_EQ(DataFileName, dataPath(QStringLiteral("bin.qdf"))); // No keeps the path
    EXPECT_FALSE(GraphImmediately);
    EXPECT_EQ(graphOpened, 0);
    EXPECT_TRUE(SaveToFile);
    EXPECT_TRUE(window->CommonDialog1.FileName.isEmpty());
    // Busy is switched on once at the start and off once at the end, with no other change in
    // between.
    EXPECT_EQ(ui.busyChanges, (std::vector<bool>{true, false}));
    // A bin recording gets no CSV beside its data file.
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("bin.csv"))));
}

TEST_F(Download, LinearRecordingGetsItsCsvAndGoesToTheGraph)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeLinearRecording(3, 2, {5}));
    open();
    downloadInto(QStringLiteral("pairs.qdf"), Answer::Yes);
    expectIdle();
    const QStringList lines = linesOf(dataPath(QStringLiteral("pairs.qdf")));
    expectPageLines(lines, 1, 2, emu.emu());

    const QStringList csv = linesOf(dataPath(QStringLiteral("pairs.csv")));
    // The CSV keeps the first 11 header lines, adds one column line, and turns each of the 2 page
    // lines into 132 sample lines: 11 + 1 + 264 = 276.
    ASSERT_EQ(csv.size(), 11 + 1 + 2 * 132);
    EXPECT_EQ(csv.mid(0, 11), lines.mid(0, 11));
    EXPECT_EQ(csv[11], QStringLiteral("X angle,Y angle"));
    // Sample 5 of the first page is written as BP in both channels.
    EXPECT_EQ(csv[12 + 5], QStringLiteral("BP,BP"));
    EXPECT_EQ(csv.mid(12, 132), CsvSampleLines(lines[12], QStringLiteral("3")));

    EXPECT_EQ(graphOpened, 1);
    EXPECT_TRUE(graphImmediately);
    EXPECT_EQ(GraphFileName, dataPath(QStringLiteral("pairs.qdf")));
    // Answering Yes hands the file to the graph as GraphFileName and clears DataFileName, where No
    // kept it.
    EXPECT_TRUE(DataFileName.isEmpty());
}

// Page 0 is dropped unread even when it looks like the marker; a marker on
// page 1 leaves only the header, and a linear recording still gets its CSV.
TEST_F(Download, MarkerOnPageOneLeavesTheHeaderOnly)
{
    KestravaOnPort emu(1);
    emu->erasePages();
    emu->setEeprom(42, 1);
    emu->setEeprom(43, 1);
    open();
    downloadInto(QStringLiteral("empty.qdf"));
    EXPECT_EQ(linesOf(dataPath(QStringLiteral("empty.qdf"))).size(), 12);
    // Only pages 0 and 1 are asked for: the marker on page 1 ends the download before any page
    // line is written.
    EXPECT_EQ(requestedPages(emu.emu()), (std::vector<int>{0, 1}));
    const QStringList csv = linesOf(dataPath(QStringLiteral("empty.csv")));
    ASSERT_EQ(csv.size(), 12);
    EXPECT_EQ(csv[11], QStringLiteral("X angle"));
}

// A long reply is read as it stands and the page asked for again once the
// line is quiet; a short one never reaches the receive threshold of a page,
// so the watchdog drops it and asks again.
TEST_F(Download, WrongLengthRepliesAskForTheSamePageAgain)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeBinRecording(2));
    open();
    // length is the buffer length the long reply must show in txtBufferLen; the short reply has no
    // length to check.
    const struct { kestrava::FaultKind kind; const char *length; } cases[] = {
        {kestrava::FaultKind::LongReply, "265"},
        {kestrava::FaultKind::ShortReply, nullptr},
    };
    for (const auto &c : cases) {
        // Messages and the emulator log are cleared for each case, so requestedPages sees only
        // this run.
        ui.messages.clear();
        emu->clearLog();
        emu->injectFault({c.kind, 1, 0, 'd'});
        QStringList lengths;
        ui.queueFile(dataPath(QStringLiteral("retry.qdf")));
        ui.queueAnswer(Answer::Ok);
        ui.queueAnswer(Answer::No);
        window->mnuDownload_Click();
        // txtBufferLen changes as replies arrive, so each distinct value is collected while
        // waiting rather than read once at the end.
        ASSERT_TRUE(waitUntil([&] {
            if (!window->txtBufferLen->text().isEmpty() && !lengths.contains(window->txtBufferLen->text()))
                lengths << window->txtBufferLen->text();
            return ui.shown(GraphOffer);
        }));
        if (c.length) {
            EXPECT_TRUE(lengths.contains(QLatin1String(c.length))) << qPrintable(lengths.join(' '));
        }
        // Page 0 is asked for twice, for the faulted reply and its retry, then 1 and 2, and
        // finally 3, past the recording; the retry costs no page.
        EXPECT_EQ(requestedPages(emu.emu()), (std::vector<int>{0, 0, 1, 2, 3}));
        expectPageLines(linesOf(dataPath(QStringLiteral("retry.qdf"))), 1, 2, emu.emu());
    }
}

TEST_F(Download, WatchdogAsksAgainAfterTwoSecondsOfSilence)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeBinRecording(2));
    emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'd'});
    open();
    ui.queueFile(dataPath(QStringLiteral("quiet.qdf")));
    ui.queueAnswer(Answer::Ok);
    ui.queueAnswer(Answer::No);
    window->mnuDownload_Click();
    // Silence raises the re-sample warning while txtTimer counts up.
    ASSERT_TRUE(waitUntil([&] { return window->lblWarning->isVisible(); }));
    EXPECT_EQ(window->lblWarning->text(), QStringLiteral("Comm failure: attempting re-sample"));
    EXPECT_GE(window->txtTimer->text().toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(GraphOffer); }));
    // The warning is hidden again once replies resume, before the download ends.
    EXPECT_FALSE(window->lblWarning->isVisible());
    EXPECT_EQ(requestedPages(emu.emu()), (std::vector<int>{0, 0, 1, 2, 3}));
    expectPageLines(linesOf(dataPath(QStringLiteral("quiet.qdf"))), 1, 2, emu.emu());
}

TEST_F(Download, SlowRepliesAreWaitedFor)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeLinearRecording(1, 3));
    emu->injectFault({kestrava::FaultKind::Delay, 2, 700, 'd'});
    open();
    // Delayed replies are waited for; only the whole pages 1 to 3 in the file are checked here,
    // not the requests.
    downloadInto(QStringLiteral("slow.qdf"));
    expectPageLines(linesOf(dataPath(QStringLiteral("slow.qdf"))), 1, 3, emu.emu());
}

TEST_F(RunningDownload, StopKeepsTheLinesAndSaysNothing)
{
    startLong();
    // A second click on Download while one is running stops it.
    window->mnuDownload_Click();
    expectIdle();
    EXPECT_TRUE(DataFileName.isEmpty());
    EXPECT_TRUE(window->txtBufferLen->text().isEmpty());
    // No command reaches the device for 2.5 s after the stop, longer than the two seconds of
    // silence the watchdog waits for, so nothing is still asking for pages.
    const size_t commands = (*emu)->commandCount();
    testsupport::pumpFor(2500);
    EXPECT_EQ((*emu)->commandCount(), commands);
    EXPECT_EQ(ui.messages.size(), messagesBefore);
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("long.csv"))));
    expectValidSoFar();
}

TEST_F(RunningDownload, ReturnStopsTheDownloadFirst)
{
    startLong();
    ASSERT_TRUE(ui.busy);
    // Return while downloading stops the download and closes the window; the test waits for the
    // QPointer to clear rather than checking at once.
    window->mnuReturn_Click();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(SaveToFile);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(NavItemEnabled(k)) << k;
    const size_t commands = (*emu)->commandCount();
    testsupport::pumpFor(2500);
    EXPECT_EQ((*emu)->commandCount(), commands);
    expectValidSoFar();
}

TEST_F(RunningDownload, BabblingDeviceNeverBreaksTheFile)
{
    startLong();
    (*emu)->startBabbling();
    testsupport::pumpFor(1500);
    window->mnuDownload_Click();
    expectIdle();
    (*emu)->stopBabbling();
    const QStringList lines = linesOf(dataPath(QStringLiteral("long.qdf")));
    for (int k = 12; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].split(',').size(), 133) << k;
}

// A data file whose header cannot be written: one message, no file, no
// page asked for, and no recording switched on for a file that is not there.
TEST_F(Download, UnwritableFileEndsWithOneMessageAndNoFile)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeBinRecording(2));
    open();
    // The first path's folder does not exist; the second caps file size while the header is being
    // written.
    const struct { QString path; rlim_t fileSizeLimit; } cases[] = {
        {programDir() + QStringLiteral("/missing/run.qdf"), 0},
        {dataPath(QStringLiteral("full.qdf")), 200}, // a disk that fills within the header
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        ui.messages.clear();
        ui.queueFile(c.path);
        {
            // The limit object lives only inside this block, across the click, and is gone before
            // the checks and the next case.
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace(c.fileSizeLimit);
            window->mnuDownload_Click();
        }
        ASSERT_EQ(ui.messages.size(), 1u) << qPrintable(ui.texts().join('|'));
        EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("The data file could not be written")));
        EXPECT_FALSE(QFile::exists(c.path));
        EXPECT_TRUE(requestedPages(emu.emu()).empty());
        EXPECT_FALSE(SaveToFile);
        expectIdle();
    }
}

TEST_F(Download, NavigationItemsStayOffWhileTheWindowIsOpen)
{
    KestravaOnPort emu(1);
    open();
    // Each item is checked both through NavItemEnabled and through the list bar's own button, so
    // the two cannot disagree unnoticed.
    const auto expectItems = [&](bool on, const char *when) {
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(NavItemEnabled(k), on) << when << ", item " << k;
            EXPECT_EQ(frame->ListBar1()->Tabs(1).Items(k).button->isEnabled(), on) << when << ", item " << k;
        }
    };
    expectItems(false, "opened");
    // What switches the items on elsewhere: a successful Connect, another
    // window active, the Configuration window opened and left.
    for (int k = 1; k <= 4; ++k)
        SetNavItemEnabled(k, true);
    // Even when forced on and refreshed, the items must still read as off while the window is
    // open.
    RefreshNavBar();
    expectItems(false, "connected");
    frame->showChild(main);
    expectItems(false, "main window active");
    main->mnuConfiguration_Click();
    QPointer<Configuration> configuration;
    // The Configuration window is found among the MDI subwindows so that it can be left through
    // its own Return.
    for (QMdiSubWindow *sub : frame->area()->subWindowList())
        if (auto *c = qobject_cast<Configuration *>(sub->widget()))
            configuration = c;
    ASSERT_NE(configuration, nullptr);
    configuration->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return configuration.isNull(); }));
    expectItems(false, "configuration left");
    frame->showChild(window);
    window->mnuReturn_Click();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    expectItems(true, "returned");
}

TEST_F(Download, EarlierBuildHasTheDataMenuAndDownloadsAlike)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeLinearRecording(2, 1));
    open(true);
    // With talvorn set, the window has a Data menu showing only Download and Return.
    EXPECT_EQ(window->mnuData->title(), QStringLiteral("&Data"));
    QStringList visible;
    for (QAction *a : window->mnuData->actions())
        if (a->isVisible() && !a->isSeparator())
            visible << a->text();
    EXPECT_EQ(visible, (QStringList{"&Download", "&Return"}));
    downloadInto(QStringLiteral("y.qdf"));
    expectPageLines(linesOf(dataPath(QStringLiteral("y.qdf"))), 1, 1, emu.emu());
    // One page here gives 11 header lines, 1 column line and 264 sample lines.
    EXPECT_EQ(linesOf(dataPath(QStringLiteral("y.csv"))).size(), 11 + 1 + 264);
    EXPECT_TRUE(linesOf(dataPath(QStringLiteral("y.qdf")))[0].endsWith(QStringLiteral("3.2.3")));
}
