#pragma once

#include "cli/command_line.h"
#include "core/tcp_probe.h"
#include "data/datasources/network_adapters.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// What the console program talks to, handed in so that its parts stay testable.
struct ConsoleEnvironment {
    std::function<void(const QByteArray&)> out;
    std::function<void(const QByteArray&)> err;
    bool colour = false; // stdout is a terminal that takes colour
    QChar csvSeparator = u',';
    NetworkAdapterSource adapters;
    ConnectionProbe probe;
};

// Runs one request to its end and returns the exit code (ExitCode).
QCoro::Task<int> runConsole(CommandLine::Request request, ConsoleEnvironment environment);

// The usage error's message, the usage line and where help is, for stderr.
QString usageErrorText(const QString& message);
