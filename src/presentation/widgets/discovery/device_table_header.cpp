#include "presentation/widgets/discovery/device_table_header.h"

#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLabelPx = 11;
constexpr int kVerticalPadding = 12;
constexpr int kLine = 1;
constexpr double kLabelOpacity = 0.8;
} // namespace

const QStringList& DeviceTableHeader::labels() {
    static const QStringList titles{u"HOST"_s,    u"ENDEREÇO MAC"_s, u"ENDEREÇO IP"_s, u"PORTA"_s,
                                    u"ZIRA OS"_s, u"HARDWARE"_s,     u"MAIS"_s};
    return titles;
}

DeviceTableHeader::DeviceTableHeader(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(uiFont(kLabelPx, QFont::Bold));
}

void DeviceTableHeader::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void DeviceTableHeader::setColumnsWidth(int width) {
    if (width == _columnsWidth)
        return;
    _columnsWidth = width;
    update();
}

QSize DeviceTableHeader::sizeHint() const {
    return {0, kVerticalPadding + fontMetrics().height() + kVerticalPadding + kLine};
}

void DeviceTableHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect band(0, 0, width(), height() - kLine);
    painter.fillRect(band, _palette.band);
    painter.fillRect(QRect(0, band.bottom() + 1, width(), kLine), _palette.line);

    const int columnsWidth = _columnsWidth > 0 ? std::min(_columnsWidth, width()) : width();
    const auto columns = DeviceTableDelegate::columnRects(QRect(0, 0, columnsWidth, band.height()));
    painter.setPen(PageColors::withOpacity(_palette.text, kLabelOpacity));
    for (int column = 0; column < DeviceTableDelegate::kColumnCount; ++column) {
        const QRect& cell = columns[column];
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(labels().at(column), Qt::ElideRight, cell.width()));
    }
}
