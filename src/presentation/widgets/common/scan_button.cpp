/*
 * Paints a fixed-size button by hand and switches it between an idle look and a busy one.
 * setScanning drives the change: it enables or disables the button, swaps the accessible name and
 * runs the timer, whose ticks advance the angle that paintEvent turns into an arc. sizeHint and
 * paintEvent lay out from the same constants, so a change to one layout must be matched in the
 * other.
 */
#include "presentation/widgets/common/scan_button.h"

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
const QString kIdleLabel = u"Procurar Dispositivos"_s;
const QString kScanningLabel = u"Escaneando..."_s;
constexpr int kHeight = 48;
constexpr int kRadius = 10;
constexpr int kPaddingX = 20;
constexpr int kIconSize = 20;
constexpr int kSpinnerSize = 18;
constexpr int kSpinnerStroke = 2;
constexpr int kGap = 8;
constexpr int kLabelPx = 13;
constexpr int kSpinnerStepMs = 16;
constexpr int kSpinnerStepDegrees = 8;
constexpr double kDisabledOpacity = 0.55;
} // namespace

ScanButton::ScanButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(kIdleLabel); // the label is painted: a screen reader reads this instead
    _spinnerTimer.setInterval(kSpinnerStepMs);
    QObject::connect(&_spinnerTimer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 ticks, about 720 ms; 352 + 8 wraps to 0.
        _spinnerAngle = (_spinnerAngle + kSpinnerStepDegrees) % 360;
        update();
    });
}

void ScanButton::setScanning(bool scanning) {
    if (scanning == _scanning)
        return;
    _scanning = scanning;
    setEnabled(!scanning);
    setAccessibleName(scanning ? kScanningLabel : kIdleLabel);
    // The angle is not reset, so the next scan's arc goes on from where the last one stopped.
    if (scanning)
        _spinnerTimer.start();
    else
        _spinnerTimer.stop();
    updateGeometry();
    update();
}

QSize ScanButton::sizeHint() const {
    // Both labels are measured and the wider one counts, so the button keeps its width when the
    // state changes.
    const QFontMetrics metrics(uiFont(kLabelPx, QFont::Bold));
    const int label =
        std::max(metrics.horizontalAdvance(kIdleLabel), metrics.horizontalAdvance(kScanningLabel));
    return {kPaddingX + kIconSize + kGap + label + kPaddingX, kHeight};
}

void ScanButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageColors::kAccent);
    painter.drawRoundedRect(rect(), kRadius, kRadius);

    const QString& label = _scanning ? kScanningLabel : kIdleLabel;
    const QFont font = uiFont(kLabelPx, QFont::Bold);
    const int leading = _scanning ? kSpinnerSize : kIconSize;
    const int contentWidth = leading + kGap + QFontMetrics(font).horizontalAdvance(label);
    // The spinner is narrower than the icon, so the content is centred afresh for each state: 18 +
    // 8 + an 80 px label is 106, which in a 168 px button starts at 31.
    const int x = (width() - contentWidth) / 2;
    const QRectF lead(x, (height() - leading) / 2.0, leading, leading);
    if (_scanning) {
        painter.setPen(QPen(Qt::white, kSpinnerStroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const double inset = kSpinnerStroke / 2.0;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the arc clockwise.
        painter.drawArc(lead.adjusted(inset, inset, -inset, -inset), -_spinnerAngle * 16, 270 * 16);
    } else {
        paintMaterialIcon(painter, lead, u"search", Qt::white);
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(int(lead.right()) + kGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
}
