#include "presentation/app/zira_resources.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

class ZiraResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initZiraResources_calledTwice_namesTheEmbeddedIconFont() {
        initZiraResources();
        initZiraResources();
        // Named only when the embedded file loaded: a font installed on the machine does not
        // count, and Windows machines have none.
        QCOMPARE(materialIconFamily(), u"Material Icons"_s);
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

    void iconFont_embedded_isTheWholeFontFile() {
        initZiraResources();
        QFile font(u":/fonts/MaterialIcons-Regular.ttf"_s);
        QVERIFY(font.open(QIODevice::ReadOnly));
        // A TrueType file begins with its version 1.0 tag.
        QCOMPARE(font.read(4), QByteArray("\x00\x01\x00\x00", 4));
        QVERIFY(font.size() > 100 * 1024);
    }
};

QTEST_MAIN(ZiraResourcesTest)
#include "zira_resources_test.moc"
