#pragma once

#include "core/lifetime.h"
#include "core/stream.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QUdpSocket;

// The port that devices listen on and answer to.
inline constexpr quint16 kDiscoveryPort = 30303;
// A device's reply is six short lines; a datagram larger than this is no reply and is dropped,
// so that a flood of large datagrams cannot fill the found-device list with large rows.
inline constexpr qsizetype kMaxDatagramPayload = 2048;

// One received datagram: its bytes as they came, and who sent it.
struct Datagram {
    QByteArray payload;
    QString senderAddress; // IPv4, dotted decimal
    quint16 senderPort = 0;
};

// The program's one UDP endpoint: sends the discovery request and hands on every datagram that
// reaches the discovery port, whatever it holds.
class DeviceUdpDatasource {
public:
    virtual ~DeviceUdpDatasource() = default;

    // Binds the socket once; every call waits for that same bind and reports its outcome.
    virtual QCoro::Task<> initSocket() = 0;
    // Sends `message` three times, 100 ms apart.
    virtual QCoro::Task<> sendBroadcast(QString message, quint16 port) = 0;
    virtual Stream<Datagram> datagramStream() const = 0;
};

class DeviceUdpDatasourceImpl final : public DeviceUdpDatasource {
public:
    // The target is the limited broadcast address in the program; tests give 127.0.0.1, and a
    // listen port of 0 to get a free one.
    explicit DeviceUdpDatasourceImpl(quint16 listenPort = kDiscoveryPort,
                                     QHostAddress target = QHostAddress(QHostAddress::Broadcast));
    ~DeviceUdpDatasourceImpl() override;

    QCoro::Task<> initSocket() override;
    QCoro::Task<> sendBroadcast(QString message, quint16 port) override;
    Stream<Datagram> datagramStream() const override { return _datagramController.stream(); }

    // The bound port, or 0 before a bind has succeeded.
    quint16 localPort() const;
    // Datagrams read and not yet handed to the listeners.
    std::size_t queuedDatagrams() const { return _datagramController.waiting(); }

    // Datagrams read in one turn of the event loop, and datagrams read but not yet handed to
    // the listeners, at most: a flood keeps the loop turning and its memory bounded.
    static constexpr int kDatagramsPerSlice = 256;
    static constexpr std::size_t kMaxQueuedDatagrams = 4096;

private:
    QCoro::Task<> _bindSocket();
    void _drainPendingDatagrams();

    quint16 _listenPort;
    QHostAddress _target;
    std::unique_ptr<QUdpSocket> _socket;
    StreamController<Datagram> _datagramController;
    std::optional<QCoro::Task<>> _initFuture;
    QByteArray _readBuffer;
    LifetimeToken _lifetime;
};
