#include "core/preference_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Makes a file read-only for real, or writable again: root is stopped by no permission, only by
// the immutable flag.
bool setReadOnly(const QString& path, bool readOnly) {
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        return QProcess::execute(u"chattr"_s, {readOnly ? u"+i"_s : u"-i"_s, path}) == 0;
#endif
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    const QFileDevice::Permissions now = QFile::permissions(path);
    return QFile::setPermissions(path, readOnly ? now & ~writable : now | writable);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_dir.isValid()); }

    void value_missingKey_isEmpty() {
        SettingsPreferenceStore store(_dir.filePath(u"empty.ini"_s));
        QVERIFY(!store.value(u"saved_groups_v1"_s));
        QVERIFY(store.keys().isEmpty());
    }

    void setValue_text_readsBackUnchanged_data() {
        QTest::addColumn<QString>("text");
        // INI files give commas, quotes, a leading "@" and line breaks meanings of their own.
        QTest::newRow("JSON with commas and quotes") << uR"([{"id":"1","name":"a, b"},{"id":"2"}])"_s;
        QTest::newRow("leading at sign") << u"@Variant(x)"_s;
        QTest::newRow("line breaks and blanks") << u"  a\r\nb\n "_s;
        QTest::newRow("accents") << u"Instalação elétrica"_s;
        QTest::newRow("semicolon and equals") << u"a;b=c"_s;
    }

    void setValue_text_readsBackUnchanged() {
        QFETCH(QString, text);
        const QString path = _dir.filePath(u"text.ini"_s);
        SettingsPreferenceStore(path).setValue(u"k"_s, text);

        const auto value = SettingsPreferenceStore(path).value(u"k"_s);
        QVERIFY(value);
        QCOMPARE(value->typeId(), QMetaType::QString);
        QCOMPARE(value->toString(), text);
    }

    void setValue_unwritableStore_throwsAndRecoversOnceWritable() {
        // A file where the store's folder should be: no one, not even root, can create it.
        const QString folder = _dir.filePath(u"blocked"_s);
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsPreferenceStore store(folder + u"/preferences.ini"_s);

        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, store.setValue(u"saved_groups_v1"_s, u"[]"_s));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        store.setValue(u"saved_equipments_v1"_s, u"[]"_s);
        QVERIFY(QFile::exists(folder + u"/preferences.ini"_s));
        QCOMPARE(store.value(u"saved_equipments_v1"_s).value_or(QVariant()), QVariant(u"[]"_s));
        // The write reported as failed must not turn up later.
        QVERIFY(!store.value(u"saved_groups_v1"_s));
    }

    void refusedWrite_readOnlyFile_neverStoredByALaterWriteOfAnotherStore() {
        // Two stores of one file, as the program's thread and the writer thread have: Qt shares
        // one copy of the file between them, and a refused value must not wait there.
        const QString path = _dir.filePath(u"shared.ini"_s);
        SettingsPreferenceStore first(path);
        SettingsPreferenceStore second(path);
        first.setValue(u"saved_groups_v1"_s, u"groups-before"_s);
        first.setValue(u"saved_equipments_v1"_s, u"devices-before"_s);
        if (!setReadOnly(path, true))
            QSKIP("this file system cannot make a file read-only");
        auto writableAgain = qScopeGuard([&] { setReadOnly(path, false); });
        // Wine keeps the read-only mark as Unix permissions, which a file put in place by a rename
        // (as QSettings writes) passes over: there the file is not read-only to the program.
        {
            const QString probe = _dir.filePath(u"probe.ini"_s);
            QFile(probe).open(QIODevice::WriteOnly);
            if (setReadOnly(probe, true)) {
                QSaveFile replacement(probe);
                const bool replaced = replacement.open(QIODevice::WriteOnly) && replacement.write("x") == 1 &&
                                      replacement.commit();
                setReadOnly(probe, false);
                if (replaced)
                    QSKIP("this system replaces a read-only file all the same");
            }
        }

        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError,
                                 first.setValue(u"saved_equipments_v1"_s, u"devices-refused"_s));
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError,
                                 second.setValues({{u"saved_groups_v1"_s, u"groups-refused"_s},
                                                   {u"added_key"_s, u"added-refused"_s}}));
        // A refused removal too: the key stays, and no later write removes it.
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, first.remove({u"saved_groups_v1"_s}));
        // Neither store shows what was refused, even before anything else is written.
        for (const SettingsPreferenceStore* store : {&first, &second}) {
            QCOMPARE(store->value(u"saved_equipments_v1"_s).value_or(QVariant()),
                     QVariant(u"devices-before"_s));
            QCOMPARE(store->value(u"saved_groups_v1"_s).value_or(QVariant()), QVariant(u"groups-before"_s));
            QVERIFY(!store->value(u"added_key"_s));
        }

        QVERIFY(setReadOnly(path, false));
        writableAgain.dismiss();
        // An unrelated write through either store, as the theme's is.
        second.setValue(u"is_dark_mode"_s, true);
        first.setValue(u"other"_s, u"x"_s);

        const QByteArray onDisk = fileBytes(path);
        QVERIFY(onDisk.contains("devices-before"));
        QVERIFY(onDisk.contains("groups-before"));
        QVERIFY(!onDisk.contains("refused"));
        QVERIFY(onDisk.contains("is_dark_mode"));
    }

    void remove_keys_goneForAFreshStore_othersKept() {
        const QString path = _dir.filePath(u"remove.ini"_s);
        SettingsPreferenceStore store(path);
        store.setValues({{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}, {u"c"_s, u"3"_s}});
        // An empty key is no key: QSettings would take it for all of them.
        store.remove({u"a"_s, QString(), u"c"_s, u"missing"_s});
        QCOMPARE(SettingsPreferenceStore(path).keys(), QStringList{u"b"_s});
        QCOMPARE(store.keys(), QStringList{u"b"_s});
    }

    void setValues_storesEveryKey() {
        const QString path = _dir.filePath(u"together.ini"_s);
        SettingsPreferenceStore store(path);
        store.setValues({{u"saved_groups_v1"_s, u"g"_s}, {u"saved_equipments_v1"_s, u"d"_s}});
        const SettingsPreferenceStore reader(path);
        QCOMPARE(reader.value(u"saved_groups_v1"_s).value_or(QVariant()), QVariant(u"g"_s));
        QCOMPARE(reader.value(u"saved_equipments_v1"_s).value_or(QVariant()), QVariant(u"d"_s));
    }

private:
    QTemporaryDir _dir;
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "preference_store_test.moc"
