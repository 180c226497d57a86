/*
 * Shows the saved groups and devices as a searchable tree, under a toolbar with online and offline
 * counts. Changes in the controller's lists, in the search or in what is open only set flags and
 * call _update.request(); the work is done later in _catchUp. That either replaces single rows in
 * place or calls _rebuildList, which refills the model and records in _placements and
 * _rowsByTrimmedId where each device and group is shown. _applyReplace relies on those two
 * records, so they must stay in step with the model. Folding during a search is kept apart in
 * _searchExpanded, so the controller's own state is left as it was.
 */
#include "presentation/widgets/my_devices/my_equipments_view.h"

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/empty_state_icon.h"
#include "presentation/widgets/common/focus_ring.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_search_field.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/saved_devices_delegate.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "presentation/widgets/my_devices/set_aside_list_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {

constexpr int kStatGap = 8;
constexpr int kToolbarToList = 20;
constexpr int kSearchToList = 12;
constexpr int kSearchHeight = 38;
constexpr int kToolIconPx = 22;
constexpr int kButtonIconPx = 18;
constexpr int kButtonGap = 8;
constexpr int kButtonTextPx = 13;
constexpr int kEmptyIconPx = 64;
constexpr double kEmptyIconOpacity = 0.4;
constexpr int kEmptyTitlePx = 15;
constexpr int kEmptyHintPx = 12;
constexpr int kNoMatchesPx = 14; // as the discovery table's empty title
constexpr int kFocusRadius = 10;

// Group ids are trimmed in _rebuildList in the same way, so a device that points to "7 " finds the
// group stored as " 7".
QString trimmedGroupKey(const SavedEquipment& device) {
    // An absent group never matches, not even a group whose id is blank.
    return device.groupId() ? device.groupId()->trimmed() : QString();
}

} // namespace

// The order matters: the widgets come first, then the observers, whose handlers use them, then
// setPagePalette, which touches nearly all of the child widgets. The closing _catchUp brings the
// list and the counts up to date at once instead of waiting for a requested update.
MyEquipmentsView::MyEquipmentsView(MyEquipmentsController& controller, const PagePalette& palette,
                                   QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _palette(palette)
    , _update([this] { _catchUp(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildToolbar());
    column->addSpacing(kToolbarToList);
    // A list that could not be read stays on offer here, over the devices or the empty state.
    _setAsideBar = new SetAsideListBar(_controller, _palette, this);
    connect(_setAsideBar, &SetAsideListBar::discardRequested, this,
            &MyEquipmentsView::discardSetAsideRequested);
    column->addWidget(_setAsideBar);

    // The discovery table's search field: the same look, clear button and keys.
    _searchField = new DeviceSearchField(this);
    _searchField->setObjectName(u"searchField"_s);
    _searchField->setPlaceholderText(kSearchPlaceholder);
    _searchField->setAccessibleName(kSearchAccessibleName);
    _searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _searchField->setFixedHeight(kSearchHeight);
    connect(_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { _onSearchChanged(text); });
    column->addWidget(_searchField);
    column->addSpacing(kSearchToList);
    _noMatchesLabel = new QLabel(kNoMatches, this);
    _noMatchesLabel->setObjectName(u"noMatches"_s);
    _noMatchesLabel->setTextFormat(Qt::PlainText);
    _noMatchesLabel->setAlignment(Qt::AlignCenter);
    _noMatchesLabel->setWordWrap(true);
    _noMatchesLabel->setFont(uiFont(kNoMatchesPx, QFont::Medium));
    _noMatchesLabel->hide();
    column->addWidget(_noMatchesLabel);

    _emptyState = _buildEmptyState();
    // This page and the list below have the same stretch, and _rebuildList shows one or the other,
    // so whichever is visible takes the room that is left.
    column->addWidget(_emptyState, 1);

    _model = new SavedDevicesModel(this);
    _model->setObjectName(u"savedDevicesModel"_s);
    _list = new SavedDevicesView(*_model, _palette, this);
    _list->setController(&_controller);
    column->addWidget(_list, 1);
    // Lets the keyboard go from the search field to the results. The tab reason makes it count as
    // keyboard focus and not as a click.
    connect(_searchField, &DeviceSearchField::resultsFocusRequested, this,
            [this] { _list->setFocus(Qt::TabFocusReason); });
    connect(_list, &SavedDevicesView::toggleRequested, this, &MyEquipmentsView::_toggleGroup);
    connect(_list, &SavedDevicesView::groupMenuChosen, this, &MyEquipmentsView::_onGroupMenu);
    connect(_list, &SavedDevicesView::deviceMenuChosen, this, &MyEquipmentsView::_onDeviceMenu);
    connect(_list, &SavedDevicesView::openDeviceRequested, this,
            [this](const SavedEquipment& device) { emit openWebPageRequested(_list, device.webUrl()); });
    connect(_list, &SavedDevicesView::applyAddressOfferRequested, this,
            [this](const QString& id) { _controller.applyAddressOffer(id); });

    // The device list reports what changed, because a replaced record can often be handled in
    // place. A change in the groups can move, add or remove whole rows, so its details are ignored
    // and the list is rebuilt.
    _watches.push_back(
        _controller.equipments().observe([this](const ListChange& c) { _onEquipmentsChanged(c); }));
    _watches.push_back(_controller.groups().observe([this](const ListChange&) {
        _structureDirty = true;
        _update.request();
    }));
    _watches.push_back(_controller.expandedGroups().observe([this](const QList<QString>&) {
        _expandedDirty = true;
        _update.request();
    }));
    // An offer changes what a row shows, never how tall it is.
    _watches.push_back(
        _controller.addressOffers().observe([this](const QList<QString>&) { _list->viewport()->update(); }));
    setPagePalette(_palette);
    _catchUp();
}

MyEquipmentsView::~MyEquipmentsView() = default;

// Builds the controls without their icons and colours. Those depend on the theme and are set by
// setPagePalette, which the constructor calls afterwards.
QWidget* MyEquipmentsView::_buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The counts are kept by _catchUp, so that a burst of results costs one count per turn.
    _onlineCard = new StatCard(
        kOnlineLabel, [this] { return QString::number(_onlineCount); }, u"wifi"_s, PageColors::kAccent,
        {_palette.surface, _palette.line, _palette.subtext, _palette.text}, bar);
    _offlineCard = new StatCard(
        kOfflineLabel, [this] { return QString::number(_offlineCount); }, u"wifi_off"_s,
        PageColors::kOfflineGrey, {_palette.surface, _palette.line, _palette.subtext, _palette.text}, bar);
    _onlineCard->setObjectName(u"onlineCard"_s);
    _offlineCard->setObjectName(u"offlineCard"_s);
    // The gaps give way before any button does, on a display with little room at a large scale.
    const auto addGap = [row](int width) {
        row->addSpacerItem(new QSpacerItem(width, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    };
    row->addWidget(_onlineCard, 0, Qt::AlignVCenter);
    addGap(kStatGap);
    row->addWidget(_offlineCard, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The handlers start the operations and leave them running; nothing waits or is disabled.
    const auto toolButton = [&](const QString& name, const QString& tip, std::function<void()> action) {
        auto* button = Buttons::toolbarButton(kToolIconPx, bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip); // an icon alone says nothing to a screen reader
        connect(button, &QToolButton::clicked, this, std::move(action));
        row->addWidget(button, 0, Qt::AlignVCenter);
        addGap(kButtonGap);
        return button;
    };
    _testButton =
        toolButton(u"testConnectionsButton"_s, kTestTip, [this] { _controller.checkAllConnections(); });
    _exportButton = toolButton(u"exportBackupButton"_s, kExportTip, [this] { _controller.exportBackup(); });
    _importButton = toolButton(u"importBackupButton"_s, kImportTip, [this] { _controller.importBackup(); });

    _newGroupButton = new QPushButton(kNewGroupText, bar);
    _newGroupButton->setObjectName(u"newGroupButton"_s);
    _addDeviceButton = new QPushButton(kAddDeviceText, bar);
    _addDeviceButton->setObjectName(u"addDeviceButton"_s);
    for (auto* button : {_newGroupButton, _addDeviceButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(uiFont(kButtonTextPx, QFont::DemiBold));
        button->setIconSize(QSize(kButtonIconPx, kButtonIconPx));
    }
    connect(_newGroupButton, &QPushButton::clicked, this, &MyEquipmentsView::addGroupRequested);
    connect(_addDeviceButton, &QPushButton::clicked, this, &MyEquipmentsView::manualAddRequested);
    row->addWidget(_newGroupButton, 0, Qt::AlignVCenter);
    addGap(kButtonGap);
    row->addWidget(_addDeviceButton, 0, Qt::AlignVCenter);
    // These controls draw no focus mark of their own: a ring shows where the keyboard is.
    for (QWidget* control : std::initializer_list<QWidget*>{_testButton, _exportButton, _importButton,
                                                            _newGroupButton, _addDeviceButton})
        _focusRings.push_back(new FocusRing(control, this, kFocusRadius));
    return bar;
}

// The page is shown when there are no groups, even if devices exist. The equal stretches above and
// below keep its content in the middle at any height.
QWidget* MyEquipmentsView::_buildEmptyState() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _emptyIcon = new EmptyStateIcon(u"add_circle_outline"_s, kEmptyIconPx,
                                    PageColors::withOpacity(PageColors::kAccent, kEmptyIconOpacity), page);
    _emptyTitleLabel = new QLabel(kEmptyTitle, page);
    _emptyHintLabel = new QLabel(kEmptyHint, page);
    _emptyTitleLabel->setFont(uiFont(kEmptyTitlePx, QFont::Medium));
    _emptyHintLabel->setFont(uiFont(kEmptyHintPx));
    column->addStretch(1);
    column->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    for (auto* label : {_emptyTitleLabel, _emptyHintLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addStretch(1);
    return page;
}

// The new palette is stored first because _styleButtons reads _palette and takes no argument.
// Icons are made again for each theme, since their colour is fixed when they are created.
void MyEquipmentsView::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    const StatCard::Colors colors{palette.surface, palette.line, palette.subtext, palette.text};
    _onlineCard->setColors(colors);
    _offlineCard->setColors(colors);
    _testButton->setIcon(materialIcon(u"sync", palette.accent, kToolIconPx));
    _exportButton->setIcon(materialIcon(u"file_download", palette.accent, kToolIconPx));
    _importButton->setIcon(materialIcon(u"file_upload", palette.accent, kToolIconPx));
    _styleButtons();
    _searchField->setPagePalette(palette);
    _setAsideBar->setPagePalette(palette);
    for (auto [label, color] :
         {std::pair{_emptyTitleLabel, palette.text}, std::pair{_emptyHintLabel, palette.subtext},
          std::pair{_noMatchesLabel, palette.text}}) {
        // Changes the text colour on a copy of the label's own palette and sets it back, so its
        // other colour roles stay as they are.
        QPalette labelColors = label->palette();
        labelColors.setColor(QPalette::WindowText, color);
        label->setPalette(labelColors);
    }
    _list->setPagePalette(palette);
    for (FocusRing* ring : _focusRings)
        ring->setColor(palette.accent);
    update();
}

void MyEquipmentsView::_styleButtons() {
    const QString rule = u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                         " padding: 8px 14px; }"_s;
    _newGroupButton->setIcon(materialIcon(u"create_new_folder", _palette.text, kButtonIconPx));
    _newGroupButton->setStyleSheet(rule.arg(_palette.surface.name(QColor::HexArgb),
                                            _palette.text.name(QColor::HexArgb),
                                            _palette.line.name(QColor::HexArgb)));
    // White on the accent in both themes: this button uses the constant PageColors::kAccent and
    // not the palette's accent, so its icon and text need no theme colour.
    _addDeviceButton->setIcon(materialIcon(u"add", Qt::white, kButtonIconPx));
    const QString accent = PageColors::kAccent.name(QColor::HexArgb);
    _addDeviceButton->setStyleSheet(rule.arg(accent, u"#FFFFFFFF"_s, accent));
}

// Asks isHidden and not isVisible, because isVisible is also false while a parent is not shown.
// The answer is thus right before the window opens or on a page in the background;
// isShowingEmptyState does the same.
bool MyEquipmentsView::isShowingNoMatches() const {
    return !_noMatchesLabel->isHidden();
}

bool MyEquipmentsView::isShowingEmptyState() const {
    return !_emptyState->isHidden();
}

// Selecting the old text lets the next key start a new search, while an arrow key still keeps it
// for editing.
void MyEquipmentsView::focusSearch() {
    _searchField->setFocus(Qt::ShortcutFocusReason);
    _searchField->selectAll();
}

QMenu* MyEquipmentsView::openDeviceMenu(const QString& groupId, qsizetype row) {
    return _list->openDeviceMenu(groupId, row);
}

// Indexes are collected only while nothing but replacements has happened, so they still mean the
// same devices when _catchUp uses them. After an insertion or removal they could point elsewhere,
// and the rebuild makes them unnecessary.
void MyEquipmentsView::_onEquipmentsChanged(const ListChange& change) {
    // A replaced record may stay where it is shown; anything else can move rows between groups.
    if (change.kind == ListChange::Kind::Replace && !_structureDirty)
        _replaced.push_back(change.index);
    else
        _structureDirty = true;
    _update.request();
}

// Can be called directly as well as through _update, as revealEquipment does. A call with no flag
// set and nothing replaced only counts the devices again.
void MyEquipmentsView::_catchUp() {
    ++_updates;
    if (_structureDirty) {
        _rebuildList();
    } else {
        // The exchange empties _replaced before the loop, so no index is applied twice. If one of
        // them sets _structureDirty, the rebuild that follows reads the controller's list afresh
        // and covers the rest.
        for (const qsizetype index : std::exchange(_replaced, {}))
            _applyReplace(index);
        if (_structureDirty) // a device changed group: the replacements above are moot
            _rebuildList();
    }
    // After a rebuild there is nothing to do here: _rebuildList reads the open state itself and
    // clears this flag.
    if (_expandedDirty)
        _applyExpanded();

    // Counts the controller's whole list and not the rows on show, so a search does not change the
    // cards, and devices without a group count too. With 10 devices and 3 online, offline is 10 -
    // 3 = 7.
    qsizetype online = 0;
    for (const auto& device : _controller.equipments().items())
        online += device.isOnline() ? 1 : 0;
    _onlineCount = online;
    _offlineCount = _controller.equipments().size() - online;
    _onlineCard->refresh();
    _offlineCard->refresh();
}

// Updates one device where it stands, or sets _structureDirty and leaves the work to a rebuild. It
// never moves a row itself.
void MyEquipmentsView::_applyReplace(qsizetype index) {
    const auto& items = _controller.equipments().items();
    // _placements has the length the device list had at the last rebuild. An index beyond either
    // of them means that the records no longer fit the list.
    if (index < 0 || index >= items.size() || index >= qsizetype(_placements.size())) {
        _structureDirty = true;
        return;
    }
    const SavedEquipment& device = items.at(index);
    // Where the device belongs now: its group's rows, or none while a search leaves it out.
    const std::vector<int> now =
        _matchesSearch(device) ? _rowsByTrimmedId.value(trimmedGroupKey(device)) : std::vector<int>{};
    const auto& shown = _placements[index].rows;
    // Compares the group rows where the device belongs now with those where it is shown. A device
    // at row 3 of group 0 has shown = {(0, 3)}: if it now belongs to group row 2, {2} differs from
    // {0} and a rebuild follows; if it stays, only that row is replaced. A device that starts or
    // stops matching a search differs in size.
    const bool sameGroups = now.size() == shown.size() &&
                            std::equal(now.begin(), now.end(), shown.begin(),
                                       [](int group, const auto& place) { return group == place.first; });
    if (!sameGroups) {
        _structureDirty = true;
        return;
    }
    for (const auto& [group, row] : shown)
        _model->replaceDevice(group, row, device);
}

// Reads groups and devices afresh, fills the model and puts the current row and the scroll
// position back. It works in two numberings: positions among all groups, used while collecting,
// and rows in the tree, which skip the groups that a search leaves out. rowOfGroup turns the first
// into the second.
void MyEquipmentsView::_rebuildList() {
    ++_rebuilds;
    // The flags are cleared at the start because everything they ask for is covered below.
    _structureDirty = false;
    _replaced.clear();
    _expandedDirty = false;
    QScrollBar* bar = _list->verticalScrollBar();
    const int scrolled = bar->value();
    // Where the keyboard was, to put it back on the same device, or near it when it is gone.
    const QModelIndex current = _list->currentIndex();
    const QString currentGroup = current.data(SavedDevicesModel::GroupIdRole).toString();
    const QString currentDevice = current.data(SavedDevicesModel::EquipmentIdRole).toString();
    const int currentRow = SavedDevicesModel::isDevice(current) ? current.row() : -1;

    const auto& groups = _controller.groups().items();
    const auto& devices = _controller.equipments().items();
    _emptyState->setVisible(groups.isEmpty());
    _list->setVisible(!groups.isEmpty());

    std::vector<SavedDevicesModel::Group> all(std::size_t(groups.size()));
    // One trimmed id can belong to several groups, hence a list of positions. A device with that
    // id is then shown in each of them, and _applyReplace updates all those rows.
    QHash<QString, std::vector<int>> byTrimmedId;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        all[std::size_t(i)].id = groups.at(i).id();
        all[std::size_t(i)].name = groups.at(i).name();
        byTrimmedId[groups.at(i).id().trimmed()].push_back(int(i));
    }
    // Where each device is shown, first by position among all groups.
    std::vector<std::vector<std::pair<int, qsizetype>>> places(std::size_t(devices.size()));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (!devices.at(i).groupId())
            continue;
        const auto found = byTrimmedId.constFind(trimmedGroupKey(devices.at(i)));
        if (found == byTrimmedId.cend())
            continue;
        // Worked out once per device, before the loop over its groups, since the answer depends on
        // the device alone.
        const bool shown = _matchesSearch(devices.at(i));
        for (const int group : *found) {
            auto& entry = all[std::size_t(group)];
            // size also counts the members that the search hides, while devices takes only the
            // matches: a group of 10 with 3 matches gets size 10 and 3 rows.
            ++entry.size;
            if (!shown)
                continue;
            // Must come before the append: the list's present size is the row that the device is
            // about to take.
            places[std::size_t(i)].emplace_back(group, entry.devices.size());
            entry.devices.append(devices.at(i));
        }
    }
    // During a search a group without matches is left out; after it, every group comes back.
    std::vector<int> rowOfGroup(all.size(), -1);
    std::vector<SavedDevicesModel::Group> shownGroups;
    shownGroups.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (isSearching() && all[i].devices.isEmpty())
            continue;
        // Taken before the push, when the size of shownGroups is the row this group will get.
        // After the move below, all[i] is spent and later code reads the model instead.
        rowOfGroup[i] = int(shownGroups.size());
        all[i].expanded = _isGroupExpanded(all[i].id);
        shownGroups.push_back(std::move(all[i]));
    }
    // Kept for _applyReplace, which needs to know where a device of a given group belongs. The -1
    // of a hidden group is kept too: a device that begins to match there then has one target and
    // no shown row, which leads to a rebuild.
    _rowsByTrimmedId.clear();
    for (auto it = byTrimmedId.cbegin(); it != byTrimmedId.cend(); ++it) {
        std::vector<int> rows;
        rows.reserve(it->size());
        for (const int group : *it)
            rows.push_back(rowOfGroup[std::size_t(group)]);
        _rowsByTrimmedId.insert(it.key(), rows);
    }
    // Turns the positions in places into tree rows. No -1 can appear here, because a group with a
    // shown device is not left out. Devices without a place keep an empty entry, so the indexes
    // still match the controller's list.
    _placements.assign(std::size_t(devices.size()), {});
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (const auto& [group, row] : places[i])
            _placements[i].rows.emplace_back(rowOfGroup[std::size_t(group)], row);
    }
    // Has to be worked out before shownGroups is moved into the model below. Without groups the
    // empty state is shown instead of this label.
    _noMatchesLabel->setVisible(isSearching() && !groups.isEmpty() && shownGroups.empty());

    _list->savedDelegate()->forgetTexts();
    _model->setGroups(std::move(shownGroups));
    // The tree lays itself out once, later: telling it what is open costs nothing now.
    for (int row = 0; row < _model->groupCount(); ++row) {
        if (_model->group(row).expanded)
            _list->setExpanded(_model->groupIndex(row), true);
    }
    // A group that has gone, or is left out by the search, leaves the current row unset. Otherwise
    // the group's own row is the fallback, used when it is folded or when the current row was a
    // group.
    const int group = _model->groupRow(currentGroup);
    if (group >= 0) {
        QModelIndex again = _model->groupIndex(group);
        const auto& members = _model->group(group).devices;
        if (currentRow >= 0 && !members.isEmpty() && _model->group(group).expanded) {
            // The old row number is cut to the last member, so row 5 of a group that now has 3
            // devices becomes row 2. If the same device is still there, its row wins in the loop
            // below.
            qsizetype row = std::min<qsizetype>(currentRow, members.size() - 1);
            for (qsizetype i = 0; i < members.size(); ++i) {
                if (members.at(i).id() == currentDevice)
                    row = i;
            }
            again = _model->deviceIndex(group, row);
        }
        _list->selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
    }
    // The position survives; the list is laid out at once for it only while it is on screen.
    if (_list->isVisible() && scrolled > 0) {
        _list->layOutNow();
        bar->setValue(scrolled);
    }
}

// Goes through the groups and touches only those whose state differs. The model and the tree each
// keep their own open state, so both have to be told.
void MyEquipmentsView::_applyExpanded() {
    _expandedDirty = false;
    for (int row = 0; row < _model->groupCount(); ++row) {
        const bool expanded = _isGroupExpanded(_model->group(row).id);
        if (expanded == _model->group(row).expanded)
            continue;
        _model->setGroupExpanded(row, expanded);
        _list->setExpanded(_model->groupIndex(row), expanded);
    }
}

bool MyEquipmentsView::_isGroupExpanded(const QString& groupId) const {
    // A search opens the groups it finds something in, unless the user folds one meanwhile.
    if (isSearching())
        return _searchExpanded.value(groupId, true);
    // A group with no stored state counts as open. _toggleGroup uses the same default, so the
    // first click on such a group folds it.
    return _controller.expandedGroups().value(groupId, true);
}

void MyEquipmentsView::_toggleGroup(const QString& groupId) {
    // During a search the choice goes to _searchExpanded, which nothing observes, so the flag and
    // the request are made by hand. Outside a search, the observer on expandedGroups does both.
    if (isSearching()) {
        _searchExpanded.insert(groupId, !_isGroupExpanded(groupId));
        _expandedDirty = true;
        _update.request();
        return;
    }
    _controller.expandedGroups().insert(groupId, !_controller.expandedGroups().value(groupId, true));
}

void MyEquipmentsView::_onSearchChanged(const QString& text) {
    DeviceSearch search(text);
    // Compares the searches and not the raw text, so an edit that leaves the search equal costs no
    // rebuild.
    if (search == _search)
        return;
    _search = std::move(search);
    // The folds made during a search last while its text is being refined and are dropped once it
    // is empty, so the next search starts with its groups open.
    if (_search.isEmpty())
        _searchExpanded.clear();
    _structureDirty = true;
    _update.request();
}

bool MyEquipmentsView::_matchesSearch(const SavedEquipment& device) const {
    return _search.isEmpty() || _search.matches(DeviceSearchFields::of(device));
}

// Opens the device's group, highlights the device and scrolls to it; an unknown id does nothing. A
// search that leaves the device out is cleared, while one that matches it is kept.
void MyEquipmentsView::revealEquipment(const QString& equipmentId) {
    const auto& items = _controller.equipments().items();
    const auto device = std::find_if(items.cbegin(), items.cend(),
                                     [&](const SavedEquipment& e) { return e.id() == equipmentId; });
    if (device == items.cend())
        return;
    // clear() emits textChanged at once, so _onSearchChanged has already run when the next line is
    // reached, and isSearching() is false further down.
    if (isSearching() && !_matchesSearch(*device))
        _searchField->clear();
    _catchUp(); // the list as it is now, not at the end of the turn
    QString groupId;
    // An empty groupId means not found yet and also ends the outer loop. If the device is shown in
    // several groups, the first is the one opened.
    for (int row = 0; row < _model->groupCount() && groupId.isEmpty(); ++row) {
        for (const auto& member : _model->group(row).devices) {
            if (member.id() == equipmentId) {
                groupId = _model->group(row).id;
                break;
            }
        }
    }
    if (groupId.isEmpty())
        return; // in no group: nothing to show
    if (isSearching()) {
        _searchExpanded.insert(groupId, true);
        _expandedDirty = true;
    } else {
        _controller.expandedGroups().insert(groupId, true);
    }
    // Applies the opened group now: the row has to be unfolded before it can be highlighted and
    // scrolled to.
    _catchUp();
    _list->highlightEquipment(equipmentId);
    _scrollToRow(equipmentId);
    // Once more after the layout has settled: a view shown just now has not been laid out yet.
    QTimer::singleShot(0, this, [this, equipmentId] { _scrollToRow(equipmentId); });
}

// Looks for the first row with this id and does nothing if there is none, so a late call from the
// timer is harmless after a removal.
void MyEquipmentsView::_scrollToRow(const QString& equipmentId) {
    for (int group = 0; group < _model->groupCount(); ++group) {
        const auto& members = _model->group(group).devices;
        for (qsizetype row = 0; row < members.size(); ++row) {
            if (members.at(row).id() != equipmentId)
                continue;
            const QModelIndex index = _model->deviceIndex(group, row);
            _list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            // visualRect below depends on the layout, which the tree otherwise puts off; without
            // this call the test for full view could use old positions.
            _list->layOutNow();
            // The middle of the list, where the eye looks first, unless it is in full view already.
            if (!_list->viewport()->rect().contains(_list->visualRect(index)))
                _list->scrollTo(index, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

// The menu reports its choice as a text value. A value that matches none of these is ignored;
// _onDeviceMenu works the same way.
void MyEquipmentsView::_onGroupMenu(const QString& value, const QString& id, const QString& name) {
    if (value == SavedDevicesView::kEditValue)
        emit editGroupRequested(id, name);
    else if (value == SavedDevicesView::kExportValue)
        emit exportGroupRequested(id, name);
    else if (value == SavedDevicesView::kDeleteValue)
        emit deleteGroupRequested(id, name);
}

// Most choices become signals for the owner to handle. The plain delete goes straight to the
// controller, and the row disappears when the change in the device list comes back through
// _onEquipmentsChanged.
void MyEquipmentsView::_onDeviceMenu(const QString& value, const SavedEquipment& device) {
    if (value == SavedDevicesView::kEditValue)
        emit editEquipmentRequested(device);
    else if (value == SavedDevicesView::kMoveValue)
        emit moveEquipmentRequested(device);
    else if (value == SavedDevicesView::kHistoryValue)
        emit historyRequested(device);
    else if (value == SavedDevicesView::kDeleteValue)
        _controller.removeEquipment(device.id()); // at once: no question, no banner
    else if (value == SavedDevicesView::kAskDeleteValue)
        emit removeEquipmentRequested(device);
}
