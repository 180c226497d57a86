// Answers discovery requests like one or many devices, for the tests and for demonstrations.
// Every device replies to the request's sender from a socket bound to the device's own address,
// so the program sees that address as the reply's sender, just as with real hardware.

#include "core/shared_udp_socket.h"
#include "data/datasources/device_udp_datasource.h"
#include "simulated_device.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A refused option value exits with 2; a socket that cannot be bound or a ready file that cannot
// be written exits with 1.
constexpr int kUsageExitCode = 2;
constexpr int kStartExitCode = 1;
const QByteArray kRequestMarker = "Discovery:";
// Above the largest payload a UDP datagram can carry over IPv4 (65507 bytes), so no request is cut
// short.
constexpr qsizetype kMaxDatagramBytes = 65536;

// One stream serves the whole program. It buffers, so a message shows up for certain only once
// Qt::endl flushes it; end each log line with that.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Written whole or not at all: a test polling for the file never reads half of it. Returns why
// it failed, or nothing.
QString writeWholeFile(const QString& path, const QByteArray& content) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Leaving
    // before that discards the new text, and an earlier file at this path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return u"cannot write %1: %2"_s.arg(path, file.errorString());
    return {};
}

// parseOptions() fills this once; the simulator then owns it. An empty file path means that file
// is not written.
struct Options {
    QHostAddress listenAddress;
    quint16 listenPort = kDiscoveryPort;
    QList<SimulatedDevice> devices;
    QString lineBreak = u"\r\n"_s;
    QString readyFile;
    QString countFile;
    QString destinationFile;
    // Negative means run until stopped. 0 is a real value: quit as soon as the event loop runs.
    int quitAfterMs = -1;
    QList<quint16> tcpPorts;
    bool tcpOnDevices = false;
};

// Hears requests on one UDP socket and answers each of them once per device, through one reply
// socket per distinct device address. start() must succeed before the event loop runs, because
// answering relies on the reply sockets it creates. The counters live as long as the object and
// are copied to their files after each request.
class DeviceSimulator {
public:
    explicit DeviceSimulator(Options options)
        : _options(std::move(options)) {}

    // Binds every socket; throws SocketError when one cannot be bound.
    void start() {
        bindSharedUdpSocket(_listener, _options.listenAddress, _options.listenPort);
        // readyRead arrives through the event loop, which main() enters after start() returns, so
        // no request is handled before the reply sockets below exist.
        QObject::connect(&_listener, &QUdpSocket::readyRead, &_listener, [this] { _readRequests(); });
        for (const SimulatedDevice& device : _options.devices) {
            // operator[] adds a null pointer for an address not seen before, so null here means
            // "not bound yet". Three devices of which two share an address end up with two
            // sockets.
            auto& socket = _replySockets[device.ip];
            if (socket)
                continue; // devices with one address answer through one socket
            socket = std::make_unique<QUdpSocket>();
            // Port 0 lets the system choose the source port; only the address of a reply is the
            // device's own.
            if (!socket->bind(QHostAddress(device.ip), 0))
                throw SocketError(u"bind %1: %2"_s.arg(device.ip, socket->errorString()));
        }
        QList<QHostAddress> tcpAddresses{QHostAddress(QHostAddress::LocalHost)};
        if (_options.tcpOnDevices) {
            tcpAddresses.clear();
            // Taken from the map rather than from the devices, so a shared address comes up once;
            // listening twice on the same address and fixed port would fail.
            for (const auto& [ip, socket] : _replySockets)
                tcpAddresses.append(QHostAddress(ip));
        }
        // Every port is opened on every address: 2 ports and 3 device addresses make 6 servers.
        // With tcpOnDevices and no devices, none is opened.
        for (quint16 port : _options.tcpPorts) {
            for (const QHostAddress& address : tcpAddresses)
                _listenTcp(address, port);
        }
    }

    // What the ready file holds: the ports actually bound, which matters when 0 was asked for.
    QByteArray describeBoundPorts() const {
        QByteArray text = "udp=" + QByteArray::number(_listener.localPort()) + '\n';
        for (const auto& server : _tcpServers) {
            text += "tcp=" + server->serverAddress().toString().toUtf8() + ':' +
                    QByteArray::number(server->serverPort()) + '\n';
        }
        return text;
    }

private:
    void _listenTcp(const QHostAddress& address, quint16 port) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(address, port))
            throw SocketError(
                u"listen %1:%2: %3"_s.arg(address.toString()).arg(port).arg(server->errorString()));
        // The lambda needs a pointer that survives the move into _tcpServers. Growth of the vector
        // moves the unique_ptr, not the server it owns.
        QTcpServer* raw = server.get();
        // Reachability is all that is simulated: accept, then hang up.
        QObject::connect(raw, &QTcpServer::newConnection, raw, [raw] {
            // Takes every waiting connection, since several may be queued by the time the handler
            // runs; null ends the loop.
            while (QTcpSocket* connection = raw->nextPendingConnection()) {
                connection->close();
                // The server is the parent of its connections and would otherwise keep each one
                // until it is destroyed itself.
                connection->deleteLater();
            }
        });
        // Reached only by servers that are listening, so describeBoundPorts() never lists a port
        // that failed.
        _tcpServers.push_back(std::move(server));
    }

    void _readRequests() {
        // Drains the socket: QUdpSocket does not signal readyRead again while an earlier datagram
        // is left unread.
        while (_listener.hasPendingDatagrams()) {
            // With the address each request was sent to, which tells a limited broadcast from a
            // subnet's broadcast.
            const QNetworkDatagram datagram = _listener.receiveDatagram(kMaxDatagramBytes);
            if (!datagram.isValid())
                break;
            const QHostAddress sender = datagram.senderAddress();
            const quint16 senderPort = quint16(datagram.senderPort());
            // The marker may stand anywhere in the datagram. Anything without it is logged, but
            // neither counted nor answered.
            if (!datagram.data().contains(kRequestMarker)) {
                err() << "ignored " << datagram.data().size() << " bytes from " << sender.toString() << ':'
                      << senderPort << " (not a request)" << Qt::endl;
                continue;
            }
            // The destination file is rewritten before the replies go out and the count file after
            // them, so a client that has just received a reply may still read the previous count.
            _countDestination(datagram.destinationAddress());
            _answer(sender, senderPort);
        }
    }

    void _countDestination(const QHostAddress& destination) {
        if (_options.destinationFile.isEmpty())
            return;
        // A datagram whose destination the platform did not report is counted under "?".
        ++_requestsByDestination[destination.isNull() ? u"?"_s : destination.toString()];
        QByteArray text;
        for (const auto& [address, count] : _requestsByDestination)
            text += address.toUtf8() + ' ' + QByteArray::number(count) + '\n';
        if (const QString error = writeWholeFile(_options.destinationFile, text); !error.isEmpty())
            err() << "device_simulator: " << error << Qt::endl;
    }

    void _answer(const QHostAddress& sender, quint16 senderPort) {
        // Counts requests heard, not replies sent: it rises even when there are no devices or
        // every send fails.
        ++_requestCount;
        int sent = 0;
        QStringList failures;
        for (const SimulatedDevice& device : _options.devices) {
            // start() made an entry for every device's address, so at() finds one. Devices with a
            // shared address each send their own datagram through the same socket.
            QUdpSocket& socket = *_replySockets.at(device.ip);
            // A failed send returns -1 and is noted; the remaining devices still answer.
            if (socket.writeDatagram(device.reply(_options.lineBreak), sender, senderPort) >= 0)
                ++sent;
            else
                failures.append(device.ip + u": "_s + socket.errorString());
        }
        err() << "request " << _requestCount << " from " << sender.toString() << ':' << senderPort << ": "
              << sent << " of " << _options.devices.size() << " replies sent";
        if (!failures.isEmpty())
            err() << " (" << failures.join(u"; "_s) << ')';
        err() << Qt::endl;
        if (!_options.countFile.isEmpty()) {
            const QString error =
                writeWholeFile(_options.countFile, QByteArray::number(_requestCount) + '\n');
            if (!error.isEmpty())
                err() << "device_simulator: " << error << Qt::endl;
        }
    }

    Options _options;
    QUdpSocket _listener;
    // Keyed by the device's address text. After start() returns, no entry is null.
    std::map<QString, std::unique_ptr<QUdpSocket>> _replySockets;
    std::vector<std::unique_ptr<QTcpServer>> _tcpServers;
    int _requestCount = 0;
    // Stays empty unless a destination file was asked for.
    std::map<QString, int> _requestsByDestination;
};

// Both limits are allowed values. Text that is no whole number is refused the same way as one out
// of range.
int parseNumber(const QCommandLineParser& parser, const QString& name, int minimum, int maximum) {
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        throw SimulatorUsageError(
            u"--%1 wants a whole number from %2 to %3"_s.arg(name).arg(minimum).arg(maximum));
    return value;
}

quint16 parsePort(const QString& text, const QString& name) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Checked before narrowing: 65536 would turn into 0 as a quint16, which means "any free port".
    if (!ok || value > 65535)
        throw SimulatorUsageError(u"--%1 wants a port from 0 to 65535, not \"%2\""_s.arg(name, text));
    return quint16(value);
}

Options parseOptions(const QCommandLineParser& parser) {
    Options options;
    options.listenAddress = QHostAddress(parser.value(u"listen-address"_s));
    // Text that is no address gives a null QHostAddress, which has no IPv4 protocol either, so
    // this one check refuses both nonsense and IPv6.
    if (options.listenAddress.protocol() != QAbstractSocket::IPv4Protocol)
        throw SimulatorUsageError(u"--listen-address wants an IPv4 address"_s);
    options.listenPort = parsePort(parser.value(u"listen-port"_s), u"listen-port"_s);

    const QStringList descriptions = parser.values(u"device"_s);
    // The second argument is the device's position in the list: 0 for the first, 1 for the next.
    for (const QString& description : descriptions)
        options.devices.append(parseDeviceDescription(description, int(options.devices.size())));

    GeneratedDevices generated;
    // With no device described at all, one plain device answers.
    generated.count = descriptions.isEmpty() && !parser.isSet(u"devices"_s) ? 1 : 0;
    // An explicit 0 is respected: without any described device the simulator then counts requests
    // but sends no reply.
    if (parser.isSet(u"devices"_s))
        generated.count = parseNumber(parser, u"devices"_s, 0, 1'000'000);
    for (const QString& text : parser.values(u"address"_s))
        generated.addresses.append(expandAddresses(text));
    if (generated.addresses.isEmpty())
        generated.addresses.append(u"127.0.0.1"_s);
    // The count must be settled before this and the next two options, as it is their upper limit:
    // with 3 generated devices, a value of 4 is refused.
    if (parser.isSet(u"zero-mac"_s))
        generated.zeroMacCount = parseNumber(parser, u"zero-mac"_s, 0, generated.count);
    if (parser.isSet(u"factory-mac"_s))
        generated.factoryMacCount = parseNumber(parser, u"factory-mac"_s, 0, generated.count);
    if (parser.isSet(u"duplicate-ip"_s))
        generated.sharedIpCount = parseNumber(parser, u"duplicate-ip"_s, 0, generated.count);
    // Generated devices continue the numbering of the described ones: after two described devices
    // the first generated one has index 2.
    generated.firstIndex = int(options.devices.size());
    options.devices.append(generateDevices(generated));

    if (parser.isSet(u"lf"_s))
        options.lineBreak = u"\n"_s;
    options.readyFile = parser.value(u"ready-file"_s);
    options.countFile = parser.value(u"count-file"_s);
    options.destinationFile = parser.value(u"destination-file"_s);
    // The upper limit is one day, 86,400,000 ms, which fits an int.
    if (parser.isSet(u"quit-after-ms"_s))
        options.quitAfterMs = parseNumber(parser, u"quit-after-ms"_s, 0, 24 * 3600 * 1000);
    for (const QString& port : parser.values(u"tcp-listen"_s))
        options.tcpPorts.append(parsePort(port, u"tcp-listen"_s));
    options.tcpOnDevices = parser.isSet(u"tcp-on-devices"_s);
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"device_simulator"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Answers discovery requests like one or many devices."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"listen-address"_s,
         u"Address the requests are heard on; default 0.0.0.0, and 255.255.255.255 hears broadcasts only."_s,
         u"address"_s, u"0.0.0.0"_s},
        {u"listen-port"_s,
         u"Port the requests are heard on; default %1, and 0 picks a free one."_s.arg(kDiscoveryPort),
         u"port"_s, QString::number(kDiscoveryPort)},
        {u"device"_s, u"One device: ip=,host=,mac=,model=,port=,fw=,hw=,lines= (2, 4, 5 or 6). Repeatable."_s,
         u"description"_s},
        {u"devices"_s, u"Generate N devices with distinct MACs, cycling through the catalogue models."_s,
         u"N"_s},
        {u"address"_s,
         u"Address (or range A-B) the generated devices answer from. Repeatable; default 127.0.0.1."_s,
         u"address"_s},
        {u"zero-mac"_s, u"The first K generated devices report 00:00:00:00:00:00."_s, u"K"_s},
        {u"factory-mac"_s, u"The K generated devices after the zero-MAC ones report the factory MAC."_s,
         u"K"_s},
        {u"duplicate-ip"_s, u"The first K generated devices share one address."_s, u"K"_s},
        {u"lf"_s, u"Break reply lines with \\n instead of \\r\\n."_s},
        {u"ready-file"_s, u"Written (with the bound ports) once every socket is bound."_s, u"path"_s},
        {u"count-file"_s, u"Rewritten after each request with the number of requests so far."_s, u"path"_s},
        {u"destination-file"_s,
         u"Rewritten after each request with one line per address the requests were sent to: the address "
         "and how many."_s,
         u"path"_s},
        {u"quit-after-ms"_s, u"Exit by itself after this many milliseconds."_s, u"ms"_s},
        {u"tcp-listen"_s, u"Accept and at once close TCP connections on this port. Repeatable."_s, u"port"_s},
        {u"tcp-on-devices"_s, u"Listen for TCP on every device address instead of 127.0.0.1."_s},
    });
    // Handles help and unknown options by ending the program itself. An unknown option therefore
    // exits with the parser's own code 1, not with kUsageExitCode.
    parser.process(app);

    Options options;
    try {
        options = parseOptions(parser);
    } catch (const SimulatorUsageError& error) {
        err() << "device_simulator: " << error.message() << Qt::endl;
        return kUsageExitCode;
    }

    // Copied now, because the options are moved into the simulator below and must not be read
    // afterwards.
    const QString readyFile = options.readyFile;
    const int quitAfterMs = options.quitAfterMs;
    const qsizetype deviceCount = options.devices.size();
    DeviceSimulator simulator(std::move(options));
    try {
        simulator.start();
    } catch (const SocketError& error) {
        err() << "device_simulator: " << error.message() << Qt::endl;
        return kStartExitCode;
    }
    // Written only after start() has returned, so whoever waits for the file can send at once: a
    // request that arrives before exec() waits in the bound socket.
    if (!readyFile.isEmpty()) {
        if (const QString error = writeWholeFile(readyFile, simulator.describeBoundPorts());
            !error.isEmpty()) {
            err() << "device_simulator: " << error << Qt::endl;
            return kStartExitCode;
        }
    }
    // Newlines become spaces to keep the ports on one log line.
    err() << "answering as " << deviceCount << " devices; "
          << simulator.describeBoundPorts().replace('\n', ' ') << Qt::endl;
    // The time runs from here, after all sockets are bound, not from the program's start.
    if (quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
    return app.exec();
}
