// The dialogs that the found-device table opens: details, and saving to "Meus Dispositivos".

#include "core/service_registry.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"

void MainScreen::_showDeviceInfo(QWidget* context, const Device& device) {
    auto* dialog = new DeviceInfoDialog(context ? context : this, _palette, device, _images);
    dialog->present();
}

QCoro::Task<> MainScreen::_showAddDiscoveredModal(QPointer<QWidget> context, Device device) {
    QPointer<MainScreen> self(this);
    const auto controller = _registry.find<MyEquipmentsController>();
    const QString selected = co_await controller->ensureGroupForNewEquipment();
    // No group could be stored: the banner has said so, and there is nothing to save into.
    if (selected.isEmpty() || !self || !context || !context->isVisible())
        co_return;
    auto* dialog = new AddDiscoveredDialog(context, _palette, *controller, std::move(device),
                                           controller->groups().items(), selected);
    dialog->present();
}
