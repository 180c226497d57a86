#include "core/tcp_probe.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>

namespace {

// Suspends until the socket connects, fails, or the time is up, whichever comes first, and
// yields whether it connected. The coroutine is resumed from the event loop, never from inside
// the socket's own signal, because resuming may destroy the socket.
class ConnectOutcome {
public:
    ConnectOutcome(QTcpSocket& socket, QTimer& timer)
        : _socket(socket)
        , _timer(timer) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        const auto settle = [this, handle](bool connected) {
            if (_settled)
                return;
            _settled = true;
            _connected = connected;
            QObject::disconnect(&_socket, nullptr, nullptr, nullptr);
            QObject::disconnect(&_timer, nullptr, nullptr, nullptr);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(&_socket, &QTcpSocket::connected, &_socket, [settle] { settle(true); });
        QObject::connect(&_socket, &QTcpSocket::errorOccurred, &_socket, [settle] { settle(false); });
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [settle] { settle(false); });
        if (_socket.state() == QAbstractSocket::ConnectedState)
            settle(true);
        else if (_socket.state() == QAbstractSocket::UnconnectedState)
            settle(false);
    }
    bool await_resume() const noexcept { return _connected; }

private:
    QTcpSocket& _socket;
    QTimer& _timer;
    bool _settled = false;
    bool _connected = false;
};

} // namespace

QCoro::Task<bool> canConnect(QString host, quint16 port, std::chrono::milliseconds timeout) {
    QTcpSocket socket;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(timeout);
    // Straight to the device: through a proxy the test would reach the proxy, not the device,
    // and asking the system for its proxy costs more than the connection itself.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(host, port);
    const bool connected = co_await ConnectOutcome(socket, deadline);
    // Closes a fresh connection, or gives up a lookup or handshake still under way.
    socket.abort();
    co_return connected;
}
