#pragma once

#include "core/lifetime.h"
#include "core/stream.h"
#include "data/datasources/network_adapters.h"
#include "domain/entities/scan_report.h"
#include "domain/entities/text_limit.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkDatagram;
class QUdpSocket;

// The port that devices listen on and answer to.
inline constexpr quint16 kDiscoveryPort = 30303;
// A device's reply is six short lines; a datagram larger than this is no reply and is dropped,
// so that a flood of large datagrams cannot fill the found-device list with large rows.
inline constexpr qsizetype kMaxDatagramPayload = 2048;
// A reply the program reads is one it can store: no line of it is longer than a record's text.
static_assert(kMaxDatagramPayload <= kMaxTextLength);

// One received datagram: its bytes as they came, who sent it, and how it reached us.
struct Datagram {
    QByteArray payload;
    QString senderAddress; // IPv4, dotted decimal
    quint16 senderPort = 0;
    // Our own address the datagram came in on (for a broadcast, our address on that adapter),
    // and the adapter's index and name; empty or 0 where the system did not say.
    QString localAddress = QString();
    int adapterIndex = 0;
    QString adapterName = QString();
};

// What one sendBroadcast sent through one adapter besides the limited broadcast.
struct AdapterSends {
    NetworkAdapter adapter;
    SendCount pinned;                    // the limited broadcast with the adapter's index attached
    SendCount directed;                  // to the adapter's subnet broadcast addresses
    QList<QHostAddress> directedTargets; // those addresses; empty on a /31 or /32
};

// What one sendBroadcast did.
struct BroadcastReport {
    // False when the transport sends to its target alone and never looks for adapters.
    bool adaptersListed = false;
    // The adapters the request was also sent through, as found when the sending began, with
    // what was sent through each.
    QList<AdapterSends> adapters;
    SendCount limited;     // to the target, left to the routing table
    int datagramsSent = 0; // taken by the system, every kind
    int sendsRefused = 0;  // refused by the system, every kind
};

// The program's one UDP endpoint: sends the discovery request and hands on every datagram that
// reaches the discovery port, whatever it holds.
class DeviceUdpDatasource {
public:
    virtual ~DeviceUdpDatasource() = default;

    // Binds the socket once; every call waits for that same bind and reports its outcome.
    virtual QCoro::Task<> initSocket() = 0;
    // Sends `message` three times, 100 ms apart: each time to the target, and through every
    // adapter that can broadcast, pinned to it and to its subnet broadcast addresses.
    virtual QCoro::Task<BroadcastReport> sendBroadcast(QString message, quint16 port) = 0;
    virtual Stream<Datagram> datagramStream() const = 0;
    // Sends `bytes` once to `target` from the bound socket, so that the reply comes back to the
    // port the broadcasts' replies come to. The bytes written, or -1 when the system refused.
    virtual qint64 sendTo(const QByteArray& /*bytes*/, const QHostAddress& /*target*/, quint16 /*port*/) {
        return -1;
    }
    // Every adapter the system has now, listed afresh and remembered to name the replies by; empty
    // where the transport never looks for adapters.
    virtual QList<NetworkAdapterDescription> listAdapters() { return {}; }
    // Datagrams that reached the port and were dropped unread because no reply is that large,
    // since the socket was bound.
    virtual qint64 oversizedDropped() const { return 0; }
};

class DeviceUdpDatasourceImpl final : public DeviceUdpDatasource {
public:
    // The target is the limited broadcast address in the program; tests give 127.0.0.1, and a
    // listen port of 0 to get a free one. `adapters` lists the adapters to send through as well
    // and to name replies by; without it the request goes to the target alone.
    explicit DeviceUdpDatasourceImpl(quint16 listenPort = kDiscoveryPort,
                                     const QHostAddress& target = QHostAddress(QHostAddress::Broadcast),
                                     NetworkAdapterSource adapters = {});
    ~DeviceUdpDatasourceImpl() override;

    QCoro::Task<> initSocket() override;
    QCoro::Task<BroadcastReport> sendBroadcast(QString message, quint16 port) override;
    Stream<Datagram> datagramStream() const override { return _datagramController.stream(); }
    qint64 sendTo(const QByteArray& bytes, const QHostAddress& target, quint16 port) override;
    QList<NetworkAdapterDescription> listAdapters() override;
    qint64 oversizedDropped() const override { return _oversizedDropped; }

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
    Datagram _toDatagram(const QNetworkDatagram& received);
    void _learnAdapters(const QList<NetworkAdapterDescription>& adapters);
    const NetworkAdapter* _adapterByIndex(int index);

    quint16 _listenPort;
    QHostAddress _target;
    NetworkAdapterSource _adapterSource;
    // Every adapter seen at the last listing, by index, to name the adapter a reply came in by.
    // An index met that the listing lacked is listed again once, then remembered as unknown
    // until the next scan lists afresh.
    QHash<int, NetworkAdapter> _adaptersByIndex;
    std::unique_ptr<QUdpSocket> _socket;
    StreamController<Datagram> _datagramController;
    std::optional<QCoro::Task<>> _initFuture;
    qint64 _oversizedDropped = 0;
    LifetimeToken _lifetime;
};
