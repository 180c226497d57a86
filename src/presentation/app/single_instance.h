#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One program per user: two copies would watch the same devices and write the same files. The
// first start listens on a local socket (a named pipe on Windows) under a name of the user's;
// a later start finds it there, asks it to bring its window to the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // The name for the user who runs the program, the same for every start of theirs and unlike
    // any other user's: the local socket's folder is shared by every user on Linux, and named
    // pipes are shared by the whole machine on Windows.
    static QString userServerName();

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other copy answers under the name: this one listens from then on and hears of
    // every later start. False when one answers: it has been asked to come to the front, and
    // this start should end. A name left behind by a copy that crashed is taken over.
    bool claim();
    bool isListening() const;

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    bool _askRunningCopy();
    bool _listen();
    void _readRequest(QLocalSocket* socket);

    QString _serverName;
    QLocalServer* _server = nullptr;
};
