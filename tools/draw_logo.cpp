// Draws the program's logo: a lightning bolt inside a ring of network nodes, in the accent
// green on a transparent background. The picture in resources/assets/logo.png comes from here;
// run it again after changing the drawing:
//
//     ./build/tools/draw_logo resources/assets/logo.png

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 256;
const QColor kAccent = QColor::fromRgba(0xFF05954D);
constexpr double kRingRadius = 96;
constexpr double kRingWidth = 14;
constexpr double kNodeRadius = 17;
constexpr int kNodeCount = 4;
// Nodes sit on the diagonals, where they leave the bolt's tips a clear path to the ring.
constexpr double kFirstNodeAngle = 45;

void drawRing(QPainter& painter, QPointF centre) {
    painter.setPen(QPen(kAccent, kRingWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, kRingRadius, kRingRadius);
}

void drawNodes(QPainter& painter, QPointF centre) {
    for (int i = 0; i < kNodeCount; ++i) {
        const double angle = (kFirstNodeAngle + 360.0 * i / kNodeCount) * std::numbers::pi / 180.0;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * kRingRadius;
        // A transparent gap around each node, so it reads as a node on the ring and not a bead.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(at, kNodeRadius + 7, kNodeRadius + 7);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(kAccent);
        painter.drawEllipse(at, kNodeRadius, kNodeRadius);
    }
}

void drawBolt(QPainter& painter) {
    // Drawn on the 256 grid: a slanted upper blade, a step to the right, a longer lower blade.
    QPainterPath bolt;
    bolt.moveTo(142, 52);
    bolt.lineTo(84, 140);
    bolt.lineTo(122, 140);
    bolt.lineTo(108, 204);
    bolt.lineTo(174, 110);
    bolt.lineTo(134, 110);
    bolt.lineTo(150, 52);
    bolt.closeSubpath();
    painter.setPen(QPen(kAccent, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kAccent);
    painter.drawPath(bolt);
}

} // namespace

int main(int argc, char* argv[]) {
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"resources/assets/logo.png"_s;

    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(kSide / 2.0, kSide / 2.0);
        drawRing(painter, centre);
        drawNodes(painter, centre);
        drawBolt(painter);
    }
    if (!image.save(output, "PNG")) {
        QTextStream(stderr) << "could not write " << output << '\n';
        return 1;
    }
    return 0;
}
