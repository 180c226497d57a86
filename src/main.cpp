#include "core/service_registry.h"
#include "presentation/bindings/device_binding.h"
#include "presentation/controllers/device_controller.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
const QString kWindowTitle = u"Zira Device Discovery"_s;
constexpr QSize kWindowSize{1000, 600};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The preference store is named after these: the registry key on Windows.
    app.setOrganizationName(u"Zira"_s);
    app.setApplicationName(kWindowTitle);

    // The registry outlives the window and everything built from it.
    ServiceRegistry registry;
    DeviceBinding(registry).dependencies();

    QWidget window;
    window.setWindowTitle(kWindowTitle);
    window.resize(kWindowSize);
    window.setMinimumSize(kWindowSize);
    // The first request creates the discovery chain and binds the socket, as the discovery tab
    // will when it is built.
    registry.find<DeviceController>();
    window.show();
    return app.exec();
}
