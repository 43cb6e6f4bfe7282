// Takes the replies of a run of requests with a quiet wait that follows the
// line: each byte is timed from the request it answers (the device answers
// in order, so the k-th byte answers the request whose reply holds the k-th
// byte asked for), and the replies are over only once the line has stayed
// quiet for longer than the slowest reply the port has shown since the
// program started (reply_latency.h, LineLatency). An answer still missing
// is waited for as long as a line may hold one back. The waits block as
// Delay does: no event runs.
//
//   ReplyWatch watch(control);
//   const std::optional<QByteArray> cells = watch.readProven([](ReplyWatch &w) {
//       w.ask({ReadByte, 14}); w.wait(250);
//       w.ask({ReadByte, 15}); w.wait(250);
//   });
#pragma once

#include "workstation/rules/reply_latency.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace ws {

class MSComm;

class ReplyWatch {
public:
    explicit ReplyWatch(MSComm &control);

    // Starts a new run of requests; the latency the port has shown is kept.
    void restart();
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
    // Waits for an answer to every request (at most the longest a line may
    // hold one back, counted from the last request), then until the line
    // has been quiet for the wait the replies have shown; returns every byte
    // taken since the run began.
    QByteArray takeReplies();
    // Drops what comes until the line has been quiet for the wait the
    // replies have shown; returns the number of bytes dropped.
    int dropUntilQuiet();

    // Runs sendRun (the requests with their waits, through ask and wait)
    // until two runs that each brought exactly one byte per byte asked for
    // give the same bytes (read_agreement.h); a run that brought another
    // count is let go quiet before the next. With firstRunSent, the first
    // run's requests are already out. Returns the bytes of the run taken, or
    // nothing once the read gives up; CommBuffer holds the last run's bytes
    // either way. Errors of the control propagate.
    std::optional<QByteArray> readProven(const std::function<void(ReplyWatch &)> &sendRun,
                                         bool firstRunSent = false);

    // The reply bytes the requests so far ask for.
    int expected() const { return int(m_dueFrom.size()); }
    // How long the line must stay quiet before the replies are surely over.
    int quietMs() const;

private:
    ReplyLatency &latency() const;

    MSComm &m_control;
    QElapsedTimer m_clock;
    std::vector<qint64> m_dueFrom; // per reply byte asked for: when its request had gone out
    QByteArray m_taken;
};

} // namespace ws
