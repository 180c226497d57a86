#include "presentation/widgets/discovery/device_table_card.h"

#include "presentation/controllers/device_controller.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/empty_state_icon.h"
#include "presentation/widgets/common/row_menu.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/discovery/discovery_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace DiscoveryTexts;

namespace {

constexpr int kRadius = 12;
constexpr int kBorder = 1;

constexpr int kEmptyIconPx = 56;
constexpr double kEmptyIconOpacity = 0.4;
constexpr int kEmptyTitlePx = 14;
constexpr int kEmptyHintPx = 12;
constexpr int kEmptyIconGap = 16;
constexpr int kEmptyTextGap = 8;
constexpr int kEmptySideMargin = 24;

} // namespace

// Lies over the whole card and draws its border, and the page background in the corners
// outside the rounded shape: that is what clips the header band and the rows to the card,
// with smooth edges, whatever is drawn beneath.
class DeviceTableCard::Frame : public QWidget {
    Q_OBJECT

public:
    explicit Frame(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColors(const QColor& outside, const QColor& border) {
        _outside = outside;
        _border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath whole;
        whole.addRect(rect());
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(whole.subtracted(card), _outside);
        const double half = kBorder / 2.0;
        painter.setPen(QPen(_border, kBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius - half,
                                kRadius - half);
    }

private:
    QColor _outside;
    QColor _border;
};

DeviceTableCard::DeviceTableCard(DeviceController& controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _model(new DeviceTableModel(controller, this))
    , _delegate(new DeviceTableDelegate(this))
    , _stateRefresh([this] { _updateState(); }) {
    _model->setObjectName(u"deviceTableModel"_s);
    _delegate->setObjectName(u"deviceTableDelegate"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    _buildTable();
    _buildEmptyState();
    layout->addWidget(_tablePage);
    layout->addWidget(_emptyPage);
    _frame = new Frame(this);
    _frame->raise();
    _tablePage->hide(); // until _updateState decides

    connect(_model, &QAbstractItemModel::rowsInserted, this, &DeviceTableCard::_updateState);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &DeviceTableCard::_updateState);
    connect(_model, &QAbstractItemModel::modelReset, this, &DeviceTableCard::_updateState);
    connect(_model, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &DeviceTableCard::_rememberScrollAnchor);
    connect(_model, &QAbstractItemModel::layoutChanged, this, [this] {
        _restoreScrollAnchor();
        _updateState();
    });
    const auto tellRows = [this] { emit shownRowsChanged(_model->rowCount()); };
    connect(_model, &QAbstractItemModel::rowsInserted, this, tellRows);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, tellRows);
    connect(_model, &QAbstractItemModel::modelReset, this, tellRows);
    connect(_model, &QAbstractItemModel::layoutChanged, this, tellRows);
    _scanningSubscription = controller.isScanning().observe([this](const bool& scanning) {
        _lastScanFoundNothing = !scanning && _controller.devices().isEmpty();
        _updateState();
    });
    _categoriesSubscription =
        controller.selectedCategories().observe([this](const QList<QString>&) { _updateState(); });
    // Which empty-state text applies can change with devices that the search hides: no row
    // tells of those, so the card looks again once per turn.
    _devicesSubscription = controller.devices().observe([this](const ListChange&) {
        // A late reply still answered the scan.
        if (!_controller.devices().isEmpty())
            _lastScanFoundNothing = false;
        if (_model->rowCount() == 0)
            _stateRefresh.request();
    });
    _searchSubscription =
        controller.searchText().observe([this](const QString&) { _stateRefresh.request(); });
    _sortSubscription = controller.sortOrder().observe(
        [this](const DeviceSortOrder& order) { _header->setSortOrder(order); });
    _header->setSortOrder(controller.sortOrder().value());
    connect(_header, &DeviceTableHeader::sortRequested, this, &DeviceTableCard::sortRequested);

    setPagePalette(_palette);
    _updateState();
}

DeviceTableCard::~DeviceTableCard() = default;

void DeviceTableCard::_buildTable() {
    _tablePage = new QWidget(this);
    auto* layout = new QVBoxLayout(_tablePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _header = new DeviceTableHeader(_tablePage);
    _header->setObjectName(u"deviceTableHeader"_s);
    _list = new QListView(_tablePage);
    _list->setObjectName(u"deviceList"_s);
    _list->setAccessibleName(kFoundLabel);
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(true); // one row measured, not ten thousand
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Too narrow a window scrolls the rows sideways, titles with them, rather than cutting their
    // tags or losing the menu column.
    _list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(_list->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DeviceTableCard::_alignHeader);
    // Selection is for copying: a plain click still opens the device's page (see eventFilter).
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setFocusPolicy(Qt::StrongFocus);
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    _list->viewport()->setAutoFillBackground(false); // the card's surface shows through
    _list->viewport()->installEventFilter(this);
    _list->installEventFilter(this);

    layout->addWidget(_header);
    layout->addWidget(_list, 1);
}

void DeviceTableCard::_buildEmptyState() {
    _emptyPage = new QWidget(this);
    auto* layout = new QVBoxLayout(_emptyPage);
    layout->setContentsMargins(kEmptySideMargin, 0, kEmptySideMargin, 0);
    layout->setSpacing(0);

    _emptyIcon = new EmptyStateIcon(tableIconName(TableIcon::WifiSearch), kEmptyIconPx, QColor(), _emptyPage);
    _emptyTitle = new QLabel(_emptyPage);
    _emptyTitle->setObjectName(u"emptyTitle"_s);
    _emptyTitle->setTextFormat(Qt::PlainText);
    _emptyTitle->setFont(uiFont(kEmptyTitlePx, QFont::Medium));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyTitle->setWordWrap(true);
    _emptyHint = new QLabel(kScanHint, _emptyPage);
    _emptyHint->setObjectName(u"emptyHint"_s);
    _emptyHint->setTextFormat(Qt::PlainText);
    _emptyHint->setFont(uiFont(kEmptyHintPx));
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setWordWrap(true);
    // Named from the start: hidden, it is still in what a screen reader lists.
    _emptyClear = Buttons::textButton(kClearSearch, _palette.accent, _emptyPage);
    _emptyClear->setObjectName(u"emptyClearButton"_s);
    _emptyClear->hide();
    connect(_emptyClear, &QPushButton::clicked, this, [this] { _clearHider(); });

    layout->addStretch(1);
    layout->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    layout->addSpacing(kEmptyIconGap);
    layout->addWidget(_emptyTitle);
    layout->addSpacing(kEmptyTextGap);
    layout->addWidget(_emptyHint);
    layout->addWidget(_emptyClear, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void DeviceTableCard::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    _header->setPagePalette(palette);
    _delegate->setPalette(palette);
    _list->viewport()->update();
    _frame->setColors(palette.pageBackground, palette.line);
    _emptyIcon->setColor(PageColors::withOpacity(palette.accent, kEmptyIconOpacity));
    for (auto [label, color] :
         {std::pair{_emptyTitle, palette.text}, std::pair{_emptyHint, palette.subtext}}) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    }
    QPalette colors = _emptyClear->palette();
    colors.setColor(QPalette::ButtonText, palette.accent);
    _emptyClear->setPalette(colors);
    update();
}

void DeviceTableCard::setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher) {
    _model->setSavedDeviceMatcher(std::move(matcher));
}

int DeviceTableCard::shownRowCount() const {
    return _model->rowCount();
}

bool DeviceTableCard::isShowingEmptyState() const {
    return !_emptyPage->isHidden();
}

void DeviceTableCard::_updateState() {
    // While a scan runs the titles stay up, over an empty list until the first device answers.
    const bool empty = _model->rowCount() == 0 && !_controller.isScanning().value();
    _hider = empty ? _findHider() : Hider::Nothing;
    if (empty) {
        switch (_hider) {
        case Hider::Nothing:
            _emptyTitle->setText(_controller.selectedCategories().isEmpty() ? kNoDevicesTitle
                                                                            : kNoMatchTitle);
            break;
        case Hider::Search:
            _emptyTitle->setText(kNoSearchMatchTitle);
            _emptyClear->setText(kClearSearch);
            break;
        case Hider::Filter:
            // With a search on, it found devices, all of them outside the chosen categories.
            _emptyTitle->setText(DeviceSearch(_controller.searchText().value()).isEmpty()
                                     ? kNoMatchTitle
                                     : kSearchMatchesFilteredTitle);
            _emptyClear->setText(kClearFilters);
            break;
        case Hider::SearchAndFilter:
            _emptyTitle->setText(kNoSearchAndFilterMatchTitle);
            _emptyClear->setText(kClearSearchAndFilters);
            break;
        }
        // The hint to scan would be wrong while devices are found but hidden.
        _emptyHint->setText(_lastScanFoundNothing ? kEmptyScanHint : kScanHint);
        _emptyHint->setVisible(_hider == Hider::Nothing);
        _emptyClear->setVisible(_hider != Hider::Nothing);
    }
    if (empty == isShowingEmptyState())
        return;
    (empty ? _tablePage : _emptyPage)->hide();
    (empty ? _emptyPage : _tablePage)->show();
}

DeviceTableCard::Hider DeviceTableCard::_findHider() const {
    const QList<Device>& all = _controller.devices().items();
    if (all.isEmpty())
        return Hider::Nothing; // nothing found, nothing hidden
    const DeviceSearch search(_controller.searchText().value());
    const bool searching = !search.isEmpty();
    const bool filtering = !_controller.selectedCategories().isEmpty();
    if (!searching)
        return filtering ? Hider::Filter : Hider::Nothing;
    if (!filtering)
        return Hider::Search;
    // Both are set. A search that matches some device is hidden by the filter: clearing the filter
    // shows what was searched for. A search that matches nothing is to blame itself, alone when
    // the filter lets devices through, or with the filter when that lets none through either.
    const bool searchFindsSome = std::any_of(
        all.cbegin(), all.cend(), [&search](const Device& device) { return search.matches(device); });
    if (searchFindsSome)
        return Hider::Filter;
    return _controller.filteredDevices().isEmpty() ? Hider::SearchAndFilter : Hider::Search;
}

void DeviceTableCard::_clearHider() {
    const Hider hider = _hider;
    const bool hadFocus = _emptyClear->hasFocus();
    if (hider == Hider::Search || hider == Hider::SearchAndFilter)
        _controller.setSearchText(QString());
    if (hider == Hider::Filter || hider == Hider::SearchAndFilter)
        _controller.clearCategoryFilter();
    // The button goes with the empty state; the keyboard goes on to the rows it brought back.
    if (hadFocus)
        focusRows();
}

void DeviceTableCard::_rememberScrollAnchor() {
    _scrollAnchor = {};
    // A new filter, search or order starts at the top, as a new list does.
    if (_model->isLayoutForQuery()) {
        _scrollAnchor.toTop = true;
        return;
    }
    // Devices arriving in a sorted list land above and below what is on screen: the rows in
    // view keep their places, unless the view is at the very top, which stays the top.
    if (_list->verticalScrollBar()->value() == 0)
        return;
    const int height = _list->viewport()->height();
    for (QModelIndex index = _list->indexAt(QPoint(0, 0)); index.isValid();
         index = _model->index(index.row() + 1)) {
        const QRect rect = _list->visualRect(index);
        if (rect.top() >= height)
            break;
        _scrollAnchor.visible.append({_model->arrivalOf(index.row()), rect.top()});
    }
}

void DeviceTableCard::_restoreScrollAnchor() {
    const ScrollAnchor anchor = std::exchange(_scrollAnchor, {});
    if (anchor.toTop) {
        _list->scrollToTop();
        return;
    }
    // The first row in view that is still shown and was not itself moved by new values: the
    // view follows neither a device that left nor one that went elsewhere in the order.
    for (const auto& [arrival, offset] : anchor.visible) {
        const int row = _model->rowOfArrival(arrival);
        if (row < 0 || _model->isMovedInLayout(arrival))
            continue;
        // The list lays its rows out later by itself; the scroll range must be right now.
        _list->doItemsLayout();
        QScrollBar* bar = _list->verticalScrollBar();
        bar->setValue(bar->value() + _list->visualRect(_model->index(row)).top() - offset);
        return;
    }
}

QString DeviceTableCard::rowsText(const QList<Device>& devices) {
    const auto cell = [](QString text) {
        for (QChar& c : text) {
            if (c == u'\t' || c == u'\n' || c == u'\r')
                c = u' ';
        }
        return text;
    };
    QStringList lines;
    lines.reserve(devices.size());
    for (const Device& device : devices) {
        lines.append(QStringList{cell(DeviceTableModel::hostLabel(device)), cell(device.mac()),
                                 cell(device.ip()), cell(device.porta()), cell(device.ziraOs()),
                                 cell(device.hardware())}
                         .join(u'\t'));
    }
    return lines.join(u'\n');
}

QList<Device> DeviceTableCard::selectedDevices() const {
    QModelIndexList selected = _list->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<Device> devices;
    devices.reserve(selected.size());
    for (const QModelIndex& index : std::as_const(selected))
        devices.append(_model->deviceAt(index.row()));
    return devices;
}

void DeviceTableCard::copySelection() {
    QList<Device> devices = selectedDevices();
    if (devices.isEmpty() && _list->currentIndex().isValid())
        devices.append(_model->deviceAt(_list->currentIndex().row()));
    if (!devices.isEmpty())
        QGuiApplication::clipboard()->setText(rowsText(devices));
}

QRect DeviceTableCard::menuButtonRect(int row) const {
    const QModelIndex index = _model->index(row);
    if (!index.isValid())
        return {};
    return _delegate->rowGeometry(_list->visualRect(index), _model->deviceAt(row), _model->hasIpConflict(row))
        .menuButton;
}

QMenu* DeviceTableCard::openRowMenu(int row, std::optional<QPoint> globalPosition) {
    if (row < 0 || row >= _model->rowCount())
        return nullptr;
    if (_menu)
        _menu->close();
    // A copy: the row may be replaced, or the list cleared, while the menu is open.
    const Device device = _model->deviceAt(row);

    QMenu* menu = RowMenu::create(_palette, this);
    const auto addEntry = [&](TableIcon icon, const QString& label, const QString& value) {
        return RowMenu::addEntry(menu, tableIcon(icon, _palette.accent, RowMenu::kIconPx), label, value);
    };
    connect(addEntry(TableIcon::Info, kInfoEntry, kInfoValue), &QAction::triggered, this,
            [this, device] { emit deviceInfoRequested(device); });
    connect(addEntry(TableIcon::DomainAdd, kAddEntry, kAddValue), &QAction::triggered, this,
            [this, device] { emit addDeviceRequested(device); });
    // Adding stays on offer for a saved device too: the add dialog is what explains a refusal.
    const SavedDeviceMatcher::Match saved = _model->savedMatch(row);
    if (saved.isSaved()) {
        connect(addEntry(TableIcon::ShowSaved, kShowSavedEntry, kShowSavedValue), &QAction::triggered, this,
                [this, id = saved.saved.front().id] { emit showSavedDeviceRequested(id); });
    }

    menu->addSeparator();
    const auto addCopy = [&](const QString& label, const QString& value, const QString& text) {
        connect(addEntry(TableIcon::Copy, label, value), &QAction::triggered, this,
                [text] { QGuiApplication::clipboard()->setText(text); });
    };
    addCopy(kCopyIpEntry, kCopyIpValue, device.ip());
    addCopy(kCopyMacEntry, kCopyMacValue, device.mac());
    addCopy(kCopyRowEntry, kCopyRowValue, rowsText({device}));

    _menu = menu;
    if (globalPosition)
        menu->popup(*globalPosition);
    else
        RowMenu::popUnder(menu, _list->viewport(), menuButtonRect(row));
    return menu;
}

QMenu* DeviceTableCard::rowMenu() const {
    return _menu;
}

void DeviceTableCard::_onRowPressed(const QMouseEvent& event) {
    _setFocusRingVisible(false);
    const QPoint point = event.position().toPoint();
    const QModelIndex index = _list->indexAt(point);
    _pressedIndex = QPersistentModelIndex();
    QItemSelectionModel* selection = _list->selectionModel();
    if (!index.isValid()) {
        selection->clearSelection(); // a click below the last row lets go of the selection
        return;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool onDots = menuButtonRect(index.row()).contains(point);
    if (!onDots && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        selection->setCurrentIndex(index, QItemSelectionModel::Toggle);
        _selectionAnchor = index;
        return;
    }
    if (!onDots && (modifiers & Qt::ShiftModifier)) {
        const QModelIndex anchor = _selectionAnchor.isValid() ? QModelIndex(_selectionAnchor) : index;
        const bool downwards = anchor.row() <= index.row();
        const QItemSelection range(downwards ? anchor : index, downwards ? index : anchor);
        selection->select(range, (modifiers & Qt::ControlModifier) ? QItemSelectionModel::Select
                                                                   : QItemSelectionModel::ClearAndSelect);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        return;
    }
    // A plain click: the row becomes the place the keyboard carries on from and the only one
    // selected, so that a copy after it takes that row, not an earlier Ctrl+A. The dots leave the
    // selection as it is: their menu is about this one row anyway. The click itself is judged
    // when the button comes up.
    if (onDots)
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    _selectionAnchor = index;
    _pressedIndex = index;
}

void DeviceTableCard::_onRowReleased(const QPoint& point) {
    const QPersistentModelIndex pressed = std::exchange(_pressedIndex, QPersistentModelIndex());
    const int row = _list->indexAt(point).row();
    if (row < 0 || !pressed.isValid() || row != pressed.row())
        return; // pressed on one row and let go on another: no click
    if (menuButtonRect(row).contains(point))
        openRowMenu(row);
    else
        emit openWebPageRequested(_model->deviceAt(row).webUrl());
}

void DeviceTableCard::focusRows() {
    _model->catchUp(); // the search just typed may not have reached the rows yet
    if (_model->rowCount() == 0)
        return;
    if (!_list->currentIndex().isValid())
        _list->selectionModel()->setCurrentIndex(_model->index(0), QItemSelectionModel::NoUpdate);
    _list->setFocus(Qt::ShortcutFocusReason);
    _list->scrollTo(_list->currentIndex());
}

QMenu* DeviceTableCard::_openRowMenuFromKeyboard() {
    if (_menu && _menu->isVisible())
        return _menu;
    QModelIndex current = _list->currentIndex();
    if (!current.isValid())
        current = _model->index(0);
    if (!current.isValid())
        return nullptr;
    _list->scrollTo(current);
    return openRowMenu(current.row());
}

void DeviceTableCard::_setFocusRingVisible(bool visible) {
    if (_delegate->isFocusRingVisible() == visible)
        return;
    _delegate->setFocusRingVisible(visible);
    _list->viewport()->update();
}

bool DeviceTableCard::_onListKey(const QKeyEvent& event) {
    _setFocusRingVisible(true);
    const QModelIndex current = _list->currentIndex();
    if (event.matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid())
            emit deviceInfoRequested(_model->deviceAt(current.row()));
        return true;
    case Qt::Key_Menu:
        _openRowMenuFromKeyboard();
        return true;
    case Qt::Key_F10:
        if (event.modifiers() == Qt::ShiftModifier) {
            _openRowMenuFromKeyboard();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (_list->selectionModel()->hasSelection()) {
            _list->selectionModel()->clearSelection();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool DeviceTableCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (_onListKey(*static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason)
                _setFocusRingVisible(true);
            break;
        }
        case QEvent::ContextMenu: {
            const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
                _openRowMenuFromKeyboard();
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == _list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            _onRowPressed(*mouse);
            return true; // the list's own handling would select the row: a click is not a choice
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            _onRowReleased(mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // The first click of the two has already opened the page.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseMove:
            // No selecting by dragging: a press that wanders is just no click.
            return (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) != 0;
        case QEvent::ContextMenu: {
            const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            const int row = _list->indexAt(menuEvent->pos()).row();
            if (menuEvent->reason() == QContextMenuEvent::Keyboard)
                _openRowMenuFromKeyboard();
            else if (row >= 0)
                openRowMenu(row, menuEvent->globalPos());
            return true;
        }
        case QEvent::Resize:
            _alignHeader();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceTableCard::_alignHeader() {
    // The titles follow the rows, which lose the scroll bar's width while it shows and keep their
    // least width in a narrow window, scrolled sideways.
    const int rowsWidth = std::max(_list->viewport()->width(), _delegate->minimumRowWidth());
    _header->setColumnsWidth(rowsWidth, _list->horizontalScrollBar()->value());
}

void DeviceTableCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _palette.surface); // the frame rounds the corners off
}

void DeviceTableCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _frame->setGeometry(rect());
}

#include "device_table_card.moc"
