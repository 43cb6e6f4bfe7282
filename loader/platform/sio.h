// The loader's serial-port kit: zero-based port numbers (0 = COM1), an
// operation per call, negative results for failures. Port n opens the path in
// the environment variable COM(n+1) when it is set, else /dev/ttyS(n).
#pragma once

#include <memory>

namespace pintra {

class SerialKit {
public:
    virtual ~SerialKit() = default;
    // Opens the port: 8 data bits, no parity, 1 stop bit, 19200 baud,
    // non-blocking reads. Negative when it can't be opened.
    virtual int Reset(int port, int rxQueue, int txQueue) = 0;
    virtual int Baud(int port, int rate) = 0;
    // 'S' raises DTR, 'C' drops it.
    virtual int DTR(int port, char command) = 0;
    // Writes never wait: Putc gives the character, or negative when the
    // driver takes nothing; Puts gives how many of the bytes the driver took
    // (fewer than length while its output queue is full), negative on a
    // failure of the port.
    virtual int Putc(int port, int ch) = 0;
    virtual int Puts(int port, const char *text, int length) = 0;
    // The next received byte 0..255, or negative when nothing has arrived.
    virtual int Getc(int port) = 0;
    virtual int RxClear(int port) = 0;
    virtual int Done(int port) = 0;
    // Waits at most ms milliseconds for input on the port (returns at once
    // when some is there), so that polling loops don't spin a core. True
    // when input is waiting.
    virtual bool WaitInput(int port, int ms) = 0;
    // Waits at most ms milliseconds until the port takes output again. True
    // when it does.
    virtual bool WaitOutput(int port, int ms) = 0;
};

// The real kit over termios.
std::unique_ptr<SerialKit> makeTermiosKit();

// The kit in use (the termios one unless a test installed another).
SerialKit &serialKit();
// Installs kit (not owned); nullptr goes back to the termios kit.
void setSerialKit(SerialKit *kit);

int SioReset(int port, int rxQueue, int txQueue);
int SioBaud(int port, int rate);
int SioDTR(int port, char command);
int SioPutc(int port, int ch);
int SioPuts(int port, const char *text, int length);
int SioGetc(int port);
int SioRxClear(int port);
int SioDone(int port);
bool SioWaitInput(int port, int ms);
bool SioWaitOutput(int port, int ms);

} // namespace pintra
