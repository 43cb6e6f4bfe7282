/*
 * Carries out the sockets start-up, clean-up and host look-up on Qt Network and turns their
 * failures into the workstation's messages. Sockets() hands every call to an installed library, or
 * else to the one QtSockets object. That object's start count makes clean-up, gethostname and
 * gethostbyname fail with SocketsNotInitialised while no start-up is open. StartWinsock and
 * StopWinsock show a message and end the program when a step fails; GetIP only shows a message and
 * returns nothing. GetIP asks the host name, looks it up and splits one address into four number
 * texts.
 */
#include "workstation/platform/winsock_layer.h"

#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

namespace ws {

namespace {

// GetIP passes this as the room for the name; gethostname refuses a name whose length reaches it,
// so names of 256 characters or more fail.
constexpr int NameBufferLength = 256;
// LocalComputerName gives an empty text for a name of 255 characters or more.
constexpr int ComputerNameBufferLength = 255;
constexpr int FaultInArgument = 10014;
constexpr int HostNotFound = 11001;

QByteArray AddressBytes(const QHostAddress &address)
{
    const quint32 v = address.toIPv4Address();
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// This machine's own IPv4 addresses, as a look-up of its own name gives them:
// the addresses of its working interfaces, the loopback address only when
// there is no other.
QList<QByteArray> OwnAddresses()
{
    QList<QByteArray> out;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            out.append(AddressBytes(a));
    if (out.isEmpty())
        out.append(AddressBytes(QHostAddress(QHostAddress::LocalHost)));
    return out;
}

// Sockets over Qt Network. Qt needs no start-up; the count keeps the rule
// that every clean-up must match an earlier start-up.
class QtSockets : public SocketsLibrary {
public:
    // Reports the lower of the asked version and RequestedSocketsVersion, compared as plain 16-bit
    // numbers, and always succeeds; each call adds one start.
    int WSAStartup(uint16_t requestedVersion, WSAData &data) override
    {
        data.wVersion = requestedVersion < RequestedSocketsVersion ? requestedVersion : RequestedSocketsVersion;
        data.wHighVersion = 0x0202;
        data.iMaxSockets = 32767;
        ++m_started;
        return 0;
    }

    // A clean-up with no start left fails; StopWinsock then shows Socket error -1, its return
    // value.
    int WSACleanup() override
    {
        if (m_started == 0) {
            m_lastError = SocketsNotInitialised;
            return -1;
        }
        --m_started;
        return 0;
    }

    int gethostname(QByteArray &name, int bufferLength) override
    {
        const QByteArray own = QHostInfo::localHostName().toLatin1();
        // Both failures return -1; the reason is kept for WSAGetLastError, which GetIP shows.
        if (m_started == 0 || own.size() >= bufferLength) {
            m_lastError = m_started == 0 ? SocketsNotInitialised : FaultInArgument;
            return -1;
        }
        name = own;
        return 0;
    }

    std::optional<HostEntry> gethostbyname(const QByteArray &name) override
    {
        if (m_started == 0) {
            m_lastError = SocketsNotInitialised;
            return std::nullopt;
        }
        HostEntry entry;
        // This machine's own name, in any letter case, is answered from its interfaces without a
        // look-up.
        if (name.compare(QHostInfo::localHostName().toLatin1(), Qt::CaseInsensitive) == 0) {
            entry.addresses = OwnAddresses();
            return entry;
        }
        // Any other name is looked up blocking; only IPv4 addresses count, and none at all gives
        // HostNotFound.
        const QHostInfo info = QHostInfo::fromName(QString::fromLatin1(name));
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                entry.addresses.append(AddressBytes(a));
        if (entry.addresses.isEmpty()) {
            m_lastError = HostNotFound;
            return std::nullopt;
        }
        return entry;
    }

    int WSAGetLastError() override { return m_lastError; }

private:
    int m_started = 0;
    int m_lastError = 0;
};

// Set by SetSocketsLibrary; while null, Sockets() uses the QtSockets object, whose start count
// lives on across swaps.
SocketsLibrary *g_installed = nullptr;

void SocketsMessage(const QString &text) { ui().message(text, Buttons::Ok, Icon::None, SocketsMessageTitle()); }

void EndWithMessage(const QString &text)
{
    SocketsMessage(text);
    // The box comes first, so it has been answered before the program ends.
    ui().endProgram();
}

QString Decimal(int n) { return QString::number(n); }

} // namespace

SocketsLibrary &Sockets()
{
    static QtSockets qtSockets;
    return g_installed ? *g_installed : qtSockets;
}

void SetSocketsLibrary(SocketsLibrary *library) { g_installed = library; }

QString SocketsMessageTitle() { return CurrentBuild().title; }

// With 257, the requested version, the low byte gives 1 and the high byte (257 / 256) & 255 gives
// 1: version 1.1.
int VersionLowByte(int32_t value) { return value & 255; }
int VersionHighByte(int32_t value) { return (value / 256) & 255; }

bool StartWinsock()
{
    WSAData data;
    if (Sockets().WSAStartup(RequestedSocketsVersion, data) != 0) {
        EndWithMessage(QStringLiteral("Winsock.dll is not responding."));
        return false;
    }
    const int major = VersionLowByte(data.wVersion);
    const int minor = VersionHighByte(data.wVersion);
    // Below 1.1 is refused: 1.0 fails, 1.1 and 2.0 pass.
    if (major < 1 || (major == 1 && minor < 1)) {
        EndWithMessage(QStringLiteral("Windows Sockets version ") + Decimal(major) + QLatin1Char('.') +
                       Decimal(minor) + QStringLiteral(" is not supported by winsock.dll "));
        return false;
    }
    // Read as signed: 32767 passes, while 40000 becomes -25536 and fails.
    if (int16_t(data.iMaxSockets) < 1) {
        EndWithMessage(QStringLiteral("This application requires a minimum of ") + QStringLiteral("1") +
                       QStringLiteral(" supported sockets."));
        return false;
    }
    return true;
}

bool StopWinsock()
{
    const int result = Sockets().WSACleanup();
    if (result != 0) {
        EndWithMessage(QStringLiteral("Socket error ") + Decimal(result) + QStringLiteral(" occurred in Cleanup "));
        return false;
    }
    return true;
}

QString LocalComputerName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty() || name.size() >= ComputerNameBufferLength)
        return QString();
    return name;
}

QStringList GetIP()
{
    QByteArray name;
    if (Sockets().gethostname(name, NameBufferLength) != 0) {
        SocketsMessage(QStringLiteral("Windows Sockets error ") + QLatin1Char(' ') +
                       Decimal(Sockets().WSAGetLastError()));
        return {};
    }
    const std::optional<HostEntry> entry = Sockets().gethostbyname(name.trimmed());
    if (!entry) {
        SocketsMessage(QStringLiteral("Winsock.dll is not responding."));
        return {};
    }
    QString text;
    // Each address overwrites text, so the last address of the entry is the one shown; at most
    // addressLength bytes of each are printed.
    for (const QByteArray &address : entry->addresses) {
        QStringList numbers;
        for (int i = 0; i < entry->addressLength && i < address.size(); ++i)
            numbers << Decimal(uint8_t(address.at(i)));
        text = numbers.join(QLatin1Char('.'));
    }
    // The first three points split the text into the four boxes.
    QStringList parts;
    QString rest = text;
    for (int k = 0; k < 3; ++k) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;
    while (parts.size() < 4)
        parts << QString();
    return parts;
}

} // namespace ws
