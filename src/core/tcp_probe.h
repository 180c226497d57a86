#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// Whether a TCP connection to host:port can be opened within `timeout`, name lookup included.
// A connection that opens is closed at once, without sending anything. Never throws.
QCoro::Task<bool> canConnect(QString host, quint16 port, std::chrono::milliseconds timeout);

// How a reachability test opens its connection; tests hand in a stand-in.
using ConnectionProbe =
    std::function<QCoro::Task<bool>(QString host, quint16 port, std::chrono::milliseconds timeout)>;
