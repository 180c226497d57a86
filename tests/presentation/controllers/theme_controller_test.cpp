/*
 * Exercises the theme controller against two kinds of store: one in memory that keeps value types,
 * and INI files in a temporary directory. A load or toggle runs as a task that awaitTask drives to
 * its end, after which the theme flag is compared with what the store holds. A toggle switches the
 * flag at once and writes later, so some cases look at the state between starting a task and
 * awaiting it. Cases that touch the disk use different file names, because the directory is shared
 * by the whole run.
 */
#include "presentation/controllers/theme_controller.h"

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A store that keeps the types of its values; it can be told to fail reads, and it counts
// reads and records every write in order.
class MemoryStore : public PreferenceStore {
public:
    std::optional<QVariant> value(const QString& key) const override {
        // Counted before the failure check, so a refused read counts too.
        ++reads;
        if (failReads)
            throw PreferenceStoreError(u"ilegível"_s);
        const auto found = values.constFind(key);
        // A missing key gives nullopt, which keeps "nothing stored" apart from a stored value.
        if (found == values.cend())
            return std::nullopt;
        return *found;
    }
    void setValue(const QString& key, const QVariant& value) override {
        // The list keeps what the hash loses: a second write to the same key replaces the first in
        // values.
        writes.append({key, value});
        values.insert(key, value);
    }
    void remove(const QStringList& keys) override {
        for (const QString& key : keys)
            values.remove(key);
    }
    QStringList keys() const override { return values.keys(); }

    // Tests fill this directly to stand for earlier runs, so writes holds only what the controller
    // stored.
    QHash<QString, QVariant> values;
    QList<std::pair<QString, QVariant>> writes;
    bool failReads = false;
    mutable int reads = 0;
};

} // namespace

class ThemeControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and data row, and skips the test if this
    // check fails.
    void init() { QVERIFY(_dir.isValid()); }

    void load_nothingStored_staysDarkAndWritesNothing() {
        const QString path = _dir.filePath(u"nothing.ini"_s);
        ThemeController controller(std::make_shared<SettingsPreferenceStore>(path));
        int notifications = 0;
        // Neither subscribing nor a load that finds nothing may call the observer, so the count
        // has to stay 0.
        const auto watch = controller.isDarkMode().observe([&](const bool&) { ++notifications; });

        awaitTask(controller._loadThemeFromPrefs());

        QCOMPARE(controller.theme(), ThemeMode::Dark);
        QCOMPARE(notifications, 0);
        // The missing file shows that loading does not save the default theme by itself.
        QVERIFY(!QFile::exists(path));

        awaitTask(controller.toggleTheme());
        // The flag goes from dark to light, so false is stored; a new store reads it back as text
        // because INI files keep no types.
        QCOMPARE(SettingsPreferenceStore(path).value(ThemeController::kDarkModeKey), QVariant(u"false"_s));
    }

    void onInit_storedFalseInIniFile_turnsLightOnceRead() {
        const QString path = _dir.filePath(u"light.ini"_s);
        // Written as a boolean, read back by a fresh store as the INI file's text.
        SettingsPreferenceStore(path).setValue(ThemeController::kDarkModeKey, false);

        ServiceRegistry registry;
        // Nothing in this test calls onInit or the load, so putting the controller into the
        // registry has to start them.
        const auto controller =
            registry.put(std::make_shared<ThemeController>(std::make_shared<SettingsPreferenceStore>(path)));
        // Reading waits for the event loop, so start-up is not held up by the store.
        QCOMPARE(controller->theme(), ThemeMode::Dark);
        // Runs the event loop until the load has finished, or fails at the timeout.
        QTRY_COMPARE(controller->theme(), ThemeMode::Light);

        awaitTask(controller->toggleTheme());
        QCOMPARE(controller->theme(), ThemeMode::Dark);
        QCOMPARE(SettingsPreferenceStore(path).value(ThemeController::kDarkModeKey), QVariant(u"true"_s));
    }

    void load_storedValue_setsOnlyBooleans_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // For real booleans the starting flag is the opposite of the stored one, so a load that
        // did nothing would fail the row.
        QTest::newRow("boolean false") << QVariant(false) << true << false;
        QTest::newRow("boolean true") << QVariant(true) << false << true;
        QTest::newRow("INI text false") << QVariant(u"false"_s) << true << false;
        QTest::newRow("INI text true") << QVariant(u"true"_s) << false << true;
        // Anything else is no choice of the user's, whatever QVariant::toBool would make of it.
        QTest::newRow("other text, dark") << QVariant(u"claro"_s) << true << true;
        // toBool would read this text as true and turn dark. The row above catches the opposite
        // mistake, taking all text but "true" as false.
        QTest::newRow("other text, light") << QVariant(u"claro"_s) << false << false;
        QTest::newRow("empty text") << QVariant(u""_s) << false << false;
        // Matching is case-sensitive: only lower-case "true" and "false" count as booleans.
        QTest::newRow("capitalised") << QVariant(u"True"_s) << false << false;
        QTest::newRow("digit text") << QVariant(u"1"_s) << false << false;
        // toBool gives false for 0, so starting from dark makes such a conversion visible.
        QTest::newRow("number") << QVariant(0) << true << true;
    }

    void load_storedValue_setsOnlyBooleans() {
        QFETCH(QVariant, stored);
        QFETCH(bool, before);
        QFETCH(bool, after);
        const auto store = std::make_shared<MemoryStore>();
        store->values.insert(ThemeController::kDarkModeKey, stored);
        ThemeController controller(store);
        controller.isDarkMode().set(before);

        awaitTask(controller._loadThemeFromPrefs());

        QCOMPARE(controller.isDarkMode().value(), after);
        // Even when the load changes the flag, it must not write the value back.
        QVERIFY(store->writes.isEmpty());
    }

    void load_unreadableStore_keepsThemeAndDoesNotFail() {
        const auto store = std::make_shared<MemoryStore>();
        store->failReads = true;
        ThemeController controller(store);
        // Light is not the default, so a failed load that reset the flag to dark would be noticed
        // here.
        controller.isDarkMode().set(false);

        awaitTask(controller._loadThemeFromPrefs());

        QCOMPARE(controller.theme(), ThemeMode::Light);
    }

    void toggleTheme_observer_seesTheSwitchBeforeTheStoreIsWritten() {
        const auto store = std::make_shared<MemoryStore>();
        ThemeController controller(store);
        QList<bool> seen;
        const auto watch = controller.isDarkMode().observe([&](const bool& dark) { seen.append(dark); });

        // A QCoro task runs as soon as it is called, up to its first suspension. Holding it
        // without awaiting shows the state after the switch and before the write.
        QCoro::Task<> toggling = controller.toggleTheme();
        QCOMPARE(seen, QList<bool>{false});
        QCOMPARE(controller.theme(), ThemeMode::Light);
        QVERIFY(store->writes.isEmpty());

        // The task can only be moved, and awaiting it lets the write go through.
        awaitTask(std::move(toggling));
        QCOMPARE(store->writes.size(), 1);
        QCOMPARE(store->writes.front().first, ThemeController::kDarkModeKey);
        // The controller hands over a real boolean; text appears only after a trip through an INI
        // file.
        QCOMPARE(store->writes.front().second, QVariant(false));
    }

    void toggleTheme_twiceQuickly_eachWriteStoresTheFlagAsItIsThen() {
        const auto store = std::make_shared<MemoryStore>();
        ThemeController controller(store);

        QCoro::Task<> first = controller.toggleTheme();
        QCoro::Task<> second = controller.toggleTheme();
        awaitTask(std::move(first));
        awaitTask(std::move(second));

        QCOMPARE(controller.theme(), ThemeMode::Dark);
        // The first toggle's write comes after the second toggle, so it too stores dark.
        QCOMPARE(store->writes.size(), 2);
        // The flag goes true, false, true. Had each toggle remembered its own value, this first
        // write would be false.
        QCOMPARE(store->writes.at(0).second, QVariant(true));
        QCOMPARE(store->writes.at(1).second, QVariant(true));
    }

    // The choice stays on screen for this run, and the user hears that the next start will not
    // have it, in the banner of every refused save.
    void toggleTheme_unwritableStore_saysSoAndKeepsTheNewTheme() {
        // A file where the store's folder should be: no one, not even root, can create it.
        const QString folder = _dir.filePath(u"blocked"_s);
        QFile blocker(folder);
        // Opening for writing creates the file that blocks the folder's path.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ThemeController controller(std::make_shared<SettingsPreferenceStore>(folder + u"/preferences.ini"_s));
        QList<SnackbarNotice> notices;
        connect(&controller, &ThemeController::noticeRequested, this,
                [&](const SnackbarNotice& notice) { notices.append(notice); });

        awaitTask(controller.toggleTheme());

        // A refused save does not roll the switch back.
        QCOMPARE(controller.theme(), ThemeMode::Light);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].title, u"Erro ao Salvar"_s);
        QCOMPARE(notices[0].message,
                 u"O tema escolhido não foi salvo e não será mantido ao reabrir o programa: "
                 "não foi possível gravar as preferências: sem acesso ao armazenamento"_s);
        QVERIFY(notices[0].isError);

        // Once the store takes it, nothing more is said.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        // The same controller toggles from light back to dark, so true is expected in the file and
        // the notice count stays at 1.
        awaitTask(controller.toggleTheme());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(SettingsPreferenceStore(folder + u"/preferences.ini"_s).value(ThemeController::kDarkModeKey),
                 QVariant(u"true"_s));
    }

    void load_controllerGoneBeforeTheStoreIsReady_touchesNothing() {
        const auto store = std::make_shared<MemoryStore>();
        store->values.insert(ThemeController::kDarkModeKey, false);
        {
            ThemeController controller(store);
            // This only schedules the load; the scope ends, and the controller with it, before the
            // event loop runs again.
            controller.onInit();
        }
        // Gives a load that outlived its controller the time to run and be counted.
        QTest::qWait(20);
        QCOMPARE(store->reads, 0);
    }

private:
    QTemporaryDir _dir;
};

// Needs an event loop but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ThemeControllerTest)
#include "theme_controller_test.moc"
