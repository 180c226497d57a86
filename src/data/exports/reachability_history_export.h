#pragma once

#include "domain/entities/reachability_timeline.h"
#include "domain/entities/saved_equipment.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTimeZone>

// A saved device's history as a spreadsheet: one line per minute in which it was tested, with
// the device named on every line so that several files can be pasted together. Written as
// "Exportar Lista" writes its CSV (UTF-8 with a byte-order mark, every cell quoted, CR LF, cells
// that a spreadsheet could take for a formula neutralised), with the times in `zone` and the
// milliseconds written with a decimal comma where the separator is ";".
namespace ReachabilityHistoryExport {

// "zira_historico_" and the local date, as 2025-03-07, with the CSV extension.
QString suggestedFileName(const QDate& date);

QByteArray csv(const SavedEquipment& device, const ReachabilityTimeline& range, QChar separator,
               const QTimeZone& zone);

} // namespace ReachabilityHistoryExport
