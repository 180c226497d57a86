/*
 * Draws the row of column titles and turns clicks on them into sort requests. Painting, hover,
 * click detection and the sort arrow all take their cells from columnRect, so they agree on where
 * a column lies after a resize or a sideways scroll. A click changes nothing here: it only emits
 * sortRequested, and the arrow moves once setSortOrder is called with the new order. The setters
 * store their value and schedule a repaint.
 */
#include "presentation/widgets/discovery/device_table_header.h"

#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_table_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLabelPx = 11;
constexpr int kVerticalPadding = 12;
constexpr int kLine = 1;
constexpr double kLabelOpacity = 0.8;
constexpr double kHoverOpacity = 0.06;
constexpr int kArrowWidth = 8;
constexpr int kArrowHeight = 10;
constexpr int kArrowGap = 4;
constexpr double kArrowStroke = 1.6;
constexpr int kCellMargin = 4;
} // namespace

// The titles stand in the order of DeviceTableDelegate::Column and are looked up by that index, so
// a new or moved column needs the same change here.
const QStringList& DeviceTableHeader::labels() {
    static const QStringList titles{u"HOST"_s,    u"ENDEREÇO MAC"_s, u"ENDEREÇO IP"_s, u"PORTA"_s,
                                    u"ZIRA OS"_s, u"HARDWARE"_s,     u"MAIS"_s};
    return titles;
}

// The menu column and any number outside the enum, such as -1, give None, which the hover and
// click code reads as not sortable.
DeviceSortColumn DeviceTableHeader::sortColumnOf(int column) {
    switch (column) {
    case DeviceTableDelegate::HostColumn:
        return DeviceSortColumn::Host;
    case DeviceTableDelegate::MacColumn:
        return DeviceSortColumn::Mac;
    case DeviceTableDelegate::IpColumn:
        return DeviceSortColumn::Ip;
    case DeviceTableDelegate::PortColumn:
        return DeviceSortColumn::Port;
    case DeviceTableDelegate::FirmwareColumn:
        return DeviceSortColumn::Firmware;
    case DeviceTableDelegate::HardwareColumn:
        return DeviceSortColumn::Hardware;
    default:
        return DeviceSortColumn::None;
    }
}

DeviceTableHeader::DeviceTableHeader(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Set on the widget itself, so that fontMetrics() measures the titles in the font the painter
    // draws them with.
    setFont(uiFont(kLabelPx, QFont::Bold));
    // Without tracking, move events would come only while a button is held, and the hover tint
    // would not follow the pointer.
    setMouseTracking(true);
}

void DeviceTableHeader::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void DeviceTableHeader::setColumnsWidth(int width, int offset) {
    if (width == _columnsWidth && offset == _offset)
        return;
    _columnsWidth = width;
    _offset = offset;
    update();
}

void DeviceTableHeader::setSortOrder(const DeviceSortOrder& order) {
    if (order == _sortOrder)
        return;
    _sortOrder = order;
    update();
}

QSize DeviceTableHeader::sizeHint() const {
    // With text 14 pixels high this gives 12 + 14 + 12 + 1 = 39; the width of 0 leaves the width
    // to the layout.
    return {0, kVerticalPadding + fontMetrics().height() + kVerticalPadding + kLine};
}

QRect DeviceTableHeader::columnRect(int column) const {
    const int columnsWidth = _columnsWidth > 0 ? _columnsWidth : width();
    // Scrolling by 30 starts the cells at x = -30, in step with the rows. The column must be from
    // 0 to 6, as at() throws for anything else.
    return DeviceTableDelegate::columnRects(QRect(-_offset, 0, columnsWidth, height() - kLine)).at(column);
}

// Gives -1 for a point in no cell, such as one on the line below the titles.
int DeviceTableHeader::_columnAt(const QPoint& point) const {
    for (int column = 0; column < DeviceTableDelegate::kColumnCount; ++column) {
        if (columnRect(column).contains(point))
            return column;
    }
    return -1;
}

QString DeviceTableHeader::_shownLabel(int column, int room) const {
    // A narrow sorted column can leave negative room: a cell of 30 less the 32 kept for the arrow
    // is -2, taken as 0.
    return fontMetrics().elidedText(labels().at(column), Qt::ElideRight, std::max(0, room));
}

QRect DeviceTableHeader::sortArrowRect() const {
    if (!_sortOrder.isActive())
        return {};
    for (int column = 0; column < DeviceTableDelegate::kColumnCount; ++column) {
        if (sortColumnOf(column) != _sortOrder.column)
            continue;
        // The arrow's space is taken from both sides because the title is centred: a cell of 120
        // leaves 120 - 2 * (4 + 8 + 4) = 88 for the text.
        const QRect cell = columnRect(column);
        // The title stays centred as it always is; the arrow goes just after it.
        const int room = cell.width() - 2 * (kArrowGap + kArrowWidth + kCellMargin);
        // Measures the title as cut, not the full one, so the arrow follows what is really drawn.
        const int textWidth = fontMetrics().horizontalAdvance(_shownLabel(column, room));
        // Half the text is rounded up, so 51 pixels count as 26 and the gap is not eaten by an odd
        // width.
        const int left = cell.center().x() + (textWidth + 1) / 2 + kArrowGap;
        return QRect(left, cell.center().y() - kArrowHeight / 2, kArrowWidth, kArrowHeight);
    }
    return {};
}

void DeviceTableHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect band(0, 0, width(), height() - kLine);
    painter.fillRect(band, _palette.band);
    // bottom() is the last row inside the band, so one further is the row left free for the line.
    painter.fillRect(QRect(0, band.bottom() + 1, width(), kLine), _palette.line);

    // Filled before the titles are drawn, so the tint lies under the text.
    if (_hoveredColumn >= 0 && sortColumnOf(_hoveredColumn) != DeviceSortColumn::None)
        painter.fillRect(columnRect(_hoveredColumn), PageColors::withOpacity(_palette.text, kHoverOpacity));

    painter.setPen(PageColors::withOpacity(_palette.text, kLabelOpacity));
    for (int column = 0; column < DeviceTableDelegate::kColumnCount; ++column) {
        const QRect cell = columnRect(column);
        const bool sorted = _sortOrder.isActive() && sortColumnOf(column) == _sortOrder.column;
        // Must stay equal to the room in sortArrowRect, or the arrow would be placed for a title
        // cut differently.
        const int room = sorted ? cell.width() - 2 * (kArrowGap + kArrowWidth + kCellMargin) : cell.width();
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, _shownLabel(column, room));
    }

    const QRect arrow = sortArrowRect();
    if (arrow.isEmpty())
        return;
    // An arrow pointing up for ascending, down for descending, in the accent of both themes.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_palette.accent, kArrowStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF box = QRectF(arrow).adjusted(0.5, 0.5, -0.5, -0.5);
    const double middle = box.center().x();
    const double tip = _sortOrder.descending ? box.bottom() : box.top();
    const double tail = _sortOrder.descending ? box.top() : box.bottom();
    // The arms reach half the box width back from the tip, which slants them at 45 degrees; y
    // grows downwards, so an upward arrow adds it.
    const double head = _sortOrder.descending ? tip - box.width() / 2 : tip + box.width() / 2;
    QPainterPath path;
    path.moveTo(middle, tail);
    path.lineTo(middle, tip);
    path.moveTo(box.left(), head);
    path.lineTo(middle, tip);
    path.lineTo(box.right(), head);
    painter.drawPath(path);
}

void DeviceTableHeader::mouseMoveEvent(QMouseEvent* event) {
    const int column = _columnAt(event->position().toPoint());
    // Moves within one cell change neither cursor nor tint, so they cause no repaint.
    if (column != _hoveredColumn) {
        _hoveredColumn = column;
        const bool sortable = column >= 0 && sortColumnOf(column) != DeviceSortColumn::None;
        setCursor(sortable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void DeviceTableHeader::mousePressEvent(QMouseEvent* event) {
    // Pressing another button stores -1, which also cancels a left click in progress.
    _pressedColumn = event->button() == Qt::LeftButton ? _columnAt(event->position().toPoint()) : -1;
    event->accept();
}

void DeviceTableHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before any return, so one press can lead to at most one request.
    const int pressed = std::exchange(_pressedColumn, -1);
    // Releasing over another column, or outside, drops the click.
    if (event->button() != Qt::LeftButton || pressed < 0 || _columnAt(event->position().toPoint()) != pressed)
        return;
    const DeviceSortColumn column = sortColumnOf(pressed);
    if (column != DeviceSortColumn::None)
        emit sortRequested(column);
}

void DeviceTableHeader::leaveEvent(QEvent* event) {
    // No move event arrives once the pointer is outside, so the tint has to be removed here.
    if (_hoveredColumn >= 0) {
        _hoveredColumn = -1;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(event);
}
