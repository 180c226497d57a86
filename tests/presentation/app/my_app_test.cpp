/*
 * Runs the application root against a real theme controller and checks what reaches the screen:
 * the application's palette, the page and the picture that fades out after a switch. Each root
 * test builds its own fixture, sets or toggles the controller's dark mode, and reads the result
 * back from the root and from the application-wide palette. The root must have run before a page
 * or a themed window can be examined. The last test leaves the root out and calls applyAppTheme
 * directly, one data row per colour.
 */
#include "presentation/app/my_app.h"

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/theme/app_theme.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Written as 0xAARRGGBB; both are opaque. They are the same values the data rows below expect for
// the Window role.
const QColor kDarkPage = QColor::fromRgba(0xFF0F172A);
const QColor kLightPage = QColor::fromRgba(0xFFF1F5F9);

// The cast holds because QTEST_MAIN creates a QApplication in a test built with Qt Widgets.
QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// A root over a registry with a ThemeController on a store of the test's own, and a plain
// widget as its page.
struct RootFixture {
    // The controller goes into the registry before the root is made, and the fixture keeps the
    // same shared object, so a change made through `theme` is the one the root sees. The page
    // factory captures `this`: the fixture must stay where it was built.
    RootFixture() {
        theme = registry.put(std::make_shared<ThemeController>(
            std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s))));
        root = std::make_unique<MyApp>(registry, application(), [this] {
            ++pagesBuilt;
            return new QWidget;
        });
    }

    // The order matters at the end: members are destroyed in reverse, so the root goes first, then
    // the controller and the registry, and the folder with the settings file last.
    QTemporaryDir folder;
    ServiceRegistry registry;
    std::shared_ptr<ThemeController> theme;
    int pagesBuilt = 0;
    std::unique_ptr<MyApp> root;
};

// Reads the application's palette rather than a widget's, so it shows the theme in effect even
// while no window is visible.
QColor windowColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

} // namespace

class MyAppTest : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to test locations, so that code asking for the user's folders does not
    // touch the real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void run_twice_bindsAndBuildsThePageOnceInTheCurrentTheme() {
        RootFixture fixture;
        // Set to light before run(), because a fresh controller starts dark: a root that ignored
        // the controller would then show the wrong colour.
        fixture.theme->isDarkMode().set(false);
        QVERIFY(!fixture.registry.isRegistered<DeviceController>());

        fixture.root->run();
        // Taken between the two runs, so the comparison below shows that the second one kept the
        // page instead of replacing it.
        QWidget* page = fixture.root->homePage();
        fixture.root->run();

        QVERIFY(fixture.registry.isRegistered<DeviceController>());
        // Registered only: the page asks for what it needs.
        QVERIFY(!fixture.registry.isCreated<DeviceController>());
        QCOMPARE(fixture.pagesBuilt, 1);
        QVERIFY(page);
        QCOMPARE(page->window(), &fixture.root->window());
        QCOMPARE(fixture.root->homePage(), page);
        QCOMPARE(windowColour(), kLightPage);
        QVERIFY(!fixture.root->isDarkThemeInEffect());
    }

    void isDarkMode_change_switchesThemeAtOnceWithoutRebuildingThePage() {
        RootFixture fixture;
        fixture.root->run();
        QWidget* page = fixture.root->homePage();
        QCOMPARE(windowColour(), kDarkPage);

        fixture.theme->isDarkMode().set(false);
        QCOMPARE(windowColour(), kLightPage);
        // The page sets no palette of its own, so this shows the new colours reaching a widget
        // that already exists.
        QCOMPARE(page->palette().color(QPalette::Window), kLightPage);
        QVERIFY(!fixture.root->isDarkThemeInEffect());

        fixture.theme->isDarkMode().set(true);
        QCOMPARE(windowColour(), kDarkPage);
        QCOMPARE(fixture.root->homePage(), page);
        QCOMPARE(fixture.pagesBuilt, 1);
    }

    void toggleTheme_shownWindow_oldLookFadesOutOverTheNewOne() {
        RootFixture fixture;
        fixture.root->run();
        QWidget& window = fixture.root->window();
        window.resize(400, 300);
        window.show();
        // The fade needs a window on screen; the hidden-window test below shows that there is none
        // without it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!fixture.root->fadeOverlay());

        fixture.theme->toggleTheme();

        // The theme underneath has switched already; only the picture of the old one is on top.
        QCOMPARE(windowColour(), kLightPage);
        // A QPointer turns null when its label is deleted, which lets the check after the second
        // switch ask about the old overlay without touching freed memory.
        QPointer<QLabel> overlay = fixture.root->fadeOverlay();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), window.rect());
        // Without this attribute the picture would swallow clicks meant for the controls under it
        // while it fades.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage before = overlay->pixmap().toImage();
        QVERIFY(!before.isNull());
        // The middle is taken in the image's own pixels, so it holds at any display scale: (200,
        // 150) for this window at scale 1. The empty page leaves the plain background there.
        QCOMPARE(QColor(before.pixel(before.width() / 2, before.height() / 2)), kDarkPage);

        // A second switch in the middle of the fade replaces the picture; one overlay at a time.
        fixture.theme->toggleTheme();
        // No event loop turn lies between the toggle and this check, so the old overlay must be
        // deleted within the switch, not scheduled for later.
        QVERIFY(!overlay);
        QVERIFY(fixture.root->fadeOverlay());
        QCOMPARE(window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1);

        // Polls while running the event loop, so the animation can advance; five times the fade's
        // length leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.root->fadeOverlay(), int(MyApp::kThemeFadeDuration.count()) * 5);
        QCOMPARE(windowColour(), kDarkPage);
    }

    // The store is read on a later turn of the event loop: that turn comes before the next test,
    // so no test ends with the read still waiting on a timer.
    void cleanup() { QTest::qWait(1); }

    // The window is never shown, so there is no old look to fade from and the switch must be
    // complete when set() returns.
    void isDarkMode_change_hiddenWindow_switchesWithoutFade() {
        RootFixture fixture;
        fixture.root->run();
        fixture.theme->isDarkMode().set(false);
        QVERIFY(!fixture.root->fadeOverlay());
        QCOMPARE(windowColour(), kLightPage);
    }

    // Each row gives a theme, a palette role and the colour expected for it. The selection colour
    // is the same in both themes, but the text on it is black in the dark one and white in the
    // light one.
    void applyAppTheme_eitherTheme_usesFusionAndTheThemeColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("expected");
        const auto colour = [](QRgb value) { return QColor::fromRgba(value); };
        QTest::newRow("dark page") << true << QPalette::Window << colour(0xFF0F172A);
        QTest::newRow("dark card") << true << QPalette::Base << colour(0xFF1E293B);
        QTest::newRow("dark text") << true << QPalette::WindowText << colour(0xFFF8FAFC);
        QTest::newRow("dark placeholder") << true << QPalette::PlaceholderText << colour(0xFF94A3B8);
        QTest::newRow("dark selection") << true << QPalette::Highlight << colour(0xFF05954D);
        QTest::newRow("dark on selection") << true << QPalette::HighlightedText << colour(0xFF000000);
        QTest::newRow("dark lines") << true << QPalette::Mid << colour(0xFF334155);
        QTest::newRow("light page") << false << QPalette::Window << colour(0xFFF1F5F9);
        QTest::newRow("light card") << false << QPalette::Base << colour(0xFFFFFFFF);
        QTest::newRow("light text") << false << QPalette::Text << colour(0xFF0F172A);
        QTest::newRow("light placeholder") << false << QPalette::PlaceholderText << colour(0xFF64748B);
        QTest::newRow("light selection") << false << QPalette::Highlight << colour(0xFF05954D);
        QTest::newRow("light on selection") << false << QPalette::HighlightedText << colour(0xFFFFFFFF);
        QTest::newRow("light lines") << false << QPalette::Mid << colour(0xFFE2E8F0);
    }

    void applyAppTheme_eitherTheme_usesFusionAndTheThemeColours() {
        QFETCH(bool, dark);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, expected);
        applyAppTheme(application(), dark);
        QCOMPARE(application().style()->name(), u"fusion"_s);
        QCOMPARE(QApplication::palette().color(QPalette::Active, role), expected);
        // The inactive group is checked as well, so that a window keeps its colours when it loses
        // the focus.
        QCOMPARE(QApplication::palette().color(QPalette::Inactive, role), expected);
    }
};

QTEST_MAIN(MyAppTest)
#include "my_app_test.moc"
