// Where a remote session sends and listens: the remote host, the remote port
// and the local port as the user typed them, checked and put on the socket
// control, with a message the user can act on when one of them will not do.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace ws {

class Winsock;

struct SessionEndpoint {
    QString host;            // a name, or the four numbers joined by "."
    QString remotePortText;
    QString localPortText;
};

// The port number a text gives: its leading number rounded half to even,
// when that is a port from 1 to 65535.
std::optional<int32_t> PortFromText(const QString &text);

// Checks the three values first and changes nothing when one will not do;
// otherwise closes the control, sets the remote host and port and binds the
// local port. Returns the message for the user, empty when all went well.
QString ApplySessionEndpoint(Winsock &socket, const SessionEndpoint &endpoint);

} // namespace ws
