#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows of text in columns aligned for a terminal: the titles, then one line per row, two blanks
// between columns, no blanks at the end of a line. Colour (bold titles, green and red states)
// only when asked for, which the program does only for a terminal.
class TextTable {
public:
    enum class Tone { Plain, Good, Bad };

    explicit TextTable(QStringList titles);

    void addRow(QStringList cells, QList<Tone> tones = {});
    bool isEmpty() const { return _rows.isEmpty(); }
    // Every line ends with a line feed.
    QString render(bool colour) const;

    // A text from a device or the store as a terminal may show it: its bidirectional controls
    // taken out as the window does, and every other control character (an escape sequence, a
    // line break) shown as U+FFFD, so that a name cannot move the cursor, recolour the terminal
    // or break a row.
    static QString terminalSafe(const QString& text);
    // The columns `text` takes on a terminal: combining marks take none.
    static qsizetype width(const QString& text);

private:
    QStringList _titles;
    QList<QStringList> _rows;
    QList<QList<Tone>> _tones;
};
