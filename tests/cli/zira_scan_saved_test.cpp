// The console program itself, run as a user runs it, against a store written by the window's own
// storage and devices on 127.0.0.1: one that accepts connections and one that refuses them.

#include "build_settings.h"
#include "core/preference_store.h"
#include "data/datasources/equipment_storage_datasource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// One minute, in milliseconds, for a single run of the program. A run still going after that fails
// the test instead of holding up the suite forever.
constexpr int kRunTimeoutMs = 60000;

// What one run left behind. An exitCode of -1 means the program did not end normally, so it can
// match none of the codes the tests expect, which go from 0 to 3.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray rawOut; // with the byte-order mark, which decoding drops
};

// Builds a record whose address is always this machine, so only the port decides whether the
// device answers. The id also ends the MAC address: id "1" gives 02:A7:C5:00:00:01, so an id must
// be a single hexadecimal digit to keep the address well formed.
SavedEquipment device(const QString& id, const QString& name, quint16 port, const QString& group) {
    return SavedEquipment(SavedEquipmentFields{.id = id,
                                               .customName = name,
                                               .mac = u"02:A7:C5:00:00:0%1"_s.arg(id),
                                               .ip = u"127.0.0.1"_s,
                                               .porta = QString::number(port),
                                               .modelo = u"2"_s,
                                               .groupId = group});
}

} // namespace

// Runs the built program as a child process and checks its exit code and both output streams. Qt
// Test calls initTestCase first, so the ports and the two stores exist before any other slot, and
// it calls each _data slot before the test of the same name. The tests share the stores and only
// read them; a test that needs a broken store makes a file of its own.
class ZiraScanSavedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saved_listsTheStoreAndNeverWritesIt();
    void savedCheck_eachFormat_reportsTheOfflineDevice_data();
    void savedCheck_eachFormat_reportsTheOfflineDevice();
    void savedCheck_allOnline_isOkForNagios();
    void saved_damagedOrMissingStore_isReportedAndLeftAlone_data();
    void saved_damagedOrMissingStore_isReportedAndLeftAlone();
    void usage_helpVersionAndErrors_data();
    void usage_helpVersionAndErrors();

private:
    Run _run(const QStringList& arguments);
    QString _writeStore(const QString& name, const QList<SavedEquipment>& devices);
    QByteArray _fingerprint() const;

    // Holds every store the tests write, and is deleted with the test object. Nothing unrelated
    // should be put here during a run, because _fingerprint covers all its files.
    QTemporaryDir _dir;
    // Stays open for the whole test, since its port is the online device in both stores.
    QTcpServer _listening;
    quint16 _refusingPort = 0;
    QString _store;
    QString _allOnlineStore;
};

// A failed check here makes Qt Test skip the remaining tests, so none of them runs without the
// program or the ports.
void ZiraScanSavedTest::initTestCase() {
    QVERIFY(_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(ZIRA_SCAN_PROGRAM)).isFile());
    // Port 0 lets the system choose a free port, so the test does not clash with a service already
    // running on the machine.
    QVERIFY(_listening.listen(QHostAddress::LocalHost, 0));
    // A port that was free a moment ago and has no listener now: connections to it are refused.
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        _refusingPort = closed.serverPort();
    }
    // The order matters: the tests expect the online device in the first row and the offline one
    // in the second. The quotes in the first name are there to exercise the escaping of each
    // format.
    _store = _writeStore(u"store.ini"_s,
                         {device(u"1"_s, u"Rack \"principal\""_s, _listening.serverPort(), u"g1"_s),
                          device(u"2"_s, u"Sensor sala"_s, _refusingPort, u"g2"_s)});
    _allOnlineStore =
        _writeStore(u"online.ini"_s, {device(u"1"_s, u"Rack"_s, _listening.serverPort(), u"g1"_s)});
}

// Writes through the same storage class the window uses, so the program is tested on the real
// layout of the file. The storage object is local and is gone before the caller gets the path.
// Both groups are saved even when the devices use only one.
QString ZiraScanSavedTest::_writeStore(const QString& name, const QList<SavedEquipment>& devices) {
    QString path = _dir.filePath(name);
    EquipmentStorageDatasource storage(std::make_shared<SettingsPreferenceStore>(path));
    // The save is a coroutine; waitFor blocks until it has finished, otherwise the program could
    // start on a half-written store.
    QCoro::waitFor(storage.saveLists(
        {EquipmentGroup(u"g1"_s, u"Servidores"_s), EquipmentGroup(u"g2"_s, u"Escritório"_s)}, devices));
    return path;
}

QByteArray ZiraScanSavedTest::_fingerprint() const {
    // Every file of the folder, its name, bytes and time of change: a lock or temporary file
    // left behind counts as a write too.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Sorting by name gives an unchanged folder the same hash each time, and QDir::Hidden brings
    // in dot files. Subfolders are not visited.
    for (const QFileInfo& file : QDir(_dir.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile content(file.filePath());
        if (content.open(QIODevice::ReadOnly))
            hash.addData(content.readAll());
        hash.addData(file.fileName().toUtf8());
        hash.addData(QByteArray::number(file.lastModified().toMSecsSinceEpoch()));
    }
    return hash.result();
}

// Every run is wrapped in two fingerprints of the folder, so each test that calls this also checks
// that the program wrote nothing there. A store must therefore be complete before the call.
Run ZiraScanSavedTest::_run(const QStringList& arguments) {
    const QByteArray before = _fingerprint();
    QProcess process;
    process.start(QStringLiteral(ZIRA_SCAN_PROGRAM), arguments);
    // The event loop turns meanwhile, so the listening device accepts.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, kRunTimeoutMs); }();
    // A crash has no meaningful exit code, so it is turned into -1.
    Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            {},
            QString::fromUtf8(process.readAllStandardError()),
            process.readAllStandardOutput()};
    run.out = QString::fromUtf8(run.rawOut);
    // The comparison below would show only two hashes; this names the command that caused the
    // change.
    if (_fingerprint() != before)
        qWarning("the store's folder changed during zira-scan %s", qPrintable(arguments.join(u' ')));
    // On failure QCOMPARE does a bare return, which is not allowed in a function that returns a
    // Run. The lambda takes that return: the failure is recorded and the caller still gets its
    // result.
    [&] { QCOMPARE(_fingerprint(), before); }();
    return run;
}

void ZiraScanSavedTest::saved_listsTheStoreAndNeverWritesIt() {
    const Run run = _run({u"saved"_s, u"--store"_s, _store});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // A header and two devices. SkipEmptyParts drops the empty piece after the last line break.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith(u"GRUPO"_s));
    // Both group names have ten characters, so the same two spaces separate the columns in both
    // rows.
    QVERIFY(lines.at(1).startsWith(u"Servidores  Rack \"principal\""_s));
    QVERIFY(lines.at(2).startsWith(u"Escritório  Sensor sala"_s));
    // The state column belongs to --check; without it no device is contacted for a state to show.
    QVERIFY(!run.out.contains(u"ESTADO"_s));
}

void ZiraScanSavedTest::savedCheck_eachFormat_reportsTheOfflineDevice_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("table") << u"table"_s << 1;
    QTest::newRow("csv") << u"csv"_s << 1;
    QTest::newRow("json") << u"json"_s << 1;
    // The same offline device gives 0 here, because the state travels in the metrics and not in
    // the exit code.
    QTest::newRow("prometheus") << u"prometheus"_s << 0;
    // By the convention for Nagios plugins, 2 is CRITICAL.
    QTest::newRow("nagios") << u"nagios"_s << 2;
}

void ZiraScanSavedTest::savedCheck_eachFormat_reportsTheOfflineDevice() {
    QFETCH(QString, format);
    QFETCH(int, exitCode);
    const Run run = _run({u"saved"_s, u"--check"_s, u"--store"_s, _store, u"--format"_s, format});
    QCOMPARE(run.exitCode, exitCode);
    const QString online = QString::number(_listening.serverPort());
    const QString offline = QString::number(_refusingPort);
    if (format == u"table"_s) {
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains(u"ESTADO"_s));
        QVERIFY2(lines.at(1).contains(u" online "_s) && lines.at(1).endsWith(u" ms"_s),
                 qPrintable(lines.at(1)));
        // The row ends at the state: a device that did not answer has no time to show.
        QVERIFY2(lines.at(2).endsWith(u" offline"_s), qPrintable(lines.at(2)));
    } else if (format == u"csv"_s) {
        // Checked on the raw bytes, because the decoded text no longer has the mark.
        QVERIFY(run.rawOut.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = run.out.split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(1).contains(u"\"online\""_s), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).contains(u"\"offline\""_s), qPrintable(lines.at(2)));
    } else if (format == u"json"_s) {
        // Text that is not valid JSON becomes an empty array here, so the size check fails before
        // any element is read.
        const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QCOMPARE(array.size(), 2);
        QCOMPARE(array.at(0)[u"online"_s].toBool(), true);
        QVERIFY(array.at(0)[u"conexaoSegundos"_s].toDouble() >= 0.0);
        QCOMPARE(array.at(1)[u"online"_s].toBool(), false);
        // isNull is false for a missing key, so the program has to write the key with an explicit
        // null.
        QVERIFY(array.at(1)[u"conexaoSegundos"_s].isNull());
    } else if (format == u"prometheus"_s) {
        QVERIFY2(run.out.contains(u"zira_device_up{group=\"Servidores\",name=\"Rack \\\"principal\\\"\","
                                  "ip=\"127.0.0.1\",port=\"%1\"} 1\n"_s.arg(online)),
                 qPrintable(run.out));
        QVERIFY(run.out.contains(
            u"zira_device_up{group=\"Escritório\",name=\"Sensor sala\",ip=\"127.0.0.1\",port=\"%1\"} 0\n"_s
                .arg(offline)));
        QVERIFY(run.out.contains(u"zira_device_connect_seconds{group=\"Servidores\""_s));
        // An offline device gets no time sample at all, rather than a zero that would look like a
        // very fast connection.
        QVERIFY(!run.out.contains(u"zira_device_connect_seconds{group=\"Escritório\""_s));
    } else {
        // The figures after the bar read value;warning;critical;minimum;maximum. So
        // offline=1;;1;0;2 is one device offline, critical from 1, in a range of 0 to 2. The
        // expected text stops at the equals sign because the measured time changes with each run.
        QVERIFY2(run.out.startsWith(u"ZIRA CRITICAL - 1 de 2 dispositivos offline: Sensor sala (127.0.0.1) | "
                                    "online=1;;;0;2 offline=1;;1;0;2 'Servidores/Rack \"principal\"'="_s),
                 qPrintable(run.out));
        QCOMPARE(run.out.count(u'\n'), 1);
    }
}

void ZiraScanSavedTest::savedCheck_allOnline_isOkForNagios() {
    const Run nagios = _run({u"saved"_s, u"--check"_s, u"--store"_s, _allOnlineStore, u"--format=nagios"_s});
    QCOMPARE(nagios.exitCode, 0);
    QVERIFY2(nagios.out.startsWith(u"ZIRA OK - 1 de 1 dispositivos online | "_s), qPrintable(nagios.out));
    // Without --format the default output must also end with 0 when every device answers.
    QCOMPARE(_run({u"saved"_s, u"--check"_s, u"--store"_s, _allOnlineStore}).exitCode, 0);
}

void ZiraScanSavedTest::saved_damagedOrMissingStore_isReportedAndLeftAlone_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("damage"); // what the devices' key holds, or nothing for no file
    QTest::newRow("not JSON") << u"table"_s << u"[{\"id\":"_s;
    QTest::newRow("not a list") << u"json"_s << u"{\"id\":\"1\"}"_s;
    QTest::newRow("a record without its fields, for nagios") << u"nagios"_s << u"[{\"id\":\"1\"}]"_s;
    // A null string, not just an empty one, is what marks the row without a file.
    QTest::newRow("no such file") << u"table"_s << QString();
}

void ZiraScanSavedTest::saved_damagedOrMissingStore_isReportedAndLeftAlone() {
    QFETCH(QString, format);
    QFETCH(QString, damage);
    // The row's tag names the file, so each row has its own: "not JSON" becomes
    // damaged-not-JSON.ini.
    const QString path = _dir.filePath(
        u"damaged-%1.ini"_s.arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'-'));
    if (!damage.isNull()) {
        // The temporary store is destroyed at the end of this statement, before the program opens
        // the file.
        SettingsPreferenceStore(path).setValue(EquipmentStorageDatasource::kEquipmentsKey, damage);
    }
    QStringList arguments{u"saved"_s, u"--store"_s, path, u"--format"_s, format};
    if (format == u"nagios"_s)
        arguments.append(u"--check"_s);
    const Run run = _run(arguments);
    // All formats share this code, which Nagios reads as UNKNOWN.
    QCOMPARE(run.exitCode, 3);
    // Nagios takes its message from standard output, so the error goes there. In the other formats
    // standard output stays empty, and a script reading it never takes an error for data.
    if (format == u"nagios"_s) {
        QVERIFY2(run.out.startsWith(u"ZIRA UNKNOWN - não foi possível ler os dispositivos salvos"_s),
                 qPrintable(run.out));
    } else {
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith(u"zira-scan: "_s) && run.err.contains(path), qPrintable(run.err));
    }
    if (!damage.isNull()) {
        // Nothing was set aside: the value is where it was, alone.
        SettingsPreferenceStore store(path);
        // Comparing the whole list of keys also catches a backup copy saved under another key.
        QCOMPARE(store.keys(), QStringList{EquipmentStorageDatasource::kEquipmentsKey});
        QCOMPARE(store.value(EquipmentStorageDatasource::kEquipmentsKey)->toString(), damage);
    } else {
        // Reading a store that does not exist must not create it.
        QVERIFY(!QFileInfo::exists(path));
    }
}

void ZiraScanSavedTest::usage_helpVersionAndErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"Códigos de saída:"_s << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << u"zira-scan %1\n"_s.arg(QStringLiteral(ZIRA_VERSION)) << QString();
    QTest::newRow("unknown option") << QStringList{u"saved"_s, u"--chek"_s} << 2 << QString()
                                    << u"zira-scan: opção desconhecida: \"--chek\"\nUso: zira-scan"_s;
    QTest::newRow("bad wait") << QStringList{u"--wait=abc"_s} << 2 << QString() << u"\"abc\""_s;
    // A range that cannot be swept is refused before the port is bound, naming its wrong part.
    QTest::newRow("range refused") << QStringList{u"--range"_s, u"10.0.0.1-10.0.0.20, 127.0.0.1"_s} << 2
                                   << QString()
                                   << u"zira-scan: --range: \"127.0.0.1\" inclui endereços de loopback"_s;
}

void ZiraScanSavedTest::usage_helpVersionAndErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = _run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // An empty expectation means the stream must be silent; any other is a fragment to be found in
    // it.
    if (out.isEmpty())
        QVERIFY(run.out.isEmpty());
    else
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
    if (err.isEmpty())
        QVERIFY(run.err.isEmpty());
    else
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

// Gives the tests an event loop, which QProcess and QTcpServer need, without a display.
QTEST_GUILESS_MAIN(ZiraScanSavedTest)
#include "zira_scan_saved_test.moc"
