/*
 * Draws one group of saved devices as a card, a header with a row per device below it, and turns
 * the mouse into signals and menus. The geometry methods are the common ground: painting, hit
 * testing and tooltips all ask them where a part is, so a part moved there moves for all three.
 * Rows are known by their position in `_devices`, with -1 for none, and a folded card has no row
 * rectangles. The card does not fold itself, open a device or apply an offer; it emits a signal
 * and waits for its setters to be called.
 */
#include "presentation/widgets/my_devices/saved_group_card.h"

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/reachability_texts.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {

constexpr int kRadius = 12;
constexpr int kSide = 16;
// The body starts one pixel below this, after the line that parts it from the header.
constexpr int kHeaderHeight = 64;
constexpr int kChevronPx = 24;
constexpr int kChevronGap = 10;
constexpr int kNamePx = 14;
constexpr int kCountPx = 12;
constexpr int kButtonPx = 32;
constexpr int kButtonIconPx = 20;
// One height for all rows: `rowRect()` multiplies by it, while `_hitAt()` and `paintEvent()`
// divide by it to find a row from a y position.
constexpr int kRowHeight = 58;
// The disc, the glow and the dot share one centre, so these three are diameters that must shrink
// in this order for each to show on the one before.
constexpr int kDiscPx = 26;
constexpr int kDotPx = 10;
constexpr int kGlowPx = 20;
constexpr int kDiscGap = 14;
constexpr int kAddressPx = 12;
constexpr int kStatusPx = 11;
constexpr int kStatusGap = 10;
constexpr int kOfferArrowGap = 5;
constexpr int kOfferButtonPx = 12;
constexpr int kOfferButtonHeight = 28;
constexpr int kOfferButtonPadding = 12;
constexpr int kOfferButtonGap = 12;
// Opacities here run from 0 to 1 and go to `PageColors::withOpacity()`.
constexpr double kOfferFillOpacity = 0.12;
constexpr double kHighlightOpacity = 0.16;
constexpr int kHighlightMs = 2500;
constexpr int kEmptyHeight = 48;
constexpr double kDiscOpacity = 0.15;
constexpr double kHoverOpacity = 0.06;
constexpr double kRowLineOpacity = 0.5;

} // namespace

SavedGroupCard::SavedGroupCard(QString groupId, QString groupName, const PagePalette& palette,
                               QWidget* parent)
    : QWidget(parent)
    , _groupId(std::move(groupId))
    , _groupName(std::move(groupName))
    , _palette(palette) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // neither tint a row nor change the cursor.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _updateHeight();
}

// An open status tooltip keeps its own palette, so it has to be told as well.
void SavedGroupCard::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    if (_statusTip)
        _statusTip->setPagePalette(palette);
    update();
}

void SavedGroupCard::setGroupName(const QString& name) {
    if (name == _groupName)
        return;
    _groupName = name;
    // The name is elided into a fixed space, so a new one changes nothing outside the header.
    update(headerRect());
}

void SavedGroupCard::setController(const MyEquipmentsController* controller) {
    _controller = controller;
    update();
}

// Replaces all rows. A negative `groupSize` means that `devices` is the whole group; any other
// value is the full size that `countLine()` compares with the rows shown.
void SavedGroupCard::setDevices(QList<SavedEquipment> devices, qsizetype groupSize) {
    _devices = std::move(devices);
    _groupSize = groupSize < 0 ? _devices.size() : groupSize;
    // The hover stays on the same row number if that row still exists, whichever device is there
    // now.
    if (_hoveredRow >= _devices.size())
        _hoveredRow = -1;
    // The highlight belongs to a row number, not to a device, so it must not survive a new list. A
    // timer still running then finds -1 and changes nothing.
    _highlightedRow = -1;
    _updateHeight();
    update();
}

// Changes one device in place: the number of rows stays, so the height does too, and only that row
// is repainted. A row out of range is ignored.
void SavedGroupCard::replaceDevice(qsizetype row, const SavedEquipment& device) {
    if (row < 0 || row >= _devices.size())
        return;
    _devices[row] = device;
    if (_expanded)
        update(rowRect(row));
    // The tooltip holds content built earlier, so one that is showing this row is given the new
    // state while it stays open.
    if (row == _statusTipRow && _statusTip && _statusTip->isVisible())
        _statusTip->setContent(_statusContent(row));
}

void SavedGroupCard::setExpanded(bool expanded) {
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    // Rows appear or vanish under a pointer that has not moved; the next mouse move finds the
    // hovered row again.
    _hoveredRow = -1;
    _updateHeight();
    update();
}

QString SavedGroupCard::countLine() const {
    // While a search shows part of the group, how much of it.
    if (_groupSize != _devices.size())
        return QString::number(_devices.size()) + kCountOf + QString::number(_groupSize) + kCountSuffix;
    return QString::number(_devices.size()) + kCountSuffix;
}

// Walks the list from the top and gives the first match, or -1 when the device is not among the
// rows shown.
qsizetype SavedGroupCard::rowOf(const QString& equipmentId) const {
    for (qsizetype row = 0; row < _devices.size(); ++row) {
        if (_devices.at(row).id() == equipmentId)
            return row;
    }
    return -1;
}

// Tints one row for `kHighlightMs`. A second call moves the tint and starts the time anew, and a
// row of -1, as `rowOf()` gives for an unknown id, just clears the old tint.
void SavedGroupCard::highlightRow(qsizetype row) {
    if (!_highlightTimer) {
        _highlightTimer = new QTimer(this);
        _highlightTimer->setSingleShot(true);
        connect(_highlightTimer, &QTimer::timeout, this, [this] {
            // The repaint is asked for before the row is forgotten, since `rowRect(-1)` is empty
            // and the tint would stay on screen.
            update(rowRect(_highlightedRow));
            _highlightedRow = -1;
        });
    }
    // Repaints the row that loses the tint; with none, or with the card folded, the rectangle is
    // empty and nothing is updated.
    update(rowRect(_highlightedRow));
    _highlightedRow = row;
    update(rowRect(row));
    _highlightTimer->start(kHighlightMs);
}

// Looks the device up by id among the controller's address offers. It gives nothing without a
// controller, and the row then has neither the offered address nor its button.
std::optional<AddressOffer> SavedGroupCard::_offerFor(const SavedEquipment& device) const {
    if (!_controller)
        return std::nullopt;
    const auto& offers = _controller->addressOffers().items();
    const auto found = offers.constFind(device.id());
    if (found == offers.cend())
        return std::nullopt;
    return *found;
}

QString SavedGroupCard::rowStatusText(qsizetype row) const {
    if (!_controller || row < 0 || row >= _devices.size())
        return {};
    const SavedEquipment& device = _devices.at(row);
    // The current time is passed in on each call, so the text is worked out anew at every paint
    // and not stored.
    return ReachabilityTexts::rowStatus(_controller->reachabilityHistory(device.id()), device.isOnline(),
                                        _controller->clock().currentMSecsSinceEpoch());
}

// Folded, the header alone: 64. Open with three devices: 64 + 1 + 3 * 58 = 239. Open and empty,
// one line of text takes the place of the rows: 64 + 1 + 48 = 113.
int SavedGroupCard::_contentHeight() const {
    if (!_expanded)
        return kHeaderHeight;
    const int body = _devices.isEmpty() ? kEmptyHeight : int(_devices.size()) * kRowHeight;
    return kHeaderHeight + 1 + body;
}

void SavedGroupCard::_updateHeight() {
    // Rows have no scrolling of their own: the card is as tall as they are, inside the list's.
    setFixedHeight(_contentHeight());
}

QRect SavedGroupCard::headerRect() const {
    return {0, 0, width(), kHeaderHeight};
}

// Set from the right edge and centred in the header: in a card 400 wide it starts at x = 400 - 16
// - 32 = 352 and y = (64 - 32) / 2 = 16.
QRect SavedGroupCard::groupMenuButtonRect() const {
    return {width() - kSide - kButtonPx, (kHeaderHeight - kButtonPx) / 2, kButtonPx, kButtonPx};
}

// The one place that decides whether a row can be seen. The dot, menu and offer rectangles start
// from it and are empty whenever it is, so callers may pass -1.
QRect SavedGroupCard::rowRect(qsizetype row) const {
    if (!_expanded || row < 0 || row >= _devices.size())
        return {};
    // Row 2 starts at 64 + 1 + 2 * 58 = 181.
    return {0, kHeaderHeight + 1 + int(row) * kRowHeight, width(), kRowHeight};
}

// Covers the whole disc, 26 across, and not just the dot of 10 in its middle, which gives the
// hover a larger target.
QRect SavedGroupCard::statusDotRect(qsizetype row) const {
    const QRect r = rowRect(row);
    if (r.isNull())
        return {};
    return {kSide, r.top() + (kRowHeight - kDiscPx) / 2, kDiscPx, kDiscPx};
}

QRect SavedGroupCard::rowMenuButtonRect(qsizetype row) const {
    const QRect r = rowRect(row);
    if (r.isNull())
        return {};
    return {width() - kSide - kButtonPx, r.top() + (kRowHeight - kButtonPx) / 2, kButtonPx, kButtonPx};
}

// Empty without an offer, which `_paintRow()` also uses to tell whether to draw the button. The
// row is checked first, as `_devices.at()` needs a valid one.
QRect SavedGroupCard::offerButtonRect(qsizetype row) const {
    const QRect r = rowRect(row);
    if (r.isNull() || !_offerFor(_devices.at(row)))
        return {};
    // As wide as its label in the font that `_paintRow()` draws it with; the two fonts must stay
    // the same or the text no longer fits its padding.
    const int width =
        QFontMetrics(uiFont(kOfferButtonPx, QFont::DemiBold)).horizontalAdvance(kApplyOfferText) +
        2 * kOfferButtonPadding;
    // Laid out from the right: with the menu button at 352, the offer button ends at 352 - 12 =
    // 340 and grows to the left.
    const int right = rowMenuButtonRect(row).left() - kOfferButtonGap;
    return {right - width, r.top() + (kRowHeight - kOfferButtonHeight) / 2, width, kOfferButtonHeight};
}

// Finds the part under a point, with the smaller parts tested before the row or header they lie
// on. Header parts carry row -1.
SavedGroupCard::Hit SavedGroupCard::_hitAt(const QPoint& point) const {
    if (!rect().contains(point))
        return {};
    if (point.y() < kHeaderHeight)
        return {groupMenuButtonRect().contains(point) ? Target::GroupMenu : Target::Header, -1};
    if (!_expanded || _devices.isEmpty())
        return {};
    // With rows from y = 65, y = 122 gives 57 / 58 = 0 and y = 123 gives 58 / 58 = 1.
    const qsizetype row = (point.y() - kHeaderHeight - 1) / kRowHeight;
    // On the parting line, y = 64, the division above is -1 / 58, which C++ rounds to 0. Without
    // this test the line would count as the first row.
    if (point.y() <= kHeaderHeight || row >= _devices.size())
        return {};
    if (rowMenuButtonRect(row).contains(point))
        return {Target::RowMenu, row};
    return {offerButtonRect(row).contains(point) ? Target::Offer : Target::Row, row};
}

// Plain text for whatever lies under the point. On a dot it gives the status content as text,
// though a hover never gets that far: `event()` shows the status tooltip there instead.
QString SavedGroupCard::toolTipAt(const QPoint& point) const {
    const Hit hit = _hitAt(point);
    switch (hit.target) {
    case Target::GroupMenu:
        return kGroupMenuTip;
    case Target::RowMenu:
        return kRowMenuTip;
    case Target::Row:
        if (statusDotRect(hit.row).contains(point))
            return _statusContent(hit.row).text();
        return {};
    default:
        return {};
    }
}

// Needs a valid row; the callers check it. Without a controller or a history the content is the
// online or offline line alone.
StatusToolTip::Content SavedGroupCard::_statusContent(qsizetype row) const {
    const SavedEquipment& device = _devices.at(row);
    StatusToolTip::Content content{device.isOnline() ? kOnlineTip : kOfflineTip, {}, {}};
    const ReachabilityHistory* history =
        _controller ? _controller->reachabilityHistory(device.id()) : nullptr;
    if (history) {
        // The results keep the order of the history's own indexes.
        for (int i = 0; i < history->size(); ++i)
            content.results.append(history->at(i).online);
        if (const auto lastSeen = history->lastSeenMs())
            content.lastSeen = ReachabilityTexts::lastSeenLine(*lastSeen);
    }
    return content;
}

void SavedGroupCard::showStatusToolTip(qsizetype row, const QPoint& globalPos) {
    if (row < 0 || row >= _devices.size())
        return;
    // Made at the first hover and reused after that, as a child of the card, which deletes it.
    if (!_statusTip)
        _statusTip = new StatusToolTip(this);
    _statusTip->setPagePalette(_palette);
    _statusTip->showContent(_statusContent(row), globalPos);
    // Remembered so that `mouseMoveEvent()` can tell when the pointer leaves this dot and
    // `replaceDevice()` when to refresh the content.
    _statusTipRow = row;
}

void SavedGroupCard::_hideStatusToolTip() {
    if (_statusTip && _statusTip->isVisible())
        _statusTip->hide();
    _statusTipRow = -1;
}

// The tooltip is hidden along with the card, or it could stay on screen with nothing under it.
void SavedGroupCard::hideEvent(QHideEvent* event) {
    _hideStatusToolTip();
    QWidget::hideEvent(event);
}

// Two kinds of tooltip share the card, the status one and Qt's plain one. Each branch hides the
// other kind before it shows its own, so they do not overlap.
bool SavedGroupCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = _hitAt(help->pos());
        if (hit.target == Target::Row && statusDotRect(hit.row).contains(help->pos())) {
            QToolTip::hideText();
            showStatusToolTip(hit.row, help->globalPos());
            return true;
        }
        _hideStatusToolTip();
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Handled even with no text, so that the event does not go on to the base class.
        return true;
    }
    return QWidget::event(event);
}

// Repaints only the row left and the row entered. The early return keeps moves within one row from
// repainting anything.
void SavedGroupCard::_setHoveredRow(qsizetype row) {
    if (row == _hoveredRow)
        return;
    const QRect before = rowRect(_hoveredRow);
    _hoveredRow = row;
    if (!before.isNull())
        update(before);
    if (row >= 0)
        update(rowRect(row));
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SavedGroupCard::mouseMoveEvent(QMouseEvent* event) {
    const Hit hit = _hitAt(event->position().toPoint());
    // Moving about on the same dot keeps the tooltip; any point off it hides it at once.
    if (_statusTipRow >= 0 && !statusDotRect(_statusTipRow).contains(event->position().toPoint()))
        _hideStatusToolTip();
    // The buttons on a row count as the row, so its tint does not flicker as the pointer crosses
    // them.
    _setHoveredRow(hit.target == Target::Row || hit.target == Target::RowMenu || hit.target == Target::Offer
                       ? hit.row
                       : -1);
    // Must come after `_setHoveredRow()`, which sets the arrow when the pointer goes from a row to
    // the header.
    if (hit.target == Target::Header || hit.target == Target::GroupMenu)
        setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void SavedGroupCard::leaveEvent(QEvent* event) {
    _setHoveredRow(-1);
    _hideStatusToolTip();
    QWidget::leaveEvent(event);
}

// Only notes what was pressed; the click is decided on release.
void SavedGroupCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _pressed = _hitAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void SavedGroupCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The press is cleared whatever follows, so it cannot pair up with a later release.
    const Hit pressed = std::exchange(_pressed, Hit{});
    const Hit hit = _hitAt(event->position().toPoint());
    // Pressed on one thing and let go on another: no click.
    if (hit.target != pressed.target || hit.row != pressed.row)
        return;
    switch (hit.target) {
    case Target::Header:
        // Only asks: `_expanded` changes when `setExpanded()` is called.
        emit toggleRequested(_groupId);
        break;
    case Target::GroupMenu:
        openGroupMenu();
        break;
    case Target::RowMenu:
        openDeviceMenu(hit.row);
        break;
    case Target::Offer:
        emit applyAddressOfferRequested(_devices.at(hit.row).id());
        break;
    case Target::Row:
        emit openDeviceRequested(_devices.at(hit.row));
        break;
    case Target::None:
        break;
    }
}

void SavedGroupCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel line lies on whole pixels and is neither blurred
    // nor cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(_palette.line, 1));
    painter.setBrush(_palette.surface);
    painter.drawRoundedRect(box, kRadius, kRadius);

    const QRect dirty = event->rect();
    if (dirty.intersects(headerRect()))
        _paintHeader(painter);
    if (!_expanded)
        return;
    painter.fillRect(QRect(1, kHeaderHeight, width() - 2, 1), _palette.line);
    if (_devices.isEmpty()) {
        painter.setFont(uiFont(kCountPx));
        painter.setPen(_palette.subtext);
        painter.drawText(QRect(kSide, kHeaderHeight + 1, width() - 2 * kSide, kEmptyHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, kNoDevices);
        return;
    }
    // Only the rows under the dirty area: a long group in a scrolled list paints a screenful.
    const int firstTop = kHeaderHeight + 1;
    // For a dirty area from y = 200 to 300, first is 135 / 58 = 2 and last is 235 / 58 = 4. The
    // bounds cover an area that starts in the header or reaches past the last row.
    const qsizetype first = std::max<qsizetype>(0, (dirty.top() - firstTop) / kRowHeight);
    const qsizetype last = std::min<qsizetype>(_devices.size() - 1, (dirty.bottom() - firstTop) / kRowHeight);
    for (qsizetype row = first; row <= last; ++row)
        _paintRow(painter, row);
}

void SavedGroupCard::_paintHeader(QPainter& painter) {
    const QRectF chevron(kSide, (kHeaderHeight - kChevronPx) / 2.0, kChevronPx, kChevronPx);
    paintMaterialIcon(painter, chevron, _expanded ? u"expand_more" : u"chevron_right", _palette.subtext);

    const int textX = kSide + kChevronPx + kChevronGap;
    // What is left between the chevron and the menu button, less 8 of air: 352 - 8 - 50 = 294 in a
    // card 400 wide. A longer name is elided.
    const int textWidth = groupMenuButtonRect().left() - 8 - textX;
    const QFont nameFont = uiFont(kNamePx, QFont::Bold);
    const QFont countFont = uiFont(kCountPx);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics countMetrics(countFont);
    // Name and count are centred as one block, by the real heights of their fonts.
    const int top = (kHeaderHeight - nameMetrics.height() - countMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(_palette.text);
    painter.drawText(QRect(textX, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(_groupName, Qt::ElideRight, textWidth));
    painter.setFont(countFont);
    painter.setPen(_palette.subtext);
    painter.drawText(QRect(textX, top + nameMetrics.height(), textWidth, countMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, countLine());

    const QRect dots = groupMenuButtonRect();
    // The icon is smaller than the area that takes the click: (32 - 20) / 2 = 6 free on each side.
    const int inset = (kButtonPx - kButtonIconPx) / 2;
    paintMaterialIcon(painter, QRectF(dots.adjusted(inset, inset, -inset, -inset)), u"more_horiz",
                      _palette.subtext);
}

void SavedGroupCard::_paintRow(QPainter& painter, qsizetype row) {
    ++_paintedRows;
    const SavedEquipment& device = _devices.at(row);
    const QRect r = rowRect(row);
    // The highlight wins over the hover, so a device that was asked for stays marked under the
    // pointer. Both tints stop one pixel short of the sides to leave the card's border clear.
    if (row == _highlightedRow)
        painter.fillRect(r.adjusted(1, 0, -1, 0),
                         PageColors::withOpacity(PageColors::kAccent, kHighlightOpacity));
    else if (row == _hoveredRow)
        painter.fillRect(r.adjusted(1, 0, -1, 0),
                         PageColors::withOpacity(PageColors::kAccent, kHoverOpacity));
    // The first row has no line of its own, as the one below the header is already there.
    if (row > 0)
        painter.fillRect(QRect(1, r.top(), width() - 2, 1),
                         PageColors::withOpacity(_palette.line, kRowLineOpacity));

    const QColor status = device.isOnline() ? PageColors::kAccent : PageColors::kOfflineGrey;
    const QRectF disc(statusDotRect(row));
    // Disc, glow and dot are painted from the largest to the smallest, each over the last, and
    // with no pen, which would outline them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageColors::withOpacity(status, kDiscOpacity));
    painter.drawEllipse(disc);
    // The glow: the status colour fading out around the dot.
    QRadialGradient glow(disc.center(), kGlowPx / 2.0);
    glow.setColorAt(0.0, PageColors::withOpacity(status, 0.6));
    glow.setColorAt(1.0, PageColors::withOpacity(status, 0.0));
    painter.setBrush(glow);
    painter.drawEllipse(disc.center(), kGlowPx / 2.0, kGlowPx / 2.0);
    painter.setBrush(status);
    painter.drawEllipse(disc.center(), kDotPx / 2.0, kDotPx / 2.0);

    const std::optional<AddressOffer> offer = _offerFor(device);
    const QRect offerButton = offerButtonRect(row);
    const int textX = kSide + kDiscPx + kDiscGap;
    // The text ends before the offer button if there is one, otherwise before the menu button.
    const int textRight = (offerButton.isNull() ? rowMenuButtonRect(row).left() : offerButton.left()) - 8;
    const int textWidth = textRight - textX;
    const QFont nameFont = uiFont(kNamePx, QFont::Bold);
    const QFont addressFont = monospaceFont(kAddressPx);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics addressMetrics(addressFont);
    const int top = r.top() + (kRowHeight - nameMetrics.height() - addressMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(_palette.text);
    painter.drawText(QRect(textX, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(device.customName(), Qt::ElideRight, textWidth));

    // The address line: the saved address, what the latest tests found, and the address that a
    // scan found the device at instead, each after the other while there is room.
    const QRect line(textX, top + nameMetrics.height(), textWidth, addressMetrics.height());
    int x = line.left();
    const auto drawPiece = [&](const QString& text, const QFont& font, const QColor& color,
                               int gap = kStatusGap) {
        const QFontMetrics metrics(font);
        // `QRect::right()` is the last pixel inside, hence the + 1. In a line from 56 that is 288
        // wide, a first piece of 100 moves x to 56 + 100 + 10 = 166 and leaves 344 - 166 = 178.
        const int room = line.right() + 1 - x;
        // An empty piece takes no gap either, so a row without a status text leaves no hole before
        // the offer.
        if (room <= 0 || text.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(color);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        painter.drawText(QRect(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += metrics.horizontalAdvance(shown) + gap;
    };
    drawPiece(device.ip() + kPortJoin + device.porta(), addressFont, _palette.subtext);
    drawPiece(rowStatusText(row), uiFont(kStatusPx), _palette.subtext);
    if (offer) {
        // The arrow has a smaller gap after it, which ties it to the address that follows.
        drawPiece(kOfferArrow, uiFont(kAddressPx + 2, QFont::Bold), PageColors::kOrangeAccent,
                  kOfferArrowGap);
        drawPiece(offer->ip + kPortJoin + offer->porta, monospaceFont(kAddressPx, QFont::Bold),
                  PageColors::kOrangeAccent);
    }

    // Same condition as the hit test, so the button is drawn exactly where it can be clicked.
    if (!offerButton.isNull()) {
        painter.setPen(QPen(PageColors::kOrangeAccent, 1));
        painter.setBrush(PageColors::withOpacity(PageColors::kOrangeAccent, kOfferFillOpacity));
        painter.drawRoundedRect(QRectF(offerButton).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setFont(uiFont(kOfferButtonPx, QFont::DemiBold));
        painter.setPen(PageColors::kOrangeAccent);
        painter.drawText(offerButton, Qt::AlignCenter, kApplyOfferText);
    }

    const QRect dots = rowMenuButtonRect(row);
    const int inset = (kButtonPx - kButtonIconPx) / 2;
    paintMaterialIcon(painter, QRectF(dots.adjusted(inset, inset, -inset, -inset)), u"more_vert",
                      _palette.subtext);
}
