#pragma once

#include "platform/core/wire/client.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <QVariant>
#include <functional>

namespace korvalis {

// The client's connection to the application server: what datasets name as
// their RemoteServer and what server operations are called through. It wraps
// one WireClient; every request blocks until its reply arrives.
class SocketConnection
{
public:
    SocketConnection() = default;
    SocketConnection(const SocketConnection &) = delete;
    SocketConnection &operator=(const SocketConnection &) = delete;

    QString Address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }
    quint16 Port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    // The installation's server key, proven in the handshake (never sent).
    void setKey(const QByteArray &key) { m_key = key; }

    // Connects to Address:Port with the key, then runs AfterConnect; throws
    // ServerError when the server cannot be reached or refuses the key (the
    // connection is then closed). Nothing when already connected.
    void Open();
    void Close();
    bool Connected() const { return m_client.isConnected(); }
    void setConnected(bool connected);

    // Runs right after a connection is made; an exception from it closes the
    // connection again and goes on to the caller of Open.
    std::function<void()> AfterConnect;
    // Runs when a request finds the connection made by Open lost (the
    // server stopped, the link was cut), once per connection, before the
    // request's ServerError ("connection") goes on to its caller. A closed
    // or never made connection is no loss.
    std::function<void(const ServerError &)> OnLost;

    // Calls a server operation by name (late-bound): the values of out and
    // in-out parameters come back in `args`; the result is the operation's
    // result parameter (invalid when it has none or left it unset). Errors
    // throw ServerError with the server's text.
    QVariant call(const QString &operation, QVariantList &args);
    // A call whose arguments are all passed by value.
    QVariant callByValue(const QString &operation, QVariantList args) { return call(operation, args); }
    // Several calls sent without waiting for each reply (see
    // WireClient::callBatch), each checked against the operation index first;
    // throws ServerError.
    void callBatch(QList<WireClient::Call> &calls);

    // One request of the protocol ("fetch", "apply", ...); throws ServerError.
    QCborMap request(const QCborMap &request);
    // One request whose reply body goes undecoded to `read` (see
    // WireClient::requestBody); throws ServerError.
    void requestBody(const QCborMap &request, const WireClient::BodyReader &read);
    // One request whose reply is read by `stream` while it arrives (see
    // WireClient::requestStream); throws ServerError.
    void requestStream(const QCborMap &request, WireClient::BodyStream &stream);

    WireClient &client() { return m_client; }

private:
    // Runs `request`; a lost connection is reported to OnLost on its way.
    template <typename Request> auto watched(Request &&request) -> decltype(request());

    WireClient m_client;
    bool m_open = false; // made by Open and not closed since
    QString m_address = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QByteArray m_key;
};

} // namespace korvalis
