#include "presentation/app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString kServerNamePrefix = u"ZiraDeviceDiscovery-"_s;
// Long enough that two users never meet, short enough for a socket path on Linux.
constexpr qsizetype kUserKeyLength = 16;
const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
// The running copy answers the connection from its event loop; a copy that does not within this
// time is hung, and waiting longer would only delay this start's end.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;

QString userKey() {
    // The home folder tells users apart on every platform; the account name is added for systems
    // where two accounts share one.
    const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    const QByteArray digest =
        QCryptographicHash::hash((QDir::homePath() + u'\n' + user).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(kUserKeyLength));
}

} // namespace

QString SingleInstance::userServerName() {
    return kServerNamePrefix + userKey();
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , _serverName(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const {
    return _server && _server->isListening();
}

bool SingleInstance::claim() {
    if (isListening())
        return true;
    if (_askRunningCopy())
        return false;
    if (_listen())
        return true;
    // Another start may have begun listening since the first try.
    if (_askRunningCopy())
        return false;
    // Nobody answers under the name, yet it is taken: a crashed copy's socket file on Linux.
    QLocalServer::removeServer(_serverName);
    return _listen();
}

bool SingleInstance::_askRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(_serverName);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
#ifdef Q_OS_WIN
    // Windows lets only the program the user is working with bring a window to the front; this
    // start is that program, and hands the right on to the running copy.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    socket.write(kActivateRequest);
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
}

bool SingleInstance::_listen() {
    delete _server;
    _server = new QLocalServer(this);
    // Only the same user may connect.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _readRequest(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The request may have come in with the connection, before readyRead was connected.
            _readRequest(socket);
        }
    });
    return _server->listen(_serverName);
}

void SingleInstance::_readRequest(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // Anything longer than the one request is not ours: drop it rather than keep it.
        if (socket->bytesAvailable() > kActivateRequest.size())
            socket->abort();
        return;
    }
    if (socket->readLine(kActivateRequest.size() + 1) == kActivateRequest)
        emit activationRequested();
    socket->disconnectFromServer();
}
