#include "core/browser.h"
#include "core/file_dialogs.h"
#include "core/image_loader.h"
#include "presentation/app/startup.h"
#include "presentation/pages/main_screen.h"

int main(int argc, char* argv[]) {
    return runApplication(argc, argv, [] {
        return PageServices{std::make_shared<DesktopBrowser>(), std::make_shared<NetworkImageLoader>(),
                            std::make_shared<NativeFileDialogs>()};
    });
}
