#pragma once

// The devices' side of a connection test on 127.0.0.1: servers that accept, and a port that
// refuses.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace bench {

// `count` servers on 127.0.0.1 that accept every connection and close it at once, on a thread of
// their own: accepting is the devices' work, and must not show up as a stall of the program's
// event loop. The connection is closed without a QTcpSocket around it, so that the devices' side
// costs as little as it can and the figures are the program's.
class Listeners final : public QThread {
public:
    // Returns once every server listens, or one could not.
    explicit Listeners(int count)
        : _count(count) {
        auto ready = _ready.get_future();
        start();
        _ports = ready.get();
    }
    ~Listeners() override {
        quit();
        wait();
    }
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    // One port per server; empty when one could not listen (said on stderr).
    const std::vector<quint16>& ports() const { return _ports; }
    // The connections accepted so far.
    long long accepted() const { return _accepted.load(std::memory_order_relaxed); }

protected:
    void run() override {
        std::vector<std::unique_ptr<ClosingServer>> servers;
        std::vector<quint16> ports;
        servers.reserve(static_cast<std::size_t>(_count));
        for (int i = 0; i < _count; ++i) {
            auto server = std::make_unique<ClosingServer>(_accepted);
            if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
                std::fprintf(stderr, "server %d could not listen: %s\n", i,
                             server->errorString().toLocal8Bit().constData());
                ports.clear();
                break;
            }
            ports.push_back(server->serverPort());
            servers.push_back(std::move(server));
        }
        const bool listening = !ports.empty();
        _ready.set_value(std::move(ports));
        if (listening)
            exec();
    }

private:
    class ClosingServer final : public QTcpServer {
    public:
        explicit ClosingServer(std::atomic<long long>& accepted)
            : _accepted(accepted) {}

    protected:
        void incomingConnection(qintptr descriptor) override {
#if defined(Q_OS_WIN)
            ::closesocket(static_cast<SOCKET>(descriptor));
#else
            ::close(static_cast<int>(descriptor));
#endif
            _accepted.fetch_add(1, std::memory_order_relaxed);
        }

    private:
        std::atomic<long long>& _accepted;
    };

    int _count;
    std::promise<std::vector<quint16>> _ready;
    std::vector<quint16> _ports;
    std::atomic<long long> _accepted{0};
};

// A port on 127.0.0.1 held by a socket that is bound but does not listen: every connection to it
// is refused at once, and nobody else can take the port while it is held. port() is 0 where no
// port could be bound.
class RefusingPort {
public:
    RefusingPort() {
        if (_holder.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress))
            _port = _holder.localPort();
    }
    quint16 port() const { return _port; }

private:
    QTcpSocket _holder;
    quint16 _port = 0;
};

} // namespace bench
