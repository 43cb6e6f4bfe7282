// How long a line may hold a reply back, learnt from the replies it has
// given. A device on a cable answers within a few milliseconds, a USB serial
// adapter holds bytes back up to its latency timer (16 ms, more where it is
// raised), a radio or Bluetooth serial link some 200 ms. A read counts its
// bytes only once the line has been quiet for longer than any reply it has
// shown: twice the slowest, never less than a busy PC may add on its own,
// never more than a few seconds. The same bound is how long an answer that
// has not come yet is waited for.
#pragma once

#include <QtGlobal>

namespace ws {

class ReplyLatency {
public:
    static constexpr int QuietFloorMs = 100;
    static constexpr int QuietCeilingMs = 2000;

    // A reply came ms after its request had gone out whole.
    void seen(qint64 ms);
    qint64 slowestMs() const { return m_slowestMs; }
    // How long the line must stay quiet before every reply is surely in.
    int quietMs() const;

private:
    qint64 m_slowestMs = 0;
};

} // namespace ws
