#include "core/preference_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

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

private:
    QTemporaryDir _dir;
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "preference_store_test.moc"
