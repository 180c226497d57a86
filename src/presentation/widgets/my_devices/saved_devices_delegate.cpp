/*
 * Draws saved devices as one card per group, although a group's header and its device rows are
 * separate items. From whichever item is at hand, `cardRect` works out the rectangle of the whole
 * card; `paint` draws that card clipped to the item, so the pieces join into one outline. The
 * rectangle methods answer in the item's coordinates with the same sizes the painting uses in card
 * coordinates, so the two must change together. Offers, reachability and the time come from the
 * controller; without one, rows show neither offer nor status. Elided texts are kept between
 * paints.
 */
#include "presentation/widgets/my_devices/saved_devices_delegate.h"

#include "core/display_text.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/reachability_texts.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {

constexpr int kRadius = 12;
constexpr int kSide = 16;
// These three heights are the class's own constants, so the drawing here and code that reads them
// from the class work with the same values.
constexpr int kHeaderHeight = SavedDevicesDelegate::kHeaderHeight;
constexpr int kRowHeight = SavedDevicesDelegate::kRowHeight;
constexpr int kEmptyHeight = SavedDevicesDelegate::kEmptyHeight;
constexpr int kChevronPx = 24;
constexpr int kChevronGap = 10;
constexpr int kNamePx = 14;
constexpr int kCountPx = 12;
constexpr int kButtonPx = 32;
constexpr int kButtonIconPx = 20;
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
constexpr double kOfferFillOpacity = 0.12;
constexpr double kHighlightOpacity = 0.16;
constexpr double kDiscOpacity = 0.15;
constexpr double kHoverOpacity = 0.06;
constexpr double kRowLineOpacity = 0.5;
constexpr int kFocusWidth = 2;
constexpr int kFocusRadius = 8;

// The gap belongs to the item of the lower group, so the first group has none and no space is left
// after the last one.
int gapAbove(const QModelIndex& group) {
    return group.row() > 0 ? SavedDevicesDelegate::kCardGap : 0;
}

// The height of a group's card: its header, and when open the divider and the rows or the note.
int cardHeight(const SavedDevicesModel::Group& group) {
    if (!group.expanded)
        return kHeaderHeight;
    // An open group with three devices is `kHeaderHeight + 1 + 3 * kRowHeight` high. This has to
    // match what `sizeHint` gives for the group without its gap plus its rows; otherwise the
    // bottom border would not fall on the end of the last item.
    const int body = group.devices.isEmpty() ? kEmptyHeight : int(group.devices.size()) * kRowHeight;
    return kHeaderHeight + 1 + body;
}

// A row's rectangle in its card.
QRect rowInCard(int row, int width) {
    // The 1 is the divider under the header: row 0 starts right below it, and row 2 starts two row
    // heights further down.
    return {0, kHeaderHeight + 1 + row * kRowHeight, width, kRowHeight};
}

QRect rowMenuInCard(int row, int width) {
    // In a card 400 px wide the button starts at 400 - 16 - 32 = 352, which leaves the side margin
    // of 16 to its right.
    return {width - kSide - kButtonPx, rowInCard(row, width).top() + (kRowHeight - kButtonPx) / 2, kButtonPx,
            kButtonPx};
}

} // namespace

// The width of the offer button is measured once from its fixed label, so painting and
// `offerButtonRect` share one value and no row has to measure it again.
SavedDevicesDelegate::SavedDevicesDelegate(const SavedDevicesModel& model, const PagePalette& palette,
                                           QObject* parent)
    : QStyledItemDelegate(parent)
    , _model(model)
    , _palette(palette)
    , _offerButtonWidth(
          QFontMetrics(uiFont(kOfferButtonPx, QFont::DemiBold)).horizontalAdvance(kApplyOfferText) +
          2 * kOfferButtonPadding) {}

// Elided texts do not depend on colours, so the kept ones stay valid. Nothing here asks for a
// repaint; that is left to the caller.
void SavedDevicesDelegate::setPagePalette(const PagePalette& palette) {
    _palette = palette;
}

QSize SavedDevicesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (SavedDevicesModel::isDevice(index))
        return {0, kRowHeight};
    const auto& group = _model.group(index.row());
    // The group's item is its card down to the first row: the gap above it, the header, and
    // while it is open the divider and the note of an empty group.
    const int below = group.expanded ? 1 + (group.devices.isEmpty() ? kEmptyHeight : 0) : 0;
    // The second group of the list, open and with devices, gets `kCardGap + kHeaderHeight + 1`;
    // its rows add their own heights as items of their own.
    return {0, gapAbove(index) + kHeaderHeight + below};
}

QRect SavedDevicesDelegate::cardRect(const QRect& item, const QModelIndex& index) const {
    const int groupRow = SavedDevicesModel::groupOf(index);
    if (groupRow < 0)
        return {};
    const auto& group = _model.group(groupRow);
    // Works back from the item to the top of the card. For row 2 that is the item's top less the
    // header, the divider and two row heights, which may lie far above the visible area; for a
    // group it is the item's top below the gap. This relies on the rows following their header
    // without any spacing.
    const int top = SavedDevicesModel::isDevice(index)
                        ? item.top() - rowInCard(index.row(), item.width()).top()
                        : item.top() + gapAbove(index);
    return {item.left(), top, item.width(), cardHeight(group)};
}

QRect SavedDevicesDelegate::headerRect(const QRect& item, const QModelIndex& index) const {
    // A device row has no header of its own, and the null rectangle returned here also makes
    // `groupMenuButtonRect` return null for it.
    if (SavedDevicesModel::isDevice(index) || !index.isValid())
        return {};
    const QRect card = cardRect(item, index);
    return {card.left(), card.top(), card.width(), kHeaderHeight};
}

QRect SavedDevicesDelegate::groupMenuButtonRect(const QRect& item, const QModelIndex& index) const {
    const QRect header = headerRect(item, index);
    if (header.isNull())
        return {};
    // `QRect::right()` is the last pixel inside the rectangle, so the 1 is needed to reach the
    // edge. `_paintHeader` computes the same square from the card's width.
    return {header.right() + 1 - kSide - kButtonPx, header.top() + (kHeaderHeight - kButtonPx) / 2, kButtonPx,
            kButtonPx};
}

QRect SavedDevicesDelegate::statusDotRect(const QRect& item, const QModelIndex& index) const {
    if (!SavedDevicesModel::isDevice(index))
        return {};
    // Covers the whole tinted disc of 26 px that `_paintRow` draws, not just the 10 px dot in its
    // middle.
    return {item.left() + kSide, item.top() + (kRowHeight - kDiscPx) / 2, kDiscPx, kDiscPx};
}

QRect SavedDevicesDelegate::rowMenuButtonRect(const QRect& item, const QModelIndex& index) const {
    if (!SavedDevicesModel::isDevice(index))
        return {};
    // Takes the button of row 0 in card coordinates and moves it to the item: subtracting the
    // header and the divider cancels the offset that `rowInCard` puts above row 0, so the actual
    // row number is not needed.
    return rowMenuInCard(0, item.width()).translated(item.left(), item.top() - kHeaderHeight - 1);
}

QRect SavedDevicesDelegate::offerButtonRect(const QRect& item, const QModelIndex& index) const {
    const SavedEquipment* device = _model.deviceAt(index);
    // A null rectangle stands for a row without a button, whether the index is no device or the
    // device has no offer.
    if (!device || !offerFor(*device))
        return {};
    // Laid out from the right: with an item 400 px wide starting at 0, the menu begins at 352 and
    // the offer button ends 12 px before it, at 340.
    const int right = rowMenuButtonRect(item, index).left() - kOfferButtonGap;
    return {right - _offerButtonWidth, item.top() + (kRowHeight - kOfferButtonHeight) / 2, _offerButtonWidth,
            kOfferButtonHeight};
}

std::optional<AddressOffer> SavedDevicesDelegate::offerFor(const SavedEquipment& device) const {
    // The controller may be absent; the row is then drawn as if there were no offer.
    if (!_controller)
        return std::nullopt;
    const auto& offers = _controller->addressOffers().items();
    const auto found = offers.constFind(device.id());
    if (found == offers.cend())
        return std::nullopt;
    return *found;
}

QString SavedDevicesDelegate::rowStatusText(const SavedEquipment& device) const {
    if (!_controller)
        return {};
    // The age is worked out afresh at each call from the controller's clock, so an offline row's
    // text can change between two paints without any change to the device.
    return ReachabilityTexts::rowStatus(_controller->reachabilityHistory(device.id()), device.isOnline(),
                                        _controller->clock().currentMSecsSinceEpoch());
}

// Keeps the last elided result per key. The font is not compared, so a key must always go with the
// same font; the letter in front of the id sees to that and keeps the texts of one row from
// replacing each other. The returned reference points into the hash: use it before the next call,
// which may insert an entry and move the others.
const QString& SavedDevicesDelegate::_elide(const QString& key, const QString& text, const QFont& font,
                                            int width) const {
    Elided& kept = _elided[key];
    // The record's own text is shared, not copied: the same buffer is the same text.
    const bool same = kept.source.size() == text.size() &&
                      (kept.source.constData() == text.constData() || kept.source == text);
    // A null `shown` marks an entry that `operator[]` has just created. Without that test, an
    // empty text at the new entry's default width could pass for a finished result.
    if (same && kept.width == width && !kept.shown.isNull())
        return kept.shown;
    // Only the start of a long text can be shown: measure no more of it than the width holds.
    const qsizetype limit = 2 * qsizetype(std::max(width, 0)) + 64;
    // For a width of 300 px the limit is 664 characters, so a text of thousands costs no more to
    // measure than one of that length.
    const bool cut = text.size() > limit;
    const QString measured = cut ? text.left(limit) : text;
    QString shown = QFontMetrics(font).elidedText(measured, Qt::ElideRight, width);
    // The shortened text fitted whole, so `elidedText` added no ellipsis; one is put in place of
    // the last character to show that more follows.
    if (cut && shown == measured)
        shown = measured.chopped(1) + QChar(0x2026);
    // An empty but non-null string records that the result was computed and came out empty, so it
    // is not measured again.
    kept = {text, width, shown.isNull() ? u""_s : shown};
    return kept.shown;
}

void SavedDevicesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int groupRow = SavedDevicesModel::groupOf(index);
    // Checked before `cardRect`, which looks the group up in the model.
    if (groupRow < 0 || groupRow >= _model.groupCount())
        return;
    const QRect card = cardRect(option.rect, index);
    QRect piece = option.rect;
    if (!SavedDevicesModel::isDevice(index))
        piece.setTop(card.top()); // the gap above the card stays clear
    painter->save();
    // The clip is in the item's coordinates and so has to be set before the translation.
    // Intersecting keeps a clip the painter already has, and without the clip each item would
    // paint the card's background over its neighbours.
    painter->setClipRect(piece, Qt::IntersectClip);
    // From here on everything is drawn in card coordinates, with (0, 0) at the card's top left
    // corner, even when that corner lies above the item.
    painter->translate(card.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(_palette.line, 1));
    painter->setBrush(_palette.surface);
    // The half pixel puts the middle of the 1 px line on pixel centres, so that antialiasing does
    // not smear it over two pixels.
    painter->drawRoundedRect(QRectF(0, 0, card.width(), card.height()).adjusted(0.5, 0.5, -0.5, -0.5),
                             kRadius, kRadius);
    if (SavedDevicesModel::isDevice(index)) {
        _paintRow(*painter, index, card);
    } else {
        _paintHeader(*painter, index, card.width());
        const auto& group = _model.group(groupRow);
        if (group.expanded) {
            // The divider takes the pixel between the header and the first row, and stops 1 px
            // short of both sides to leave the card's border intact.
            painter->fillRect(QRect(1, kHeaderHeight, card.width() - 2, 1), _palette.line);
            if (group.devices.isEmpty()) {
                painter->setFont(uiFont(kCountPx));
                painter->setPen(_palette.subtext);
                painter->drawText(QRect(kSide, kHeaderHeight + 1, card.width() - 2 * kSide, kEmptyHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, kNoDevices);
            }
        }
    }
    // Drawn last so that the row's tint and lines do not cover the ring, and only while the view
    // reports focus for this item.
    if (index == _keyboardItem && (option.state & QStyle::State_HasFocus))
        _paintFocus(*painter,
                    (SavedDevicesModel::isDevice(index) ? rowInCard(index.row(), card.width())
                                                        : QRect(0, 0, card.width(), kHeaderHeight)));
    painter->restore();
}

void SavedDevicesDelegate::_paintFocus(QPainter& painter, const QRect& area) const {
    // Where the keyboard is: a ring in the accent inside the header or the row.
    painter.setPen(QPen(_palette.accent, kFocusWidth));
    painter.setBrush(Qt::NoBrush);
    // The inset is 4 px to the middle of the 2 px line, so the ring covers the pixels from 3 to 5
    // inside the area.
    const double inset = 3 + kFocusWidth / 2.0;
    painter.drawRoundedRect(QRectF(area).adjusted(inset, inset, -inset, -inset), kFocusRadius, kFocusRadius);
}

void SavedDevicesDelegate::_paintHeader(QPainter& painter, const QModelIndex& index, int width) const {
    const auto& group = _model.group(index.row());
    const QRectF chevron(kSide, (kHeaderHeight - kChevronPx) / 2.0, kChevronPx, kChevronPx);
    paintMaterialIcon(painter, chevron, group.expanded ? u"expand_more" : u"chevron_right", _palette.subtext);

    const QRect dots(width - kSide - kButtonPx, (kHeaderHeight - kButtonPx) / 2, kButtonPx, kButtonPx);
    const int textX = kSide + kChevronPx + kChevronGap;
    // With a card 400 px wide the menu starts at 352 and the text at 50, which leaves 352 - 8 - 50
    // = 294 px for the name and the count.
    const int textWidth = dots.left() - 8 - textX;
    const QFont nameFont = uiFont(kNamePx, QFont::Bold);
    const QFont countFont = uiFont(kCountPx);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics countMetrics(countFont);
    // Centres the name and the count as one block of two lines.
    const int top = (kHeaderHeight - nameMetrics.height() - countMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(_palette.text);
    painter.drawText(QRect(textX, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     _elide(u'g' + group.id, ::displayText(group.name), nameFont, textWidth));
    painter.setFont(countFont);
    painter.setPen(_palette.subtext);
    painter.drawText(QRect(textX, top + nameMetrics.height(), textWidth, countMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, _model.countLine(index.row()));

    const int inset = (kButtonPx - kButtonIconPx) / 2;
    paintMaterialIcon(painter, QRectF(dots.adjusted(inset, inset, -inset, -inset)), u"more_horiz",
                      _palette.subtext);
}

void SavedDevicesDelegate::_paintRow(QPainter& painter, const QModelIndex& index, const QRect& card) const {
    // Counts each call, including one whose index turns out to have no device.
    ++_paintedRows;
    const SavedEquipment* found = _model.deviceAt(index);
    if (!found)
        return;
    const SavedEquipment& device = *found;
    const int row = index.row();
    const int width = card.width();
    const QRect r = rowInCard(row, width);
    // The highlight wins over the hover tint, so the two are not laid on top of each other. An
    // empty id means that no row is highlighted. The fill leaves out 1 px on each side for the
    // card's border.
    if (!_highlighted.isEmpty() && device.id() == _highlighted)
        painter.fillRect(r.adjusted(1, 0, -1, 0),
                         PageColors::withOpacity(PageColors::kAccent, kHighlightOpacity));
    else if (index == _hovered)
        painter.fillRect(r.adjusted(1, 0, -1, 0),
                         PageColors::withOpacity(PageColors::kAccent, kHoverOpacity));
    // Row 0 needs no line of its own, because the divider under the header already separates it.
    if (row > 0)
        painter.fillRect(QRect(1, r.top(), width - 2, 1),
                         PageColors::withOpacity(_palette.line, kRowLineOpacity));

    const QColor status = device.isOnline() ? PageColors::kAccent : PageColors::kOfflineGrey;
    const QRectF disc(QRect(kSide, r.top() + (kRowHeight - kDiscPx) / 2, kDiscPx, kDiscPx));
    // The pen set for the card's border is still active and would outline the disc, the glow and
    // the dot.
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

    const std::optional<AddressOffer> offer = offerFor(device);
    const QRect menu = rowMenuInCard(row, width);
    // The same place as `offerButtonRect`, but in card coordinates; a change to one has to be made
    // in the other, or the button would be drawn away from the area reported for it.
    const QRect offerButton =
        offer ? QRect(menu.left() - kOfferButtonGap - _offerButtonWidth,
                      r.top() + (kRowHeight - kOfferButtonHeight) / 2, _offerButtonWidth, kOfferButtonHeight)
              : QRect();
    const int textX = kSide + kDiscPx + kDiscGap;
    // Both text lines end 8 px before the leftmost button. In a card 400 px wide that is 344
    // without an offer; with an offer button 80 px wide, which starts at 260, it is 252.
    const int textRight = (offerButton.isNull() ? menu.left() : offerButton.left()) - 8;
    const int textWidth = textRight - textX;
    const QFont nameFont = uiFont(kNamePx, QFont::Bold);
    const QFont addressFont = monospaceFont(kAddressPx);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics addressMetrics(addressFont);
    const int top = r.top() + (kRowHeight - nameMetrics.height() - addressMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(_palette.text);
    painter.drawText(QRect(textX, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     _elide(u'n' + device.id(), ::displayText(device.customName()), nameFont, textWidth));

    // The address line: the saved address, what the latest tests found, and the address that a
    // scan found the device at instead, each after the other while there is room.
    const QRect line(textX, top + nameMetrics.height(), textWidth, addressMetrics.height());
    int x = line.left();
    // Draws one piece at `x` and moves `x` past it. With a line from 56 to 344 and an address 100
    // px wide, the next piece starts at 56 + 100 + 10 = 166 and has 178 px of room. An empty text
    // takes no gap, and a piece without room is left out.
    const auto drawPiece = [&](QChar part, const QString& text, const QFont& font, const QColor& color,
                               int gap = kStatusGap) {
        const int room = line.right() + 1 - x;
        if (room <= 0 || text.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(color);
        const QString& shown = _elide(part + device.id(), text, font, room);
        painter.drawText(QRect(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Advances by the elided text as drawn, not by the full one.
        x += QFontMetrics(font).horizontalAdvance(shown) + gap;
    };
    // The order decides what survives in a narrow row: the saved address gets the room first, and
    // the offered address only what is left.
    drawPiece(u'a', shownAddress(device.ip(), device.porta()), addressFont, _palette.subtext);
    drawPiece(u's', rowStatusText(device), uiFont(kStatusPx), _palette.subtext);
    if (offer) {
        drawPiece(u'r', kOfferArrow, uiFont(kAddressPx + 2, QFont::Bold), PageColors::kOrangeAccent,
                  kOfferArrowGap);
        drawPiece(u'o', shownAddress(offer->ip, offer->porta), monospaceFont(kAddressPx, QFont::Bold),
                  PageColors::kOrangeAccent);
    }

    if (!offerButton.isNull()) {
        painter.setPen(QPen(PageColors::kOrangeAccent, 1));
        painter.setBrush(PageColors::withOpacity(PageColors::kOrangeAccent, kOfferFillOpacity));
        painter.drawRoundedRect(QRectF(offerButton).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setFont(uiFont(kOfferButtonPx, QFont::DemiBold));
        painter.setPen(PageColors::kOrangeAccent);
        painter.drawText(offerButton, Qt::AlignCenter, kApplyOfferText);
    }

    // Centres the 20 px icon in the 32 px button, 6 px in from each side.
    const int inset = (kButtonPx - kButtonIconPx) / 2;
    paintMaterialIcon(painter, QRectF(menu.adjusted(inset, inset, -inset, -inset)), u"more_vert",
                      _palette.subtext);
}
