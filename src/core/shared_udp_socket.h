#pragma once

#include <QHostAddress>
#include <QString>

#include <stdexcept>

class QUdpSocket;

// A socket operation that failed, with the platform's own description of why.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString& message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// Binds `socket` to address:port so that other programs on the machine (a second instance, a
// device simulator) can bind the same port: address reuse, plus port reuse where the platform
// has it. Broadcast sending is enabled and the receive buffer enlarged so that a burst of
// replies is not dropped while the event loop is busy; each received datagram carries the
// address it was sent to and the adapter it came in by. Throws SocketError when it fails.
void bindSharedUdpSocket(QUdpSocket& socket, const QHostAddress& address, quint16 port);

// The receive buffer asked for; the system may grant less (Linux caps it at net.core.rmem_max).
inline constexpr int kUdpReceiveBufferBytes = 8 * 1024 * 1024;
