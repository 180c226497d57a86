// The program as src/main.cpp starts it, the same runApplication with the same page, watched by
// the start-up observer. startup_bench starts it; by hand it also works, and prints its times from
// the kernel's start time of the process.

#include "startup_probe.h"

#include "core/browser.h"
#include "core/file_dialogs.h"
#include "core/image_loader.h"
#include "presentation/app/startup.h"
#include "presentation/pages/main_screen.h"

namespace {
// The macro pastes the name into its own identifiers, so it takes an unqualified one.
void installStartupProbe() {
    startup_probe::install();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)

int main(int argc, char* argv[]) {
    using startup_probe::Observer;
    using startup_probe::Step;
    Observer::mark(Step::Main);
    return runApplication(argc, argv, [](ServiceRegistry& registry) -> QWidget* {
        Observer::mark(Step::PageFactory);
        auto* page = new MainScreen(registry, PageServices{std::make_shared<DesktopBrowser>(),
                                                           std::make_shared<NetworkImageLoader>(),
                                                           std::make_shared<NativeFileDialogs>()});
        Observer::mark(Step::PageBuilt);
        return page;
    });
}
