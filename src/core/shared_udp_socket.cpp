#include "core/shared_udp_socket.h"

#include <QUdpSocket>

using namespace Qt::StringLiterals;

#if defined(Q_OS_WIN)

#include <QVariant>

// Address reuse is kept on Windows so that a second instance and the device simulator can share
// the discovery port, and it has a price there: with SO_REUSEADDR on our socket, any program on
// the machine, under any user, that also asks for it can bind 30303 beside us, and Windows then
// hands each unicast reply to only one of the sockets, which one it does not say. Such a program can take
// device replies away from us (it could also answer our broadcast with replies of its own, but anybody on the
// network can do that). SO_EXCLUSIVEADDRUSE would close that door and would also lock out the
// second instance and the simulator, so it is not used.
void bindSharedUdpSocket(QUdpSocket& socket, const QHostAddress& address, quint16 port) {
    // Winsock has no separate port reuse: ReuseAddressHint sets SO_REUSEADDR, and Qt enables
    // broadcast on every UDP socket it creates.
    if (!socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        throw SocketError(u"bind %1:%2: "_s.arg(address.toString()).arg(port) + socket.errorString());
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kUdpReceiveBufferBytes);
}

#else

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString lastSystemError(const QString& step) {
    return step + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

void enable(int fd, int option, const QString& name) {
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) != 0) {
        const QString error = lastSystemError(name);
        ::close(fd);
        throw SocketError(error);
    }
}

} // namespace

void bindSharedUdpSocket(QUdpSocket& socket, const QHostAddress& address, quint16 port) {
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        throw SocketError(u"not an IPv4 address: "_s + address.toString());
    // Qt sets SO_REUSEPORT only on the BSDs, and only after the socket exists, so the socket is
    // made here with every option in place before bind() and then handed to Qt.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        throw SocketError(lastSystemError(u"socket"_s));
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    enable(fd, SO_REUSEADDR, u"SO_REUSEADDR"_s);
#ifdef SO_REUSEPORT
    enable(fd, SO_REUSEPORT, u"SO_REUSEPORT"_s);
#endif
    enable(fd, SO_BROADCAST, u"SO_BROADCAST"_s);
#ifdef IP_PKTINFO
    // Each datagram then says which of our addresses it was sent to and which adapter it came
    // in by. Qt asks for this only on sockets it makes itself, not on one handed to it.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on); // without it datagrams just lack the detail
#endif
    const int receiveBuffer = kUdpReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer); // a smaller grant is fine

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const QString error = lastSystemError(u"bind %1:%2"_s.arg(address.toString()).arg(port));
        ::close(fd);
        throw SocketError(error);
    }
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        const QString error = socket.errorString();
        ::close(fd);
        throw SocketError(error);
    }
}

#endif
