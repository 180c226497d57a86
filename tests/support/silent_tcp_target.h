#pragma once

// Linux-only test helper.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

// A port on 127.0.0.1 that neither accepts nor refuses: its listener's accept queue is full, so
// the kernel drops every further handshake and a connection attempt can only time out.
class SilentTcpTarget {
public:
    SilentTcpTarget() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 0) != 0)
            return;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // One connection fills a queue of length zero.
        _filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(_filler, reinterpret_cast<sockaddr*>(&address), length) != 0)
            _port = 0;
    }
    ~SilentTcpTarget() {
        ::close(_filler);
        ::close(_listener);
    }
    SilentTcpTarget(const SilentTcpTarget&) = delete;
    SilentTcpTarget& operator=(const SilentTcpTarget&) = delete;

    quint16 port() const { return _port; }

private:
    int _listener = -1;
    int _filler = -1;
    quint16 _port = 0;
};
