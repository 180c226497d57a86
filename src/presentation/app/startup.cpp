#include "presentation/app/startup.h"

#include "core/application_names.h"
#include "core/preference_store.h"
#include "core/service_registry.h"
#include "presentation/app/close_to_tray.h"
#include "presentation/app/my_app.h"
#include "presentation/app/single_instance.h"
#include "presentation/app/window_preparation.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

std::unique_ptr<MyApp> buildMainWindow(ServiceRegistry& registry, QApplication& app, PageServices services,
                                       DisplayLayoutSource displays) {
    // Registered before the binding runs: the background watch finds it there.
    registry.put<SystemTray>(services.tray ? services.tray : std::make_shared<NoSystemTray>());
    auto root = std::make_unique<MyApp>(registry, app, [&registry, services = std::move(services)] {
        return new MainScreen(registry, services);
    });
    // Not awaited: it waits for the event loop, and by then the page below has been built.
    prepareWindowWhenReady(root->window(), std::move(displays));
    root->run();
    // Built at start: when the user left the background watch on, it starts watching now, before
    // any tab is opened.
    if (registry.isRegistered<BackgroundMonitor>())
        new CloseToTray(root->window(), app, *registry.find<BackgroundMonitor>());
    return root;
}

MainScreen& mainScreenOf(MyApp& root) {
    auto* page = dynamic_cast<MainScreen*>(root.homePage());
    Q_ASSERT(page);
    return *page;
}

int runApplication(int argc, char** argv, const std::function<PageServices()>& services) {
    QApplication app(argc, argv);
    app.setOrganizationName(kOrganisationName);
    app.setApplicationName(kApplicationName);
    // Before anything is read or bound: a second copy would watch and write what the first does.
    SingleInstance instance(SingleInstance::userServerName());
    if (!instance.claim())
        return 0;
    initZiraResources();
#if !defined(Q_OS_WIN)
    // On Windows every window takes the icon of the executable (IDI_ICON1, every size the shell
    // asks for), which Qt uses when none is set here.
    app.setWindowIcon(QIcon(u":/assets/logo.png"_s));
#endif

    // Declared before the root so that it outlives the window and every page built from it.
    ServiceRegistry registry;
    // Registering initialises it at once, which starts reading the stored theme.
    registry.put(std::make_shared<ThemeController>(std::make_shared<SettingsPreferenceStore>()));
    const std::unique_ptr<MyApp> root = buildMainWindow(registry, app, services());
    // A later start shows the window, from the tray too.
    QObject::connect(&instance, &SingleInstance::activationRequested, &root->window(),
                     [window = &root->window()] { showAsActiveWindow(*window); });
    return app.exec();
}
