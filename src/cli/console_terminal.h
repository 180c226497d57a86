#pragma once

#include <QByteArray>

// The console program's standard streams, the same on every system.
namespace ConsoleTerminal {

// Bytes go out as they are (no CR added before LF on Windows, so a CSV keeps its CR LF), and a
// Windows console shows them as UTF-8.
void prepare();
void writeOut(const QByteArray& bytes);
void writeErr(const QByteArray& bytes);
// Whether stdout is a terminal that takes colour: not a pipe or a file, not TERM=dumb, no
// NO_COLOR, and on Windows a console that accepts escape sequences.
bool stdoutTakesColour();

} // namespace ConsoleTerminal
