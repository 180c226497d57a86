#include "data/datasources/device_udp_datasource.h"

#include "core/shared_udp_socket.h"

#include <QUdpSocket>

#include "core/delay.h"

#include <chrono>

namespace {
constexpr int kRequestRepetitions = 3;
constexpr auto kPauseAfterRequest = std::chrono::milliseconds(100);
// Larger than any UDP payload over IPv4, so no datagram is ever cut short.
constexpr qsizetype kMaxDatagramBytes = 65536;
} // namespace

DeviceUdpDatasourceImpl::DeviceUdpDatasourceImpl(quint16 listenPort, QHostAddress target)
    : _listenPort(listenPort)
    , _target(std::move(target)) {}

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
    _readBuffer.resize(kMaxDatagramBytes);
    QObject::connect(_socket.get(), &QUdpSocket::readyRead, _socket.get(),
                     [this] { _drainPendingDatagrams(); });
    co_return;
}

void DeviceUdpDatasourceImpl::_drainPendingDatagrams() {
    // Take everything that is waiting in one pass: a burst of replies costs one event, not one
    // event per datagram.
    QHostAddress sender;
    quint16 senderPort = 0;
    while (_socket->hasPendingDatagrams()) {
        const qint64 size =
            _socket->readDatagram(_readBuffer.data(), _readBuffer.size(), &sender, &senderPort);
        if (size < 0)
            break;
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
