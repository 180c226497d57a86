/*
 * Carries out one parsed request: help and version are printed at once, a scan sends requests and
 * lists the replies, and a saved run reads the stored devices and may test them. Results go
 * through the environment's out function and notes or failures through err, except that a failed
 * saved run in Nagios format reports on out. Each path ends in an exit code, so a script can tell
 * an empty scan or an offline device from work that could not be done.
 */
#include "cli/console_program.h"

#include "build_settings.h"
#include "cli/console_saved.h"
#include "cli/console_scan.h"
#include "cli/console_texts.h"
#include "cli/device_formats.h"
#include "cli/exit_code.h"
#include "cli/monitoring_formats.h"
#include "core/preference_store.h"
#include "data/exports/device_list_export.h"
#include "domain/entities/address_range.h"
#include "domain/usecases/discover_devices.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

using namespace Qt::StringLiterals;
using CommandLine::Format;

namespace {

// Connection tests under way at once, as the window allows.
constexpr int kChecksInFlight = 256;

// Adds the program name and the line end, so callers pass bare text. Using err keeps notes out of
// redirected CSV or JSON.
void say(const ConsoleEnvironment& environment, const QString& text) {
    environment.err((ConsoleTexts::kProgramName + u": "_s + text + u'\n').toUtf8());
}

// Why the store's file cannot be read, or nothing when it can (or is the registry). A store the
// user never wrote is no error: it holds no devices.
std::optional<QString> storeFileProblem(const std::optional<QString>& path) {
    const auto opened =
        path ? std::make_unique<QSettings>(*path, QSettings::IniFormat) : std::make_unique<QSettings>();
    const QSettings& settings = *opened;
    const QFileInfo file(settings.fileName());
    // QSettings opens a missing INI file as an empty store without an error, so a path the user
    // gave is checked on disk first; otherwise a mistyped name would pass for a list with no
    // devices.
    if (path && !(file.isFile() && file.isReadable()))
        return ConsoleTexts::kStoreMissing.arg(*path);
    if (settings.status() == QSettings::FormatError)
        return ConsoleTexts::kStoreUnreadable.arg(settings.fileName(), u"o arquivo não é um INI válido"_s);
    if (settings.status() == QSettings::AccessError)
        return ConsoleTexts::kStoreUnreadable.arg(settings.fileName(), u"sem acesso ao arquivo"_s);
    return std::nullopt;
}

QCoro::Task<int> runScan(const CommandLine::Request& request, const ConsoleEnvironment& environment) {
    if (request.range) {
        // Read before the port is bound: a range that cannot be swept sends nothing.
        const AddressRangeParse parsed = parseAddressRanges(*request.range);
        if (!parsed.ranges) {
            say(environment, ConsoleTexts::kRangeRefused.arg(parsed.error));
            co_return ExitCode::kUsage;
        }
    }
    if (!request.adapters.isEmpty()) {
        // One unknown name refuses the whole scan, even when the others match, and the message
        // lists the names that exist.
        const QStringList unknown = unknownAdapterNames(environment.adapters(), request.adapters);
        if (!unknown.isEmpty()) {
            QStringList names;
            for (const NetworkAdapterDescription& adapter : environment.adapters())
                names.append(adapter.name);
            say(environment,
                ConsoleTexts::kUnknownAdapter.arg(unknown.join(u"\", \""_s), names.join(u", "_s)));
            co_return ExitCode::kUsage;
        }
    }
    const NetworkAdapterSource adapters = request.adapters.isEmpty()
                                              ? environment.adapters
                                              : adaptersNamed(environment.adapters, request.adapters);
    auto datasource = std::make_shared<DeviceUdpDatasourceImpl>(
        kDiscoveryPort, QHostAddress(QHostAddress::Broadcast), adapters);
    const ConsoleScanResult result = co_await scanOnce(std::move(datasource), kDiscoveryPort,
                                                       request.wait.value_or(DiscoverDevices::kScanWindow),
                                                       request.adapters, request.range);
    // A failure ends the run before any list is written. A missing adapter, below, is only a note:
    // the device list still decides the exit code.
    if (result.failure) {
        say(environment, ConsoleTexts::kPortUnavailable.arg(kDiscoveryPort).arg(*result.failure));
        co_return ExitCode::kUnreadable;
    }
    if (result.noAdapter)
        say(environment, ConsoleTexts::kNoAdapter);
    // CSV and JSON are written even when no device replied; only the table gives way to a note on
    // err.
    switch (request.format) {
    case Format::Csv:
        environment.out(DeviceListExport::csv(result.devices, environment.csvSeparator));
        break;
    case Format::Json:
        environment.out(DeviceListExport::json(result.devices));
        break;
    default:
        if (result.devices.isEmpty())
            say(environment, ConsoleTexts::kNothingFound);
        else
            environment.out(DeviceFormats::foundTable(result.devices, environment.colour).toUtf8());
        break;
    }
    co_return result.devices.isEmpty() ? ExitCode::kNegative : ExitCode::kDone;
}

QCoro::Task<int> runSaved(const CommandLine::Request& request, const ConsoleEnvironment& environment) {
    // The storage is opened only if the file passes this test. Either failure lands in the same
    // variable, so both are reported in one place below.
    std::optional<QString> failure = storeFileProblem(request.storePath);
    SavedDevicesRead read;
    if (!failure) {
        auto store = request.storePath ? std::make_shared<SettingsPreferenceStore>(*request.storePath)
                                       : std::make_shared<SettingsPreferenceStore>();
        read = co_await readSavedDevices(std::move(store));
        if (read.failure)
            failure = ConsoleTexts::kStoreUnreadable.arg(
                request.storePath.value_or(u"preferências do programa"_s), *read.failure);
    }
    if (failure) {
        // Nagios reads a plugin's status text from standard output, so the failure goes there as a
        // status line.
        if (request.format == Format::Nagios)
            environment.out((MonitoringFormats::nagiosUnknown(*failure).line + u'\n').toUtf8());
        else
            say(environment, *failure);
        co_return ExitCode::kUnreadable;
    }
    // A reference into read, which lives in this coroutine's frame: the tests write their results
    // into the same entries that the formatters receive.
    QList<SavedDeviceEntry>& entries = read.entries;
    if (request.check)
        co_await checkSavedDevices(entries, environment.probe, kChecksInFlight);
    // An entry without a result counts as offline, so the last return also asks for --check: a
    // plain listing must not end as negative. An empty list gives false.
    const bool someOffline = std::any_of(entries.cbegin(), entries.cend(), [](const SavedDeviceEntry& entry) {
        return !entry.check || !entry.check->online;
    });
    switch (request.format) {
    case Format::Prometheus:
        environment.out(MonitoringFormats::prometheus(entries));
        // Offline devices do not change this code, unlike for the table, CSV and JSON, which share
        // the last return.
        co_return ExitCode::kDone;
    case Format::Nagios: {
        const MonitoringFormats::NagiosResult result = MonitoringFormats::nagios(entries);
        environment.out((result.line + u'\n').toUtf8());
        co_return result.exitCode;
    }
    case Format::Csv:
        environment.out(DeviceFormats::savedCsv(entries, request.check, environment.csvSeparator));
        break;
    case Format::Json:
        environment.out(DeviceFormats::savedJson(entries, request.check));
        break;
    case Format::Table:
        if (entries.isEmpty())
            say(environment, ConsoleTexts::kNoSavedDevices);
        else
            environment.out(DeviceFormats::savedTable(entries, request.check, environment.colour).toUtf8());
        break;
    }
    co_return request.check&& someOffline ? ExitCode::kNegative : ExitCode::kDone;
}

} // namespace

QString usageErrorText(const QString& message) {
    return ConsoleTexts::kProgramName + u": "_s + message + u'\n' + ConsoleTexts::kUsage +
           u"Mais em: zira-scan --help\n"_s;
}

// Both arguments are taken by value because the runners hold references to them while suspended;
// this frame keeps them alive until the awaited runner ends.
QCoro::Task<int> runConsole(CommandLine::Request request, ConsoleEnvironment environment) {
    switch (request.command) {
    case CommandLine::Command::Help:
        environment.out((ConsoleTexts::kUsage + u'\n' + ConsoleTexts::kHelp).toUtf8());
        co_return ExitCode::kDone;
    case CommandLine::Command::Version:
        environment.out(u"zira-scan %1\n"_s.arg(QString::fromLatin1(ZIRA_VERSION)).toUtf8());
        co_return ExitCode::kDone;
    case CommandLine::Command::Saved:
        co_return co_await runSaved(request, environment);
    case CommandLine::Command::Scan:
        break;
    }
    co_return co_await runScan(request, environment);
}
