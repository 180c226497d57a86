/*
 * Renders icons through `paintMaterialIcon` and `materialIcon` into off-screen images and judges
 * the result by its pixels. Known names must leave centred ink of a fair size, unknown ones must
 * leave the canvas empty, and colour, box, disabled look and pixel density are checked on single
 * icons. The painting tests go through `paintedIcon` for a fresh transparent canvas, and
 * `inkBounds` turns an image into the rectangle that was touched. `initTestCase` has to succeed
 * first, since the drawing depends on the icon font it checks.
 */
#include "presentation/widgets/common/material_icons.h"

#include "presentation/app/zira_resources.h"
#include "presentation/widgets/common/icon_font.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Side of the square canvas in pixels. The tolerances derive from it: 48 / 8 allows a centre 6
// pixels off, and 48 / 2 asks for at least 24 pixels of ink.
constexpr int kCanvas = 48;

QImage paintedIcon(const QString& name, const QColor& color,
                   const QRectF& box = QRectF(0, 0, kCanvas, kCanvas)) {
    QImage image(kCanvas, kCanvas, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so without this fill stray alpha values would count
    // as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMaterialIcon(painter, box, name, color);
    // Ends painting before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect inkBounds(const QImage& image) {
    // Starts as a null rectangle, which a union ignores: the first inked pixel sets the bounds,
    // and an image without ink returns an empty rectangle. Pixels at (3, 5) and (10, 7) give an
    // 8x3 rectangle at (3, 5).
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class MaterialIconsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests and skips them if it fails, so a font that did
    // not load is reported here and not as many blank icons.
    void initTestCase() {
        initZiraResources();
        QVERIFY2(!materialIconFamily().isEmpty(), "the embedded icon font did not load");
    }

    // Qt Test pairs this with the function of the same name without `_data` and runs that once per
    // row, so a new name in the list is tested without further code.
    void paintMaterialIcon_namesThePageUses_drawOneCentredIcon_data() {
        QTest::addColumn<QString>("name");
        for (const char16_t* name : {u"add",
                                     u"add_circle_outline",
                                     u"check",
                                     u"chevron_right",
                                     u"clear_all",
                                     u"create_new_folder",
                                     u"dark_mode",
                                     u"delete",
                                     u"delete_outline",
                                     u"domain_add",
                                     u"drive_file_move",
                                     u"edit",
                                     u"error",
                                     u"expand_more",
                                     u"file_download",
                                     u"file_upload",
                                     u"filter_alt",
                                     u"hardware",
                                     u"info",
                                     u"light_mode",
                                     u"more_horiz",
                                     u"more_vert",
                                     u"router",
                                     u"search",
                                     u"shield_question",
                                     u"sync",
                                     u"warning",
                                     u"wifi",
                                     u"wifi_find",
                                     u"wifi_off"}) {
            const QString text = QString::fromUtf16(name);
            QTest::newRow(qPrintable(text)) << text;
        }
    }

    void paintMaterialIcon_namesThePageUses_drawOneCentredIcon() {
        QFETCH(QString, name);
        QVERIFY(hasMaterialIcon(name));
        const QRect ink = inkBounds(paintedIcon(name, Qt::black));
        QVERIFY2(!ink.isEmpty(), "nothing was drawn");
        // Drawn as one picture in the box, not as a line of letters running off to the right,
        // and neither pushed to an edge nor shrunk to a speck.
        QVERIFY2(qAbs(ink.center().x() - kCanvas / 2) <= kCanvas / 8,
                 qPrintable(u"x centre %1"_s.arg(ink.center().x())));
        QVERIFY2(qAbs(ink.center().y() - kCanvas / 2) <= kCanvas / 8,
                 qPrintable(u"y centre %1"_s.arg(ink.center().y())));
        // Only the longer side counts, so a flat icon passes: ink of 32x8 is enough, while 20x20
        // is not.
        QVERIFY2(std::max(ink.width(), ink.height()) >= kCanvas / 2,
                 qPrintable(u"ink %1x%2"_s.arg(ink.width()).arg(ink.height())));
    }

    // Each row is a near miss of a different kind; "light mode", for one, differs from the known
    // `light_mode` only by its blank.
    void paintMaterialIcon_unknownName_drawsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("misspelt") << u"routr"_s;
        QTest::newRow("not in the font") << u"gpp_maybe"_s;
        QTest::newRow("words with a blank") << u"light mode"_s;
        QTest::newRow("accented") << u"atenção"_s;
        QTest::newRow("one letter") << u"a"_s;
        QTest::newRow("empty") << QString();
    }

    void paintMaterialIcon_unknownName_drawsNothing() {
        QFETCH(QString, name);
        QVERIFY(!hasMaterialIcon(name));
        // Left to the font, letters would come out as its empty boxes.
        QVERIFY(inkBounds(paintedIcon(name, Qt::black)).isEmpty());
    }

    void paintMaterialIcon_colour_isTheOneGiven() {
        // The value is in AARRGGBB order: opaque, with red 255, green 82 and blue 82.
        const QColor red = QColor::fromRgba(0xFFFF5252);
        const QImage image = paintedIcon(u"warning"_s, red);
        int solid = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) != 255)
                    continue; // edges are blended with the transparent background
                ++solid;
                QCOMPARE(QColor::fromRgba(pixel), red);
            }
        }
        // Without a single opaque pixel the loop would compare nothing and the test would pass on
        // a blank image.
        QVERIFY(solid > 0);
    }

    void paintMaterialIcon_offsetBox_drawsInsideIt() {
        // The lower right quarter of the canvas, pixels 24 to 47 each way. An icon painted at the
        // origin, ignoring the box offset, would leave ink outside it.
        const QRectF box(24, 24, 24, 24);
        const QRect ink = inkBounds(paintedIcon(u"router"_s, Qt::black, box));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(box.toAlignedRect().contains(ink), "the icon spilled out of its box");
    }

    void materialIcon_pixmap_hasTheIconAndADimmerDisabledOne() {
        const QIcon icon = materialIcon(u"info", Qt::black, 24);
        // Asks for 32 pixels although the icon was made with 24, so the size must follow the
        // request. The explicit ratio of 1.0 keeps the result independent of the screen.
        const QImage normal = icon.pixmap(QSize(32, 32), 1.0).toImage();
        const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), QSize(32, 32));
        const QRect ink = inkBounds(normal);
        QVERIFY(!ink.isEmpty());
        // The same shape, fainter.
        QCOMPARE(inkBounds(disabled), ink);
        // Compares the peak alpha of both images, since the blended edges are faint even in the
        // normal one. The normal peak must be fully opaque, the disabled one visible but below 160
        // of 255.
        int strongest = 0;
        int strongestDisabled = 0;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) {
                strongest = std::max(strongest, qAlpha(normal.pixel(x, y)));
                strongestDisabled = std::max(strongestDisabled, qAlpha(disabled.pixel(x, y)));
            }
        }
        QCOMPARE(strongest, 255);
        QVERIFY2(strongestDisabled > 0 && strongestDisabled < 160,
                 qPrintable(QString::number(strongestDisabled)));
    }

    void materialIcon_highDensityPixmap_isDrawnAtFullResolution() {
        const QIcon icon = materialIcon(u"search", Qt::black, 24);
        const QPixmap sharp = icon.pixmap(QSize(24, 24), 2.0);
        QCOMPARE(sharp.size(), QSize(48, 48));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        // The image is measured in device pixels, so an icon laid out in only 24 of the 48 could
        // not be wider than 24.
        QVERIFY(inkBounds(sharp.toImage()).width() > 24);
    }
};

// Supplies the application object that QPixmap needs before the tests run.
QTEST_MAIN(MaterialIconsTest)
#include "material_icons_test.moc"
