#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QStringView>

#include <functional>

class QPainter;

// Icons from the embedded icon font, a subset of Material Symbols, named as in
// tools/icon_font/icons.txt ("router", "warning", "light_mode", ...). One font instead of an image
// file per icon, in any size and colour.

// The icon font at `pixelSize`, without fallback to other fonts: a name the font does not know
// must not come out as its letters in some other typeface.
QFont materialIconFont(int pixelSize);

// Whether the font has an icon of that name.
bool hasMaterialIcon(QStringView name);

// The text that draws the icon in the icon font: its one character. Empty for an unknown name.
QString materialIconText(QStringView name);

// Draws the icon as large as fits in `rect`, centred, in `color`. An unknown name draws nothing.
void paintMaterialIcon(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);

// Draws an icon as large as fits in the rectangle, centred, in the colour.
using IconPainter = std::function<void(QPainter& painter, const QRectF& rect, const QColor& color)>;

// An icon for buttons and menus drawn by `paint`: at whatever size and pixel density the widget
// asks for, never scaled from a smaller picture; `size` is the size it reports when asked for its
// natural one. Disabled widgets get a paler one. Every icon of the program goes through this.
QIcon paintedIcon(IconPainter paint, const QColor& color, int size, const QString& name = {});

// The font's icon of that name as a painted icon.
QIcon materialIcon(QStringView name, const QColor& color, int size);
