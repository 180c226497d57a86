// Draws the program's logo: a lightning bolt inside a ring of network nodes, in the accent
// green on a transparent background. Every picture of it in resources/ comes from here, each
// drawn at its own size rather than scaled from another: the 256 px logo, the header's logo at
// 1x and 2x (so that nothing is scaled at start and it stays sharp at 125-200 %), and the
// Windows icon with the sizes the shell asks for. Run it again after changing the drawing:
//
//     ./build/tools/draw_logo resources

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The grid the drawing is made on; every size is this drawing scaled before it is painted.
constexpr int kSide = 256;
// The header shows the logo at 30 x 30 logical pixels (PageHeader).
constexpr int kHeaderSide = 30;
// What Windows asks an .ico for: the small and large icons at 100-250 %, the Start menu and
// Explorer's views.
constexpr int kIconSides[] = {16, 20, 24, 32, 40, 48, 64, 256};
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

QImage drawLogo(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(side) / kSide, double(side) / kSide);
    const QPointF centre(kSide / 2.0, kSide / 2.0);
    drawRing(painter, centre);
    drawNodes(painter, centre);
    drawBolt(painter);
    return image;
}

void putLe16(QByteArray& out, int value) {
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void putLe32(QByteArray& out, qint64 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// One image of an .ico as the shell reads it everywhere: a 32-bit bottom-up DIB with its AND
// mask, except at 256 px, where a PNG keeps the file small.
QByteArray iconImageData(const QImage& drawn) {
    if (drawn.width() >= 256) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawn.save(&buffer, "PNG");
        return png;
    }
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int side = image.width();
    QByteArray dib;
    putLe32(dib, 40); // BITMAPINFOHEADER
    putLe32(dib, side);
    putLe32(dib, qint64(2) * side); // the colour rows and the mask rows
    putLe16(dib, 1);
    putLe16(dib, 32);
    putLe32(dib, 0); // BI_RGB
    putLe32(dib, 0);
    putLe32(dib, 0);
    putLe32(dib, 0);
    putLe32(dib, 0);
    putLe32(dib, 0);
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            dib.append(char(qBlue(row[x]))).append(char(qGreen(row[x]))).append(char(qRed(row[x])));
            dib.append(char(qAlpha(row[x])));
        }
    }
    // The mask is ignored where there is alpha, but must be there: all zero, rows padded to 32 bits.
    const int maskRowBytes = ((side + 31) / 32) * 4;
    dib.append(QByteArray(qsizetype(maskRowBytes) * side, '\0'));
    return dib;
}

QByteArray iconFile(const std::vector<QImage>& images) {
    QByteArray header;
    putLe16(header, 0);
    putLe16(header, 1); // an icon, not a cursor
    putLe16(header, int(images.size()));
    QByteArray data;
    qint64 offset = 6 + 16 * qint64(images.size());
    for (const QImage& image : images) {
        const QByteArray bytes = iconImageData(image);
        const int side = image.width();
        header.append(char(side >= 256 ? 0 : side)).append(char(side >= 256 ? 0 : side)); // 0 means 256
        header.append(char(0)).append(char(0)); // no palette, reserved
        putLe16(header, 1);                     // planes
        putLe16(header, 32);                    // bits per pixel
        putLe32(header, bytes.size());
        putLe32(header, offset);
        offset += bytes.size();
        data += bytes;
    }
    return header + data;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    QTextStream(stderr) << "could not write " << path << '\n';
    return false;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    const QString resources = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"resources"_s;

    std::vector<QImage> iconImages;
    for (const int side : kIconSides)
        iconImages.push_back(drawLogo(side));

    const bool written = write(resources + u"/assets/logo.png"_s, png(drawLogo(kSide))) &&
                         write(resources + u"/assets/logo_header.png"_s, png(drawLogo(kHeaderSide))) &&
                         write(resources + u"/assets/logo_header@2x.png"_s, png(drawLogo(2 * kHeaderSide))) &&
                         write(resources + u"/windows/zira_device_discovery.ico"_s, iconFile(iconImages));
    return written ? 0 : 1;
}
