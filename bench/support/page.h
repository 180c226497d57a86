#pragma once

// How a benchmark builds the program's page: the application it runs in, the found-devices side
// over the benchmark's own repository, and services that open nothing.

#include "core/service_registry.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/pages/main_screen.h"
#include "support/fakes.h"
#include "support/figures.h"

#include <QApplication>

#include <memory>

namespace bench {

// The application of a benchmark that builds the page or its parts: on the offscreen platform
// unless QT_QPA_PLATFORM names another, so that the figures are the program's and not a
// display's, with the program's resources loaded, after a note when the build is not optimised.
class PageApplication : public QApplication {
public:
    PageApplication(int& argc, char** argv)
        : QApplication(offscreenUnlessNamed(argc), argv) {
        initZiraResources();
        warnIfUnoptimised();
    }

private:
    // Runs before QApplication's constructor, which is where the platform is chosen.
    static int& offscreenUnlessNamed(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// The found-devices controller over `repository`, registered as the program registers it: made
// when the page first asks for it.
inline void registerDiscovery(ServiceRegistry& registry,
                              const std::shared_ptr<DeviceRepository>& repository) {
    registry.lazyPut<DeviceController>([repository] {
        return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    });
}

// What the page is built with when nothing may open a page, a picture or, unless `files` is
// given, a file dialog; and no notification area.
inline PageServices quietPageServices(std::shared_ptr<FileDialogs> files = nullptr) {
    return PageServices{std::make_shared<NoBrowser>(), std::make_shared<NoPictures>(), std::move(files)};
}

} // namespace bench
