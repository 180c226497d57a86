/*
 * Builds the page of found devices and keeps its widgets in step with the DeviceController, which
 * is asked for the list, the search, the sort order and the category filter. A user's action goes
 * from a widget's signal to the controller or to PageDialogs; the effect comes back through
 * observers and the table's own signals, which refresh the badges, the buttons and the search
 * field. The constructor builds the widgets first and paints or refreshes them afterwards, because
 * those methods use the pointers that the build methods fill in. The saved-devices side stays
 * untouched until a scan has found something.
 */
#include "presentation/pages/discovery_tab.h"

#include "core/coalesced_call.h"
#include "core/file_dialogs.h"
#include "core/service_registry.h"
#include "core/whole_file.h"
#include "data/exports/device_list_export.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/controllers/saved_device_matcher.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/focus_ring.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/common/warning_badge.h"
#include "presentation/widgets/discovery/device_search_field.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "presentation/widgets/discovery/discovery_texts.h"
#include "presentation/widgets/discovery/range_sweep_bar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace DiscoveryTexts;

namespace {

constexpr int kBodyMargin = 20;
constexpr int kBarToTable = 20;
constexpr int kBarToSweep = 12;
constexpr int kTableToAction = 10;
// Under "Limpar Tabela", inside the body's own margin.
constexpr int kActionToBottom = 10;
// Added on both sides of each badge, so the two badges stand 6 + 6 = 12 pixels apart.
constexpr int kBadgeMargin = 6;
constexpr int kFilterToScan = 12;
// Counted from the top edge of the filter button, not from its bottom edge.
constexpr int kMenuOffset = 52;
constexpr int kClearPx = 12;
constexpr int kClearIcon = 16;
// Pixels taken off the scan glyph at the size kClearIcon; setPagePalette scales the amount to the
// box it is given.
constexpr double kGlyphInset = 2;
constexpr int kActionGap = 4;
constexpr int kButtonRadius = 10;
constexpr int kTextButtonRadius = 4;

} // namespace

// Holds what reacts to the controller: the subscriptions, and the two calls that observers request
// instead of refreshing on the spot. It is defined here so that the header needs neither
// CoalescedCall nor its include.
struct DiscoveryTab::Watches {
    std::vector<Subscription> subscriptions;
    CoalescedCall controlBar;
    CoalescedCall savedDevices;
    Watches(std::function<void()> refresh, std::function<void()> followSaved)
        : controlBar(std::move(refresh))
        , savedDevices(std::move(followSaved)) {}
};

// The two callbacks given to Watches capture `this` and use widgets that do not exist yet at this
// point, so nothing may request them before the body below has built the bar and the table.
DiscoveryTab::DiscoveryTab(ServiceRegistry& registry, PageDialogs& dialogs,
                           std::function<std::shared_ptr<MyEquipmentsController>()> savedDevices,
                           const PagePalette& palette, QWidget* parent)
    : QWidget(parent)
    , _registry(registry)
    , _dialogs(dialogs)
    , _savedDevices(std::move(savedDevices))
    , _palette(palette)
    , _watches(
          std::make_unique<Watches>([this] { _refreshControlBar(); }, [this] { _followSavedDevices(); })) {
    auto* column = new QVBoxLayout(this);
    // The bottom margin comes to 20 + 10 = 30 pixels, the other three to 20.
    column->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin + kActionToBottom);
    column->setSpacing(0);
    column->addWidget(_buildControlBar());
    // The casts give the braced list a single element type; FilterButton* and ScanButton* alone
    // would not let it be deduced.
    for (QWidget* control : {static_cast<QWidget*>(_filterButton), static_cast<QWidget*>(_scanButton)})
        _focusRings.append(new FocusRing(control, this, kButtonRadius));
    // Without a registered sweep controller there is no bar and no gap for it, and _rangeSweepBar
    // stays null; whoever uses the pointer has to check it.
    if (_registry.isRegistered<RangeSweepController>()) {
        column->addSpacing(kBarToSweep);
        column->addWidget(_rangeSweepBar = new RangeSweepBar(*_registry.find<RangeSweepController>(), this));
    }
    column->addSpacing(kBarToTable);
    // The only row with a stretch factor, so the table takes the height left over when the window
    // grows.
    column->addWidget(_buildDeviceTableCard(), 1);
    column->addSpacing(kTableToAction);
    column->addWidget(_buildListActions());

    auto& subscriptions = _watches->subscriptions;
    DeviceController& devices = _deviceController();
    // Any change of the list can alter the counts. The saved-devices call is requested only until
    // the matcher exists, since _followSavedDevices has nothing to do after that.
    subscriptions.push_back(devices.devices().observe([this](const ListChange&) {
        _watches->controlBar.request();
        if (!_savedMatcher)
            _watches->savedDevices.request();
    }));
    subscriptions.push_back(devices.selectedCategories().observe(
        [this](const QList<QString>&) { _watches->controlBar.request(); }));
    subscriptions.push_back(
        devices.isScanning().observe([this](const bool& scanning) { _scanButton->setScanning(scanning); }));
    // Sets the button to the present state, as a scan may already be running when the tab is
    // built; the observer above is there for later changes.
    _scanButton->setScanning(devices.isScanning().value());
    subscriptions.push_back(
        devices.searchText().observe([this](const QString& text) { _searchField->showSearch(text); }));
    _searchField->showSearch(devices.searchText().value());
    // These three come last: they need every widget made above, and they give the first colours,
    // counts and enabled state.
    setPagePalette(_palette);
    _refreshControlBar();
    _refreshExportButton();
}

// Defaulted here, where Watches is a complete type; in the header, unique_ptr could not delete it.
DiscoveryTab::~DiscoveryTab() = default;

// Looks the controller up at each call and hands out a plain reference, so the registry has to
// keep the controller for as long as the tab uses it.
DeviceController& DiscoveryTab::_deviceController() {
    return *_registry.find<DeviceController>();
}

void DiscoveryTab::_tell(const QString& title, const QString& message, bool isError) {
    emit noticeRequested(SnackbarNotice{.title = title, .message = message, .isError = isError});
}

// With the old text selected, the first key typed replaces the previous search.
void DiscoveryTab::focusSearch() {
    _searchField->setFocus(Qt::ShortcutFocusReason);
    _searchField->selectAll();
}

// Stores the palette and hands it to every part that draws with it. The icons are painted in a
// fixed colour, so they have to be made again for each theme; this is also the only place that
// gives the three text buttons their icons. It must not run before the build methods.
void DiscoveryTab::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    _foundCard->setColors({_palette.surface, _palette.line, _palette.subtext, _palette.text});
    _zeroMacBadge->setColors(_palette.surface, _palette.text);
    _ipConflictBadge->setColors(_palette.surface, _palette.text);
    _filterButton->setPagePalette(_palette);
    _tableCard->setPagePalette(_palette);
    _clearButton->setIcon(materialIcon(u"delete_outline", _palette.subtext, kClearIcon));
    _exportButton->setIcon(tableIcon(TableIcon::Export, _palette.subtext, kClearIcon));
    // The scan glyph fills its whole box where the others leave a margin: drawn two pixels
    // narrower, from the left, it keeps the same gap to its text as they do.
    _diagnosisButton->setIcon(paintedIcon(
        [](QPainter& painter, const QRectF& box, const QColor& color) {
            // For a 16-pixel box the inset is 16 * 2 / 16 = 2, which leaves a 14 by 14 glyph at
            // the left edge, one pixel down. For a 32-pixel box it is 4, so the proportions hold.
            const double inset = box.width() * kGlyphInset / kClearIcon;
            paintMaterialIcon(painter, box.adjusted(0, inset / 2, -inset, -inset / 2), u"wifi_find", color);
        },
        _palette.subtext, kClearIcon));
    // The icon's colour does not reach the text, which takes its own from the button's palette.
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
}

// The card gets a function, not a number: it reads the size of the list when it needs the figure,
// and _refreshControlBar prompts it with refresh(). The function holds the controller by
// reference, so the controller must outlive the card's use of it.
static StatCard* makeFoundCard(DeviceController& controller, const PagePalette& palette, QWidget* parent) {
    return new StatCard(
        kFoundLabel, [&controller] { return QString::number(controller.devices().size()); }, u"router"_s,
        palette.accent, {palette.surface, palette.line, palette.subtext, palette.text}, parent);
}

// Fills in _foundCard, both badges, _filterButton and _scanButton, which the constructor uses
// right after this returns.
QWidget* DiscoveryTab::_buildControlBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _foundCard = makeFoundCard(_deviceController(), _palette, bar);
    _foundCard->setObjectName(u"foundDevicesCard"_s);
    row->addWidget(_foundCard, 0, Qt::AlignVCenter);

    // This stretch and the equal one after the badges share the spare width, which keeps the
    // warnings midway between the card and the buttons.
    row->addStretch(1);
    // The accent colours are fixed here and do not follow the theme; setPagePalette changes only
    // the surface and the text of the badges.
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

// The table handles no request by itself: dialogs go to PageDialogs, sorting to the controller,
// and a followed saved device to the page that owns this tab.
QWidget* DiscoveryTab::_buildDeviceTableCard() {
    _tableCard = new DeviceTableCard(_deviceController(), this);
    _tableCard->setObjectName(u"deviceTableCard"_s);
    QObject::connect(_tableCard, &DeviceTableCard::openWebPageRequested, this, [this](const QString& url) {
        _dialogs.openWebPage(QPointer<QWidget>(_tableCard), url);
    });
    QObject::connect(_tableCard, &DeviceTableCard::deviceInfoRequested, this,
                     [this](const Device& device) { _dialogs.showDeviceInfo(_tableCard, device); });
    QObject::connect(_tableCard, &DeviceTableCard::addDeviceRequested, this, [this](const Device& device) {
        _dialogs.showAddDiscovered(QPointer<QWidget>(_tableCard), device);
    });
    // Sorting in the controller, not in the widget, is what lets exportDeviceList write
    // visibleDevices() in the order on screen.
    QObject::connect(_tableCard, &DeviceTableCard::sortRequested, this,
                     [this](DeviceSortColumn column) { _deviceController().cycleSort(column); });
    // Nothing to export while no row is shown.
    QObject::connect(_tableCard, &DeviceTableCard::shownRowsChanged, this,
                     [this] { _refreshExportButton(); });
    QObject::connect(_tableCard, &DeviceTableCard::showSavedDeviceRequested, this,
                     [this](const QString& id) { emit showSavedDeviceRequested(id); });
    return _tableCard;
}

// Under the table: the search on the left, the list's own actions on the right. The control bar
// above stays as it is; the search works on the rows, so it sits with them.
QWidget* DiscoveryTab::_buildListActions() {
    auto* row = new QWidget(this);
    auto* actions = new QHBoxLayout(row);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    _searchField = new DeviceSearchField(row);
    // The text goes to the controller, and the observer set up in the constructor shows it in the
    // field again, so a search changed elsewhere appears here too.
    QObject::connect(_searchField, &DeviceSearchField::searchRequested, this,
                     [this](const QString& text) { _deviceController().setSearchText(text); });
    QObject::connect(_searchField, &DeviceSearchField::resultsFocusRequested, this,
                     [this] { _tableCard->focusRows(); });
    actions->addWidget(_searchField, 0, Qt::AlignVCenter);
    actions->addStretch();

    // Makes the three text buttons alike. They are left without an icon here, because its colour
    // depends on the palette.
    const auto textButton = [row](const QString& text, const QString& name) {
        auto* button = Buttons::toolbarButton(kClearIcon, row);
        button->setObjectName(name);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(uiFont(kClearPx));
        return button;
    };
    _diagnosisButton = textButton(kScanDiagnosis, u"scanDiagnosisButton"_s);
    QObject::connect(_diagnosisButton, &QToolButton::clicked, this, [this] { _dialogs.showScanDiagnosis(); });
    actions->addWidget(_diagnosisButton);
    actions->addSpacing(kActionGap);

    _exportButton = textButton(kExportList, u"exportListButton"_s);
    QObject::connect(_exportButton, &QToolButton::clicked, this, [this] { exportDeviceList(); });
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
        _focusRings.append(new FocusRing(control, this, kTextButtonRadius));
    return row;
}

// Runs on request after the list has changed. The list may have been emptied in the meantime, for
// example by a clear, so it is looked at again; with no matcher made, the next change of the list
// requests this once more.
void DiscoveryTab::_followSavedDevices() {
    // The first found device is what makes the saved list worth reading: from then on every row
    // can say whether it is saved, and saved devices learn where a scan found them.
    if (_savedMatcher || _deviceController().devices().isEmpty())
        return;
    // Calling _savedDevices() is what brings the saved devices' controller into being, so it must
    // stay behind the check above.
    _savedMatcher = std::make_shared<SavedDeviceMatcher>(_registry.find<DeviceController>(), _savedDevices());
    _tableCard->setSavedDeviceMatcher(_savedMatcher);
}

// Recounts everything from the controller instead of adjusting old figures, so it can run at any
// time and any number of times.
void DiscoveryTab::_refreshControlBar() {
    DeviceController& controller = _deviceController();
    _foundCard->refresh();
    int zeroMacs = 0;
    // Goes over devices(), not visibleDevices(), so the warning does not depend on what the table
    // shows. With 12 devices of which 2 have a zero MAC, the badge gets 2.
    for (const auto& device : controller.devices().items())
        zeroMacs += device.hasZeroMac() ? 1 : 0;
    _zeroMacBadge->setCount(zeroMacs, kZeroMacSuffix);
    _ipConflictBadge->setCount(controller.ipConflictCount(), kConflictSuffix);
    _filterButton->setSelectedCount(int(controller.selectedCategories().size()));
}

// Needs both the table and the button, so the first call comes at the end of the constructor;
// later ones follow the table's shownRowsChanged.
void DiscoveryTab::_refreshExportButton() {
    _exportButton->setEnabled(_tableCard->shownRowCount() > 0);
}

// Makes a new menu at each call from the selection of that moment; an open menu is not updated.
QMenu* DiscoveryTab::buildFilterMenu() {
    DeviceController& controller = _deviceController();
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so no caller may keep the pointer beyond that. One that
    // is never shown lives until the tab, its parent, is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(false);
    dressFilterMenu(menu, _palette);
    // The entry that clears the filter, with its separator, appears only while at least one
    // category is selected.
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
        // The category is captured by copy, because the loop's reference is gone by the time the
        // entry is clicked.
        QObject::connect(entry, &QAction::triggered, this,
                         [this, category] { _deviceController().toggleCategory(category); });
    }
    return menu;
}

// popup() returns at once, unlike exec(), so the event loop is not nested and scan results go on
// arriving while the menu is open.
void DiscoveryTab::_showFilterMenu() {
    QMenu* menu = buildFilterMenu();
    menu->popup(_filterButton->mapToGlobal(QPoint(0, kMenuOffset)));
}

// Takes the rows first, then waits for the file dialog, then writes and reports. The button's
// handler drops the returned task, so failures have to be told from in here.
QCoro::Task<> DiscoveryTab::exportDeviceList() {
    // The tab may be destroyed while the dialog is open; this pointer then becomes null, and no
    // member may be touched after the wait before it is checked.
    QPointer<DiscoveryTab> self(this);
    // What is shown when the user asks, not what may arrive while the dialog is open.
    const QList<Device> rows = _deviceController().visibleDevices();
    // The button is disabled without rows, but this method is public and can be called without it.
    if (rows.isEmpty())
        co_return;
    const auto files = _dialogs.files();
    const QLocale locale;
    const auto choice = co_await files->saveFileNameOfType(
        DeviceListExport::suggestedFileName(QDate::currentDate()), DeviceListExport::fileTypes());
    // No choice means the dialog gave no file to write, which ends the export without a notice.
    if (!choice || !self)
        co_return;
    // The type picked in the dialog decides the format, and the path is then fitted to that
    // format, not the other way round.
    const auto format = DeviceListExport::formatOfType(choice->typeIndex);
    const QString path = DeviceListExport::pathForFormat(choice->path, format);
    // Only CSV depends on the locale, through its separator; JSON is the same for every user.
    const QByteArray bytes = format == DeviceListExport::Format::Csv
                                 ? DeviceListExport::csv(rows, DeviceListExport::csvSeparator(locale))
                                 : DeviceListExport::json(rows);
    try {
        writeWholeFile(path, bytes);
    } catch (const FileError& error) {
        // Returning here keeps the success notice below from following the error.
        _tell(kExportErrorTitle, kExportErrorMessage + error.message(), true);
        co_return;
    }
    _tell(kExportedTitle, kExportedMessage);
}
