#pragma once

#include <QString>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// A port on 127.0.0.1 that neither accepts nor refuses, so that a connection attempt can only
// time out. port() is 0 where none could be made; whyNot() then says why.
//
// Its listener's accept queue is full (backlog 0 and one filler connection), and a full queue
// makes Linux drop every further handshake. Windows answers one with a reset instead, so there
// the listener also asks for conditional accept (SO_CONDITIONAL_ACCEPT), which leaves every
// handshake waiting for an accept that never comes. Under Wine the Linux behaviour applies. The
// Windows branch checks that an attempt really stays unanswered before it hands out the port.
class SilentTcpTarget {
public:
    SilentTcpTarget() {
        using namespace Qt::StringLiterals;
#if defined(Q_OS_WIN)
        WSADATA data;
        _winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!_winsockStarted) {
            _whyNot = u"WSAStartup failed"_s;
            return;
        }
#endif
        _listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (_listener == kNoSocket) {
            _whyNot = u"no listening socket"_s;
            return;
        }
#if defined(Q_OS_WIN)
        const BOOL on = TRUE;
        // Where it is not supported (Wine), the full queue alone keeps the port silent.
        ::setsockopt(_listener, SOL_SOCKET, SO_CONDITIONAL_ACCEPT, reinterpret_cast<const char*>(&on),
                     sizeof on);
#endif
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 0) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            _whyNot = u"cannot listen on 127.0.0.1"_s;
            return;
        }
        // One connection fills a queue of length zero. Where handshakes wait for an accept, this
        // one waits too; that is why it must not block.
        _filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (_filler == kNoSocket || !startConnect(_filler, address)) {
            _whyNot = u"the filler connection failed"_s;
            return;
        }
#if defined(Q_OS_WIN)
        waitForHandshake(_filler, 1000);
        if (!staysUnanswered(address)) {
            _whyNot = u"this system answers a connection to a full accept queue"_s;
            return;
        }
#endif
        _port = ntohs(address.sin_port);
    }
    ~SilentTcpTarget() {
        closeSocket(_filler);
        closeSocket(_listener);
#if defined(Q_OS_WIN)
        if (_winsockStarted)
            WSACleanup();
#endif
    }
    SilentTcpTarget(const SilentTcpTarget&) = delete;
    SilentTcpTarget& operator=(const SilentTcpTarget&) = delete;

    quint16 port() const {
        return _port;
    }
    QString whyNot() const {
        return _whyNot;
    }

private:
#if defined(Q_OS_WIN)
    using Socket = SOCKET;
    static constexpr Socket kNoSocket = INVALID_SOCKET;
    static void closeSocket(Socket socket) {
        if (socket != kNoSocket)
            ::closesocket(socket);
    }
    static bool startConnect(Socket socket, const sockaddr_in& address) {
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        return WSAGetLastError() == WSAEWOULDBLOCK;
    }
    // True once connected, false when refused or still waiting after timeoutMs.
    static bool waitForHandshake(Socket socket, int timeoutMs) {
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return ::select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(socket, &writable);
    }
    // A second attempt must neither connect nor be refused within a few hundred milliseconds.
    static bool staysUnanswered(const sockaddr_in& address) {
        const Socket probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (probe == kNoSocket || !startConnect(probe, address)) {
            closeSocket(probe);
            return false;
        }
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(probe, &writable);
        FD_SET(probe, &failed);
        timeval timeout{0, 300 * 1000};
        const bool answered = ::select(0, nullptr, &writable, &failed, &timeout) != 0;
        closeSocket(probe);
        return !answered;
    }
#else
    using Socket = int;
    static constexpr Socket kNoSocket = -1;
    static void closeSocket(Socket socket) {
        if (socket != kNoSocket)
            ::close(socket);
    }
    static bool startConnect(Socket socket, const sockaddr_in& address) {
        return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
#endif

    Socket _listener = kNoSocket;
    Socket _filler = kNoSocket;
    quint16 _port = 0;
    QString _whyNot;
#if defined(Q_OS_WIN)
    bool _winsockStarted = false;
#endif
};
