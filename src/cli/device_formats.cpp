/*
 * Turns found and saved devices into the table, CSV and JSON that the console prints. The saved
 * table and CSV share savedTitles and savedCells, which must agree on the columns for the same
 * `checked`, while the JSON sets its fields itself. With `checked`, an entry that has no test
 * result is shown as offline in all three.
 */
#include "cli/device_formats.h"

#include "cli/text_table.h"
#include "core/json_text.h"
#include "data/exports/device_list_export.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace DeviceFormats {

namespace {

const QString kOnline = u"online"_s;
const QString kOffline = u"offline"_s;

// Same order as savedCells. savedTable also counts on exactly six columns standing before the
// state.
QStringList savedTitles(bool checked) {
    QStringList titles{u"GRUPO"_s, u"NOME"_s, u"ENDEREÇO IP"_s, u"PORTA"_s, u"ENDEREÇO MAC"_s, u"MODELO"_s};
    if (checked)
        titles << u"ESTADO"_s << u"CONEXÃO"_s;
    return titles;
}

// Fills in only the model of a temporary Device, to get the name from nomeModelo() instead of
// keeping a second mapping here.
QString modelName(const SavedEquipment& device) {
    return Device(DeviceFields{.modelo = device.modelo()}).nomeModelo();
}

QStringList savedCells(const SavedDeviceEntry& entry, bool checked) {
    const SavedEquipment& device = entry.device;
    QStringList cells{entry.groupName, device.customName(), device.ip(),
                      device.porta(),  device.mac(),        modelName(device)};
    if (checked) {
        // True only if entry.check holds a result, which is what allows it to be dereferenced
        // below. An online device whose time is still the default -1 gets an empty cell.
        const bool online = entry.check && entry.check->online;
        cells << (online ? kOnline : kOffline)
              << (online && entry.check->connectMicros >= 0 ? connectTimeText(entry.check->connectMicros)
                                                            : QString());
    }
    return cells;
}

} // namespace

QString connectTimeText(qint64 connectMicros) {
    // Adding 500 rounds to the nearest millisecond: 1499 gives 1 ms, 1500 gives 2 ms, and 499
    // gives 0, shown as "<1 ms".
    const qint64 ms = (connectMicros + 500) / 1000;
    return ms == 0 ? u"<1 ms"_s : u"%1 ms"_s.arg(ms);
}

QString foundTable(const QList<Device>& devices, bool colour) {
    TextTable table(DeviceListExport::columnTitles(devices));
    for (QStringList& cells : DeviceListExport::cellTexts(devices))
        table.addRow(std::move(cells));
    return table.render(colour);
}

QString savedTable(const QList<SavedDeviceEntry>& entries, bool checked, bool colour) {
    TextTable table(savedTitles(checked));
    for (const SavedDeviceEntry& entry : entries) {
        QList<TextTable::Tone> tones;
        if (checked) {
            // Six plain tones cover group to model, so the one appended next falls on the state.
            // The connect time gets none, which TextTable takes as plain.
            tones = QList<TextTable::Tone>(6, TextTable::Tone::Plain);
            tones.append(entry.check && entry.check->online ? TextTable::Tone::Good : TextTable::Tone::Bad);
        }
        table.addRow(savedCells(entry, checked), tones);
    }
    return table.render(colour);
}

QByteArray savedCsv(const QList<SavedDeviceEntry>& entries, bool checked, QChar separator) {
    QString text;
    const auto appendLine = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += separator;
            DeviceListExport::appendCell(text, cells.at(i));
        }
        text += u"\r\n"_s;
    };
    appendLine(savedTitles(checked));
    for (const SavedDeviceEntry& entry : entries)
        appendLine(savedCells(entry, checked));
    // The mark is joined as raw bytes after the conversion, and lets spreadsheets recognise the
    // text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray savedJson(const QList<SavedDeviceEntry>& entries, bool checked) {
    Json array = Json::array();
    for (const SavedDeviceEntry& entry : entries) {
        const SavedEquipment& device = entry.device;
        // An ordered_json object keeps its keys in the order they are set, so the order of these
        // assignments is the order in the output.
        Json object = Json::object();
        object["grupo"] = toUtf8String(entry.groupName);
        object["nome"] = toUtf8String(device.customName());
        object["ip"] = toUtf8String(device.ip());
        object["porta"] = toUtf8String(device.porta());
        object["mac"] = toUtf8String(device.mac());
        object["modelo"] = toUtf8String(device.modelo());
        object["nomeModelo"] = toUtf8String(modelName(device));
        if (checked) {
            const bool online = entry.check && entry.check->online;
            object["online"] = online;
            // With `checked` the key is present for each device, null when there is no time to
            // give. 12500 microseconds become 0.0125.
            if (online && entry.check->connectMicros >= 0)
                object["conexaoSegundos"] = double(entry.check->connectMicros) / 1e6;
            else
                object["conexaoSegundos"] = nullptr;
        }
        array.push_back(std::move(object));
    }
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    const std::string text = array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace DeviceFormats
