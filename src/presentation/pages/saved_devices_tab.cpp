/*
 * Lays out the saved-devices view above an optional background-watch switch and ties the view's
 * requests to the page's dialogs. The constructor builds the children first and connects the
 * view's signals last; later calls for palette, reveal and search focus pass straight to the
 * children. The controller and the dialog host are not kept as members: the connections carry
 * pointers to them.
 */
#include "presentation/pages/saved_devices_tab.h"

#include "core/service_registry.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/widgets/my_devices/background_monitor_switch.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kBodyMargin = 20;
} // namespace

// The registry is read only during construction, so a monitor registered afterwards gets no switch
// in this tab. _view has to be set before _forwardRequests, which connects to it.
SavedDevicesTab::SavedDevicesTab(ServiceRegistry& registry, MyEquipmentsController& controller,
                                 PageDialogs& dialogs, const PagePalette& palette, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    _view = new MyEquipmentsView(controller, palette, this);
    _view->setObjectName(u"myEquipmentsView"_s);
    layout->addWidget(_view);
    // The test comes before the dereference of what find returns. Without a monitor _monitorSwitch
    // stays null and the tab shows the view alone.
    if (registry.isRegistered<BackgroundMonitor>()) {
        BackgroundMonitor& monitor = *registry.find<BackgroundMonitor>();
        // Signal tied to signal: the monitor's notice leaves as the tab's own, so the page listens
        // to the tab only.
        connect(&monitor, &BackgroundMonitor::noticeRequested, this, &SavedDevicesTab::noticeRequested);
        _monitorSwitch = new BackgroundMonitorSwitch(monitor, palette, this);
        layout->addWidget(_monitorSwitch);
    }
    _forwardRequests(controller, dialogs);
}

// Every dialog the view asks for opens over the page, as the page's own.
void SavedDevicesTab::_forwardRequests(MyEquipmentsController& controller, PageDialogs& dialogs) {
    // The lambdas run long after this call returns, so they capture pointers by value. The
    // connections end when the view or `host`, their context object, is destroyed; nothing ends
    // them for the controller, which must therefore outlive them.
    auto* view = _view;
    QWidget* page = dialogs.page();
    PageDialogs* host = &dialogs;
    MyEquipmentsController* saved = &controller;
    // Here the signal names the widget to work from, instead of the page. The QPointer turns null
    // if that widget is destroyed.
    connect(
        view, &MyEquipmentsView::openWebPageRequested, host,
        [host](QWidget* context, const QString& url) { host->openWebPage(QPointer<QWidget>(context), url); });
    connect(view, &MyEquipmentsView::addGroupRequested, host,
            [host, page, saved] { host->showAddGroup(page, *saved); });
    connect(view, &MyEquipmentsView::manualAddRequested, host,
            [host, page, saved] { host->showManualAdd(QPointer<QWidget>(page), *saved); });
    connect(view, &MyEquipmentsView::editGroupRequested, host,
            [host, page, saved](const QString& id, const QString& name) {
                host->showEditGroup(page, *saved, id, name);
            });
    connect(view, &MyEquipmentsView::deleteGroupRequested, host,
            [host, page, saved](const QString& id, const QString& name) {
                host->confirmDeleteGroup(page, *saved, id, name);
            });
    connect(view, &MyEquipmentsView::exportGroupRequested, host,
            [host, page, saved](const QString& id, const QString& name) {
                host->showExportGroup(page, *saved, id, name);
            });
    connect(
        view, &MyEquipmentsView::editEquipmentRequested, host,
        [host, page, saved](const SavedEquipment& device) { host->showEditEquipment(page, *saved, device); });
    connect(view, &MyEquipmentsView::moveEquipmentRequested, host,
            [host, page, saved](const SavedEquipment& device) { host->showMoveGroup(page, *saved, device); });
    connect(view, &MyEquipmentsView::removeEquipmentRequested, host,
            [host, page, saved](const SavedEquipment& device) {
                host->confirmRemoveEquipment(page, *saved, device);
            });
    connect(view, &MyEquipmentsView::historyRequested, host,
            [host, page, saved](const SavedEquipment& device) { host->showHistory(page, *saved, device); });
    connect(view, &MyEquipmentsView::discardSetAsideRequested, host,
            [host, page, saved] { host->confirmDiscardSetAside(page, *saved); });
}

// Both children received a palette when they were built, so a theme change has to reach both; the
// switch may be absent.
void SavedDevicesTab::setPagePalette(const PagePalette& palette) {
    _view->setPagePalette(palette);
    if (_monitorSwitch)
        _monitorSwitch->setPagePalette(palette);
}

void SavedDevicesTab::revealEquipment(const QString& equipmentId) {
    _view->revealEquipment(equipmentId);
}

void SavedDevicesTab::focusSearch() {
    _view->focusSearch();
}
