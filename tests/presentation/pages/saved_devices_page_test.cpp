// The window as the program builds it: a scan that recognises saved devices, the way from a scan
// row to the device in "Meus Dispositivos", the address offer, the connect times and the status
// tooltip, and the search above the groups.

#include "domain/entities/model_catalogue.h"
#include "presentation/controllers/saved_device_matcher.h"
#include "presentation/widgets/common/row_menu.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"
#include "support/manual_clock.h"
#include "support/page_fixture.h"
#include "support/recording_paint_device.h"
#include "support/saved_devices_list.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kEquipmentsKey = u"saved_equipments_v1"_s;
const QString kGroupsKey = u"saved_groups_v1"_s;
const QColor kAccent = QColor::fromRgba(0xFF05954D);
const QColor kOrange = QColor::fromRgba(0xFFFFAB40);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

struct StoredDevice {
    QString id, name, mac, ip, group;
};

QString storedDevices(const QList<StoredDevice>& devices) {
    QStringList objects;
    for (const auto& d : devices)
        objects.append(
            u"{\"id\":\"%1\",\"customName\":\"%2\",\"mac\":\"%3\",\"ip\":\"%4\",\"groupId\":\"%5\","
            "\"createdAt\":\"2025-03-07T14:05:09.120\",\"updatedAt\":\"2025-03-07T14:05:09.120\"}"_s.arg(
                d.id, d.name, d.mac, d.ip, d.group));
    return u'[' + objects.join(u',') + u']';
}

Device found(const QString& mac, const QString& ip, const QString& host = u"pdu"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = u"2"_s});
}

QListView* listOf(DeviceTableCard* card) {
    return child<QListView>(card, u"deviceList"_s);
}
DeviceTableModel* modelOf(DeviceTableCard* card) {
    return child<DeviceTableModel>(card, u"deviceTableModel"_s);
}
DeviceTableDelegate* delegateOf(DeviceTableCard* card) {
    return child<DeviceTableDelegate>(card, u"deviceTableDelegate"_s);
}

PaintRecord paintTableRow(DeviceTableCard* card, int row) {
    const QRect rect = listOf(card)->visualRect(modelOf(card)->index(row));
    RecordingPaintDevice target(QSize(rect.width(), 200));
    QPainter painter(&target);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), rect.size());
    delegateOf(card)->paint(&painter, option, modelOf(card)->index(row));
    painter.end();
    return target.record();
}

// A page whose store already holds groups and devices when it starts.
struct SavedPage {
    SavedPage(const QList<QPair<QString, QString>>& groups, const QList<StoredDevice>& devices,
              std::shared_ptr<ManualClock> manualClock = nullptr) {
        QStringList objects;
        for (const auto& [id, name] : groups)
            objects.append(u"{\"id\":\"%1\",\"name\":\"%2\"}"_s.arg(id, name));
        f.saved.storeRaw(kGroupsKey, u'[' + objects.join(u',') + u']');
        f.saved.storeRaw(kEquipmentsKey, storedDevices(devices));
        if (manualClock)
            f.saved.clock = std::move(manualClock);
    }
    MyEquipmentsController& saved() { return *f.registry.find<MyEquipmentsController>(); }
    DeviceTableCard* table() { return f.deviceTable(); }
    // Found devices arrive; the saved list is read because of them, and the rows are told.
    void scan(const QList<Device>& devices) {
        f.arrive(devices);
        QTRY_VERIFY(f.page->discoveryTab().savedDeviceMatcher());
        QTRY_VERIFY(!saved().equipments().isEmpty());
        QCoreApplication::processEvents();
    }
    void openMyDevices() {
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView());
        QCoreApplication::processEvents();
    }
    MyEquipmentsView* view() { return f.myDevicesView(); }
    QLineEdit* searchField() { return child<QLineEdit>(view(), u"searchField"_s); }
    void type(const QString& text) {
        searchField()->clear();
        // Key clicks are ASCII only; accents arrive as an input method would hand them over.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
        if (ascii)
            QTest::keyClicks(searchField(), text);
        else
            searchField()->insert(text);
        QCoreApplication::processEvents();
    }
    SavedDevicesView* list() { return view()->list(); }
    QString countLine(const QString& groupId) {
        return view()->model().countLine(view()->model().groupRow(groupId));
    }
    QStringList visibleCards() {
        QStringList ids;
        const SavedDevicesModel& model = view()->model();
        for (int row = 0; row < model.groupCount(); ++row)
            ids.append(model.group(row).id + u':' + QString::number(model.group(row).devices.size()) +
                       (model.group(row).expanded ? u"+"_s : u"-"_s));
        return ids;
    }

    PageFixture f;
};

} // namespace

class SavedDevicesPageTest : public QObject {
    Q_OBJECT

private slots:
    void scan_tagsSavedAndMovedDevices_withTheSavedNamesAsTooltip() {
        SavedPage p({{u"g1"_s, u"Loja"_s}},
                    {{u"1"_s, u"Inversor 1"_s, u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU <b>3</b>"_s, u"AA:BB:CC:00:00:02"_s, u"10.0.0.2"_s, u"g1"_s}});
        QVERIFY(!p.f.registry.isCreated<MyEquipmentsController>());
        p.scan({found(u"aa-bb-cc-00-00-01"_s, u"10.0.0.1"_s), found(u"AA:BB:CC:00:00:02"_s, u"10.0.0.9"_s),
                found(u"AA:BB:CC:00:00:03"_s, u"10.0.0.3"_s)});
        DeviceTableCard* table = p.table();
        QTRY_VERIFY(paintTableRow(table, 0).text(u"Salvo"_s, kAccent));
        const PaintRecord moved = paintTableRow(table, 1);
        QVERIFY2(moved.text(u"IP mudou"_s, kOrange), qPrintable(moved.describe()));
        QVERIFY(!paintTableRow(table, 2).text(u"Salvo"_s));
        QVERIFY(!paintTableRow(table, 2).text(u"IP mudou"_s));

        // The tag sits after the host name, in the host cell; its tooltip names the saved device.
        const QRect rowRect = listOf(table)->visualRect(modelOf(table)->index(0));
        const auto geometry = delegateOf(table)->rowGeometry(rowRect, modelOf(table)->deviceAt(0), false,
                                                             modelOf(table)->savedMatch(0));
        QVERIFY(geometry.columns[DeviceTableDelegate::HostColumn].contains(geometry.savedTag));
        QVERIFY(geometry.savedTag.left() >= geometry.hostLine.right());
        QCOMPARE(delegateOf(table)->toolTipAt(geometry.savedTag.center(), rowRect,
                                              modelOf(table)->deviceAt(0), false,
                                              modelOf(table)->savedMatch(0)),
                 u"Inversor 1"_s);
        const QRect movedRect = listOf(table)->visualRect(modelOf(table)->index(1));
        const auto movedGeometry = delegateOf(table)->rowGeometry(movedRect, modelOf(table)->deviceAt(1),
                                                                  false, modelOf(table)->savedMatch(1));
        QCOMPARE(delegateOf(table)->toolTipAt(movedGeometry.savedTag.center(), movedRect,
                                              modelOf(table)->deviceAt(1), false,
                                              modelOf(table)->savedMatch(1)),
                 u"PDU <b>3</b> — salvo com 10.0.0.2 · Porta 80"_s);

        // Shown as typed: the markup in a saved name is text, not bold.
        QHelpEvent help(QEvent::ToolTip, movedGeometry.savedTag.center(),
                        listOf(table)->viewport()->mapToGlobal(movedGeometry.savedTag.center()));
        QCoreApplication::sendEvent(listOf(table)->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(u"&lt;b&gt;3&lt;/b&gt;"_s));
        QToolTip::hideText();

        // A device saved from the scan is tagged at once.
        QVERIFY(awaitValue(
            p.saved().addEquipmentFromDiscovered(modelOf(table)->deviceAt(2), u"Sensor"_s, std::nullopt)));
        QTRY_VERIFY(paintTableRow(table, 2).text(u"Salvo"_s, kAccent));
    }

    // A tagged row shows the whole host name whenever it and the tag fit the cell, cuts it only
    // by what does not fit, and shows the whole name in the tooltip when it is cut.
    void scan_tagFollowsTheNamesWidth_nameCutOnlyWhenItDoesNotFit() {
        const QStringList names{u"Estação-Bombeamento"_s, u"Estação-Bombeamento-01"_s,
                                u"Estação-Bombeamento-Norte-Reservatório-Principal-01"_s};
        QList<StoredDevice> stored;
        QList<Device> scanned;
        for (int i = 0; i < names.size(); ++i) {
            const QString mac = u"AA:BB:CC:00:00:0%1"_s.arg(i + 1);
            stored.append({QString::number(i + 1), names[i], mac, u"10.0.0.%1"_s.arg(i + 1), u"g1"_s});
            // The first two answer where they were saved, the last from elsewhere: "IP mudou".
            scanned.append(found(mac, u"10.0.0.%1"_s.arg(i + (i == 2 ? 50 : 1)), names[i]));
        }
        SavedPage p({{u"g1"_s, u"Loja"_s}}, stored);
        p.scan(scanned);
        DeviceTableCard* table = p.table();
        QTRY_VERIFY(paintTableRow(table, 0).text(u"Salvo"_s, kAccent));
        const QFontMetricsF hostMetrics(uiFont(13, QFont::DemiBold));
        int cut = 0;
        for (int row = 0; row < names.size(); ++row) {
            const QRect rowRect = listOf(table)->visualRect(modelOf(table)->index(row));
            const Device device = modelOf(table)->deviceAt(row);
            const auto saved = modelOf(table)->savedMatch(row);
            const auto geometry = delegateOf(table)->rowGeometry(rowRect, device, false, saved);
            QVERIFY(geometry.savedTag.isValid());
            const QRect cell = geometry.columns[DeviceTableDelegate::HostColumn];
            const PaintRecord painted = paintTableRow(table, row);
            QVERIFY(!painted.texts.isEmpty());
            const QString shown = painted.texts.first().text;
            const double whole = hostMetrics.horizontalAdvance(device.host());
            const bool fits = whole + 6 + geometry.savedTag.width() <= cell.width() - 4;
            const QString what = u"%1: \"%2\", %3 px of name, tag %4 px, cell %5 px"_s.arg(row)
                                     .arg(shown)
                                     .arg(whole)
                                     .arg(geometry.savedTag.width())
                                     .arg(cell.width());
            const QString tip = delegateOf(table)->toolTipAt(
                QPoint(geometry.hostLine.left() + 2, geometry.hostLine.center().y()), rowRect, device, false,
                saved);
            if (fits) {
                QVERIFY2(shown == device.host(), qPrintable(what));
                QVERIFY2(tip.isEmpty(), qPrintable(tip));
            } else {
                ++cut;
                QVERIFY2(shown.endsWith(u'…') && device.host().startsWith(shown.chopped(1)),
                         qPrintable(what));
                // Cut by what does not fit: the tag ends at the cell's end.
                QVERIFY2(geometry.savedTag.right() >= cell.right() - 4 - 8, qPrintable(what));
                QCOMPARE(tip, device.host());
            }
            // The tag sits right after what is shown of the name.
            const int shownWidth = int(std::ceil(hostMetrics.horizontalAdvance(shown)));
            QVERIFY2(geometry.savedTag.left() >= geometry.hostLine.left() + shownWidth, qPrintable(what));
            QVERIFY2(geometry.savedTag.left() <= geometry.hostLine.left() + shownWidth + 6 + 8,
                     qPrintable(what));
        }
        QVERIFY(cut >= 1); // the long one, at the window's usual width
    }

    void rowMenu_showInMyDevices_switchesTabOpensTheGroupAndScrollsToTheDevice() {
        QList<StoredDevice> devices;
        for (int i = 0; i < 30; ++i)
            devices.append(
                {u"a%1"_s.arg(i), u"Filler %1"_s.arg(i), u"---"_s, u"10.0.1.%1"_s.arg(i), u"g1"_s});
        devices.append({u"target"_s, u"Inversor 1"_s, u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s, u"g2"_s});
        SavedPage p({{u"g1"_s, u"Loja"_s}, {u"g2"_s, u"Telhado"_s}}, devices);
        p.scan({found(u"AA:BB:CC:00:00:09"_s, u"10.0.0.9"_s), found(u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s)});
        p.saved().expandedGroups().insert(u"g2"_s, false);

        QMenu* plain = p.table()->openRowMenu(0);
        QVERIFY(!entry(plain, DeviceTableCard::kShowSavedValue));
        QVERIFY(entry(plain, DeviceTableCard::kAddValue));
        plain->close();
        QMenu* menu = p.table()->openRowMenu(1);
        QStringList labels;
        for (QAction* action : menu->actions())
            labels.append(action->text());
        QCOMPARE(labels,
                 (QStringList{u"Informações"_s, u"Adicionar Dispositivo"_s, u"Ver em Meus Dispositivos"_s,
                              QString(), u"Copiar IP"_s, u"Copiar MAC"_s, u"Copiar linha"_s}));
        entry(menu, DeviceTableCard::kShowSavedValue)->trigger();

        QCOMPARE(p.f.page->activeTab().value(), MainScreen::kMyDevicesTab);
        MyEquipmentsView* view = p.view();
        QVERIFY(view && view->isVisible());
        SavedDevicesView* list = view->list();
        QTRY_VERIFY(p.visibleCards().contains(u"g2:1+"_s));
        QCOMPARE(p.saved().expandedGroups().value(u"g2"_s), true);
        const QString shownId = view->model().group(view->model().groupRow(u"g2"_s)).devices.at(0).id();
        QCOMPARE(list->highlightedEquipment(), shownId);
        // The row is inside the visible part of the list, and the keyboard is on it.
        QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
        const QRect shown = list->rowRect(u"g2"_s, 0);
        QVERIFY2(list->viewport()->rect().contains(shown),
                 qPrintable(
                     u"%1,%2 in %3"_s.arg(shown.top()).arg(shown.bottom()).arg(list->viewport()->height())));
        QCOMPARE(list->currentIndex().data(SavedDevicesModel::EquipmentIdRole).toString(), shownId);
    }

    // The three menus behind a row's dots (a found device's, a saved device's, a group's) are one
    // kind of menu: the same style, the same tall entries, the same colours; a destructive entry
    // alone is written in red.
    void rowMenus_allThree_lookAlike() {
        SavedPage p({{u"g1"_s, u"Loja"_s}},
                    {{u"d1"_s, u"Inversor 1"_s, u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s, u"g1"_s}});
        p.scan({found(u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s)});
        QMenu* found = p.table()->openRowMenu(0);
        QVERIFY(found);
        // What sets a menu's look, and the height of each of its entries.
        const auto looks = [](QMenu* menu) {
            return QStringList{menu->objectName(), menu->style()->objectName(),
                               QString::fromLatin1(menu->style()->metaObject()->className()),
                               menu->palette().color(QPalette::Window).name(),
                               menu->palette().color(QPalette::Highlight).name(QColor::HexArgb)};
        };
        const auto heights = [](QMenu* menu) {
            QSet<int> seen;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    seen.insert(menu->actionGeometry(action).height());
            }
            return seen;
        };
        const QStringList expected = looks(found);
        QCOMPARE(expected.first(), u"rowMenu"_s);
        QCOMPARE(heights(found), QSet<int>{48});
        found->close();

        p.openMyDevices();
        QTRY_COMPARE(p.saved().equipments().size(), 1);
        p.saved().expandedGroups().insert(u"g1"_s, true);
        QCoreApplication::processEvents();
        for (QMenu* menu : {p.list()->openDeviceMenu(u"g1"_s, 0), p.list()->openGroupMenu(u"g1"_s)}) {
            QVERIFY(menu);
            QCOMPARE(looks(menu), expected);
            QCOMPARE(heights(menu), QSet<int>{48});
            // The entry that deletes is marked so; the others are not.
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    QCOMPARE(RowMenu::isDestructive(action),
                             action->data().toString() == SavedDevicesView::kDeleteValue);
            }
            menu->close();
        }
    }

    void showInMyDevices_endsASearchThatHidesTheDevice() {
        SavedPage p({{u"g1"_s, u"Loja"_s}},
                    {{u"1"_s, u"Inversor 1"_s, u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU 3"_s, u"AA:BB:CC:00:00:02"_s, u"10.0.0.2"_s, u"g1"_s}});
        p.scan({found(u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s)});
        p.openMyDevices();
        p.type(u"pdu"_s);
        QCOMPARE(p.visibleCards(), QStringList{u"g1:1+"_s});
        p.f.page->activeTab().set(MainScreen::kDiscoveryTab);
        entry(p.table()->openRowMenu(0), DeviceTableCard::kShowSavedValue)->trigger();
        QVERIFY(!p.view()->isSearching());
        QCOMPARE(p.list()->highlightedEquipment(), u"1"_s);
        QCOMPARE(p.visibleCards(), QStringList{u"g1:2+"_s});
    }

    void addressChanged_offerShownBesideTheOldAddress_appliedOnlyByItsButton() {
        SavedPage p({{u"g1"_s, u"Loja"_s}},
                    {{u"1"_s, u"Inversor 1"_s, u"AA:BB:CC:00:00:01"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU 3"_s, u"AA:BB:CC:00:00:02"_s, u"10.0.0.2"_s, u"g1"_s}});
        p.scan({found(u"AA:BB:CC:00:00:01"_s, u"10.0.0.7"_s)});
        p.openMyDevices();
        SavedDevicesView* list = p.list();
        const auto click = [list](const QPoint& point) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        };
        QTRY_VERIFY(!list->offerButtonRect(u"g1"_s, 0).isNull());
        QVERIFY(list->offerButtonRect(u"g1"_s, 1).isNull());
        const PaintRecord painted = paintList(list);
        QVERIFY2(painted.text(u"10.0.0.1 · Porta 80"_s), qPrintable(painted.describe()));
        QVERIFY(painted.text(u"→"_s, kOrange));
        QVERIFY(painted.text(u"10.0.0.7 · Porta 80"_s, kOrange));
        QVERIFY(painted.text(MyDevicesTexts::kApplyOfferText, kOrange));
        // The old address stays until the button is pressed, in memory and in the store.
        QCOMPARE(p.saved().equipments().at(0).ip(), u"10.0.0.1"_s);
        QVERIFY(p.f.saved.stored(kEquipmentsKey).contains(u"10.0.0.1"_s));

        // A click on the row elsewhere opens the web page, as always, and applies nothing.
        click(list->rowRect(u"g1"_s, 0).center() - QPoint(100, 0));
        QTRY_COMPARE(p.f.browser->asked.size(), 1);
        QCOMPARE(p.saved().equipments().at(0).ip(), u"10.0.0.1"_s);

        click(list->offerButtonRect(u"g1"_s, 0).center());
        QTRY_COMPARE(p.saved().equipments().at(0).ip(), u"10.0.0.7"_s);
        QTRY_VERIFY(p.f.saved.stored(kEquipmentsKey).contains(u"10.0.0.7"_s));
        QTRY_VERIFY(list->offerButtonRect(u"g1"_s, 0).isNull());
        QCOMPARE(p.f.browser->asked.size(), 1);
        // The scan row now finds it where it is saved.
        QTRY_VERIFY(paintTableRow(p.table(), 0).text(u"Salvo"_s, kAccent));
    }

    void rows_showConnectTimeOrLastSeen_andTheDotTooltipShowsTheStrip() {
        auto clock = std::make_shared<ManualClock>();
        SavedPage p({{u"g1"_s, u"Loja"_s}},
                    {{u"1"_s, u"Inversor 1"_s, u"---"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU 3"_s, u"---"_s, u"10.0.0.2"_s, u"g1"_s}},
                    clock);
        auto& network = p.f.saved.network;
        network.online.insert(u"10.0.0.1:80"_s, true);
        network.online.insert(u"10.0.0.2:80"_s, true);
        network.duringAttempt = [&](const QString& target) {
            clock->steady += target.startsWith(u"10.0.0.1"_s) ? 12'000 : 3'000;
        };
        p.openMyDevices();
        MyEquipmentsController& saved = p.saved();
        QTRY_COMPARE(saved.equipments().size(), 2);
        QTRY_VERIFY(saved.reachabilityHistory(u"2"_s));
        for (int pass = 0; pass < 3; ++pass) {
            clock->advanceMs(10'000);
            if (pass == 2)
                network.online.insert(u"10.0.0.2:80"_s, false);
            awaitTask(saved.checkAllConnections());
        }
        clock->advanceMs(qint64(3) * 60'000);
        QCoreApplication::processEvents();
        SavedDevicesView* list = p.list();
        QCOMPARE(list->rowStatusText(u"g1"_s, 0), u"12 ms"_s);
        QCOMPARE(list->rowStatusText(u"g1"_s, 1), u"há 3 min"_s);
        const PaintRecord painted = paintList(list);
        const PagePalette palette = p.f.deviceTable()->pagePalette();
        QVERIFY2(painted.text(u"12 ms"_s, palette.subtext), qPrintable(painted.describe()));
        QVERIFY(painted.text(u"há 3 min"_s, palette.subtext));

        // Hovering the dot of the device that went quiet.
        const QPoint dot = list->statusDotRect(u"g1"_s, 1).center();
        QHelpEvent help(QEvent::ToolTip, dot, list->viewport()->mapToGlobal(dot));
        QCoreApplication::sendEvent(list->viewport(), &help);
        StatusToolTip* tip = list->statusToolTip();
        QVERIFY(tip && tip->isVisible());
        const qint64 lastSeen = saved.reachabilityHistory(u"2"_s)->lastSeenMs().value();
        const QString seenLine = u"Visto pela última vez: "_s +
                                 QDateTime::fromMSecsSinceEpoch(lastSeen).toString(u"dd/MM/yyyy HH:mm:ss"_s);
        // The history on disk adds the last day's availability once it has been read (online for
        // 30 s, offline for the 35 s the last test still covers); how soon depends on the machine,
        // so the tip is compared once it is there.
        QTRY_COMPARE(tip->content().availability, u"Disponibilidade em 24 h: 46,1 %"_s);
        QCOMPARE(tip->content().text(), u"Offline\n●●●○\nDisponibilidade em 24 h: 46,1 %\n"_s + seenLine);
        QCOMPARE(list->toolTipAt(dot), tip->content().text());
        const QImage image = tip->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const auto colourOf = [&](int i) {
            return image.pixelColor((QPointF(tip->squareRect(i).center()) * ratio).toPoint());
        };
        QCOMPARE(colourOf(0), kAccent);
        QCOMPARE(colourOf(2), kAccent);
        QCOMPARE(colourOf(3), kGrey);

        // It goes when the pointer leaves the dot.
        QTest::mouseMove(list->viewport(), list->rowRect(u"g1"_s, 1).center());
        QTRY_VERIFY(!tip->isVisible());
    }

    // One search for both tabs: Ctrl+F finds the tab's own field, the model's name is looked at,
    // every word must match, Esc empties the field, and the clear button is the discovery one.
    void search_keysAndFieldsAsInTheDiscoveryTab() {
        SavedPage p({{u"g1"_s, u"Loja"_s}, {u"g2"_s, u"Telhado"_s}},
                    {{u"1"_s, u"Sensor"_s, u"AA-BB-CC-00-00-01"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU 1"_s, u"---"_s, u"10.0.0.2"_s, u"g1"_s},
                     {u"3"_s, u"PDU 2"_s, u"---"_s, u"192.168.5.3"_s, u"g2"_s}});
        p.openMyDevices();
        QTRY_COMPARE(p.saved().equipments().size(), 3);
        // The stored records carry no model: set one, as a device added from a scan has.
        SavedEquipmentFields withModel = p.saved().equipments().at(0).fields();
        withModel.modelo = u"5"_s;
        p.saved().equipments().replace(0, SavedEquipment(withModel));
        p.f.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.f.page));
        QTest::keyClick(p.f.page, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(p.searchField()->hasFocus());
        QVERIFY(p.searchField()->inherits("DeviceSearchField"));

        const QString model = ModelCatalogue::displayName(u"5").value();
        const QList<QPair<QString, QStringList>> searches = {
            {model.left(6).toUpper(), {u"g1:1+"_s}}, // the catalogue's name of the model
            {u"aabbcc000001"_s, {u"g1:1+"_s}},       // a MAC typed without its separators
            {u"aa:bb:cc:00:00:01"_s, {u"g1:1+"_s}},  // and with others than it was stored with
            {u"pdu 192.168"_s, {u"g2:1+"_s}},        // every word, in any of the fields
            {u"pdu 10.0.0.9"_s, {}},
        };
        for (const auto& [text, cards] : searches) {
            p.type(text);
            QTRY_COMPARE(p.visibleCards(), cards);
            QCOMPARE(p.view()->isShowingNoMatches(), cards.isEmpty());
        }
        auto* noMatches = child<QLabel>(p.view(), u"noMatches"_s);
        QCOMPARE(noMatches->text(), u"Nenhum dispositivo corresponde à busca"_s);
        QCOMPARE(noMatches->font().pixelSize(), 14);
        QTest::keyClick(p.searchField(), Qt::Key_Escape);
        QTRY_COMPARE(p.visibleCards(), (QStringList{u"g1:2+"_s, u"g2:1+"_s}));
        QVERIFY(p.searchField()->text().isEmpty());
        // Down hands the keyboard to the list.
        QTest::keyClick(p.searchField(), Qt::Key_Down);
        QTRY_VERIFY(p.list()->hasFocus());
        QVERIFY(p.list()->currentIndex().isValid());
    }

    void search_accentsAndCaseIgnored_foldedGroupsComeBackAsTheyWere() {
        SavedPage p({{u"g1"_s, u"Loja"_s}, {u"g2"_s, u"Telhado"_s}, {u"g3"_s, u"Depósito"_s}},
                    {{u"1"_s, u"Sensor Câmara Fria"_s, u"---"_s, u"10.0.0.1"_s, u"g1"_s},
                     {u"2"_s, u"PDU 1"_s, u"---"_s, u"10.0.0.2"_s, u"g1"_s},
                     {u"3"_s, u"Inversor Telhado"_s, u"---"_s, u"192.168.5.3"_s, u"g2"_s},
                     {u"4"_s, u"Fonte 48V"_s, u"AA:BB:CC:DD:EE:01"_s, u"10.0.0.4"_s, u"g3"_s}});
        p.openMyDevices();
        QTRY_COMPARE(p.saved().equipments().size(), 4);
        p.saved().expandedGroups().insert(u"g3"_s, false);
        QTRY_COMPARE(p.visibleCards(), (QStringList{u"g1:2+"_s, u"g2:1+"_s, u"g3:1-"_s}));

        const QList<QPair<QString, QStringList>> searches = {
            {u"camara"_s, {u"g1:1+"_s}},
            {u"CÂMARA fria"_s, {u"g1:1+"_s}},
            {u"câmara"_s, {u"g1:1+"_s}},
            {u"192.168.5"_s, {u"g2:1+"_s}},
            {u"aabbccddee01"_s, {u"g3:1+"_s}}, // a folded group opens for
                                               // what it holds
            {u"aa:bb:cc"_s, {u"g3:1+"_s}},
            {u"  pdu  "_s, {u"g1:1+"_s}},
            {u"zzz"_s, {}},
        };
        for (const auto& [text, cards] : searches) {
            p.type(text);
            QTRY_COMPARE(p.visibleCards(), cards);
            QCOMPARE(p.view()->isShowingNoMatches(), cards.isEmpty());
        }
        p.type(u"camara"_s);
        QTRY_COMPARE(p.countLine(u"g1"_s), u"1 de 2 dispositivo(s)"_s);
        // Folding a card during a search is the search's own business.
        QTest::mouseClick(p.list()->viewport(), Qt::LeftButton, {}, p.list()->headerRect(u"g1"_s).center());
        QTRY_COMPARE(p.visibleCards(), QStringList{u"g1:1-"_s});
        QCOMPARE(p.saved().expandedGroups().value(u"g1"_s, true), true);

        p.searchField()->clear();
        QCoreApplication::processEvents();
        QTRY_COMPARE(p.visibleCards(), (QStringList{u"g1:2+"_s, u"g2:1+"_s, u"g3:1-"_s}));
        QCOMPARE(p.countLine(u"g1"_s), u"2 dispositivo(s)"_s);
        QVERIFY(!p.view()->isShowingNoMatches());
        QCOMPARE(p.saved().expandedGroups().value(u"g3"_s), false);
    }

    // The same devices found by a scan and saved under the same names: a query finds the same
    // ones in both tabs, whatever accents, ligatures or full-width letters either side holds.
    void search_sameQuery_sameDevicesInBothTabs() {
        const QStringList names = {u"Câmara Fria"_s, u"Oﬃcina Norte"_s, u"ＰＤＵ Rack"_s,
                                   u"Sala de Máquinas"_s, u"Refinaria"_s};
        QList<StoredDevice> stored;
        QList<Device> scanned;
        for (int i = 0; i < names.size(); ++i) {
            const QString n = QString::number(i + 1);
            stored.append({n, names.at(i), u"AA:BB:CC:00:00:0"_s + n, u"10.0.0."_s + n, u"g1"_s});
            // No model on either side: only the names can answer.
            scanned.append(Device(
                DeviceFields{.host = names.at(i), .mac = u"AA:BB:CC:00:00:0"_s + n, .ip = u"10.0.0."_s + n}));
        }
        SavedPage p({{u"g1"_s, u"Loja"_s}}, stored);
        p.scan(scanned);
        auto* discoverySearch = child<QLineEdit>(p.f.page, u"deviceSearchField"_s);
        const auto foundRows = [&] {
            QStringList hosts;
            for (int row = 0; row < modelOf(p.table())->rowCount(); ++row)
                hosts.append(modelOf(p.table())->deviceAt(row).host());
            hosts.sort();
            return hosts;
        };
        const auto savedCards = [&] {
            QStringList shown;
            const SavedDevicesModel& model = p.view()->model();
            for (int row = 0; row < model.groupCount(); ++row)
                for (const SavedEquipment& device : model.group(row).devices)
                    shown.append(device.customName());
            shown.sort();
            return shown;
        };
        p.openMyDevices();
        QTRY_COMPARE(p.saved().equipments().size(), names.size());

        const QList<QPair<QString, QStringList>> searches = {
            {u"camara"_s, {u"Câmara Fria"_s}},
            {u"ＣＡＭＡＲＡ"_s, {u"Câmara Fria"_s}}, // full-width query, accented name
            {u"officina"_s, {u"Oﬃcina Norte"_s}},    // plain query, ligature in the name
            {u"reﬁnaria"_s, {u"Refinaria"_s}},       // ligature in the query
            {u"pdu rack"_s, {u"ＰＤＵ Rack"_s}},     // plain query, full-width name
            {u"MÁQUINAS sala"_s, {u"Sala de Máquinas"_s}},
            {u"ar"_s, {u"Câmara Fria"_s, u"Refinaria"_s}},
            {u"maquinas fria"_s, {}},
        };
        for (const auto& [text, expected] : searches) {
            QStringList sortedExpected = expected;
            sortedExpected.sort();
            discoverySearch->clear();
            discoverySearch->insert(text); // as typed: the field hands it on as an edit
            p.type(text);
            QTRY_COMPARE(foundRows(), sortedExpected);
            QTRY_COMPARE(savedCards(), sortedExpected);
        }
    }
};

QTEST_MAIN(SavedDevicesPageTest)
#include "saved_devices_page_test.moc"
