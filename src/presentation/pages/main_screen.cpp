/*
 * Puts the window's page together: a header, a stack with the two tabs, the dialogs and the
 * banners. The active tab is shared state: the header and the "show saved device" request only set
 * it, and an observer then switches the stack. Theme changes arrive the same way, through the
 * ThemeController's flag, and are passed on to every part. Notices from the tabs, the dialogs and
 * the controllers end in one SnackbarHost. The second tab and the saved devices' controller are
 * created only when needed, so code that uses them must allow for their absence.
 */
#include "presentation/pages/main_screen.h"

#include "core/service_registry.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/discovery_tab.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/pages/saved_devices_tab.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/page_header.h"
#include "presentation/widgets/common/snackbar_host.h"

#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// The first palette is read through _registry, so _registry has to be initialised before _palette.
// In the body, the dialogs come before the discovery tab, which keeps a reference to them.
MainScreen::MainScreen(ServiceRegistry& registry, PageServices services, QWidget* parent)
    : QWidget(parent)
    , _registry(registry)
    , _palette(PagePalette::forTheme(_isDarkMode())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new PageHeader(this);
    _header->setObjectName(u"pageHeader"_s);
    // The header only asks; setting the value makes the observer below call _showTab, which in
    // turn marks the tab in the header.
    connect(_header, &PageHeader::tabRequested, this, [this](int tab) { activeTab().set(tab); });
    connect(_header, &PageHeader::themeToggleRequested, this, [this] { _toggleTheme(); });
    layout->addWidget(_header);

    _dialogs = new PageDialogs(
        _registry, std::move(services), this, [this] { return _myEquipmentsController(); },
        [this](MyEquipmentsController& controller) { _follow(controller); });
    _dialogs->setPagePalette(_palette);
    connect(_dialogs, &PageDialogs::noticeRequested, this, &MainScreen::showSnackbar);
    _body = new QStackedWidget(this);
    _discoveryTab = new DiscoveryTab(
        _registry, *_dialogs, [this] { return _myEquipmentsController(); }, _palette, this);
    connect(_discoveryTab, &DiscoveryTab::noticeRequested, this, &MainScreen::showSnackbar);
    connect(_discoveryTab, &DiscoveryTab::showSavedDeviceRequested, this, &MainScreen::_showSavedDevice);
    // The discovery tab must be added first: _showTab relies on it having index 0 in the stack,
    // and on the saved-devices tab getting index 1.
    _body->addWidget(_discoveryTab);
    layout->addWidget(_body, 1);

    _snackbars = new SnackbarHost(this);
    _snackbars->setObjectName(u"snackbarHost"_s);

    _subscriptions.push_back(activeTab().observe([this](const int& tab) { _showTab(tab); }));
    // Shows the starting tab directly. The signal is wired up only afterwards, so this first
    // display does not emit activeTabChanged.
    _showTab(activeTab().value());
    _subscriptions.push_back(activeTab().observe([this](const int& tab) { emit activeTabChanged(tab); }));

    connect(_registry.find<DeviceController>().get(), &DeviceController::noticeRequested, this,
            &MainScreen::showSnackbar);
    if (_registry.isRegistered<ThemeController>()) {
        const auto theme = _registry.find<ThemeController>();
        _subscriptions.push_back(theme->isDarkMode().observe([this](const bool& dark) {
            _palette = PagePalette::forTheme(dark);
            _applyPalette();
        }));
        connect(theme.get(), &ThemeController::noticeRequested, this, &MainScreen::showSnackbar);
    }
    // The history's own troubles (a damaged file set aside, writes that fail) are told in a red
    // banner that stays until dismissed: they last, and a banner gone in three seconds at start-up
    // is easily missed.
    if (_registry.isRegistered<ReachabilityHistoryRepository>()) {
        // The host is also the connection's context object, so Qt drops the connection when the
        // host is destroyed and the captured pointer is not used after that.
        connect(_registry.find<ReachabilityHistoryRepository>().get(),
                &ReachabilityHistoryRepository::noticeRaised, _snackbars,
                [host = _snackbars](const QString& title, const QString& message) {
                    SnackbarNotice notice;
                    notice.title = title;
                    notice.message = message;
                    notice.isError = true;
                    notice.staysUntilDismissed = true;
                    host->enqueue(notice);
                });
    }
    _installShortcuts();
    _applyPalette();
}

MainScreen::~MainScreen() = default;

void MainScreen::showCompactSnackbar(const QString& title, const QString& message, bool isError) {
    showSnackbar(SnackbarNotice{.title = title, .message = message, .isError = isError});
}

// The one way to the banners for the tabs, dialogs and controllers connected here; a notice that
// comes while there is no host is dropped.
void MainScreen::showSnackbar(const SnackbarNotice& notice) {
    if (_snackbars)
        _snackbars->enqueue(notice);
}

// Asking through here, and not through the registry directly, makes sure the controller's notices
// are shown and that it knows the active tab before anyone uses it.
std::shared_ptr<MyEquipmentsController> MainScreen::_myEquipmentsController() {
    auto controller = _registry.find<MyEquipmentsController>();
    _follow(*controller);
    return controller;
}

// Can be called any number of times for the same controller. Without the check, each call would
// add another connection, and one notice would then show up several times.
void MainScreen::_follow(MyEquipmentsController& controller) {
    if (_wiredMyEquipments == &controller)
        return;
    _wiredMyEquipments = &controller;
    connect(&controller, &MyEquipmentsController::noticeRequested, this, &MainScreen::showSnackbar);
    connect(this, &MainScreen::activeTabChanged, &controller, &MyEquipmentsController::setActiveTab);
    // The connection above brings only later changes, so the present tab is handed over once by
    // hand.
    controller.setActiveTab(activeTab().value());
}

void MainScreen::_showTab(int tab) {
    _header->setActiveTab(tab);
    // The saved-devices side is built on its first visit: until then its controller does not
    // exist and the stored devices are not read.
    if (tab != kDiscoveryTab && !_savedDevicesTab) {
        // The tab gets the current palette here, because _applyPalette skips it for as long as it
        // does not exist.
        _savedDevicesTab =
            new SavedDevicesTab(_registry, *_myEquipmentsController(), *_dialogs, _palette, this);
        connect(_savedDevicesTab, &SavedDevicesTab::noticeRequested, this, &MainScreen::showSnackbar);
        _body->addWidget(_savedDevicesTab);
    }
    // Any tab other than the discovery tab is shown as page 1.
    _body->setCurrentIndex(tab == kDiscoveryTab ? 0 : 1);
}

// Switching has to come first, since the device can only be revealed in a tab that has been built.
void MainScreen::_showSavedDevice(const QString& equipmentId) {
    activeTab().set(kMyDevicesTab); // builds the tab on a first visit
    if (_savedDevicesTab)
        _savedDevicesTab->revealEquipment(equipmentId);
}

// Without a theme controller the page is dark, which is also the value ThemeController starts
// with.
bool MainScreen::_isDarkMode() {
    return !_registry.isRegistered<ThemeController>() ||
           _registry.find<ThemeController>()->isDarkMode().value();
}

// toggleTheme changes the flag before it first waits, so the observer repaints at once; the
// returned task is dropped and stores the choice by itself later.
void MainScreen::_toggleTheme() {
    if (_registry.isRegistered<ThemeController>())
        _registry.find<ThemeController>()->toggleTheme();
}

void MainScreen::_installShortcuts() {
    // F5 scans as the button does; a running scan ignores it, as it ignores the button.
    auto* scan = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The scan state is checked here because the shortcut does not pass through the scan button.
    QObject::connect(scan, &QShortcut::activated, this, [this] {
        auto& devices = *_registry.find<DeviceController>();
        if (_discoveryKeysApply() && !devices.isScanning().value())
            devices.startDiscovery();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    QObject::connect(find, &QShortcut::activated, this, [this] {
        // Each tab has its search; a dialog on top keeps the keys for itself.
        if (activeTab().value() == kMyDevicesTab && _savedDevicesTab && !_dialogOpen()) {
            _savedDevicesTab->focusSearch();
            return;
        }
        // With the saved-devices tab active under an open dialog, this test fails as well, and the
        // key does nothing.
        if (_discoveryKeysApply())
            _discoveryTab->focusSearch();
    });
}

bool MainScreen::_discoveryKeysApply() const {
    return activeTab().value() == kDiscoveryTab && !_dialogOpen();
}

// Looks through all widgets of the window at each key press, so no count of open dialogs has to be
// kept. A ModalDialog that exists but is not open does not count.
bool MainScreen::_dialogOpen() const {
    // Dialogs are drawn inside the window, so the window's shortcuts still reach it under them.
    const auto children = window()->findChildren<QWidget*>();
    return std::any_of(children.cbegin(), children.cend(), [](QWidget* child) {
        const auto* dialog = dynamic_cast<const ModalDialog*>(child);
        return dialog && dialog->isOpen();
    });
}

// Hands the current _palette to every part; _palette must be set before the call. The
// saved-devices tab may not exist yet, while the other parts are there by the time the constructor
// calls this at its end.
void MainScreen::_applyPalette() {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, _palette.pageBackground);
    setPalette(colors);
    _header->setPagePalette(_palette);
    _dialogs->setPagePalette(_palette);
    _discoveryTab->setPagePalette(_palette);
    if (_savedDevicesTab)
        _savedDevicesTab->setPagePalette(_palette);
    update();
}

// Fills the whole area with the page's background; the child widgets are painted over it.
void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _palette.pageBackground);
}
