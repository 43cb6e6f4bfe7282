// A raw pseudo-terminal pair for tests that play the device side by hand.
#pragma once

#include "wait.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_path; }
    // Device side.
    void write(const QByteArray &bytes);
    // Everything the program sent so far (waits up to timeoutMs for at least minBytes).
    QByteArray read(int minBytes = 0, int timeoutMs = HangMs);
    // Blocks (no event runs) until the driver holds at least count bytes
    // unread at the program's end, taken in from the kernel's flip buffers,
    // whether the program has the port open or not; false after timeoutMs.
    bool waitUntilUnread(int count, int timeoutMs = HangMs) const;

private:
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the line up while the program closes and reopens it
    QString m_path;
};

} // namespace testsupport
