/*
 * Collects rows and lays them out in columns as wide as their widest cell. addRow cleans the cells
 * on the way in, and render measures every row before it writes the first line. Colour codes stay
 * out of the measuring, so coloured and plain output align alike.
 */
#include "cli/text_table.h"

#include "core/display_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kGap = u"  "_s;
const QString kBold = u"\x1b[1m"_s;
const QString kGreen = u"\x1b[32m"_s;
const QString kRed = u"\x1b[31m"_s;
const QString kReset = u"\x1b[0m"_s;
constexpr char16_t kReplacement = 0xFFFD;

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}
} // namespace

TextTable::TextTable(QStringList titles)
    : _titles(std::move(titles)) {}

// Appends to both lists even when there are no tones, since render reads them by the same row
// index.
void TextTable::addRow(QStringList cells, QList<Tone> tones) {
    for (QString& cell : cells)
        cell = terminalSafe(cell);
    _rows.append(std::move(cells));
    _tones.append(std::move(tones));
}

QString TextTable::terminalSafe(const QString& text) {
    QString shown = displayText(text);
    for (QChar& c : shown) {
        if (isControl(c.unicode()))
            c = QChar(kReplacement);
    }
    return shown;
}

qsizetype TextTable::width(const QString& text) {
    qsizetype columns = 0;
    // Works on code points, so a surrogate pair counts once, and "e" followed by a combining acute
    // takes one column.
    for (const char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing &&
            category != QChar::Other_Format)
            ++columns;
    }
    return columns;
}

QString TextTable::render(bool colour) const {
    QList<qsizetype> widths(_titles.size(), 0);
    for (qsizetype column = 0; column < _titles.size(); ++column)
        widths[column] = width(_titles.at(column));
    for (const QStringList& row : _rows) {
        // Cells beyond the last title are neither measured nor printed; a short row is filled up
        // with empty cells.
        for (qsizetype column = 0; column < std::min(row.size(), widths.size()); ++column)
            widths[column] = std::max(widths[column], width(row.at(column)));
    }
    const auto line = [&](const QStringList& cells, const QList<Tone>& tones, bool titles) {
        QString text;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const QString cell = column < cells.size() ? cells.at(column) : QString();
            const bool last = column + 1 == widths.size();
            const Tone tone = column < tones.size() ? tones.at(column) : Tone::Plain;
            QString start;
            if (colour && titles)
                start = kBold;
            else if (colour && tone != Tone::Plain)
                start = tone == Tone::Good ? kGreen : kRed;
            text += start + cell + (start.isEmpty() ? QString() : kReset);
            // Pads by the bare cell's width, as the codes in `start` take no room on screen:
            // "Loja" in a column of 6 gets two blanks, then the gap.
            if (!last)
                text += QString(widths.at(column) - width(cell), u' ') + kGap;
        }
        // When the last cells are empty, the padding of the columns before them would otherwise
        // end the line.
        while (text.endsWith(u' '))
            text.chop(1);
        return text + u'\n';
    };
    QString all = line(_titles, {}, true);
    for (qsizetype row = 0; row < _rows.size(); ++row)
        all += line(_rows.at(row), _tones.at(row), false);
    return all;
}
