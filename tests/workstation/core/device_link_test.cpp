#include "device_link.h"
#include "error_log.h"
#include "mscomm.h"
#include "number_text.h"
#include <QWidget>
#include "pty_pair.h"
#include "shared_state.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>
#include <chrono>

using namespace ws;
using testsupport::WorkstationTest;

TEST(DeviceLink, SplitsWordsIntoBytes)
{
    const struct { int32_t v; int msb, lsb; } cases[] = {
        {65535, 255, 255}, {300, 1, 44}, {-1, 0, 255}, {0, 0, 0}, {256, 1, 0}, {1024, 4, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ValueToMSB(c.v), c.msb) << c.v;
        EXPECT_EQ(ValueToLSB(c.v), c.lsb) << c.v;
    }
}

TEST(DeviceLink, LiveAngleWordRule)
{
    const struct { int word; double x, y; } cases[] = {
        {0, 0.0, 0.0}, {32767, 180.0, 90.0}, {32768, -180.0, -90.0}, {65535, 0.0, 0.0}, {16384, 90.0, 45.0},
    };
    for (const auto &c : cases) {
        const double w = LiveAngleWord(c.word / 256, c.word % 256);
        EXPECT_DOUBLE_EQ(LiveAngleX(w), c.x) << c.word;
        EXPECT_DOUBLE_EQ(LiveAngleY(w), c.y) << c.word;
    }
    EXPECT_EQ(LiveAngleWord(128, 0), -32767);
}

TEST(DeviceLink, StoredAngleCodec)
{
    EXPECT_DOUBLE_EQ(AngleToInteger180(-180), 32769);
    EXPECT_DOUBLE_EQ(AngleToInteger180(180), 32767);
    EXPECT_DOUBLE_EQ(AngleToInteger90(0), 0);
    EXPECT_DOUBLE_EQ(AngleToInteger90(-90), 32769);
    EXPECT_DOUBLE_EQ(ToSigned16(32769), -32767);
    EXPECT_DOUBLE_EQ(ToSigned16(32767), 32767);
    EXPECT_DOUBLE_EQ(StoredAngleDegrees(32769, 180), -180);
    EXPECT_NEAR(StoredAngleDegrees(32768, 180), -180.00549333, 1e-8);
    EXPECT_NEAR(StoredAngleDegrees(65535, 90), -0.0027467, 1e-7);
}

TEST(DeviceLink, DelayWaitsAtLeastTheTime)
{
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    Delay(0);
    Delay(-5);
    auto t1 = clock::now();
    Delay(12);
    auto t2 = clock::now();
    EXPECT_LT(t1 - t0, std::chrono::milliseconds(5));
    EXPECT_GE(t2 - t1, std::chrono::milliseconds(12));
}

TEST(DeviceLink, ElapsedSecondsHasTwoDecimals)
{
    PerfFrequency = PerformanceFrequency;
    PerfStart = PerformanceCounter();
    EXPECT_EQ(GetElapsedSeconds(), 0.0);
    PerfStart = PerformanceCounter() - PerformanceFrequency * 3 / 2 - PerformanceFrequency / 1000 * 7;
    const double s = GetElapsedSeconds();
    EXPECT_GE(s, 1.5);
    EXPECT_DOUBLE_EQ(s, RoundHalfEven(s, 2));
    PerfFrequency = 0;
    EXPECT_THROW(GetElapsedSeconds(), RuntimeError);
}

class LinkPorts : public WorkstationTest {};

TEST_F(LinkPorts, OpenUsesCommPortNumberAndIgnoresAnOpenControl)
{
    testsupport::PtyPair a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    qputenv("COM3", a.slavePath().toLocal8Bit());
    qputenv("COM4", b.slavePath().toLocal8Bit());
    MSComm comm;
    CommPortNumber = 3;
    OpenCommPort(comm, nullptr);
    ASSERT_TRUE(comm.PortOpen());
    CommPortNumber = 4;
    OpenCommPort(comm, nullptr); // already open: the port number is not re-read
    EXPECT_EQ(comm.CommPort(), 3);
    SendCommand(comm, {'p', 62, 4});
    EXPECT_EQ(a.read(3), QByteArray("p>\x04", 3));
    CloseCommPort(comm, nullptr);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LinkPorts, OpenOfAMissingPortIsLoggedAndReported)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    qputenv("COM9", QByteArray("/nonexistent/kestrava-port"));
    CommPortNumber = 9;
    MSComm comm;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Configuration"));
    OpenCommPort(comm, &window);
    EXPECT_FALSE(comm.PortOpen());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: OpenCommPort\r\nScreen: Configuration\r\n")));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8002\r\n")));
    QFile log(programDir() + QStringLiteral("/Logs/error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Description: Invalid port number\r\n"));
}

TEST_F(LinkPorts, ABadArgumentSendsNothing)
{
    testsupport::PtyPair pty;
    qputenv("COM2", pty.slavePath().toLocal8Bit());
    CommPortNumber = 2;
    MSComm comm;
    OpenCommPort(comm, nullptr);
    EXPECT_THROW(SendCommand(comm, {'p', 300, 1}), RuntimeError);
    EXPECT_TRUE(pty.read(0, 100).isEmpty());
}

TEST_F(LinkPorts, ValueToMsbOverflowIsReportedAndGivesZero)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    EXPECT_EQ(ValueToMSB(256 * 40000), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: ValueToMSB\r\nScreen: Communications\r\n")));
}
