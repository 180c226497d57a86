/*
 * Turns the arguments into either a complete request or the first usage error met. An optional
 * command word is taken first, then one left-to-right pass consumes the options. Options are
 * weighed against the command only after that pass, so their order does not matter there. Help and
 * version end the pass at once, and whatever follows them is not looked at.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace CommandLine {

namespace {

const QString kScan = u"scan"_s;
const QString kSaved = u"saved"_s;

// Both lookups walk this one table, so a new format needs a row here to be accepted and to be
// named in messages.
const QList<std::pair<QString, Format>>& formats() {
    static const QList<std::pair<QString, Format>> all{{u"table"_s, Format::Table},
                                                       {u"csv"_s, Format::Csv},
                                                       {u"json"_s, Format::Json},
                                                       {u"prometheus"_s, Format::Prometheus},
                                                       {u"nagios"_s, Format::Nagios}};
    return all;
}

std::optional<Format> formatNamed(const QString& name) {
    for (const auto& [text, format] : formats()) {
        if (text == name)
            return format;
    }
    return std::nullopt;
}

// Seconds as a decimal number with a point, more than 0 and at most kMaxWait.
std::optional<std::chrono::milliseconds> waitOf(const QString& text) {
    const bool plain = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.';
    });
    bool ok = false;
    const double seconds = plain ? text.toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(seconds) || seconds <= 0.0 || seconds > double(kMaxWait.count()))
        return std::nullopt;
    // Rounded to the nearest millisecond: "1.5" gives 1500 and "0.0126" gives 13.
    return std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0)));
}

UsageError error(const QString& message) {
    return UsageError{message};
}

} // namespace

QString formatName(Format format) {
    for (const auto& [text, value] : formats()) {
        if (value == format)
            return text;
    }
    return {};
}

std::variant<Request, UsageError> parse(const QStringList& arguments) {
    Request request;
    qsizetype next = 0;
    bool commandGiven = false;
    // Without a command word the request keeps its default, scan, and the options start at index
    // 0. An empty first argument has no dash, so it is refused as an unknown command.
    if (!arguments.isEmpty() && !arguments.first().startsWith(u'-')) {
        const QString& word = arguments.first();
        if (word == kScan)
            request.command = Command::Scan;
        else if (word == kSaved)
            request.command = Command::Saved;
        else
            return error(u"comando desconhecido: \"%1\" (use scan ou saved)"_s.arg(word));
        commandGiven = true;
        next = 1;
    }
    bool formatGiven = false;
    bool scanOption = false;
    bool savedOption = false;
    QString scanOptionName;
    QString savedOptionName;
    while (next < arguments.size()) {
        const QString argument = arguments.at(next++);
        if (argument == u"--help"_s || argument == u"-h"_s) {
            request.command = Command::Help;
            return request;
        }
        if (argument == u"--version"_s) {
            request.command = Command::Version;
            return request;
        }
        if (!argument.startsWith(u"--"_s))
            return error(u"argumento inesperado: \"%1\""_s.arg(argument));
        // "--name=value" and "--name value" alike.
        QString name = argument;
        std::optional<QString> inlineValue;
        // Splits at the first equals sign, so the value may hold others: "--store=a=b.ini" gives
        // "--store" and "a=b.ini".
        if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        // May consume the next argument, so it is called once per option. Only a double dash stops
        // it: "--format --check" lacks a value, but "--wait -5" takes "-5", which is then refused
        // as a time.
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (next < arguments.size() && !arguments.at(next).startsWith(u"--"_s))
                return arguments.at(next++);
            return std::nullopt;
        };
        // Handled before a value is fetched, or "--check x" would swallow "x" instead of refusing
        // it as an unexpected argument.
        if (name == u"--check"_s) {
            if (inlineValue)
                return error(u"a opção --check não leva valor"_s);
            request.check = true;
            savedOption = true;
            savedOptionName = name;
            continue;
        }
        const std::optional<QString> given = value();
        const bool known = name == u"--format"_s || name == u"--adapter"_s || name == u"--wait"_s ||
                           name == u"--range"_s || name == u"--store"_s;
        if (!known)
            return error(u"opção desconhecida: \"%1\""_s.arg(name));
        // An inline value can be present yet empty, as in "--format=", and counts as missing.
        if (!given || given->isEmpty())
            return error(u"a opção %1 precisa de um valor"_s.arg(name));
        if (name == u"--format"_s) {
            const std::optional<Format> format = formatNamed(*given);
            if (!format)
                return error(
                    u"formato desconhecido: \"%1\" (table, csv, json, prometheus ou nagios)"_s.arg(*given));
            if (formatGiven)
                return error(u"a opção --format foi dada mais de uma vez"_s);
            request.format = *format;
            formatGiven = true;
        } else if (name == u"--adapter"_s) {
            // Repeated adapters add up, while a repeated --wait, --range or --store replaces the
            // earlier value.
            request.adapters.append(*given);
            scanOption = true;
            scanOptionName = name;
        } else if (name == u"--wait"_s) {
            request.wait = waitOf(*given);
            if (!request.wait)
                return error(
                    u"tempo de espera inválido: \"%1\" (segundos, mais de 0 e até %2)"_s.arg(*given).arg(
                        kMaxWait.count()));
            scanOption = true;
            scanOptionName = name;
        } else if (name == u"--range"_s) {
            request.range = *given;
            scanOption = true;
            scanOptionName = name;
        } else {
            request.storePath = *given;
            savedOption = true;
            savedOptionName = name;
        }
    }
    if (!commandGiven && savedOption && !scanOption)
        return error(u"a opção %1 é do comando saved"_s.arg(savedOptionName));
    // An absent command left Command::Scan in place, so "--check --adapter eth0" is refused here
    // too.
    if (request.command == Command::Scan && savedOption)
        return error(u"a opção %1 é do comando saved"_s.arg(savedOptionName));
    if (request.command == Command::Saved && scanOption)
        return error(u"a opção %1 é do comando scan"_s.arg(scanOptionName));
    const bool monitoring = request.format == Format::Prometheus || request.format == Format::Nagios;
    if (monitoring && !(request.command == Command::Saved && request.check))
        return error(u"o formato %1 é só para saved --check"_s.arg(formatName(request.format)));
    return request;
}

} // namespace CommandLine
