#pragma once

#include "cli/saved_device_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The saved devices' test results for the monitoring systems a site already runs.
namespace MonitoringFormats {

// The Prometheus text exposition format, for the textfile collector of a node or Windows
// exporter: zira_device_up (1 online, 0 offline) for every device and
// zira_device_connect_seconds for those that answered, each labelled with group, name, ip and
// port, each family with its HELP and TYPE lines. Label values escape backslash, double quote and
// line feed as the format asks; the text is UTF-8 and every line ends in a line feed.
QByteArray prometheus(const QList<SavedDeviceEntry>& entries);
// A label value as the exposition format writes it between its quotes.
QString prometheusLabelValue(const QString& value);

// A plugin's result: its one line of output and its exit code.
struct NagiosResult {
    QString line;
    int exitCode = 0;
};
inline constexpr int kNagiosOk = 0;
inline constexpr int kNagiosCritical = 2;
inline constexpr int kNagiosUnknown = 3;

// "ZIRA OK - ..." when every device answered, "ZIRA CRITICAL - ..." naming those that did not,
// "ZIRA UNKNOWN - ..." when there is nothing to test; then "|" and the performance data: the
// counts online and offline and each answering device's connect time in seconds.
NagiosResult nagios(const QList<SavedDeviceEntry>& entries);
// The plugin's line when the saved devices could not be read at all.
NagiosResult nagiosUnknown(const QString& reason);

} // namespace MonitoringFormats
