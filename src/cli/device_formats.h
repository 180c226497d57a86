#pragma once

#include "cli/saved_device_entry.h"
#include "domain/entities/device.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The console's own views of devices. The found devices' CSV and JSON are "Exportar Lista"'s
// (data/exports/device_list_export.h); these are the terminal's table and the saved devices'
// lists.
namespace DeviceFormats {

// The found devices under the titles of the window's table, aligned.
QString foundTable(const QList<Device>& devices, bool colour);

// The saved devices: group, name, address, port, MAC address, model, and with `checked` the
// state and connect time.
QString savedTable(const QList<SavedDeviceEntry>& entries, bool checked, bool colour);
// The same columns, written as "Exportar Lista" writes its CSV: byte-order mark, every cell
// quoted, formula prefixes neutralised, "---" empty, lines ending in CR LF.
QByteArray savedCsv(const QList<SavedDeviceEntry>& entries, bool checked, QChar separator);
// An array of one object per device, indented by two spaces, UTF-8 without a byte-order mark.
QByteArray savedJson(const QList<SavedDeviceEntry>& entries, bool checked);

// "12 ms", or "<1 ms", as the window shows a connect time.
QString connectTimeText(qint64 connectMicros);

} // namespace DeviceFormats
