/*
 * Paints one icon of the icon font over a fixed square; the name is set once, while a new colour
 * is stored and shown by the next repaint.
 */
#include "presentation/widgets/common/empty_state_icon.h"

#include "presentation/widgets/common/material_icons.h"

#include <QPainter>

EmptyStateIcon::EmptyStateIcon(QString iconName, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , _iconName(std::move(iconName))
    , _color(color) {
    setFixedSize(size, size);
}

void EmptyStateIcon::setColor(const QColor& color) {
    _color = color;
    update();
}

void EmptyStateIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMaterialIcon(painter, QRectF(rect()), _iconName, _color);
}
