// The workstation tests' fixture: the emulator mapped to a port number
// through COMn, restored afterwards; waits that keep the event loop running.
#include "kestrava_fixture.h"
#include "pty_client.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace emutest;

namespace {

// COM7 already has a value and COM8 is unset, so leaving the scope must put back both the old
// value and the absence.
TEST(KestravaFixture, MapsThePortAndRestoresTheOldMapping)
{
    qputenv("COM7", "/earlier/mapping");
    qunsetenv("COM8");
    {
        KestravaOnPort device(7);
        EXPECT_EQ(qgetenv("COM7"), device.path().toLocal8Bit());
        NoDeviceOnPort nothing(8);
        const QByteArray missing = qgetenv("COM8");
        // NoDeviceOnPort maps the port to a path that does not exist, rather than leaving the
        // variable unset.
        EXPECT_FALSE(missing.isEmpty());
        EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(missing)));
    }
    EXPECT_EQ(qgetenv("COM7"), "/earlier/mapping");
    EXPECT_FALSE(qEnvironmentVariableIsSet("COM8"));
}

TEST(KestravaFixture, WaitsRunTheEventLoop)
{
    KestravaOnPort device;
    PtyClient client(qgetenv("COM1").toStdString());
    bool sent = false;
    // A zero-time single shot runs only inside the event loop, so seeing sent true after
    // waitForCommands shows that the wait ran the loop.
    QTimer::singleShot(0, [&] {
        client.sendCommand({'r', 30}, 12ms);
        sent = true;
    });
    ASSERT_TRUE(device.waitForCommands(1));
    EXPECT_TRUE(sent);
    ASSERT_TRUE(device.waitForSent(1));
    EXPECT_EQ(client.readExactly(1), std::vector<std::uint8_t>{3});
    EXPECT_EQ(device->commands().at(0).bytes(), (std::vector<std::uint8_t>{'r', 30}));
}

TEST(KestravaFixture, MeasuresGapsWithinAndBetweenCommands)
{
    using kestrava::CommandRecord;
    // Times are in microseconds. The gaps within commands are 12, 13, 12.5 and 12.5 ms, so the
    // minimum is 12 and the mean is 12.5. Between commands: 125000 - 25000 = 100 ms and 151000 -
    // 150000 = 1 ms.
    const std::vector<CommandRecord> cmds{
        {'p', {62, 2}, {0, 12000, 25000}, true},
        {'p', {63, 9}, {125000, 137500, 150000}, true},
        {'f', {}, {151000}, true},
    };
    EXPECT_DOUBLE_EQ(minGapWithinCommandsMs(cmds), 12.0);
    EXPECT_DOUBLE_EQ(meanGapWithinCommandsMs(cmds), 12.5);
    EXPECT_DOUBLE_EQ(gapBetweenCommandsMs(cmds, 0), 100.0);
    EXPECT_DOUBLE_EQ(gapBetweenCommandsMs(cmds, 1), 1.0);
}

} // namespace
