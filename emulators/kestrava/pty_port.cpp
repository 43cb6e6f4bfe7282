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
    throw std::system_error(errno, std::generic_category(), what);
}

void makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        fail("tcgetattr on the pty slave");
    ::cfmakeraw(&tio);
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
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        fail("posix_openpt");
    try {
        if (::grantpt(master_) != 0)
            fail("grantpt");
        if (::unlockpt(master_) != 0)
            fail("unlockpt");
        char name[PATH_MAX];
        if (::ptsname_r(master_, name, sizeof name) != 0)
            fail("ptsname_r");
        slavePath_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            fail("opening the pty slave");
        makeRaw(slave_);
        // Watched only after our own slave descriptor is open: every event
        // from here on is another program's.
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
        const int flags = ::fcntl(master_, F_GETFL);
        if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl on the pty master");
    } catch (...) {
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
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

void PtyPort::discardSlaveInput()
{
    if (slave_ >= 0)
        ::tcflush(slave_, TCIFLUSH);
}

PtyPort::Activity PtyPort::takePortActivity()
{
    Activity activity;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while (watch_ >= 0 && (n = ::read(watch_, buf, sizeof buf)) > 0) {
        for (char *p = buf; p < buf + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (event->mask & IN_OPEN)
                ++activity.opens;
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
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error("not replacing " + path + ": it is not a symbolic link");
        if (::unlink(path.c_str()) != 0)
            fail("removing the old link");
    }
    if (::symlink(slavePath_.c_str(), path.c_str()) != 0)
        fail("creating the link");
    link_ = path;
}

void PtyPort::removeLink()
{
    if (link_.empty())
        return;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
        ::unlink(link_.c_str());
    link_.clear();
}

} // namespace kestrava
