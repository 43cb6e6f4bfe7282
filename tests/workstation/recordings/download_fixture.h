// The Download window against the Kestrava emulator: the window opened from
// the shell, downloads into "Data Files", and the data file set against the
// pages the emulator holds.
#pragma once

#include "kestrava_fixture.h"
#include "wait.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/mscomm.h"
#include "workstation/recordings/download_window.h"
#include "workstation/recordings/linear_csv.h"
#include "workstation/rules/data_file_format.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <optional>

using namespace ws;
using namespace ws::rec;
using testsupport::KestravaOnPort;
using testsupport::waitUntil;
using testsupport::WorkstationTest;

namespace downloadtest {

// Exact texts of the two closing messages of a finished download; tests look for them among what
// the ui stub has shown, with the graph offer last.
inline const QString Completed = QStringLiteral("Download completed!");
inline const QString GraphOffer = QStringLiteral("Would you like to graph this download immediately?");

// Reads a data file as Latin-1 and splits it on CRLF. Every line must end in CRLF, so the split
// leaves one empty piece that removeLast drops: "a\r\nb\r\n" gives a and b. An unopenable file
// gives an empty list, which polling waits treat as nothing written yet.
inline QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QLatin1String("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

inline QByteArray pageBytes(const kestrava::Emulator &emu, int number)
{
    const auto page = emu.page(number);
    return QByteArray(reinterpret_cast<const char *>(page.data()), int(page.size()));
}

// Page numbers of every 'd' command the emulator logged with two argument bytes, high byte first,
// so args 1 and 2 give 258; repeats are kept, so tests can see a page asked for twice.
inline std::vector<int> requestedPages(const kestrava::Emulator &emu)
{
    std::vector<int> pages;
    for (const auto &c : emu.commands())
        if (c.command == 'd' && c.args.size() == 2)
            pages.push_back(c.args[0] * 256 + c.args[1]);
    return pages;
}

} // namespace downloadtest

using namespace downloadtest;

class Download : public WorkstationTest {
protected:
    void open(bool talvorn = false)
    {
        startShell(talvorn);
        main->mnuDownloaderase_Click();
        window = DownloadWindow();
        ASSERT_NE(window, nullptr);
        // The replacement Graph opener counts its calls and copies GraphImmediately as it stands
        // at that moment, so tests can tell whether the window asked for the graph and with what
        // setting.
        Openers().Graph = [this] {
            ++graphOpened;
            graphImmediately = GraphImmediately;
        };
    }
    QString dataPath(const QString &name) const { return programDir() + QStringLiteral("/Data Files/") + name; }

    // Starts a download into name and waits for the graph offer.
    void downloadInto(const QString &name, ws::Answer graphAnswer = ws::Answer::No)
    {
        // The ui stub answers in queue order: the file dialog, then Ok for the completion message,
        // then graphAnswer for the graph offer. The order here must match the order in which the
        // window asks.
        ui.queueFile(dataPath(name));
        ui.queueAnswer(ws::Answer::Ok);
        ui.queueAnswer(graphAnswer);
        window->mnuDownload_Click();
        ASSERT_TRUE(window->downloading()) << qPrintable(ui.texts().join('|'));
        ASSERT_TRUE(waitUntil([&] { return ui.shown(GraphOffer); }));
    }
    // The state every test expects once a download has ended, whether finished or stopped: port
    // closed, sampling timer off, menu enabled, progress title reset and busy cleared.
    void expectIdle()
    {
        EXPECT_FALSE(window->downloading());
        EXPECT_TRUE(window->mnuDownload->isEnabled());
        EXPECT_FALSE(window->MSComm1->PortOpen());
        EXPECT_FALSE(window->TimerSampling->isActive());
        EXPECT_EQ(window->fraPBar->title(), QStringLiteral("Download Progress"));
        EXPECT_FALSE(ui.busy);
    }
    // Page lines after the 12 header and column lines, each against the page
    // the emulator holds.
    void expectPageLines(const QStringList &lines, int firstPage, int count, const kestrava::Emulator &emu)
    {
        ASSERT_EQ(lines.size(), 12 + count);
        for (int k = 0; k < count; ++k) {
            const int page = firstPage + k;
            // The expected line is rebuilt from the emulator's own page bytes with the current
            // DeviceParameters mode and channels, so the file is compared with what the device
            // holds.
            const QString expected = PageRecordLine(
                page, PageText(pageBytes(emu, page), DeviceParameters.BinLinearMode, DeviceParameters.LinearChannels));
            EXPECT_EQ(lines[12 + k].toStdString(), expected.toStdString()) << "page " << page;
        }
    }

    // The QPointer turns null when the window is destroyed; tests wait on that after Return.
    QPointer<DownloadErase> window;
    int graphOpened = 0;
    bool graphImmediately = false;
};

class RunningDownload : public Download {
protected:
    // A 40-page bin recording paced at line speed keeps the download running long enough to stop
    // it midway. Only a file is queued, since no test here lets the download finish.
    void startLong(bool talvorn = false)
    {
        emu.emplace(1);
        (*emu)->loadRecording(kestrava::makeBinRecording(40));
        (*emu)->setPacing(kestrava::Emulator::kLineBaud);
        open(talvorn);
        ui.queueFile(dataPath(QStringLiteral("long.qdf")));
        window->mnuDownload_Click();
        ASSERT_TRUE(window->downloading());
        // 15 lines are the 12 header lines plus three page lines, proof that pages are arriving;
        // messagesBefore then marks where any new messages would begin.
        ASSERT_TRUE(waitUntil([&] { return linesOf(dataPath(QStringLiteral("long.qdf"))).size() >= 15; }));
        messagesBefore = ui.messages.size();
    }
    // The page lines written so far are whole and in page order from 1.
    void expectValidSoFar()
    {
        const QStringList lines = linesOf(dataPath(QStringLiteral("long.qdf")));
        ASSERT_GE(lines.size(), 15);
        for (int k = 12; k < lines.size(); ++k) {
            const QStringList fields = lines[k].split(',');
            EXPECT_EQ(fields.size(), 133) << k;
            // Entry 12 holds page 1, so the first field counts up from 1 with no gap or repeat;
            // the 133 fields are the page number and 132 more.
            EXPECT_EQ(fields[0], QString::number(k - 11));
        }
    }
    std::optional<KestravaOnPort> emu;
    size_t messagesBefore = 0;
};

