/*
 * Supplies the table's icons by two routes, either painted from strokes in this code or taken by
 * name from the icon font. paintTableIcon draws straight onto a painter and tableIcon builds a
 * QIcon, and both ask isDrawnHere first, so the empty names of the drawn icons do not reach the
 * font.
 */
#include "presentation/widgets/discovery/device_table_icons.h"

#include "presentation/widgets/common/material_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The icon font has no glyph for these two: they are drawn here, with two-unit strokes on
// Material's 24-unit grid, so that they sit beside the font's icons.
bool isDrawnHere(TableIcon icon) {
    // An icon added here also needs its own branch in paintDrawnIcon, which draws the cross for
    // everything but Copy.
    return icon == TableIcon::Copy || icon == TableIcon::Clear;
}

void paintDrawnIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color) {
    // Uses the largest square centred in the box, so the icon is not stretched: a 48 by 24 box
    // gives a side of 24, a unit of 1 and an origin 12 to the right.
    const double side = std::min(box.width(), box.height());
    const double unit = side / 24.0;
    const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
    const auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    // Paired with restore() below, so the caller's pen, brush and render hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    if (icon == TableIcon::Copy) {
        // A sheet, and the corner of the one it was copied from behind it.
        painter.drawRoundedRect(QRectF(at(8, 3), at(19, 17)), unit, unit);
        // One path rather than two lines, so the corner at (4, 21) gets the pen's mitre join.
        QPainterPath behind;
        behind.moveTo(at(4, 6));
        behind.lineTo(at(4, 21));
        behind.lineTo(at(16, 21));
        painter.drawPath(behind);
    } else {
        // Replaces the flat-capped pen to round the ends of the cross, whose strokes meet at 12,
        // the middle of the grid.
        painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(6.5, 6.5), at(17.5, 17.5));
        painter.drawLine(at(17.5, 6.5), at(6.5, 17.5));
    }
    painter.restore();
}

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
    // Shares its glyph with Search, so the two look alike.
    case TableIcon::ShowSaved:
        return u"search"_s;
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

void paintTableIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color) {
    if (isDrawnHere(icon))
        paintDrawnIcon(painter, icon, box, color);
    else
        paintMaterialIcon(painter, box, tableIconName(icon), color);
}

QIcon tableIcon(TableIcon icon, const QColor& color, int size) {
    // The lambda holds the icon by value, so it does not depend on this call's parameters if it is
    // run later.
    if (isDrawnHere(icon))
        return paintedIcon([icon](QPainter& painter, const QRectF& rect,
                                  const QColor& tint) { paintDrawnIcon(painter, icon, rect, tint); },
                           color, size);
    return materialIcon(tableIconName(icon), color, size);
}
