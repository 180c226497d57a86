// A large import killed at random moments: whenever the program is stopped, the store holds the
// lists as they were before the import or as the import left them, never the groups of one and
// the devices of the other. The test runs itself as the importing program.

#include "core/json_text.h"
#include "core/preference_store.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "support/await.h"
#include "support/controller_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kChildFlag = u"--import-into"_s;
// Under AddressSanitizer each import is some fifty times slower: a tenth of the devices still takes
// every path of the import and of the store's write, and keeps the sanitizer run within its time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kImportedDevices = 10000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kImportedDevices = 10000;
#else
constexpr int kImportedDevices = 100000;
#endif
#else
constexpr int kImportedDevices = 100000;
#endif
constexpr int kImportedGroups = 5;
constexpr int kKills = 20;

SavedEquipment device(int index, const QString& groupId) {
    const Timestamp created = *Timestamp::parseIso8601(u"2025-03-07T14:05:09.120Z"_s);
    return SavedEquipment(SavedEquipmentFields{
        .id = QString::number(index),
        .customName = u"Dispositivo %1"_s.arg(index),
        .host = u"host-%1"_s.arg(index),
        .mac = u"02:00:%1:%2:%3:%4"_s.arg((index >> 24) & 0xff, 2, 16, QChar(u'0'))
                   .arg((index >> 16) & 0xff, 2, 16, QChar(u'0'))
                   .arg((index >> 8) & 0xff, 2, 16, QChar(u'0'))
                   .arg(index & 0xff, 2, 16, QChar(u'0')),
        .ip = u"10.%1.%2.%3"_s.arg((index >> 16) & 0xff).arg((index >> 8) & 0xff).arg(index & 0xff),
        .groupId = groupId,
        .createdAt = created,
        .updatedAt = created,
    });
}

// How many records a stored list holds; -1 when the key is missing.
qsizetype storedCount(const QString& storePath, const QString& key) {
    const auto value = SettingsPreferenceStore(storePath).value(key);
    if (!value)
        return -1;
    return qsizetype(parseJsonText(value->toString()).size());
}

// Whether a write of the store has begun: the file was replaced, or the new file it is written
// to beside it exists.
class WriteWatch {
public:
    explicit WriteWatch(const QString& path)
        : _path(path)
        , _untouched(QFileInfo(path).lastModified()) {}
    bool writing() const {
        if (QFileInfo(_path).lastModified() != _untouched)
            return true;
        const QFileInfo info(_path);
        const QStringList beside = info.dir().entryList({info.fileName() + u".*"_s}, QDir::Files);
        return std::any_of(beside.cbegin(), beside.cend(),
                           [](const QString& name) { return !name.endsWith(u".lock"_s); });
    }

private:
    QString _path;
    QDateTime _untouched;
};

// The environment of an importing child. It leaves, or is killed, with the reachability pass
// that follows an import still under way, so what that pass holds is still held at its exit:
// under AddressSanitizer its exit-time leak report is turned off (every other check stays on).
QProcessEnvironment childEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(u"ASAN_OPTIONS"_s);
    environment.insert(u"ASAN_OPTIONS"_s,
                       options.isEmpty() ? u"detect_leaks=0"_s : options + u":detect_leaks=0"_s);
    return environment;
}

// The child: loads the store, imports the backup, and leaves.
int importInto(const QString& storePath, const QString& backupPath) {
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    dialogs->answers.emplace_back(backupPath);
    RecordingProbe network;
    MyEquipmentsController controller(std::make_shared<SettingsPreferenceStore>(storePath), dialogs,
                                      network.probe());
    QObject::connect(&controller, &MyEquipmentsController::noticeRequested, [](const SnackbarNotice& notice) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(notice.title), qPrintable(notice.message));
    });
    awaitTask(controller.loadData());
    awaitTask(controller.importBackup());
    return controller.equipments().size() == 3 + kImportedDevices ? 0 : 1;
}

} // namespace

class ImportKillTest : public QObject {
    Q_OBJECT

private slots:
    void import_killedAtAnyMoment_leavesOldOrNewLists() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Before: two groups and three devices.
        const QString before = dir.filePath(u"before.ini"_s);
        {
            auto store = std::make_shared<SettingsPreferenceStore>(before);
            EquipmentStorageDatasource storage(store);
            awaitTask(storage.saveGroups(
                {EquipmentGroup(u"g1"_s, u"Geral"_s), EquipmentGroup(u"g2"_s, u"Obra"_s)}));
            awaitTask(storage.saveEquipments({device(1, u"g1"_s), device(2, u"g2"_s), device(3, u"g2"_s)}));
        }
        // The backup: five new groups and kImportedDevices new devices.
        const QString backup = dir.filePath(u"backup.json"_s);
        {
            QList<EquipmentGroup> groups;
            for (int g = 0; g < kImportedGroups; ++g)
                groups.append(EquipmentGroup(u"n%1"_s.arg(g), u"Novo %1"_s.arg(g)));
            QList<SavedEquipment> equipments;
            equipments.reserve(kImportedDevices);
            for (int i = 0; i < kImportedDevices; ++i)
                equipments.append(device(1000 + i, u"n%1"_s.arg(i % kImportedGroups)));
            nlohmann::ordered_json groupArray = nlohmann::ordered_json::array();
            for (const auto& group : groups)
                groupArray.push_back(group.toJson());
            const QString text = uR"({"version":"1.0","exportDate":"2025-03-07T14:05:09.120Z","groups":)"_s +
                                 compactJsonText(groupArray) + uR"(,"equipments":)"_s +
                                 EquipmentStorageDatasource::equipmentArrayText(equipments) + u'}';
            QFile file(backup);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }

        // One import left to finish tells how long the store takes to change once its first write
        // has begun, and when the import is done.
        const QString calibration = dir.filePath(u"calibration.ini"_s);
        QVERIFY(QFile::copy(before, calibration));
        QProcess child;
        child.setProcessEnvironment(childEnvironment());
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {kChildFlag, calibration, backup});
        QVERIFY(child.waitForStarted());
        const WriteWatch calibrationWatch(calibration);
        qint64 firstWrite = -1;
        while (!child.waitForFinished(1)) {
            if (firstWrite < 0 && calibrationWatch.writing())
                firstWrite = clock.elapsed();
            QVERIFY2(clock.elapsed() < 240000, "the import did not end");
        }
        const qint64 done = clock.elapsed();
        // A child that did not end well says why: its signal or exit code, and what it printed.
        QVERIFY2(
            child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            qPrintable(u"the import ended %1 %2 after %3 ms; it printed: %4"_s
                           .arg(child.exitStatus() == QProcess::NormalExit ? u"with code"_s : u"by signal"_s)
                           .arg(child.exitCode())
                           .arg(done)
                           .arg(QString::fromLocal8Bit(child.readAllStandardError().right(4000)))));
        QCOMPARE(storedCount(calibration, EquipmentStorageDatasource::kGroupsKey), 2 + kImportedGroups);
        QCOMPARE(storedCount(calibration, EquipmentStorageDatasource::kEquipmentsKey), 3 + kImportedDevices);
        QVERIFY(firstWrite > 0);
        qInfo("import: %lld ms, first write of the store began at %lld ms", done, firstWrite);

        // Half the kills fall after the store's first write began, at a random moment up to the
        // end; the others at a random time before it, half of those in the last two seconds before
        // it, while the lists are being written out.
        const quint32 seed = qEnvironmentVariableIsSet("ZIRA_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("ZIRA_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u (ZIRA_KILL_SEED repeats it)", seed);
        QRandomGenerator random(seed);
        int old = 0;
        int fresh = 0;
        for (int run = 0; run < kKills; ++run) {
            const QString store = dir.filePath(u"run%1.ini"_s.arg(run));
            QVERIFY(QFile::copy(before, store));
            const bool duringWrites = random.bounded(2) == 0;
            const qint64 earliest = random.bounded(2) == 0 ? std::max<qint64>(0, firstWrite - 2000) : 0;
            const qint64 delay = duringWrites
                                     ? qint64(random.bounded(quint32(done - firstWrite + 200)))
                                     : earliest + qint64(random.bounded(quint32(firstWrite - earliest)));
            QProcess killed;
            killed.setProcessEnvironment(childEnvironment());
            QElapsedTimer since;
            since.start();
            killed.start(QCoreApplication::applicationFilePath(), {kChildFlag, store, backup});
            QVERIFY(killed.waitForStarted());
            const WriteWatch watch(store);
            qint64 from = duringWrites ? -1 : 0;
            while (killed.state() != QProcess::NotRunning && (from < 0 || since.elapsed() < from + delay)) {
                killed.waitForFinished(1);
                if (from < 0 && watch.writing())
                    from = since.elapsed();
            }
            const qint64 killAt = since.elapsed();
            // Past the end of the import, it may have left by itself.
            if (killed.state() != QProcess::NotRunning) {
                killed.kill();
                QVERIFY(killed.waitForFinished(30000));
            }

            const qsizetype groups = storedCount(store, EquipmentStorageDatasource::kGroupsKey);
            const qsizetype devices = storedCount(store, EquipmentStorageDatasource::kEquipmentsKey);
            qInfo("run %d: killed at %lld ms (%s): %lld groups, %lld devices", run, killAt,
                  duringWrites ? "after the first write began" : "before any write", qlonglong(groups),
                  qlonglong(devices));
            const bool wasOld = groups == 2 && devices == 3;
            const bool isNew = groups == 2 + kImportedGroups && devices == 3 + kImportedDevices;
            QVERIFY2(wasOld || isNew,
                     qPrintable(u"run %1 left %2 groups and %3 devices"_s.arg(run).arg(groups).arg(devices)));
            (wasOld ? old : fresh) += 1;
            QFile::remove(store);
        }
        qInfo("%d kills: %d left the old lists, %d the new ones", kKills, old, fresh);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == kChildFlag) {
        QCoreApplication app(argc, argv);
        return importInto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // Twenty imports of this size take minutes on a busy machine.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1700000");
    QCoreApplication app(argc, argv);
    ImportKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "import_kill_test.moc"
