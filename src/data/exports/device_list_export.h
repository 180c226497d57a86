#pragma once

#include "core/file_dialogs.h"
#include "domain/entities/device.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The list of found devices as a file to hand over: CSV for spreadsheets, or JSON for programs.
// Both hold the columns of the table, then the model's name, then our network adapter the reply
// came in by, where one is known.
namespace DeviceListExport {

enum class Format { Csv, Json };

// What the save dialog offers, CSV first.
const QList<FileTypeFilter>& fileTypes();
Format formatOfType(int typeIndex);

// "zira_scan_" and the local date, as 2025-03-07, with the CSV extension.
QString suggestedFileName(const QDate& date);
// The path as chosen, except that a name without an extension, or with the other format's,
// gets the chosen format's: the suggested name ends in .csv even when JSON is chosen.
QString pathForFormat(const QString& path, Format format);

// ";" where the locale writes decimals with a comma (spreadsheets there split on ";"), else ",".
QChar csvSeparator(const QLocale& locale);

// The titles of the CSV columns for `devices`: those of the table's header, "MODELO", and
// "ADAPTADOR" when any of the devices came in by a known adapter.
QStringList columnTitles(const QList<Device>& devices);

// The texts of each device's cells under those titles, as the device holds them ("---" kept):
// what the console's table shows.
QList<QStringList> cellTexts(const QList<Device>& devices);

// UTF-8 with a byte-order mark, one header line, one line per device, lines ending in CR LF.
// Every cell is quoted, quotes doubled, line breaks kept inside the quotes. A cell that a
// spreadsheet could take for a formula (beginning with =, +, -, @, a tab or a carriage return)
// gets a leading apostrophe, so it is shown as the text it is and never evaluated. A value the
// device did not send ("---") is an empty cell.
QByteArray csv(const QList<Device>& devices, QChar separator);
// One cell's text before quoting, formula prefixes neutralised.
QString neutralisedCell(const QString& value);
// Appends one cell as the CSV writer does: neutralised, quoted, quotes doubled, "---" empty.
void appendCell(QString& line, const QString& value);

// An array of one object per device, indented by two spaces, UTF-8 without a byte-order mark.
// The values are the device's own texts, "---" included; "adaptador" and "enderecoLocal" (our
// adapter and our address on it) only where they are known.
QByteArray json(const QList<Device>& devices);

} // namespace DeviceListExport
