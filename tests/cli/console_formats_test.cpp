/*
 * Checks what the console writers produce: text tables, CSV, JSON, Prometheus samples and the
 * Nagios line, plus the grouping of saved devices that feeds them. Most tests share
 * hostileEntries, whose names contain characters with a meaning in one format or another. Output
 * is compared with fixture files byte for byte, with literals, or, for Prometheus, also parsed
 * back into the original names. Changing a shared entry therefore means changing the fixtures and
 * the expected lines here too.
 */
#include "cli/device_formats.h"
#include "cli/monitoring_formats.h"
#include "cli/saved_device_entry.h"
#include "cli/text_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the raw bytes, without text mode, so line ends are compared exactly as stored. A file that
// cannot be opened aborts the whole run instead of passing as empty content.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(ZIRA_TEST_FIXTURES) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The id is the name joined to the address, so devices stay distinct as long as that pair differs.
// The MAC address is the same for all of them.
SavedEquipment saved(const QString& name, const QString& ip, const QString& porta, const QString& group,
                     const QString& modelo = u"2"_s) {
    return SavedEquipment(SavedEquipmentFields{.id = name + ip,
                                               .customName = name,
                                               .mac = u"02:A7:C5:00:00:01"_s,
                                               .ip = ip,
                                               .porta = porta,
                                               .modelo = modelo,
                                               .groupId = group});
}

// The time is in microseconds: 1234 is shown as "1 ms" in the table and 0.001234s in the Nagios
// line.
CheckResult online(qint64 micros) {
    return CheckResult{true, micros};
}

// Names that break naive writers: quotes, a backslash, a line break, a formula, a "|" and a
// "=", accents, an escape sequence for a terminal.
QList<SavedDeviceEntry> hostileEntries() {
    // The order matters, as tests pick entries by index: 0 and 2 are online, 1 and 3 hold a
    // default CheckResult, which the writers show as offline. The third entry has "---" for both
    // port and model.
    return {
        {u"Sala \"A\""_s, saved(u"PDU \\ rack"_s, u"10.0.0.2"_s, u"80"_s, u"g1"_s), online(1234)},
        {u"Sala \"A\""_s, saved(u"Linha 1\nLinha 2"_s, u"10.0.0.3"_s, u"8080"_s, u"g1"_s, u"13"_s),
         CheckResult{}},
        {u"Depósito"_s, saved(u"=SOMA(1;2) | x=1"_s, u"10.0.0.4"_s, u"---"_s, u"g2"_s, u"---"_s),
         online(250)},
        {u"Depósito"_s, saved(u"Eco \x1b[31mvermelho"_s, u"10.0.0.5"_s, u"81"_s, u"g2"_s), CheckResult{}},
    };
}

// One sample line of the exposition format: name, labels and value.
const QRegularExpression kSampleLine(
    uR"re(^([a-zA-Z_:][a-zA-Z0-9_:]*)\{((?:[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\[\\"n])*",?)*)\} (\S+)$)re"_s);
// Picks the labels one by one out of the block that kSampleLine has already accepted as a whole.
// Group 2 is the value still escaped. A backslash is matched together with the character after it,
// so an escaped quote does not end the value.
const QRegularExpression kLabel(uR"re(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\\n]|\\[\\"n])*)")re"_s);

// Undoes the escaping in a single pass, using up each backslash with its successor. For two
// backslashes and an n, the first pair gives one backslash and the n stays a letter; separate
// replacements could wrongly turn it into a line feed. A backslash at the very end is kept as it
// is.
QString unescapeLabel(const QString& text) {
    QString value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            value += next == u'n' ? u'\n' : next;
        } else {
            value += text.at(i);
        }
    }
    return value;
}

} // namespace

class ConsoleFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void foundTable_alignsColumnsAndKeepsControlsOffTheTerminal() {
        const QList<Device> devices{
            Device(DeviceFields{u"PDU-Ação"_s, u"02:A7:C5:00:00:01"_s, u"192.168.0.10"_s, u"2"_s, u"80"_s,
                                u"FW 3.4"_s, u"---"_s, u"eth0"_s, u"192.168.0.1"_s}),
            Device(DeviceFields{u"x\x1b]0;pwned\x07\nnext"_s, u"02:A7:C5:00:00:02"_s, u"10.0.0.2"_s, u"13"_s,
                                u"8080"_s, u"---"_s, u"---"_s}),
        };
        // The flag turns the styling on: false must give a table without any escape sequence, true
        // is tried at the end of this test.
        const QString table = DeviceFormats::foundTable(devices, false);
        const QStringList lines = table.split(u'\n');
        QCOMPARE(lines.size(), 4); // title, two rows, and the last line's end
        QVERIFY(lines.last().isEmpty());
        QVERIFY(lines.at(0).startsWith(u"HOST"_s));
        QVERIFY(lines.at(0).endsWith(u"ADAPTADOR"_s));
        // Each column starts at the same place on every line, accents counted as one column.
        const qsizetype macColumn = lines.at(0).indexOf(u"ENDEREÇO MAC"_s);
        QCOMPARE(lines.at(1).indexOf(u"02:A7:C5:00:00:01"_s), macColumn);
        QCOMPARE(lines.at(2).indexOf(u"02:A7:C5:00:00:02"_s), macColumn);
        QVERIFY(lines.at(1).endsWith(u"eth0 (192.168.0.1)"_s));
        QVERIFY(lines.at(1).contains(u"---"_s));
        // No escape, bell or line feed of the device's reaches the terminal.
        QVERIFY(!table.contains(QChar(0x1b)));
        QVERIFY(!table.contains(QChar(0x07)));
        // Each control character becomes one U+FFFD, so the escape, the bell and the line feed
        // give three of them and the name stays on one row.
        QVERIFY(lines.at(2).startsWith(u"x\uFFFD]0;pwned\uFFFD\uFFFDnext"_s));
        QVERIFY(!table.contains(u"\x1b[1m"_s));
        // The bold ends right after the title's text, before the padding that follows it.
        QVERIFY(DeviceFormats::foundTable(devices, true).startsWith(u"\x1b[1mHOST\x1b[0m"_s));
    }

    void savedTable_showsStatesAndConnectTimes() {
        const QString table = DeviceFormats::savedTable(hostileEntries(), true, false);
        const QStringList lines = table.split(u'\n');
        // Title, four rows and the empty text after the last line feed: the line break inside the
        // second device's name must not add a row.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines.at(0).startsWith(u"GRUPO"_s));
        QVERIFY(lines.at(0).endsWith(u"ESTADO   CONEXÃO"_s));
        // 1234 microseconds show as 1 ms, while 250 show as "<1 ms" rather than as zero. An
        // offline row ends at its state, with no blanks trailing in the empty last column.
        QVERIFY(lines.at(1).endsWith(u"online   1 ms"_s));
        QVERIFY(lines.at(2).endsWith(u"offline"_s));
        QVERIFY(lines.at(3).endsWith(u"online   <1 ms"_s));
        QVERIFY(!table.contains(QChar(0x1b)));
        // The fourth name carries the same red sequence, but followed by "vermelho", so this match
        // can come only from the writer's own colouring.
        QVERIFY(
            DeviceFormats::savedTable(hostileEntries(), true, true).contains(u"\x1b[31moffline\x1b[0m"_s));
    }

    void savedCsvAndJson_matchFixturesByteForByte() {
        // The separator also occurs inside a name, "=SOMA(1;2) | x=1", so the fixture fixes how
        // such a cell is written.
        QCOMPARE(DeviceFormats::savedCsv(hostileEntries(), true, u';'),
                 fixture(u"saved_devices_checked.csv"_s));
        QCOMPARE(DeviceFormats::savedJson(hostileEntries(), true), fixture(u"saved_devices_checked.json"_s));
        QCOMPARE(DeviceFormats::savedJson(hostileEntries(), false), fixture(u"saved_devices.json"_s));
    }

    void prometheus_matchesFixtureAndTheFormatsRules() {
        const QByteArray text = MonitoringFormats::prometheus(hostileEntries());
        QCOMPARE(text, fixture(u"saved_devices.prom"_s));
        QVERIFY(text.endsWith('\n'));
        // A line feed left raw inside a label would split its sample here, and neither half would
        // match kSampleLine.
        const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
        QStringList helped;
        QList<QStringList> upLabels;
        for (const QString& line : lines) {
            if (line.startsWith(u"# HELP "_s) || line.startsWith(u"# TYPE "_s)) {
                // Split at blanks, "# TYPE zira_device_up gauge" has the family as field 2 and the
                // type as field 3, counting from 0.
                const QString family = line.section(u' ', 2, 2);
                QVERIFY2(family == u"zira_device_up"_s || family == u"zira_device_connect_seconds"_s,
                         qPrintable(line));
                if (line.startsWith(u"# TYPE "_s))
                    QCOMPARE(line.section(u' ', 3), u"gauge"_s);
                // A family lands in this list once for HELP and once for TYPE, which is why a
                // sample expects to find it twice.
                helped.append(family);
                continue;
            }
            const QRegularExpressionMatch sample = kSampleLine.match(line);
            QVERIFY2(sample.hasMatch(), qPrintable(line));
            // Every sample follows the HELP and TYPE lines of its family.
            QCOMPARE(helped.count(sample.captured(1)), 2);
            bool number = false;
            sample.captured(3).toDouble(&number);
            QVERIFY(number);
            QStringList values;
            // Collects the values in the order written, without their names; the comparison below
            // expects group, device name, address and port.
            for (auto label = kLabel.globalMatch(sample.captured(2)); label.hasNext();)
                values.append(unescapeLabel(label.next().captured(2)));
            if (sample.captured(1) == u"zira_device_up"_s)
                upLabels.append(values);
        }
        // The labels read back as the names were: quotes, backslash and line break included.
        QCOMPARE(upLabels.size(), 4);
        QCOMPARE(upLabels.at(0), (QStringList{u"Sala \"A\""_s, u"PDU \\ rack"_s, u"10.0.0.2"_s, u"80"_s}));
        QCOMPARE(upLabels.at(1).at(1), u"Linha 1\nLinha 2"_s);
    }

    void prometheusLabelValue_escapesWhatTheFormatAsks_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << u"Sala 1"_s << u"Sala 1"_s;
        QTest::newRow("quote") << u"a\"b"_s << u"a\\\"b"_s;
        QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
        QTest::newRow("line feed") << u"a\nb"_s << u"a\\nb"_s;
        // The input is a real backslash and a letter n. It must come out with two backslashes, or
        // it would read back as a line feed.
        QTest::newRow("backslash then n") << u"a\\n"_s << u"a\\\\n"_s;
        QTest::newRow("accents stay") << u"Ação"_s << u"Ação"_s;
    }

    void prometheusLabelValue_escapesWhatTheFormatAsks() {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(MonitoringFormats::prometheusLabelValue(value), escaped);
    }

    // Each row gives the full line and the exit code of the Nagios plugin convention: 0 for OK, 2
    // for CRITICAL and 3 for UNKNOWN.
    void nagios_givesOneLineAndThePluginsExitCode_data() {
        QTest::addColumn<QList<SavedDeviceEntry>>("entries");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        const QList<SavedDeviceEntry> all = hostileEntries();
        // After the bar comes the performance data, each item as value, warning, critical, minimum
        // and maximum, parted by semicolons. In its labels "=" becomes "_" and "|" becomes a
        // blank, so " | " turns into three blanks.
        QTest::newRow("all online")
            << QList<SavedDeviceEntry>{all.at(0), all.at(2)}
            << u"ZIRA OK - 2 de 2 dispositivos online | online=2;;;0;2 offline=0;;1;0;2 "
               "'Sala \"A\"/PDU \\ rack'=0.001234s;;;0 'Depósito/_SOMA(1;2)   x_1'=0.000250s;;;0"_s
            << 0;
        // Offline devices are named in the text but get no time item. The line feed and the escape
        // in their names become blanks, which leaves two blanks after "Eco".
        QTest::newRow("some offline")
            << all
            << u"ZIRA CRITICAL - 2 de 4 dispositivos offline: Linha 1 Linha 2 (10.0.0.3), "
               "Eco  [31mvermelho (10.0.0.5) | online=2;;;0;4 offline=2;;1;0;4 "
               "'Sala \"A\"/PDU \\ rack'=0.001234s;;;0 'Depósito/_SOMA(1;2)   x_1'=0.000250s;;;0"_s
            << 2;
        QTest::newRow("nothing saved")
            << QList<SavedDeviceEntry>{} << u"ZIRA UNKNOWN - nenhum dispositivo salvo"_s << 3;
    }

    void nagios_givesOneLineAndThePluginsExitCode() {
        QFETCH(QList<SavedDeviceEntry>, entries);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        const MonitoringFormats::NagiosResult result = MonitoringFormats::nagios(entries);
        QCOMPARE(result.line, line);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY(!result.line.contains(u'\n'));
        // The bar separates text from performance data, so exactly one may appear even though a
        // device name contains one. With nothing saved there is no data and no bar.
        QCOMPARE(result.line.count(u'|'), exitCode == 3 ? 0 : 1);
    }

    void nagios_manyOffline_namesTenAndCountsTheRest() {
        QList<SavedDeviceEntry> entries;
        // Twelve offline devices, D0 to D11: the line names D0 to D9 and "e mais 2" stands for D10
        // and D11.
        for (int i = 0; i < 12; ++i)
            entries.append(
                {u"G"_s, saved(u"D%1"_s.arg(i), u"10.0.1.%1"_s.arg(i), u"80"_s, u"g"_s), CheckResult{}});
        const QString line = MonitoringFormats::nagios(entries).line;
        QVERIFY(line.contains(u"D9 (10.0.1.9) e mais 2 |"_s));
        QVERIFY(!line.contains(u"D10"_s));
    }

    void arrangeByGroup_listsDevicesAsTheWindowDoes() {
        // The third id equals the second once its blanks are trimmed, which is what brings "a"
        // into both groups.
        const QList<EquipmentGroup> groups{
            {u"g1"_s, u"Primeiro"_s}, {u"g2"_s, u"Segundo"_s}, {u" g2 "_s, u"Outro"_s}};
        QList<SavedEquipment> devices{
            saved(u"a"_s, u"1"_s, u"80"_s, u"g2"_s), saved(u"b"_s, u"2"_s, u"80"_s, u"lost"_s),
            saved(u"c"_s, u"3"_s, u"80"_s, u"g1"_s), saved(u"d"_s, u"4"_s, u"80"_s, u"g2 "_s)};
        devices.append(SavedEquipment(SavedEquipmentFields{.customName = u"e"_s, .ip = u"5"_s}));
        QStringList shown;
        // The result is a flat list in group order, keeping the devices' own order inside a group.
        // Since "a" is listed twice, five devices give six entries.
        for (const SavedDeviceEntry& entry : arrangeByGroup(groups, devices))
            shown.append(entry.groupName + u':' + entry.device.customName());
        // "a" matches both ids but for blanks; "b", "d" (no exact id) and "e" (no group) go first.
        QCOMPARE(shown, (QStringList{u"Primeiro:b"_s, u"Primeiro:c"_s, u"Primeiro:d"_s, u"Primeiro:e"_s,
                                     u"Segundo:a"_s, u"Outro:a"_s}));
        // With no groups at all the device is still listed, under a group named "Geral".
        QCOMPARE(arrangeByGroup({}, {devices.at(0)}).first().groupName, u"Geral"_s);
    }
};

QTEST_GUILESS_MAIN(ConsoleFormatsTest)
#include "console_formats_test.moc"
