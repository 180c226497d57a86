// The dialog host, and the dialogs of the discovery tab: a device's details, saving it to "Meus
// Dispositivos", and the last scan's diagnosis.

#include "presentation/pages/page_dialogs.h"

#include "core/browser.h"
#include "core/firewall_rule.h"
#include "core/service_registry.h"
#include "core/web_address.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/scan_diagnosis.h"
#include "presentation/shell/shell_texts.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/native_file_dialogs.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"

#include <utility>

using namespace ShellTexts;

PageDialogs::PageDialogs(ServiceRegistry& registry, PageServices services, QWidget* page,
                         std::function<std::shared_ptr<MyEquipmentsController>()> savedDevices,
                         std::function<void(MyEquipmentsController&)> follow)
    : QObject(page)
    , _registry(registry)
    , _browser(std::move(services.browser))
    , _images(std::move(services.images))
    , _files(services.files ? std::move(services.files) : std::make_shared<NativeFileDialogs>())
    , _page(page)
    , _savedDevices(std::move(savedDevices))
    , _follow(std::move(follow)) {}

void PageDialogs::_present(ModalDialog* dialog) {
    connect(dialog, &ModalDialog::noticeRequested, this, &PageDialogs::noticeRequested);
    dialog->present();
}

void PageDialogs::_tell(const QString& title, const QString& message, bool isError) {
    emit noticeRequested(SnackbarNotice{.title = title, .message = message, .isError = isError});
}

QCoro::Task<> PageDialogs::openWebPage(QPointer<QWidget> context, QString url) {
    QPointer<PageDialogs> self(this);
    // Rebuilt from its parts, so that the page opened is always the device's own.
    const std::optional<QUrl> address = deviceWebPageUrl(url);
    const auto browser = _browser;
    const bool canOpen = address && co_await browser->canOpen(*address);
    // The system can still fail to hand the page on (no browser set up): that click did nothing
    // either, and is told like a refused address.
    if (canOpen && co_await browser->open(*address))
        co_return;
    if (self && context && context->isVisible())
        _tell(kOpenErrorTitle, kOpenErrorMessage + url, true);
}

void PageDialogs::showDeviceInfo(QWidget* context, const Device& device) {
    _present(new DeviceInfoDialog(_contextOr(context), _palette, device, _images));
}

QCoro::Task<> PageDialogs::showAddDiscovered(QPointer<QWidget> context, Device device) {
    QPointer<PageDialogs> self(this);
    const auto controller = _savedDevices();
    const QString selected = co_await controller->ensureGroupForNewEquipment();
    // No group could be stored: the banner has said so, and there is nothing to save into.
    if (selected.isEmpty() || !self || !context || !context->isVisible())
        co_return;
    _present(new AddDiscoveredDialog(context, _palette, *controller, std::move(device), selected));
}

void PageDialogs::showScanDiagnosis() {
    // Asked once per opening: the rule does not change while the user reads.
    const FirewallRuleState firewall = discoveryFirewallRuleState();
    const auto controller = _registry.find<DeviceController>();
    _present(new ScanDiagnosisDialog(
        _page, _palette,
        [controller, firewall] { return scanDiagnosisText(controller->lastScanReport(), firewall); },
        [controller](std::function<void()> changed) {
            return controller->observeScanReport(std::move(changed));
        }));
}
