// The shared recording switch between windows: a live window switches off
// only the recording it started, so closing one never drops a download's
// pages, and the Download window leaves a live window's recording alone.
#include "live_window_fixture.h"

#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/live_window_support.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/recordings/download_window.h"
#include "workstation/rules/data_file_format.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

using namespace ws;
using testsupport::waitUntil;

namespace {

const QString GraphOffer = QStringLiteral("Would you like to graph this download immediately?");

class RecordingOwner : public testsupport::LiveWindowTest {
protected:
    QString dataPath(const QString &name) const { return QDir(programDir()).filePath(QStringLiteral("Data Files/") + name); }

    // The window's Save switched on into a file of that name.
    template <class W> void saveInto(W *w, const QString &name)
    {
        ui.queueFile(dataPath(name));
        w->mnuSave->trigger();
        ASSERT_TRUE(w->mnuSave->isChecked());
        ASSERT_TRUE(SaveToFile);
    }

    // The shell with the Angles window recording into angles.qdf, and the
    // Download window open beside it.
    QPointer<rec::DownloadErase> recordingAnglesBesideTheDownloadWindow(Angles *&angles)
    {
        startShell();
        angles = ShowAngles();
        saveInto(angles, QStringLiteral("angles.qdf"));
        main->mnuDownloaderase_Click();
        return rec::DownloadWindow();
    }

    // The data file holds one line for each page 1 .. pages of the emulator.
    void expectEveryPage(const QString &path, int pages)
    {
        const QStringList lines = fileLines(path);
        ASSERT_EQ(lines.size(), 12 + pages);
        for (int page = 1; page <= pages; ++page) {
            const auto bytes = emu->page(page);
            const QByteArray raw(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
            EXPECT_EQ(lines[11 + page], PageRecordLine(page, PageText(raw, 0, DeviceParameters.LinearChannels)))
                << "page " << page;
        }
    }

    // A download of the bin recording into name to its end, the graph offer
    // answered No, the Download window left open; whileRunning runs once the
    // download has passed page 2.
    void downloadToTheEnd(const QString &name, const std::function<void()> &whileRunning = [] {})
    {
        main->mnuDownloaderase_Click();
        QPointer<rec::DownloadErase> window = rec::DownloadWindow();
        ASSERT_NE(window, nullptr);
        const size_t shown = ui.messages.size();
        ui.queueFile(dataPath(name));
        ui.queueAnswer(Answer::Ok);
        ui.queueAnswer(Answer::No);
        window->mnuDownload_Click();
        ASSERT_TRUE(window->downloading());
        ASSERT_TRUE(waitUntil([] { return DownloadPage > 2; }));
        ASSERT_TRUE(window->downloading());
        whileRunning();
        ASSERT_TRUE(waitUntil([&] { return ui.messages.size() > shown + 1; }));
        EXPECT_EQ(ui.last().text, GraphOffer) << qPrintable(ui.texts().join('|'));
    }

    // The same, and the Download window closed by its Return.
    void download(const QString &name, const std::function<void()> &whileRunning)
    {
        downloadToTheEnd(name, whileRunning);
        QPointer<rec::DownloadErase> window = rec::DownloadWindow();
        window->mnuReturn_Click();
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(RecordingOwner, ClosingALiveWindowWithSaveCheckedKeepsTheDownloadWriting)
{
    constexpr int Pages = 8;
    emu->loadRecording(kestrava::makeBinRecording(Pages));
    startShell();
    // Closed straight away, and with its Save unchecked first.
    const struct {
        const char *window;
        std::function<QWidget *()> open;
        std::function<QAction *(QWidget *)> save;
        bool uncheckFirst;
    } cases[] = {
        {"Accelerometers", [] { return ShowAccelerometers(); },
         [](QWidget *w) { return static_cast<Accelerometers *>(w)->mnuSave; }, false},
        {"Angles", [] { return ShowAngles(); }, [](QWidget *w) { return static_cast<Angles *>(w)->mnuSave; }, true},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        QPointer<QWidget> live = c.open();
        ui.queueFile(dataPath(QStringLiteral("live%1.qdf").arg(run)));
        c.save(live)->trigger();
        ASSERT_TRUE(c.save(live)->isChecked());
        const QString file = QStringLiteral("download%1.qdf").arg(run++);
        download(file, [&] {
            if (c.uncheckFirst)
                c.save(live)->trigger();
            CloseForm(live);
            ASSERT_TRUE(waitUntil([&] { return live.isNull() || !live->isVisible(); }));
            EXPECT_TRUE(SaveToFile);
        });
        expectEveryPage(dataPath(file), Pages);
    }
}

TEST_F(RecordingOwner, TheDownloadWindowLeavesALiveRecordingRunning)
{
    Angles *angles = nullptr;
    QPointer<rec::DownloadErase> window = recordingAnglesBesideTheDownloadWindow(angles);
    ASSERT_NE(window, nullptr);
    window->mnuReturn_Click();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(SaveToFile);

    // The samples still go into the file.
    angles->mnuSample->trigger();
    ASSERT_TRUE(waitUntil([&] { return fileLines(dataPath(QStringLiteral("angles.qdf"))).size() > 14; }));
    angles->mnuSample->trigger();
    angles->mnuSave->trigger();
    EXPECT_FALSE(SaveToFile); // its own recording it does switch off
}

// A download whose data file cannot be created (its folder is missing) has
// no file to record into and takes no recording over: the live window's
// recording goes on into its own file.
TEST_F(RecordingOwner, ADownloadWithoutADataFileLeavesALiveRecordingRunning)
{
    Angles *angles = nullptr;
    QPointer<rec::DownloadErase> window = recordingAnglesBesideTheDownloadWindow(angles);
    ASSERT_NE(window, nullptr);
    const size_t shown = ui.messages.size();
    ui.queueFile(dataPath(QStringLiteral("no such folder/download.qdf")));
    window->mnuDownload_Click();
    EXPECT_FALSE(window->downloading());
    ASSERT_EQ(ui.messages.size(), shown + 1);
    EXPECT_TRUE(ui.last().text.startsWith(QStringLiteral("The data file could not be written")))
        << qPrintable(ui.last().text);
    EXPECT_TRUE(SaveToFile);

    const QString own = dataPath(QStringLiteral("angles.qdf"));
    const qsizetype before = fileLines(own).size();
    angles->mnuSample->trigger();
    ASSERT_TRUE(waitUntil([&] { return fileLines(own).size() > before + 3; }));
    angles->mnuSample->trigger();
    EXPECT_TRUE(angles->mnuSave->isChecked());
    window->mnuReturn_Click();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(SaveToFile);
}

TEST_F(RecordingOwner, ALiveRecordingMadeDuringADownloadTakesNoPageFromIt)
{
    constexpr int Pages = 8;
    emu->loadRecording(kestrava::makeBinRecording(Pages));
    startShell();
    QPointer<Angles> angles = ShowAngles();
    // Save switched on into a new file, then off again, while the pages come.
    download(QStringLiteral("download.qdf"), [&] {
        saveInto(angles.data(), QStringLiteral("angles.qdf"));
        ASSERT_TRUE(waitUntil([] { return DownloadPage > 4; }));
        angles->mnuSave->trigger();
        EXPECT_FALSE(angles->mnuSave->isChecked());
    });
    expectEveryPage(dataPath(QStringLiteral("download.qdf")), Pages);
    // The live file holds its header and column lines only (it never sampled).
    const QStringList live = fileLines(dataPath(QStringLiteral("angles.qdf")));
    EXPECT_EQ(live.size(), HeaderLines({}, KindAngles()).size()
                               + ColumnLines(KindAngles(), DeviceParameters.BinLinearMode,
                                             DeviceParameters.LinearChannels).size());
}

// A download that has finished, its graph offer answered No: its window stays
// open, SaveToFile on and DataFileName naming its file. Live angles sampled
// then, with the live window's own Save off, go into no file: the download's
// file stays byte for byte as the download left it.
TEST_F(RecordingOwner, LiveSamplesAfterAFinishedDownloadStayOutOfItsFile)
{
    emu->loadRecording(kestrava::makeBinRecording(3));
    emu->setAngleWords({16384, 16384});
    const struct {
        const char *name;
        bool talvorn;
        bool openedBefore;  // before the download, with a recording of its own switched on and off
        bool saveCancelled; // after the download, Save switched on again and the dialog cancelled
    } cases[] = {
        {"Talvane, live window opened before the download", false, true, false},
        {"Talvane, Save cancelled after the download", false, true, true},
        {"Talvorn, Display > Angles after the download", true, false, false},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startShell(c.talvorn);
        const auto openAngles = [&] {
            if (c.talvorn)
                main->mnuAngles->trigger(); // Display > Angles
            else
                Openers().Angles(); // Configuration's Tools > Angles
            return QPointer<Angles>(childOfFrame<Angles>());
        };
        QPointer<Angles> angles;
        const QString own = dataPath(QStringLiteral("own%1.qdf").arg(run));
        if (c.openedBefore) {
            angles = openAngles();
            ASSERT_NE(angles, nullptr);
            saveInto(angles.data(), QFileInfo(own).fileName());
            angles->mnuSave->trigger();
            ASSERT_FALSE(angles->mnuSave->isChecked());
        }
        const QString file = dataPath(QStringLiteral("download%1.qdf").arg(run++));
        downloadToTheEnd(QFileInfo(file).fileName());
        ASSERT_NE(rec::DownloadWindow(), nullptr);
        ASSERT_TRUE(SaveToFile);
        ASSERT_EQ(DataFileName, file);
        if (!angles)
            angles = openAngles();
        ASSERT_NE(angles, nullptr);
        if (c.saveCancelled) {
            ui.queueFile(std::nullopt);
            angles->mnuSave->trigger();
            EXPECT_FALSE(angles->mnuSave->isChecked()); // its own file is no longer the one named
        } else {
            ASSERT_FALSE(angles->mnuSave->isChecked());
        }
        const QByteArray downloaded = bytesOf(file);
        const QByteArray ownBefore = bytesOf(own);

        const size_t requests = countOf('A');
        angles->mnuSample->trigger();
        ASSERT_TRUE(waitUntil([&] { return countOf('A') >= requests + 30; }));
        angles->mnuSample->trigger();
        EXPECT_FALSE(angles->txtWordX->text().isEmpty()); // the samples came

        EXPECT_EQ(bytesOf(file), downloaded);
        EXPECT_EQ(bytesOf(own), ownBefore);
        frame.reset();
    }
}
