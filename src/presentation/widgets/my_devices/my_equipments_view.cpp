#include "presentation/widgets/my_devices/my_equipments_view.h"

#include "core/search_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/saved_group_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
constexpr int kSearchTextPx = 13;
constexpr int kSearchIconPx = 18;
constexpr int kCardGap = 12;
constexpr int kToolIconPx = 22;
constexpr int kButtonIconPx = 18;
constexpr int kButtonGap = 8;
constexpr int kButtonTextPx = 13;
constexpr int kEmptyIconPx = 64;
constexpr double kEmptyIconOpacity = 0.4;
constexpr int kEmptyTitlePx = 15;
constexpr int kEmptyHintPx = 12;

class EmptyIcon : public QWidget {
    Q_OBJECT

public:
    explicit EmptyIcon(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(kEmptyIconPx, kEmptyIconPx);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintMaterialIcon(painter, QRectF(rect()), u"add_circle_outline",
                          PageColors::withOpacity(PageColors::kAccent, kEmptyIconOpacity));
    }
};

QString trimmedGroupKey(const SavedEquipment& device) {
    // An absent group never matches, not even a group whose id is blank.
    return device.groupId() ? device.groupId()->trimmed() : QString();
}

// A MAC address, or what was typed to find one, without the separators people write it with.
QString withoutSeparators(const QString& text) {
    QString bare = text;
    bare.removeIf([](QChar c) { return c == u':' || c == u'-' || c == u'.' || c.isSpace(); });
    return bare;
}

} // namespace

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

    _searchField = new QLineEdit(this);
    _searchField->setObjectName(u"searchField"_s);
    _searchField->setPlaceholderText(kSearchPlaceholder);
    _searchField->setClearButtonEnabled(true);
    _searchField->setFont(uiFont(kSearchTextPx));
    _searchField->setFixedHeight(kSearchHeight);
    connect(_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { _onSearchChanged(text); });
    column->addWidget(_searchField);
    column->addSpacing(kSearchToList);
    _noMatchesLabel = new QLabel(kNoMatches, this);
    _noMatchesLabel->setTextFormat(Qt::PlainText);
    _noMatchesLabel->setAlignment(Qt::AlignCenter);
    _noMatchesLabel->setFont(uiFont(kEmptyHintPx + 1));
    _noMatchesLabel->hide();
    column->addWidget(_noMatchesLabel);

    _emptyState = _buildEmptyState();
    column->addWidget(_emptyState, 1);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"groupList"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _listContent = new QWidget(_scroll);
    _listLayout = new QVBoxLayout(_listContent);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(kCardGap);
    _listLayout->addStretch(1);
    _scroll->setWidget(_listContent);
    _scroll->viewport()->setAutoFillBackground(false);
    _listContent->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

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
    _watches.push_back(_controller.addressOffers().observe([this](const QList<QString>&) {
        for (auto* card : _cards)
            card->update();
    }));
    setPagePalette(_palette);
    _catchUp();
}

MyEquipmentsView::~MyEquipmentsView() = default;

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
    row->addWidget(_onlineCard, 0, Qt::AlignVCenter);
    row->addSpacing(kStatGap);
    row->addWidget(_offlineCard, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The handlers start the operations and leave them running; nothing waits or is disabled.
    const auto toolButton = [&](const QString& name, const QString& tip, std::function<void()> action) {
        auto* button = Buttons::toolbarButton(kToolIconPx, bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, std::move(action));
        row->addWidget(button, 0, Qt::AlignVCenter);
        row->addSpacing(kButtonGap);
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
    row->addSpacing(kButtonGap);
    row->addWidget(_addDeviceButton, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* MyEquipmentsView::_buildEmptyState() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _emptyIcon = new EmptyIcon(page);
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

void MyEquipmentsView::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    const StatCard::Colors colors{palette.surface, palette.line, palette.subtext, palette.text};
    _onlineCard->setColors(colors);
    _offlineCard->setColors(colors);
    _testButton->setIcon(materialIcon(u"sync", palette.accent, kToolIconPx));
    _exportButton->setIcon(materialIcon(u"file_download", palette.accent, kToolIconPx));
    _importButton->setIcon(materialIcon(u"file_upload", palette.accent, kToolIconPx));
    _styleButtons();
    _searchField->setStyleSheet(
        u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 0 8px; }"_s
            .arg(palette.surface.name(QColor::HexArgb), palette.text.name(QColor::HexArgb),
                 palette.line.name(QColor::HexArgb)));
    QPalette searchColors = _searchField->palette();
    searchColors.setColor(QPalette::PlaceholderText, palette.subtext);
    _searchField->setPalette(searchColors);
    for (QAction* action : _searchField->actions()) {
        if (action->objectName() == u"search"_s)
            delete action;
    }
    QAction* lens = _searchField->addAction(materialIcon(u"search", palette.subtext, kSearchIconPx),
                                            QLineEdit::LeadingPosition);
    lens->setObjectName(u"search"_s);
    for (auto [label, color] :
         {std::pair{_emptyTitleLabel, palette.text}, std::pair{_emptyHintLabel, palette.subtext},
          std::pair{_noMatchesLabel, palette.subtext}}) {
        QPalette labelColors = label->palette();
        labelColors.setColor(QPalette::WindowText, color);
        label->setPalette(labelColors);
    }
    for (auto* card : _cards)
        card->setPagePalette(palette);
    update();
}

void MyEquipmentsView::_styleButtons() {
    const QString rule = u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                         " padding: 8px 14px; }"_s;
    _newGroupButton->setIcon(materialIcon(u"create_new_folder", _palette.text, kButtonIconPx));
    _newGroupButton->setStyleSheet(rule.arg(_palette.surface.name(QColor::HexArgb),
                                            _palette.text.name(QColor::HexArgb),
                                            _palette.line.name(QColor::HexArgb)));
    _addDeviceButton->setIcon(materialIcon(u"add", Qt::white, kButtonIconPx));
    const QString accent = PageColors::kAccent.name(QColor::HexArgb);
    _addDeviceButton->setStyleSheet(rule.arg(accent, u"#FFFFFFFF"_s, accent));
}

bool MyEquipmentsView::isShowingNoMatches() const {
    return !_noMatchesLabel->isHidden();
}

bool MyEquipmentsView::isShowingEmptyState() const {
    return !_emptyState->isHidden();
}

SavedGroupCard* MyEquipmentsView::card(const QString& groupId) const {
    for (auto* card : _cards) {
        if (card->groupId() == groupId)
            return card;
    }
    return nullptr;
}

QRect MyEquipmentsView::rowRect(const QString& groupId, qsizetype row) const {
    const SavedGroupCard* target = card(groupId);
    return target ? target->rowRect(row) : QRect();
}

QMenu* MyEquipmentsView::openDeviceMenu(const QString& groupId, qsizetype row) {
    SavedGroupCard* target = card(groupId);
    return target ? target->openDeviceMenu(row) : nullptr;
}

void MyEquipmentsView::_onEquipmentsChanged(const ListChange& change) {
    // A replaced record may stay where it is shown; anything else can move rows between cards.
    if (change.kind == ListChange::Kind::Replace && !_structureDirty)
        _replaced.push_back(change.index);
    else
        _structureDirty = true;
    _update.request();
}

void MyEquipmentsView::_catchUp() {
    ++_updates;
    if (_structureDirty) {
        _rebuildCards();
    } else {
        for (const qsizetype index : std::exchange(_replaced, {}))
            _applyReplace(index);
        if (_structureDirty) // a device changed group: the replacements above are moot
            _rebuildCards();
    }
    if (_expandedDirty)
        _applyExpanded();

    qsizetype online = 0;
    for (const auto& device : _controller.equipments().items())
        online += device.isOnline() ? 1 : 0;
    _onlineCount = online;
    _offlineCount = _controller.equipments().size() - online;
    _onlineCard->refresh();
    _offlineCard->refresh();
}

void MyEquipmentsView::_applyReplace(qsizetype index) {
    const auto& items = _controller.equipments().items();
    if (index < 0 || index >= items.size() || index >= qsizetype(_placements.size())) {
        _structureDirty = true;
        return;
    }
    const SavedEquipment& device = items.at(index);
    // Where the device belongs now: its group's cards, or none while a search leaves it out.
    const std::vector<int> now =
        _matchesSearch(device) ? _cardsByTrimmedId.value(trimmedGroupKey(device)) : std::vector<int>{};
    const auto& shown = _placements[index].rows;
    const bool sameCards = now.size() == shown.size() &&
                           std::equal(now.begin(), now.end(), shown.begin(),
                                      [](int card, const auto& place) { return card == place.first; });
    if (!sameCards) {
        _structureDirty = true;
        return;
    }
    for (const auto& [card, row] : shown)
        _cards[card]->replaceDevice(row, device);
}

void MyEquipmentsView::_rebuildCards() {
    ++_rebuilds;
    _structureDirty = false;
    _replaced.clear();
    _expandedDirty = true;
    QScrollBar* bar = _scroll->verticalScrollBar();
    const int scrolled = bar->value();

    const auto& groups = _controller.groups().items();
    const auto& devices = _controller.equipments().items();
    _emptyState->setVisible(groups.isEmpty());
    _scroll->setVisible(!groups.isEmpty());

    // Cards are kept by group id, so a group's card (and what it is scrolled to) survives.
    QHash<QString, SavedGroupCard*> old;
    for (auto* card : _cards)
        old.insert(card->groupId(), card);
    std::vector<SavedGroupCard*> cards;
    _cardsByTrimmedId.clear();
    for (const auto& group : groups) {
        SavedGroupCard* card = old.take(group.id());
        if (!card)
            card = _newCard(group);
        card->setGroupName(group.name());
        _cardsByTrimmedId[group.id().trimmed()].push_back(int(cards.size()));
        cards.push_back(card);
    }
    for (auto* gone : std::as_const(old))
        delete gone;

    std::vector<QList<SavedEquipment>> members(cards.size());
    std::vector<qsizetype> groupSizes(cards.size(), 0);
    _placements.assign(devices.size(), {});
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (!devices.at(i).groupId())
            continue;
        const auto found = _cardsByTrimmedId.constFind(trimmedGroupKey(devices.at(i)));
        if (found == _cardsByTrimmedId.cend())
            continue;
        const bool shown = _matchesSearch(devices.at(i));
        for (const int card : *found) {
            ++groupSizes[card];
            if (!shown)
                continue;
            _placements[i].rows.emplace_back(card, members[card].size());
            members[card].append(devices.at(i));
        }
    }
    // During a search a group without matches folds away; after it, every card comes back.
    bool anyShown = false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const bool visible = !isSearching() || !members[i].isEmpty();
        cards[i]->setVisible(visible);
        anyShown = anyShown || visible;
        cards[i]->setDevices(std::move(members[i]), groupSizes[i]);
        // A kept card leaves the layout first, or it would hold the card twice.
        _listLayout->removeWidget(cards[i]);
        _listLayout->insertWidget(int(i), cards[i]);
    }
    _cards = std::move(cards);
    _noMatchesLabel->setVisible(isSearching() && !groups.isEmpty() && !anyShown);
    Q_ASSERT(_listLayout->count() == int(_cards.size()) + 1); // the cards and the closing stretch
    _applyExpanded();
    _listLayout->activate();
    _listContent->adjustSize();
    bar->setValue(scrolled);
}

void MyEquipmentsView::_applyExpanded() {
    _expandedDirty = false;
    for (auto* card : _cards)
        card->setExpanded(_isCardExpanded(card));
}

bool MyEquipmentsView::_isCardExpanded(const SavedGroupCard* card) const {
    // A search opens the groups it finds something in, unless the user folds one meanwhile.
    if (isSearching())
        return _searchExpanded.value(card->groupId(), true);
    return _controller.expandedGroups().value(card->groupId(), true);
}

void MyEquipmentsView::_toggleGroup(const QString& groupId) {
    const SavedGroupCard* target = card(groupId);
    if (isSearching()) {
        _searchExpanded.insert(groupId, !(target ? _isCardExpanded(target) : true));
        _expandedDirty = true;
        _update.request();
        return;
    }
    _controller.expandedGroups().insert(groupId, !_controller.expandedGroups().value(groupId, true));
}

void MyEquipmentsView::_onSearchChanged(const QString& text) {
    const QString key = searchKey(text.trimmed());
    if (key == _searchKey)
        return;
    _searchKey = key;
    _searchBareKey = withoutSeparators(key);
    if (_searchKey.isEmpty())
        _searchExpanded.clear();
    _structureDirty = true;
    _update.request();
}

bool MyEquipmentsView::_matchesSearch(const SavedEquipment& device) const {
    if (_searchKey.isEmpty())
        return true;
    if (searchKey(device.customName()).contains(_searchKey) || searchKey(device.ip()).contains(_searchKey))
        return true;
    const QString mac = searchKey(device.mac());
    return mac.contains(_searchKey) ||
           (!_searchBareKey.isEmpty() && withoutSeparators(mac).contains(_searchBareKey));
}

void MyEquipmentsView::revealEquipment(const QString& equipmentId) {
    const auto& items = _controller.equipments().items();
    const auto device = std::find_if(items.cbegin(), items.cend(),
                                     [&](const SavedEquipment& e) { return e.id() == equipmentId; });
    if (device == items.cend())
        return;
    if (isSearching() && !_matchesSearch(*device))
        _searchField->clear();
    _catchUp(); // the cards as they are now, not at the end of the turn
    SavedGroupCard* target = nullptr;
    for (auto* card : _cards) {
        if (card->rowOf(equipmentId) >= 0) {
            target = card;
            break;
        }
    }
    if (!target)
        return; // in no group: nothing to show
    if (isSearching()) {
        _searchExpanded.insert(target->groupId(), true);
        _expandedDirty = true;
    } else {
        _controller.expandedGroups().insert(target->groupId(), true);
    }
    _catchUp();
    target->highlightRow(target->rowOf(equipmentId));
    _scrollToRow(target->groupId(), equipmentId);
    // Once more after the layout has settled: a view shown just now has not been laid out yet.
    QTimer::singleShot(
        0, this, [this, groupId = target->groupId(), equipmentId] { _scrollToRow(groupId, equipmentId); });
}

void MyEquipmentsView::_scrollToRow(const QString& groupId, const QString& equipmentId) {
    SavedGroupCard* target = card(groupId);
    if (!target)
        return;
    const QRect row = target->rowRect(target->rowOf(equipmentId));
    if (row.isNull())
        return;
    _listLayout->activate();
    const QPoint centre = target->mapTo(_listContent, row.center());
    _scroll->ensureVisible(centre.x(), centre.y(), 0, row.height());
}

SavedGroupCard* MyEquipmentsView::_newCard(const EquipmentGroup& group) {
    auto* card = new SavedGroupCard(group.id(), group.name(), _palette, _listContent);
    card->setController(&_controller);
    connect(card, &SavedGroupCard::toggleRequested, this, &MyEquipmentsView::_toggleGroup);
    connect(card, &SavedGroupCard::groupMenuChosen, this, &MyEquipmentsView::_onGroupMenu);
    connect(card, &SavedGroupCard::deviceMenuChosen, this, &MyEquipmentsView::_onDeviceMenu);
    connect(card, &SavedGroupCard::openDeviceRequested, this,
            [this, card](const SavedEquipment& device) { emit openWebPageRequested(card, device.webUrl()); });
    connect(card, &SavedGroupCard::applyAddressOfferRequested, this,
            [this](const QString& id) { _controller.applyAddressOffer(id); });
    return card;
}

void MyEquipmentsView::_onGroupMenu(const QString& value, const QString& id, const QString& name) {
    if (value == SavedGroupCard::kEditValue)
        emit editGroupRequested(id, name);
    else if (value == SavedGroupCard::kExportValue)
        emit exportGroupRequested(id, name);
    else if (value == SavedGroupCard::kDeleteValue)
        emit deleteGroupRequested(id, name);
}

void MyEquipmentsView::_onDeviceMenu(const QString& value, const SavedEquipment& device) {
    if (value == SavedGroupCard::kEditValue)
        emit editEquipmentRequested(device);
    else if (value == SavedGroupCard::kMoveValue)
        emit moveEquipmentRequested(device);
    else if (value == SavedGroupCard::kDeleteValue)
        _controller.removeEquipment(device.id()); // at once: no question, no banner
}

#include "my_equipments_view.moc"
