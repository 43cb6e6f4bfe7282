// The line itself: the workstation closes and reopens the port around every
// exchange without the emulator losing it; the link to the port; shutdown.
#include "emulator.h"
#include "pty_client.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kestrava;
using namespace emutest;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the XXXXXX with a unique suffix and creates the directory; the destructor
// removes it with everything in it.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "kestrava-emu-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Each exchange gets its own open and close, the way the workstation uses the port, and the
// emulator must not take any close as a hang-up.
TEST(Line, SurvivesTheClientClosingAndReopeningThePort)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    for (std::uint8_t addr : {2, 3, 30}) {
        ASSERT_TRUE(client.open()) << "reopen before address " << int(addr);
        client.sendCommand({'r', addr}, 12ms);
        EXPECT_EQ(client.readExactly(1), Bytes{emu.eeprom(addr)});
        client.close();
    }
    ASSERT_TRUE(client.open());
    client.close(); // an open and close with no exchange (a port test)
    ASSERT_TRUE(client.open());
    client.write({'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    EXPECT_FALSE(emu.isHungUp());
}

TEST(Line, KeepsACommandAcrossAReopen)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    client.write({'r'});
    // Wait until the emulator has taken in the 'r', so the close falls between the two bytes of
    // the command as received, not just as written.
    ASSERT_TRUE(eventually([&] { return emu.receivedCount() == 1; }));
    client.close();
    ASSERT_TRUE(client.open());
    client.write({30});
    // A reply of 3 shows that the half-received 'r' survived the reopen and was completed by the
    // 30.
    EXPECT_EQ(client.readExactly(1), Bytes{3});
}

TEST(Line, CountsOpensAndClosesOfThePort)
{
    Emulator emu;
    EXPECT_EQ(emu.portOpens(), 0);
    {
        PtyClient client(emu.portPath());
        for (int i = 0; i < 3; ++i) {
            client.close();
            ASSERT_TRUE(client.open());
        }
    }
    // Four of each: the constructor's open plus three reopens, and three explicit closes plus the
    // destructor's. The emulator notices these asynchronously, hence the polling.
    EXPECT_TRUE(eventually([&] { return emu.portOpens() == 4 && emu.portCloses() == 4; }))
        << emu.portOpens() << " opens, " << emu.portCloses() << " closes";
}

TEST(Line, RepliesLeftUnreadStayAcrossAReopen)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    client.write({'f'});
    // The reply must already be in the line before the close, so reading it after the reopen shows
    // the close did not discard it.
    ASSERT_TRUE(emu.waitForSent(1, Hang));
    client.close();
    ASSERT_TRUE(client.open());
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
}

TEST(Line, LinkPointsToThePortAndGoesAwayWithTheEmulator)
{
    TempDir dir;
    const fs::path link = dir.path / "COM1";
    // The emulator must replace an existing link, even one pointing nowhere.
    fs::create_symlink("/nonexistent", link); // a stale link from an earlier run
    {
        Emulator emu({link.string()});
        EXPECT_EQ(fs::read_symlink(link), emu.portPath());
        PtyClient client(link.string());
        client.write({'f'});
        EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    }
    // symlink_status looks at the link itself; exists(link) would follow it and say nothing about
    // whether the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// A regular file at the link path makes construction throw, and the file's contents stay as they
// were.
TEST(Line, RefusesToReplaceAFileThatIsNoLink)
{
    TempDir dir;
    const fs::path file = dir.path / "COM1";
    std::ofstream(file) << "keep me";
    EXPECT_THROW(Emulator({file.string()}), std::runtime_error);
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST(Line, ShutsDownCleanlyInTheMiddleOfAnything)
{
    auto emu = std::make_unique<Emulator>();
    emu->setEraseProgress(3, 5s);
    PtyClient client(emu->portPath());
    client.write({'e', 'd', 0}); // an erase running, a command half received
    // Wait for the first command so the destruction really comes mid-erase, with the next command
    // still partial and babbling then started on top.
    ASSERT_TRUE(emu->waitForCommands(1, Hang));
    emu->startBabbling();
    emu.reset();
    EXPECT_TRUE(client.waitForHangUp());
}

} // namespace
