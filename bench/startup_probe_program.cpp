// The program as src/main.cpp starts it, the same runApplication with the same services, watched
// by the start-up observer. startup_bench starts it; by hand it also works, and prints its times from
// the kernel's start time of the process.

#include "core/browser.h"
#include "core/image_loader.h"
#include "presentation/app/startup.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/native_file_dialogs.h"
#include "startup_probe.h"

namespace {

// The page is built whole before the root puts it in its window, which tells it so.
class PageWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ParentChange && dynamic_cast<MainScreen*>(watched))
            startup_probe::Observer::mark(startup_probe::Step::PageBuilt);
        return QObject::eventFilter(watched, event);
    }
};

// The macro pastes the name into its own identifiers, so it takes an unqualified one.
void installStartupProbe() {
    startup_probe::install();
    QCoreApplication::instance()->installEventFilter(new PageWatch(QCoreApplication::instance()));
}

} // namespace
Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)

int main(int argc, char* argv[]) {
    using startup_probe::Observer;
    using startup_probe::Step;
    Observer::mark(Step::Main);
    return runApplication(argc, argv, [] {
        Observer::mark(Step::PageFactory);
        return PageServices{std::make_shared<DesktopBrowser>(), std::make_shared<NetworkImageLoader>(),
                            std::make_shared<NativeFileDialogs>()};
    });
}
