/*
 * Starts the application, handing it the desktop implementations of the page services.
 */
#include "core/browser.h"
#include "core/image_loader.h"
#include "presentation/app/qt_system_tray.h"
#include "presentation/app/startup.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/native_file_dialogs.h"

int main(int argc, char* argv[]) {
    // The services are built when runApplication calls this, not before it is entered.
    return runApplication(argc, argv, [] {
        return PageServices{std::make_shared<DesktopBrowser>(), std::make_shared<NetworkImageLoader>(),
                            std::make_shared<NativeFileDialogs>(), std::make_shared<QtSystemTray>()};
    });
}
