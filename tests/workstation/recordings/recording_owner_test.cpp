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

    // A download of the bin recording into name, during which whileRunning
    // runs once the download has passed page 2.
    void download(const QString &name, const std::function<void()> &whileRunning)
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
        ASSERT_TRUE(waitUntil([&] { return ui.messages.size() > shown + 1; }, 30000));
        EXPECT_EQ(ui.last().text, GraphOffer) << qPrintable(ui.texts().join('|'));
        window->mnuReturn_Click();
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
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
    startShell();
    Angles *angles = ShowAngles();
    saveInto(angles, QStringLiteral("angles.qdf"));
    main->mnuDownloaderase_Click();
    QPointer<rec::DownloadErase> window = rec::DownloadWindow();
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
