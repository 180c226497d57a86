/*
 * Draws the rows of the device list and answers tooltip requests over them. Both jobs go through
 * one layout step, rowGeometry, which cuts a row into column cells and places the name, the tags
 * and the menu dots, so a tag is explained exactly where it is painted. The device, its conflict
 * flag and its saved match are read from the model on each call and not kept. What lasts between
 * calls is the measured fonts, the palette, the focus ring flag and the minimum row width, which
 * is measured from the fonts and so must come after them.
 */
#include "presentation/widgets/discovery/device_table_delegate.h"

#include "core/display_text.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/discovery/discovery_texts.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Text sizes, in the same logical pixels as the rest of the page.
constexpr int kHostPx = 13;
constexpr int kModelPx = 11;
constexpr int kMacPx = 12;
constexpr int kTagTextPx = 11;
constexpr int kBodyPx = 14; // port, plain address and a missing version: the ordinary text size
constexpr int kBadgePx = 11;

// Counted twice in rowHeight, above the host line and below the model line; rowGeometry starts the
// host line at the same distance, so the two must change together.
constexpr int kVerticalPadding = 12;
constexpr int kLineGap = 2;   // between the host and the model line
constexpr int kSeparator = 1; // line under every row but the last
constexpr int kCellMargin = 4;

// Sizes of the warning tags. Paddings, icon and gap add up to 8 + 14 + 4 + 8 = 34 pixels around
// the text, a sum that the minimum width, tagRect and paintTag each work out for themselves.
constexpr int kTagRadius = 6;
constexpr int kTagIconPx = 14;
constexpr int kTagPaddingX = 8;
constexpr int kTagPaddingY = 4;
constexpr int kTagGap = 4;
constexpr double kTagFillOpacity = 0.15;

constexpr int kBadgeRadius = 6;
constexpr int kBadgePaddingX = 8;
constexpr int kBadgePaddingY = 3;
constexpr double kBadgeBorderWidth = 0.8;
constexpr double kBadgeFillOpacity = 0.12;
constexpr double kBadgeBorderOpacity = 0.5;

// The saved tag has its own text size and padding but borrows kBadgeRadius for its corners, so
// changing the badges' radius changes it too.
constexpr int kSavedTagPx = 10;
constexpr int kSavedTagPaddingX = 6;
constexpr int kSavedTagGap = 6;
constexpr double kSavedTagFillOpacity = 0.14;

// The dots are drawn at 20 pixels inside a 32 pixel square, which leaves 6 pixels on each side
// that still count as the button.
constexpr int kMenuIconPx = 20;
constexpr int kMenuButtonPx = 32;
constexpr double kHoverOpacity = 0.06;
constexpr double kSelectedOpacity = 0.16;
constexpr int kSelectedBar = 3;
constexpr double kFocusRingWidth = 2;
constexpr double kFocusRingRadius = 6;

// The divisor for every column share, both when a row is laid out and when its minimum width is
// worked out backwards from a column's need. Summed from the weights, so it follows any change to
// them.
constexpr int kTotalWeight = std::accumulate(DeviceTableDelegate::kColumnWeights.cbegin(),
                                             DeviceTableDelegate::kColumnWeights.cend(), 0);

// The row's device, whether its address is in conflict and which saved devices it is, or
// nullptr for a foreign model.
const Device* deviceOf(const QModelIndex& index, bool& ipConflict, SavedDeviceMatcher::Match& saved) {
    // A proxy model in between would fail this cast, since its indexes name the proxy as their
    // model. On a nullptr result both output arguments keep what the caller put in them.
    const auto* model = qobject_cast<const DeviceTableModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return nullptr;
    ipConflict = model->hasIpConflict(index.row());
    saved = model->savedMatch(index.row());
    // Points at the model's own device, so it is good only until the model changes; callers here
    // use it within one paint or tooltip call.
    return &model->deviceAt(index.row());
}

// The part of a row under a point that has a tooltip, with the tooltip's text.
struct ToolTipHit {
    // Doubles as the region the tooltip stays up in: helpEvent hands it to QToolTip, which hides
    // the text once the pointer leaves it.
    QRect area;
    QString text;
    bool isForeignText = false; // names from the store or a device, never to be read as markup
};

// `cutName` is the whole host name when the row shows it cut short, else empty.
ToolTipHit toolTipHit(const QPoint& point, const DeviceTableDelegate::RowGeometry& geometry,
                      const SavedDeviceMatcher::Match& saved, const QString& cutName = {}) {
    // The first match wins. A row without a given tag has an empty rectangle for it, which
    // contains no point, so no separate test for the tag's presence is needed.
    if (!cutName.isEmpty() && geometry.hostLine.contains(point))
        return {geometry.hostLine, cutName, true};
    if (geometry.savedTag.contains(point))
        return {geometry.savedTag, DeviceTableDelegate::savedToolTip(saved), true};
    if (geometry.macTag.contains(point))
        return {geometry.macTag, DiscoveryTexts::kMacWarningToolTip};
    if (geometry.ipTag.contains(point))
        return {geometry.ipTag, DiscoveryTexts::kIpWarningToolTip};
    if (geometry.menuButton.contains(point))
        return {geometry.menuButton, DiscoveryTexts::kMenuToolTip};
    return {};
}

QRect centredIn(const QRect& cell, int width, int height) {
    // An odd leftover pixel goes to the right or the bottom: a width of 32 in a cell of 45 leaves
    // 13, so 6 on the left and 7 on the right. Something larger than the cell sticks out on both
    // sides instead of being shrunk.
    return QRect(cell.left() + (cell.width() - width) / 2, cell.top() + (cell.height() - height) / 2, width,
                 height);
}

} // namespace

DeviceTableDelegate::DeviceTableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , _hostFont(uiFont(kHostPx, QFont::DemiBold))
    , _modelFont(uiFont(kModelPx))
    , _macFont(monospaceFont(kMacPx))
    , _tagFont(monospaceFont(kTagTextPx, QFont::Bold))
    , _ipFont(monospaceFont(kBodyPx, QFont::Bold))
    , _bodyFont(uiFont(kBodyPx))
    , _badgeFont(uiFont(kBadgePx, QFont::DemiBold))
    , _savedTagFont(uiFont(kSavedTagPx, QFont::Bold)) {
    // Measured in the body because it reads _tagFont, which the initialiser list has to build
    // first. Doing it once lets sizeHint answer without measuring text for each row.
    _minimumRowWidth = _measureMinimumRowWidth();
}

int DeviceTableDelegate::_measureMinimumRowWidth() const {
    // The widest tag of each kind: every MAC address has the same length in the monospace font,
    // and an IPv4 address is at most this long.
    const auto tagWidth = [this](const QString& text) {
        // Has to match tagRect, including the cell margins that tagRect takes off the cell;
        // otherwise a list at its minimum width would show these tags cut short.
        return kTagPaddingX + kTagIconPx + kTagGap + _tagFont.width(text) + kTagPaddingX + 2 * kCellMargin;
    };
    const std::pair<int, int> needs[] = {{MacColumn, tagWidth(u"00:00:00:00:00:00"_s)},
                                         {IpColumn, tagWidth(u"255.255.255.255"_s)},
                                         {MenuColumn, kMenuButtonPx}};
    int columns = 0;
    for (const auto& [column, need] : needs) {
        // One pixel more than the share needs: the columns' edges are rounded down.
        const int weight = kColumnWeights[column];
        // Turns a column's need into the width all columns need together, rounded up. With a
        // weight of 3 in a total of 10, a need of 100 gives (101 * 10 + 2) / 3 = 337, of which
        // that column's share is 101. The largest result wins, as it satisfies the other columns
        // too.
        columns = std::max(columns, ((need + 1) * kTotalWeight + weight - 1) / weight);
    }
    // columnRects takes the side space off both ends before sharing out the width, so it is added
    // back here.
    return columns + 2 * kSideSpace;
}

QString DeviceTableDelegate::savedToolTip(const SavedDeviceMatcher::Match& saved) {
    QStringList lines;
    // One line per saved device that matches. A moved one also tells the address and port it was
    // saved with, as these differ from what the row shows; the others give just their name. An
    // empty list gives an empty text, which helpEvent treats as no tooltip.
    for (const auto& ref : saved.saved)
        lines.append(ref.moved ? ::displayText(ref.name) + u" — salvo com "_s + ::displayText(ref.ip) +
                                     u" · Porta "_s + ::displayText(ref.porta)
                               : ::displayText(ref.name));
    return lines.join(u'\n');
}

int DeviceTableDelegate::MeasuredFont::width(const QString& text) const {
    // Rounded up, so 80.2 becomes 81 and a box of this width is not a fraction too narrow for its
    // text. The cut test in _cutHostName relies on the same rounding as the layout.
    return int(std::ceil(exactMetrics.horizontalAdvance(text)));
}

void DeviceTableDelegate::setPalette(const PagePalette& palette) {
    // Only stores the colours; the view still has to be repainted to show them. No size depends on
    // the palette, so the minimum width stays valid.
    _palette = palette;
}

DeviceTableDelegate::ColumnRects DeviceTableDelegate::columnRects(const QRect& row) {
    ColumnRects columns;
    const int left = row.left() + kSideSpace;
    const int width = std::max(0, row.width() - 2 * kSideSpace);
    // Edges from the running sum of the weights, so the columns meet without gaps or overlap.
    int weightSoFar = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        // Multiplies before dividing, to keep the rounding error below a pixel. Three equal
        // weights over 100 pixels would give edges at 0, 33, 66 and 100, hence widths of 33, 33
        // and 34, with nothing lost at the right end.
        const int start = left + width * weightSoFar / kTotalWeight;
        weightSoFar += kColumnWeights[column];
        const int end = left + width * weightSoFar / kTotalWeight;
        columns[column] = QRect(start, row.top(), end - start, row.height());
    }
    return columns;
}

int DeviceTableDelegate::rowHeight() const {
    // Must add up the same parts that rowGeometry stacks: 27 fixed pixels plus the heights of the
    // two fonts. The separator is counted for the last row too, though it draws none, so rows are
    // equally high.
    return kVerticalPadding + _hostFont.metrics.height() + kLineGap + _modelFont.metrics.height() +
           kVerticalPadding + kSeparator;
}

QRect DeviceTableDelegate::tagRect(const QRect& cell, const QString& text) const {
    const int natural = kTagPaddingX + kTagIconPx + kTagGap + _tagFont.width(text) + kTagPaddingX;
    // In a narrow cell the tag shrinks to leave its margins free, and paintTag then shortens the
    // text to fit. The height ignores the cell and follows the taller of icon and text.
    const int width = std::min(natural, cell.width() - 2 * kCellMargin);
    const int height = std::max(kTagIconPx, _tagFont.metrics.height()) + 2 * kTagPaddingY;
    return centredIn(cell, width, height);
}

QRect DeviceTableDelegate::badgeRect(const QRect& cell, const QString& text) const {
    const int width = std::min(_badgeFont.width(text) + 2 * kBadgePaddingX, cell.width() - 2 * kCellMargin);
    return centredIn(cell, width, _badgeFont.metrics.height() + 2 * kBadgePaddingY);
}

DeviceTableDelegate::RowGeometry
DeviceTableDelegate::rowGeometry(const QRect& rowRect, const Device& device, bool ipConflict,
                                 const SavedDeviceMatcher::Match& saved) const {
    RowGeometry geometry;
    // Everything is placed above the separator line, so centred items are centred in the visible
    // part of the row.
    const QRect content = rowRect.adjusted(0, 0, 0, -kSeparator);
    geometry.columns = columnRects(content);

    const QRect& host = geometry.columns[HostColumn];
    const int top = content.top() + kVerticalPadding;
    geometry.hostLine = QRect(host.left(), top, host.width() - kCellMargin, _hostFont.metrics.height());
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1 before the gap.
    geometry.modelLine = QRect(host.left(), geometry.hostLine.bottom() + 1 + kLineGap,
                               host.width() - kCellMargin, _modelFont.metrics.height());
    if (saved.isSaved()) {
        // Right after the name, which gives up room to it when the cell is narrow.
        const QString text = saved.hasMoved() ? DiscoveryTexts::kMovedTag : DiscoveryTexts::kSavedTag;
        const int width =
            std::min(_savedTagFont.width(text) + 2 * kSavedTagPaddingX, geometry.hostLine.width());
        const int height = _savedTagFont.metrics.height() + 2;
        // The tag takes its width first and the name gets the rest. On a host line of 146 with a
        // tag of 50, the name has 146 - 50 - 6 = 90 pixels: a name of 120 is cut to 90 and the tag
        // starts at 96, while a name of 40 stays whole and the tag starts at 46. With no room for
        // a name, the tag starts at the left edge without a gap.
        const int nameRoom = std::max(0, geometry.hostLine.width() - width - kSavedTagGap);
        const int nameWidth = std::min(_hostFont.width(DeviceTableModel::shownHost(device)), nameRoom);
        geometry.savedTag = QRect(geometry.hostLine.left() + nameWidth + (nameWidth > 0 ? kSavedTagGap : 0),
                                  geometry.hostLine.center().y() - height / 2, width, height);
        // Narrowed last, because the tag's position above is worked out from the full line. From
        // here on, the width tells _cutHostName whether the name was cut.
        geometry.hostLine.setWidth(nameWidth);
    }

    // Left as an empty rectangle when there is nothing to warn about; paint tests its validity to
    // choose between tag and plain text.
    if (device.hasZeroMac())
        geometry.macTag = tagRect(geometry.columns[MacColumn], ::displayText(device.mac()));
    if (ipConflict)
        geometry.ipTag = tagRect(geometry.columns[IpColumn], ::displayText(device.ip()));
    geometry.menuButton = centredIn(geometry.columns[MenuColumn], kMenuButtonPx, kMenuButtonPx);
    return geometry;
}

QString DeviceTableDelegate::toolTipAt(const QPoint& point, const QRect& rowRect, const Device& device,
                                       bool ipConflict, const SavedDeviceMatcher::Match& saved) const {
    const RowGeometry geometry = rowGeometry(rowRect, device, ipConflict, saved);
    return toolTipHit(point, geometry, saved, _cutHostName(device, geometry)).text;
}

QString DeviceTableDelegate::_cutHostName(const Device& device, const RowGeometry& geometry) const {
    const QString name = DeviceTableModel::shownHost(device);
    // Compares against the line after any saved tag took its share, so the same name can be whole
    // in an unsaved row and cut in a saved one. An empty result means that the name fits.
    return _hostFont.width(name) > geometry.hostLine.width() ? name : QString();
}

void DeviceTableDelegate::paintCentredText(QPainter& painter, const QRect& cell, const MeasuredFont& font,
                                           const QColor& color, const QString& text) const {
    const QRect area = cell.adjusted(kCellMargin, 0, -kCellMargin, 0);
    // Font and pen stay changed afterwards. The paint helpers each set their own and depend on
    // paint to restore the painter at the end.
    painter.setFont(font.font);
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                     font.metrics.elidedText(text, Qt::ElideRight, area.width()));
}

void DeviceTableDelegate::paintTag(QPainter& painter, const QRect& tag, const QColor& color, TableIcon icon,
                                   const QString& text) const {
    painter.setPen(QPen(color, 1));
    painter.setBrush(PageColors::withOpacity(color, kTagFillOpacity));
    // Half a pixel in, so the 1 px border lies on whole pixels.
    painter.drawRoundedRect(QRectF(tag).adjusted(0.5, 0.5, -0.5, -0.5), kTagRadius, kTagRadius);

    // Kept as a fraction, so the icon stays exactly centred when the tag's height is odd.
    const double iconTop = tag.top() + (tag.height() - kTagIconPx) / 2.0;
    paintTableIcon(painter, icon, QRectF(tag.left() + kTagPaddingX, iconTop, kTagIconPx, kTagIconPx), color);

    const int textLeft = tag.left() + kTagPaddingX + kTagIconPx + kTagGap;
    // What is left after icon and paddings: a tag 120 wide has 120 - 34 = 86 pixels for text.
    // Clamped at zero for a tag squeezed narrower than its fixed parts.
    const QRect textArea(textLeft, tag.top(), std::max(0, tag.right() + 1 - kTagPaddingX - textLeft),
                         tag.height());
    painter.setFont(_tagFont.font);
    painter.setPen(color);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     _tagFont.metrics.elidedText(text, Qt::ElideRight, textArea.width()));
}

void DeviceTableDelegate::paintBadge(QPainter& painter, const QRect& cell, const QString& value) const {
    // A missing value gets muted plain text, so that a pill marks only a value that is known.
    if (value == kPlaceholder) {
        paintCentredText(painter, cell, _bodyFont, _palette.subtext, value);
        return;
    }
    const QRect pill = badgeRect(cell, value);
    painter.setPen(QPen(PageColors::withOpacity(_palette.accent, kBadgeBorderOpacity), kBadgeBorderWidth));
    painter.setBrush(PageColors::withOpacity(_palette.accent, kBadgeFillOpacity));
    // Half the pen's width, as a stroke is centred on its path; this keeps the whole border inside
    // the pill.
    const double inset = kBadgeBorderWidth / 2;
    painter.drawRoundedRect(QRectF(pill).adjusted(inset, inset, -inset, -inset), kBadgeRadius, kBadgeRadius);
    const QRect textArea = pill.adjusted(kBadgePaddingX, 0, -kBadgePaddingX, 0);
    painter.setFont(_badgeFont.font);
    painter.setPen(_palette.accent);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine,
                     _badgeFont.metrics.elidedText(value, Qt::ElideRight, textArea.width()));
}

void DeviceTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    bool ipConflict = false;
    SavedDeviceMatcher::Match saved;
    const Device* device = deviceOf(index, ipConflict, saved);
    if (!device)
        return;
    const QRect& row = option.rect;
    const RowGeometry geometry = rowGeometry(row, *device, ipConflict, saved);

    // The view paints other rows with the same painter, so the changes below must not leak out.
    // The early return above comes before this call, which keeps save and restore paired.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        // A tint and a bar at the left edge: the bar still tells selected rows apart where the
        // tint is faint, and in either theme.
        painter->fillRect(row, PageColors::withOpacity(_palette.accent, kSelectedOpacity));
        painter->fillRect(QRect(row.left(), row.top(), kSelectedBar, row.height() - kSeparator),
                          _palette.accent);
    }
    // Laid over the selection tint, not in place of it: a selected row under the pointer ends up
    // at 1 - 0.84 * 0.94, about 0.21 opacity.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, PageColors::withOpacity(_palette.accent, kHoverOpacity));
    // Drawn after the tints, which cover the full row height and would otherwise colour the line.
    if (index.row() + 1 < index.model()->rowCount())
        painter->fillRect(QRect(row.left(), row.bottom() + 1 - kSeparator, row.width(), kSeparator),
                          _palette.line);
    if (_focusRingVisible && (option.state & QStyle::State_HasFocus)) {
        // Puts the middle of the 2 pixel stroke 2 pixels in, so its outer edge stays 1 pixel
        // inside the row and clear of the separator.
        const double inset = kFocusRingWidth / 2 + 1;
        painter->setPen(QPen(_palette.accent, kFocusRingWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(
            QRectF(row.adjusted(0, 0, 0, -kSeparator)).adjusted(inset, inset, -inset, -inset),
            kFocusRingRadius, kFocusRingRadius);
    }

    // Host and model, left-aligned. The name is cut with an ellipsis only when its whole width
    // does not fit, measured as it was laid out; a name that fits is drawn whole, with a pixel
    // of slack for the last letter's edge.
    painter->setFont(_hostFont.font);
    painter->setPen(_palette.text);
    const QString hostName = DeviceTableModel::shownHost(*device);
    // Asks the same question as the tooltip does, so the full name is offered exactly when an
    // ellipsis is drawn.
    const bool nameCut = !_cutHostName(*device, geometry).isEmpty();
    painter->drawText(nameCut ? geometry.hostLine : geometry.hostLine.adjusted(0, 0, 1, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      nameCut
                          ? _hostFont.metrics.elidedText(hostName, Qt::ElideRight, geometry.hostLine.width())
                          : hostName);
    if (geometry.savedTag.isValid()) {
        // Moved takes precedence over saved in both colour and label, as in rowGeometry, which
        // measured the tag for that same label.
        const QColor color = saved.hasMoved() ? PageColors::kOrangeAccent : _palette.accent;
        painter->setPen(Qt::NoPen);
        painter->setBrush(PageColors::withOpacity(color, kSavedTagFillOpacity));
        painter->drawRoundedRect(QRectF(geometry.savedTag), kBadgeRadius, kBadgeRadius);
        painter->setFont(_savedTagFont.font);
        painter->setPen(color);
        painter->drawText(geometry.savedTag, Qt::AlignCenter | Qt::TextSingleLine,
                          _savedTagFont.metrics.elidedText(
                              saved.hasMoved() ? DiscoveryTexts::kMovedTag : DiscoveryTexts::kSavedTag,
                              Qt::ElideRight, geometry.savedTag.width() - 2 * kSavedTagPaddingX));
    }
    painter->setFont(_modelFont.font);
    painter->setPen(_palette.subtext);
    painter->drawText(geometry.modelLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      _modelFont.metrics.elidedText(::displayText(device->nomeModelo()), Qt::ElideRight,
                                                    geometry.modelLine.width()));

    const QString mac = ::displayText(device->mac());
    if (geometry.macTag.isValid())
        paintTag(*painter, geometry.macTag, PageColors::kRedAccent, TableIcon::Error, mac);
    else
        paintCentredText(*painter, geometry.columns[MacColumn], _macFont, _palette.subtext, mac);

    const QString ip = ::displayText(device->ip());
    if (geometry.ipTag.isValid())
        paintTag(*painter, geometry.ipTag, PageColors::kOrangeAccent, TableIcon::ShieldQuestion, ip);
    else
        paintCentredText(*painter, geometry.columns[IpColumn], _ipFont, _palette.accent, ip);

    paintCentredText(*painter, geometry.columns[PortColumn], _bodyFont, _palette.text,
                     ::displayText(device->porta()));
    paintBadge(*painter, geometry.columns[FirmwareColumn], ::displayText(device->ziraOs()));
    paintBadge(*painter, geometry.columns[HardwareColumn], ::displayText(device->hardware()));

    paintTableIcon(*painter, TableIcon::MoreVertical,
                   QRectF(centredIn(geometry.menuButton, kMenuIconPx, kMenuIconPx)), _palette.accent);
    painter->restore();
}

QSize DeviceTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The list gives every row its full width, and never less than this.
    return QSize(_minimumRowWidth, rowHeight());
}

bool DeviceTableDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    bool ipConflict = false;
    SavedDeviceMatcher::Match saved;
    const Device* device = deviceOf(index, ipConflict, saved);
    ToolTipHit hit;
    if (device) {
        const RowGeometry geometry = rowGeometry(option.rect, *device, ipConflict, saved);
        hit = toolTipHit(event->pos(), geometry, saved, _cutHostName(*device, geometry));
    }
    // Covers an invalid index, a foreign model and a spot with nothing to explain. The old tooltip
    // is hidden so it does not linger from a neighbouring part, and ignoring the event tells Qt
    // that no tooltip was started; returning true still marks the request as handled.
    if (hit.text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Hidden again as soon as the pointer leaves the tag or the dots. A tooltip label guesses
    // rich text from a leading tag, so foreign text goes in escaped and shows as typed.
    QToolTip::showText(event->globalPos(),
                       hit.isForeignText ? Qt::convertFromPlainText(hit.text, Qt::WhiteSpaceNoWrap)
                                         : hit.text,
                       view->viewport(), hit.area);
    return true;
}
