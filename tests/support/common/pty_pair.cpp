/*
 * Opens a raw pseudo-terminal pair and plays the device through its non-blocking master. write
 * loops until every byte has gone, read drains whatever is queued and polls until enough has come
 * or time is up, and waitUntilUnread asks the kept slave descriptor how much input is waiting.
 */
#include "pty_pair.h"

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair()
{
    int master = -1, slave = -1;
    char name[256] = {};
    struct termios raw;
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        return;
    m_master = master;
    m_slaveKeep = slave;
    m_path = QString::fromLocal8Bit(name);
    // This is non-blocking so that read can drain the master and stop as soon as nothing is left.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
}

void PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done, and EAGAIN or EINTR retry at once. Any other error drops
        // the rest.
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

QByteArray PtyPair::read(int minBytes, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    for (;;) {
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        // This is checked only after an empty read, so every byte already queued is taken before
        // returning, even past the deadline.
        if (out.size() >= minBytes || t.elapsed() > timeoutMs)
            return out;
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
}

bool PtyPair::waitUntilUnread(int count, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        int unread = 0;
        if (::ioctl(m_slaveKeep, FIONREAD, &unread) == 0 && unread >= count)
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        ::poll(nullptr, 0, 1);
    }
}

} // namespace testsupport
