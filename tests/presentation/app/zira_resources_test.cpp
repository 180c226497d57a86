#include "presentation/app/zira_resources.h"

#include "presentation/widgets/common/icon_font.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

class ZiraResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initZiraResources_calledTwice_namesTheEmbeddedIconFont() {
        initZiraResources();
        initZiraResources();
        // Named only when the embedded file loaded, and by a name of our own, so that no font
        // installed on a machine can stand in for it.
        QCOMPARE(materialIconFamily(), u"Zira Icons"_s);
    }

    void logo_embedded_isTheGreenMarkOnTransparent() {
        initZiraResources();
        const QImage logo(u":/assets/logo.png"_s);
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(256, 256));
        QVERIFY(logo.hasAlphaChannel());
        // Shown on a tinted square in both themes, so the corners must let it through.
        for (const QPoint corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255)})
            QCOMPARE(qAlpha(logo.pixel(corner)), 0);
        int accent = 0;
        for (int y = 0; y < logo.height(); ++y) {
            for (int x = 0; x < logo.width(); ++x) {
                if (logo.pixel(x, y) == 0xFF05954D)
                    ++accent;
            }
        }
        QVERIFY2(accent > 256 * 256 / 10, qPrintable(QString::number(accent)));
    }

    void headerLogo_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("side");
        QTest::newRow("1x") << u":/assets/logo_header.png"_s << 30;
        QTest::newRow("2x") << u":/assets/logo_header@2x.png"_s << 60;
    }

    void headerLogo() {
        // Drawn at the size the header shows (30 px, and 60 px for 200 %), so that nothing is
        // scaled at start; the same green mark with clear corners.
        QFETCH(QString, path);
        QFETCH(int, side);
        initZiraResources();
        const QImage logo(path);
        QCOMPARE(logo.size(), QSize(side, side));
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(logo.pixel(side - 1, side - 1)), 0);
        int accent = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = logo.pixel(x, y);
                // At least half covered, so that the edges of a small drawing count too.
                accent +=
                    qAlpha(pixel) >= 128 && qGreen(pixel) > 2 * qRed(pixel) && qGreen(pixel) > qBlue(pixel);
            }
        }
        QVERIFY2(accent > side * side / 5, qPrintable(QString::number(accent)));
    }

    void iconFont_everyMappedName_hasItsGlyph() {
        initZiraResources();
        QFile map(u":/fonts/ZiraIcons.codepoints"_s);
        QVERIFY(map.open(QIODevice::ReadOnly));
        const QFontMetrics metrics{QFont(materialIconFamily())};
        int names = 0;
        for (const QByteArray& line : map.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QString name = QString::fromLatin1(line.split(' ').value(0));
            const char32_t codepoint = materialIconCodepoint(name);
            QVERIFY2(codepoint >= 0xE000 && codepoint <= 0xF8FF, qPrintable(name));
            QVERIFY2(metrics.inFontUcs4(codepoint), qPrintable(name));
            ++names;
        }
        QVERIFY(names > 0);
        QCOMPARE(materialIconCodepoint(u"no_such_icon"), char32_t(0));
    }
};

QTEST_MAIN(ZiraResourcesTest)
#include "zira_resources_test.moc"
