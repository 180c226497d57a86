#include "core/tcp_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <deque>

namespace {

// Resumes the tests whose attempts have settled a few milliseconds' worth at a time. A thousand
// devices that refuse or accept together would otherwise all be resumed, recorded and torn down
// in one turn of the event loop, and the window would not answer meanwhile.
class SettledAttempts {
public:
    static SettledAttempts& instance() {
        static SettledAttempts queue;
        return queue;
    }

    void push(std::coroutine_handle<> handle) {
        _pending.push_back(handle);
        _schedule();
    }

private:
    static constexpr qint64 kTurnBudgetNs = 4'000'000;

    void _schedule() {
        if (_scheduled)
            return;
        _scheduled = true;
        // Posted, so that timers, input and painting come between two slices.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { _drain(); }, Qt::QueuedConnection);
    }

    void _drain() {
        _scheduled = false;
        QElapsedTimer spent;
        spent.start();
        while (!_pending.empty() && spent.nsecsElapsed() < kTurnBudgetNs) {
            const auto handle = _pending.front();
            _pending.pop_front();
            handle.resume();
        }
        if (!_pending.empty())
            _schedule();
    }

    std::deque<std::coroutine_handle<>> _pending;
    bool _scheduled = false;
};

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
            SettledAttempts::instance().push(handle);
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
