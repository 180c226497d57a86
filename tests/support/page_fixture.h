#pragma once

#include "core/browser.h"
#include "core/delay.h"
#include "core/image_loader.h"
#include "core/service_registry.h"
#include "presentation/app/my_app.h"
#include "presentation/app/startup.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/discovery_tab.h"
#include "presentation/pages/main_screen.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/page_header.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/warning_badge.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "support/controller_fixture.h"
#include "support/fake_device_repository.h"
#include "support/find_child.h"
#include "support/manual_ticker.h"
#include "support/recording_tray.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

// Records what the page would have opened; opens nothing.
class RecordingBrowser : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl url) override {
        asked.append(url.toString());
        if (answerLater)
            co_await delay(std::chrono::milliseconds(20));
        co_return !refuseAll;
    }
    QCoro::Task<bool> open(QUrl url) override {
        opened.append(url.toString());
        co_return !failToOpen;
    }
    QStringList asked;
    QStringList opened;
    bool refuseAll = false;
    bool failToOpen = false;  // as a system with no browser set up: it takes the page and fails
    bool answerLater = false; // as a platform that takes its time
};

// Answers picture requests from a table; never touches the network.
class FakeImageLoader : public ImageLoader {
public:
    QCoro::Task<std::optional<QImage>> load(QUrl url) override {
        requested.append(url.toString());
        if (!picture)
            co_return std::nullopt;
        co_return *picture;
    }
    QStringList requested;
    std::optional<QImage> picture;
};

// A desktop of one display whose part left to windows is `available`, the pointer in its middle.
inline DisplayLayout oneDisplay(QRect available, QRect whole = {}) {
    return {
        .displays = {DisplayArea{.geometry = whole.isEmpty() ? available : whole, .available = available}},
        .primaryIndex = 0,
        .pointer = available.center()};
}

// The program's window, built as start-up builds it, over stand-ins: found devices pushed by the
// test, saved devices in a temporary store, the browser and the picture server recorded. The
// page sits inside the window with the banner and the dialogs beside it, as the user has them.
// The window opens on `display`: by default a full HD desktop, where it has its usual size.
struct PageFixture {
    explicit PageFixture(const DisplayLayout& display = oneDisplay(QRect(0, 0, 1920, 1040),
                                                                   QRect(0, 0, 1920, 1080))) {
        initZiraResources();
        repository = std::make_shared<FakeDeviceRepository>();
        registry.lazyPut<DeviceController>([this] {
            return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository),
                                                      repository);
        });
        // The history on disk in the store's temporary folder, registered as the program does.
        registry.lazyPut<ReachabilityHistoryRepository>(
            [this]() -> std::shared_ptr<ReachabilityHistoryRepository> { return saved.historyStore(); });
        registry.lazyPut<MyEquipmentsController>([this] {
            auto ticker = std::make_unique<ManualTicker>();
            passTicker = ticker.get();
            return std::make_shared<MyEquipmentsController>(
                saved.openStore(), saved.dialogs, saved.network.probe(), saved.clock,
                registry.find<ReachabilityHistoryRepository>(),
                ReachabilityScheduler::Settings{.ticker = std::move(ticker)});
        });
        registry.lazyPut<BackgroundMonitor>([this] {
            auto trayLooks = std::make_unique<ManualTicker>();
            trayTicker = trayLooks.get();
            return std::make_shared<BackgroundMonitor>(
                saved.openStore(), [this] { return registry.find<MyEquipmentsController>(); }, tray,
                std::move(trayLooks));
        });
        // The range sweep over the same stand-in repository and the temporary store, before the
        // program's binding would register the real ones.
        registry.lazyPut<RangeSweepController>([this] {
            return std::make_shared<RangeSweepController>(repository, saved.openStore(), saved.clock);
        });
        registry.put(std::make_shared<ThemeController>(saved.openStore()));
        root =
            buildMainWindow(registry, *qobject_cast<QApplication*>(QCoreApplication::instance()),
                            PageServices{browser, images, listDialogs, tray}, [display] { return display; });
        page = &mainScreenOf(*root);
        // The window is sized and shown once the event loop turns, as at start-up.
        if (!QTest::qWaitFor([this] { return window().isVisible(); }))
            QTest::qFail("the window was never shown", __FILE__, __LINE__);
        // Every notice is recorded on its way to the page's own banner.
        QObject::connect(snackbarHost(), &SnackbarHost::enqueued,
                         [this](const SnackbarNotice& notice) { banners.append(notice); });
    }
    ~PageFixture() { root.reset(); }

    QWidget& window() { return root->window(); }
    DeviceController& devices() { return *registry.find<DeviceController>(); }

    // The parts of the page, found by their names.
    template <typename T> T* part(const char* name) const {
        return child<T>(page, QString::fromLatin1(name));
    }
    TabSwitcher* tabs() const { return part<TabSwitcher>("tabSwitcher"); }
    QToolButton* themeButton() const { return part<QToolButton>("themeButton"); }
    StatCard* foundDevicesCard() const { return part<StatCard>("foundDevicesCard"); }
    WarningBadge* zeroMacBadge() const { return part<WarningBadge>("zeroMacBadge"); }
    WarningBadge* ipConflictBadge() const { return part<WarningBadge>("ipConflictBadge"); }
    FilterButton* filterButton() const { return part<FilterButton>("filterButton"); }
    ScanButton* scanButton() const { return part<ScanButton>("scanButton"); }
    DeviceTableCard* deviceTable() const { return part<DeviceTableCard>("deviceTableCard"); }
    QToolButton* clearTableButton() const { return part<QToolButton>("clearTableButton"); }
    PageHeader* header() const { return part<PageHeader>("pageHeader"); }
    // The banner moves up to the window, above the dialogs there.
    SnackbarHost* snackbarHost() const {
        return child<SnackbarHost>(&root->window(), QStringLiteral("snackbarHost"));
    }
    // Null until the "Meus Dispositivos" tab is first shown.
    MyEquipmentsView* myDevicesView() const {
        return page->findChild<MyEquipmentsView*>(QStringLiteral("myEquipmentsView"));
    }
    // Pushes devices as replies would and waits until the controller has them.
    void arrive(const QList<Device>& list) {
        devices(); // built now if it was not, so that it listens before the devices come
        QVERIFY(repository->arrive(list));
        QCoreApplication::processEvents();
    }

    ControllerFixture saved; // the store, the scripted dialogs and the recorded probes
    ServiceRegistry registry;
    std::shared_ptr<FakeDeviceRepository> repository;
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    std::shared_ptr<FakeImageLoader> images = std::make_shared<FakeImageLoader>();
    // The save dialog of the found-devices list.
    std::shared_ptr<ScriptedFileDialogs> listDialogs = std::make_shared<ScriptedFileDialogs>();
    // The notification area, the ticker of the saved devices' passes and that of the watch's
    // looks at the tray, which the test moves.
    std::shared_ptr<RecordingTray> tray = std::make_shared<RecordingTray>();
    ManualTicker* passTicker = nullptr;
    ManualTicker* trayTicker = nullptr;
    std::unique_ptr<MyApp> root; // the window; goes before the registry
    MainScreen* page = nullptr;  // inside the window
    QList<SnackbarNotice> banners;
};
