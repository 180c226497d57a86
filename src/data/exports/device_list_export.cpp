/*
 * Turns a list of devices into table texts, a CSV file or a JSON file, and settles the file's
 * name, type and separator. The table and the CSV share their columns through columnsFor, so a
 * column added to tableColumns shows in both, while the JSON names its keys by itself. Only the
 * CSV passes its values through appendCell, which blanks placeholders, guards against formulas and
 * quotes.
 */
#include "data/exports/device_list_export.h"

#include "core/json_text.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace DeviceListExport {

namespace {

const QString kCsvExtension = u"csv"_s;
const QString kJsonExtension = u"json"_s;

struct Column {
    QString title;
    QString (*value)(const Device&);
};

// Our adapter a reply came in by, and our address there, as the details dialog writes them.
QString adapterText(const Device& device) {
    const QString& name = device.adapterName();
    const QString& address = device.localAddress();
    if (name.isEmpty() || address.isEmpty())
        return name.isEmpty() ? address : name;
    return name + u" ("_s + address + u')';
}

bool hasAdapter(const Device& device) {
    return !device.adapterName().isEmpty() || !device.localAddress().isEmpty();
}

// Built on the first call and shared from then on; columnsFor appends to a copy, so the adapter's
// column never stays in this list.
const QList<Column>& tableColumns() {
    static const QList<Column> all{
        {u"HOST"_s, [](const Device& d) { return d.host(); }},
        {u"ENDEREÇO MAC"_s, [](const Device& d) { return d.mac(); }},
        {u"ENDEREÇO IP"_s, [](const Device& d) { return d.ip(); }},
        {u"PORTA"_s, [](const Device& d) { return d.porta(); }},
        {u"ZIRA OS"_s, [](const Device& d) { return d.ziraOs(); }},
        {u"HARDWARE"_s, [](const Device& d) { return d.hardware(); }},
        {u"MODELO"_s, [](const Device& d) { return d.nomeModelo(); }},
    };
    return all;
}

const Column kAdapterColumn{u"ADAPTADOR"_s, &adapterText};

// The adapter's column only where some device of the list has one: a scan over a single network
// would otherwise hand over a column that is empty all the way down.
QList<Column> columnsFor(const QList<Device>& devices) {
    QList<Column> list = tableColumns();
    if (std::any_of(devices.cbegin(), devices.cend(), hasAdapter))
        list.append(kAdapterColumn);
    return list;
}

} // namespace

// Every cell is quoted, so separators and line breaks inside a value do no harm, and inner quotes
// are doubled: a"b becomes "a""b". The placeholder is compared first, while the value is still as
// the device gave it.
void appendCell(QString& line, const QString& value) {
    QString cell = value == kPlaceholder ? QString() : neutralisedCell(value);
    cell.replace(u'"', u"\"\""_s);
    line += u'"' + cell + u'"';
}

const QList<FileTypeFilter>& fileTypes() {
    static const QList<FileTypeFilter> types{{u"Planilha CSV"_s, kCsvExtension},
                                             {u"Arquivo JSON"_s, kJsonExtension}};
    return types;
}

// The index is a position in fileTypes, so the two must keep the same order. Every index but 1
// means CSV, -1 included.
Format formatOfType(int typeIndex) {
    return typeIndex == 1 ? Format::Json : Format::Csv;
}

// Year, month and day in this order make the names sort by date. The extension is that of the
// first entry in fileTypes.
QString suggestedFileName(const QDate& date) {
    return u"zira_scan_"_s + date.toString(u"yyyy-MM-dd"_s) + u'.' + kCsvExtension;
}

// Swaps only the other format's extension and adds one only where there is none. For CSV,
// "lista.JSON" and "lista" both become "lista.csv", while "lista.txt" and "lista." stay as typed.
QString pathForFormat(const QString& path, Format format) {
    const QString wanted = format == Format::Csv ? kCsvExtension : kJsonExtension;
    const QString other = format == Format::Csv ? kJsonExtension : kCsvExtension;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(other, Qt::CaseInsensitive) == 0)
        return path.left(path.size() - suffix.size()) + wanted;
    if (suffix.isEmpty() && !path.endsWith(u'.'))
        return path + u'.' + wanted;
    return path;
}

QChar csvSeparator(const QLocale& locale) {
    // Where the comma is the decimal mark, spreadsheets expect the semicolon between fields.
    return locale.decimalPoint() == u","_s ? u';' : u',';
}

// The titles depend on the devices, so pass the same list here and to cellTexts; otherwise one may
// have the adapter's column and the other not.
QStringList columnTitles(const QList<Device>& devices) {
    QStringList titles;
    for (const Column& column : columnsFor(devices))
        titles.append(column.title);
    return titles;
}

QList<QStringList> cellTexts(const QList<Device>& devices) {
    const QList<Column> columns = columnsFor(devices);
    QList<QStringList> rows;
    rows.reserve(devices.size());
    for (const Device& device : devices) {
        QStringList cells;
        // The values go out as the devices give them, with neither the placeholder blanked nor an
        // apostrophe added.
        for (const Column& column : columns)
            cells.append(column.value(device));
        rows.append(std::move(cells));
    }
    return rows;
}

// A spreadsheet may take a cell that begins with one of these characters for a formula; the
// apostrophe in front makes it text, so =1+1 becomes '=1+1. Quoting alone would not do, as the
// quotes are removed on import.
QString neutralisedCell(const QString& value) {
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
        return u'\'' + value;
    return value;
}

// The title row is written even for an empty list, and each row, the last included, ends in CR LF.
QByteArray csv(const QList<Device>& devices, QChar separator) {
    const QList<Column> columns = columnsFor(devices);
    QString text;
    const auto endLine = [&text] { text += u"\r\n"_s; };
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            text += separator;
        appendCell(text, columns.at(i).title);
    }
    endLine();
    for (const Device& device : devices) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += separator;
            appendCell(text, columns.at(i).value(device));
        }
        endLine();
    }
    // The byte order mark tells spreadsheets that the text is UTF-8; without it accented titles
    // such as "ENDEREÇO" may be misread.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// The ordered JSON type keeps the keys as inserted here. The two adapter keys are left out
// separately when empty, so a reader must not count on them. An empty list gives an empty array.
QByteArray json(const QList<Device>& devices) {
    Json array = Json::array();
    for (const Device& device : devices) {
        Json object = Json::object();
        object["host"] = toUtf8String(device.host());
        object["mac"] = toUtf8String(device.mac());
        object["ip"] = toUtf8String(device.ip());
        object["porta"] = toUtf8String(device.porta());
        object["ziraOs"] = toUtf8String(device.ziraOs());
        object["hardware"] = toUtf8String(device.hardware());
        object["modelo"] = toUtf8String(device.modelo());
        object["nomeModelo"] = toUtf8String(device.nomeModelo());
        if (!device.adapterName().isEmpty())
            object["adaptador"] = toUtf8String(device.adapterName());
        if (!device.localAddress().isEmpty())
            object["enderecoLocal"] = toUtf8String(device.localAddress());
        array.push_back(std::move(object));
    }
    // Indents by two spaces and keeps accented letters unescaped. Invalid UTF-8 is replaced, where
    // the default handler would throw and lose the whole export.
    const std::string text = array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace DeviceListExport
