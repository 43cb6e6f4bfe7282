// The configuration read against a device whose line carries bytes nobody
// asked for, at the device's line rate and with replies held back as a USB
// serial adapter holds them: no stray byte may ever become a cell, and a
// Write of what the read showed must give the device back its own EEPROM.
#include "configuration_fixture.h"
#include "kestrava_fixture.h"
#include "wait.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation_test.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <algorithm>

using namespace ws;
using kestrava::FaultKind;
using testsupport::KestravaOnPort;
using testsupport::openConfiguration;
using testsupport::waitUntil;

namespace {
const QString ReadDone = QStringLiteral("Read completed!");
const QString WriteDone = QStringLiteral("Write completed!");
const QString GaveUp = QStringLiteral(
    "The configuration could not be read reliably: in five reads the Kestrava's replies did not match the requests. "
    "The fields keep the values they showed before the Read; check the cable and read again.");

// Every mapped cell holds a value of its own, each within its field's limits.
kestrava::EepromImage fillDistinct(kestrava::Emulator &emu)
{
    const std::pair<int, int> words[] = {
        {2, 512},    {4, 498},    {6, 530},   {8, 200},    {10, 210},   {12, 190},    {14, 1820},
        {16, 63716}, {18, 57344}, {20, 8192}, {22, 54613}, {24, 10923}, {26, 0x1234}, {28, 0x5678},
        {62, 512},   {64, 500},   {66, 520},  {68, 1000},  {100, 300},  {104, 2006}};
    for (auto [cell, word] : words)
        emu.setEepromWord(cell, uint16_t(word));
    const std::pair<int, int> bytes[] = {{30, 3},   {31, 16},  {32, 1},  {33, 2},  {34, 1},   {42, 1},  {43, 3},
                                         {102, 75}, {103, 14}, {106, 9}, {107, 5}, {108, 59}, {109, 7}};
    for (auto [cell, value] : bytes)
        emu.setEeprom(cell, uint8_t(value));
    return emu.eepromImage();
}

// The read buffer, the fields and the rate show the device's own bytes.
void expectShows(Configuration *c, const kestrava::EepromImage &device)
{
    QByteArray deviceSweep = NewReadArray();
    for (int i = FirstSweepIndex; i <= LastSweepIndex(); ++i) {
        deviceSweep[i] = char(device.at(std::size_t(SweepCell(i))));
        EXPECT_EQ(uint8_t(ReadArray.at(i)), uint8_t(deviceSweep.at(i))) << "cell " << SweepCell(i);
    }
    DeviceParameterSet expected{};
    BreakOutReadArray(deviceSweep, expected, [](const EepromParameter &, const QString &) {});
    for (const EepromParameter &p : EepromMap()) {
        if (!p.isField() || !p.member)
            continue;
        EXPECT_EQ(c->NumEdit(p.cell)->Value(), expected.*p.member) << p.control;
    }
    EXPECT_DOUBLE_EQ(c->NumEdit(20)->Value(), 45.0013733329264);
    EXPECT_TRUE(c->opt75Hz->isChecked());
}

// Writes what the window shows and waits for the end of the write.
void writeShown(Configuration *c, testsupport::FakeUi &ui)
{
    ui.messages.clear();
    ASSERT_TRUE(c->mnuWrite->isEnabled());
    c->mnuWrite->trigger();
    ASSERT_TRUE(waitUntil([&] { return !c->writing(); }));
    EXPECT_EQ(ui.texts(), QStringList{WriteDone});
}

// The cells the read requests from the device's command `from` on, sweep by
// sweep: each sweep begins with a request of the first cell.
std::vector<std::vector<int>> sweepsRequested(const kestrava::Emulator &emu, std::size_t from = 0)
{
    std::vector<std::vector<int>> sweeps;
    const auto commands = emu.commands();
    for (std::size_t k = from; k < commands.size(); ++k) {
        const kestrava::CommandRecord &cmd = commands[k];
        if (cmd.command != 'r' || cmd.args.empty())
            continue;
        if (cmd.args.front() == SweepCells().front() || sweeps.empty())
            sweeps.emplace_back();
        sweeps.back().push_back(cmd.args.front());
    }
    return sweeps;
}

// Arms a stray byte on the read of a cell: it goes out alone, the cell's
// answer gapMs after it.
void strayBeforeAnswer(kestrava::Emulator &emu, int cell, int gapMs)
{
    emu.injectFault({.kind = FaultKind::Garbage, .amount = 1, .onlyCommand = 'r', .onlyAddress = cell});
    emu.injectFault({.kind = FaultKind::SplitReply, .onlyCommand = 'r', .onlyAddress = cell, .gapMs = gapMs});
}
} // namespace

class ConfigurationSweepFaults : public testsupport::WorkstationTest {};

// At the device's line rate a reply too long, or in two pieces, arrives a
// byte at a time. Every such fault voids the sweep it falls in; once a
// sweep is free of them the read shows the device's values.
TEST_F(ConfigurationSweepFaults, LongAndSplitRepliesAtTheLineRateNeverBecomeCells)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    const kestrava::EepromImage device = fillDistinct(emu.emu());
    // Each reply is the cell's byte followed by extra bytes on the line, in
    // one piece or in two; or a stray byte alone a few ms ahead of the answer.
    // Where in its sweep a fault shows depends on when the window looks: all
    // its bytes may be in at the first look (a reply of the wrong length), or
    // the rest may come during the wait before the next request's last byte,
    // or after it, with the next answer. A window that took the first byte
    // alone has sent the next request whole, at times the one after it too,
    // and the device has met any fault armed on them. So the armed cells have
    // at least three other cells of the sweep between them: each fault voids
    // the sweep it falls in before the next armed cell is asked for, one
    // fault a sweep, in the order of the sweep.
    const struct { int cell, extra, gapMs; bool strayFirst; } faults[] = {
        {2, 1, 15, false},   // two bytes, the second 15 ms late
        {6, 8, 0, false},    // nine bytes back to back
        {14, 19, 5, false},  // twenty bytes in two pieces
        {22, 1, 6, true},    // a stray byte, the answer 6 ms after it
        {31, 19, 60, false}, // twenty bytes, the rest 60 ms late
        {43, 1, 6, true},
        {109, 8, 0, false}, // the last cell: no request follows it
    };
    for (const auto &f : faults) {
        emu->injectFault({.kind = f.strayFirst ? FaultKind::Garbage : FaultKind::LongReply, .amount = f.extra,
                          .onlyCommand = 'r', .onlyAddress = f.cell});
        if (f.gapMs > 0)
            emu->injectFault({.kind = FaultKind::SplitReply, .onlyCommand = 'r', .onlyAddress = f.cell, .gapMs = f.gapMs});
    }
    // A void sweep asked for its armed cell, and for no later one.
    const auto expectVoidAt = [&](const std::vector<int> &sweep, std::size_t fault) {
        SCOPED_TRACE(testing::Message() << "the sweep of the fault on cell " << faults[fault].cell);
        EXPECT_NE(std::ranges::find(sweep, faults[fault].cell), sweep.end());
        for (std::size_t later = fault + 1; later < std::size(faults); ++later)
            EXPECT_EQ(std::ranges::find(sweep, faults[later].cell), sweep.end()) << "cell " << faults[later].cell;
    };
    startShell();
    Configuration *c = openConfiguration(main);

    // The first read meets the first five faults, one in each of its sweeps,
    // and gives up after the fifth: the fields keep what they showed, and
    // there is nothing to write.
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{GaveUp});
    EXPECT_FALSE(c->mnuWrite->isEnabled());
    EXPECT_EQ(c->NumEdit(2)->Value(), 0);
    EXPECT_EQ(emu->armedFaults(), 3u); // those of cells 43 and 109
    const auto first = sweepsRequested(emu.emu());
    ASSERT_EQ(first.size(), 5u);
    for (std::size_t k = 0; k < first.size(); ++k)
        expectVoidAt(first[k], k);

    // The second read meets the last two: a sweep void at cell 43, a whole
    // sweep void by the bytes after the last cell, then two whole sweeps
    // that agree.
    const std::size_t before = emu->commandCount();
    ui.messages.clear();
    c->mnuRead->trigger();
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{ReadDone});
    EXPECT_EQ(emu->armedFaults(), 0u);
    const auto second = sweepsRequested(emu.emu(), before);
    ASSERT_EQ(second.size(), 4u);
    expectVoidAt(second[0], 5);
    for (std::size_t k = 1; k < second.size(); ++k)
        EXPECT_EQ(second[k], SweepCells()) << "sweep " << k + 1;
    expectShows(c, device);
    writeShown(c, ui);
    EXPECT_EQ(emu->eepromImage(), device);
}

// Line faults under replies held back as a USB adapter or a radio link
// holds them, at the device's line rate. Some a count alone sees (a stray
// byte: once the line has stayed quiet for twice the slowest reply after
// the last cell there is one byte more than requests); some it cannot (a byte
// lost with another in its place; a stray byte and an answer lost later in
// the sweep, which balance). Either way the read is taken only from two
// sweeps that agree, the faulty one passed over wherever it falls (three
// sweeps in all, the faulty one among them), and a Write of what it showed
// gives the device back its own EEPROM.
struct LineCase {
    const char *name;
    int lateMs;      // every reply this late
    int faultySweep; // the sweep the fault falls in: 1 or 2
    void (*arm)(kestrava::Emulator &emu, int lateMs);
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

const LineCase LineCases[] = {
    // Only the count after the last cell sees it.
    {"StrayByteOnTheLastCell25ms", 25, 1,
     [](kestrava::Emulator &emu, int lateMs) { strayBeforeAnswer(emu, 109, lateMs); }},
    {"StrayByteOnTheLastCell40ms", 40, 1,
     [](kestrava::Emulator &emu, int lateMs) { strayBeforeAnswer(emu, 109, lateMs); }},
    // Cell 20 holds 32; a 7 comes instead.
    {"GarbledAnswer25ms", 25, 1,
     [](kestrava::Emulator &emu, int) {
         emu.injectFault({.kind = FaultKind::Garble, .amount = 7, .onlyCommand = 'r', .onlyAddress = 20});
     }},
    // Every cell from 14 to 25 one off, and the count balanced: a stray
    // byte in place of cell 14's answer, then every answer one cell late
    // (each comes only once the next request is in) until the answer to
    // cell 26 is lost.
    {"StrayByteAndEveryAnswerOneCellLateUntilOneIsLost100ms", 100, 1,
     [](kestrava::Emulator &emu, int) {
         emu.injectFault({.kind = FaultKind::Stray, .onlyCommand = 'r', .onlyAddress = 14});
         emu.injectFault({.kind = FaultKind::Lag, .onlyCommand = 'r', .onlyAddress = 14});
         emu.injectFault({.kind = FaultKind::Silence, .onlyCommand = 'r', .onlyAddress = 26});
     }},
    // A fault in the second sweep only: the first and the third agree,
    // though not in a row.
    {"GarbledAnswerInTheSecondSweepOnly25ms", 25, 2,
     [](kestrava::Emulator &emu, int) {
         emu.injectFault({.kind = FaultKind::Garble, .amount = 7, .onlyCommand = 'r', .onlyAddress = 20, .skip = 1});
     }},
    {"StrayByteInTheSecondSweepOnly25ms", 25, 2,
     [](kestrava::Emulator &emu, int) {
         emu.injectFault({.kind = FaultKind::Stray, .onlyCommand = 'r', .onlyAddress = 30, .skip = 1});
     }},
    // A radio link: the last answer comes 200 ms after its request, later
    // than any fixed quiet wait short enough for a cable.
    {"SlowLineWithAStrayByteNearTheEnd200ms", 200, 1,
     [](kestrava::Emulator &emu, int) { strayBeforeAnswer(emu, 100, 30); }},
};

class ConfigurationSweepLine : public testsupport::WorkstationTest, public testing::WithParamInterface<LineCase> {};

INSTANTIATE_TEST_SUITE_P(Faults, ConfigurationSweepLine, testing::ValuesIn(LineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ConfigurationSweepLine, TheReadShowsTheDeviceAndAWriteKeepsItsEeprom)
{
    const LineCase &line = GetParam();
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    const kestrava::EepromImage device = fillDistinct(emu.emu());
    emu->injectFault({.kind = FaultKind::Delay, .times = 100000, .amount = line.lateMs});
    line.arm(emu.emu(), line.lateMs);
    const std::size_t faults = emu->armedFaults();
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{ReadDone});
    EXPECT_EQ(emu->armedFaults(), 1u) << "of " << faults; // only the delay is left
    // The faulty sweep and the two that agree, each of those two whole: no
    // fourth sweep to agree with the one just before it.
    const auto sweeps = sweepsRequested(emu.emu());
    ASSERT_EQ(sweeps.size(), 3u);
    for (int sweep = 1; sweep <= 3; ++sweep) {
        if (sweep != line.faultySweep) {
            EXPECT_EQ(sweeps[std::size_t(sweep - 1)], SweepCells()) << "sweep " << sweep;
        }
    }
    expectShows(c, device);
    writeShown(c, ui);
    EXPECT_EQ(emu->eepromImage(), device);
}

// A device whose line always carries a stray byte cannot be read: the read
// says so once and leaves the fields as they were before it.
TEST_F(ConfigurationSweepFaults, FiveVoidSweepsGiveUpAndKeepTheFieldsAsTheyWere)
{
    KestravaOnPort emu(1);
    const kestrava::EepromImage device = fillDistinct(emu.emu());
    emu->injectFault({.kind = FaultKind::Garbage, .times = 5, .amount = 1, .onlyCommand = 'r', .onlyAddress = 30});
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{GaveUp});
    EXPECT_EQ(sweepsRequested(emu.emu()).size(), 5u); // the fifth void sweep gives up, not another
    // Nothing was read: the fields show what they did before, and there is
    // nothing to write.
    EXPECT_EQ(c->NumEdit(2)->Value(), 0);
    EXPECT_FALSE(c->mnuWrite->isEnabled());
    EXPECT_TRUE(c->mnuRead->isEnabled());
    EXPECT_TRUE(c->mnuTools->menuAction()->isEnabled());
    EXPECT_FALSE(c->MSComm1->PortOpen());
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ParamSequence::running());

    ui.messages.clear();
    c->mnuRead->trigger();
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{ReadDone});
    expectShows(c, device);
    const DeviceParameterSet afterRead = DeviceParameters;

    // After a read, the values a user typed stay what they were too.
    c->NumEdit(31)->setValue(9);
    c->opt15Hz->setChecked(true);
    emu->injectFault({.kind = FaultKind::Garbage, .times = 5, .amount = 1, .onlyCommand = 'r', .onlyAddress = 100});
    const std::size_t before = emu->commands().size();
    ui.messages.clear();
    c->mnuRead->trigger();
    EXPECT_EQ(c->NumEdit(31)->Value(), 0); // cleared while reading
    ASSERT_TRUE(waitUntil([&] { return !c->reading(); }));
    EXPECT_EQ(ui.texts(), QStringList{GaveUp});
    EXPECT_EQ(sweepsRequested(emu.emu(), before).size(), 5u);
    EXPECT_EQ(c->NumEdit(31)->Value(), 9);
    EXPECT_EQ(c->NumEdit(2)->Value(), 512);
    EXPECT_TRUE(c->opt15Hz->isChecked());
    EXPECT_FALSE(c->opt75Hz->isChecked());
    EXPECT_EQ(DeviceParameters.Averages, afterRead.Averages);
    EXPECT_TRUE(c->mnuWrite->isEnabled());
}
