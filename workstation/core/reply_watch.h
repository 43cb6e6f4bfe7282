// Takes the replies of a run of requests with a quiet wait that follows the
// line: each byte is timed from the request it answers (the device answers
// in order, so the k-th byte answers the request whose reply holds the k-th
// byte asked for), and the replies are over only once
// the line has stayed quiet for longer than the slowest of them
// (reply_latency.h). An answer still missing is waited for as long as the
// line may hold one back. The waits block as Delay does: no event runs.
//
//   ReplyWatch watch(control);
//   watch.ask({ReadByte, cell}); watch.wait(100);   // for every request
//   const QByteArray replies = watch.takeReplies(); // count them against watch.expected()
#pragma once

#include "workstation/rules/reply_latency.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <initializer_list>
#include <vector>

namespace ws {

class MSComm;

class ReplyWatch {
public:
    explicit ReplyWatch(MSComm &control);

    // Starts a new run of requests; the latency the line has shown is kept
    // unless forgetLine.
    void restart(bool forgetLine = false);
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

    // The reply bytes the requests so far ask for.
    int expected() const { return int(m_dueFrom.size()); }
    // How long the line must stay quiet before the replies are surely over.
    int quietMs() const;

private:
    MSComm &m_control;
    QElapsedTimer m_clock;
    std::vector<qint64> m_dueFrom; // per reply byte asked for: when its request had gone out
    QByteArray m_taken;
    ReplyLatency m_latency;
};

} // namespace ws
