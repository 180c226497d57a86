/*
 * Writes raw bytes to the standard streams and decides whether output may be coloured. prepare is
 * meant to run before the first write, since it changes how Windows treats the bytes.
 */
#include "cli/console_terminal.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ConsoleTerminal {

namespace {
void write(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    // Flushed each time, so results and notes appear in the order they were written.
    std::fflush(stream);
}
} // namespace

void prepare() {
#ifdef Q_OS_WIN
    // In text mode Windows would turn each "\n" into "\r\n", altering bytes that are already
    // final.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
#endif
}

void writeOut(const QByteArray& bytes) {
    write(stdout, bytes);
}

void writeErr(const QByteArray& bytes) {
    write(stderr, bytes);
}

bool stdoutTakesColour() {
    if (qEnvironmentVariableIsSet("NO_COLOR") || qEnvironmentVariable("TERM") == QLatin1String("dumb"))
        return false;
#ifdef Q_OS_WIN
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails when output is a file or a pipe, which then gets no colour codes.
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

} // namespace ConsoleTerminal
