// A full disk, met for real on a small file system of the test's own: every write says that
// the disk is full, in our words, and nothing in the lists shows what was not stored; the
// reachability history keeps its results in memory until there is room again.

#include "core/preference_store.h"
#include "data/datasources/reachability_history_store.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Spacing between results. Six of them, at 0 to 50 s, fit in one minute, and the history test
// counts them there.
constexpr qint64 kPassMs = 10'000;

// Fills the disk to the last byte with a file of that name.
void fill(const QString& path) {
    // The file is closed on return but keeps its space, so the disk stays full until the test
    // removes it.
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    // flush() pushes QFile's buffer to the file system. Without it, write() could succeed in
    // memory and the loop would not notice the full disk.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // When a 4096-byte block no longer fits, a smaller remainder may still be free, enough for a
    // short write to succeed. Single bytes use it up.
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

// All results carry the same id, "a", so one timeline query for "a" covers them.
ReachabilityRecord online(qint64 atMs) {
    return {u"a"_s, {.atMs = atMs, .online = true, .connectMicros = 4000}};
}

} // namespace

// The three tests share one small disk. Each removes its filler at the end, so the next one starts
// with room.
class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void fullDisk_exportAndSaves_sayTheDiskIsFull_listsUnchanged() {
        const QString disk = qEnvironmentVariable("ZIRA_SMALL_DISK");
        // Without the variable there is no small disk to fill, and fill() must not run on a real
        // one.
        if (disk.isEmpty())
            QSKIP("runs through run_with_small_disk.sh");
        QList<SnackbarNotice> banners;
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        auto store = std::make_shared<SettingsPreferenceStore>(QDir(disk).filePath(u"store.ini"_s));
        RecordingProbe network;
        MyEquipmentsController controller(store, dialogs, network.probe());
        QObject::connect(&controller, &MyEquipmentsController::noticeRequested,
                         [&](const SnackbarNotice& notice) { banners.append(notice); });
        awaitTask(controller.loadData());
        // Loading from an empty store already gives one group. The counts below build on it: 2
        // after "Obra", still 2 after the failed save, 3 once there is room.
        QCOMPARE(controller.groups().size(), 1);
        QVERIFY(awaitValue(controller.addGroup(u"Obra"_s)));

        const QFile filler(QDir(disk).filePath(u"filler"_s));
        fill(filler.fileName());

        // The answer is queued before the export, which asks the dialogs for a file name.
        dialogs->answers.emplace_back(QDir(disk).filePath(u"backup.json"_s));
        awaitTask(controller.exportBackup());
        QCOMPARE(banners.size(), 1);
        QCOMPARE(banners[0].message, u"Não foi possível exportar o backup: o disco está cheio"_s);
        // A failed export must not leave a partial file that could later be taken for a backup.
        QVERIFY(!QFile::exists(QDir(disk).filePath(u"backup.json"_s)));

        // The save fails, so the call returns false and the new group must not appear in the list.
        QVERIFY(!awaitValue(controller.addGroup(u"Depósito"_s)));
        QCOMPARE(controller.groups().size(), 2);
        QCOMPARE(banners.size(), 2);
        QCOMPARE(banners[1].title, u"Erro ao Salvar"_s);
        QCOMPARE(banners[1].message,
                 u"A alteração não foi salva: não foi possível gravar as preferências: o disco está cheio"_s);
        QVERIFY(banners[1].isError);

        // Room again: the same change goes through.
        QVERIFY(QFile::remove(filler.fileName()));
        QVERIFY(awaitValue(controller.addGroup(u"Depósito"_s)));
        QCOMPARE(controller.groups().size(), 3);
    }

    void fullDisk_history_saidOnce_resultsWaitAndAreWrittenWithRoom() {
        const QString disk = qEnvironmentVariable("ZIRA_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("runs through run_with_small_disk.sh");
        const QString path = QDir(disk).filePath(u"history.sqlite3"_s);
        const QString filler = QDir(disk).filePath(u"history-filler"_s);
        // Rounded down to a whole minute, for example 125,000 ms to 120,000, so that t0 to t0 + 50
        // s stays within one minute and minutes().at(0) holds all the results.
        const qint64 t0 = ManualClock().wallMs / 60'000 * 60'000;
        auto store = std::make_unique<ReachabilityHistoryStore>(path);
        QSignalSpy notices(store.get(), &ReachabilityHistoryRepository::noticeRaised);
        store->record({online(t0)});
        // The first result must be on disk before the filler takes the remaining space.
        store->waitForWrites();

        fill(filler);
        // Four results meet the full disk, yet one notice is expected for all of them.
        for (int pass = 1; pass <= 4; ++pass)
            store->record({online(t0 + pass * kPassMs)});
        store->waitForWrites();
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY(notices.at(0).at(1).toString().contains(u"o disco está cheio"_s));
        // Watched the whole time, and read so while nothing can be written.
        const ReachabilityTimeline during = awaitValue(store->timeline(u"a"_s, t0, t0 + 5 * kPassMs));
        QCOMPARE(during.spans().size(), 1);
        QCOMPARE(during.spans().at(0).state, WatchState::Online);
        QCOMPARE(during.minutes().at(0).tests, 5);

        QVERIFY(QFile::remove(filler));
        // With room again, a new result is recorded, and destroying the store must leave the
        // waiting ones written too.
        store->record({online(t0 + 5 * kPassMs)});
        store.reset();
        // Counted again after the store is gone, to catch a repeated notice that came after the
        // first check.
        QCOMPARE(notices.size(), 1);
        ReachabilityHistoryStore again(path);
        // A new store has nothing in memory, so the six tests (one before the disk filled, four
        // during, one after) must come from the file.
        QCOMPARE(awaitValue(again.timeline(u"a"_s, t0, t0 + 6 * kPassMs)).minutes().at(0).tests, 6);
    }

    void fullDisk_atStart_emptyHistoryFileNeverSetAside() {
        const QString disk = qEnvironmentVariable("ZIRA_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("runs through run_with_small_disk.sh");
        const QString path = QDir(disk).filePath(u"empty-history.sqlite3"_s);
        const QString filler = QDir(disk).filePath(u"empty-history-filler"_s);
        // A file of zero bytes is a valid empty database to SQLite, so it must not be treated as
        // damaged.
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        fill(filler);
        const auto clock = std::make_shared<ManualClock>();
        // The second start opens the file as the first one left it, with the disk still full.
        for (int start = 0; start < 2; ++start) {
            ReachabilityHistoryStore store(path);
            QSignalSpy notices(&store, &ReachabilityHistoryRepository::noticeRaised);
            store.record({online(clock->wallMs)});
            store.waitForWrites();
            QTRY_COMPARE(notices.size(), 1);
            QVERIFY(!notices.at(0).at(1).toString().contains(u"à parte"_s));
            // Nothing could be stored, so the availability has to come from the result held in
            // memory.
            QVERIFY(
                awaitValue(store.timeline(u"a"_s, clock->wallMs, clock->wallMs + kPassMs)).availability());
            clock->advanceMs(kPassMs);
        }
        // No copy set aside under the "unreadable" name may exist after either start, and the
        // original must still be in place.
        QVERIFY(QDir(disk).entryList({u"empty-history.sqlite3.unreadable-*"_s}).isEmpty());
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::remove(filler));
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "full_disk_test.moc"
