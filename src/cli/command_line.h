#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <variant>

// What the console program was asked to do, read from its arguments alone: no file, network or
// terminal is touched here, so every case can be checked as a table.
namespace CommandLine {

enum class Command { Scan, Saved, Help, Version };
enum class Format { Table, Csv, Json, Prometheus, Nagios };

struct Request {
    Command command = Command::Scan;
    Format format = Format::Table;
    // Only the replies that came in by these adapters, and the request pinned to them alone;
    // empty: every adapter.
    QStringList adapters{};
    // How long replies are awaited after the requests; empty: as long as the window waits.
    std::optional<std::chrono::milliseconds> wait{};
    // The addresses of a range sweep, as given.
    std::optional<QString> range{};
    // `saved`: test each device once.
    bool check = false;
    // `saved`: an INI file to read instead of the user's own store.
    std::optional<QString> storePath{};

    bool operator==(const Request&) const = default;
};

// A usage error: what was wrong, naming the argument, in Portuguese.
struct UsageError {
    QString message;
    bool operator==(const UsageError&) const = default;
};

// The longest wait accepted: a scan longer than this is a mistake, not a wish.
inline constexpr std::chrono::seconds kMaxWait{600};

// `arguments` without the program's own name.
std::variant<Request, UsageError> parse(const QStringList& arguments);

// The name of a format as written on the command line.
QString formatName(Format format);

} // namespace CommandLine
