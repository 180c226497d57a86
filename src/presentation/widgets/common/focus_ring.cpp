/*
 * Follows a control from outside, by filtering its events and those of the host the ring is drawn
 * on. Focus gained from the keyboard places the ring and then shows it; while it is visible, a
 * move or resize of the control or a resize of the host places it again. The filter only watches:
 * events still reach the widgets they were meant for.
 */
#include "presentation/widgets/common/focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace {
constexpr int kGap = 2;
constexpr double kWidth = 2;
} // namespace

FocusRing::FocusRing(QWidget* control, QWidget* host, int radius)
    : QWidget(host)
    , _control(control)
    , _host(host)
    , _radius(radius)
    , _color(Qt::transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
    host->installEventFilter(this);
}

void FocusRing::setColor(const QColor& color) {
    _color = color;
    update();
}

void FocusRing::_place() {
    // The margin is 2 + 2 = 4 px on each side, so a control of 100 by 40 gets a ring widget of 108
    // by 48.
    const int margin = kGap + int(kWidth);
    const QRect control(_control->mapTo(_host, QPoint(0, 0)), _control->size());
    setGeometry(control.adjusted(-margin, -margin, margin, margin));
    raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _host && event->type() == QEvent::Resize && isVisible())
        _place(); // the rows inside may have moved the control
    if (watched == _control) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason) {
                _place();
                show();
            }
            break;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
        // Pressing a control that already has the focus brings no new FocusIn, so the press itself
        // has to hide the ring.
        case QEvent::MouseButtonPress:
            hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                _place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_color, kWidth));
    painter.setBrush(Qt::NoBrush);
    const double inset = kWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _radius + kGap,
                            _radius + kGap);
}
