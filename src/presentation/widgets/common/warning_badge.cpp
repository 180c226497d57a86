/*
 * Shows a warning as an icon with two lines of text and takes its size from that text. setCount
 * rebuilds the count line, from which sizeHint derives the width and paintEvent draws the lower
 * line, so both have to use the same fonts and paddings for the text to fit. The size policy is
 * fixed, so a changed line reaches the layout through updateGeometry.
 */
#include "presentation/widgets/common/warning_badge.h"

#include "presentation/theme/page_palette.h"
#include "presentation/widgets/common/accessible_parts.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int kHeight = 48;
constexpr int kRadius = 10;
constexpr int kPaddingX = 12;
constexpr int kIconSize = 20;
constexpr int kGap = 10;
constexpr int kCaptionPx = 10;
constexpr int kCountPx = 13;
constexpr double kBorderOpacity = 0.5;
} // namespace

WarningBadge::WarningBadge(QString iconName, QColor warningColor, QString caption, QWidget* parent)
    : QWidget(parent)
    , _iconName(std::move(iconName))
    , _warningColor(warningColor)
    , _caption(std::move(caption)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden explicitly, so that showing the parent does not bring up a badge that has no count
    // yet.
    setVisible(false);
    installAccessibleParts();
    setAccessibleName(_caption);
}

void WarningBadge::setColors(QColor surface, QColor text) {
    _surface = surface;
    _text = text;
    update();
}

// A zero is written into the count line before the badge hides, so countLine() then starts with
// "0". A negative count hides it too.
void WarningBadge::setCount(int count, const QString& suffix) {
    const QString line = QString::number(count) + suffix;
    if (line != _countLine) {
        _countLine = line;
        // Both lines are painted: a screen reader reads them here, "Conflito: 2 Conflito(s) de IP".
        setAccessibleName(_caption + u": "_s + _countLine);
        updateGeometry();
        update();
    }
    setVisible(count > 0);
}

QSize WarningBadge::sizeHint() const {
    // The wider line decides: 80 px of text gives 12 + 20 + 10 + 80 + 12 = 134 px.
    const int textWidth = std::max(QFontMetrics(uiFont(kCaptionPx, QFont::Bold)).horizontalAdvance(_caption),
                                   QFontMetrics(uiFont(kCountPx, QFont::Bold)).horizontalAdvance(_countLine));
    return {kPaddingX + kIconSize + kGap + textWidth + kPaddingX, kHeight};
}

void WarningBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PageColors::withOpacity(_warningColor, kBorderOpacity), 1));
    painter.setBrush(_surface);
    // Half a pixel in, so that the 1 px pen, centred on its path, stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    paintMaterialIcon(painter, QRectF(kPaddingX, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
                      _iconName, _warningColor);

    const QFont captionFont = uiFont(kCaptionPx, QFont::Bold);
    const QFont countFont = uiFont(kCountPx, QFont::Bold);
    const int captionHeight = QFontMetrics(captionFont).height();
    const int countHeight = QFontMetrics(countFont).height();
    const int x = kPaddingX + kIconSize + kGap;
    // The lines are centred as one block: heights of 12 and 16 in 48 leave (48 - 28) / 2 = 10
    // above.
    const int top = (height() - captionHeight - countHeight) / 2;
    painter.setFont(captionFont);
    painter.setPen(_warningColor);
    painter.drawText(QRect(x, top, width() - x, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, _caption);
    painter.setFont(countFont);
    painter.setPen(_text);
    painter.drawText(QRect(x, top + captionHeight, width() - x, countHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, _countLine);
}
