// Takes the replies of a run of requests with a quiet wait that follows the
// line (reply_latency.h): each byte is timed, as it reached the port, from
// the latest request that had gone out before it, and the replies are over
// only once the line has stayed quiet for twice the slowest byte this read
// has seen or the port's last reads showed. An answer still missing is
// waited for as long as a line may hold one back. The waits block as Delay
// does: no event runs.
//
//   ReplyWatch watch(control);
//   const std::optional<QByteArray> cells = watch.readProven([](ReplyWatch &w) {
//       w.ask({ReadByte, 14}); w.wait(250);
//       w.ask({ReadByte, 15}); w.wait(250);
//   });
#pragma once

#include "workstation/rules/reply_latency.h"

#include "workstation/platform/mscomm.h"

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace ws {

class ReplyWatch {
public:
    explicit ReplyWatch(MSComm &control);

    // Begins a read (one or more runs of the same requests): it starts from
    // what the port's last reads showed and learns from every byte that
    // comes until it ends. Also begins its first run.
    void beginRead();
    // Starts a new run of requests within the read.
    void restart();
    // The read is over, taken or given up: the port keeps what it showed.
    void readEnded();

    // Sends a request as SendCommand does; its answer of replyBytes is due
    // once it is out.
    void ask(std::initializer_list<double> bytes, int replyBytes = 1);
    // Notes a request sent by other means as out now.
    void asked(int replyBytes = 1);
    // A fixed wait that takes the bytes coming meanwhile.
    void wait(int ms);
    // Takes what is waiting now (as MSComm::Input does), timing it: for a
    // receive event that reads each reply itself. Returns the bytes taken.
    QByteArray input();
    // Waits for an answer to every request of the run (at most the longest a
    // line may hold one back, counted from its last request), then until the
    // line has been quiet for the read's wait; returns every byte taken since
    // the run began.
    QByteArray takeReplies();
    // Drops what comes until the line has been quiet for the read's wait;
    // returns the number of bytes dropped.
    int dropUntilQuiet();

    // Runs sendRun (the requests with their waits, through ask and wait)
    // until two runs that each brought exactly one byte per byte asked for
    // give the same bytes (read_agreement.h); a run that brought another
    // count is let go quiet before the next. The port keeps what the read
    // saw, whether it was taken or gave up. With firstRunSent, the caller
    // began the read and sent its first run already. Returns the bytes of the
    // run taken, or nothing once the read gives up; CommBuffer holds the last
    // run's bytes either way. Errors of the control propagate.
    std::optional<QByteArray> readProven(const std::function<void(ReplyWatch &)> &sendRun,
                                         bool firstRunSent = false);

    // The reply bytes the requests of this run ask for.
    int expected() const { return m_expected; }
    // How long the line must stay quiet before the replies are surely over.
    int quietMs() const { return m_latency.quietMs(); }

private:
    // Takes what comes until the line has been quiet for the read's wait.
    QByteArray takeUntilQuiet();

    MSComm &m_control;
    ReadLatency m_latency;
    std::vector<qint64> m_requests; // when each request of the read had gone out, in order
    int m_expected = 0;
    MSComm::Clock::time_point m_lastAsked;
    QByteArray m_taken;
};

} // namespace ws
