#include "presentation/widgets/common/material_icons.h"

#include "presentation/widgets/common/icon_font.h"

#include <QFontMetrics>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How much of the colour a disabled icon keeps.
constexpr float kDisabledOpacity = 0.38f;

class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPainter paint, QColor color, int size, QString name)
        : _paint(std::move(paint))
        , _color(color)
        , _size(size)
        , _name(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * kDisabledOpacity);
        _paint(*painter, QRectF(rect), color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon asks for `deviceSize` in device pixels, for a screen of `scale` device pixels per
    // logical one: the icon is drawn at that full resolution, not scaled up from a small one.
    QPixmap scaledPixmap(const QSize& deviceSize, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap(deviceSize);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(deviceSize) / scale).toSize()), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(_paint, _color, _size, _name); }
    QString key() const override { return u"zira_painted_icon"_s; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }
    QString iconName() override { return _name; }

private:
    IconPainter _paint;
    QColor _color;
    int _size;
    QString _name;
};

} // namespace

QFont materialIconFont(int pixelSize) {
    QFont font(materialIconFamily());
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString materialIconText(QStringView name) {
    if (name.isEmpty())
        return {};
    // The page draws the same few names over and over: each is looked up once.
    static QHash<QString, QString> known;
    const QString key = name.toString();
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    QString text;
    const char32_t codepoint = materialIconCodepoint(name);
    // A name in the map whose glyph is missing would draw the font's empty box.
    if (codepoint != 0 && !materialIconFamily().isEmpty() &&
        QFontMetrics(materialIconFont(24)).inFontUcs4(codepoint))
        text = QString::fromUcs4(&codepoint, 1);
    known.insert(key, text);
    return text;
}

bool hasMaterialIcon(QStringView name) {
    return !materialIconText(name).isEmpty();
}

void paintMaterialIcon(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color) {
    const QString text = materialIconText(name);
    if (rect.isEmpty() || text.isEmpty())
        return;
    const int pixelSize = int(std::min(rect.width(), rect.height()));
    if (pixelSize <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    // The font's line is exactly one em with every icon filling it, so centring the line
    // centres the icon.
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QIcon paintedIcon(IconPainter paint, const QColor& color, int size, const QString& name) {
    return QIcon(new PaintedIconEngine(std::move(paint), color, size, name));
}

QIcon materialIcon(QStringView name, const QColor& color, int size) {
    return paintedIcon(
        [name = name.toString()](QPainter& painter, const QRectF& rect, const QColor& tint) {
            paintMaterialIcon(painter, rect, name, tint);
        },
        color, size, name.toString());
}
