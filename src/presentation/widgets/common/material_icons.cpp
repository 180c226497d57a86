#include "presentation/widgets/common/material_icons.h"

#include "presentation/app/zira_resources.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How much of the colour a disabled icon keeps.
constexpr float kDisabledOpacity = 0.38f;

// A name the font knows shapes into one glyph, its ligature. Any other comes out as blank
// letters, as "missing" boxes for what is not a lower-case letter, or, worse, as several
// icons: "light mode" is the icons "light" and "mode" side by side.
bool shapesToOneGlyph(const QString& name) {
    // A single letter is one glyph too, a blank one.
    if (name.size() < 2)
        return false;
    QTextLayout layout(name, materialIconFont(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        glyphs += std::count_if(indexes.cbegin(), indexes.cend(), [](quint32 index) { return index != 0; });
        if (indexes.contains(0u))
            return false; // a character the font lacks altogether
    }
    return glyphs == 1;
}

class MaterialIconEngine : public QIconEngine {
public:
    MaterialIconEngine(QString name, QColor color, int size)
        : _name(std::move(name))
        , _color(color)
        , _size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * kDisabledOpacity);
        paintMaterialIcon(*painter, rect, _name, color);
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

    QIconEngine* clone() const override { return new MaterialIconEngine(_name, _color, _size); }
    QString key() const override { return u"material_icon"_s; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }
    QString iconName() override { return _name; }

private:
    QString _name;
    QColor _color;
    int _size;
};

} // namespace

QFont materialIconFont(int pixelSize) {
    QFont font(materialIconFamily());
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool hasMaterialIcon(QStringView ligatureName) {
    if (ligatureName.isEmpty())
        return false;
    // Shaping is the costly part of drawing text, and the page draws the same few names over
    // and over: each name is shaped once.
    static QHash<QString, bool> known;
    const QString name = ligatureName.toString();
    const auto found = known.constFind(name);
    if (found != known.cend())
        return *found;
    const bool result = shapesToOneGlyph(name);
    known.insert(name, result);
    return result;
}

void paintMaterialIcon(QPainter& painter, const QRectF& rect, QStringView ligatureName, const QColor& color) {
    if (rect.isEmpty() || !hasMaterialIcon(ligatureName))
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
    painter.drawText(rect, Qt::AlignCenter, ligatureName.toString());
    painter.restore();
}

QIcon materialIcon(QStringView ligatureName, const QColor& color, int size) {
    return QIcon(new MaterialIconEngine(ligatureName.toString(), color, size));
}
