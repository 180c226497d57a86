/*
 * Turns a saved device's tested minutes into CSV bytes, built as one string and encoded once at
 * the end. Cell text goes through DeviceListExport::appendCell, so quoting and formula handling
 * match the device list, while separators and line ends are added here. The order of kTitles and
 * of the cells in each row must stay the same.
 */
#include "data/exports/reachability_history_export.h"

#include "data/exports/device_list_export.h"

#include <QDateTime>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace ReachabilityHistoryExport {

namespace {

const QStringList kTitles = {u"DISPOSITIVO"_s, u"ENDEREÇO IP"_s, u"PORTA"_s,
                             u"MINUTO"_s,      u"TESTES"_s,      u"FALHAS"_s,
                             u"MÍNIMO (ms)"_s, u"MÉDIA (ms)"_s,  u"MÁXIMO (ms)"_s};

// Milliseconds with one decimal, or an empty cell when nothing connected.
QString milliseconds(qint64 micros, QChar decimal) {
    // Only a negative value means nothing connected; 0 is a measurement and gives "0.0".
    if (micros < 0)
        return {};
    // 1234 microseconds become "1.2", then "1,2" with a decimal comma.
    QString text = QString::number(double(micros) / 1000.0, 'f', 1);
    text.replace(u'.', decimal);
    return text;
}

} // namespace

QString suggestedFileName(const QDate& date) {
    return u"zira_historico_"_s + date.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

QByteArray csv(const SavedEquipment& device, const ReachabilityTimeline& range, QChar separator,
               const QTimeZone& zone) {
    const QChar decimal = separator == u';' ? u',' : u'.';
    QString text;
    const auto appendLine = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += separator;
            DeviceListExport::appendCell(text, cells.at(i));
        }
        text += u"\r\n"_s;
    };
    appendLine(kTitles);
    // A range without minutes leaves the header line alone.
    for (const LatencyMinute& minute : range.minutes()) {
        appendLine({device.customName(), device.ip(), device.porta(),
                    QDateTime::fromMSecsSinceEpoch(minute.minuteMs, zone).toString(u"yyyy-MM-dd HH:mm"_s),
                    QString::number(minute.tests), QString::number(minute.failures),
                    milliseconds(minute.minMicros, decimal), milliseconds(minute.avgMicros(), decimal),
                    milliseconds(minute.maxMicros, decimal)});
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace ReachabilityHistoryExport
