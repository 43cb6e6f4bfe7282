// A pseudo-terminal that stands in for the logger's serial port: the
// workstation opens the slave path as its COM port, the emulator talks on the
// master. The port keeps a slave descriptor of its own open, so the master
// never sees a hang-up when the workstation closes and reopens the port
// between exchanges (the workstation opens the port for every exchange).
#pragma once

#include <string>

namespace kestrava {

class PtyPort {
public:
    // Opens the pair; the slave is in raw mode (no byte translated, no echo).
    // Throws std::system_error when the system refuses.
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    int masterFd() const { return m_master; }
    const std::string &slavePath() const { return m_slavePath; }
    bool isOpen() const { return m_master >= 0; }

    // Drops the line: closes the master (and the slave descriptor held here),
    // so whoever holds the slave sees a hang-up.
    void close();

    // Opens and closes of the slave by programs, watched through inotify
    // (-1 when the system offers no watch). Drain with takePortActivity()
    // when watchFd() is readable. Two identical events in a row (two opens
    // without a close between) reach us as one.
    struct Activity {
        int opens = 0;
        int closes = 0;
    };
    int watchFd() const { return m_watch; }
    Activity takePortActivity();

    // Makes a symbolic link at path pointing to the slave; replaces an older
    // link there but never another kind of file (throws then). The link is
    // removed by removeLink() or the destructor, if it still points here.
    void makeLink(const std::string &path);
    void removeLink();
    const std::string &linkPath() const { return m_link; }

private:
    int m_master = -1;
    int m_slave = -1;
    int m_watch = -1;
    std::string m_slavePath;
    std::string m_link;
};

} // namespace kestrava
