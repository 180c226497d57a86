#include "presentation/app/close_to_tray.h"
#include "presentation/widgets/my_devices/background_monitor_switch.h"
#include "support/page_fixture.h"

#include <QCheckBox>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

QCheckBox* monitorCheck(PageFixture& f) {
    return child<QCheckBox>(f.page, u"backgroundMonitorCheck"_s);
}

BackgroundMonitor& monitorOf(PageFixture& f) {
    return *f.registry.find<BackgroundMonitor>();
}

// The tray host ends or starts, and the watch takes its next look at it.
void setTray(PageFixture& f, bool available) {
    f.tray->available = available;
    f.trayTicker->advanceMs(BackgroundMonitor::kTrayCheckPeriod.count());
}

} // namespace

// The switch of the background watch as the user finds it in "Meus Dispositivos", and what
// closing the window does with it on and off.
class BackgroundMonitorPageTest : public QObject {
    Q_OBJECT

private slots:
    void switch_belowTheList_offUntilClicked() {
        PageFixture f;
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QCheckBox* check = monitorCheck(f);
        QVERIFY(check);
        QTRY_VERIFY(check->isVisible());
        QCOMPARE(check->text(), u"Monitorar em segundo plano"_s);
        QVERIFY(!check->isChecked());
        // On screen in the window, under the list, and the note about the tray is not shown.
        const QRect inWindow(check->mapTo(&f.window(), QPoint(0, 0)), check->size());
        QVERIFY(f.window().rect().contains(inWindow));
        const QWidget* list = f.myDevicesView();
        QVERIFY(inWindow.top() >= list->mapTo(&f.window(), QPoint(0, list->height())).y());
        QVERIFY(!child<QLabel>(f.page, u"noTrayNote"_s)->isVisible());

        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(check->isChecked());
        QVERIFY(monitorOf(f).isEnabled().value());
        QCOMPARE(f.saved.stored(BackgroundMonitor::kPreferenceKey), u"true"_s);
        QVERIFY(f.tray->shown);
        QVERIFY(f.passTicker->isActive());

        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(!check->isChecked());
        QVERIFY(!f.tray->shown);
        QCOMPARE(f.saved.stored(BackgroundMonitor::kPreferenceKey), u"false"_s);
    }

    void closeWindow_watchOn_hidesToTheTrayUntilOpened() {
        PageFixture f;
        QVERIFY(monitorOf(f).setEnabled(true));
        QVERIFY(!qApp->quitOnLastWindowClosed());
        QVERIFY(!f.window().close()); // refused: hidden instead
        QVERIFY(!f.window().isVisible());
        QCOMPARE(f.tray->messages.size(), 1); // said once that it goes on in the tray
        QVERIFY(f.tray->messages.front().message.contains(u"\"Sair\""_s));

        f.tray->openRequested.notify();
        QTRY_VERIFY(f.window().isVisible());
        QVERIFY(!f.window().close());
        QCOMPARE(f.tray->messages.size(), 1); // once a run is enough

        f.tray->quitRequested.notify();
        QVERIFY(!f.window().isVisible());
        QVERIFY(f.window().close()); // ended for good: no longer kept
        QVERIFY(monitorOf(f).setEnabled(false));
        QVERIFY(qApp->quitOnLastWindowClosed());
    }

    void closeWindow_watchOff_closesAsBefore() {
        PageFixture f;
        QVERIFY(qApp->quitOnLastWindowClosed());
        QVERIFY(f.window().close());
        QVERIFY(f.tray->messages.isEmpty());
        QVERIFY(!f.tray->shown);
    }

    // The tray host ends while the watch is on: from then on the program acts as on a desktop
    // without a tray, and when a tray host starts again the icon and the hiding come back.
    void trayGoesAndComesBack_closeEndsTheProgramMeanwhile() {
        PageFixture f;
        QVERIFY(monitorOf(f).setEnabled(true));
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(monitorCheck(f) && monitorCheck(f)->isVisible());
        auto* note = child<QLabel>(f.page, u"noTrayNote"_s);
        QVERIFY(!note->isVisible());
        QVERIFY(f.tray->shown);

        setTray(f, false);
        QVERIFY(note->isVisible());
        QVERIFY(!f.tray->shown);
        QVERIFY(qApp->quitOnLastWindowClosed());
        QVERIFY(monitorOf(f).isEnabled().value()); // the tests go on, on every tab

        f.tray->toolTip.clear();
        setTray(f, true);
        QVERIFY(!note->isVisible());
        QVERIFY(f.tray->shown);
        QVERIFY(f.tray->toolTip.contains(u"Nenhum dispositivo salvo"_s)); // the status is said again
        QVERIFY(!qApp->quitOnLastWindowClosed());
        QVERIFY(!f.window().close()); // into the tray again
        QVERIFY(!f.window().isVisible());

        QVERIFY(monitorOf(f).setEnabled(false));
        QVERIFY(qApp->quitOnLastWindowClosed());
    }

    // Closed before the watch's next look at a tray that has just gone: the close looks itself.
    void trayGoneJustBeforeClosing_closeEndsTheProgram() {
        PageFixture f;
        QVERIFY(monitorOf(f).setEnabled(true));
        QVERIFY(!qApp->quitOnLastWindowClosed());
        f.tray->available = false;
        QVERIFY(f.window().close());
        QVERIFY(qApp->quitOnLastWindowClosed());
        QVERIFY(f.tray->messages.isEmpty());
        QVERIFY(monitorOf(f).setEnabled(false));
    }

    // The window was already in the tray when the tray went: nothing could open it any more, so
    // it comes back by itself, and closing it then ends the program.
    void trayGoesWhileTheWindowIsInIt_theWindowComesBack() {
        PageFixture f;
        QVERIFY(monitorOf(f).setEnabled(true));
        QVERIFY(!f.window().close());
        QVERIFY(!f.window().isVisible());

        setTray(f, false);
        QTRY_VERIFY(f.window().isVisible());
        QVERIFY(qApp->quitOnLastWindowClosed());
        QVERIFY(f.window().close());
        QVERIFY(monitorOf(f).setEnabled(false));
    }

    // A desktop with no tray: the setting says so, still works, and the window closes.
    void noTray_theSettingSaysSo_andTheWindowCloses() {
        PageFixture f;
        f.tray->available = false;
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QCheckBox* check = monitorCheck(f);
        QVERIFY(check);
        auto* note = child<QLabel>(f.page, u"noTrayNote"_s);
        QTRY_VERIFY(note->isVisible());
        QVERIFY(note->text().startsWith(u"Este sistema não tem bandeja"_s));
        QVERIFY(check->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(monitorOf(f).isEnabled().value());
        QVERIFY(qApp->quitOnLastWindowClosed());
        QVERIFY(f.window().close());
        QVERIFY(f.tray->messages.isEmpty());
    }
};

QTEST_MAIN(BackgroundMonitorPageTest)
#include "background_monitor_page_test.moc"
