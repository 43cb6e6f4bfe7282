// The sockets start-up, clean-up and host look-up the remote session calls
// directly, with the messages and outcomes the program has always had: a
// start-up or clean-up that fails ends the program, a look-up that fails only
// leaves the address boxes empty.
//
// The calls go to a small library object so that tests can stand in for the
// cases this machine never produces (an old version, no sockets, a host name
// that cannot be read). The Qt one asks the host name and the interfaces.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ws {

// What a successful start-up reports.
struct WSAData {
    uint16_t wVersion = 0;      // version in use: low byte major, high byte minor
    uint16_t wHighVersion = 0;  // highest version the library offers
    uint16_t iMaxSockets = 0;   // read by the program as a signed 16-bit number
};

// A host entry: the length of each address and the addresses, in order.
struct HostEntry {
    int addressLength = 4;
    QList<QByteArray> addresses;
};

inline constexpr uint16_t RequestedSocketsVersion = 257; // 1.1
inline constexpr int SocketsNotInitialised = 10093;

class SocketsLibrary {
public:
    virtual ~SocketsLibrary() = default;
    // 0 on success, else an error code.
    virtual int WSAStartup(uint16_t requestedVersion, WSAData &data) = 0;
    // 0 on success, else -1 with the reason in WSAGetLastError.
    virtual int WSACleanup() = 0;
    // 0 and the name on success, else -1.
    virtual int gethostname(QByteArray &name, int bufferLength) = 0;
    // nullopt when the name has no entry.
    virtual std::optional<HostEntry> gethostbyname(const QByteArray &name) = 0;
    virtual int WSAGetLastError() = 0;
};

SocketsLibrary &Sockets();
// Installs another library (tests); nullptr restores the Qt one.
void SetSocketsLibrary(SocketsLibrary *library);

// Starts sockets for version 1.1; a failure shows its message and ends the
// program. Returns false then.
bool StartWinsock();
// Ends the use of sockets; a failure shows its message and ends the program.
bool StopWinsock();

int VersionLowByte(int32_t value);
int VersionHighByte(int32_t value);

// This computer's name, empty when it cannot be read.
QString LocalComputerName();

// This PC's IPv4 address as its four numbers (the last address of the host's
// entry). Empty, after a message, when the host name cannot be read or has no
// entry.
QStringList GetIP();

// The title of the sockets messages: the program's own name.
QString SocketsMessageTitle();

} // namespace ws
