#include "presentation/widgets/discovery/device_table_icons.h"

#include "presentation/widgets/common/material_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How much of the colour a disabled icon keeps, as for the font's icons.
constexpr double kDisabledOpacity = 0.38;

// The icon font has no glyph for these two: they are drawn here, with two-unit strokes on
// Material's 24-unit grid, so that they sit beside the font's icons.
bool isDrawnHere(TableIcon icon) {
    return icon == TableIcon::Copy || icon == TableIcon::Clear;
}

void paintDrawnIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color) {
    const double side = std::min(box.width(), box.height());
    const double unit = side / 24.0;
    const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
    const auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    if (icon == TableIcon::Copy) {
        // A sheet, and the corner of the one it was copied from behind it.
        painter.drawRoundedRect(QRectF(at(8, 3), at(19, 17)), unit, unit);
        QPainterPath behind;
        behind.moveTo(at(4, 6));
        behind.lineTo(at(4, 21));
        behind.lineTo(at(16, 21));
        painter.drawPath(behind);
    } else {
        painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(6.5, 6.5), at(17.5, 17.5));
        painter.drawLine(at(17.5, 6.5), at(6.5, 17.5));
    }
    painter.restore();
}

class DrawnIconEngine : public QIconEngine {
public:
    DrawnIconEngine(TableIcon icon, QColor color, int size)
        : _icon(icon)
        , _color(color)
        , _size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(float(color.alphaF() * kDisabledOpacity));
        paintDrawnIcon(*painter, _icon, rect, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& deviceSize, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap(deviceSize);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(deviceSize) / scale).toSize()), mode, state);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QIconEngine* clone() const override { return new DrawnIconEngine(_icon, _color, _size); }
    QString key() const override { return u"zira_drawn_icon"_s; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }

private:
    TableIcon _icon;
    QColor _color;
    int _size;
};

} // namespace

QString tableIconName(TableIcon icon) {
    switch (icon) {
    case TableIcon::Error:
        return u"error"_s;
    case TableIcon::ShieldQuestion:
        return u"shield_question"_s;
    case TableIcon::MoreVertical:
        return u"more_vert"_s;
    case TableIcon::WifiSearch:
        return u"wifi_find"_s;
    case TableIcon::Info:
        return u"info"_s;
    case TableIcon::DomainAdd:
        return u"domain_add"_s;
    case TableIcon::Copy:
        return {}; // drawn here
    case TableIcon::Search:
        return u"search"_s;
    case TableIcon::Clear:
        return {}; // drawn here
    case TableIcon::Export:
        return u"file_download"_s;
    case TableIcon::ShowSaved:
        return u"search"_s;
    }
    return {};
}

void paintTableIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color) {
    if (isDrawnHere(icon))
        paintDrawnIcon(painter, icon, box, color);
    else
        paintMaterialIcon(painter, box, tableIconName(icon), color);
}

QIcon tableIcon(TableIcon icon, const QColor& color, int size) {
    if (isDrawnHere(icon))
        return QIcon(new DrawnIconEngine(icon, color, size));
    return materialIcon(tableIconName(icon), color, size);
}
