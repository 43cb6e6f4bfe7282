/*
 * Tests the sockets start-up, clean-up and address look-up routines through a scripted library
 * that the Sockets fixture installs before each test and removes after it. Each scripted field
 * decides one reply. A test sets results, then checks what the fixture's ui collected: message
 * text, title, buttons and how often the program was ended. Failures at start-up and clean-up end
 * the program, while look-up failures only report. One test clears the library to run against the
 * default one and checks that start-ups and clean-ups pair up.
 */
#include "scripted_sockets.h"
#include "workstation/app/builds.h"
#include "workstation/platform/winsock_layer.h"
#include "workstation/rules/build_info.h"
#include "workstation_test.h"

#include <QHostInfo>

using namespace ws;

namespace {

class Sockets : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // Installed after the base SetUp and cleared before the base TearDown, so the routines
        // never keep a pointer to lib once this test is over.
        SetSocketsLibrary(&lib);
    }
    void TearDown() override
    {
        SetSocketsLibrary(nullptr);
        WorkstationTest::TearDown();
    }
    testsupport::ScriptedSockets lib;
};

} // namespace

TEST(SocketsVersion, BytesOfAVersionWord)
{
    // Each case gives a value with its expected low and high bytes: 0x1234 splits into 0x34 and
    // 0x12, and -1 gives 255 with a high byte of 0.
    const struct { int32_t value; int low, high; } cases[] = {
        {257, 1, 1}, {0x0202, 2, 2}, {0x0001, 1, 0}, {0x1234, 0x34, 0x12}, {0, 0, 0}, {-1, 255, 0}, {65535, 255, 255},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VersionLowByte(c.value), c.low) << c.value;
        EXPECT_EQ(VersionHighByte(c.value), c.high) << c.value;
    }
}

TEST_F(Sockets, StartUpFailuresEndTheProgramWithTheProgramsTitle)
{
    // The version prints as low byte, a dot, then high byte, so 0x0001 reads as 1.0. A socket
    // count of 0x8000 counts as below one because it is read as signed.
    const struct {
        int startResult;
        uint16_t version;
        uint16_t maxSockets;
        const char *message;
    } cases[] = {
        {10091, 0x0101, 100, "Winsock.dll is not responding."},
        {0, 0x0000, 100, "Windows Sockets version 0.0 is not supported by winsock.dll "},
        {0, 0x0001, 100, "Windows Sockets version 1.0 is not supported by winsock.dll "},
        {0, 0x0101, 0, "This application requires a minimum of 1 supported sockets."},
        {0, 0x0101, 0x8000, "This application requires a minimum of 1 supported sockets."}, // read as signed
    };
    for (const auto &c : cases) {
        // The ui keeps every message and a count of program ends, so both are reset for each case.
        ui.messages.clear();
        ui.programEnded = 0;
        lib.startResult = c.startResult;
        lib.data = {c.version, 0x0202, c.maxSockets};
        EXPECT_FALSE(StartWinsock()) << c.message;
        ASSERT_EQ(ui.messages.size(), 1u) << c.message;
        EXPECT_EQ(ui.last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(ui.last().title, QStringLiteral("Talvane"));
        EXPECT_EQ(ui.last().buttons, Buttons::Ok);
        EXPECT_EQ(ui.programEnded, 1) << c.message;
    }
}

TEST_F(Sockets, AcceptedVersionsStartQuietly)
{
    // In the low.high reading, versions 1.1, 2.0 and 2.2 pass, against 0.0 and 1.0 refused above;
    // a socket count of one is enough.
    for (uint16_t version : {uint16_t(0x0101), uint16_t(0x0002), uint16_t(0x0202)}) {
        lib.data = {version, 0x0202, 1};
        EXPECT_TRUE(StartWinsock()) << version;
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.programEnded, 0);
}

TEST_F(Sockets, CleanUpFailureEndsTheProgramInTheEarlierBuildToo)
{
    // The other build changes only the title on the message; the failure still ends the program.
    app::SelectBuild(app::TalvornBuild());
    lib.cleanupResult = -1;
    EXPECT_FALSE(StopWinsock());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Socket error -1 occurred in Cleanup "));
    EXPECT_EQ(ui.last().title, QStringLiteral("Talvorn"));
    EXPECT_EQ(ui.programEnded, 1);
}

TEST_F(Sockets, AddressOfThisPcIsTheLastOfTheHostEntry)
{
    // Spaces around the host name are stripped before the look-up, as lookedUp shows. Of the two
    // addresses, only the last is split into its four decimal parts.
    lib.hostName = "  station ";
    lib.entry = HostEntry{4, {QByteArray("\x0A\x00\x00\x05", 4), QByteArray("\xC0\xA8\x01\xFE", 4)}};
    EXPECT_EQ(GetIP(), (QStringList{"192", "168", "1", "254"}));
    EXPECT_EQ(lib.lookedUp, QByteArray("station"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Sockets, LookUpFailuresLeaveTheAddressEmptyAndTheProgramRunning)
{
    lib.hostNameResult = -1;
    // When gethostname fails, the message carries WSAGetLastError's value after two spaces.
    lib.lastError = 10093;
    EXPECT_TRUE(GetIP().isEmpty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Windows Sockets error  10093"));
    EXPECT_EQ(ui.last().title, QStringLiteral("Talvane"));

    lib.hostNameResult = 0;
    // A missing host entry gives the not-responding message instead, and neither failure ends the
    // program.
    lib.entry.reset();
    EXPECT_TRUE(GetIP().isEmpty());
    EXPECT_EQ(ui.last().text, QStringLiteral("Winsock.dll is not responding."));
    EXPECT_EQ(ui.programEnded, 0);
}

TEST_F(Sockets, QtLibraryStartsLooksUpAndCleansUpInPairs)
{
    // Clearing the scripted library makes the routines use the default library for the rest of
    // this test.
    SetSocketsLibrary(nullptr);
    ASSERT_TRUE(StartWinsock());
    const QStringList parts = GetIP();
    ASSERT_EQ(parts.size(), 4);
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        // Only the form of the real address is checked: four parts, each a whole number from 0 to
        // 255.
        EXPECT_TRUE(ok && n >= 0 && n <= 255) << p.toStdString();
    }
    EXPECT_TRUE(StopWinsock());
    EXPECT_TRUE(ui.messages.empty());
    // One clean-up more than start-ups is a failure.
    EXPECT_FALSE(StopWinsock());
    EXPECT_EQ(ui.last().text, QStringLiteral("Socket error -1 occurred in Cleanup "));
    EXPECT_EQ(ui.programEnded, 1);
}

TEST_F(Sockets, ComputerNameIsTheHostName)
{
    EXPECT_EQ(LocalComputerName(), QHostInfo::localHostName());
}
