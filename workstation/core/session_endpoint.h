// Where a remote session sends and listens: the remote host, the remote port
// and the local port as the user typed them, checked and put on the socket
// control, with a message the user can act on when one of them will not do.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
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
// otherwise looks the remote host up without waiting and, once it is found,
// closes the control, sets the remote host and port and binds the local
// port. done(message) runs at the end (at once when no look-up is needed)
// with the message for the user, empty when all went well; it does not run
// when the control goes away first.
void ApplySessionEndpoint(Winsock &socket, const SessionEndpoint &endpoint,
                          std::function<void(const QString &problem)> done);

} // namespace ws
