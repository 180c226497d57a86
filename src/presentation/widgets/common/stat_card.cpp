/*
 * Shows a label over a value beside a tinted icon tile, all painted by hand. The value is pulled,
 * not pushed: the card keeps the last text its source returned, and refresh must be called to ask
 * again. sizeHint and paintEvent build the same row from shared constants, so they have to change
 * together.
 */
#include "presentation/widgets/common/stat_card.h"

#include "presentation/theme/page_palette.h"
#include "presentation/widgets/common/accessible_parts.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRadius = 10;
constexpr int kTileRadius = 6;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kIconSize = 20;
constexpr int kTilePadding = 6;
constexpr int kGap = 12;
constexpr int kLabelPx = 11;
constexpr int kValuePx = 16;
constexpr double kTileOpacity = 0.12;
} // namespace

StatCard::StatCard(QString label, std::function<QString()> valueSource, QString iconName, QColor iconColor,
                   Colors colors, QWidget* parent)
    : QWidget(parent)
    , _label(std::move(label))
    , _valueSource(std::move(valueSource))
    , _iconName(std::move(iconName))
    , _iconColor(iconColor)
    , _colors(colors) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installAccessibleParts();
    // The source is called already here, so it must be callable, and whatever it captures ready,
    // before the card is built; an empty std::function would throw.
    _value = _valueSource();
    _nameForReaders();
}

void StatCard::_nameForReaders() {
    // Both are painted: a screen reader reads them here, "Dispositivos Online: 3".
    setAccessibleName(_label + u": "_s + _value);
}

void StatCard::setColors(Colors colors) {
    _colors = colors;
    update();
}

void StatCard::refresh() {
    QString value = _valueSource();
    // An unchanged value stops here, so frequent calls cost no layout or repaint.
    if (value == _value)
        return;
    _value = std::move(value);
    _nameForReaders();
    // The size policy is fixed, so a longer value gets its room only once the layout asks for
    // sizeHint again.
    updateGeometry();
    update();
}

QSize StatCard::sizeHint() const {
    const QFontMetrics label(uiFont(kLabelPx));
    const QFontMetrics value(uiFont(kValuePx, QFont::Bold));
    const int tile = kIconSize + 2 * kTilePadding;
    const int textWidth = std::max(label.horizontalAdvance(_label), value.horizontalAdvance(_value));
    const int textHeight = label.height() + value.height();
    // The taller of tile and text sets the height: a 32 px tile beside 36 px of text gives 10 + 36
    // + 10 = 56.
    return {kPaddingX + tile + kGap + textWidth + kPaddingX,
            kPaddingY + std::max(tile, textHeight) + kPaddingY};
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel, the 1 px outline falls on whole pixels and is not cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(_colors.line, 1));
    painter.setBrush(_colors.surface);
    painter.drawRoundedRect(box, kRadius, kRadius);

    const int tile = kIconSize + 2 * kTilePadding;
    const QRectF tileRect(kPaddingX, (height() - tile) / 2.0, tile, tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageColors::withOpacity(_iconColor, kTileOpacity));
    painter.drawRoundedRect(tileRect, kTileRadius, kTileRadius);
    paintMaterialIcon(painter, tileRect.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding),
                      _iconName, _iconColor);

    const QFont labelFont = uiFont(kLabelPx);
    const QFont valueFont = uiFont(kValuePx, QFont::Bold);
    const QFontMetrics label(labelFont);
    const QFontMetrics value(valueFont);
    // QRectF::right() is the true edge, x plus width: 16 + 32 + 12 puts the text at 60, as
    // sizeHint reckons.
    const int textX = int(tileRect.right()) + kGap;
    // Label and value are centred as one block, with the value starting right where the label's
    // line ends.
    const int top = (height() - label.height() - value.height()) / 2;
    painter.setFont(labelFont);
    painter.setPen(_colors.label);
    painter.drawText(QRect(textX, top, width() - textX, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     _label);
    painter.setFont(valueFont);
    painter.setPen(_colors.value);
    painter.drawText(QRect(textX, top + label.height(), width() - textX, value.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, _value);
}
