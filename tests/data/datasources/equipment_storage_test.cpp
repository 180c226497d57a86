/*
 * Exercises the saving and reading of devices and groups against a real INI file in a temporary
 * directory. The datasource under test and the test itself share one store, so a test can save
 * through the datasource and inspect the raw value, or plant a raw value and see how the
 * datasource reads it. Values that cannot be read must raise an error and stay in place, from
 * where they can be copied under keys of their own. A second kind of store records the writing
 * thread, to check when a save leaves the event loop and in what order saves land.
 */
#include "core/json_text.h"
#include "core/preference_store.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "domain/entities/text_limit.h"
#include "support/await.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The id is pasted into the other texts, so devices differ in more than the id: "2" gives a MAC
// ending in :02 and the IP 192.168.0.12. The two dates differ in form on purpose of coverage:
// createdAt has six fraction digits and no zone, updatedAt has three and a Z.
SavedEquipment equipment(const QString& id, bool isOnline) {
    return SavedEquipment(SavedEquipmentFields{
        .id = id,
        .customName = u"Nobreak "_s + id,
        .host = u"zira-"_s + id,
        .mac = u"02:A7:C5:00:00:0"_s + id,
        .ip = u"192.168.0.1"_s + id,
        .porta = u"8080"_s,
        .modelo = u"12"_s,
        .groupId = u"g"_s,
        .createdAt = *Timestamp::parseIso8601(u"2025-03-07T14:05:09.120457"_s),
        .updatedAt = *Timestamp::parseIso8601(u"2025-03-07T15:00:00.000Z"_s),
        .isOnline = isOnline,
    });
}

// Fills the date markers of the records written by hand below, so that a refused record fails for
// the fault its row names and not for a bad date.
const QString kStoredDate = u"2025-03-07T14:05:09.120"_s;

// A store over an INI file that notes the thread of every write, and can refuse them.
class ThreadRecordingStore final : public PreferenceStore {
public:
    explicit ThreadRecordingStore(const QString& path)
        : _inner(path) {}
    std::optional<QVariant> value(const QString& key) const override { return _inner.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        {
            // Held for the append alone, so writerThreads() need not wait for the file write that
            // follows.
            const std::lock_guard lock(_mutex);
            // Noted before the refusal check: a refused write leaves its thread in the list too,
            // which the long-list test needs to see where the failing save ran.
            _threads.append(QThread::currentThread());
        }
        if (refuse)
            throw PreferenceStoreError(u"recusado"_s);
        _inner.setValue(key, value);
    }
    // Removals can be refused but are not noted, so writerThreads() counts writes of values alone.
    void remove(const QStringList& keys) override {
        if (refuse)
            throw PreferenceStoreError(u"recusado"_s);
        _inner.remove(keys);
    }
    QStringList keys() const override { return _inner.keys(); }
    // Returns a copy made under the lock, so the caller can look through it while a writer thread
    // appends.
    QList<QThread*> writerThreads() const {
        const std::lock_guard lock(_mutex);
        return _threads;
    }
    // Atomic because the test sets it on its own thread while setValue may read it on a writer
    // thread.
    std::atomic<bool> refuse = false;

private:
    SettingsPreferenceStore _inner;
    mutable std::mutex _mutex;
    // Used for comparison, not dereferenced: a writer thread may have ended by the time a test
    // looks at its pointer.
    QList<QThread*> _threads;
};

} // namespace

class EquipmentStorageTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again for every data row, so no stored
    // value carries over from one row to the next.
    void init() {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _iniPath = _dir->filePath(u"preferences.ini"_s);
        _store = std::make_shared<SettingsPreferenceStore>(_iniPath);
        _storage = std::make_unique<EquipmentStorageDatasource>(_store);
    }

    // Goes in the reverse order of init: the datasource lets go of the store, then the store of
    // its file, and the directory is deleted last. Removing the directory first would pull the
    // file from under an open store.
    void cleanup() {
        _storage.reset();
        _store.reset();
        _dir.reset();
    }

    void reads_nothingStored_giveEmptyLists_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: the keys are absent
        QTest::newRow("neither key") << QVariant();
        QTest::newRow("empty arrays") << QVariant(u"[]"_s);
    }

    void reads_nothingStored_giveEmptyLists() {
        QFETCH(QVariant, stored);
        if (stored.isValid()) {
            _store->setValue(EquipmentStorageDatasource::kEquipmentsKey, stored);
            _store->setValue(EquipmentStorageDatasource::kGroupsKey, stored);
        }
        QVERIFY(awaitValue(_storage->getEquipments()).isEmpty());
        QVERIFY(awaitValue(_storage->getGroups()).isEmpty());
    }

    void saveGroups_thenGetGroups_keepsIdsNamesAndOrder() {
        // The ids are given as 2 then 1, so a read that sorted them would fail the checks below.
        awaitTask(
            _storage->saveGroups({EquipmentGroup(u"2"_s, u"Rack"_s), EquipmentGroup(u"1"_s, u"Geral"_s)}));

        const QList<EquipmentGroup> groups = awaitValue(_storage->getGroups());
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].id(), u"2"_s);
        QCOMPARE(groups[0].name(), u"Rack"_s);
        QCOMPARE(groups[1].id(), u"1"_s);
        QCOMPARE(groups[1].name(), u"Geral"_s);
    }

    void saveEquipments_thenGetEquipments_keepsFieldsButNotReachability() {
        const QList<SavedEquipment> saved = {equipment(u"1"_s, true), equipment(u"2"_s, false)};
        awaitTask(_storage->saveEquipments(saved));

        const QList<SavedEquipment> read = awaitValue(_storage->getEquipments());
        QCOMPARE(read.size(), 2);
        for (qsizetype i = 0; i < read.size(); ++i) {
            // Comparing the JSON texts covers whatever fields toJson writes. The first device was
            // saved online and is read back offline, so the texts can match only if toJson leaves
            // that flag out.
            QCOMPARE(compactJsonText(read[i].toJson()), compactJsonText(saved[i].toJson()));
            QCOMPARE(read[i].isOnline(), false);
        }
    }

    // The saved list is written without building a JSON value; the text must stay what the JSON
    // library writes, character for character, whatever a name holds.
    void equipmentArrayText_isTheJsonLibrarysText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"Nobreak 1"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("quotes and backslashes") << u"a\"b\\c\\\"d"_s;
        QTest::newRow("short escapes") << u"\b\f\n\r\t"_s;
        QTest::newRow("other control characters")
            << (QString(QChar(0x01)) + QChar(0x1F) + QChar(0x0B) + u"x"_s);
        // JSON requires escapes for control characters below 0x20; these lie above that range.
        QTest::newRow("DEL and C1 stay as they are") << (QString(QChar(0x7F)) + QChar(0x85) + QChar(0x9F));
        QTest::newRow("accents, emoji, replacement character") << u"Instalação 🔌 \uFFFD"_s;
        QTest::newRow("markup and a slash") << u"<img src=\"/dev/zero\"> </script>"_s;
        // Half of a surrogate pair has no valid UTF-8 form, so both writers must settle on the
        // same text for it.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800));
    }
    void equipmentArrayText_isTheJsonLibrarysText() {
        QFETCH(QString, text);
        SavedEquipmentFields fields = equipment(u"1"_s, false).fields();
        fields.customName = text;
        // Doubled, so that the characters at the end of the text also meet those at its start in
        // the middle of a string.
        fields.host = text + text;
        fields.porta = text;
        const QList<SavedEquipment> withGroup{SavedEquipment(fields)};
        // withGroup already holds a device built from these fields, so it keeps its group; the
        // next device is the one without.
        fields.groupId.reset();
        const QList<SavedEquipment> both{withGroup.first(), SavedEquipment(fields)};
        // Lists of no, one and two devices cover the empty brackets, an element without a comma,
        // and the comma between two.
        for (const auto& list : {QList<SavedEquipment>{}, withGroup, both}) {
            // ordered_json keeps keys in the order they were added, where the default nlohmann
            // type sorts them by name; a comparison character by character depends on that order.
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (const auto& saved : list)
                array.push_back(saved.toJson());
            QCOMPARE(EquipmentStorageDatasource::equipmentArrayText(list), compactJsonText(array));
        }
    }

    // Past a few hundred devices, a save rewrites a large file: it runs on a writer thread, in
    // the order asked for, and its failure still reaches the caller.
    void saveEquipments_longList_isWrittenOffTheEventLoopInOrder() {
        auto recording = std::make_shared<ThreadRecordingStore>(_iniPath);
        EquipmentStorageDatasource storage(recording);
        QList<SavedEquipment> many;
        // One device past kInlineWriteLimit, which is enough to move the save to a writer thread.
        for (int i = 0; i < int(EquipmentStorageDatasource::kInlineWriteLimit) + 1; ++i)
            many.append(equipment(QString::number(i), false));
        const QList<SavedEquipment> few{equipment(u"1"_s, false), equipment(u"2"_s, false)};

        // Asked for one after the other without waiting: the last list asked for is stored.
        auto first = storage.saveEquipments(many);
        auto second = storage.saveEquipments(few);
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // The second list is short enough to be written in place, but doing so could let the long
        // list land after it and win. It queues behind the first instead, hence two writes and
        // neither on this thread.
        QCOMPARE(recording->writerThreads().size(), 2);
        QVERIFY(!recording->writerThreads().contains(QThread::currentThread()));
        QCOMPARE(awaitValue(storage.getEquipments()).size(), 2);

        // With two devices stored, a save is made in place again.
        awaitTask(storage.saveGroups({EquipmentGroup(u"1"_s, u"Geral"_s)}));
        QCOMPARE(recording->writerThreads().size(), 3);
        QCOMPARE(recording->writerThreads().last(), QThread::currentThread());

        recording->refuse = true;
        // Stays false if the save ends without throwing, so a swallowed error fails the test as
        // well.
        bool refused = false;
        try {
            awaitTask(storage.saveEquipments(many));
        } catch (const PreferenceStoreError& error) {
            refused = error.message() == u"recusado"_s;
        }
        QVERIFY(refused);
        // The long list went to a writer thread again, so the error caught above had to cross from
        // that thread to the awaiting one.
        QVERIFY(recording->writerThreads().last() != QThread::currentThread());
        // Reading is not affected by refuse. The two devices from before are still there: a
        // refused save changes nothing stored.
        QCOMPARE(awaitValue(storage.getEquipments()).size(), 2);
    }

    void save_returns_afterTheValueIsOnDisk() {
        // Until synced, QSettings holds a write in memory; a crash then would lose the devices.
        awaitTask(_storage->saveGroups({EquipmentGroup(u"1"_s, u"Geral"_s)}));
        // Read with a plain QFile, because a store could answer from memory and hide a write that
        // never reached the disk.
        QFile file(_iniPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks for the key alone: the INI format escapes the quotes inside the value, so the JSON
        // text would not be found as written.
        QVERIFY(file.readAll().contains(EquipmentStorageDatasource::kGroupsKey.toUtf8()));
    }

    void saveGroups_accentedName_isStoredCompactAndUnescaped() {
        awaitTask(_storage->saveGroups({EquipmentGroup(u"1"_s, u"Instalação"_s)}));
        // An absent key becomes an invalid QVariant here, which fails the comparison rather than
        // dereferencing an empty optional.
        QCOMPARE(_store->value(EquipmentStorageDatasource::kGroupsKey).value_or(QVariant()),
                 QVariant(uR"([{"id":"1","name":"Instalação"}])"_s));
    }

    void getEquipments_storedObjectLacksPort_readsDefaultPort() {
        // One arg() call fills both %1 markers, since QString::arg replaces every occurrence of
        // the lowest number. The record also lacks host, mac, modelo and groupId, and is still
        // read.
        _store->setValue(
            EquipmentStorageDatasource::kEquipmentsKey,
            uR"([{"id":"1","customName":"c","ip":"10.0.0.1","createdAt":"%1","updatedAt":"%1"}])"_s.arg(
                kStoredDate));
        const QList<SavedEquipment> read = awaitValue(_storage->getEquipments());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].porta(), u"80"_s);
    }

    void read_unreadableValue_failsAndLeavesValue_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");

        const QString equipments = EquipmentStorageDatasource::kEquipmentsKey;
        const QString groups = EquipmentStorageDatasource::kGroupsKey;
        QTest::newRow("not JSON") << equipments << QVariant(u"[{\"id\":"_s);
        // Not the same as an absent key, which reads as an empty list: a key that is present must
        // hold a JSON array.
        QTest::newRow("empty text") << equipments << QVariant(QString());
        QTest::newRow("an object, not an array") << equipments << QVariant(u"{}"_s);
        QTest::newRow("an element that is no object") << equipments << QVariant(u"[1]"_s);
        // The whole read fails instead of returning the good record. A save replaces the whole
        // list, so a caller given just the first device would lose the second at the next save.
        QTest::newRow("one good record, one without ip")
            << equipments
            << QVariant(
                   uR"([{"id":"1","customName":"c","ip":"10.0.0.1","createdAt":"%1","updatedAt":"%1"},)"
                   uR"({"id":"2","customName":"d","createdAt":"%1","updatedAt":"%1"}])"_s.arg(kStoredDate));
        // A missing porta falls back to "80", but one of the wrong type is an error and is not
        // converted.
        QTest::newRow("port as a number")
            << equipments
            << QVariant(
                   uR"([{"id":"1","customName":"c","ip":"h","porta":80,"createdAt":"%1","updatedAt":"%1"}])"_s
                       .arg(kStoredDate));
        // The list is read a record at a time: a good record before the fault keeps nothing.
        const QString good =
            uR"({"id":"1","customName":"c","ip":"h","createdAt":"%1","updatedAt":"%1"})"_s.arg(kStoredDate);
        QTest::newRow("a good record, then text that is no JSON")
            << equipments << QVariant(u'[' + good + u",{\"id\":"_s);
        // The outer array already takes one level, so kMaxJsonDepth brackets inside it reach
        // kMaxJsonDepth + 1.
        QTest::newRow("a good record, then nesting past the limit")
            << equipments
            << QVariant(u'[' + good + u',' + QString(kMaxJsonDepth, u'[') + QString(kMaxJsonDepth, u']') +
                        u']');
        QTest::newRow("records as members of an object")
            << equipments << QVariant(u"{\"a\":"_s + good + u'}');
        QTest::newRow("a list of records as an element") << equipments << QVariant(u"[["_s + good + u"]]"_s);
        // Two strings are needed: QVariant converts a list of exactly one string to text, but not
        // a list of two.
        QTest::newRow("not text") << equipments << QVariant(QStringList{u"[]"_s, u"[]"_s});
        QTest::newRow("group without name") << groups << QVariant(uR"([{"id":"1"}])"_s);
        QTest::newRow("groups not text") << groups << QVariant(QStringList{u"a"_s, u"b"_s});
        // Nothing the program writes is longer, and a name of megabytes froze every click.
        QTest::newRow("a name one character past the limit")
            << equipments
            << QVariant(uR"([{"id":"1","customName":"%2","ip":"h","createdAt":"%1","updatedAt":"%1"}])"_s.arg(
                   kStoredDate, QString(kMaxTextLength + 1, u'n')));
        QTest::newRow("a group name of ten megabytes")
            << groups
            << QVariant(uR"([{"id":"1","name":"%1"}])"_s.arg(QString(qsizetype(10) * 1024 * 1024, u'n')));
        QStringList many;
        // The <= makes kMaxGroups + 1 groups, one too many. The ids run from 0 upwards without
        // repeats, so the count is what sets this row apart.
        for (qsizetype i = 0; i <= EquipmentGroup::kMaxGroups; ++i)
            many.append(uR"({"id":"%1","name":"G%1"})"_s.arg(i));
        QTest::newRow("more groups than the program keeps")
            << groups << QVariant(u'[' + many.join(u',') + u']');
    }

    // The accepted side of the length limit: a name of exactly kMaxTextLength characters comes
    // back unchanged, while the row with one more is refused.
    void read_textsAtTheLimit_readBack() {
        const QString name(kMaxTextLength, u'n');
        _store->setValue(
            EquipmentStorageDatasource::kEquipmentsKey,
            uR"([{"id":"1","customName":"%2","ip":"h","createdAt":"%1","updatedAt":"%1"}])"_s.arg(kStoredDate,
                                                                                                  name));
        const auto read = awaitValue(_storage->getEquipments());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).customName(), name);
    }

    void read_unreadableValue_failsAndLeavesValue() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        _store->setValue(key, stored);

        if (key == EquipmentStorageDatasource::kGroupsKey)
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, awaitValue(_storage->getGroups()));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, awaitValue(_storage->getEquipments()));
        // The value must survive the failed read, because keepUnreadableCopy later takes its copy
        // from this same key.
        QCOMPARE(_store->value(key).value_or(QVariant()), stored);
    }

    void keepUnreadableCopy_copiesValueUnderNewKeysAndLeavesOriginal() {
        const QString key = EquipmentStorageDatasource::kEquipmentsKey;
        const QString unreadable = u"[{\"id\":"_s;
        _store->setValue(key, unreadable);

        const QString first = _storage->keepUnreadableCopy(key);
        // Met again unchanged (a restart before any save): the copy already kept is enough.
        QCOMPARE(_storage->keepUnreadableCopy(key), first);
        // Another unreadable value gets a copy of its own.
        const QString otherUnreadable = u"{nope"_s;
        _store->setValue(key, otherUnreadable);
        const QString second = _storage->keepUnreadableCopy(key);

        // The stamp counts whole seconds, as in unreadable-20250307T140509Z. Two copies can be
        // made within one second, as here, and the optional number at the end is what then keeps
        // their keys apart.
        static const QRegularExpression copyKey(
            u"^saved_equipments_v1\\.unreadable-\\d{8}T\\d{6}Z(-\\d+)?$"_s);
        QVERIFY2(copyKey.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(copyKey.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);
        QCOMPARE(_store->value(first).value_or(QVariant()), QVariant(unreadable));
        QCOMPARE(_store->value(second).value_or(QVariant()), QVariant(otherUnreadable));
        QCOMPARE(_store->value(key).value_or(QVariant()), QVariant(otherUnreadable));

        // The copies are no part of the lists: the next save replaces the original only.
        awaitTask(_storage->saveEquipments({}));
        QCOMPARE(_store->value(first).value_or(QVariant()), QVariant(unreadable));
        QVERIFY(awaitValue(_storage->getEquipments()).isEmpty());

        // They are found again by a later run, with one of the groups, and go only when told;
        // whatever else the caller names stays.
        const QString groupsCopy = _storage->keepUnreadableCopy(EquipmentStorageDatasource::kGroupsKey);
        QVERIFY(groupsCopy.isEmpty()); // no groups stored, nothing to copy
        _store->setValue(EquipmentStorageDatasource::kGroupsKey, u"{nope"_s);
        const QString groups = _storage->keepUnreadableCopy(EquipmentStorageDatasource::kGroupsKey);
        _store->setValue(u"other"_s, u"x"_s);
        // A second datasource with its own store over the same file plays the later run: it was
        // told nothing of the copies and has to find them by their keys.
        EquipmentStorageDatasource later(std::make_shared<SettingsPreferenceStore>(_iniPath));
        QStringList all{first, second, groups};
        // The copies are listed in sorted order, so the expected keys are sorted before comparing.
        all.sort();
        QCOMPARE(later.setAsideCopies(), all);
        // Live keys are passed along with the copies to show that discarding goes by the form of
        // the key and not merely by what the caller lists.
        awaitTask(later.discardCopies({first, groups, EquipmentStorageDatasource::kEquipmentsKey,
                                       EquipmentStorageDatasource::kGroupsKey, u"other"_s}));
        // Asked through the first datasource, so a removal made through the other store must be
        // visible here too.
        QCOMPARE(_storage->setAsideCopies(), QStringList{second});
        for (const QString& kept :
             {EquipmentStorageDatasource::kEquipmentsKey, EquipmentStorageDatasource::kGroupsKey, u"other"_s})
            QVERIFY2(_store->value(kept), qPrintable(kept));
    }

    void keepUnreadableCopy_nothingStored_returnsEmptyAndWritesNothing() {
        QVERIFY(_storage->keepUnreadableCopy(EquipmentStorageDatasource::kGroupsKey).isEmpty());
        // An empty copy would be harmful as well as useless: a later run would report it as data
        // set aside.
        QVERIFY(_store->keys().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> _dir;
    // Kept so that a test can open a second store on the same file, or read the file directly.
    QString _iniPath;
    std::shared_ptr<SettingsPreferenceStore> _store;
    std::unique_ptr<EquipmentStorageDatasource> _storage;
};

QTEST_GUILESS_MAIN(EquipmentStorageTest)
#include "equipment_storage_test.moc"
