#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/my_devices/background_monitor_switch.h"
#include "support/my_devices_dialogs_support.h"
#include "support/page_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QListView>
#include <QScrollBar>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// What a text view that scrolls on its own shows at least of itself: a few lines.
constexpr int kTextLinesInSight = 60;

// Ten devices with the longest texts a row shows: a name, a MAC address, an IPv4 address.
QList<Device> longDevices() {
    QList<Device> list;
    for (int i = 0; i < 10; ++i) {
        list.append(Device(DeviceFields{.host = u"inversor-telhado-bloco-%1-sul"_s.arg(i),
                                        .mac = u"AA:BB:CC:DD:EE:%1"_s.arg(i + 10),
                                        .ip = u"192.168.100.%1"_s.arg(i + 100),
                                        .modelo = u"1"_s}));
    }
    return list;
}

// A device whose MAC address is unconfigured, and two that share an address: every warning tag.
QList<Device> taggedDevices() {
    QList<Device> list = longDevices();
    list[0] = Device(DeviceFields{
        .host = u"sem-mac"_s, .mac = u"00:00:00:00:00:00"_s, .ip = u"192.168.100.200"_s, .modelo = u"1"_s});
    list[1] = Device(DeviceFields{
        .host = u"duplicado"_s, .mac = u"AA:BB:CC:DD:EE:99"_s, .ip = u"192.168.100.102"_s, .modelo = u"1"_s});
    return list;
}

QString describe(const QRect& r) {
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Within the window's inside, visible, and at least as large as it asks to be, so that its text
// and icon are whole.
void verifyReachable(QWidget& window, QWidget* control, const char* name) {
    QVERIFY2(control, name);
    QVERIFY2(control->isVisible(), name);
    const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
    QVERIFY2(window.rect().contains(inWindow),
             qPrintable(u"%1 at %2 in a window of %3"_s.arg(QString::fromLatin1(name), describe(inWindow),
                                                            describe(window.rect()))));
    const QSize wanted = control->minimumSizeHint();
    QVERIFY2(control->width() >= wanted.width() && control->height() >= wanted.height(),
             qPrintable(u"%1 is %2 x %3, asks for %4 x %5"_s.arg(QString::fromLatin1(name))
                            .arg(control->width())
                            .arg(control->height())
                            .arg(wanted.width())
                            .arg(wanted.height())));
}

} // namespace

// The program's window on displays with less room than its usual 1000 x 600 logical pixels: a
// laptop at 125 % or 150 % scale. The window fits, and every control stays on it, whole.
class SmallDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void window_smallDisplay_everyControlOnScreen_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("1400 x 900 at 150 %, taskbar") << QRect(0, 0, 933, 568);
        QTest::newRow("1366 x 768 at 125 %, taskbar") << QRect(0, 0, 1093, 582);
        QTest::newRow("1366 x 768 at 150 %, taskbar") << QRect(0, 0, 910, 485);
        QTest::newRow("1280 x 720 at 150 %, taskbar") << QRect(0, 0, 853, 453);
        QTest::newRow("1280 x 720 at 150 %, no taskbar") << QRect(0, 0, 853, 480);
    }

    void window_smallDisplay_everyControlOnScreen() {
        QFETCH(QRect, area);
        PageFixture f(oneDisplay(area));
        QWidget& window = f.window();
        QVERIFY2(area.contains(window.frameGeometry()), qPrintable(describe(window.frameGeometry())));
        QCOMPARE(window.minimumSize(), window.size());
        f.arrive(longDevices());
        QTRY_COMPARE(f.deviceTable()->shownRowCount(), 10);
        QCoreApplication::processEvents();

        verifyReachable(window, f.tabs(), "tabs");
        verifyReachable(window, f.themeButton(), "theme toggle");
        // The tabs leave the title and the theme switch whole, wherever they cannot be centred.
        const QRect tabs = f.tabs()->geometry();
        const QRect brand = f.part<QWidget>("brand")->geometry();
        QVERIFY2(!tabs.intersects(brand), qPrintable(describe(tabs) + u" over "_s + describe(brand)));
        QVERIFY2(!tabs.intersects(f.themeButton()->geometry()), qPrintable(describe(tabs)));
        verifyReachable(window, f.scanButton(), "Procurar Dispositivos");
        verifyReachable(window, f.filterButton(), "Filtrar");
        verifyReachable(window, f.foundDevicesCard(), "Dispositivos Encontrados");
        verifyReachable(window, f.part<QWidget>("deviceSearchField"), "search");
        verifyReachable(window, f.part<QWidget>("scanDiagnosisButton"), "Diagnóstico da busca");
        verifyReachable(window, f.part<QWidget>("exportListButton"), "Exportar Lista");
        verifyReachable(window, f.clearTableButton(), "Limpar Tabela");

        // The rows' menus lie within the list, which lies within the window; the first row's
        // menu is on screen once the list is scrolled to its right end (sideways only where the
        // window is too narrow for the rows), the others once scrolled down to.
        auto* list = f.part<QListView>("deviceList");
        verifyReachable(window, list, "list");
        const QRect viewport(list->viewport()->mapTo(&window, QPoint(0, 0)), list->viewport()->size());
        QVERIFY2(window.rect().contains(viewport), qPrintable(describe(viewport)));
        auto* delegate = qobject_cast<DeviceTableDelegate*>(list->itemDelegate());
        QVERIFY(delegate);
        const QList<Device> shown = f.devices().devices().items();
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QModelIndex first = list->model()->index(0, 0);
        const QRect row = list->visualRect(first);
        const QRect menu = delegate->rowGeometry(row, shown.front(), false).menuButton;
        QVERIFY2(list->viewport()->rect().contains(menu),
                 qPrintable(describe(menu) + u" in "_s + describe(list->viewport()->rect())));

        // "Meus Dispositivos": its buttons and the watch's switch.
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.part<QWidget>("newGroupButton") && f.part<QWidget>("newGroupButton")->isVisible());
        QCoreApplication::processEvents();
        verifyReachable(window, f.part<QWidget>("newGroupButton"), "Novo Grupo");
        verifyReachable(window, f.part<QWidget>("addDeviceButton"), "Adicionar Dispositivo");
        verifyReachable(window, f.part<QCheckBox>("backgroundMonitorCheck"), "Monitorar em segundo plano");
    }

    // A dialog taller than the window's inside would lose its top and its buttons off the
    // window's edges: it fits, and each of its controls comes into sight when Tab reaches it.
    void dialog_smallDisplay_wholeOnTheWindow_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QString>("dialog");
        const QList<std::pair<const char*, QRect>> areas = {{"1366 x 768 at 150 %", QRect(0, 0, 910, 485)},
                                                            {"1280 x 720 at 150 %", QRect(0, 0, 853, 453)}};
        for (const auto& [name, area] : areas) {
            for (const QString& dialog :
                 {u"Diagnóstico da busca"_s, u"Histórico"_s, u"Adicionar Dispositivo"_s})
                QTest::addRow("%s, %s", name, qPrintable(dialog)) << area << dialog;
        }
    }

    void dialog_smallDisplay_wholeOnTheWindow() {
        QFETCH(QRect, area);
        QFETCH(QString, dialog);
        PageFixture f(oneDisplay(area));
        QWidget& window = f.window();
        if (dialog == u"Diagnóstico da busca"_s) {
            QTest::mouseClick(f.part<QAbstractButton>("scanDiagnosisButton"), Qt::LeftButton);
        } else {
            MyEquipmentsController& c = my_devices::loaded(f);
            f.page->activeTab().set(MainScreen::kMyDevicesTab);
            QTRY_VERIFY(f.part<MyEquipmentsView>("myEquipmentsView"));
            if (dialog == u"Histórico"_s) {
                const SavedEquipment device =
                    my_devices::addDevice(c, u"Inversor"_s, c.groups().items().front().id());
                emit f.part<MyEquipmentsView>("myEquipmentsView")->historyRequested(device);
            } else {
                QTest::mouseClick(f.part<QAbstractButton>("addDeviceButton"), Qt::LeftButton);
            }
        }
        ModalDialog* open = nullptr;
        QTRY_VERIFY((open = my_devices::findOpen<ModalDialog>(&window)) != nullptr);
        QCoreApplication::processEvents();
        const QRect card(open->mapTo(&window, QPoint(0, 0)), open->size());
        QVERIFY2(window.rect().contains(card),
                 qPrintable(describe(card) + u" in a window of "_s + describe(window.rect())));
        // Round the dialog by Tab: every control it stops at is whole within the window and
        // within the part of the dialog in sight.
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && open->isAncestorOf(first));
        QWidget* now = first;
        int stops = 0;
        do {
            const QRect shown(now->mapTo(&window, QPoint(0, 0)), now->size());
            // A text view taller than the room scrolls on its own: enough of it is in sight.
            const bool scrolls = qobject_cast<QAbstractScrollArea*>(now) != nullptr;
            QVERIFY2(scrolls ? card.intersected(shown).height() >= kTextLinesInSight : card.contains(shown),
                     qPrintable(QString::fromLatin1(now->metaObject()->className()) + u" at "_s +
                                describe(shown) + u" in a dialog at "_s + describe(card)));
            QVERIFY2(!now->visibleRegion().isEmpty(), now->metaObject()->className());
            QTest::keyClick(now, Qt::Key_Tab);
            QCoreApplication::processEvents();
            now = QApplication::focusWidget();
            QVERIFY(now && open->isAncestorOf(now));
        } while (now != first && ++stops < 30);
        QVERIFY(stops < 30);
    }

    // On the smallest windows the rows keep their warning tags whole and their menu column: the
    // list scrolls sideways, the titles with it, rather than cutting them or hiding the menu.
    void table_smallDisplay_tagsAndMenusWholeBySideScrolling_data() {
        window_smallDisplay_everyControlOnScreen_data();
    }

    void table_smallDisplay_tagsAndMenusWholeBySideScrolling() {
        QFETCH(QRect, area);
        PageFixture f(oneDisplay(area));
        f.arrive(taggedDevices());
        QTRY_COMPARE(f.deviceTable()->shownRowCount(), 10);
        QCoreApplication::processEvents();
        auto* list = f.part<QListView>("deviceList");
        auto* delegate = qobject_cast<DeviceTableDelegate*>(list->itemDelegate());
        QVERIFY(delegate);
        auto* model = list->model();
        const QRect viewport = list->viewport()->rect();

        QList<int> tagged; // rows with the MAC tag
        const QList<Device> shown = f.deviceTable()->findChild<DeviceTableModel*>()->shownDevices();
        for (int row = 0; row < shown.size(); ++row) {
            const bool conflict = shown[row].ip() == u"192.168.100.102"_s;
            const QRect rect = list->visualRect(model->index(row, 0));
            const auto geometry = delegate->rowGeometry(rect, shown[row], conflict);
            // As wide as the tag would be in a window of any width: nothing cut.
            const auto roomy = delegate->rowGeometry(QRect(0, 0, 4000, rect.height()), shown[row], conflict);
            for (const auto& [tag, whole, name] : {std::tuple{geometry.macTag, roomy.macTag, "MAC tag"},
                                                   std::tuple{geometry.ipTag, roomy.ipTag, "IP tag"}}) {
                if (whole.isEmpty())
                    continue;
                QVERIFY2(tag.width() == whole.width(),
                         qPrintable(u"%1 of row %2: %3 of %4 px"_s.arg(QString::fromLatin1(name))
                                        .arg(row)
                                        .arg(tag.width())
                                        .arg(whole.width())));
                QVERIFY2(tag.width() <= viewport.width(), name);
            }
            if (!geometry.macTag.isEmpty())
                tagged.append(row);
        }
        QStringList seen;
        for (const Device& d : shown)
            seen.append(d.mac() + u'/' + QString::number(d.hasZeroMac()));
        QVERIFY2(!tagged.isEmpty(), qPrintable(seen.join(u' ')));

        // Scrolled to its far end, every row's menu dots are across the screen, whole (down to
        // them is the vertical scroll's business), under the titles' last column.
        QScrollBar* side = list->horizontalScrollBar();
        side->setValue(side->maximum());
        QCoreApplication::processEvents();
        for (int row = 0; row < shown.size(); ++row) {
            const QRect menu =
                delegate->rowGeometry(list->visualRect(model->index(row, 0)), shown[row], false).menuButton;
            QVERIFY2(menu.left() >= 0 && menu.right() < viewport.width(),
                     qPrintable(describe(menu) + u" in "_s + describe(viewport)));
        }
        auto* header = f.part<DeviceTableHeader>("deviceTableHeader");
        const QRect lastTitle = header->columnRect(DeviceTableDelegate::MenuColumn);
        const QRect firstMenu =
            delegate->rowGeometry(list->visualRect(model->index(0, 0)), shown.front(), false).menuButton;
        QVERIFY2(lastTitle.left() <= firstMenu.left() && firstMenu.right() <= lastTitle.right(),
                 qPrintable(describe(lastTitle) + u" over "_s + describe(firstMenu)));
        // Back at the start, the titles come back with the rows.
        side->setValue(0);
        QCoreApplication::processEvents();
        QCOMPARE(header->columnRect(DeviceTableDelegate::HostColumn).left(), DeviceTableDelegate::kSideSpace);
    }
};

QTEST_MAIN(SmallDisplayTest)
#include "small_display_test.moc"
