#include "data/datasources/device_udp_datasource.h"

#include "core/shared_udp_socket.h"

#include <QUdpSocket>

#include "core/delay.h"

#include <chrono>

namespace {
constexpr int kRequestRepetitions = 3;
constexpr auto kPauseAfterRequest = std::chrono::milliseconds(100);
// Larger than any UDP payload over IPv4, so that a datagram is read whole and its true size
// known; one larger than kMaxDatagramPayload is then dropped.
constexpr qsizetype kReadBufferBytes = 65536;
} // namespace

DeviceUdpDatasourceImpl::DeviceUdpDatasourceImpl(quint16 listenPort, QHostAddress target)
    : _listenPort(listenPort)
    , _target(std::move(target))
    , _datagramController(kMaxQueuedDatagrams) {}

DeviceUdpDatasourceImpl::~DeviceUdpDatasourceImpl() = default;

QCoro::Task<> DeviceUdpDatasourceImpl::initSocket() {
    // The bind is started once and its outcome kept, so a failed bind is reported to every
    // later caller instead of being retried.
    if (!_initFuture)
        _initFuture.emplace(_bindSocket());
    co_await *_initFuture;
}

QCoro::Task<> DeviceUdpDatasourceImpl::_bindSocket() {
    if (_socket)
        co_return;
    auto socket = std::make_unique<QUdpSocket>();
    bindSharedUdpSocket(*socket, QHostAddress(QHostAddress::AnyIPv4), _listenPort);
    _socket = std::move(socket);
    _readBuffer.resize(kReadBufferBytes);
    QObject::connect(_socket.get(), &QUdpSocket::readyRead, _socket.get(),
                     [this] { _drainPendingDatagrams(); });
    co_return;
}

void DeviceUdpDatasourceImpl::_drainPendingDatagrams() {
    // A burst of replies is taken many at a time, but never more than a slice per turn of the
    // event loop: under a flood, draining the socket would never let the loop go. What the
    // slice leaves stays in the system's buffer (which drops the excess) and makes the socket
    // report itself readable again on the next turn, so reading resumes there by itself.
    QHostAddress sender;
    quint16 senderPort = 0;
    for (int read = 0; read < kDatagramsPerSlice && _socket->hasPendingDatagrams(); ++read) {
        const qint64 size =
            _socket->readDatagram(_readBuffer.data(), _readBuffer.size(), &sender, &senderPort);
        if (size < 0)
            break;
        if (size > kMaxDatagramPayload)
            continue; // no device's reply is this long
        // A full queue means the listeners are behind: the datagram goes, as the system's own
        // buffer would drop it.
        _datagramController.add(
            Datagram{QByteArray(_readBuffer.constData(), size), sender.toString(), senderPort});
    }
}

QCoro::Task<> DeviceUdpDatasourceImpl::sendBroadcast(QString message, quint16 port) {
    co_await initSocket();
    if (!_socket)
        co_return;
    const QByteArray bytes = message.toUtf8();
    const auto alive = _lifetime.watch();
    for (int i = 0; i < kRequestRepetitions; ++i) {
        // A send that the system refuses (no route, say) is not an error of the scan: devices
        // that heard an earlier copy still answer.
        _socket->writeDatagram(bytes, _target, port);
        co_await delay(kPauseAfterRequest);
        if (alive.expired())
            co_return;
    }
}

quint16 DeviceUdpDatasourceImpl::localPort() const {
    return _socket ? _socket->localPort() : 0;
}
