#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The icons of the found-devices card, drawn from the embedded icon font. They are all named
// here, so the card's look changes in one place.
enum class TableIcon {
    Error,          // circled exclamation: unconfigured MAC address
    ShieldQuestion, // shield with a question mark: address used by more than one device
    MoreVertical,   // three vertical dots: the row menu
    WifiSearch,     // the empty card
    Info,           // menu entry "Informações"
    DomainAdd,      // menu entry "Adicionar Dispositivo"
    Copy,           // menu entries "Copiar IP", "Copiar MAC", "Copiar linha"
    Search,         // the search field
    Clear,          // emptying the search field
    Export,         // "Exportar Lista"
    ShowSaved,      // menu entry "Ver em Meus Dispositivos": a magnifier, to find it there
};

// The icon's name in the icon font; empty for the icons the font lacks, which are drawn instead.
QString tableIconName(TableIcon icon);

// Draws `icon` as large as fits in `box`, centred, in `color`.
void paintTableIcon(QPainter& painter, TableIcon icon, const QRectF& box, const QColor& color);

// The same for menus and buttons; `size` is its natural size in logical pixels.
QIcon tableIcon(TableIcon icon, const QColor& color, int size);
