// Whether a sweep of one-byte replies may be believed. The device answers
// every whole request with exactly one byte, and nothing tells one byte from
// another but its place on the line: a stray byte taken for an answer moves
// every later answer one cell on, and how late an answer may come (a USB
// adapter holds bytes back) is not bounded closely enough for timing to tell.
// So a sweep counts: it is balanced when, once the line has stayed quiet
// longer than any reply is held back, exactly one byte has come for each
// request. A sweep that is not balanced is void and is read again from its
// first cell; so is a balanced one that gives a field a value outside the
// field's limits, unless an earlier balanced sweep of the same read gave the
// very same bytes (a device that really holds such a value says so twice). After three void
// sweeps the read gives up.
#pragma once

#include <QByteArray>
#include <optional>

namespace ws {

enum class SweepVerdict {
    Take,      // the bytes are the device's
    ReadAgain, // void: read again from the first cell
    GiveUp,    // the third void sweep: nothing read can be trusted
};

class SweepCheck {
public:
    static constexpr int VoidSweepLimit = 3;

    // A new read: no sweep counted yet.
    void begin();
    // The end of one sweep: balanced as above; bytes, the sweep's buffer;
    // withinLimits, whether every field decoded from it lies within its
    // limits (only looked at for a balanced sweep).
    SweepVerdict ended(bool balanced, const QByteArray &bytes, bool withinLimits);
    int voidSweeps() const { return m_void; }

private:
    int m_void = 0;
    std::optional<QByteArray> m_outsideLimits; // the last balanced sweep, when it was held back for its values
};

} // namespace ws
