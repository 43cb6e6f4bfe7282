// The waits of a read keep their time: a fixed wait lasts its milliseconds
// whether or not bytes come meanwhile, and the quiet wait that proves the
// replies over lasts that long from the last byte.
#include "pty_pair.h"
#include "wait.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace ws;
using testsupport::PtyPair;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class ReplyWatchWaits : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSharedState();
        qputenv("COM1", pty.slavePath().toLocal8Bit());
        comm.setCommPort(1);
        comm.setPortOpen(true);
    }

    PtyPair pty;
    MSComm comm;
};

} // namespace

TEST_F(ReplyWatchWaits, AFixedWaitLastsItsTimeWhateverComes)
{
    ReplyWatch watch(comm);
    for (bool bytesCome : {false, true}) {
        // Bytes come every few milliseconds, at any fraction of one, while
        // the program waits: each wakes the wait, which must still end at its time.
        std::atomic<bool> writing{bytesCome};
        std::thread line([&] {
            while (writing) {
                pty.write(QByteArray("\x07", 1));
                std::this_thread::sleep_for(std::chrono::microseconds(2300));
            }
        });
        for (int ms : {13, 50, 100}) {
            for (int n = 0; n < 10; ++n) {
                const auto start = Clock::now();
                watch.wait(ms);
                EXPECT_GE(msSince(start), double(ms)) << ms << (bytesCome ? " ms, bytes coming" : " ms");
            }
        }
        writing = false;
        line.join();
    }
}

TEST_F(ReplyWatchWaits, TheQuietWaitLastsFromTheLastByte)
{
    ReplyWatch watch(comm);
    ASSERT_EQ(watch.quietMs(), ReplyLatency::QuietFloorMs);
    for (int n = 0; n < 5; ++n) {
        const auto start = Clock::now();
        EXPECT_EQ(watch.dropUntilQuiet(), 0);
        EXPECT_GE(msSince(start), double(watch.quietMs()));
    }
    // A byte already waiting: the quiet is counted once it has been taken.
    pty.write(QByteArray("\x07", 1));
    ASSERT_TRUE(pty.waitUntilUnread(1));
    const auto start = Clock::now();
    EXPECT_EQ(watch.dropUntilQuiet(), 1);
    EXPECT_GE(msSince(start), double(watch.quietMs()));
}
