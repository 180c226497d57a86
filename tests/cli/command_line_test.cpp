/*
 * Tests CommandLine::parse, which returns either a Request or a UsageError. One table pairs
 * accepted arguments with the full Request they must give; the other pairs refused arguments with
 * the piece of text that the error message must name. A last test fixes the reading order. Each
 * table lives in the _data function that Qt Test runs before the test of the same name.
 */
#include "cli/command_line.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CommandLine::Command;
using CommandLine::Format;
using CommandLine::Request;

// Makes Request known to Qt's meta-type system, so that it can be a column of the table below.
Q_DECLARE_METATYPE(Request)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_validArguments_giveTheRequest_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("expected");
        // No arguments and a lone "scan" must both give a default Request, which makes scanning
        // the default command.
        QTest::newRow("nothing scans") << QStringList{} << Request{};
        QTest::newRow("scan") << QStringList{u"scan"_s} << Request{};
        QTest::newRow("format after space")
            << QStringList{u"--format"_s, u"csv"_s} << Request{.format = Format::Csv};
        QTest::newRow("format after equals")
            << QStringList{u"scan"_s, u"--format=json"_s} << Request{.format = Format::Json};
        // Adapters add up in the order given, and the two spellings may be mixed. "Ethernet 2"
        // keeps its blank because it is already part of one argument.
        QTest::newRow("adapters repeat") << QStringList{u"--adapter"_s, u"eth0"_s, u"--adapter=Ethernet 2"_s}
                                         << Request{.adapters = {u"eth0"_s, u"Ethernet 2"_s}};
        // Seconds on the command line become milliseconds in the Request: 5 gives 5000 and 0.25
        // gives 250.
        QTest::newRow("wait in seconds") << QStringList{u"--wait"_s, u"5"_s} << Request{.wait = 5000ms};
        QTest::newRow("wait with a fraction") << QStringList{u"--wait=0.25"_s} << Request{.wait = 250ms};
        // The limit itself is accepted; the other table holds 601 as the first whole second
        // refused.
        QTest::newRow("wait at the limit") << QStringList{u"--wait=600"_s} << Request{.wait = 600000ms};
        QTest::newRow("range is read")
            << QStringList{u"--range"_s, u"10.0.0.1-10.0.0.9"_s} << Request{.range = u"10.0.0.1-10.0.0.9"_s};
        QTest::newRow("saved") << QStringList{u"saved"_s} << Request{.command = Command::Saved};
        QTest::newRow("saved check prometheus")
            << QStringList{u"saved"_s, u"--check"_s, u"--format"_s, u"prometheus"_s}
            << Request{.command = Command::Saved, .format = Format::Prometheus, .check = true};
        // The nagios format needs --check, yet here --check comes last. The pairing can therefore
        // be judged only once the remaining arguments have been read, not when the format is met.
        QTest::newRow("saved check nagios from a file")
            << QStringList{u"saved"_s, u"--format=nagios"_s, u"--store"_s, u"/tmp/x.ini"_s, u"--check"_s}
            << Request{.command = Command::Saved,
                       .format = Format::Nagios,
                       .check = true,
                       .storePath = u"/tmp/x.ini"_s};
        QTest::newRow("help") << QStringList{u"--help"_s} << Request{.command = Command::Help};
        // Help replaces a command already read: the result is Help, not Scan with a flag.
        QTest::newRow("short help") << QStringList{u"scan"_s, u"-h"_s} << Request{.command = Command::Help};
        QTest::newRow("version") << QStringList{u"--version"_s} << Request{.command = Command::Version};
    }

    void parse_validArguments_giveTheRequest() {
        QFETCH(QStringList, arguments);
        QFETCH(Request, expected);
        const auto parsed = CommandLine::parse(arguments);
        // QFAIL leaves the function, so a refused row reports the parser's own message and never
        // reaches std::get, which would throw.
        if (const auto* error = std::get_if<CommandLine::UsageError>(&parsed))
            QFAIL(qPrintable(error->message));
        const Request& request = std::get<Request>(parsed);
        // Compared as int so that a failure can print both values.
        QCOMPARE(int(request.command), int(expected.command));
        QCOMPARE(int(request.format), int(expected.format));
        QCOMPARE(request.adapters, expected.adapters);
        // Once this passes, both waits are set or both are empty, so the check of request.wait
        // below also covers the dereference of expected.wait.
        QCOMPARE(request.wait.has_value(), expected.wait.has_value());
        if (request.wait)
            QCOMPARE(request.wait->count(), expected.wait->count());
        QCOMPARE(request.range, expected.range);
        QCOMPARE(request.check, expected.check);
        QCOMPARE(request.storePath, expected.storePath);
    }

    // The second column is a fragment of the message, not all of it. Wrong words and values are
    // expected in quotation marks, as in "scna", while an option that is misused is named bare, as
    // in --format.
    void parse_badArguments_nameTheWrongOne_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown command") << QStringList{u"scna"_s} << u"\"scna\""_s;
        QTest::newRow("unknown option") << QStringList{u"--formta"_s, u"csv"_s} << u"\"--formta\""_s;
        QTest::newRow("single dash") << QStringList{u"-x"_s} << u"\"-x\""_s;
        QTest::newRow("stray word") << QStringList{u"scan"_s, u"extra"_s} << u"\"extra\""_s;
        QTest::newRow("unknown format") << QStringList{u"--format"_s, u"xml"_s} << u"\"xml\""_s;
        QTest::newRow("format without value") << QStringList{u"--format"_s} << u"--format"_s;
        // An empty text after the equals sign counts as a missing value.
        QTest::newRow("format with empty value") << QStringList{u"--format="_s} << u"--format"_s;
        // Unlike --adapter, the format may be given once; the second does not silently win.
        QTest::newRow("format twice") << QStringList{u"--format=csv"_s, u"--format=json"_s} << u"--format"_s;
        // The next argument is an option, so it must not be swallowed as the adapter's name; the
        // error names --adapter and not --wait.
        QTest::newRow("adapter without value")
            << QStringList{u"--adapter"_s, u"--wait"_s, u"1"_s} << u"--adapter"_s;
        QTest::newRow("wait zero") << QStringList{u"--wait=0"_s} << u"\"0\""_s;
        QTest::newRow("wait negative") << QStringList{u"--wait=-1"_s} << u"\"-1\""_s;
        QTest::newRow("wait not a number") << QStringList{u"--wait"_s, u"três"_s} << u"\"três\""_s;
        // The decimal separator is a point, as in the accepted 0.25; a comma is refused rather
        // than cut to 1.
        QTest::newRow("wait with a comma") << QStringList{u"--wait=1,5"_s} << u"\"1,5\""_s;
        QTest::newRow("wait beyond the limit") << QStringList{u"--wait=601"_s} << u"\"601\""_s;
        // This is too large for a double. The message must show the text as typed, not a converted
        // number.
        QTest::newRow("wait infinite") << QStringList{u"--wait=1e999"_s} << u"\"1e999\""_s;
        QTest::newRow("range without value") << QStringList{u"--range"_s} << u"--range"_s;
        QTest::newRow("check on a scan") << QStringList{u"scan"_s, u"--check"_s} << u"--check"_s;
        // With no command the default scan applies, so the option is refused just as it is after
        // an explicit "scan".
        QTest::newRow("check without a command") << QStringList{u"--check"_s} << u"--check"_s;
        QTest::newRow("check with a value") << QStringList{u"saved"_s, u"--check=yes"_s} << u"--check"_s;
        QTest::newRow("store on a scan") << QStringList{u"scan"_s, u"--store=a.ini"_s} << u"--store"_s;
        QTest::newRow("adapter on saved")
            << QStringList{u"saved"_s, u"--adapter"_s, u"eth0"_s} << u"--adapter"_s;
        QTest::newRow("wait on saved") << QStringList{u"saved"_s, u"--wait=2"_s} << u"--wait"_s;
        // The option is valid for a scan but this value is not, so the message has to name the
        // format.
        QTest::newRow("prometheus on a scan") << QStringList{u"--format=prometheus"_s} << u"prometheus"_s;
        QTest::newRow("nagios without check") << QStringList{u"saved"_s, u"--format=nagios"_s} << u"nagios"_s;
        // A command counts only as the first argument; after an option the same word is a stray
        // one.
        QTest::newRow("command after an option")
            << QStringList{u"--format=csv"_s, u"saved"_s} << u"\"saved\""_s;
    }

    void parse_badArguments_nameTheWrongOne() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const auto parsed = CommandLine::parse(arguments);
        // get_if gives nullptr when the arguments were accepted, so the check below must precede
        // any use of error.
        const auto* error = std::get_if<CommandLine::UsageError>(&parsed);
        QVERIFY2(error, "accepted");
        QVERIFY2(error->message.contains(named), qPrintable(error->message));
    }

    // On its own --help gives a valid Request, so an error here shows that the argument before it
    // decided the outcome.
    void parse_helpAfterAWrongArgument_stillFailsOnTheWrongOne() {
        // Arguments are read in order: a mistake before --help is reported, not hidden.
        const auto parsed = CommandLine::parse({u"saved"_s, u"--bogus"_s, u"--help"_s});
        QVERIFY(std::holds_alternative<CommandLine::UsageError>(parsed));
    }
};

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
