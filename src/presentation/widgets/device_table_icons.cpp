/*
 * Maps the table's icon kinds to material icon names and hands them out painted or as a QIcon,
 * both by way of tableIconName, so that the two forms cannot show different pictures.
 */
#include "presentation/widgets/device_table_icons.h"

#include "presentation/widgets/material_icons.h"

using namespace Qt::StringLiterals;

QString tableIconName(TableIcon icon) {
    switch (icon) {
    case TableIcon::Error:
        return u"error"_s;
    case TableIcon::ShieldQuestion:
        return u"gpp_maybe"_s;
    case TableIcon::MoreVertical:
        return u"more_vert"_s;
    case TableIcon::WifiSearch:
        return u"wifi_find"_s;
    case TableIcon::Info:
        return u"info"_s;
    case TableIcon::DomainAdd:
        return u"domain_add"_s;
    case TableIcon::Copy:
        return u"content_copy"_s;
    case TableIcon::Search:
        return u"search"_s;
    case TableIcon::Clear:
        return u"close"_s;
    case TableIcon::Export:
        return u"file_download"_s;
    }
    return {};
}

void paintTableIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color) {
    paintMaterialIcon(painter, box, tableIconName(icon), color);
}

// The colour is chosen per call: a caller whose palette changes asks for a new icon, as
// DeviceSearchField::setPagePalette does.
QIcon tableIcon(TableIcon icon, const QColor& color, int size) {
    return materialIcon(tableIconName(icon), color, size);
}
