// How long a line may hold a reply back, learnt from the bytes it has given.
// A device on a cable answers within a few milliseconds, a USB serial adapter
// holds bytes back up to its latency timer (16 ms, more where it is raised),
// a radio or Bluetooth serial link some 200 ms. A read counts its bytes only
// once the line has been quiet for longer than any reply it has shown: twice
// the slowest, never less than a busy PC may add on its own, never more than
// a few seconds.
//
// Only what was seen counts, timed as each byte reached the port and from the
// latest request that had gone out before it: a byte cannot answer a request
// not yet sent, and a byte that answers an earlier one is later still than
// that. Within one read every byte counts, asked for or not: one that comes
// after a run's wait had ended makes the later runs of that read wait for it.
// A port keeps only what its last reads showed, taken or given up, so that
// one slow answer slows the reads after it for a while, not for good, while a
// line that is slow on every read stays slow.
#pragma once

#include <QtGlobal>
#include <deque>
#include <optional>

namespace ws {

// The quiet wait that a slowest reply of ms asks for.
int QuietMsFor(qint64 slowestMs);

// How long after its request an answer may still come on a line whose
// slowest reply took slowestMs: the quiet wait that reply asks for, and never
// less than the floor past the reply itself. A line that has shown nothing
// (nullopt) may hold it back as long as the reads ever wait.
int AnswerDueMs(std::optional<qint64> slowestMs);

// What a port's last reads have shown.
class ReplyLatency {
public:
    static constexpr int QuietFloorMs = 100;
    static constexpr int QuietCeilingMs = 2000;
    // How many reads a port remembers: after one slow answer, the next two
    // reads still wait for it, the third is back to the line's pace.
    static constexpr int ReadsKept = 2;

    // A read ended, taken or given up; slowestMs is the slowest byte it saw.
    void readEnded(qint64 slowestMs);
    qint64 slowestMs() const;
    // Whether any read has ended on the port: until then its line is unknown.
    bool known() const { return !m_reads.empty(); }
    // How long the line must stay quiet before every reply is surely in.
    int quietMs() const { return QuietMsFor(slowestMs()); }

private:
    std::deque<qint64> m_reads; // the slowest byte of each read kept, oldest first
};

// What one read has learnt: what the port remembers, and every byte the read
// has seen since it began.
class ReadLatency {
public:
    explicit ReadLatency(qint64 lineSlowestMs = 0) : m_lineMs(lineSlowestMs) {}

    // A byte came ms after the latest request that had gone out before it.
    void seen(qint64 ms);
    // The slowest byte this read has seen itself.
    qint64 seenMs() const { return m_seenMs; }
    // The slowest of what the port kept and what this read has seen.
    qint64 slowestMs() const { return qMax(m_lineMs, m_seenMs); }
    int quietMs() const { return QuietMsFor(slowestMs()); }

private:
    qint64 m_lineMs;
    qint64 m_seenMs = 0;
};

} // namespace ws
