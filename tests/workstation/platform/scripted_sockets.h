// A sockets library for tests that answers as told.
#pragma once

#include "workstation/platform/winsock_layer.h"

namespace testsupport {

// Each call answers from the public fields below, so a test sets a field before the call it wants
// to shape, then reads lookedUp to see which name was asked for.
class ScriptedSockets : public ws::SocketsLibrary {
public:
    int startResult = 0;
    ws::WSAData data{0x0101, 0x0202, 100};
    int cleanupResult = 0;
    int hostNameResult = 0;
    QByteArray hostName = "station";
    // One four-byte address by default; a test may list several, or reset it so that gethostbyname
    // fails.
    std::optional<ws::HostEntry> entry = ws::HostEntry{4, {QByteArray("\xC0\xA8\x01\x07", 4)}};
    int lastError = 0;
    QByteArray lookedUp;

    int WSAStartup(uint16_t, ws::WSAData &out) override
    {
        out = data;
        return startResult;
    }
    int WSACleanup() override { return cleanupResult; }
    int gethostname(QByteArray &name, int) override
    {
        name = hostName;
        return hostNameResult;
    }
    std::optional<ws::HostEntry> gethostbyname(const QByteArray &name) override
    {
        lookedUp = name;
        return entry;
    }
    int WSAGetLastError() override { return lastError; }
};

} // namespace testsupport
