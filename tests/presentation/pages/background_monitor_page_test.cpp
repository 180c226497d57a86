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
