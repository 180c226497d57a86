/*
 * Checks how a window is sized, placed and shown at start. The pure calculations are tested first,
 * from tables of rectangles: which display's area to use, how much of it the window and its frame
 * may take, and where the window goes. The later tests run the whole preparation on real widgets,
 * with a made-up display layout passed in as a callable so that the results don't depend on the
 * machine's screens. The waiting variant returns a task that must be driven by the event loop,
 * while the direct one has shown the window by the time it returns.
 */
#include "presentation/app/window_preparation.h"

#include "support/await.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A desktop of one display, the pointer in the middle of the part left to windows.
DisplayLayout oneDisplay(QRect available) {
    // Geometry and available area are the same here, so there is no taskbar strip. The pointer
    // lies inside the display, for example at (959, 519) for a 1920 x 1040 area, so the display is
    // picked by the pointer and not by falling back to the primary.
    return {.displays = {DisplayArea{.geometry = available, .available = available}},
            .primaryIndex = 0,
            .pointer = available.center()};
}

// Full HD height less 40 pixels at the bottom. A 1000 x 600 window centred in it starts at (460,
// 220).
const QRect kFullHdArea(0, 0, 1920, 1040);

} // namespace

// Each private slot is run by Qt Test as a test of its own. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class WindowPreparationTest : public QObject {
    Q_OBJECT

private slots:
    void centredPosition_windowAndArea_placesTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("full HD display") << QSize(1000, 600) << QRect(0, 0, 1920, 1080) << QPoint(460, 240);
        QTest::newRow("taskbar at the bottom")
            << QSize(1000, 600) << QRect(0, 0, 1920, 1040) << QPoint(460, 220);
        // The area's own origin has to be added to the half of the free space: 64 + (1856 - 1000)
        // / 2 = 492.
        QTest::newRow("taskbar on the left")
            << QSize(1000, 600) << QRect(64, 0, 1856, 1080) << QPoint(492, 240);
        QTest::newRow("second display to the left")
            << QSize(1000, 600) << QRect(-1280, 0, 1280, 984) << QPoint(-1140, 192);
        QTest::newRow("second display above")
            << QSize(1000, 600) << QRect(0, -1024, 1280, 1024) << QPoint(140, -812);
        // 365 and 167 pixels are left over; their halves, 182.5 and 83.5, drop the fraction.
        QTest::newRow("odd remainder rounds towards the start")
            << QSize(1000, 600) << QRect(0, 0, 1365, 767) << QPoint(182, 83);
        QTest::newRow("exactly the area") << QSize(1000, 600) << QRect(10, 20, 1000, 600) << QPoint(10, 20);
        // An axis with no room to spare sticks to the start of the area instead of going negative:
        // x would be (800 - 1000) / 2 = -100 but stays 0, which keeps the title bar's left end on
        // the display. The other axis is still centred.
        QTest::newRow("wider than the area") << QSize(1000, 600) << QRect(0, 0, 800, 1000) << QPoint(0, 200);
        QTest::newRow("taller than the area, offset")
            << QSize(1000, 600) << QRect(100, 40, 1366, 560) << QPoint(283, 40);
        QTest::newRow("larger both ways")
            << QSize(1000, 600) << QRect(-800, 30, 800, 570) << QPoint(-800, 30);
    }

    void centredPosition_windowAndArea_placesTheWindow() {
        QFETCH(QSize, window);
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QCOMPARE(centredPosition(window, area), expected);
    }

    void targetArea_pointer_picksTheDisplayUnderIt_data() {
        const DisplayArea left{QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 984)};
        const DisplayArea main{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
        const DisplayArea unreported{QRect(1920, 0, 1600, 900), QRect()};
        QTest::addColumn<QList<DisplayArea>>("displays");
        QTest::addColumn<QPoint>("pointer");
        // QFETCH needs exactly the column's type, so the rows spell out qsizetype(1) where a plain
        // 1 would be an int.
        QTest::addColumn<qsizetype>("primary");
        QTest::addColumn<QRect>("expected");
        const QList<DisplayArea> three{left, main, unreported};
        QTest::newRow("on the primary") << three << QPoint(500, 500) << qsizetype(1) << main.available;
        QTest::newRow("on the left one") << three << QPoint(-10, 1000) << qsizetype(1) << left.available;
        // The taskbar strip belongs to the display even though windows may not go there.
        QTest::newRow("on the left one's taskbar")
            << three << QPoint(-10, 1010) << qsizetype(1) << left.available;
        // y = 1050 is below the left display's last row, 1023, and x = -10 is left of the main
        // one, so no geometry contains the pointer and index 1 decides.
        QTest::newRow("between displays: the primary")
            << three << QPoint(-10, 1050) << qsizetype(1) << main.available;
        QTest::newRow("no available area reported")
            << three << QPoint(2000, 10) << qsizetype(1) << QRect(0, 0, 1600, 900);
        // Both entries have the same geometry and the primary index names the second, so this row
        // shows that list order wins over the primary when several displays contain the pointer.
        QTest::newRow("mirrored displays: the first")
            << QList<DisplayArea>{left, DisplayArea{left.geometry, QRect()}} << QPoint(-5, 5) << qsizetype(1)
            << left.available;
        // Index 0 is already out of range for an empty list, so the list must not be indexed
        // before it is known to hold something.
        QTest::newRow("no displays") << QList<DisplayArea>{} << QPoint(0, 0) << qsizetype(0) << QRect();
    }

    void targetArea_pointer_picksTheDisplayUnderIt() {
        QFETCH(QList<DisplayArea>, displays);
        QFETCH(QPoint, pointer);
        QFETCH(qsizetype, primary);
        QFETCH(QRect, expected);
        QCOMPARE(targetArea(displays, pointer, primary), expected);
    }

    // Logical pixels: a display's pixels divided by its scale, less the taskbar; the frame is
    // what a window manager puts around the window.
    void windowSizes_area_theUsualSizeOrTheRoomLeft_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("expected");
        // Left, top, right, bottom: the frame takes 16 pixels of width and 39 of height.
        const QMargins windows(8, 31, 8, 8);
        QTest::newRow("full HD") << kFullHdArea << windows << QSize(1000, 600);
        QTest::newRow("just enough, frame included") << QRect(0, 0, 1016, 639) << windows << QSize(1000, 600);
        // Both axes are short: 933 - 16 = 917 and 568 - 39 = 529.
        QTest::newRow("1400 x 900 at 150 %") << QRect(0, 0, 933, 568) << windows << QSize(917, 529);
        // The axes are limited separately: 1093 - 16 = 1077 leaves the full 1000 of width, while
        // 582 - 39 = 543 cuts the height.
        QTest::newRow("1366 x 768 at 125 %") << QRect(0, 0, 1093, 582) << windows << QSize(1000, 543);
        QTest::newRow("1280 x 720 at 150 %, taskbar on the left")
            << QRect(40, 0, 813, 480) << windows << QSize(797, 441);
        QTest::newRow("wide but low") << QRect(0, 0, 2560, 500) << QMargins() << QSize(1000, 500);
        QTest::newRow("narrow but tall") << QRect(0, 0, 900, 1600) << QMargins() << QSize(900, 600);
        // A null area means unknown, not zero room; subtracting the frame from it would give a
        // negative size.
        QTest::newRow("no area reported") << QRect() << windows << QSize(1000, 600);
    }

    void windowSizes_area_theUsualSizeOrTheRoomLeft() {
        QFETCH(QRect, area);
        QFETCH(QMargins, frame);
        QFETCH(QSize, expected);
        const WindowSizes sizes = windowSizes(area, frame);
        QCOMPARE(sizes.initial, expected);
        // The minimum equals the starting size, so the window can grow but not shrink.
        QCOMPARE(sizes.minimum, expected);
    }

    void prepareWindowWhenReady_plainWidget_isShownWithTheStartingState() {
        QWidget window;
        window.resize(300, 200);
        // Set beforehand so that the state check below has something to find cleared.
        window.setWindowState(Qt::WindowMaximized);

        QCoro::Task<> preparing = prepareWindowWhenReady(window, [] { return oneDisplay(kFullHdArea); });
        // Nothing happens until the event loop turns: the page is built first.
        QVERIFY(!window.isVisible());
        awaitTask(std::move(preparing));

        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(1000, 600));
        QCOMPARE(window.minimumSize(), QSize(1000, 600));
        QCOMPARE(window.windowTitle(), u"Zira Device Discovery"_s);
        QVERIFY(!(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)));
        QCOMPARE(window.windowType(), Qt::Window);
        QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
        // Give or take the few pixels of frame that the test platform adds around a window.
        const QPoint centred = centredPosition(QSize(1000, 600), kFullHdArea);
        // The horizontal and vertical offsets are added together, so 2 + 2 passes and 3 + 2 fails.
        QVERIFY2((window.pos() - centred).manhattanLength() <= 4,
                 qPrintable(u"at %1,%2 instead of %3,%4"_s.arg(window.x())
                                .arg(window.y())
                                .arg(centred.x())
                                .arg(centred.y())));

        // Qt raises a requested size to the minimum on each axis, so this request has no effect.
        window.resize(640, 480);
        QCOMPARE(window.size(), QSize(1000, 600));
    }

    // A laptop at 125 % or 150 %: the window and its frame fit in the room there is, and it
    // cannot be made smaller than that room, nor larger than the usual size is needed.
    void prepareWindowWhenReady_smallDisplay_windowAndFrameFitInIt_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("1366 x 768 at 125 %") << QRect(0, 0, 1093, 574);
        QTest::newRow("1280 x 720 at 150 %") << QRect(0, 0, 853, 440);
        QTest::newRow("second display to the left, low") << QRect(-1100, 100, 1100, 500);
    }

    void prepareWindowWhenReady_smallDisplay_windowAndFrameFitInIt() {
        QFETCH(QRect, area);
        QWidget window;
        awaitTask(prepareWindowWhenReady(window, [area] { return oneDisplay(area); }));
        QVERIFY(window.isVisible());
        const QRect frame = window.frameGeometry();
        QVERIFY2(area.contains(frame),
                 qPrintable(
                     u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // The frame's thickness is measured from the shown window, since it depends on the
        // platform. With 4 pixels in each direction, an 853 x 440 area leaves 849 x 436.
        const QSize room = area.size() - (frame.size() - window.size());
        QCOMPARE(window.size(), kWindowSize.boundedTo(room));
        QCOMPARE(window.minimumSize(), window.size());
        window.resize(320, 240);
        QCOMPARE(window.size(), kWindowSize.boundedTo(room));
    }

    void prepareWindow_toolWindowWithoutFrame_getsANormalTitleBar() {
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        prepareWindow(window, [] { return oneDisplay(kFullHdArea); });
        QVERIFY(window.isVisible());
        // Qt::Tool also contains the Qt::Window bit, so testing that flag would pass for a tool
        // window too; only comparing the whole type tells them apart.
        QCOMPARE(window.windowType(), Qt::Window);
        QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void prepareWindowWhenReady_windowGoneBeforeReady_doesNothing() {
        // Allocated on the heap because the test itself must destroy it while the task is still
        // waiting.
        auto* window = new QWidget;
        QCoro::Task<> preparing = prepareWindowWhenReady(*window);
        // Proves that the task is suspended at this point; had it already finished, deleting the
        // window would test nothing.
        QVERIFY(!preparing.isReady());
        delete window;
        awaitTask(std::move(preparing));

        // Nothing was shown, raised or given the focus in the gone window's place.
        const QList<QWindow*> shown = QGuiApplication::topLevelWindows();
        // The search covers the whole application. The other tests keep their windows on the
        // stack, so those are gone by now and cannot be mistaken for one shown here.
        QVERIFY(std::ranges::none_of(shown, [](const QWindow* w) { return w->isVisible(); }));
        const QWidgetList widgets = QApplication::topLevelWidgets();
        QVERIFY(std::ranges::none_of(widgets, [](const QWidget* w) { return w->isVisible(); }));
        QCOMPARE(QApplication::activeWindow(), nullptr);
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
};

// Provides the QApplication that widgets need before any of them is created.
QTEST_MAIN(WindowPreparationTest)
#include "window_preparation_test.moc"
