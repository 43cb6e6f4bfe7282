/*
 * Implements the serial kit over POSIX termios. Each open port's descriptor and its 256-byte
 * receive buffer are kept in a map keyed by the zero-based port number. Reset must come first: the
 * other calls on a port missing from the map give -1, and the Wait calls give false. The Sio
 * functions forward to the installed kit, which is a termios kit built on first use unless
 * setSerialKit installed another.
 */
#include "loader/platform/sio.h"

#include "common/com_port.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pintra {

namespace {

// Only these nine rates map. Any other rate gives B0, which Baud treats as a refusal, leaving the
// speed unchanged.
speed_t speedOf(int rate)
{
    switch (rate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

class TermiosKit final : public SerialKit {
public:
    ~TermiosKit() override
    {
        for (auto &[port, p] : m_ports) ::close(p.fd);
    }

    // The queue sizes are ignored. A descriptor already held for the port is closed first, so a
    // second Reset doesn't leak one.
    int Reset(int port, int, int) override
    {
        if (port < 0) return -1;
        Done(port);
        // Example: port 0 asks comPortPath for 1.
        const QByteArray path = QFile::encodeName(common::comPortPath(port + 1)); // ports count from 0 here
        // O_NONBLOCK makes reads and writes return at once. O_NOCTTY keeps the device from
        // becoming the controlling terminal.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -1;
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            ::close(fd);
            return -1;
        }
        ::cfmakeraw(&tio);
        // Sets raw 8N1 with no hardware flow control. CLOCAL ignores the modem status lines.
        tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With VMIN and VTIME at 0, a read returns whatever is buffered, possibly nothing, without
        // waiting.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, B19200);
        ::cfsetospeed(&tio, B19200);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            ::close(fd);
            return -1;
        }
        // The port is stored only after every setup step has succeeded; on any failure its
        // descriptor is closed and the port stays absent.
        m_ports[port] = Port{fd};
        return 0;
    }

    int Baud(int port, int rate) override
    {
        Port *p = find(port);
        const speed_t speed = speedOf(rate);
        // An unknown rate or an unopened port fails before any attribute is touched.
        if (!p || speed == B0) return -1;
        termios tio{};
        if (::tcgetattr(p->fd, &tio) != 0) return -1;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        return ::tcsetattr(p->fd, TCSANOW, &tio) == 0 ? 0 : -1;
    }

    int DTR(int port, char command) override
    {
        Port *p = find(port);
        if (!p) return -1;
        int bits = TIOCM_DTR;
        // A pseudo-terminal has no modem lines and refuses this: not an error.
        ::ioctl(p->fd, command == 'S' ? TIOCMBIS : TIOCMBIC, &bits);
        return 0;
    }

    int Putc(int port, int ch) override
    {
        const char c = char(ch);
        // The result is masked to 0..255, so a negative char still reads as success: Putc with -1
        // gives 255.
        return Puts(port, &c, 1) == 1 ? ch & 0xFF : -1;
    }

    int Puts(int port, const char *text, int length) override
    {
        Port *p = find(port);
        if (!p || length < 0) return -1;
        int done = 0;
        // Loops until every byte is taken. EINTR retries, and EAGAIN returns the count so far (say
        // 40 of 64), leaving the caller to wait and send the rest. A zero write gives -1.
        while (done < length) {
            const ssize_t n = ::write(p->fd, text + done, size_t(length - done));
            if (n > 0) done += int(n);
            else if (n < 0 && errno == EINTR) continue;
            else if (n < 0 && errno == EAGAIN) break;  // the output queue is full
            else return -1;
        }
        return done;
    }

    int Getc(int port) override
    {
        Port *p = find(port);
        if (!p) return -1;
        if (p->head == p->tail) {
            const ssize_t n = ::read(p->fd, p->buffer, sizeof p->buffer);
            // Both 0 (nothing there) and a negative result (EAGAIN on the non-blocking descriptor)
            // mean no byte.
            if (n <= 0) return -1;
            p->head = 0;
            p->tail = int(n);
        }
        // The buffer holds unsigned chars, so the result is 0..255 and can't be mistaken for the
        // -1 failure.
        return p->buffer[p->head++];
    }

    int RxClear(int port) override
    {
        Port *p = find(port);
        if (!p) return -1;
        // Drops both the bytes buffered here and those in the driver's input queue; clearing only
        // one would let stale replies through.
        p->head = p->tail = 0;
        ::tcflush(p->fd, TCIFLUSH);
        return 0;
    }

    int Done(int port) override
    {
        auto it = m_ports.find(port);
        if (it == m_ports.end()) return -1;
        ::close(it->second.fd);
        m_ports.erase(it);
        return 0;
    }

    bool WaitInput(int port, int ms) override
    {
        Port *p = find(port);
        // Bytes already in the buffer count as input, although poll on the descriptor would see
        // none.
        if (p && p->head != p->tail) return true;
        // For an unopened port the descriptor is -1, which poll ignores, so the call waits ms and
        // returns false.
        pollfd pfd{p ? p->fd : -1, POLLIN, 0};
        return ::poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLIN);
    }

    bool WaitOutput(int port, int ms) override
    {
        Port *p = find(port);
        pollfd pfd{p ? p->fd : -1, POLLOUT, 0};
        return ::poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLOUT);
    }

private:
    struct Port {
        int fd = -1;
        unsigned char buffer[256] = {};
        int head = 0, tail = 0;
    };

    Port *find(int port)
    {
        auto it = m_ports.find(port);
        return it == m_ports.end() ? nullptr : &it->second;
    }

    std::map<int, Port> m_ports;
};

SerialKit *g_kit = nullptr;

SerialKit &termiosKit()
{
    // A function-local static, built on first use and destroyed at exit; its destructor closes
    // every port still open.
    static std::unique_ptr<SerialKit> kit = makeTermiosKit();
    return *kit;
}

} // namespace

std::unique_ptr<SerialKit> makeTermiosKit() { return std::make_unique<TermiosKit>(); }

SerialKit &serialKit() { return g_kit ? *g_kit : termiosKit(); }

void setSerialKit(SerialKit *kit) { g_kit = kit; }

int SioReset(int port, int rxQueue, int txQueue) { return serialKit().Reset(port, rxQueue, txQueue); }
int SioBaud(int port, int rate) { return serialKit().Baud(port, rate); }
int SioDTR(int port, char command) { return serialKit().DTR(port, command); }
int SioPutc(int port, int ch) { return serialKit().Putc(port, ch); }
int SioPuts(int port, const char *text, int length) { return serialKit().Puts(port, text, length); }
int SioGetc(int port) { return serialKit().Getc(port); }
int SioRxClear(int port) { return serialKit().RxClear(port); }
int SioDone(int port) { return serialKit().Done(port); }
bool SioWaitInput(int port, int ms) { return serialKit().WaitInput(port, ms); }
bool SioWaitOutput(int port, int ms) { return serialKit().WaitOutput(port, ms); }

} // namespace pintra
