// The history file taken away from the store: found read-only, or deleted, replaced by a folder or
// cut to nothing while the store runs. Each is said once, the results wait in memory and are read meanwhile
// (watched time is never shown as not watched), and they reach a file again as soon as one
// takes them.

#include "data/datasources/reachability_history_store.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kPass = 10 * kSecond;

ReachabilityRecord online(qint64 atMs) {
    return {u"a"_s, {.atMs = atMs, .online = true, .connectMicros = 4000}};
}

// The file refuses writes: its mode for a user, its immutable flag for root, whom modes do not
// stop. False where neither can be had.
bool makeReadOnly(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile probe(path);
    if (!probe.open(QIODevice::ReadWrite))
        return true;
    probe.close();
    return QProcess::execute(u"chattr"_s, {u"+i"_s, path}) == 0 && !QFile(path).open(QIODevice::ReadWrite);
}

void makeWritable(const QString& path) {
    QProcess::execute(u"chattr"_s, {u"-i"_s, path});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

class HistoryFileFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void fileTakenAway_saidOnce_resultsKeptAndWrittenLater_data() {
        QTest::addColumn<QString>("fault");
        // What the banner says, and whether the old file is renamed aside.
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("setAside");
        // Whether what was written before the fault is still read while it lasts.
        QTest::addColumn<bool>("earlierKept");
        QTest::newRow("read-only file") << u"read-only"_s << u"memória"_s << false << true;
        QTest::newRow("deleted") << u"deleted"_s << u"apagado"_s << false << false;
        QTest::newRow("replaced by a folder") << u"folder"_s << u"memória"_s << false << false;
        QTest::newRow("cut to 0 bytes") << u"truncated"_s << u"guardado à parte"_s << true << false;
    }
    void fileTakenAway_saidOnce_resultsKeptAndWrittenLater() {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QFETCH(bool, setAside);
        QFETCH(bool, earlierKept);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite3"_s);
        const qint64 t0 = ManualClock().wallMs / kMinute * kMinute + kSecond;
        // Whatever happens, the folder can be removed after the test.
        struct Restore {
            QString path;
            ~Restore() {
                if (!path.isEmpty())
                    makeWritable(path);
            }
        } restore;
        auto store = std::make_unique<ReachabilityHistoryStore>(path);
        store->record({online(t0)});
        store->waitForWrites();

        if (fault == u"read-only"_s) {
            // Found so at the next start: a file held open keeps taking writes into its log.
            store.reset();
            const bool readOnly = makeReadOnly(path);
            restore.path = path;
            if (!readOnly)
                QSKIP("no way to make a file read-only here");
            store = std::make_unique<ReachabilityHistoryStore>(path);
        } else if (fault == u"deleted"_s) {
            QVERIFY(QFile::remove(path));
        } else if (fault == u"folder"_s) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.resize(0));
        }

        QSignalSpy notices(store.get(), &ReachabilityHistoryRepository::noticeRaised);
        // Three passes while the fault lasts: said once, and read as watched.
        for (int pass = 1; pass <= 3; ++pass)
            store->record({online(t0 + pass * kPass)});
        store->waitForWrites();
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(notices.at(0).at(1).toString().contains(said), qPrintable(notices.at(0).at(1).toString()));
        ReachabilityTimeline during = awaitValue(store->timeline(u"a"_s, t0, t0 + 4 * kPass));
        QCOMPARE(during.spans().size(), 1);
        QCOMPARE(during.spans().at(0).state, WatchState::Online);
        QCOMPARE(during.minutes().at(0).tests, earlierKept ? 4 : 3);
        const bool failing = fault == u"read-only"_s || fault == u"folder"_s;
        QCOMPARE(during.has(HistoryCondition::WritesFailing), failing);

        const QStringList aside =
            QDir(folder.path()).entryList({u"history.sqlite3.unreadable-*"_s}, QDir::Files, QDir::Name);
        QCOMPARE(aside.isEmpty(), !setAside);
        if (setAside)
            QVERIFY(notices.at(0).at(1).toString().contains(aside.first()));

        // Writable again: the next pass writes what waited.
        if (fault == u"read-only"_s)
            makeWritable(path);
        else if (fault == u"folder"_s)
            QVERIFY(QDir(path).removeRecursively());
        store->record({online(t0 + 4 * kPass)});
        store->waitForWrites();
        QVERIFY(!awaitValue(store->timeline(u"a"_s, t0, t0 + kMinute)).has(HistoryCondition::WritesFailing));
        store.reset();
        QCOMPARE(notices.size(), 1);

        ReachabilityHistoryStore again(path);
        const ReachabilityTimeline after = awaitValue(again.timeline(u"a"_s, t0, t0 + 2 * kMinute));
        QCOMPARE(after.minutes().at(0).tests, earlierKept ? 5 : 4);
        QCOMPARE(after.spans().at(0).state, WatchState::Online);
        QCOMPARE(after.spans().at(0).toMs, t0 + 4 * kPass + ReachabilityTimeline::kWatchGapMs);
    }
};

QTEST_GUILESS_MAIN(HistoryFileFaultsTest)
#include "history_file_faults_test.moc"
