// How long the reads wait for a line to fall quiet: learnt only from the
// bytes the line really gave, as they reached the port, and kept by the port
// from its last reads, taken or given up, so that one slow answer slows the
// next two reads and no more, a fast line keeps its short wait, and a line
// slow on every read stays slow. Each read is one of the windows' own:
// Connect's parameter read, the EEPROM tool's Read, the Configuration
// window's read.
#include "configuration_fixture.h"
#include "kestrava_fixture.h"
#include "sent_stamps.h"
#include "wait.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/connect_form.h"
#include "workstation/core/eeprom_tool.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/instruments.h"
#include "workstation/rules/reply_latency.h"
#include "workstation_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace ws;
using kestrava::FaultKind;
using testsupport::KestravaOnPort;
using testsupport::waitUntil;

namespace {

enum class Reader { Connect, EepromTool, Configuration };

void PrintTo(Reader r, std::ostream *os)
{
    *os << (r == Reader::Connect ? "Connect" : r == Reader::EepromTool ? "EepromTool" : "Configuration");
}

class LineLatencyTest : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        QDir(programDir()).mkdir(QStringLiteral("Logs"));
        startShell();
        CommPortNumber = 1;
    }

    // One read of the window's own; true when it was taken (no message but
    // the window's own "Read completed!"). sent holds its requests as the
    // program handed them over.
    bool read(Reader reader)
    {
        ui.messages.clear();
        sent.clear();
        switch (reader) {
        case Reader::Connect: {
            Connect dlg(main);
            dlg.NumEditCommPort->setValue(CommPortNumber);
            testsupport::SentStamps stamps(*dlg.MSCommTare);
            dlg.cmdOK_Click();
            sent = stamps.commands();
            return ui.messages.empty();
        }
        case Reader::EepromTool: {
            EEPROM tool(main);
            tool.NumEditAddress->setValue(30);
            // The dialog settles before Read is chosen, as a user's does: the
            // events its making posted are handled, not in the way of the answer's.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            testsupport::SentStamps stamps(*tool.MSComm1);
            tool.cmdRead_Click();
            const bool ended = waitUntil([&] { return tool.cmdRead->isEnabled(); });
            sent = stamps.commands();
            return ended && ui.messages.empty() && tool.txtValue->text() == QStringLiteral("7");
        }
        case Reader::Configuration: {
            // The window reads once it opens (its first read's stamps miss the
            // request that opening sent); later reads are its Read.
            Configuration *c = m_configuration ? m_configuration : testsupport::openConfiguration(main);
            if (!c)
                return false;
            testsupport::SentStamps stamps(*c->MSComm1);
            if (m_configuration)
                c->mnuRead_Click();
            m_configuration = c;
            const bool ended = waitUntil([&] { return !ui.messages.empty(); });
            sent = stamps.commands();
            return ended && ui.texts() == QStringList{QStringLiteral("Read completed!")};
        }
        }
        return false;
    }

    // The time from the last request of the read's first run to the first
    // request of its second, as the program handed them over: the quiet wait
    // after the first run lies within it.
    double msBetweenRuns() const
    {
        for (std::size_t k = 1; k < sent.size(); ++k) {
            if (sent[k].bytes() == sent[0].bytes())
                return double(sent[k].timesUs.front() - sent[k - 1].timesUs.back()) / 1000.0;
        }
        return -1;
    }

    std::vector<kestrava::CommandRecord> sent;

    int portWaitMs() { return LineLatency(CommPortNumber).quietMs(); }
    // The slowest byte the port keeps from its last taken reads.
    qint64 portSlowestMs() { return LineLatency(CommPortNumber).slowestMs(); }

private:
    Configuration *m_configuration = nullptr;
};

class EveryReader : public LineLatencyTest, public testing::WithParamInterface<Reader> {};

INSTANTIATE_TEST_SUITE_P(Reads, EveryReader,
                         testing::Values(Reader::Connect, Reader::EepromTool, Reader::Configuration),
                         [](const auto &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

void deviceCells(kestrava::Emulator &emu)
{
    emu.setEepromWord(14, 0x8000);
    emu.setEepromWord(16, 0x4000);
    emu.setEeprom(30, 7);
}

} // namespace

// One answer 1.5 s late in the first read: the read waits for it, and the
// port keeps it; two reads later the port has let it go. (A loaded machine
// may make the emulator slow to answer, but never by half a second.)
TEST_P(EveryReader, OneLateAnswerSlowsNoMoreThanTheNextTwoReads)
{
    constexpr int LateMs = 1500;
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    deviceCells(emu.emu());
    emu->injectFault({.kind = FaultKind::Delay, .amount = LateMs, .onlyCommand = 'r', .onlyAddress = 30});
    ASSERT_TRUE(read(GetParam()));
    ASSERT_EQ(emu->armedFaults(), 0u);
    // Timed from when the program had the request out: the device may have
    // begun its wait a little before that.
    EXPECT_GE(portSlowestMs(), LateMs - 100);
    EXPECT_EQ(portWaitMs(), ReplyLatency::QuietCeilingMs);
    // The next two reads start from what the port keeps: each waits that
    // long for the line to fall quiet after its first run.
    for (int next = 1; next <= 2; ++next) {
        SCOPED_TRACE(next);
        const int portWait = portWaitMs();
        ASSERT_TRUE(read(GetParam()));
        EXPECT_GE(msBetweenRuns(), portWait);
        if (next == 1)
            EXPECT_GE(portSlowestMs(), LateMs - 100) << "the next read still waits for such an answer";
    }
    EXPECT_LT(portSlowestMs(), 500);
    ASSERT_TRUE(read(GetParam()));
    EXPECT_LT(msBetweenRuns(), ReplyLatency::QuietCeilingMs) << "the line's own pace again";
}

// Every answer 300 ms late: each read learns it again, and the port keeps it.
TEST_P(EveryReader, ALineSlowOnEveryReadKeepsItsWait)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    deviceCells(emu.emu());
    constexpr int LateMs = 300;
    emu->injectFault({.kind = FaultKind::Delay, .times = 100000, .amount = LateMs});
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(read(GetParam()));
        EXPECT_GE(portSlowestMs(), LateMs - 50); // timed from the request as the program had it out
        EXPECT_GE(portWaitMs(), 2 * (LateMs - 50));
    }
}

// A fast line keeps the wait of a cable: the EEPROM tool looks at its answer
// only when its check comes, 100 ms after the request, and Connect pairs the
// bytes with the requests by their place, so two answers lost put the next
// answers' times against the requests two places (500 ms) before them;
// neither is the line's.
TEST_F(LineLatencyTest, AFastLineKeepsItsShortWait)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    deviceCells(emu.emu());
    ASSERT_TRUE(read(Reader::EepromTool));
    EXPECT_LT(portSlowestMs(), 50) << "the tool's own look comes 100 ms after its request";

    for (int cell : {15, 16})
        emu->injectFault({.kind = FaultKind::Silence, .onlyCommand = 'r', .onlyAddress = cell});
    ASSERT_TRUE(read(Reader::Connect));
    ASSERT_EQ(emu->armedFaults(), 0u);
    EXPECT_EQ(emu->commands().size(), 2u + 15u); // the tool's two reads, Connect's three
    EXPECT_LT(portSlowestMs(), 250);
}


// The device answers 420 ms late, and the line adds a byte (07) after every
// request but the first. The first read waits for its first answer (173), so
// it sees how late they come; its runs then bring two bytes each, and it gives
// up. It taught the port all the same: the reads after it wait long enough to
// see the answer beside the 07 each time, and give up too, never showing 7.
TEST_F(LineLatencyTest, AReadThatGaveUpStillTeachesThePort)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    emu.emu().setEeprom(2, 173);
    constexpr int LateMs = 420;
    emu->injectFault({.kind = FaultKind::Delay, .times = 100000, .amount = LateMs, .onlyCommand = 'r'});
    emu->injectFault({.kind = FaultKind::Stray, .times = 100000, .onlyCommand = 'r', .skip = 1, .byte = 7});
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        ui.messages.clear();
        EEPROM tool(main);
        tool.NumEditAddress->setValue(2);
        tool.cmdRead_Click();
        ASSERT_TRUE(waitUntil([&] { return tool.cmdRead->isEnabled(); }));
        EXPECT_EQ(tool.txtValue->text().toStdString(), "");
        EXPECT_EQ(ui.texts().join('|').toStdString(), "Read EEPROM error: packet length is <> 1 byte!");
        EXPECT_GE(portSlowestMs(), LateMs - 100);
    }
}
