/*
 * Draws a three-quarter arc that its own timer turns from construction on; each tick moves the
 * angle and asks for a repaint.
 */
#include "presentation/widgets/common/spinner.h"

#include <QPainter>

namespace {
constexpr int kStepMs = 16;
constexpr int kStepDegrees = 8;
constexpr int kArcDegrees = 270;
} // namespace

Spinner::Spinner(QColor color, QWidget* parent, int size, int stroke)
    : QWidget(parent)
    , _color(color)
    , _stroke(stroke) {
    setFixedSize(size, size);
    _timer.setInterval(kStepMs);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + kStepDegrees) % 360;
        update();
    });
    _timer.start();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_color, _stroke, Qt::SolidLine, Qt::RoundCap));
    const double inset = _stroke / 2.0;
    // Half the stroke is taken off each side, as the pen straddles the path and would be cut at
    // the widget's edge.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -_angle * 16, kArcDegrees * 16);
}
