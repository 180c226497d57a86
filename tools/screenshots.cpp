// Renders the window offscreen into PNG files, in both themes, so that anyone can look at the
// page without a display: the empty discovery tab, a table with both warnings, the filter menu
// open, the details dialog; the saved devices by group, expanded and folded, online and offline,
// and each of their dialogs, one of them under a red banner. The window is built as the program
// builds it. The found devices are the simulator's own, read as real replies. Some of them are
// saved already, one of those at an older address, so the scan shows its "Salvo" and "IP mudou"
// tags, the table sorted and searched with rows selected and its row menu, and "Meus
// Dispositivos" its address offer, connect times, how long ago a quiet device was
// last seen, the status tooltip with its strip of results, and a search.
//
//   screenshots [output folder]     (default: ./screenshots)

#include "core/browser.h"
#include "core/delay.h"
#include "core/image_loader.h"
#include "core/service_registry.h"
#include "core/time_source.h"
#include "data/datasources/reachability_history_store.h"
#include "data/models/device_model.h"
#include "presentation/app/my_app.h"
#include "presentation/app/startup.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/discovery_tab.h"
#include "presentation/pages/main_screen.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/my_devices/history_dialog.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"
#include "simulated_device.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

class SampleRepository : public DeviceRepository {
public:
    Stream<Device> onDeviceDiscovered() const override { return devices.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override { co_return {}; }
    ScanReport lastScanReport() const override { return report; }
    // A sweep that stops a third of the way through its ranges and stays there until cancelled.
    QCoro::Task<SweepProgress> sendRangeSweep(AddressRangeList ranges, SweepOptions options) override {
        SweepProgress progress{.total = ranges.count(), .sent = ranges.count() / 3, .refused = 0};
        if (options.onProgress)
            options.onProgress(progress);
        while (options.cancellation && !options.cancellation->isCancelled())
            co_await delay(std::chrono::milliseconds(20));
        co_return progress;
    }
    StreamController<Device> devices;
    ScanReport report;
};

// A laptop's scan: the wired adapter heard the devices, the Wi-Fi heard nothing.
ScanReport sampleScanReport() {
    ScanReport report;
    report.ran = true;
    report.startedAt = QDateTime::currentDateTime();
    report.adaptersListed = true;
    report.limited = {3, 0};
    AdapterScanReport wired;
    wired.name = u"Ethernet 2"_s;
    wired.addresses = {u"192.0.2.5/24"_s};
    wired.pinned = {3, 0};
    wired.directed = {3, 0};
    wired.directedTargets = {u"192.0.2.255"_s};
    wired.replies = 126;
    wired.devices = 14;
    wired.firstReplyMs = 4;
    wired.lastReplyMs = 231;
    AdapterScanReport wireless;
    wireless.name = u"Wi-Fi"_s;
    wireless.addresses = {u"198.51.100.7/24"_s};
    wireless.pinned = {3, 0};
    wireless.directed = {2, 1};
    wireless.directedTargets = {u"198.51.100.255"_s};
    report.adapters = {wired, wireless};
    report.requests = 15;
    report.wrongLineCount = 2;
    report.invalidText = 1;
    return report;
}

// A sweep of a routed /17 behind a VPN, cancelled after a third of it, with replies through the
// wired adapter.
ScanReport sampleSweepReport() {
    ScanReport report;
    report.ran = true;
    report.startedAt = QDateTime::currentDateTime();
    report.adaptersListed = true;
    SweepScanReport sweep;
    sweep.ranges = {u"10.20.0.0/17"_s, u"10.30.1.10-200"_s};
    sweep.addresses = 32766 + 191;
    sweep.ratePerSecond = 1000;
    sweep.sends = {10973, 12};
    sweep.cancelled = true;
    report.sweep = sweep;
    report.followed = {2, 0};
    AdapterScanReport wired;
    wired.name = u"Ethernet 2"_s;
    wired.addresses = {u"192.0.2.5/24"_s};
    wired.replies = 9;
    wired.devices = 9;
    wired.firstReplyMs = 412;
    wired.lastReplyMs = 18870;
    report.adapters = {wired};
    return report;
}

class NoBrowser : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl) override { co_return false; }
    QCoro::Task<bool> open(QUrl) override { co_return false; }
};

// A drawn stand-in for a model picture: the screenshots never reach the picture server.
class SamplePictures : public ImageLoader {
public:
    QCoro::Task<std::optional<QImage>> load(QUrl) override {
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromRgba(0xFF334155));
        painter.setPen(QPen(QColor::fromRgba(0xFF05954D), 4));
        painter.drawRoundedRect(QRectF(40, 40, 240, 120), 14, 14);
        for (int i = 0; i < 6; ++i)
            painter.drawEllipse(QPointF(80 + i * 32, 100), 8, 8);
        co_return image;
    }
};

// The wall clock starts now and moves as the picture's story needs; connection times are made up.
class StoryClock : public TimeSource {
public:
    qint64 currentMSecsSinceEpoch() const override { return wallMs; }
    qint64 steadyMicros() const override { return steady; }
    qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
    qint64 steady = 0;
};

// Which saved devices answer, and how fast, without a network.
struct StoryNetwork {
    QSet<QString> offline;
    QHash<QString, qint64> connectMicros;
    std::shared_ptr<StoryClock> clock;

    ConnectionProbe probe() {
        return [this](QString host, quint16, std::chrono::milliseconds) -> QCoro::Task<bool> {
            const bool online = !offline.contains(host);
            if (online)
                clock->steady += connectMicros.value(host, 4'000);
            co_return online;
        };
    }
};

class NoDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString, FileTypeFilter) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter) override { co_return std::nullopt; }
};

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Draws a window of its own (a menu, a tooltip) onto the page picture where it shows.
void drawPopup(QImage& picture, const QWidget& onto, QWidget* popup, QPoint globalAt) {
    popup->ensurePolished();
    const QImage image = popup->grab().toImage();
    QPainter painter(&picture);
    const QPoint at = onto.mapFromGlobal(globalAt);
    painter.drawImage(QPoint(std::clamp(at.x(), 0, std::max(0, picture.width() - image.width())),
                             std::clamp(at.y(), 0, std::max(0, picture.height() - image.height()))),
                      image);
}

// Turns the event loop until `done` holds; the animations of the page need real time.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void save(const QImage& image, const QString& path) {
    if (!image.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

QList<Device> sampleDevices() {
    GeneratedDevices request;
    request.count = 14;
    // Documentation addresses: names on a picture, never a destination.
    request.addresses = expandAddresses(u"192.0.2.10-192.0.2.30");
    request.zeroMacCount = 1;
    request.factoryMacCount = 1;
    request.sharedIpCount = 3;
    QList<Device> devices;
    int index = 0;
    for (SimulatedDevice device : generateDevices(request)) {
        if (index == 5)
            device.lines = 2; // one without versions
        ++index;
        // As heard through a laptop's wired adapter, named the way Windows names a second one.
        devices.append(DeviceModel::fromPayload(QString::fromUtf8(device.reply(u"\r\n")), device.ip)
                           .receivedThrough(u"Ethernet 2"_s, u"192.0.2.5"_s));
    }
    return devices;
}

// What every scene works with: the window as the program builds it, its page and controllers,
// the stand-in network, and where the pictures go.
struct Studio {
    QWidget& window;
    MainScreen& page;
    std::shared_ptr<DeviceController> devices;
    std::shared_ptr<MyEquipmentsController> saved;
    std::shared_ptr<SampleRepository> repository;
    QList<Device> scan; // the simulator's devices, as the table first shows them
    QString folder;
    QString suffix; // the theme's: "dark" or "light"

    QImage picture() const { return window.grab().toImage(); }
    void save(const QImage& image, const QString& name) const {
        ::save(image, folder + u'/' + name + u'_' + suffix + u".png"_s);
    }
    void shoot(const QString& name) const { save(picture(), name); }
    void settleTimes(int turns) const {
        for (int i = 0; i < turns; ++i)
            settle();
    }
    void dismissDialogs() const {
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                dialog->dismiss();
        }
        settle();
    }
    // Opens a dialog, takes its picture and closes it.
    void dialogShot(const QString& name, const std::function<void()>& open) const {
        open();
        settleTimes(5);
        shoot(name);
        dismissDialogs();
    }
    SnackbarHost* banner() const { return window.findChild<SnackbarHost*>(u"snackbarHost"_s); }
    std::shared_ptr<RangeSweepController> sweep;
    DeviceTableCard* table() const { return page.findChild<DeviceTableCard*>(u"deviceTableCard"_s); }
};

// "Meus Dispositivos" before anything is shown: a few groups, two devices saved from an earlier
// scan (one of them at an address it has left since), the rest typed in by hand; then tests over a
// quarter of an hour.
void prepareSavedDevices(const Studio& studio, StoryNetwork& network, StoryClock& clock) {
    MyEquipmentsController& saved = *studio.saved;
    settle();
    saved.addGroup(u"Loja Centro"_s);
    saved.addGroup(u"Instalação Norte"_s);
    settle();
    const QList<Device>& scan = studio.scan;
    const auto groupId = [&](int i) { return saved.groups().at(i % saved.groups().size()).id(); };
    saved.addEquipmentFromDiscovered(scan.at(3), u"PDU Rack 1"_s, groupId(0));
    DeviceFields moved = scan.at(2).fields();
    moved.ip = u"192.0.2.99"_s;
    saved.addEquipmentFromDiscovered(Device(moved), u"Inversor Telhado"_s, groupId(0));
    const QStringList names = {u"Sensor Câmara Fria"_s, u"Fonte 48V"_s, u"Patch Panel PoE"_s,
                               u"Controlador Solar"_s};
    for (int i = 0; i < names.size(); ++i) {
        const QString ip = u"192.0.2.%1"_s.arg(40 + i);
        network.connectMicros.insert(ip, qint64(i + 1) * 7'300);
        saved.addManualEquipment(names[i], groupId(i < 2 ? 0 : i - 1), ip, QString::number(80 + i));
    }
    network.connectMicros.insert(scan.at(3).ip(), 11'600);
    for (int i = 0; i < 20; ++i)
        settle();
    // Some tests over a quarter of an hour: the sensor comes and goes, the power supply has been
    // quiet for the last few minutes.
    const QList<QStringList> quiet = {{},
                                      {},
                                      {u"192.0.2.40"_s},
                                      {},
                                      {u"192.0.2.40"_s},
                                      {u"192.0.2.41"_s},
                                      {u"192.0.2.41"_s},
                                      {u"192.0.2.41"_s, u"192.0.2.40"_s}};
    // Nothing answers at the address the inverter was saved with.
    const QString leftBehind = u"192.0.2.99"_s;
    for (const auto& hosts : quiet) {
        network.offline = QSet<QString>(hosts.cbegin(), hosts.cend()) + QSet<QString>{leftBehind};
        saved.checkAllConnections();
        settle();
        clock.wallMs += qint64(2) * 60'000;
    }
    // The sensor answers again; the power supply stays quiet. Tested once more before the tab
    // opens, so that opening it changes nothing and raises no banner over the pictures.
    network.offline = {u"192.0.2.41"_s, leftBehind};
    saved.checkAllConnections();
    settle();
    clock.wallMs += 60'000;
}

// The week before: every saved device watched by day and most nights, the program closed on two
// nights; the inverter on the roof drops out for a while each afternoon and was down for two hours
// on the fourth day; its connect times climb in the heat of the day.
void prepareHistoryWeek(const Studio& studio, ReachabilityHistoryStore& history, const StoryClock& clock) {
    MyEquipmentsController& saved = *studio.saved;
    constexpr qint64 kMinute = 60'000;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    const qint64 weekStart = clock.wallMs - 7 * kDay;
    // The tests made as the devices were added are this run's; the week comes before them.
    QStringList ids;
    for (const auto& device : saved.equipments().items())
        ids.append(device.id());
    history.forget(ids);
    // Every 30 s: closer than the watch's gap, so the week reads as watched.
    for (qint64 at = weekStart + kMinute; at < clock.wallMs - 10 * kMinute; at += kMinute / 2) {
        const qint64 sinceStart = at - weekStart;
        const qint64 dayPart = (sinceStart % kDay) / kHour;
        const qint64 day = sinceStart / kDay;
        if ((day == 1 || day == 5) && dayPart >= 20)
            continue; // the program was closed for the night
        QList<ReachabilityRecord> pass;
        for (int i = 0; i < saved.equipments().size(); ++i) {
            const SavedEquipment& device = saved.equipments().at(i);
            const bool inverter = device.customName() == u"Inversor Telhado"_s;
            bool online = true;
            if (inverter)
                online = !((dayPart == 15 && (sinceStart / kMinute) % 60 < 6 + day) ||
                           (day == 3 && dayPart >= 9 && dayPart < 11));
            const qint64 heat = std::max<qint64>(0, 6 - std::abs(dayPart - 14)) * 2'500;
            const qint64 micros = 3'000 + qint64(i) * 1'200 + (inverter ? heat : heat / 4) +
                                  ((sinceStart / kMinute) * 7'919 % 2'300);
            pass.append({device.id(), {.atMs = at, .online = online, .connectMicros = online ? micros : -1}});
        }
        history.record(std::move(pass));
    }
    history.waitForWrites();
}

void shootEmptyAndFilledTable(const Studio& studio) {
    studio.devices->clearDevices();
    settle();
    studio.shoot(u"discovery_empty"_s);
    for (const auto& device : sampleDevices())
        studio.repository->devices.add(device);
    settle();
    studio.shoot(u"discovery_table"_s);
}

// The menu of a saved row, with its way to "Meus Dispositivos".
void shootRowMenu(const Studio& studio) {
    QImage withMenu = studio.picture();
    QMenu* rowMenu = studio.table()->openRowMenu(2);
    settle();
    drawPopup(withMenu, studio.window, rowMenu, rowMenu->pos());
    rowMenu->close();
    settle();
    studio.save(withMenu, u"discovery_row_menu"_s);
}

// The menu is a window of its own: drawn onto the page where it would open.
void shootFilterMenu(const Studio& studio) {
    studio.devices->toggleCategory(u"PDUs"_s);
    studio.devices->toggleCategory(u"Sensores e Monitoramento"_s);
    settle();
    QImage withMenu = studio.picture();
    QMenu* menu = studio.page.discoveryTab().buildFilterMenu();
    menu->ensurePolished();
    menu->adjustSize();
    const QImage menuImage = menu->grab().toImage();
    {
        QPainter painter(&withMenu);
        const QPoint at =
            studio.page.findChild<QWidget*>(u"filterButton"_s)->mapTo(&studio.window, QPoint(0, 52));
        painter.drawImage(QPoint(std::min(at.x(), withMenu.width() - menuImage.width()), at.y()), menuImage);
    }
    delete menu;
    studio.save(withMenu, u"discovery_filter_menu"_s);
    studio.devices->clearCategoryFilter();
    settle();
}

void shootDeviceInfoAndDiagnosis(const Studio& studio) {
    studio.page.dialogs().showDeviceInfo(&studio.page, studio.devices->devices().at(1));
    studio.settleTimes(20);
    studio.shoot(u"device_info"_s);
    studio.dismissDialogs();

    studio.page.dialogs().showScanDiagnosis();
    studio.settleTimes(5);
    studio.shoot(u"scan_diagnosis"_s);
    studio.dismissDialogs();
}

// "Buscar em faixa de IP": the ranges typed and a refusal naming the wrong part; a sweep a third
// of the way through its ranges; its diagnosis once cancelled.
void shootRangeSweep(const Studio& studio) {
    auto* field = studio.page.findChild<QComboBox*>(u"rangeSweepField"_s);
    auto* button = studio.page.findChild<QPushButton*>(u"rangeSweepButton"_s);
    field->setEditText(u"10.20.0.0/17, 10.30.1.10-200, 127.0.0.1"_s);
    button->click();
    studio.settleTimes(5);
    studio.shoot(u"range_sweep_refused"_s);

    field->setEditText(u"10.20.0.0/17, 10.30.1.10-200"_s);
    button->click();
    studio.settleTimes(5);
    studio.shoot(u"range_sweep_progress"_s);

    const ScanReport broadcast = studio.repository->report;
    studio.repository->report = sampleSweepReport();
    studio.sweep->cancel();
    waitFor([&] { return !studio.sweep->isRunning(); });
    studio.settleTimes(5);
    studio.shoot(u"range_sweep_cancelled"_s);
    studio.page.dialogs().showScanDiagnosis();
    studio.settleTimes(5);
    studio.shoot(u"range_sweep_diagnosis"_s);
    studio.dismissDialogs();
    studio.repository->report = broadcast;
    field->setEditText(QString());
    studio.settleTimes(2);
}

// Sorted by address, highest first, searched, two rows selected and the keyboard on one; then
// the row menu over the selection.
void shootSortedSearch(const Studio& studio) {
    studio.devices->cycleSort(DeviceSortColumn::Ip);
    studio.devices->cycleSort(DeviceSortColumn::Ip);
    studio.devices->setSearchText(u"sim-001"_s);
    settle();
    DeviceTableCard* card = studio.table();
    auto* list = card->findChild<QListView*>(u"deviceList"_s);
    const auto* model = card->findChild<DeviceTableModel*>(u"deviceTableModel"_s);
    list->setFocus(Qt::TabFocusReason);
    list->selectionModel()->setCurrentIndex(model->index(1), QItemSelectionModel::Select);
    list->selectionModel()->select(model->index(3), QItemSelectionModel::Select);
    settle();
    studio.shoot(u"discovery_sorted_search"_s);

    QImage withRowMenu = studio.picture();
    QMenu* rowMenu = card->openRowMenu(1);
    settle();
    drawPopup(withRowMenu, studio.window, rowMenu, rowMenu->pos());
    rowMenu->close();
    settle();
    studio.save(withRowMenu, u"discovery_sorted_row_menu"_s);
    list->selectionModel()->clear();

    studio.devices->setSearchText(QString());
    studio.devices->cycleSort(DeviceSortColumn::Ip);
    studio.page.setFocus();
    settle();
}

// A saved device answering with a long name, its tag after the name; then a search and a filter
// that hide every row, and the add dialog's title.
void shootLongNameHiddenRowsAndAddDialog(const Studio& studio) {
    DeviceFields longName = studio.scan.at(3).fields();
    longName.host = u"Estação-Bombeamento-Norte-Reservatório-01"_s;
    studio.repository->devices.add(Device(longName));
    studio.settleTimes(3);
    studio.shoot(u"discovery_long_name_tag"_s);
    // The search finds a panel, which the filter on sensors hides.
    studio.devices->setSearchText(u"sim-0001"_s);
    studio.devices->toggleCategory(u"Sensores e Monitoramento"_s);
    studio.settleTimes(3);
    studio.shoot(u"discovery_empty_hidden"_s);
    studio.devices->setSearchText(QString());
    studio.devices->clearCategoryFilter();
    settle();
    studio.page.dialogs().showAddDiscovered(QPointer<QWidget>(&studio.page), studio.devices->devices().at(0));
    studio.settleTimes(5);
    studio.shoot(u"dialog_add_device"_s);
    studio.dismissDialogs();
}

// "Meus Dispositivos": the groups, devices online and offline with their connect times or when
// they were last seen, the address offer.
void shootMyDevices(const Studio& studio) {
    studio.page.activeTab().set(MainScreen::kMyDevicesTab);
    studio.settleTimes(5);
    for (const auto& group : studio.saved->groups().items())
        studio.saved->expandedGroups().insert(group.id(), true);
    settle();
    studio.shoot(u"my_devices"_s);
}

// The status tooltip of one device, with its strip of results.
void shootStatusToolTip(const Studio& studio, MyEquipmentsView& view) {
    SavedDevicesView* list = view.list();
    const QString tipped = studio.saved->equipments().at(2).id();
    for (int group = 0; group < view.model().groupCount(); ++group) {
        const auto& members = view.model().group(group).devices;
        for (qsizetype row = 0; row < members.size(); ++row) {
            if (members.at(row).id() != tipped)
                continue;
            const QString groupId = view.model().group(group).id;
            QImage withTip = studio.picture();
            const QPoint dot = list->viewport()->mapToGlobal(list->statusDotRect(groupId, row).center());
            list->showStatusToolTip(groupId, row, dot);
            waitFor([&] { return !list->statusToolTip()->content().availability.isEmpty(); });
            settle();
            drawPopup(withTip, studio.window, list->statusToolTip(), list->statusToolTip()->pos());
            list->statusToolTip()->hide();
            studio.save(withTip, u"my_devices_status_tooltip"_s);
        }
    }
}

// The keyboard on the second row, with the ring that shows where it is; a search; one card folded.
void shootKeyboardSearchAndFolded(const Studio& studio, MyEquipmentsView& view) {
    SavedDevicesView* list = view.list();
    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 2; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &down);
    }
    settle();
    studio.shoot(u"my_devices_keyboard"_s);
    studio.page.setFocus();
    settle();

    view.findChild<QLineEdit*>(u"searchField"_s)->setText(u"câmara"_s);
    studio.settleTimes(3);
    studio.shoot(u"my_devices_search"_s);
    view.findChild<QLineEdit*>(u"searchField"_s)->clear();
    settle();
    studio.saved->expandedGroups().insert(studio.saved->groups().at(1).id(), false);
    settle();
    studio.shoot(u"my_devices_collapsed"_s);
}

void shootMyDevicesDialogs(const Studio& studio) {
    MainScreen& page = studio.page;
    MyEquipmentsController& saved = *studio.saved;
    const EquipmentGroup first = saved.groups().at(0);
    studio.dialogShot(u"dialog_new_group"_s, [&] { page.dialogs().showAddGroup(&page, saved); });
    studio.dialogShot(u"dialog_rename_group"_s,
                      [&] { page.dialogs().showEditGroup(&page, saved, first.id(), first.name()); });
    studio.dialogShot(u"dialog_delete_group"_s,
                      [&] { page.dialogs().confirmDeleteGroup(&page, saved, first.id(), first.name()); });
    studio.dialogShot(u"dialog_export_group"_s,
                      [&] { page.dialogs().showExportGroup(&page, saved, first.id(), first.name()); });
    studio.dialogShot(u"dialog_manual_add"_s,
                      [&] { page.dialogs().showManualAdd(QPointer<QWidget>(&page), saved); });
    studio.dialogShot(u"dialog_edit_device"_s,
                      [&] { page.dialogs().showEditEquipment(&page, saved, saved.equipments().at(0)); });
    studio.dialogShot(u"dialog_move_device"_s,
                      [&] { page.dialogs().showMoveGroup(&page, saved, saved.equipments().at(0)); });
    // "Histórico" of the inverter on the roof: the day, then the week.
    for (const auto& device : saved.equipments().items()) {
        if (device.customName() != u"Inversor Telhado"_s)
            continue;
        for (const bool week : {false, true}) {
            studio.dialogShot(week ? u"dialog_history_week"_s : u"dialog_history_day"_s, [&] {
                page.dialogs().showHistory(&page, saved, device);
                // The one just opened: a closed one may not have been deleted yet.
                ReachabilityHistoryDialog* dialog = nullptr;
                for (auto* candidate : studio.window.findChildren<ReachabilityHistoryDialog*>()) {
                    if (candidate->isOpen())
                        dialog = candidate;
                }
                waitFor([&] { return dialog->isLoaded(); });
                if (week)
                    dialog->setRange(ReachabilityHistoryDialog::Range::Week);
            });
        }
    }
}

// A refusal while a dialog is open: the red banner over the dimmed window, in its own colours,
// the dialog still open with what was typed.
void shootDialogUnderBanner(const Studio& studio) {
    const EquipmentGroup first = studio.saved->groups().at(0);
    studio.page.dialogs().showAddGroup(&studio.page, *studio.saved);
    settle();
    ModalDialog* open = nullptr;
    for (QWidget* child : studio.window.findChildren<QWidget*>()) {
        if (auto* dialog = dynamic_cast<ModalDialog*>(child); dialog && dialog->isOpen())
            open = dialog;
    }
    if (open) {
        if (auto* field = open->findChild<QLineEdit*>())
            field->setText(first.name());
        for (QPushButton* button : open->findChildren<QPushButton*>()) {
            if (button->text() == u"Criar"_s)
                button->click();
        }
        waitFor([&] { return studio.banner()->phase() == SnackbarHost::Phase::Resting; });
        studio.shoot(u"dialog_with_banner"_s);
        open->dismiss();
    }
    waitFor([&] { return studio.banner()->phase() == SnackbarHost::Phase::Idle; });
}

// The banner with a button, as a stored list that could not be read raises it; pressed, so that
// it leaves at once.
void shootBannerWithButton(const Studio& studio) {
    SnackbarNotice recoverable;
    recoverable.title = u"Erro"_s;
    recoverable.message =
        u"Não foi possível ler os dispositivos salvos. Uma cópia dos dados foi guardada e nada foi apagado."_s;
    recoverable.isError = true;
    recoverable.actionLabel = u"Recuperar"_s;
    recoverable.action = [] {};
    studio.page.showSnackbar(recoverable);
    SnackbarHost* host = studio.banner();
    waitFor([&] { return host->phase() == SnackbarHost::Phase::Resting; });
    studio.shoot(u"banner_with_button"_s);
    const QPointF button = host->actionGeometry().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent press(type, button, host->mapToGlobal(button), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host, &press);
    }
    waitFor([&] { return host->phase() == SnackbarHost::Phase::Idle; });
}

// Every scene of one theme, in the order a user would meet them.
void shootTheme(Studio& studio) {
    shootEmptyAndFilledTable(studio);
    shootRowMenu(studio);
    shootFilterMenu(studio);
    shootDeviceInfoAndDiagnosis(studio);
    shootRangeSweep(studio);
    shootSortedSearch(studio);
    shootLongNameHiddenRowsAndAddDialog(studio);
    shootMyDevices(studio);
    MyEquipmentsView& view = *studio.page.findChild<MyEquipmentsView*>(u"myEquipmentsView"_s);
    shootStatusToolTip(studio, view);
    shootKeyboardSearchAndFolded(studio, view);
    shootMyDevicesDialogs(studio);
    shootDialogUnderBanner(studio);
    shootBannerWithButton(studio);
    studio.page.activeTab().set(MainScreen::kDiscoveryTab);
    settle();
}

const DisplayLayout kFullHdDesktop{
    .displays = {DisplayArea{.geometry = QRect(0, 0, 1920, 1080), .available = QRect(0, 0, 1920, 1040)}},
    .primaryIndex = 0,
    .pointer = QPoint(960, 540)};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initZiraResources();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s;
    QDir().mkpath(folder);

    QTemporaryDir storeFolder;
    auto store = std::make_shared<SettingsPreferenceStore>(storeFolder.filePath(u"store.ini"_s));
    ServiceRegistry registry;
    auto repository = std::make_shared<SampleRepository>();
    repository->report = sampleScanReport();
    registry.lazyPut<DeviceController>([&] {
        return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    });
    auto clock = std::make_shared<StoryClock>();
    StoryNetwork network{.offline = {}, .connectMicros = {}, .clock = clock};
    // The history on disk beside the store, as the program registers it.
    auto history =
        std::make_shared<ReachabilityHistoryStore>(storeFolder.filePath(ReachabilityHistoryStore::kFileName));
    registry.lazyPut<ReachabilityHistoryRepository>(
        [&]() -> std::shared_ptr<ReachabilityHistoryRepository> { return history; });
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<NoDialogs>(), network.probe(),
                                                        clock, history);
    });
    auto theme = registry.put(std::make_shared<ThemeController>(store));
    registry.lazyPut<RangeSweepController>(
        [&] { return std::make_shared<RangeSweepController>(repository, store, systemTimeSource()); });

    // The window exactly as the program builds it: the page inside it, the banner and the
    // dialogs beside the page; on a full HD desktop, where it has its usual size, rather than
    // on the offscreen platform's small display.
    const std::unique_ptr<MyApp> root =
        buildMainWindow(registry, app,
                        PageServices{std::make_shared<NoBrowser>(), std::make_shared<SamplePictures>(),
                                     std::make_shared<NoDialogs>()},
                        [] { return kFullHdDesktop; });
    QWidget& window = root->window();
    waitFor([&] { return window.isVisible(); });
    Studio studio{.window = window,
                  .page = mainScreenOf(*root),
                  .devices = registry.find<DeviceController>(),
                  .saved = registry.find<MyEquipmentsController>(),
                  .repository = repository,
                  .scan = sampleDevices(),
                  .folder = folder,
                  .suffix = {},
                  .sweep = registry.find<RangeSweepController>()};
    prepareSavedDevices(studio, network, *clock);
    prepareHistoryWeek(studio, *history, *clock);

    for (const bool dark : {true, false}) {
        if (theme->isDarkMode().value() != dark)
            theme->isDarkMode().set(dark);
        // The old theme fades out over the new one; the pictures show the new one alone.
        waitFor([&] { return !root->fadeOverlay(); });
        studio.suffix = dark ? u"dark"_s : u"light"_s;
        shootTheme(studio);
    }
    return 0;
}
