#include "presentation/widgets/common/filter_button.h"

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
const QString kLabel = u"Filtrar"_s;
constexpr int kHeight = 48;
constexpr int kRadius = 10;
constexpr int kPaddingX = 14;
constexpr int kIconSize = 18;
constexpr int kGap = 8;
constexpr int kLabelPx = 13;
constexpr int kPillPx = 10;
constexpr int kPillHeight = 18;
constexpr double kActiveBorder = 1.5;
} // namespace

FilterButton::FilterButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterButton::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void FilterButton::setSelectedCount(int count) {
    if (count == _selectedCount)
        return;
    _selectedCount = count;
    updateGeometry();
    update();
}

QSize FilterButton::sizeHint() const {
    const int content =
        _selectedCount > 0
            ? QFontMetrics(uiFont(kPillPx, QFont::Bold)).horizontalAdvance(QString::number(_selectedCount)) +
                  kPillHeight / 2 * 2
            : QFontMetrics(uiFont(kLabelPx)).horizontalAdvance(kLabel);
    return {kPaddingX + kIconSize + kGap + content + kPaddingX, kHeight};
}

void FilterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = _selectedCount > 0;
    const double border = active ? kActiveBorder : 1.0;
    painter.setPen(QPen(active ? _palette.accent : _palette.line, border));
    painter.setBrush(_palette.surface);
    const double inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);

    const QRectF icon(kPaddingX, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintMaterialIcon(painter, icon, u"filter_alt", active ? _palette.accent : _palette.text);
    const int x = int(icon.right()) + kGap;
    if (!active) {
        painter.setFont(uiFont(kLabelPx));
        painter.setPen(_palette.text);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, kLabel);
        return;
    }
    const QFont pillFont = uiFont(kPillPx, QFont::Bold);
    const QString count = QString::number(_selectedCount);
    const QRectF pill(x, (height() - kPillHeight) / 2.0,
                      QFontMetrics(pillFont).horizontalAdvance(count) + kPillHeight / 2 * 2, kPillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_palette.accent);
    painter.drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    painter.setFont(pillFont);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, count);
}
