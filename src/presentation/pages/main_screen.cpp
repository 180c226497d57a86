#include "presentation/pages/main_screen.h"

#include "core/browser.h"
#include "core/coalesced_call.h"
#include "core/file_dialogs.h"
#include "core/service_registry.h"
#include "core/web_address.h"
#include "core/whole_file.h"
#include "data/exports/device_list_export.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/controllers/saved_device_matcher.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/shell/shell_texts.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/focus_ring.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/native_file_dialogs.h"
#include "presentation/widgets/common/page_header.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/common/warning_badge.h"
#include "presentation/widgets/discovery/device_search_field.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/discovery/discovery_texts.h"
#include "presentation/widgets/discovery/range_sweep_bar.h"
#include "presentation/widgets/my_devices/background_monitor_switch.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"

#include <QDate>
#include <QHBoxLayout>
#include <QList>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace DiscoveryTexts;
using namespace ShellTexts;

namespace {

constexpr int kBodyMargin = 20;
constexpr int kBarToTable = 20;
constexpr int kBarToSweep = 12;
constexpr int kTableToAction = 10;
// Under "Limpar Tabela", inside the body's own margin.
constexpr int kActionToBottom = 10;
constexpr int kBadgeMargin = 6;
constexpr int kFilterToScan = 12;
constexpr int kMenuOffset = 52;
constexpr int kClearPx = 12;
constexpr int kClearIcon = 16;
constexpr int kActionGap = 4;
constexpr int kButtonRadius = 10;
constexpr int kTextButtonRadius = 4;

} // namespace

struct MainScreen::Watches {
    std::vector<Subscription> subscriptions;
    CoalescedCall controlBar;
    CoalescedCall savedDevices;
    Watches(std::function<void()> refresh, std::function<void()> followSaved)
        : controlBar(std::move(refresh))
        , savedDevices(std::move(followSaved)) {}
};

MainScreen::MainScreen(ServiceRegistry& registry, PageServices services, QWidget* parent)
    : QWidget(parent)
    , _registry(registry)
    , _browser(std::move(services.browser))
    , _images(std::move(services.images))
    , _files(services.files ? std::move(services.files) : std::make_shared<NativeFileDialogs>())
    , _palette(PagePalette::forTheme(_isDarkMode()))
    , _watches(
          std::make_unique<Watches>([this] { _refreshControlBar(); }, [this] { _followSavedDevices(); })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new PageHeader(this);
    _header->setObjectName(u"pageHeader"_s);
    connect(_header, &PageHeader::tabRequested, this, [this](int tab) { activeTab().set(tab); });
    connect(_header, &PageHeader::themeToggleRequested, this, [this] { _toggleTheme(); });
    layout->addWidget(_header);

    _body = new QStackedWidget(this);
    _body->addWidget(_buildDiscoveryTab());
    layout->addWidget(_body, 1);

    _snackbars = new SnackbarHost(this);
    _snackbars->setObjectName(u"snackbarHost"_s);

    auto& subscriptions = _watches->subscriptions;
    const auto showTab = [this](const int& tab) {
        _header->setActiveTab(tab);
        // The saved-devices side is built on its first visit: until then its controller does
        // not exist and the stored devices are not read.
        if (tab != kDiscoveryTab && !_myDevicesTab)
            _body->addWidget(_myDevicesTab = _buildMyEquipmentsView());
        _body->setCurrentIndex(tab == kDiscoveryTab ? 0 : 1);
    };
    subscriptions.push_back(activeTab().observe(showTab));
    showTab(activeTab().value());
    subscriptions.push_back(activeTab().observe([this](const int& tab) { emit activeTabChanged(tab); }));

    DeviceController& devices = _deviceController();
    connect(&devices, &DeviceController::noticeRequested, this, &MainScreen::showSnackbar);
    subscriptions.push_back(devices.devices().observe([this](const ListChange&) {
        _watches->controlBar.request();
        if (!_savedMatcher)
            _watches->savedDevices.request();
    }));
    subscriptions.push_back(devices.selectedCategories().observe(
        [this](const QList<QString>&) { _watches->controlBar.request(); }));
    subscriptions.push_back(
        devices.isScanning().observe([this](const bool& scanning) { _scanButton->setScanning(scanning); }));
    _scanButton->setScanning(devices.isScanning().value());
    if (_registry.isRegistered<ThemeController>()) {
        const auto theme = _registry.find<ThemeController>();
        subscriptions.push_back(theme->isDarkMode().observe([this](const bool& dark) {
            _palette = PagePalette::forTheme(dark);
            _applyPalette();
        }));
        connect(theme.get(), &ThemeController::noticeRequested, this, &MainScreen::showSnackbar);
    }
    // The history's own troubles (a damaged file set aside, writes that fail) are told in a red
    // banner that stays until dismissed: they last, and a banner gone in three seconds at start-up
    // is easily missed.
    if (_registry.isRegistered<ReachabilityHistoryRepository>()) {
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
    subscriptions.push_back(
        devices.searchText().observe([this](const QString& text) { _searchField->showSearch(text); }));
    _searchField->showSearch(devices.searchText().value());
    _installShortcuts();
    _applyPalette();
    _refreshControlBar();
    _refreshExportButton();
}

MainScreen::~MainScreen() = default;

void MainScreen::showCompactSnackbar(const QString& title, const QString& message, bool isError) {
    showSnackbar(SnackbarNotice{.title = title, .message = message, .isError = isError});
}

void MainScreen::showSnackbar(const SnackbarNotice& notice) {
    if (_snackbars)
        _snackbars->enqueue(notice);
}

DeviceController& MainScreen::_deviceController() {
    return *_registry.find<DeviceController>();
}

std::shared_ptr<MyEquipmentsController> MainScreen::_myEquipmentsController() {
    auto controller = _registry.find<MyEquipmentsController>();
    _follow(*controller);
    return controller;
}

void MainScreen::_follow(MyEquipmentsController& controller) {
    if (_wiredMyEquipments == &controller)
        return;
    _wiredMyEquipments = &controller;
    connect(&controller, &MyEquipmentsController::noticeRequested, this, &MainScreen::showSnackbar);
    connect(this, &MainScreen::activeTabChanged, &controller, &MyEquipmentsController::setActiveTab);
    controller.setActiveTab(activeTab().value());
}

void MainScreen::_present(ModalDialog* dialog) {
    connect(dialog, &ModalDialog::noticeRequested, this, &MainScreen::showSnackbar);
    dialog->present();
}

bool MainScreen::_isDarkMode() {
    return !_registry.isRegistered<ThemeController>() ||
           _registry.find<ThemeController>()->isDarkMode().value();
}

void MainScreen::_toggleTheme() {
    if (_registry.isRegistered<ThemeController>())
        _registry.find<ThemeController>()->toggleTheme();
}

QWidget* MainScreen::_buildDiscoveryTab() {
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin + kActionToBottom);
    column->setSpacing(0);
    column->addWidget(_buildControlBar());
    for (QWidget* control : {static_cast<QWidget*>(_filterButton), static_cast<QWidget*>(_scanButton)})
        _focusRings.append(new FocusRing(control, tab, kButtonRadius));
    if (_registry.isRegistered<RangeSweepController>()) {
        column->addSpacing(kBarToSweep);
        column->addWidget(_rangeSweepBar = new RangeSweepBar(*_registry.find<RangeSweepController>(), tab));
    }
    column->addSpacing(kBarToTable);
    column->addWidget(_buildDeviceTableCard(), 1);
    column->addSpacing(kTableToAction);

    column->addWidget(_buildListActions(tab));
    return tab;
}

// Under the table: the search on the left, the list's own actions on the right. The control bar
// above stays as it is; the search works on the rows, so it sits with them.
QWidget* MainScreen::_buildListActions(QWidget* tab) {
    auto* row = new QWidget(tab);
    auto* actions = new QHBoxLayout(row);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    _searchField = new DeviceSearchField(row);
    QObject::connect(_searchField, &DeviceSearchField::searchRequested, this,
                     [this](const QString& text) { _deviceController().setSearchText(text); });
    QObject::connect(_searchField, &DeviceSearchField::resultsFocusRequested, this,
                     [this] { _tableCard->focusRows(); });
    actions->addWidget(_searchField, 0, Qt::AlignVCenter);
    actions->addStretch();

    const auto textButton = [row](const QString& text, const QString& name) {
        auto* button = Buttons::toolbarButton(kClearIcon, row);
        button->setObjectName(name);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(uiFont(kClearPx));
        return button;
    };
    _diagnosisButton = textButton(kScanDiagnosis, u"scanDiagnosisButton"_s);
    QObject::connect(_diagnosisButton, &QToolButton::clicked, this, [this] { _showScanDiagnosis(); });
    actions->addWidget(_diagnosisButton);
    actions->addSpacing(kActionGap);

    _exportButton = textButton(kExportList, u"exportListButton"_s);
    QObject::connect(_exportButton, &QToolButton::clicked, this, [this] { _exportDeviceList(); });
    actions->addWidget(_exportButton);
    actions->addSpacing(kActionGap);

    _clearButton = textButton(kClearTable, u"clearTableButton"_s);
    // Always enabled, during a scan too: clearing never stops a scan.
    QObject::connect(_clearButton, &QToolButton::clicked, this,
                     [this] { _deviceController().clearDevices(); });
    actions->addWidget(_clearButton);
    // The row keeps the height of "Limpar Tabela" alone, so the table and the window's bottom stay
    // as far from that button as they were before the row held anything else.
    _searchField->setFixedHeight(_clearButton->sizeHint().height());

    // The search field draws its own ring; these controls draw none of their own.
    for (QWidget* control : {static_cast<QWidget*>(_diagnosisButton), static_cast<QWidget*>(_exportButton),
                             static_cast<QWidget*>(_clearButton)})
        _focusRings.append(new FocusRing(control, tab, kTextButtonRadius));
    return row;
}

void MainScreen::_installShortcuts() {
    // F5 scans as the button does; a running scan ignores it, as it ignores the button.
    auto* scan = new QShortcut(QKeySequence(Qt::Key_F5), this);
    QObject::connect(scan, &QShortcut::activated, this, [this] {
        if (_discoveryKeysApply() && !_deviceController().isScanning().value())
            _deviceController().startDiscovery();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    QObject::connect(find, &QShortcut::activated, this, [this] {
        // Each tab has its search; a dialog on top keeps the keys for itself.
        if (activeTab().value() == kMyDevicesTab && _myDevicesView && !_dialogOpen()) {
            _myDevicesView->focusSearch();
            return;
        }
        if (!_discoveryKeysApply())
            return;
        _searchField->setFocus(Qt::ShortcutFocusReason);
        _searchField->selectAll();
    });
}

bool MainScreen::_discoveryKeysApply() const {
    return activeTab().value() == kDiscoveryTab && !_dialogOpen();
}

bool MainScreen::_dialogOpen() const {
    // Dialogs are drawn inside the window, so the window's shortcuts still reach it under them.
    const auto children = window()->findChildren<QWidget*>();
    return std::any_of(children.cbegin(), children.cend(), [](QWidget* child) {
        const auto* dialog = dynamic_cast<const ModalDialog*>(child);
        return dialog && dialog->isOpen();
    });
}

void MainScreen::_refreshExportButton() {
    _exportButton->setEnabled(_tableCard->shownRowCount() > 0);
}

static StatCard* makeFoundCard(DeviceController& controller, const PagePalette& palette, QWidget* parent) {
    return new StatCard(
        kFoundLabel, [&controller] { return QString::number(controller.devices().size()); }, u"router"_s,
        palette.accent, {palette.surface, palette.line, palette.subtext, palette.text}, parent);
}

QWidget* MainScreen::_buildControlBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _foundCard = makeFoundCard(_deviceController(), _palette, bar);
    _foundCard->setObjectName(u"foundDevicesCard"_s);
    row->addWidget(_foundCard, 0, Qt::AlignVCenter);

    row->addStretch(1);
    _zeroMacBadge = new WarningBadge(u"warning"_s, PageColors::kRedAccent, kZeroMacCaption, bar);
    _ipConflictBadge =
        new WarningBadge(u"shield_question"_s, PageColors::kOrangeAccent, kConflictCaption, bar);
    _zeroMacBadge->setObjectName(u"zeroMacBadge"_s);
    _ipConflictBadge->setObjectName(u"ipConflictBadge"_s);
    for (auto* badge : {_zeroMacBadge, _ipConflictBadge}) {
        row->addSpacing(kBadgeMargin);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        row->addSpacing(kBadgeMargin);
    }
    row->addStretch(1);

    _filterButton = new FilterButton(bar);
    _filterButton->setObjectName(u"filterButton"_s);
    QObject::connect(_filterButton, &FilterButton::clicked, this, [this] { _showFilterMenu(); });
    row->addWidget(_filterButton, 0, Qt::AlignVCenter);
    row->addSpacing(kFilterToScan);

    _scanButton = new ScanButton(bar);
    _scanButton->setObjectName(u"scanButton"_s);
    QObject::connect(_scanButton, &ScanButton::clicked, this,
                     [this] { _deviceController().startDiscovery(); });
    row->addWidget(_scanButton, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* MainScreen::_buildDeviceTableCard() {
    _tableCard = new DeviceTableCard(_deviceController(), this);
    _tableCard->setObjectName(u"deviceTableCard"_s);
    QObject::connect(_tableCard, &DeviceTableCard::openWebPageRequested, this,
                     [this](const QString& url) { _openWebPage(QPointer<QWidget>(_tableCard), url); });
    QObject::connect(_tableCard, &DeviceTableCard::deviceInfoRequested, this,
                     [this](const Device& device) { _showDeviceInfo(_tableCard, device); });
    QObject::connect(_tableCard, &DeviceTableCard::addDeviceRequested, this, [this](const Device& device) {
        _showAddDiscoveredModal(QPointer<QWidget>(_tableCard), device);
    });
    QObject::connect(_tableCard, &DeviceTableCard::sortRequested, this,
                     [this](DeviceSortColumn column) { _deviceController().cycleSort(column); });
    // Nothing to export while no row is shown.
    QObject::connect(_tableCard, &DeviceTableCard::shownRowsChanged, this,
                     [this] { _refreshExportButton(); });
    QObject::connect(_tableCard, &DeviceTableCard::showSavedDeviceRequested, this,
                     [this](const QString& id) { _showSavedDevice(id); });
    return _tableCard;
}

void MainScreen::_followSavedDevices() {
    // The first found device is what makes the saved list worth reading: from then on every row
    // can say whether it is saved, and saved devices learn where a scan found them.
    if (_savedMatcher || _deviceController().devices().isEmpty())
        return;
    _savedMatcher =
        std::make_shared<SavedDeviceMatcher>(_registry.find<DeviceController>(), _myEquipmentsController());
    _tableCard->setSavedDeviceMatcher(_savedMatcher);
}

void MainScreen::_showSavedDevice(const QString& equipmentId) {
    activeTab().set(kMyDevicesTab); // builds the view on a first visit
    if (_myDevicesView)
        _myDevicesView->revealEquipment(equipmentId);
}

QWidget* MainScreen::_buildMyEquipmentsView() {
    auto& controller = *_myEquipmentsController();
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    _myDevicesView = new MyEquipmentsView(controller, _palette, tab);
    _myDevicesView->setObjectName(u"myEquipmentsView"_s);
    layout->addWidget(_myDevicesView);
    if (_registry.isRegistered<BackgroundMonitor>()) {
        BackgroundMonitor& monitor = *_registry.find<BackgroundMonitor>();
        connect(&monitor, &BackgroundMonitor::noticeRequested, this, &MainScreen::showSnackbar);
        _monitorSwitch = new BackgroundMonitorSwitch(monitor, _palette, tab);
        layout->addWidget(_monitorSwitch);
    }

    auto* view = _myDevicesView;
    connect(view, &MyEquipmentsView::openWebPageRequested, this,
            [this](QWidget* context, const QString& url) { _openWebPage(QPointer<QWidget>(context), url); });
    connect(view, &MyEquipmentsView::addGroupRequested, this,
            [this, &controller] { _showAddGroupModal(this, controller); });
    connect(view, &MyEquipmentsView::manualAddRequested, this,
            [this, &controller] { _showManualAddDialog(QPointer<QWidget>(this), controller); });
    connect(view, &MyEquipmentsView::editGroupRequested, this,
            [this, &controller](const QString& id, const QString& name) {
                _showEditGroupModal(this, controller, id, name);
            });
    connect(view, &MyEquipmentsView::deleteGroupRequested, this,
            [this, &controller](const QString& id, const QString& name) {
                _confirmDeleteGroup(this, controller, id, name);
            });
    connect(view, &MyEquipmentsView::exportGroupRequested, this,
            [this, &controller](const QString& id, const QString& name) {
                _showExportGroupModal(this, controller, id, name);
            });
    connect(view, &MyEquipmentsView::editEquipmentRequested, this,
            [this, &controller](const SavedEquipment& device) {
                _showEditEquipmentModal(this, controller, device);
            });
    connect(
        view, &MyEquipmentsView::moveEquipmentRequested, this,
        [this, &controller](const SavedEquipment& device) { _showMoveGroupModal(this, controller, device); });
    connect(view, &MyEquipmentsView::removeEquipmentRequested, this,
            [this, &controller](const SavedEquipment& device) {
                _confirmRemoveEquipment(this, controller, device);
            });
    connect(
        view, &MyEquipmentsView::historyRequested, this,
        [this, &controller](const SavedEquipment& device) { _showHistoryModal(this, controller, device); });
    connect(view, &MyEquipmentsView::discardSetAsideRequested, this,
            [this, &controller] { _confirmDiscardSetAside(this, controller); });
    return tab;
}

void MainScreen::_refreshControlBar() {
    DeviceController& controller = _deviceController();
    _foundCard->refresh();
    int zeroMacs = 0;
    for (const auto& device : controller.devices().items())
        zeroMacs += device.hasZeroMac() ? 1 : 0;
    _zeroMacBadge->setCount(zeroMacs, kZeroMacSuffix);
    _ipConflictBadge->setCount(controller.ipConflictCount(), kConflictSuffix);
    _filterButton->setSelectedCount(int(controller.selectedCategories().size()));
}

QMenu* MainScreen::_buildFilterMenu() {
    DeviceController& controller = _deviceController();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(false);
    dressFilterMenu(menu, _palette);
    if (!controller.selectedCategories().isEmpty()) {
        QAction* clear =
            menu->addAction(materialIcon(u"clear_all", PageColors::kRedAccent, 18), kClearFilters);
        clear->setFont(uiFont(12, QFont::Bold));
        QObject::connect(clear, &QAction::triggered, this,
                         [this] { _deviceController().clearCategoryFilter(); });
        menu->addSeparator();
    }
    for (const QString& category : controller.allCategories()) {
        QAction* entry = menu->addAction(category);
        entry->setCheckable(true);
        const bool selected = controller.selectedCategories().contains(category);
        entry->setChecked(selected);
        entry->setFont(uiFont(13, selected ? QFont::Bold : QFont::Normal));
        QObject::connect(entry, &QAction::triggered, this,
                         [this, category] { _deviceController().toggleCategory(category); });
    }
    return menu;
}

void MainScreen::_showFilterMenu() {
    QMenu* menu = _buildFilterMenu();
    menu->popup(_filterButton->mapToGlobal(QPoint(0, kMenuOffset)));
}

void MainScreen::_applyPalette() {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, _palette.pageBackground);
    setPalette(colors);
    _header->setPagePalette(_palette);
    _foundCard->setColors({_palette.surface, _palette.line, _palette.subtext, _palette.text});
    _zeroMacBadge->setColors(_palette.surface, _palette.text);
    _ipConflictBadge->setColors(_palette.surface, _palette.text);
    _filterButton->setPagePalette(_palette);
    _tableCard->setPagePalette(_palette);
    if (_myDevicesView)
        _myDevicesView->setPagePalette(_palette);
    if (_monitorSwitch)
        _monitorSwitch->setPagePalette(_palette);
    _clearButton->setIcon(materialIcon(u"delete_outline", _palette.subtext, kClearIcon));
    _exportButton->setIcon(tableIcon(TableIcon::Export, _palette.subtext, kClearIcon));
    _diagnosisButton->setIcon(materialIcon(u"wifi_find", _palette.subtext, kClearIcon));
    for (QToolButton* button : {_clearButton, _exportButton, _diagnosisButton}) {
        QPalette colors = button->palette();
        colors.setColor(QPalette::ButtonText, _palette.subtext);
        button->setPalette(colors);
    }
    _searchField->setPagePalette(_palette);
    if (_rangeSweepBar)
        _rangeSweepBar->setPagePalette(_palette);
    for (FocusRing* ring : std::as_const(_focusRings))
        ring->setColor(_palette.accent);
    update();
}

void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _palette.pageBackground);
}

QCoro::Task<> MainScreen::_openWebPage(QPointer<QWidget> context, QString url) {
    // Rebuilt from its parts, so that the page opened is always the device's own.
    const std::optional<QUrl> address = deviceWebPageUrl(url);
    const auto browser = _browser;
    const bool canOpen = address && co_await browser->canOpen(*address);
    // The system can still fail to hand the page on (no browser set up): that click did nothing
    // either, and is told like a refused address.
    if (canOpen && co_await browser->open(*address))
        co_return;
    if (context && context->isVisible())
        showCompactSnackbar(kOpenErrorTitle, kOpenErrorMessage + url, true);
}

QCoro::Task<> MainScreen::_exportDeviceList() {
    QPointer<MainScreen> self(this);
    // What is shown when the user asks, not what may arrive while the dialog is open.
    const QList<Device> rows = _deviceController().visibleDevices();
    if (rows.isEmpty())
        co_return;
    const auto files = _files;
    const QLocale locale;
    const auto choice = co_await files->saveFileNameOfType(
        DeviceListExport::suggestedFileName(QDate::currentDate()), DeviceListExport::fileTypes());
    if (!choice || !self)
        co_return;
    const auto format = DeviceListExport::formatOfType(choice->typeIndex);
    const QString path = DeviceListExport::pathForFormat(choice->path, format);
    const QByteArray bytes = format == DeviceListExport::Format::Csv
                                 ? DeviceListExport::csv(rows, DeviceListExport::csvSeparator(locale))
                                 : DeviceListExport::json(rows);
    try {
        writeWholeFile(path, bytes);
    } catch (const FileError& error) {
        showCompactSnackbar(kExportErrorTitle, kExportErrorMessage + error.message(), true);
        co_return;
    }
    showCompactSnackbar(kExportedTitle, kExportedMessage);
}
