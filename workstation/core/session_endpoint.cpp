/*
 * Checks the ports and host the user typed and puts them on the socket control, reporting every
 * outcome through one callback. PortFromText turns a text into a port number. ApplySessionEndpoint
 * checks the remote port, then the local port, then the host, and returns at the first that fails
 * without touching the socket. Only when the non-blocking host look-up succeeds does it close the
 * control, set the remote port and bind. done gets a message for the user, or an empty string when
 * all went well.
 */
#include "workstation/core/session_endpoint.h"

#include "common/runtime_error.h"
#include "workstation/platform/udp_socket_control.h"
#include "workstation/rules/number_text.h"

namespace ws {

namespace {

// The typed text is trimmed before it is quoted, so stray spaces do not show inside the quotes.
QString NotAPort(const QString &which, const QString &text)
{
    return QStringLiteral("The %1 port \"%2\" is not a port number from 1 to 65535.").arg(which, text.trimmed());
}

QString BindFailure(int32_t port, const RuntimeError &e)
{
    // Only an address already in use gets its own wording; any other bind error quotes the error's
    // own description.
    if (e.number() == err::AddressInUse)
        return QStringLiteral("Local port %1 is already in use. Choose another port and press Reset.").arg(port);
    return QStringLiteral("Local port %1 cannot be bound: %2. Choose another port and press Reset.")
        .arg(port)
        .arg(e.description());
}

} // namespace

std::optional<int32_t> PortFromText(const QString &text)
{
    // ToLong can throw on a value beyond 32 bits; that case is caught and falls through to no
    // port. "0" and "65536" also give nothing.
    try {
        const int32_t port = ToLong(LeadingNumber(text));
        if (port >= 1 && port <= 65535)
            return port;
    } catch (const RuntimeError &) {
        // beyond 32 bits: no port either
    }
    return std::nullopt;
}

void ApplySessionEndpoint(Winsock &socket, const SessionEndpoint &endpoint,
                          std::function<void(const QString &problem)> done)
{
    // Because of this order, when both ports are bad only the remote one is reported.
    const std::optional<int32_t> remotePort = PortFromText(endpoint.remotePortText);
    if (!remotePort)
        return done(NotAPort(QStringLiteral("remote"), endpoint.remotePortText));
    const std::optional<int32_t> localPort = PortFromText(endpoint.localPortText);
    if (!localPort)
        return done(NotAPort(QStringLiteral("local"), endpoint.localPortText));
    const QString host = endpoint.host.trimmed();
    if (host.isEmpty())
        return done(QStringLiteral("No remote host is given. Enter its name or its address and press Reset."));
    // host, the ports and done are captured by value, because endpoint and these locals are gone
    // by the time the look-up answers; the socket is captured by reference.
    socket.LookUpRemoteHost(host, [&socket, host, remote = *remotePort, local = *localPort, done](bool found) {
        if (!found)
            return done(QStringLiteral("The remote host \"%1\" cannot be found.").arg(host));
        // The control is closed before the new remote port and local bind are applied, so Bind
        // starts from a closed control.
        socket.Close();
        socket.setRemotePort(remote);
        try {
            socket.Bind(local);
        } catch (const RuntimeError &e) {
            return done(BindFailure(local, e));
        }
        // An empty message tells the caller that the endpoint is in place.
        done(QString());
    });
}

} // namespace ws
