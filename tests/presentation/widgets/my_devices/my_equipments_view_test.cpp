/*
 * Exercises the saved-devices page as a user meets it: clicks, keys, menus, tooltips, painted text
 * and pixels, with a real controller behind the view. A test fills the controller's group and
 * device lists, lets the event loop run so the view rebuilds or updates, then reads the result
 * from the list, its model and the two counter cards. Requests the view sends outwards are written
 * down as text lines and compared. Changes reach the view through the event loop, so most checks
 * come after processEvents or a QTRY macro, and a check placed before it tests that something
 * happens at once.
 */
#include "presentation/widgets/my_devices/my_equipments_view.h"

#include "presentation/app/zira_resources.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/controller_fixture.h"
#include "support/find_child.h"
#include "support/recording_paint_device.h"
#include "support/saved_devices_list.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Compared with grabbed pixels for exact equality, so they must match what the dark palette draws,
// alpha included (0xFF is opaque). The green serves twice: for the dot of an online device and for
// the keyboard focus ring.
const QColor kOnlineGreen = QColor::fromRgba(0xFF05954D);
const QColor kOfflineGrey = QColor::fromRgba(0xFF9E9E9E);

SavedEquipment saved(const QString& id, std::optional<QString> groupId, const QString& ip = u"10.0.0.1"_s,
                     bool online = false, const QString& porta = u"80"_s) {
    return SavedEquipment(SavedEquipmentFields{.id = id,
                                               .customName = u"PDU "_s + id,
                                               .ip = ip,
                                               .porta = porta,
                                               .groupId = std::move(groupId),
                                               .isOnline = online});
}

// What the view asked the page for, one line per request.
struct RecordedActions {
    QStringList calls;
    // Filled by the open-page request alone, so its indexes do not line up with those of `calls`.
    QList<QWidget*> contexts;

    // The view is both sender and context, so the connections end with it. The lambdas hold
    // `this`, so this object must stay at the same address and outlive the view.
    void listenTo(MyEquipmentsView* view) {
        QObject::connect(view, &MyEquipmentsView::openWebPageRequested, view,
                         [this](QWidget* context, const QString& url) {
                             contexts.append(context);
                             calls.append(u"open "_s + url);
                         });
        QObject::connect(view, &MyEquipmentsView::addGroupRequested, view,
                         [this] { calls.append(u"addGroup"_s); });
        QObject::connect(view, &MyEquipmentsView::manualAddRequested, view,
                         [this] { calls.append(u"manualAdd"_s); });
        QObject::connect(view, &MyEquipmentsView::editGroupRequested, view,
                         [this](const QString& id, const QString& name) {
                             calls.append(u"editGroup "_s + id + u'/' + name);
                         });
        QObject::connect(view, &MyEquipmentsView::deleteGroupRequested, view,
                         [this](const QString& id, const QString& name) {
                             calls.append(u"deleteGroup "_s + id + u'/' + name);
                         });
        QObject::connect(view, &MyEquipmentsView::exportGroupRequested, view,
                         [this](const QString& id, const QString& name) {
                             calls.append(u"exportGroup "_s + id + u'/' + name);
                         });
        QObject::connect(view, &MyEquipmentsView::editEquipmentRequested, view,
                         [this](const SavedEquipment& d) { calls.append(u"editEquipment "_s + d.id()); });
        QObject::connect(view, &MyEquipmentsView::moveEquipmentRequested, view,
                         [this](const SavedEquipment& d) { calls.append(u"moveEquipment "_s + d.id()); });
        QObject::connect(view, &MyEquipmentsView::removeEquipmentRequested, view,
                         [this](const SavedEquipment& d) { calls.append(u"removeEquipment "_s + d.id()); });
    }
};

// A controller over a temporary store with the recording probe, and the view over it, on screen.
struct ViewFixture {
    // The order matters: resources and the started store come first, then the view over the
    // controller, then the recorder, so that no request made after construction is missed. Showing
    // the view and running the events gives the list its real geometry, which the rectangle
    // lookups and mouse clicks of the tests depend on.
    explicit ViewFixture(QSize size = QSize(900, 600)) {
        initZiraResources();
        saved.start();
        view = std::make_unique<MyEquipmentsView>(controller(), PagePalette::forTheme(true));
        recorded.listenTo(view.get());
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
    }
    MyEquipmentsController& controller() { return *saved.controller; }
    // Puts the lists in place as a load would, and lets the view catch up.
    void show(QList<EquipmentGroup> groups, QList<SavedEquipment> devices) {
        // Both lists change before the event loop runs, so the view catches up on the pair and not
        // on groups without their devices.
        controller().groups().reset(std::move(groups));
        controller().equipments().reset(std::move(devices));
        QCoreApplication::processEvents();
    }
    SavedDevicesView* list() const { return view->list(); }
    const SavedDevicesModel& model() const { return view->model(); }
    // The group as the list shows it, or nullptr when it is not shown.
    const SavedDevicesModel::Group* group(const QString& id) const {
        // A negative row means the group is not shown. The pointer leads into the model, so use it
        // before the lists change again.
        const int row = model().groupRow(id);
        return row < 0 ? nullptr : &model().group(row);
    }
    // Needs a group that is shown: the row is passed on without a check for a negative value.
    QString countLine(const QString& id) const { return model().countLine(model().groupRow(id)); }
    // Also false for a group that is not shown at all, so a negated check does not prove by itself
    // that the group is there and folded.
    bool isExpanded(const QString& id) const { return group(id) && group(id)->expanded; }
    // The point is in viewport coordinates, the same ones in which the list reports its header,
    // row, dot and menu button rectangles. Events are not run afterwards, so callers can check
    // what the click did at once.
    void click(const QPoint& point) const {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, point);
    }
    // The parts of the view, found by their names.
    template <typename T> T* part(const char* name) const {
        return child<T>(view.get(), QString::fromLatin1(name));
    }
    QString onlineText() const { return part<StatCard>("onlineCard")->valueText(); }
    QString offlineText() const { return part<StatCard>("offlineCard")->valueText(); }
    // A group that is not shown and a group with no devices both give an empty list.
    QStringList shownIds(const QString& id) const {
        QStringList ids;
        if (const auto* shown = group(id))
            for (const auto& d : shown->devices)
                ids.append(d.id());
        return ids;
    }
    long long paintedRows() const { return list()->paintedRows(); }
    // Where the keyboard is: "g" for a group's header, "g/id" for a device.
    QString current() const {
        // A header carries no device id, which is how the two kinds of item are told apart. With
        // no current item both roles are empty and so is the result.
        const QModelIndex index = list()->currentIndex();
        const QString device = index.data(SavedDevicesModel::EquipmentIdRole).toString();
        const QString group = index.data(SavedDevicesModel::GroupIdRole).toString();
        return device.isEmpty() ? group : group + u'/' + device;
    }
    // Runs the events after the key, so folding or a changed current item is settled before the
    // caller looks.
    void key(Qt::Key key) const {
        QTest::keyClick(list(), key);
        QCoreApplication::processEvents();
    }
    // Puts the keyboard on a group's header (empty `device`) or on a device's row.
    void goTo(const QString& groupId, const QString& device = {}) const {
        // Focus comes first because taking it can itself put the keyboard on the first group, as
        // the arrow key test shows; the wanted item is set after that and wins. The group must be
        // shown. A device id that is not found leaves the keyboard on the header, which is also
        // how an empty `device` works.
        list()->setFocus(Qt::TabFocusReason);
        const int group = model().groupRow(groupId);
        QModelIndex index = model().groupIndex(group);
        for (qsizetype row = 0; row < model().group(group).devices.size(); ++row)
            if (model().group(group).devices.at(row).id() == device)
                index = model().deviceIndex(group, row);
        list()->setCurrentIndex(index);
    }

    // The order of these members is their lifetime: they are destroyed from the last to the first,
    // so the view goes before the recorder its lambdas write to and before the controller it
    // refers to.
    ControllerFixture saved;
    RecordedActions recorded;
    std::unique_ptr<MyEquipmentsView> view;
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row. Each test builds its own ViewFixture, so lists,
// folded groups and recorded calls do not carry over.
class MyEquipmentsViewTest : public QObject {
    Q_OBJECT

private slots:
    void listArea_noGroupsButDevices_showsEmptyStateAndCountsDevices() {
        ViewFixture f;
        f.show({}, {saved(u"1"_s, u"g"_s, u"10.0.0.1"_s, true), saved(u"2"_s, u"g"_s),
                    saved(u"3"_s, std::nullopt)});
        QVERIFY(f.view->isShowingEmptyState());
        QCOMPARE(f.model().groupCount(), 0);
        // The counters follow the device list and not the cards: device 1 is online, 2 and 3 are
        // offline, though no group exists to show them.
        QCOMPARE(f.onlineText(), u"1"_s);
        QCOMPARE(f.offlineText(), u"2"_s);

        // The first group replaces the empty state; the devices that match it appear.
        f.controller().groups().append(EquipmentGroup(u"g"_s, u"Rack"_s));
        QCoreApplication::processEvents();
        QVERIFY(!f.view->isShowingEmptyState());
        // Device 3 has no group id, so it stays out of the new card.
        QCOMPARE(f.shownIds(u"g"_s), (QStringList{u"1"_s, u"2"_s}));
    }

    // A device belongs to a group when the two ids are equal after trimming. Blanks inside an id
    // and the case of its letters still count, and an unmatched, blank or absent id puts the
    // device in no card.
    void membership_data() {
        QTest::addColumn<std::optional<QString>>("groupId");
        QTest::addColumn<QString>("shownIn"); // empty: in no card
        QTest::newRow("same id") << std::optional<QString>(u"g1"_s) << u"g1"_s;
        QTest::newRow("spaces around") << std::optional<QString>(u"  g1 "_s) << u"g1"_s;
        // Both sides trim to "g2". The expected column holds the group's id as stored, blank
        // included, because that is the key the test looks the card up by.
        QTest::newRow("tab and newline") << std::optional<QString>(u"\tg2\n"_s) << u" g2"_s;
        QTest::newRow("space inside") << std::optional<QString>(u"g 1"_s) << QString();
        QTest::newRow("other case") << std::optional<QString>(u"G1"_s) << QString();
        QTest::newRow("unknown group") << std::optional<QString>(u"g9"_s) << QString();
        QTest::newRow("no group") << std::optional<QString>() << QString();
        QTest::newRow("blank") << std::optional<QString>(u"  "_s) << QString();
    }

    void membership() {
        QFETCH(std::optional<QString>, groupId);
        QFETCH(QString, shownIn);
        ViewFixture f;
        // The second group's own id carries a blank: both sides are trimmed.
        f.show({EquipmentGroup(u"g1"_s, u"Um"_s), EquipmentGroup(u" g2"_s, u"Dois"_s)},
               {saved(u"a"_s, groupId, u"10.0.0.1"_s, true)});
        // Checks both cards in every case: the expected one must hold the device and the other
        // must be empty. An empty `shownIn` equals neither id, so then both cards must be empty.
        for (const QString& group : {u"g1"_s, u" g2"_s})
            QCOMPARE(f.shownIds(group), group == shownIn ? QStringList{u"a"_s} : QStringList{});
        // Shown or not, the device is counted.
        QCOMPARE(f.onlineText(), u"1"_s);
        QCOMPARE(f.offlineText(), u"0"_s);
    }

    void membership_deviceMovedByReplace_leavesOneCardForTheOther() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g1"_s, u"Um"_s), EquipmentGroup(u"g2"_s, u"Dois"_s)},
               {saved(u"a"_s, u"g1"_s), saved(u"b"_s, u"g1"_s)});
        // The new id ends in a blank, so the device reaches the second card only if ids are
        // trimmed for a moved device as well as for a freshly loaded one.
        awaitValue(f.controller().updateEquipmentGroup(u"a"_s, u"g2 "_s));
        QCoreApplication::processEvents();
        QCOMPARE(f.shownIds(u"g1"_s), QStringList{u"b"_s});
        QCOMPARE(f.shownIds(u"g2"_s), QStringList{u"a"_s});
        // The first card went from two devices to one and the second from none to one, so both
        // headers must have been counted again.
        QCOMPARE(f.countLine(u"g1"_s), u"1 dispositivo(s)"_s);
        QCOMPARE(f.countLine(u"g2"_s), u"1 dispositivo(s)"_s);

        // A rename reaches the header without touching the rows.
        f.controller().groups().replace(1, EquipmentGroup(u"g2"_s, u"Outro"_s));
        QCoreApplication::processEvents();
        QCOMPARE(f.group(u"g2"_s)->name, u"Outro"_s);
    }

    void groupCard_emptyGroup_showsZeroCountAndNote() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"<b>Vazio</b>"_s)}, {});
        QCOMPARE(f.countLine(u"g"_s), u"0 dispositivo(s)"_s);
        const PaintRecord painted = paintList(f.list());
        QVERIFY2(painted.text(u"Nenhum dispositivo neste grupo."_s), qPrintable(painted.describe()));
        // A name from the store is drawn as it is, tags and all.
        QVERIFY2(painted.text(u"<b>Vazio</b>"_s), qPrintable(painted.describe()));
    }

    void deviceRow_paint_addressLineJoinsIpAndPortUnchanged() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)},
               {saved(u"1"_s, u"g"_s, u"192.168.0.10"_s, false, u"80"_s),
                saved(u"2"_s, u"g"_s, u" 10.0.0.2"_s, false, u"08080 "_s)});
        const PaintRecord painted = paintList(f.list());
        QVERIFY2(painted.text(u"192.168.0.10 · Porta 80"_s), qPrintable(painted.describe()));
        QVERIFY2(painted.text(u" 10.0.0.2 · Porta 08080 "_s), qPrintable(painted.describe()));
        QVERIFY(painted.text(u"PDU 1"_s));
    }

    void header_clicks_collapseThenExpandAndSurviveUpdates() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s), saved(u"2"_s, u"g"_s)});
        // Not in the map: open.
        QVERIFY(!f.controller().expandedGroups().contains(u"g"_s));
        QVERIFY(f.isExpanded(u"g"_s));
        // Where the card ends: the bottom of its last item on screen.
        const auto cardBottom = [&] {
            // Starts at the header and goes down item by item, joining the rectangles. With a
            // single group the walk ends at its last visible row, or at the header itself when the
            // group is folded.
            QRect covered;
            for (QModelIndex i = f.model().groupIndex(0); i.isValid(); i = f.list()->indexBelow(i))
                covered |= f.list()->visualRect(i);
            return covered.bottom();
        };
        const int openBottom = cardBottom();

        f.click(f.list()->headerRect(u"g"_s).center());
        // The fallback is true, so this passes only if the click stored an explicit false; a
        // missing entry means open. The controller has the new state right after the click, while
        // the list may take a few turns to fold, hence the QTRY below.
        QCOMPARE(f.controller().expandedGroups().value(u"g"_s, true), false);
        QTRY_VERIFY(!f.isExpanded(u"g"_s));
        QVERIFY(cardBottom() < openBottom);
        // A row of a folded group has no place on screen and reports a null rectangle, while the
        // header goes on counting its devices.
        QVERIFY(f.list()->rowRect(u"g"_s, 0).isNull());
        QCOMPARE(f.countLine(u"g"_s), u"2 dispositivo(s)"_s);

        // A pass of results and a new device leave it closed.
        f.saved.network.online.insert(u"10.0.0.1:80"_s, true);
        awaitTask(f.controller().checkAllConnections());
        f.controller().equipments().append(saved(u"3"_s, u"g"_s));
        QCoreApplication::processEvents();
        QVERIFY(!f.isExpanded(u"g"_s));
        QCOMPARE(f.countLine(u"g"_s), u"3 dispositivo(s)"_s);

        f.click(f.list()->headerRect(u"g"_s).center());
        QTRY_VERIFY(f.isExpanded(u"g"_s));
        // No fallback this time: a missing entry would give false, so the true must really be in
        // the map.
        QCOMPARE(f.controller().expandedGroups().value(u"g"_s), true);
        // Row 2 is the device added while the group was folded; it gets its place on screen once
        // the group is open again.
        QTRY_VERIFY(!f.list()->rowRect(u"g"_s, 2).isNull());
    }

    void reachability_resultArrives_dotTooltipAndCountersFollow() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)},
               {saved(u"1"_s, u"g"_s, u"10.0.0.1"_s), saved(u"2"_s, u"g"_s, u"10.0.0.2"_s)});
        // A status change repaints a row, it builds nothing.
        const int rebuilds = f.view->rebuildCount();
        SavedDevicesView* list = f.list();
        // The point is kept and used again after each pass. That holds because a status change
        // leaves the rows where they are.
        const QPoint dot = list->statusDotRect(u"g"_s, 0).center();
        QCOMPARE(list->toolTipAt(dot), u"Offline"_s);
        QCOMPARE(f.offlineText(), u"2"_s);

        f.saved.network.online.insert(u"10.0.0.1:80"_s, true);
        awaitTask(f.controller().checkAllConnections());
        QCoreApplication::processEvents();
        QCOMPARE(f.view->rebuildCount(), rebuilds);
        // The state heads the tooltip; the strip of results and when the device was last seen
        // follow it.
        QCOMPARE(list->toolTipAt(dot).section(u'\n', 0, 0), u"Online"_s);
        // Before the first pass the tooltip was the bare state; now one failed result adds a strip
        // of one hollow mark. There is no third line here, as this device has not been seen
        // online.
        QCOMPARE(list->toolTipAt(list->statusDotRect(u"g"_s, 1).center()), u"Offline\n○"_s);
        QCOMPARE(f.onlineText(), u"1"_s);
        QCOMPARE(f.offlineText(), u"1"_s);
        const QImage shot = list->viewport()->grab().toImage();
        // The grabbed image is in device pixels, so the logical point is scaled by the ratio; at a
        // ratio of 2, the point (10, 20) is read at (20, 40).
        QCOMPARE(shot.pixelColor(dot * shot.devicePixelRatio()), kOnlineGreen);
        QCOMPARE(shot.pixelColor(list->statusDotRect(u"g"_s, 1).center() * shot.devicePixelRatio()),
                 kOfflineGrey);

        f.saved.network.online.clear();
        awaitTask(f.controller().checkAllConnections());
        QCoreApplication::processEvents();
        // One mark per pass, oldest first: filled for the pass that reached the device, hollow for
        // the one that did not. Only the first two lines are compared, since the lines after them
        // tell when the device was last seen.
        QCOMPARE(list->toolTipAt(dot).section(u'\n', 0, 1), u"Offline\n●○"_s);
        QCOMPARE(f.onlineText(), u"0"_s);
        QCOMPARE(f.offlineText(), u"2"_s);
    }

    void deviceMenu_entries_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("edit") << u"edit"_s << QStringList{u"editEquipment 2"_s}
                              << QStringList{u"1"_s, u"2"_s};
        QTest::newRow("move") << u"move"_s << QStringList{u"moveEquipment 2"_s}
                              << QStringList{u"1"_s, u"2"_s};
        // No call is expected: the menu entry removes the device through the controller, where the
        // Delete key sends a request to the page instead.
        QTest::newRow("delete") << u"delete"_s << QStringList{} << QStringList{u"1"_s};
    }

    void deviceMenu_entries() {
        QFETCH(QString, value);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, remaining);
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s), saved(u"2"_s, u"g"_s)});
        // Row 1 is the second device in the group, the one with id 2 that the expected calls name.
        QMenu* menu = f.view->openDeviceMenu(u"g"_s, 1);
        QVERIFY(menu);
        QStringList labels;
        for (QAction* action : menu->actions())
            labels.append(action->text());
        QCOMPARE(labels, (QStringList{u"Editar"_s, u"Mover para"_s, u"Histórico"_s, u"Remover"_s}));
        // The checks that follow read the controller before the event loop runs again, so a
        // removal that was merely queued would fail them. The card is compared last, after
        // processEvents, because the view catches up later than the data.
        entry(menu, value)->trigger();
        // Removing takes effect before anything else runs, with no dialog and no banner.
        QStringList ids;
        for (const auto& d : f.controller().equipments().items())
            ids.append(d.id());
        QCOMPARE(ids, remaining);
        QCOMPARE(f.recorded.calls, calls);
        QVERIFY(f.saved.banners.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(f.shownIds(u"g"_s), remaining);
    }

    void groupMenu_entries_callTheActionWithIdAndName() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack A"_s)}, {});
        QStringList labels;
        for (const QString& value : {u"edit"_s, u"export"_s, u"delete"_s}) {
            // Opened again for each entry, since triggering one ends the use of that menu. The
            // labels are collected in the first round only, so they are not listed three times.
            QMenu* menu = f.list()->openGroupMenu(u"g"_s);
            if (value == u"edit"_s)
                for (QAction* action : menu->actions())
                    labels.append(action->text());
            entry(menu, value)->trigger();
        }
        QCOMPARE(labels, (QStringList{u"Editar Nome"_s, u"Exportar Grupo"_s, u"Excluir Grupo"_s}));
        QCOMPARE(f.recorded.calls, (QStringList{u"editGroup g/Rack A"_s, u"exportGroup g/Rack A"_s,
                                                u"deleteGroup g/Rack A"_s}));
    }

    void row_click_opensWebPageButMenuDotsDoNot() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s, u"10.0.0.7"_s, false, u"8080"_s)});
        SavedDevicesView* list = f.list();
        f.click(list->rowRect(u"g"_s, 0).center());
        QCOMPARE(f.recorded.calls, QStringList{u"open http://10.0.0.7:8080"_s});
        QCOMPARE(f.recorded.contexts, QList<QWidget*>{list});

        // The button lies within the row, so its click must be kept from counting as a click on
        // the row: the number of calls stays at one.
        f.click(list->rowMenuButtonRect(u"g"_s, 0).center());
        QCOMPARE(f.recorded.calls.size(), 1);
        // The menu appears in a later turn of the event loop, so it is waited for. It is then
        // closed so that no popup is left open when the fixture goes.
        QTRY_VERIFY(list->openMenu());
        list->openMenu()->close();
    }

    void toolbar_buttons_startTheirOperations() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s, u"10.0.0.3"_s)});
        // Drops any probe made so far, so the comparison sees just what the button started.
        f.saved.network.attempts.clear();
        f.part<QToolButton>("testConnectionsButton")->click();
        QTRY_COMPARE(f.saved.network.attempts, QStringList{u"10.0.0.3:80"_s});
        f.part<QToolButton>("exportBackupButton")->click();
        f.part<QToolButton>("importBackupButton")->click();
        QTRY_COMPARE(f.saved.dialogs->filters.size(), 2); // both asked for a file; both cancelled
        f.part<QPushButton>("newGroupButton")->click();
        f.part<QPushButton>("addDeviceButton")->click();
        QCOMPARE(f.recorded.calls, (QStringList{u"addGroup"_s, u"manualAdd"_s}));
        QCOMPARE(f.part<QToolButton>("testConnectionsButton")->toolTip(), u"Testar Conexões"_s);
        QCOMPARE(f.part<StatCard>("onlineCard")->label(), u"Dispositivos Online"_s);
        QCOMPARE(f.part<StatCard>("offlineCard")->label(), u"Dispositivos Offline"_s);
    }

    void burst_thousandResultsInOneTurn_oneUpdateNoRebuild() {
        ViewFixture f;
        QList<EquipmentGroup> groups;
        QList<SavedEquipment> devices;
        // Twenty groups share 1000 devices by i % 20, which puts 50 in each: far more than fit on
        // screen, so drawing too many rows would show in the count.
        for (int g = 0; g < 20; ++g)
            groups.append(EquipmentGroup(u"g"_s + QString::number(g), u"Grupo "_s + QString::number(g)));
        for (int i = 0; i < 1000; ++i)
            devices.append(saved(QString::number(i), u"g"_s + QString::number(i % 20)));
        f.show(groups, devices);
        QTest::qWait(50); // the first paint of the cards
        const int updates = f.view->updateCount();
        const int rebuilds = f.view->rebuildCount();
        const long long painted = f.paintedRows();

        // All the replacements happen without going back to the event loop. Even indexes go
        // online, so 500 of the 1000 do.
        auto& list = f.controller().equipments();
        for (qsizetype i = 0; i < list.size(); ++i)
            list.replace(i, list.at(i).copyWith({.isOnline = i % 2 == 0}));
        // Two rounds, so that work queued during the first is counted too before exactly one
        // update is demanded.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f.view->updateCount(), updates + 1);
        QCOMPARE(f.view->rebuildCount(), rebuilds);
        QCOMPARE(f.onlineText(), u"500"_s);
        QCOMPARE(f.offlineText(), u"500"_s);
        // The rows on screen are drawn again, and only they: not one row per result.
        QTRY_VERIFY(f.paintedRows() > painted);
        // Gives late repaints time to arrive, so that they count against the limit below.
        QTest::qWait(50);
        // The most rows the viewport can show, with two more for rows cut off at its top and
        // bottom. A viewport 500 px high with rows of 50 px, for example, would allow 12.
        const long long onScreen =
            f.list()->viewport()->height() / f.list()->rowRect(u"g0"_s, 0).height() + 2;
        QVERIFY2(f.paintedRows() - painted <= onScreen,
                 qPrintable(QString::number(f.paintedRows() - painted)));
    }

    void burst_realPass_updatesPerTurnNotPerResult() {
        ViewFixture f;
        QList<EquipmentGroup> groups;
        QList<SavedEquipment> devices;
        for (int g = 0; g < 20; ++g)
            groups.append(EquipmentGroup(u"g"_s + QString::number(g), u"Grupo "_s + QString::number(g)));
        for (int i = 0; i < 1000; ++i) {
            const QString ip = u"10.0."_s + QString::number(i / 250) + u'.' + QString::number(i % 250);
            devices.append(saved(QString::number(i), u"g"_s + QString::number(i % 20), ip));
            if (i % 3 == 0)
                f.saved.network.online.insert(ip + u":80"_s, true);
        }
        f.show(groups, devices);
        const int updates = f.view->updateCount();
        const int rebuilds = f.view->rebuildCount();
        awaitTask(f.controller().checkAllConnections());
        QCoreApplication::processEvents();
        // The multiples of 3 from 0 to 999 number 334.
        QCOMPARE(f.onlineText(), u"334"_s);
        QCOMPARE(f.view->rebuildCount(), rebuilds);
        // How many results fall into one turn of the event loop depends on timing, so the test
        // sets a limit and not an exact number: fewer than 100 updates for 1000 results.
        QVERIFY2(f.view->updateCount() - updates < 100,
                 qPrintable(QString::number(f.view->updateCount() - updates)));
    }

    void keyboard_arrows_walkHeadersAndRowsOfEveryGroup() {
        ViewFixture f;
        f.show(
            {EquipmentGroup(u"g1"_s, u"Um"_s), EquipmentGroup(u"g2"_s, u"Dois"_s),
             EquipmentGroup(u"g3"_s, u"Três"_s)},
            {saved(u"a"_s, u"g1"_s), saved(u"b"_s, u"g1"_s), saved(u"c"_s, u"g2"_s), saved(u"d"_s, u"g3"_s)});
        // Folds the group through the controller's map and not by a click, so the view must also
        // follow changes it did not make itself.
        f.controller().expandedGroups().insert(u"g2"_s, false);
        QCoreApplication::processEvents();
        // The keyboard comes in on the first group.
        f.list()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QStringList walk{f.current()};
        // Five presses after the starting point give six stops: three headers and the devices a, b
        // and d. Device c is inside the folded group.
        for (int i = 0; i < 5; ++i) {
            f.key(Qt::Key_Down);
            walk.append(f.current());
        }
        // A folded group is passed over, its header still reached.
        QCOMPARE(walk, (QStringList{u"g1"_s, u"g1/a"_s, u"g1/b"_s, u"g2"_s, u"g3"_s, u"g3/d"_s}));
        // From g3/d the first Up reaches the header of g3 and the second the header of g2, past
        // the hidden device c.
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Up);
        QCOMPARE(f.current(), u"g2"_s);
        // Right opens a folded group, Right again goes into it, Left goes back to the header.
        f.key(Qt::Key_Right);
        QVERIFY(f.isExpanded(u"g2"_s));
        QCOMPARE(f.controller().expandedGroups().value(u"g2"_s), true);
        f.key(Qt::Key_Right);
        QCOMPARE(f.current(), u"g2/c"_s);
        f.key(Qt::Key_Left);
        QCOMPARE(f.current(), u"g2"_s);
        // On a header, Left folds the group; on a device, as just before, it only moves up to the
        // header.
        f.key(Qt::Key_Left);
        QVERIFY(!f.isExpanded(u"g2"_s));
    }

    void keyboard_keysOnItems_data() {
        QTest::addColumn<QString>("device"); // empty: the group's header
        // An int that may hold a key and its modifiers together, as Shift+F10 does; the test takes
        // the two apart again.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QStringList>("menu"); // the labels of the menu left open, if any
        const QStringList both{u"1"_s, u"2"_s};
        QTest::newRow("F2 on a device") << u"2"_s << int(Qt::Key_F2) << QStringList{u"editEquipment 2"_s}
                                        << both << true << QStringList{};
        QTest::newRow("F2 on a group") << QString() << int(Qt::Key_F2) << QStringList{u"editGroup g/Rack"_s}
                                       << both << true << QStringList{};
        // Both ask first: a stray press must not lose a device and its history.
        QTest::newRow("Delete on a device")
            << u"2"_s << int(Qt::Key_Delete) << QStringList{u"removeEquipment 2"_s} << both << true
            << QStringList{};
        QTest::newRow("Delete on a group")
            << QString() << int(Qt::Key_Delete) << QStringList{u"deleteGroup g/Rack"_s} << both << true
            << QStringList{};
        QTest::newRow("Space on a group")
            << QString() << int(Qt::Key_Space) << QStringList{} << both << false << QStringList{};
        // Space on a device folds the group around it, so the row that had the keyboard disappears
        // and the header must take over.
        QTest::newRow("Space on a device")
            << u"1"_s << int(Qt::Key_Space) << QStringList{} << both << false << QStringList{};
        QTest::newRow("Enter on a device")
            << u"1"_s << int(Qt::Key_Return) << QStringList{} << both << true
            << QStringList{u"Editar"_s, u"Mover para"_s, u"Histórico"_s, u"Remover"_s};
        QTest::newRow("Enter on a group")
            << QString() << int(Qt::Key_Enter) << QStringList{} << both << true
            << QStringList{u"Editar Nome"_s, u"Exportar Grupo"_s, u"Excluir Grupo"_s};
        QTest::newRow("Shift+F10 on a group")
            << QString() << (Qt::Key_F10 | Qt::ShiftModifier).toCombined() << QStringList{} << both << true
            << QStringList{u"Editar Nome"_s, u"Exportar Grupo"_s, u"Excluir Grupo"_s};
        QTest::newRow("menu key on a device")
            << u"2"_s << int(Qt::Key_Menu) << QStringList{} << both << true
            << QStringList{u"Editar"_s, u"Mover para"_s, u"Histórico"_s, u"Remover"_s};
    }

    void keyboard_keysOnItems() {
        QFETCH(QString, device);
        QFETCH(int, key);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, remaining);
        QFETCH(bool, expanded);
        QFETCH(QStringList, menu);
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s), saved(u"2"_s, u"g"_s)});
        f.goTo(u"g"_s, device);
        if (key == Qt::Key_Menu) {
            // The menu key is sent as a context menu event with the keyboard as its reason, not as
            // a key press. It carries no useful position, so the list has to choose the item from
            // its current index.
            QContextMenuEvent press(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(f.list(), &press);
        } else {
            // Splits the combined value: the part outside the modifier mask is the key, the part
            // inside it the modifiers. A plain key gives no modifiers.
            QTest::keyClick(f.list(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        }
        QCoreApplication::processEvents();
        QCOMPARE(f.recorded.calls, calls);
        QStringList ids;
        for (const auto& d : f.controller().equipments().items())
            ids.append(d.id());
        QCOMPARE(ids, remaining);
        QCOMPARE(f.isExpanded(u"g"_s), expanded);
        QCOMPARE(f.controller().expandedGroups().value(u"g"_s, true), expanded);
        QStringList labels;
        if (QMenu* open = f.list()->openMenu()) {
            for (QAction* action : open->actions())
                labels.append(action->text());
            // Closed before the labels are compared, because a failing QCOMPARE returns at once
            // and would leave the popup open.
            open->close();
        }
        QCOMPARE(labels, menu);
        // The keyboard stays in the list, on the header of a group it folded.
        QVERIFY(f.list()->currentIndex().isValid());
        if (!expanded)
            QCOMPARE(f.current(), u"g"_s);
    }

    // The menu's "Remover", opened with Enter, removes at once and the keyboard stays in the list.
    void keyboard_removingTheCurrentDevice_leavesTheKeyboardOnTheNextRow() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)},
               {saved(u"1"_s, u"g"_s), saved(u"2"_s, u"g"_s), saved(u"3"_s, u"g"_s)});
        // Opens the menu by key on whichever item is current and triggers the entry by its label.
        // No position is passed, so the second call works on the row that the first removal left
        // the keyboard on.
        const auto removeFromMenu = [&f] {
            f.key(Qt::Key_Return);
            QMenu* menu = f.list()->openMenu();
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                if (action->text() == u"Remover"_s)
                    action->trigger();
            }
            menu->close();
            QCoreApplication::processEvents();
        };
        f.goTo(u"g"_s, u"2"_s);
        removeFromMenu();
        // With 1, 2 and 3 in the group, removing 2 moves the keyboard to 3, the next row. Removing
        // 3, now the last, leaves no next row, so it falls back to 1.
        QCOMPARE(f.current(), u"g/3"_s);
        removeFromMenu();
        QCOMPARE(f.current(), u"g/1"_s);
        QVERIFY(f.list()->hasFocus());
        QCOMPARE(f.recorded.calls, QStringList{}); // nothing asked: the menu removes at once
    }

    void keyboard_focusRing_drawnOnlyAfterAKey() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s)});
        SavedDevicesView* list = f.list();
        const QRect row = list->rowRect(u"g"_s, 0);
        // The ring runs along the inside of the row, 4 px in from its left edge.
        const QPoint onRing(row.left() + 4, row.center().y());
        // Grabs the viewport afresh on each call, so it sees the current drawing, and scales the
        // point to device pixels.
        const auto colourAt = [&](const QPoint& point) {
            const QImage image = list->viewport()->grab().toImage();
            return image.pixelColor(point * image.devicePixelRatio());
        };
        const QColor plain = colourAt(onRing);
        // A click puts the keyboard on the row without a ring.
        f.click(row.center());
        QCOMPARE(f.current(), u"g/1"_s);
        QVERIFY(list->hasFocus());
        QCOMPARE(colourAt(onRing), plain);
        // Up and Down return to the same row, so the state differs from the one after the click
        // only in that keys were used.
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Down);
        QCOMPARE(f.current(), u"g/1"_s);
        QCOMPARE(colourAt(onRing), kOnlineGreen);
        // Without focus the ring goes too, though the row may still be the current item.
        list->clearFocus();
        QCoreApplication::processEvents();
        QCOMPARE(colourAt(onRing), plain);
    }

    void accessibility_rowsAndIconButtonsHaveNames() {
        ViewFixture f;
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)},
               {saved(u"1"_s, u"g"_s, u"10.0.0.1"_s, true), saved(u"2"_s, u"g"_s, u"10.0.0.2"_s)});
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(f.list());
        QVERIFY(tree);
        QCOMPARE(tree->text(QAccessible::Name), u"Grupos e dispositivos salvos"_s);
        QStringList items;
        // The tree may hold children other than items, or none at an index, so the role is checked
        // and null is skipped. What remains follows the order on screen: the header with its
        // count, then each device with its address and state.
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface* item = tree->child(i);
            if (item && item->role() == QAccessible::TreeItem)
                items.append(item->text(QAccessible::Name) + u" | "_s + item->text(QAccessible::Description));
        }
        QCOMPARE(items, (QStringList{u"Rack | 2 dispositivo(s)"_s, u"PDU 1 | 10.0.0.1 · Porta 80, Online"_s,
                                     u"PDU 2 | 10.0.0.2 · Porta 80, Offline"_s}));
        // The toolbar buttons are looked up by object name, and a screen reader must get a spoken
        // name from each.
        for (const auto& [name, spoken] : {std::pair{"testConnectionsButton", u"Testar Conexões"_s},
                                           std::pair{"exportBackupButton", u"Exportar Backup"_s},
                                           std::pair{"importBackupButton", u"Importar Backup"_s}}) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(f.part<QToolButton>(name));
            QCOMPARE(button->role(), QAccessible::Button);
            QCOMPARE(button->text(QAccessible::Name), spoken);
        }
    }

    void longName_elidedOnceAndDrawnFromTheStart() {
        ViewFixture f;
        // Ten million characters, as a store edited by hand might hold.
        const QString huge = u"Nome"_s + QString(10'000'000, u'x');
        f.show({EquipmentGroup(u"g"_s, huge)},
               {SavedEquipment(SavedEquipmentFields{
                   .id = u"1"_s, .customName = huge, .ip = u"10.0.0.1"_s, .groupId = u"g"_s})});
        const PaintRecord painted = paintList(f.list());
        int elided = 0;
        // Each match adds one: text that begins with the start of the name, ends in an ellipsis
        // and is shorter than 1000 characters. The group header and the device row carry the same
        // name, so exactly two are expected; a name drawn in full, or cut twice, changes the sum.
        for (const PaintedText& drawn : painted.texts)
            elided += drawn.text.startsWith(u"Nomexx"_s) && drawn.text.endsWith(QChar(0x2026)) &&
                      drawn.text.size() < 1000;
        QVERIFY2(elided == 2, qPrintable(painted.describe()));
        // A click on the row asks for its page; what is painted again comes from what was elided.
        f.click(f.list()->rowRect(u"g"_s, 0).center());
        QCOMPARE(f.recorded.calls.size(), 1);
    }

    void scrollBar_onlyWhenNeeded_handleStandsOutFromTheTrack_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void scrollBar_onlyWhenNeeded_handleStandsOutFromTheTrack() {
        QFETCH(bool, dark);
        ViewFixture f(QSize(900, 500));
        // Set before the lists are filled, so the change of theme is also tested on a view that
        // already exists and was built dark.
        f.view->setPagePalette(PagePalette::forTheme(dark));
        f.show({EquipmentGroup(u"g"_s, u"Rack"_s)}, {saved(u"1"_s, u"g"_s)});
        QScrollBar* bar = f.list()->verticalScrollBar();
        // One group with one device fits in the 500 px window, so there is nothing to scroll; the
        // 40 devices that replace it do not fit.
        QTRY_VERIFY(!bar->isVisible());
        QList<SavedEquipment> many;
        for (int i = 0; i < 40; ++i)
            many.append(saved(QString::number(i), u"g"_s));
        f.controller().equipments().reset(many);
        QTRY_VERIFY(bar->isVisible());
        // The handle at the top, the track below it: their colours, as drawn.
        const QImage image = bar->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // Both samples lie on the middle column, 12 px in from the ends. The list has not been
        // scrolled, so the handle is at the top and the bottom shows the track.
        const QColor handle = image.pixelColor(QPoint(bar->width() / 2, 12) * ratio);
        const QColor track = image.pixelColor(QPoint(bar->width() / 2, bar->height() - 12) * ratio);
        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then the three
        // are weighted, green most.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Put in order first so that the ratio is at least 1 whichever colour is lighter; the
        // handle is the lighter one in some themes and the darker in others.
        const double lighter = std::max(luminance(handle), luminance(track));
        const double darker = std::min(luminance(handle), luminance(track));
        const double contrast = (lighter + 0.05) / (darker + 0.05);
        // Equal colours give 1 and black on white gives 1.05 / 0.05 = 21. The limit of 3 is the
        // WCAG minimum for parts of a control.
        QVERIFY2(contrast >= 3.0,
                 qPrintable(u"%1 on %2: %3"_s.arg(handle.name(), track.name()).arg(contrast)));
    }

    void scrollPosition_survivesResultsAndNewGroups() {
        ViewFixture f(QSize(900, 400));
        QList<EquipmentGroup> groups;
        QList<SavedEquipment> devices;
        for (int g = 0; g < 20; ++g)
            groups.append(EquipmentGroup(u"g"_s + QString::number(g), u"Grupo "_s + QString::number(g)));
        for (int i = 0; i < 200; ++i)
            devices.append(saved(QString::number(i), u"g"_s + QString::number(i % 20),
                                 u"10.0.1."_s + QString::number(i)));
        f.show(groups, devices);
        QScrollBar* bar = f.list()->verticalScrollBar();
        // Waits until the range is long enough: setValue clamps to the maximum, so 1500 would not
        // be kept while the list is still being laid out.
        QTRY_VERIFY(bar->maximum() > 2000);
        bar->setValue(1500);

        f.saved.network.online.insert(u"10.0.1.5:80"_s, true);
        awaitTask(f.controller().checkAllConnections());
        // Both changes fall at the end of the list: the new group comes last, and device 199
        // belongs to g19 (199 % 20 = 19). What lies above the scroll position keeps its height, so
        // the bar must stay at exactly 1500.
        f.controller().groups().append(EquipmentGroup(u"novo"_s, u"Novo"_s));
        f.controller().equipments().removeAt(199);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f.model().groupCount(), 21);
        QCOMPARE(bar->value(), 1500);
    }
};

// Supplies main() with an application object. The test class is declared in this source file, so
// the moc output has to be included here for its Q_OBJECT code to be built.
QTEST_MAIN(MyEquipmentsViewTest)
#include "my_equipments_view_test.moc"
