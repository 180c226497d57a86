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
#include "core/image_loader.h"
#include "core/service_registry.h"
#include "core/time_source.h"
#include "data/models/device_model.h"
#include "presentation/app/my_app.h"
#include "presentation/app/startup.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "presentation/widgets/common/zira_resources.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"
#include "simulated_device.h"

#include <QApplication>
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
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<NoDialogs>(), network.probe(),
                                                        clock);
    });
    auto theme = registry.put(std::make_shared<ThemeController>(store));

    // The window exactly as the program builds it: the page inside it, the banner and the
    // dialogs beside the page.
    const std::unique_ptr<MyApp> root =
        buildMainWindow(registry, app,
                        PageServices{std::make_shared<NoBrowser>(), std::make_shared<SamplePictures>(),
                                     std::make_shared<NoDialogs>()});
    MainScreen& page = mainScreenOf(*root);
    QWidget& window = root->window();
    waitFor([&] { return window.isVisible(); });
    auto devices = registry.find<DeviceController>();

    // "Meus Dispositivos" before anything is shown: a few groups, two devices saved from an
    // earlier scan (one of them at an address it has left since), the rest typed in by hand.
    auto saved = registry.find<MyEquipmentsController>();
    settle();
    saved->addGroup(u"Loja Centro"_s);
    saved->addGroup(u"Instalação Norte"_s);
    settle();
    const QList<Device> scan = sampleDevices();
    const auto groupId = [&](int i) { return saved->groups().at(i % saved->groups().size()).id(); };
    saved->addEquipmentFromDiscovered(scan.at(3), u"PDU Rack 1"_s, groupId(0));
    DeviceFields moved = scan.at(2).fields();
    moved.ip = u"192.0.2.99"_s;
    saved->addEquipmentFromDiscovered(Device(moved), u"Inversor Telhado"_s, groupId(0));
    const QStringList names = {u"Sensor Câmara Fria"_s, u"Fonte 48V"_s, u"Patch Panel PoE"_s,
                               u"Controlador Solar"_s};
    for (int i = 0; i < names.size(); ++i) {
        const QString ip = u"192.0.2.%1"_s.arg(40 + i);
        network.connectMicros.insert(ip, qint64(i + 1) * 7'300);
        saved->addManualEquipment(names[i], groupId(i < 2 ? 0 : i - 1), ip, QString::number(80 + i));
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
        saved->checkAllConnections();
        settle();
        clock->wallMs += qint64(2) * 60'000;
    }
    // The sensor answers again; the power supply stays quiet. Tested once more before the tab
    // opens, so that opening it changes nothing and raises no banner over the pictures.
    network.offline = {u"192.0.2.41"_s, leftBehind};
    saved->checkAllConnections();
    settle();
    clock->wallMs += 60'000;

    for (const bool dark : {true, false}) {
        if (theme->isDarkMode().value() != dark)
            theme->isDarkMode().set(dark);
        // The old theme fades out over the new one; the pictures show the new one alone.
        waitFor([&] { return !root->fadeOverlay(); });
        const QString suffix = dark ? u"dark"_s : u"light"_s;
        devices->clearDevices();
        settle();
        save(window.grab().toImage(), folder + u"/discovery_empty_"_s + suffix + u".png"_s);

        for (const auto& device : sampleDevices())
            repository->devices.add(device);
        settle();
        save(window.grab().toImage(), folder + u"/discovery_table_"_s + suffix + u".png"_s);

        // The menu of a saved row, with its way to "Meus Dispositivos".
        {
            DeviceTableCard* table = page.findChild<DeviceTableCard*>(u"deviceTableCard"_s);
            QImage withMenu = window.grab().toImage();
            QMenu* rowMenu = table->openRowMenu(2);
            settle();
            drawPopup(withMenu, window, rowMenu, rowMenu->pos());
            rowMenu->close();
            settle();
            save(withMenu, folder + u"/discovery_row_menu_"_s + suffix + u".png"_s);
        }

        // The menu is a window of its own: drawn onto the page where it would open.
        devices->toggleCategory(u"PDUs"_s);
        devices->toggleCategory(u"Sensores e Monitoramento"_s);
        settle();
        QImage withMenu = window.grab().toImage();
        QMenu* menu = page._buildFilterMenu();
        menu->ensurePolished();
        menu->adjustSize();
        const QImage menuImage = menu->grab().toImage();
        {
            QPainter painter(&withMenu);
            const QPoint at = page.findChild<QWidget*>(u"filterButton"_s)->mapTo(&window, QPoint(0, 52));
            painter.drawImage(QPoint(std::min(at.x(), withMenu.width() - menuImage.width()), at.y()),
                              menuImage);
        }
        delete menu;
        save(withMenu, folder + u"/discovery_filter_menu_"_s + suffix + u".png"_s);
        devices->clearCategoryFilter();
        settle();

        page._showDeviceInfo(&page, devices->devices().at(1));
        for (int i = 0; i < 20; ++i)
            settle();
        save(window.grab().toImage(), folder + u"/device_info_"_s + suffix + u".png"_s);
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                dialog->dismiss();
        }
        settle();

        page._showScanDiagnosis();
        for (int i = 0; i < 5; ++i)
            settle();
        save(window.grab().toImage(), folder + u"/scan_diagnosis_"_s + suffix + u".png"_s);
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                dialog->dismiss();
        }
        settle();

        // Sorted by address, highest first, searched, two rows selected and the keyboard on one;
        // then the row menu over the selection.
        devices->cycleSort(DeviceSortColumn::Ip);
        devices->cycleSort(DeviceSortColumn::Ip);
        devices->setSearchText(u"sim-001"_s);
        settle();
        {
            auto* card = page.findChild<DeviceTableCard*>(u"deviceTableCard"_s);
            auto* list = card->findChild<QListView*>(u"deviceList"_s);
            const auto* model = card->findChild<DeviceTableModel*>(u"deviceTableModel"_s);
            list->setFocus(Qt::TabFocusReason);
            list->selectionModel()->setCurrentIndex(model->index(1), QItemSelectionModel::Select);
            list->selectionModel()->select(model->index(3), QItemSelectionModel::Select);
            settle();
            save(window.grab().toImage(), folder + u"/discovery_sorted_search_"_s + suffix + u".png"_s);

            QImage withRowMenu = window.grab().toImage();
            QMenu* rowMenu = card->openRowMenu(1);
            settle();
            drawPopup(withRowMenu, window, rowMenu, rowMenu->pos());
            rowMenu->close();
            settle();
            save(withRowMenu, folder + u"/discovery_sorted_row_menu_"_s + suffix + u".png"_s);
            list->selectionModel()->clear();
        }
        devices->setSearchText(QString());
        devices->cycleSort(DeviceSortColumn::Ip);
        page.setFocus();
        settle();

        // A saved device answering with a long name, its tag after the name; then a search and a
        // filter that hide every row, and the add dialog's title.
        {
            DeviceFields longName = scan.at(3).fields();
            longName.host = u"Estação-Bombeamento-Norte-Reservatório-01"_s;
            repository->devices.add(Device(longName));
            for (int i = 0; i < 3; ++i)
                settle();
            save(window.grab().toImage(), folder + u"/discovery_long_name_tag_"_s + suffix + u".png"_s);
            // The search finds a panel, which the filter on sensors hides.
            devices->setSearchText(u"sim-0001"_s);
            devices->toggleCategory(u"Sensores e Monitoramento"_s);
            for (int i = 0; i < 3; ++i)
                settle();
            save(window.grab().toImage(), folder + u"/discovery_empty_hidden_"_s + suffix + u".png"_s);
            devices->setSearchText(QString());
            devices->clearCategoryFilter();
            settle();
            page._showAddDiscoveredModal(QPointer<QWidget>(&page), devices->devices().at(0));
            for (int i = 0; i < 5; ++i)
                settle();
            save(window.grab().toImage(), folder + u"/dialog_add_device_"_s + suffix + u".png"_s);
            for (QWidget* child : window.findChildren<QWidget*>()) {
                if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                    dialog->dismiss();
            }
            settle();
        }

        // "Meus Dispositivos": the groups, devices online and offline with their connect times or
        // when they were last seen, the address offer; then the status tooltip, a search, and one
        // card folded.
        MainScreen::activeTab().set(MainScreen::kMyDevicesTab);
        for (int i = 0; i < 5; ++i)
            settle();
        for (const auto& group : saved->groups().items())
            saved->expandedGroups().insert(group.id(), true);
        settle();
        save(window.grab().toImage(), folder + u"/my_devices_"_s + suffix + u".png"_s);

        MyEquipmentsView* view = page.findChild<MyEquipmentsView*>(u"myEquipmentsView"_s);
        SavedDevicesView* list = view->list();
        const QString tipped = saved->equipments().at(2).id();
        for (int group = 0; group < view->model().groupCount(); ++group) {
            const auto& members = view->model().group(group).devices;
            for (qsizetype row = 0; row < members.size(); ++row) {
                if (members.at(row).id() != tipped)
                    continue;
                const QString groupId = view->model().group(group).id;
                QImage withTip = window.grab().toImage();
                const QPoint dot = list->viewport()->mapToGlobal(list->statusDotRect(groupId, row).center());
                list->showStatusToolTip(groupId, row, dot);
                settle();
                drawPopup(withTip, window, list->statusToolTip(), list->statusToolTip()->pos());
                list->statusToolTip()->hide();
                save(withTip, folder + u"/my_devices_status_tooltip_"_s + suffix + u".png"_s);
            }
        }

        // The keyboard on the second row: the ring that shows where it is.
        list->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 2; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &down);
        }
        settle();
        save(window.grab().toImage(), folder + u"/my_devices_keyboard_"_s + suffix + u".png"_s);
        page.setFocus();
        settle();

        view->findChild<QLineEdit*>(u"searchField"_s)->setText(u"câmara"_s);
        for (int i = 0; i < 3; ++i)
            settle();
        save(window.grab().toImage(), folder + u"/my_devices_search_"_s + suffix + u".png"_s);
        view->findChild<QLineEdit*>(u"searchField"_s)->clear();
        settle();
        saved->expandedGroups().insert(saved->groups().at(1).id(), false);
        settle();
        save(window.grab().toImage(), folder + u"/my_devices_collapsed_"_s + suffix + u".png"_s);

        const auto dialogShot = [&](const QString& name, const std::function<void()>& open) {
            open();
            for (int i = 0; i < 5; ++i)
                settle();
            save(window.grab().toImage(), folder + u'/' + name + u'_' + suffix + u".png"_s);
            for (QWidget* child : window.findChildren<QWidget*>()) {
                if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                    dialog->dismiss();
            }
            settle();
        };
        const EquipmentGroup first = saved->groups().at(0);
        dialogShot(u"dialog_new_group"_s, [&] { page._showAddGroupModal(&page, *saved); });
        dialogShot(u"dialog_rename_group"_s,
                   [&] { page._showEditGroupModal(&page, *saved, first.id(), first.name()); });
        dialogShot(u"dialog_delete_group"_s,
                   [&] { page._confirmDeleteGroup(&page, *saved, first.id(), first.name()); });
        dialogShot(u"dialog_export_group"_s,
                   [&] { page._showExportGroupModal(&page, *saved, first.id(), first.name()); });
        dialogShot(u"dialog_manual_add"_s,
                   [&] { page._showManualAddDialog(QPointer<QWidget>(&page), *saved); });
        dialogShot(u"dialog_edit_device"_s,
                   [&] { page._showEditEquipmentModal(&page, *saved, saved->equipments().at(0)); });
        dialogShot(u"dialog_move_device"_s,
                   [&] { page._showMoveGroupModal(&page, *saved, saved->equipments().at(0)); });

        // A refusal while a dialog is open: the red banner over the dimmed window, in its own
        // colours, the dialog still open with what was typed.
        page._showAddGroupModal(&page, *saved);
        settle();
        ModalDialog* open = nullptr;
        for (QWidget* child : window.findChildren<QWidget*>()) {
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
            waitFor([&] {
                return window.findChild<SnackbarHost*>(u"snackbarHost"_s)->phase() ==
                       SnackbarHost::Phase::Resting;
            });
            save(window.grab().toImage(), folder + u"/dialog_with_banner_"_s + suffix + u".png"_s);
            open->dismiss();
        }
        waitFor([&] {
            return window.findChild<SnackbarHost*>(u"snackbarHost"_s)->phase() == SnackbarHost::Phase::Idle;
        });

        // The banner with a button, as a stored list that could not be read raises it.
        SnackbarNotice recoverable;
        recoverable.title = u"Erro"_s;
        recoverable.message =
            u"Não foi possível ler os dispositivos salvos. Uma cópia dos dados foi guardada e nada foi apagado."_s;
        recoverable.isError = true;
        recoverable.actionLabel = u"Recuperar"_s;
        recoverable.action = [] {};
        PageState::showSnackbar(recoverable);
        auto* host = window.findChild<SnackbarHost*>(u"snackbarHost"_s);
        waitFor([&] { return host->phase() == SnackbarHost::Phase::Resting; });
        save(window.grab().toImage(), folder + u"/banner_with_button_"_s + suffix + u".png"_s);
        // Pressed, so that it leaves at once.
        const QPointF button = host->actionGeometry().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent press(type, button, host->mapToGlobal(button), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(host, &press);
        }
        waitFor([&] { return host->phase() == SnackbarHost::Phase::Idle; });
        MainScreen::activeTab().set(MainScreen::kDiscoveryTab);
        settle();
    }
    return 0;
}
