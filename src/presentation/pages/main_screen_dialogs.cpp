// The dialogs of the discovery tab: a device's details, saving it to "Meus Dispositivos", and the
// last scan's diagnosis.

#include "core/firewall_rule.h"
#include "core/service_registry.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/scan_diagnosis.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"

void MainScreen::_showDeviceInfo(QWidget* context, const Device& device) {
    auto* dialog = new DeviceInfoDialog(context ? context : this, _palette, device, _images);
    _present(dialog);
}

QCoro::Task<> MainScreen::_showAddDiscoveredModal(QPointer<QWidget> context, Device device) {
    QPointer<MainScreen> self(this);
    const auto controller = _myEquipmentsController();
    const QString selected = co_await controller->ensureGroupForNewEquipment();
    // No group could be stored: the banner has said so, and there is nothing to save into.
    if (selected.isEmpty() || !self || !context || !context->isVisible())
        co_return;
    auto* dialog = new AddDiscoveredDialog(context, _palette, *controller, std::move(device),
                                           controller->groups().items(), selected);
    _present(dialog);
}

void MainScreen::_showScanDiagnosis() {
    // Asked once per opening: the rule does not change while the user reads.
    const FirewallRuleState firewall = discoveryFirewallRuleState();
    const auto controller = _registry.find<DeviceController>();
    auto* dialog = new ScanDiagnosisDialog(
        this, _palette,
        [controller, firewall] { return scanDiagnosisText(controller->lastScanReport(), firewall); },
        [controller](std::function<void()> changed) {
            return controller->observeScanReport(std::move(changed));
        });
    _present(dialog);
}
