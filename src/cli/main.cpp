/*
 * Parses the arguments, then either reports a usage error or runs the request with the real
 * terminal, network adapters and connection probe.
 */
#include "cli/command_line.h"
#include "cli/console_program.h"
#include "cli/console_terminal.h"
#include "cli/exit_code.h"
#include "core/application_names.h"
#include "data/exports/device_list_export.h"

#include <QCoreApplication>
#include <QLocale>

#include <QCoro/QCoroTask>

#include <variant>

int main(int argc, char* argv[]) {
    // Must exist before arguments() is read and before the coroutine needs an event loop.
    QCoreApplication app(argc, argv);
    // The window's names, so that the saved devices are read from its store.
    QCoreApplication::setOrganizationName(kOrganisationName);
    QCoreApplication::setApplicationName(kApplicationName);
    ConsoleTerminal::prepare();

    // mid(1) drops the program's own name.
    const auto parsed = CommandLine::parse(QCoreApplication::arguments().mid(1));
    if (const auto* error = std::get_if<CommandLine::UsageError>(&parsed)) {
        ConsoleTerminal::writeErr(usageErrorText(error->message).toUtf8());
        return ExitCode::kUsage;
    }
    ConsoleEnvironment environment{
        .out = ConsoleTerminal::writeOut,
        .err = ConsoleTerminal::writeErr,
        .colour = ConsoleTerminal::stdoutTakesColour(),
        .csvSeparator = DeviceListExport::csvSeparator(QLocale()),
        .adapters = systemNetworkAdapters,
        .probe = canConnect,
    };
    // waitFor runs the event loop until the coroutine ends, so there is no exec(). std::get would
    // throw on a UsageError, but that case has returned above.
    return QCoro::waitFor(runConsole(std::get<CommandLine::Request>(parsed), std::move(environment)));
}
