// Line faults a test can arm on the emulator: each applies to the next
// command (or the next N commands), optionally only to one command byte,
// only to the requests of one memory page or only to the reads and writes
// of one EEPROM cell.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrava {

enum class FaultKind {
    ShortReply, // the reply loses its last `amount` bytes (default 1)
    LongReply,  // the reply gets `amount` extra bytes after it (default 1)
    Silence,    // no reply at all (the command still takes effect)
    Delay,      // the reply goes out `amount` ms late
    Garbage,    // `amount` bytes nobody asked for go out before the reply (default 8)
    Babble,     // from this command on, a continuous stream of `amount` bytes/s
                // (default 1920, the full line at 19200 baud) in place of
                // replies, until the emulator's stopBabbling(); `times` is ignored
    HangUp,     // the line drops when the command arrives: the emulator closes
                // the pty master; `times` is ignored
    SplitReply, // what the command puts on the line (Garbage, then the reply
                // with the extra bytes of a LongReply) goes out in two pieces:
                // the first `amount` bytes (default 1), then the rest `gapMs`
                // after the first piece has left (default 30 ms)
    Garble,     // every byte of the reply is lost on the line and another comes
                // in its place: `amount` (1..255), or by default the byte with
                // its bits inverted
    Stray,      // `amount` bytes nobody asked for (default 1) go out the moment
                // the command is in, whatever Delay holds the reply back: noise
                // on the line, which no latency of the device's holds back;
                // `byte` names them where the line adds the same byte each time
    Lag,        // the reply is held back and goes out in the place of the next
                // command's reply, at its time; that reply is held in turn,
                // and so on until a command whose reply is lost (Silence) takes
                // the last held reply's place: meanwhile every answer comes one
                // command late, and each only after the next command is in
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    int times = 1;                // how many commands it applies to
    int amount = 0;               // bytes, ms or bytes/s by kind; 0 = the kind's default
    std::uint8_t onlyCommand = 0; // 0 = any command; else only this command byte
    int onlyPage = -1;            // -1 = any; else only a page request ('d') for this page
    int onlyAddress = -1;         // -1 = any; else only a cell read or write ('r', 'p') of this address
    int gapMs = 0;                // SplitReply: the time between the pieces; 0 = the default
    int skip = 0;                 // the first `skip` commands it would apply to pass untouched
    int byte = -1;                // Stray: the byte that goes out; -1 = noise
};

// What the armed faults do to the reply of one command, merged.
struct FaultEffect {
    bool silence = false;
    int cutBytes = 0;
    int extraBytes = 0;
    int delayMs = 0;
    int garbageBytes = 0;
    int babbleRate = 0; // bytes per second, 0 = no babbling
    bool hangUp = false;
    int splitAfter = 0; // bytes in the first piece of a split reply, 0 = not split
    int splitGapMs = 0;
    int garbleTo = -1; // -1 = not garbled, 0 = bits inverted, else the byte that comes instead
    int strayBytes = 0;
    int strayByte = -1; // -1 = noise
    bool lag = false;

    bool any() const
    {
        return silence || cutBytes || extraBytes || delayMs || garbageBytes || babbleRate || hangUp || splitAfter
               || garbleTo >= 0 || strayBytes || lag;
    }
};

// The armed faults, counted down command by command.
class FaultQueue {
public:
    void arm(const Fault &fault);
    void clear() { m_armed.clear(); }
    // Faults still armed (not yet used up).
    std::size_t armedCount() const { return m_armed.size(); }
    // Takes the effect on one command and counts the matching faults down;
    // page is the page a page request asks for, address the cell a cell read
    // or write names, -1 for other commands.
    FaultEffect take(std::uint8_t command, int page = -1, int address = -1);

private:
    std::vector<Fault> m_armed;
};

} // namespace kestrava
