// Renders the window offscreen into PNG files, in both themes, so that anyone can look at the
// page without a display: the empty discovery tab, a table with both warnings, the filter menu
// open, the details dialog, the table sorted and searched with rows selected and its row menu;
// the saved devices by group, expanded and folded, online and offline, and each of their dialogs. The found devices are the simulator's own, read as real replies.
//
//   screenshots [output folder]     (default: ./screenshots)

#include "core/browser.h"
#include "core/image_loader.h"
#include "core/service_registry.h"
#include "data/models/device_model.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "simulated_device.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class SampleRepository : public DeviceRepository {
public:
    Stream<Device> onDeviceDiscovered() const override { return devices.stream(); }
    QCoro::Task<> sendDiscoveryBroadcast() override { co_return; }
    StreamController<Device> devices;
};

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
        devices.append(DeviceModel::fromPayload(QString::fromUtf8(device.reply(u"\r\n")), device.ip));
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
    registry.lazyPut<DeviceController>([&] {
        return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    });
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(
            store, std::make_shared<NoDialogs>(),
            // Even ports answer, odd ones do not: both states on one picture, without a network.
            [](QString, quint16 port, std::chrono::milliseconds) -> QCoro::Task<bool> {
                co_return port % 2 == 0;
            });
    });
    auto theme = registry.put(std::make_shared<ThemeController>(store));

    MainScreen page(registry,
                    PageServices{std::make_shared<NoBrowser>(), std::make_shared<SamplePictures>(),
                                 std::make_shared<NoDialogs>()});
    page.resize(1000, 600);
    page.show();
    page.activateWindow();
    auto devices = registry.find<DeviceController>();

    for (const bool dark : {true, false}) {
        if (theme->isDarkMode().value() != dark)
            theme->isDarkMode().set(dark);
        applyAppTheme(app, dark);
        const QString suffix = dark ? u"dark"_s : u"light"_s;
        devices->clearDevices();
        settle();
        save(page.grab().toImage(), folder + u"/discovery_empty_"_s + suffix + u".png"_s);

        for (const auto& device : sampleDevices())
            repository->devices.add(device);
        settle();
        save(page.grab().toImage(), folder + u"/discovery_table_"_s + suffix + u".png"_s);

        // The menu is a window of its own: drawn onto the page where it would open.
        devices->toggleCategory(u"PDUs"_s);
        devices->toggleCategory(u"Sensores e Monitoramento"_s);
        settle();
        QImage withMenu = page.grab().toImage();
        QMenu* menu = page._buildFilterMenu();
        menu->ensurePolished();
        menu->adjustSize();
        const QImage menuImage = menu->grab().toImage();
        {
            QPainter painter(&withMenu);
            const QPoint at = page.filterButton()->mapTo(&page, QPoint(0, 52));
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
        save(page.grab().toImage(), folder + u"/device_info_"_s + suffix + u".png"_s);
        for (QWidget* child : page.window()->findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<ModalDialog*>(child))
                dialog->dismiss();
        }
        settle();

        // Sorted by address, highest first, searched, two rows selected and the keyboard on one.
        devices->cycleSort(DeviceSortColumn::Ip);
        devices->cycleSort(DeviceSortColumn::Ip);
        devices->setSearchText(u"sim-001"_s);
        settle();
        auto* card = page.findChild<DeviceTableCard*>();
        QListView* list = card->listView();
        list->setFocus(Qt::TabFocusReason);
        list->selectionModel()->setCurrentIndex(card->model()->index(1), QItemSelectionModel::Select);
        list->selectionModel()->select(card->model()->index(3), QItemSelectionModel::Select);
        settle();
        save(page.grab().toImage(), folder + u"/discovery_sorted_search_"_s + suffix + u".png"_s);

        // The row menu, drawn onto the page where it opens.
        QImage withRowMenu = page.grab().toImage();
        if (QMenu* rowMenu = card->openRowMenu(1)) {
            settle();
            QPainter painter(&withRowMenu);
            painter.drawImage(page.mapFromGlobal(rowMenu->pos()), rowMenu->grab().toImage());
            rowMenu->close();
        }
        save(withRowMenu, folder + u"/discovery_row_menu_"_s + suffix + u".png"_s);
        list->selectionModel()->clear();
        devices->setSearchText(QString());
        devices->cycleSort(DeviceSortColumn::Ip);
        page.setFocus();
        settle();

        // "Meus Dispositivos": a few groups, devices online and offline, one card folded.
        MainScreen::activeTab().set(MainScreen::kMyDevicesTab);
        settle();
        auto saved = registry.find<MyEquipmentsController>();
        if (saved->equipments().isEmpty()) {
            saved->addGroup(u"Loja Centro"_s);
            saved->addGroup(u"Instalação Norte"_s);
            const QStringList names = {u"PDU Rack 1"_s, u"Inversor Telhado"_s, u"Sensor Câmara Fria"_s,
                                       u"Fonte 48V"_s,  u"Patch Panel PoE"_s,  u"Controlador Solar"_s};
            for (int i = 0; i < names.size(); ++i) {
                const QString group = saved->groups().at(i % saved->groups().size()).id();
                saved->addManualEquipment(names[i], group, u"192.0.2.%1"_s.arg(40 + i),
                                          QString::number(80 + i));
            }
            for (int i = 0; i < 20; ++i)
                settle();
        }
        for (const auto& group : saved->groups().items())
            saved->expandedGroups().insert(group.id(), true);
        settle();
        save(page.grab().toImage(), folder + u"/my_devices_"_s + suffix + u".png"_s);
        saved->expandedGroups().insert(saved->groups().at(1).id(), false);
        settle();
        save(page.grab().toImage(), folder + u"/my_devices_collapsed_"_s + suffix + u".png"_s);

        const auto dialogShot = [&](const QString& name, const std::function<void()>& open) {
            open();
            for (int i = 0; i < 5; ++i)
                settle();
            save(page.grab().toImage(), folder + u'/' + name + u'_' + suffix + u".png"_s);
            for (QWidget* child : page.window()->findChildren<QWidget*>()) {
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
        MainScreen::activeTab().set(MainScreen::kDiscoveryTab);
        settle();
    }
    return 0;
}
