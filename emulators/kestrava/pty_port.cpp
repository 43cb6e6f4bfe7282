/*
 * Sets up the pseudo-terminal pair that plays the logger's serial line. Both ends are kept open,
 * the slave is put in raw 19200-baud mode and the master is made non-blocking. An inotify watch on
 * the slave path counts later opens and closes by other programs, and takePortActivity() drains
 * those counts. The constructor closes whatever it had opened before rethrowing a failure.
 * makeLink() and removeLink() look after a single symbolic link to the slave path, which the
 * destructor removes before closing the descriptors.
 */
#include "pty_port.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace kestrava {

namespace {

[[noreturn]] void fail(const char *what)
{
    // errno is read when the exception is built, so this must follow the failing call directly.
    throw std::system_error(errno, std::generic_category(), what);
}

void makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        fail("tcgetattr on the pty slave");
    ::cfmakeraw(&tio);
    // CLOCAL ignores modem control lines and CREAD enables the receiver. VMIN 1 with VTIME 0 makes
    // a read wait for at least one byte, with no timer.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        fail("tcsetattr on the pty slave");
}

} // namespace

PtyPort::PtyPort()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        fail("posix_openpt");
    try {
        if (::grantpt(m_master) != 0)
            fail("grantpt");
        if (::unlockpt(m_master) != 0)
            fail("unlockpt");
        char name[PATH_MAX];
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            fail("ptsname_r");
        m_slavePath = name;
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0)
            fail("opening the pty slave");
        makeRaw(m_slave);
        // Watched only after our own slave descriptor is open: every event
        // from here on is another program's.
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // A watch that cannot be set up is not fatal: m_watch becomes -1 and takePortActivity()
        // reports no activity.
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE) < 0) {
            ::close(m_watch);
            m_watch = -1;
        }
        const int flags = ::fcntl(m_master, F_GETFL);
        if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl on the pty master");
    } catch (...) {
        // The descriptors start at -1, so close() releases only those opened before the failure.
        close();
        throw;
    }
}

PtyPort::~PtyPort()
{
    removeLink();
    close();
}

void PtyPort::close()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

PtyPort::Activity PtyPort::takePortActivity()
{
    Activity activity;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    // Reading continues until read() returns 0 or -1 (EAGAIN on the non-blocking watch), so one
    // call drains every queued event. Each event is its header plus len bytes of name.
    while (m_watch >= 0 && (n = ::read(m_watch, buf, sizeof buf)) > 0) {
        for (char *p = buf; p < buf + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (event->mask & IN_OPEN)
                ++activity.opens;
            // IN_CLOSE covers both close-after-write and close-without-write.
            if (event->mask & IN_CLOSE)
                ++activity.closes;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return activity;
}

void PtyPort::makeLink(const std::string &path)
{
    removeLink();
    struct stat st{};
    // lstat examines the link itself, so even a dangling old link is recognised and replaced.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error("not replacing " + path + ": it is not a symbolic link");
        if (::unlink(path.c_str()) != 0)
            fail("removing the old link");
    }
    if (::symlink(m_slavePath.c_str(), path.c_str()) != 0)
        fail("creating the link");
    m_link = path;
}

void PtyPort::removeLink()
{
    if (m_link.empty())
        return;
    char target[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. The link is
    // removed only while it still points at this slave; one that someone else repointed is left
    // alone. The path is forgotten either way.
    const ssize_t n = ::readlink(m_link.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == m_slavePath)
        ::unlink(m_link.c_str());
    m_link.clear();
}

} // namespace kestrava
