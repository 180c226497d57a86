/*
 * Turns a list of devices into the bytes of a CSV or JSON file and settles the name and type that
 * file gets; writing it is left to the caller. An index into fileTypes becomes a Format through
 * formatOfType, and pathForFormat fits the chosen path to it. The CSV header, its cells and
 * columnTitles all come from one column table, so they stay in step. The JSON keys are listed
 * separately, so a new field has to be added in both places.
 */
#include "presentation/controllers/device_list_export.h"

#include "core/json_text.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace DeviceListExport {

namespace {

const QString kCsvExtension = u"csv"_s;
const QString kJsonExtension = u"json"_s;

struct Column {
    QString title;
    // A plain function pointer: the lambdas in the table can capture nothing.
    QString (*value)(const Device&);
};

// The adapter a reply came through, for records that carry one.
template <typename D> constexpr bool kRecordsAdapter = requires(const D& device) { device.adapter(); };

// Has to be a template: only there does the compiler drop the untaken branch, so that a Device
// without adapter() still compiles.
template <typename D> QString adapterOf(const D& device) {
    if constexpr (kRecordsAdapter<D>)
        return QString(device.adapter());
    else
        return {};
}

const QList<Column>& columns() {
    static const QList<Column> all = [] {
        QList<Column> list{
            {u"HOST"_s, [](const Device& d) { return d.host(); }},
            {u"ENDEREÇO MAC"_s, [](const Device& d) { return d.mac(); }},
            {u"ENDEREÇO IP"_s, [](const Device& d) { return d.ip(); }},
            {u"PORTA"_s, [](const Device& d) { return d.porta(); }},
            {u"ZIRA OS"_s, [](const Device& d) { return d.ziraOs(); }},
            {u"HARDWARE"_s, [](const Device& d) { return d.hardware(); }},
            {u"MODELO"_s, [](const Device& d) { return d.nomeModelo(); }},
        };
        // This function is no template, so the lambda is compiled even when the condition is
        // false; it goes through adapterOf instead of calling adapter() itself.
        if constexpr (kRecordsAdapter<Device>)
            list.append({u"ADAPTADOR"_s, [](const Device& d) { return adapterOf(d); }});
        return list;
    }();
    return all;
}

// Each cell is quoted, so separators and line breaks inside a value do no harm, and inner quotes
// are doubled: Sala "A" becomes "Sala ""A""". The placeholder for a missing value becomes an empty
// cell.
void appendCell(QString& line, const QString& value) {
    QString cell = value == kPlaceholder ? QString() : neutralisedCell(value);
    cell.replace(u'"', u"\"\""_s);
    line += u'"' + cell + u'"';
}

} // namespace

// The order matters: formatOfType reads positions in this list, with JSON at 1.
const QList<FileTypeFilter>& fileTypes() {
    static const QList<FileTypeFilter> types{{u"Planilha CSV"_s, kCsvExtension}, {u"Arquivo JSON"_s, kJsonExtension}};
    return types;
}

// An index other than 1, a negative one included, means CSV.
Format formatOfType(int typeIndex) {
    return typeIndex == 1 ? Format::Json : Format::Csv;
}

QString suggestedFileName(const QDate& date) {
    return u"zira_scan_"_s + date.toString(u"yyyy-MM-dd"_s) + u'.' + kCsvExtension;
}

// Swaps the extension only when it is the other format's, in any case: for CSV, lista.JSON becomes
// lista.csv and lista becomes lista.csv. Another extension, as in lista.txt, or a closing dot is
// kept as the user typed it.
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

// Where the comma marks decimals, spreadsheets expect a semicolon between the cells.
QChar csvSeparator(const QLocale& locale) {
    return locale.decimalPoint() == u","_s ? u';' : u',';
}

const QStringList& columnTitles() {
    static const QStringList titles = [] {
        QStringList list;
        for (const Column& column : columns())
            list.append(column.title);
        return list;
    }();
    return titles;
}

// A spreadsheet may run a cell that starts with one of these characters as a formula; the
// apostrophe makes it text, so =1+1 becomes '=1+1. Only the CSV uses this: JSON keeps the value
// unchanged.
QString neutralisedCell(const QString& value) {
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
        return u'\'' + value;
    return value;
}

// An empty list still gives the header row.
QByteArray csv(const QList<Device>& devices, QChar separator) {
    QString text;
    const auto endLine = [&text] { text += u"\r\n"_s; };
    for (qsizetype i = 0; i < columns().size(); ++i) {
        if (i > 0)
            text += separator;
        appendCell(text, columns().at(i).title);
    }
    endLine();
    for (const Device& device : devices) {
        for (qsizetype i = 0; i < columns().size(); ++i) {
            if (i > 0)
                text += separator;
            appendCell(text, columns().at(i).value(device));
        }
        endLine();
    }
    // The UTF-8 byte order mark lets spreadsheets recognise the encoding, without which accented
    // titles could come out garbled.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Keys keep the order of insertion, since Json is the ordered kind. Placeholders are written as
// they stand, and an empty list gives an empty array.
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
        if constexpr (kRecordsAdapter<Device>)
            object["adaptador"] = toUtf8String(adapterOf(device));
        array.push_back(std::move(object));
    }
    // Indents by two spaces and leaves accents unescaped; invalid UTF-8 is replaced, where the
    // default handler would throw.
    const std::string text = array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace DeviceListExport
