/*
 * Shows the groups and devices as a scrolling list of cards and turns mouse and keyboard input
 * into signals and menus, without changing the model itself. Painting and the geometry of the
 * parts belong to the delegate; _hitAt() combines that geometry with the tree's item rectangles,
 * and hovering, clicking and tooltips all start from its answer. A click is a press and a release
 * that hit the same part of the same item. The selection model's current index is shared by mouse
 * and keyboard, and currentChanged() passes it on to the delegate. The status tooltip is filled at
 * once from what is known and completed later by a coroutine, so its index is checked again when
 * the answer arrives.
 */
#include "presentation/widgets/my_devices/saved_devices_view.h"

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/reachability_texts.h"
#include "presentation/widgets/my_devices/saved_devices_delegate.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <utility>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {
constexpr int kHighlightMs = 2500;
constexpr int kScrollBarWidth = 10;
} // namespace

// The model is held by reference and must outlive the view. The delegate is a child of the view,
// which matters because setItemDelegate() does not take ownership.
SavedDevicesView::SavedDevicesView(SavedDevicesModel& model, const PagePalette& palette, QWidget* parent)
    : QTreeView(parent)
    , _model(model)
    , _delegate(new SavedDevicesDelegate(model, palette, this))
    , _palette(palette) {
    setObjectName(u"groupList"_s);
    setAccessibleName(kListAccessibleName);
    setModel(&_model);
    setItemDelegate(_delegate);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    // With no indentation a device's item starts at the same left edge as its group's, so the
    // pieces of a card line up.
    setIndentation(0);
    setRootIsDecorated(false);
    // Folding goes through the page, which keeps it per group: the tree's own clicks and keys do not fold.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Headers, rows and empty groups differ in height; uniform heights would let Qt measure one
    // item and apply it to all.
    setUniformRowHeights(false);
    setAnimated(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false); // the page shows between the cards
    connect(&_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { _onDataChanged(first, last); });
    // A reset has already invalidated the delegate's persistent indexes. The view clears its own
    // and takes down the tip, whose device may no longer be listed.
    connect(&_model, &QAbstractItemModel::modelReset, this, [this] {
        _hovered = QPersistentModelIndex();
        _hideStatusToolTip();
    });
    setPagePalette(palette);
}

SavedDevicesView::~SavedDevicesView() = default;

// Hands the colours to everything that draws with them: the delegate, the status tip if one was
// ever made, and the scroll bar. The constructor calls it last because it needs the delegate.
void SavedDevicesView::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    _delegate->setPagePalette(palette);
    if (_statusTip)
        _statusTip->setPagePalette(palette);
    // A slim bar, only while there is something to scroll, whose handle stands out from its track
    // in either theme (the subtext colour on the band or the surface is over 3:1).
    const QColor track = palette.dark ? palette.surface : palette.band;
    // The first arg() fills %1 and %2 together; the next two fill the lowest number left, so the
    // width of 10 goes to %3 and the radius of 5 to both places of %4. The order of the calls must
    // follow the numbers.
    verticalScrollBar()->setStyleSheet(
        u"QScrollBar:vertical { background: %1; width: %3px; margin: 0; border: none; border-radius: %4px; }"
        " QScrollBar::handle:vertical { background: %2; min-height: 32px; border-radius: %4px; }"
        " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s
            .arg(track.name(QColor::HexRgb), palette.subtext.name(QColor::HexRgb))
            .arg(kScrollBarWidth)
            .arg(kScrollBarWidth / 2));
    viewport()->update();
}

// A null controller is accepted: the tip then shows just the online state. The view and the
// delegate keep the same plain pointer, so it must stay valid until it is replaced here.
void SavedDevicesView::setController(const MyEquipmentsController* controller) {
    _controller = controller;
    _delegate->setController(controller);
    viewport()->update();
}

long long SavedDevicesView::paintedRows() const {
    return _delegate->paintedRows();
}

// One timer serves all calls, and starting it again restarts the wait. A call at 0 ms and another
// at 2000 ms leave the second device tinted until 4500 ms, with no early end from the first.
void SavedDevicesView::highlightEquipment(const QString& equipmentId) {
    if (!_highlightTimer) {
        _highlightTimer = new QTimer(this);
        _highlightTimer->setSingleShot(true);
        connect(_highlightTimer, &QTimer::timeout, this, [this] {
            _delegate->setHighlighted({});
            viewport()->update();
        });
    }
    _delegate->setHighlighted(equipmentId);
    viewport()->update();
    _highlightTimer->start(kHighlightMs);
}

const QString& SavedDevicesView::highlightedEquipment() const {
    return _delegate->highlighted();
}

// In viewport coordinates, so it moves with scrolling. It is null for an invalid index and for a
// device inside a folded group, which has no place in the view.
QRect SavedDevicesView::_itemRect(const QModelIndex& index) const {
    return index.isValid() ? visualRect(index) : QRect();
}

// An unknown group has to stop here: deviceIndex(-1, 1) would build on an invalid parent and
// return the group at row 1 instead of a device.
QModelIndex SavedDevicesView::_deviceIndex(const QString& groupId, qsizetype row) const {
    const int group = _model.groupRow(groupId);
    return group < 0 ? QModelIndex() : _model.deviceIndex(group, row);
}

QRect SavedDevicesView::headerRect(const QString& groupId) const {
    const QModelIndex index = _model.groupIndex(_model.groupRow(groupId));
    return _delegate->headerRect(_itemRect(index), index);
}

QRect SavedDevicesView::groupMenuButtonRect(const QString& groupId) const {
    const QModelIndex index = _model.groupIndex(_model.groupRow(groupId));
    return _delegate->groupMenuButtonRect(_itemRect(index), index);
}

QRect SavedDevicesView::rowRect(const QString& groupId, qsizetype row) const {
    return _itemRect(_deviceIndex(groupId, row));
}

QRect SavedDevicesView::statusDotRect(const QString& groupId, qsizetype row) const {
    const QModelIndex index = _deviceIndex(groupId, row);
    const QRect item = _itemRect(index);
    // The rectangle is tested rather than the index, because a device in a folded group has a
    // valid index but nothing on screen.
    return item.isNull() ? QRect() : _delegate->statusDotRect(item, index);
}

QRect SavedDevicesView::rowMenuButtonRect(const QString& groupId, qsizetype row) const {
    const QModelIndex index = _deviceIndex(groupId, row);
    const QRect item = _itemRect(index);
    return item.isNull() ? QRect() : _delegate->rowMenuButtonRect(item, index);
}

QRect SavedDevicesView::offerButtonRect(const QString& groupId, qsizetype row) const {
    const QModelIndex index = _deviceIndex(groupId, row);
    const QRect item = _itemRect(index);
    return item.isNull() ? QRect() : _delegate->offerButtonRect(item, index);
}

// Reads the model and not the layout, so it also answers for rows that are folded away or scrolled
// out of sight.
QString SavedDevicesView::rowStatusText(const QString& groupId, qsizetype row) const {
    const SavedEquipment* device = _model.deviceAt(_deviceIndex(groupId, row));
    return device ? _delegate->rowStatusText(*device) : QString();
}

// Buttons are tested before the area around them, so a point on a menu button never counts as the
// header or the row. In a group's item, a point outside both button and header hits nothing and
// carries no index. In a device's item, whatever is not a button is the row, the status dot
// included.
SavedDevicesView::Hit SavedDevicesView::_hitAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    const QRect item = visualRect(index);
    if (!SavedDevicesModel::isDevice(index)) {
        if (_delegate->groupMenuButtonRect(item, index).contains(point))
            return {Target::GroupMenu, index};
        if (_delegate->headerRect(item, index).contains(point))
            return {Target::Header, index};
        return {};
    }
    if (_delegate->rowMenuButtonRect(item, index).contains(point))
        return {Target::RowMenu, index};
    return {_delegate->offerButtonRect(item, index).contains(point) ? Target::Offer : Target::Row, index};
}

QString SavedDevicesView::toolTipAt(const QPoint& point) const {
    const Hit hit = _hitAt(point);
    switch (hit.target) {
    case Target::GroupMenu:
        return kGroupMenuTip;
    case Target::RowMenu:
        return kRowMenuTip;
    // Just the dot of a row has a text. viewportEvent() handles that case itself with the richer
    // status tip before it asks here.
    case Target::Row:
        if (_delegate->statusDotRect(visualRect(hit.index), hit.index).contains(point))
            return _statusContent(*_model.deviceAt(hit.index)).text();
        return {};
    default:
        return {};
    }
}

// Builds the whole content anew each time, so the first showing, a changed record and a late
// availability answer all give the same result for the same state.
StatusToolTip::Content SavedDevicesView::_statusContent(const SavedEquipment& device) const {
    StatusToolTip::Content content{device.isOnline() ? kOnlineTip : kOfflineTip, {}, {}};
    const ReachabilityHistory* history =
        _controller ? _controller->reachabilityHistory(device.id()) : nullptr;
    if (history) {
        for (int i = 0; i < history->size(); ++i)
            content.results.append(history->at(i).online);
        if (const auto lastSeen = history->lastSeenMs())
            content.lastSeen = ReachabilityTexts::lastSeenLine(*lastSeen);
    }
    // One availability line is kept, for the device fetched last. Comparing ids keeps it out of
    // another device's tip; for the same device it fills the tip until a fresh answer comes.
    if (_availabilityId == device.id())
        content.availability = _availabilityLine;
    return content;
}

void SavedDevicesView::_showStatusToolTip(const QModelIndex& index, const QPoint& globalPos) {
    const SavedEquipment* device = _model.deviceAt(index);
    if (!device)
        return;
    if (!_statusTip)
        _statusTip = new StatusToolTip(this);
    _statusTip->setPagePalette(_palette);
    _statusTip->showContent(_statusContent(*device), globalPos);
    // Set before the fetch starts, because the coroutine uses this index to decide whether its
    // answer still belongs to the tip on screen.
    _statusTipIndex = index;
    _fetchAvailability(device->id());
}

// The id is taken by value because the coroutine outlives the call: a reference to the device's id
// could dangle once it is suspended. Nobody awaits the task, so it has to check for itself whether
// its answer is still wanted.
QCoro::Task<> SavedDevicesView::_fetchAvailability(QString equipmentId) {
    if (!_controller)
        co_return;
    // The view may be destroyed during the wait, so no member may be touched after it until this
    // pointer has been checked.
    const QPointer<SavedDevicesView> self(this);
    const qint64 now = _controller->clock().currentMSecsSinceEpoch();
    // 24 * 3600 * 1000 is 86,400,000 ms, so the timeline asked for covers the day that ends now.
    constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;
    const ReachabilityTimeline day = co_await _controller->historyTimeline(equipmentId, now - kDayMs, now);
    if (!self)
        co_return;
    _availabilityId = equipmentId;
    _availabilityLine = ReachabilityTexts::availabilityLine(day.availability());
    // The device is looked up again because the list may have been replaced during the wait, or
    // the tip moved to another dot. In those cases the line is stored but not drawn.
    const SavedEquipment* shown = _statusTipIndex.isValid() ? _model.deviceAt(_statusTipIndex) : nullptr;
    if (_statusTip && _statusTip->isVisible() && shown && shown->id() == equipmentId)
        _statusTip->setContent(_statusContent(*shown));
}

void SavedDevicesView::showStatusToolTip(const QString& groupId, qsizetype row, const QPoint& globalPos) {
    _showStatusToolTip(_deviceIndex(groupId, row), globalPos);
}

// The index is cleared even when the tip is already hidden, so that an availability answer still
// under way finds nothing to update.
void SavedDevicesView::_hideStatusToolTip() {
    if (_statusTip && _statusTip->isVisible())
        _statusTip->hide();
    _statusTipIndex = QPersistentModelIndex();
}

// Refreshes an open tip when its device is among the changed rows. Rows count within one parent,
// so the parents are compared first; a change to a group has the top level as parent and never
// matches a device.
void SavedDevicesView::_onDataChanged(const QModelIndex& first, const QModelIndex& last) {
    if (_statusTipIndex.isValid() && _statusTip && _statusTip->isVisible() &&
        _statusTipIndex.parent() == first.parent() && _statusTipIndex.row() >= first.row() &&
        _statusTipIndex.row() <= last.row())
        _statusTip->setContent(_statusContent(*_model.deviceAt(_statusTipIndex)));
}

void SavedDevicesView::hideEvent(QHideEvent* event) {
    _hideStatusToolTip();
    QTreeView::hideEvent(event);
}

// Tooltip requests are answered here in full, and returning true keeps the base class from
// handling them as well. Positions arrive in viewport coordinates, as _hitAt() expects.
bool SavedDevicesView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = _hitAt(help->pos());
        if (hit.target == Target::Row &&
            _delegate->statusDotRect(visualRect(hit.index), hit.index).contains(help->pos())) {
            // The plain tooltip and the status tip are separate, so each is put away before the
            // other is shown.
            QToolTip::hideText();
            _showStatusToolTip(hit.index, help->globalPos());
            return true;
        }
        _hideStatusToolTip();
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    // No move event follows once the pointer is outside, so the hover and the tip have to be
    // cleared here.
    case QEvent::Leave:
        _setHovered({});
        _hideStatusToolTip();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

// Repaints the item left and the item entered rather than the whole list. The delegate keeps its
// own copy for painting; this one serves to skip moves within the same row.
void SavedDevicesView::_setHovered(const QModelIndex& index) {
    if (index == _hovered)
        return;
    // Must be read before _hovered is replaced, or the old row would keep its hover look.
    const QRect before = _itemRect(_hovered);
    _hovered = index;
    _delegate->setHovered(index);
    if (!before.isNull())
        viewport()->update(before);
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void SavedDevicesView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const Hit hit = _hitAt(point);
    // The tip belongs to the dot, not to the row, so it goes as soon as the pointer is off the
    // dot, even within the same row.
    if (_statusTipIndex.isValid() &&
        !_delegate->statusDotRect(_itemRect(_statusTipIndex), _statusTipIndex).contains(point))
        _hideStatusToolTip();
    // Group items are never marked as hovered, though their header and button do get the hand
    // cursor.
    const bool onRow =
        hit.target == Target::Row || hit.target == Target::RowMenu || hit.target == Target::Offer;
    _setHovered(onRow ? QModelIndex(hit.index) : QModelIndex());
    viewport()->setCursor(hit.target == Target::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Replaces the tree's own press handling, so the selection is made here. Any button makes the item
// current, but only the left one begins a click. Clearing _keyboardFocus removes the focus ring
// until a key is used again.
void SavedDevicesView::mousePressEvent(QMouseEvent* event) {
    _keyboardFocus = false;
    const Hit hit = _hitAt(event->position().toPoint());
    if (hit.index.isValid())
        selectionModel()->setCurrentIndex(hit.index, QItemSelectionModel::ClearAndSelect);
    if (event->button() == Qt::LeftButton)
        _pressed = hit;
    event->accept();
}

// Qt sends this event in place of the second press. Without passing it on, the second release
// would have no press to match.
void SavedDevicesView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click is a click like the first: it folds back what the first one opened.
    mousePressEvent(event);
}

void SavedDevicesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Taking the press out as it is read means it can complete one click at most.
    const Hit pressed = std::exchange(_pressed, Hit{});
    const Hit hit = _hitAt(event->position().toPoint());
    // Pressed on one thing and let go on another: no click.
    if (hit.target != pressed.target || hit.index != pressed.index || !hit.index.isValid())
        return;
    // Copied before any signal goes out, since a receiver may replace the model's contents and
    // with them the index.
    const QString groupId = hit.index.data(SavedDevicesModel::GroupIdRole).toString();
    switch (hit.target) {
    case Target::Header:
        emit toggleRequested(groupId);
        break;
    case Target::GroupMenu:
        _openGroupMenu(hit.index);
        break;
    case Target::RowMenu:
        _openDeviceMenu(hit.index);
        break;
    case Target::Offer:
        emit applyAddressOfferRequested(_model.deviceAt(hit.index)->id());
        break;
    case Target::Row:
        emit openDeviceRequested(*_model.deviceAt(hit.index));
        break;
    case Target::None:
        break;
    }
}

void SavedDevicesView::_setKeyboardItem(const QModelIndex& index) {
    _delegate->setKeyboardItem(index);
    viewport()->update();
}

// Clicks, keys and incoming focus all change the current index through the selection model, so
// this one place keeps the delegate in step with them.
void SavedDevicesView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    _setKeyboardItem(current);
}

void SavedDevicesView::focusInEvent(QFocusEvent* event) {
    // Every reason but the mouse counts as the keyboard, including focus set by code or by the
    // window becoming active.
    _keyboardFocus = event->reason() != Qt::MouseFocusReason;
    // Coming in by the keyboard onto nothing: the first group, so that a key has something to act on.
    if (_keyboardFocus && !currentIndex().isValid() && _model.groupCount() > 0)
        selectionModel()->setCurrentIndex(_model.groupIndex(0), QItemSelectionModel::ClearAndSelect);
    QTreeView::focusInEvent(event);
    viewport()->update();
}

// drawRow() asks for the focus at paint time, so a repaint is enough to remove the ring.
void SavedDevicesView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// Goes straight to the delegate instead of the tree's own row drawing, which would add its own
// background and branch area to the cards.
void SavedDevicesView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    // The ring marks where the keyboard is; a click shows where it went without one.
    item.state.setFlag(QStyle::State_HasFocus, hasFocus() && _keyboardFocus && index == currentIndex());
    _delegate->paint(painter, item, index);
}

// F2 on a device sends the whole record, on a group its id and name. Nothing is edited here; the
// receiver of the signal acts on it.
void SavedDevicesView::_edit(const QModelIndex& index) {
    if (const SavedEquipment* device = _model.deviceAt(index))
        emit deviceMenuChosen(kEditValue, *device);
    else if (index.isValid())
        emit groupMenuChosen(kEditValue, _model.group(index.row()).id, _model.group(index.row()).name);
}

// Works in three steps: Shift+F10 first, then whatever the tree should handle itself (no current
// item, or a modifier held), then the plain keys with a meaning here. Past the second step the
// current index is valid, which the group lookups rely on.
void SavedDevicesView::keyPressEvent(QKeyEvent* event) {
    _keyboardFocus = true;
    const QModelIndex current = currentIndex();
    // The Enter of the numeric keypad arrives with the keypad modifier set; without masking it
    // out, that key would not count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Shift+F10 opens the item's menu, as the menu key does.
    if (current.isValid() && event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        SavedDevicesModel::isDevice(current) ? _openDeviceMenu(current) : _openGroupMenu(current);
        return;
    }
    const bool plain = modifiers == Qt::NoModifier;
    if (!current.isValid() || !plain) {
        QTreeView::keyPressEvent(event);
        viewport()->update();
        return;
    }
    const bool device = SavedDevicesModel::isDevice(current);
    const int group = SavedDevicesModel::groupOf(current);
    const QString groupId = _model.group(group).id;
    const bool expanded = _model.group(group).expanded;
    switch (event->key()) {
    case Qt::Key_Space:
        // On a row, folds the row's group and stays on its header.
        if (device)
            setCurrentIndex(_model.groupIndex(group));
        emit toggleRequested(groupId);
        return;
    // Climbs one step at a time: from a device the first press goes to the header and the second
    // folds the group. On a folded group it does nothing.
    case Qt::Key_Left:
        if (device)
            setCurrentIndex(_model.groupIndex(group));
        else if (expanded)
            emit toggleRequested(groupId);
        return;
    // The reverse of Left: a folded group opens, and an open one passes to its first device. On a
    // device, or on an open group with no devices shown, the key does nothing.
    case Qt::Key_Right:
        if (!device && !expanded)
            emit toggleRequested(groupId);
        else if (!device && !_model.group(group).devices.isEmpty())
            setCurrentIndex(_model.deviceIndex(group, 0));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Opens the menu, unlike a click on a row, which asks for the device to be opened.
        device ? _openDeviceMenu(current) : _openGroupMenu(current);
        return;
    case Qt::Key_F2:
        _edit(current);
        return;
    // Only reports the wish; the record stays until the model is given a new list. Devices and
    // groups use different values, so the receiver must handle both.
    case Qt::Key_Delete:
        if (device)
            emit deviceMenuChosen(kAskDeleteValue, *_model.deviceAt(current));
        else
            emit groupMenuChosen(kDeleteValue, groupId, _model.group(group).name);
        return;
    default:
        // Up, Down, Home, End and the page keys are left to the tree, which moves the current
        // index and so reaches currentChanged().
        QTreeView::keyPressEvent(event);
        viewport()->update();
        return;
    }
}

// With the mouse, the item under the pointer counts, even where _hitAt() finds no part of it, so a
// group's menu also opens beside its header. From the keyboard it is the current item, wherever
// the pointer is.
void SavedDevicesView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse
                                  ? indexAt(event->pos())
                                  : currentIndex(); // viewport coordinates
    if (!index.isValid())
        return;
    SavedDevicesModel::isDevice(index) ? _openDeviceMenu(index) : _openGroupMenu(index);
}
