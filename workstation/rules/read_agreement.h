// Whether what a read of one-byte replies gave may be believed. The device
// answers every whole request with exactly one byte, and nothing tells one
// byte from another but its place on the line. Counting the bytes against
// the requests, once the line has stayed quiet, catches a stray byte or a
// lost answer on its own; it cannot see a byte lost with another in its
// place, nor a stray byte and a lost answer that balance each other. So a
// read is taken only when two reads of the same attempt are each balanced
// and give the very same bytes: the faults of a line come and go, the
// device's EEPROM stays. The two need not follow each other: a clean read,
// then one hit by a fault, then a clean one again agree as well as two in a
// row, and a line with a fault every few reads is still read in a few. A
// value outside a field's limits that two reads give is then the device's
// own.
//
// A read that is not taken is made again; the fifth that still leaves no
// agreeing pair gives up. A read in which nothing at all came gives up at
// once: the device is not answering, and asking again only makes the user
// wait. So does a read of counted bytes that comes back short with the very
// bytes an earlier one of the attempt came back short with: the device
// leaves a request unanswered, where a line loses a byte now and then.
#pragma once

#include <QByteArray>
#include <vector>

namespace ws {

enum class ReadVerdict {
    Take,      // this read agrees with an earlier balanced one: the bytes are the device's
    ReadAgain, // not yet proven: read again from the first request
    GiveUp,    // nothing read can be trusted
};

class ReadAgreement {
public:
    static constexpr int ReadLimit = 5;

    // A new read: nothing counted yet.
    void begin();
    // The end of one read: balanced, exactly one byte came for each request
    // once the line had stayed quiet; bytes, what it read.
    ReadVerdict ended(bool balanced, const QByteArray &bytes);
    // The end of one read whose requests ask for `asked` bytes: balanced when
    // exactly that many came.
    ReadVerdict counted(const QByteArray &bytes, qsizetype asked);
    int reads() const { return m_reads; }

private:
    int m_reads = 0;
    std::vector<QByteArray> m_balanced; // the balanced reads of this attempt so far
    std::vector<QByteArray> m_short;    // the short reads of this attempt so far
};

} // namespace ws
