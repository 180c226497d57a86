#pragma once

#include "core/browser.h"
#include "core/delay.h"
#include "core/image_loader.h"
#include "core/service_registry.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "support/controller_fixture.h"
#include "support/fake_device_repository.h"


// Records what the page would have opened; opens nothing.
class RecordingBrowser : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl url) override {
        asked.append(url.toString());
        if (answerLater)
            co_await delay(std::chrono::milliseconds(20));
        co_return refuseAll ? false : true;
    }
    QCoro::Task<bool> open(QUrl url) override {
        opened.append(url.toString());
        co_return true;
    }
    QStringList asked;
    QStringList opened;
    bool refuseAll = false;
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

// The page over stand-ins: found devices pushed by the test, saved devices in a temporary
// store, the browser and the picture server recorded. Banners are shown by the page itself.
struct PageFixture {
    PageFixture() {
        initZiraResources();
        MainScreen::activeTab().set(MainScreen::kDiscoveryTab);
        repository = std::make_shared<FakeDeviceRepository>();
        registry.lazyPut<DeviceController>([this] {
            return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository),
                                                      repository);
        });
        registry.lazyPut<MyEquipmentsController>([this] {
            return std::make_shared<MyEquipmentsController>(saved.openStore(), saved.dialogs,
                                                            saved.network.probe());
        });
        registry.put(std::make_shared<ThemeController>(saved.openStore()));
        page = std::make_unique<MainScreen>(registry, PageServices{browser, images, listDialogs});
        page->resize(1000, 600);
        page->show();
        // Every notice is recorded on its way to the page's own banner.
        MainScreen::setSnackbarPresenter([this](const SnackbarNotice& notice) {
            banners.append(notice);
            page->snackbarHost()->enqueue(notice);
        });
    }
    ~PageFixture() { page.reset(); }

    DeviceController& devices() { return *registry.find<DeviceController>(); }
    // Pushes devices as replies would and waits until the controller has them.
    void arrive(const QList<Device>& list) {
        const qsizetype before = devices().devices().size();
        for (const auto& d : list)
            repository->devices.add(d);
        QTRY_VERIFY(devices().devices().size() >= before + 1 || list.isEmpty());
        QCoreApplication::processEvents();
    }

    ControllerFixture saved; // the store, the scripted dialogs and the recorded probes
    ServiceRegistry registry;
    std::shared_ptr<FakeDeviceRepository> repository;
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    std::shared_ptr<FakeImageLoader> images = std::make_shared<FakeImageLoader>();
    // The save dialog of the found-devices list.
    std::shared_ptr<ScriptedFileDialogs> listDialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<MainScreen> page;
    QList<SnackbarNotice> banners;
};
