/*
 * Writes the saved devices' test results as Prometheus metrics or as one Nagios status line with
 * its exit code. Both go through isOnline, so an entry without a result counts as offline. Names
 * come from the store, so each format escapes or replaces the characters that have a meaning in
 * its syntax before they go in.
 */
#include "cli/monitoring_formats.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace MonitoringFormats {

namespace {

const QString kUpHelp = u"# HELP zira_device_up Whether the saved device accepted a TCP connection on its "
                        u"web port (1) or not (0).\n"
                        "# TYPE zira_device_up gauge\n"_s;
const QString kConnectHelp =
    u"# HELP zira_device_connect_seconds How long the saved device took to accept the "
    "TCP connection, in seconds.\n"
    "# TYPE zira_device_connect_seconds gauge\n"_s;
// Devices named in the status line at most; the rest are counted.
constexpr qsizetype kMaxNamedOffline = 10;

// The four values go in with one arg call, so a "%2" inside a name stays as it is instead of being
// filled in.
QString labels(const SavedDeviceEntry& entry) {
    return u"{group=\"%1\",name=\"%2\",ip=\"%3\",port=\"%4\"}"_s.arg(
        prometheusLabelValue(entry.groupName), prometheusLabelValue(entry.device.customName()),
        prometheusLabelValue(entry.device.ip()), prometheusLabelValue(entry.device.porta()));
}

bool isOnline(const SavedDeviceEntry& entry) {
    return entry.check && entry.check->online;
}

// Six decimals keep every microsecond, and 'f' rules out an exponent: 12345 gives "0.012345".
// QString::number writes a point whatever the locale.
QString seconds(qint64 micros) {
    return QString::number(double(micros) / 1e6, 'f', 6);
}

// Text for the one status line: no line break or other control character, and no "|", which
// starts the performance data.
QString lineSafe(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'|' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return safe;
}

// A performance data label: quoted, its own quotes doubled, no "=" (which ends the label).
QString perfLabel(const QString& text) {
    // The name d'água=1 in group Loja becomes 'Loja/d''água_1'.
    QString label = lineSafe(text);
    label.replace(u'=', u'_');
    label.replace(u"'"_s, u"''"_s);
    return u'\'' + label + u'\'';
}

QString deviceName(const SavedDeviceEntry& entry) {
    return lineSafe(entry.device.customName()) + u" ("_s + lineSafe(entry.device.ip()) + u')';
}

} // namespace

QString prometheusLabelValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    // One pass over the input, so a backslash added as an escape is not escaped again.
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += u"\\\\"_s;
        else if (c == u'"')
            escaped += u"\\\""_s;
        else if (c == u'\n')
            escaped += u"\\n"_s;
        else
            escaped += c;
    }
    return escaped;
}

QByteArray prometheus(const QList<SavedDeviceEntry>& entries) {
    QString text = kUpHelp;
    for (const SavedDeviceEntry& entry : entries)
        text += u"zira_device_up"_s + labels(entry) + (isOnline(entry) ? u" 1\n"_s : u" 0\n"_s);
    text += kConnectHelp;
    // A second loop, because the format wants all the lines of one metric together. Devices
    // without a time are left out rather than given a zero.
    for (const SavedDeviceEntry& entry : entries) {
        if (isOnline(entry) && entry.check->connectMicros >= 0)
            text += u"zira_device_connect_seconds"_s + labels(entry) + u' ' +
                    seconds(entry.check->connectMicros) + u'\n';
    }
    return text.toUtf8();
}

NagiosResult nagios(const QList<SavedDeviceEntry>& entries) {
    // Without this, an empty list would have no device offline and be reported as OK.
    if (entries.isEmpty())
        return nagiosUnknown(u"nenhum dispositivo salvo"_s);
    QStringList offline;
    qsizetype offlineCount = 0;
    QString perfData;
    for (const SavedDeviceEntry& entry : entries) {
        if (!isOnline(entry)) {
            // Counts each offline device but keeps only the first ten names.
            if (++offlineCount <= kMaxNamedOffline)
                offline.append(deviceName(entry));
            continue;
        }
        if (entry.check->connectMicros >= 0)
            perfData += u' ' + perfLabel(entry.groupName + u'/' + entry.device.customName()) + u'=' +
                        seconds(entry.check->connectMicros) + u"s;;;0"_s;
    }
    const qsizetype total = entries.size();
    // After each value come the warning, critical, minimum and maximum fields. With 2 of 5 offline
    // this gives "online=3;;;0;5 offline=2;;1;0;5".
    const QString counts =
        u"online=%1;;;0;%3 offline=%2;;1;0;%3"_s.arg(total - offlineCount).arg(offlineCount).arg(total);
    if (offlineCount == 0)
        return {u"ZIRA OK - %1 de %1 dispositivos online | "_s.arg(total) + counts + perfData, kNagiosOk};
    QString named = offline.join(u", "_s);
    // With 12 offline, ten are named and " e mais 2" follows.
    if (offlineCount > offline.size())
        named += u" e mais %1"_s.arg(offlineCount - offline.size());
    // The names are filled in last, so a "%1" within one is not replaced by a later arg. The
    // performance data is joined with + for the same reason.
    return {
        u"ZIRA CRITICAL - %1 de %2 dispositivos offline: %3 | "_s.arg(offlineCount).arg(total).arg(named) +
            counts + perfData,
        kNagiosCritical};
}

NagiosResult nagiosUnknown(const QString& reason) {
    return {u"ZIRA UNKNOWN - "_s + lineSafe(reason), kNagiosUnknown};
}

} // namespace MonitoringFormats
