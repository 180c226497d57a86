#include "presentation/widgets/common/snackbar_host.h"

#include "presentation/widgets/common/ui_fonts.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Phase = SnackbarHost::Phase;

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 600;
// Room for a busy test machine; the timings under test are whole seconds apart.
constexpr qint64 kTolerance = 200;

const QColor kGreen = QColor::fromRgba(0xFF05954D);
const QColor kRed = QColor::fromRgba(0xFFFF5252);

// The page the banner floats over, shown, with the banner on it.
struct Page {
    QWidget widget;
    SnackbarHost* host;

    Page()
        : host(new SnackbarHost(&widget)) {
        widget.resize(kPageWidth, kPageHeight);
        widget.show();
    }
};

struct Transition {
    qint64 atMs;
    Phase phase;
    QString title;
    int queued;
};

// Every phase change with the time it happened, counted from construction.
struct Recorder {
    QElapsedTimer clock;
    QList<Transition> seen;

    explicit Recorder(SnackbarHost* host) {
        clock.start();
        QObject::connect(host, &SnackbarHost::phaseChanged, host, [this, host](Phase phase) {
            const auto notice = host->current();
            seen.append({clock.elapsed(), phase, notice ? notice->title : QString(), host->queuedCount()});
        });
    }

    int count(Phase phase) const {
        return int(
            std::count_if(seen.cbegin(), seen.cend(), [phase](const auto& t) { return t.phase == phase; }));
    }
};

// Presses in the middle of the banner, drags by `dy` in a few steps and lets go. The banner may
// move under the pointer, so the path is fixed on the screen, not on the banner.
void dragBanner(SnackbarHost* host, int dy) {
    const QPoint from = host->mapToGlobal(host->rect().center());
    QTest::mousePress(host, Qt::LeftButton, {}, host->mapFromGlobal(from));
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(host, host->mapFromGlobal(from + QPoint(0, dy * step / kSteps)));
    QTest::mouseRelease(host, Qt::LeftButton, {}, host->mapFromGlobal(from + QPoint(0, dy)));
}

// The leftmost and rightmost columns in rows [top, bottom) where the white text was painted: both
// backgrounds, green and red, have little blue in them.
QPair<int, int> inkColumns(const QImage& image, int top, int bottom) {
    int left = image.width();
    int right = -1;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).blue() > 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

QFont fontAt(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The first and last rows in [top, bottom) that hold the white text.
QPair<int, int> inkRows(const QImage& image, int top, int bottom) {
    int first = -1;
    int last = -1;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).blue() > 150) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class SnackbarHostTest : public QObject {
    Q_OBJECT

private slots:
    void enqueue_threeAtOnce_showsOneAfterAnotherEachWithFullTiming() {
        Page page;
        Recorder recorder(page.host);
        page.host->enqueue({u"Um"_s, u"primeiro"_s});
        page.host->enqueue({u"Dois"_s, u"segundo"_s, true});
        page.host->enqueue({u"Três"_s, u"terceiro"_s});

        QCOMPARE(page.host->phase(), Phase::SlidingIn);
        QCOMPARE(page.host->current()->title, u"Um"_s);
        QCOMPARE(page.host->queuedCount(), 2);

        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(Phase::Idle), 3, 15000);
        QCOMPARE(page.host->queuedCount(), 0);
        QVERIFY(!page.host->isBannerVisible());

        const QStringList titles{u"Um"_s, u"Dois"_s, u"Três"_s};
        const QList<Phase> cycle{Phase::SlidingIn, Phase::Resting, Phase::SlidingOut, Phase::Idle};
        const QList<qint64> offsets{0, 1000, 3000, 4000};
        // The first starts while the others are still being queued behind it.
        const QList<int> waitingAtStart{0, 1, 0};
        QCOMPARE(recorder.seen.size(), titles.size() * cycle.size());

        qint64 previousRemoval = 0;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const qint64 start = recorder.seen.at(i * 4).atMs;
            // Each one starts only once the one before it has gone, and without a long pause. The
            // first one's start is measured from before its enqueue, which builds its banner: a
            // slow machine's first layout there is no pause between banners.
            if (i > 0)
                QVERIFY2(start >= previousRemoval && start - previousRemoval <= kTolerance,
                         qPrintable(
                             u"banner %1 started at %2 ms, previous removed at %3 ms"_s.arg(i).arg(start).arg(
                                 previousRemoval)));
            for (int k = 0; k < cycle.size(); ++k) {
                const Transition& t = recorder.seen.at(i * 4 + k);
                QCOMPARE(t.phase, cycle.at(k));
                if (t.phase != Phase::Idle)
                    QCOMPARE(t.title, titles.at(i));
                const qint64 offset = t.atMs - start;
                QVERIFY2(
                    std::abs(offset - offsets.at(k)) <= kTolerance,
                    qPrintable(u"banner %1, step %2: %3 ms after its start"_s.arg(i).arg(k).arg(offset)));
            }
            QCOMPARE(recorder.seen.at(i * 4).queued, waitingAtStart.at(i));
            previousRemoval = recorder.seen.at(i * 4 + 3).atMs;
        }
    }

    void bannerColor_errorFlag_paintsRedOtherwiseGreen_data() {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("error") << true << kRed;
        QTest::newRow("ordinary") << false << kGreen;
    }

    void bannerColor_errorFlag_paintsRedOtherwiseGreen() {
        QFETCH(bool, isError);
        QFETCH(QColor, expected);
        Page page;
        page.host->enqueue({u"Título"_s, u"Mensagem"_s, isError});
        QCOMPARE(page.host->bannerColor(), expected);

        // Beside the text, clear of the rounded corners.
        const QImage image = page.host->grab().toImage();
        QCOMPARE(image.pixelColor(4, image.height() / 2), expected);
    }

    void enqueue_plainPage_startsBelowThenRestsCentredAboveBottomWithoutTakingFocus() {
        Page page;
        auto* field = new QLineEdit(&page.widget);
        field->setGeometry(10, 10, 200, 30);
        field->show();
        page.widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page.widget));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        page.host->enqueue({u"Salvo"_s, u"Dispositivo adicionado"_s});
        const QRect hidden = page.host->bannerGeometry();
        QVERIFY2(hidden.top() >= kPageHeight, qPrintable(u"top %1"_s.arg(hidden.top())));
        const int rest = kPageHeight - 24 - hidden.height();

        // Eased out: most of the way up within the first quarter of the slide.
        QTest::qWait(250);
        const double progress =
            double(kPageHeight - page.host->bannerGeometry().top()) / (kPageHeight - rest);
        QVERIFY2(progress > 0.5 && progress < 1.0, qPrintable(QString::number(progress)));

        QTRY_COMPARE(page.host->phase(), Phase::Resting);
        QRect atRest = page.host->bannerGeometry();
        QVERIFY(atRest.width() > 0 && atRest.width() <= 380);
        QCOMPARE(atRest.left() + atRest.width() / 2, kPageWidth / 2);
        QCOMPARE(atRest.top() + atRest.height(), kPageHeight - 24);
        QVERIFY(field->hasFocus());

        // Only the banner's own rectangle is taken; the rest of the page still gets the pointer.
        QCOMPARE(page.widget.childAt(atRest.center()), page.host);
        QCOMPARE(page.widget.childAt(QPoint(atRest.left() - 5, atRest.center().y())), nullptr);
        QCOMPARE(page.widget.childAt(QPoint(50, 20)), field);

        page.widget.resize(800, 500);
        atRest = page.host->bannerGeometry();
        QCOMPARE(atRest.left() + atRest.width() / 2, 400);
        QCOMPARE(atRest.top() + atRest.height(), 500 - 24);
    }

    void swipe_restingOrSlidingIn_dismissesOnlyWhenDraggedFarDownAtRest_data() {
        QTest::addColumn<bool>("waitForRest");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("at rest, down far") << true << 60 << true;
        QTest::newRow("at rest, down a little") << true << 10 << false;
        QTest::newRow("at rest, upwards") << true << -60 << false;
        QTest::newRow("sliding in, down far") << false << 60 << false;
    }

    void swipe_restingOrSlidingIn_dismissesOnlyWhenDraggedFarDownAtRest() {
        QFETCH(bool, waitForRest);
        QFETCH(int, dy);
        QFETCH(bool, dismissed);
        Page page;
        Recorder recorder(page.host);
        page.host->enqueue({u"Aviso"_s, u"Arraste para baixo"_s});
        if (waitForRest)
            QTRY_COMPARE(page.host->phase(), Phase::Resting);
        else
            QTest::qWait(150);
        const Phase before = page.host->phase();
        QCOMPARE(before, waitForRest ? Phase::Resting : Phase::SlidingIn);
        const QRect geometryBefore = page.host->bannerGeometry();

        dragBanner(page.host, dy);
        const qint64 swipedAt = recorder.clock.elapsed();

        if (dismissed) {
            QCOMPARE(page.host->phase(), Phase::SlidingOut);
            QTRY_COMPARE_WITH_TIMEOUT(page.host->phase(), Phase::Idle, 1000 + kTolerance);
            QVERIFY(recorder.clock.elapsed() - swipedAt <= 1000 + kTolerance);
            QVERIFY(!page.host->isBannerVisible());
            return;
        }
        QCOMPARE(page.host->phase(), before);
        if (waitForRest) {
            QCOMPARE(page.host->bannerGeometry(), geometryBefore);
        } else {
            QTRY_COMPARE(page.host->phase(), Phase::Resting);
            QCOMPARE(page.host->bannerGeometry().bottom(), kPageHeight - 24 - 1);
        }
        QCOMPARE(recorder.count(Phase::SlidingOut), 0);
    }

    // A notice with a button: the button is drawn inside the banner under the message, a press
    // on it does what it says once and sends the banner away, a press beside it does nothing.
    void staysUntilDismissed_outlastsItsTime_stepsAsideForLaterNotices_goesWhenClicked() {
        Page page;
        SnackbarNotice lasting{u"Erro no Histórico"_s, u"Não foi possível gravar o histórico."_s, true};
        lasting.staysUntilDismissed = true;
        page.host->enqueue(lasting);
        QTRY_COMPARE(page.host->phase(), Phase::Resting);
        // Past the three seconds every other banner stays.
        QTest::qWait(3000);
        QCOMPARE(page.host->phase(), Phase::Resting);
        QCOMPARE(page.host->current()->title, lasting.title);

        // A later notice gets its turn, and the lasting one comes back after it.
        page.host->enqueue({u"Sucesso"_s, u"Grupo criado."_s});
        QTRY_COMPARE(page.host->current().value_or(SnackbarNotice{}).title, u"Sucesso"_s);
        QTRY_COMPARE_WITH_TIMEOUT(page.host->current().value_or(SnackbarNotice{}).title, lasting.title, 8000);
        QTRY_COMPARE(page.host->phase(), Phase::Resting);

        // A click on it sends it away for good.
        QTest::mouseClick(page.host, Qt::LeftButton, {}, page.host->rect().center());
        QTRY_COMPARE(page.host->phase(), Phase::Idle);
        QTest::qWait(500);
        QCOMPARE(page.host->phase(), Phase::Idle);
        QCOMPARE(page.host->queuedCount(), 0);
    }

    void action_pressedAtRest_runsOnceAndDismisses() {
        Page page;
        int runs = 0;
        SnackbarNotice plain{u"Erro"_s, u"Não foi possível ler os dispositivos salvos."_s, true};
        SnackbarNotice withButton = plain;
        withButton.actionLabel = u"Recuperar"_s;
        withButton.action = [&runs] { ++runs; };
        page.host->enqueue(withButton);
        QTRY_COMPARE(page.host->phase(), Phase::Resting);
        const QRect button = page.host->actionGeometry();
        QVERIFY(!button.isEmpty());
        QVERIFY(page.host->rect().contains(button));
        const QFontMetrics bold(fontAt(page.host->font(), 13, true));
        QVERIFY(button.width() >= bold.horizontalAdvance(u"Recuperar"_s));

        // The label is painted inside the button, and below the message.
        const QImage image = page.host->grab().toImage();
        const auto [left, right] = inkColumns(image, button.top() + 3, button.bottom() - 2);
        QVERIFY2(
            left >= button.left() && right <= button.right() && right > left,
            qPrintable(u"%1..%2 in %3..%4"_s.arg(left).arg(right).arg(button.left()).arg(button.right())));
        const auto [firstRow, lastRow] = inkRows(image, 0, button.top());
        QVERIFY(lastRow < button.top());
        QVERIFY(firstRow >= 0);

        QTest::mouseClick(page.host, Qt::LeftButton, {}, QPoint(button.left() - 20, button.center().y()));
        QCOMPARE(runs, 0);
        QCOMPARE(page.host->phase(), Phase::Resting);
        QTest::mouseClick(page.host, Qt::LeftButton, {}, button.center());
        QCOMPARE(runs, 1);
        QCOMPARE(page.host->phase(), Phase::SlidingOut);
        QTRY_COMPARE(page.host->phase(), Phase::Idle);
        QCOMPARE(runs, 1);

        // The same notice without the button is shorter and has none.
        page.host->enqueue(plain);
        QTRY_COMPARE(page.host->phase(), Phase::Resting);
        QVERIFY(page.host->actionGeometry().isEmpty());
        QVERIFY(page.host->bannerGeometry().height() < button.bottom());
    }

    void enqueue_longMessage_wrapsWithinWidthAndGrowsTaller_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("many words")
            << u"Não foi possível ler o arquivo de backup porque ele não contém uma lista "
               "de dispositivos válida nem um grupo exportado por este programa."_s;
        QTest::newRow("one long word") << QString(160, u'x');
        QTest::newRow("line breaks") << u"primeira\nsegunda\r\nterceira"_s;
    }

    void enqueue_longMessage_wrapsWithinWidthAndGrowsTaller() {
        QFETCH(QString, message);
        Page page;
        auto* other = new SnackbarHost(&page.widget);
        page.host->enqueue({u"Erro"_s, u"Curta"_s, true});
        other->enqueue({u"Erro"_s, message, true});

        const QRect oneLine = page.host->bannerGeometry();
        const QRect wrapped = other->bannerGeometry();
        QCOMPARE(wrapped.width(), oneLine.width());
        QVERIFY(wrapped.width() <= 380);
        const qreal lineHeight = QFontMetricsF(fontAt(other->font(), 12, false), other).height();
        QVERIFY2(wrapped.height() >= oneLine.height() + 2 * lineHeight - 1,
                 qPrintable(u"%1 vs %2"_s.arg(wrapped.height()).arg(oneLine.height())));

        // The last line is drawn inside the banner, not cut off below it.
        const QImage image = other->grab().toImage();
        const auto [left, right] =
            inkColumns(image, image.height() - 12 - int(lineHeight), image.height() - 12);
        QVERIFY(right > left);
        QVERIFY(right < image.width() - 16 + 2);
    }

    void enqueue_texts_areAsLargeAsThePageTextsOfTheSameSize() {
        // The page gives every size in logical pixels; the banner's 13 and 12 are the same unit,
        // not points, which come out a third larger on a 96 dpi screen.
        Page page;
        const QString title = u"HEIH"_s;
        const QString message = u"HEIHEIH"_s;
        page.host->enqueue({title, message});
        const QImage banner = page.host->grab().toImage();

        const auto inkHeight = [](const QImage& image, int top, int bottom) {
            const auto [first, last] = inkRows(image, top, bottom);
            return first < 0 ? 0 : last - first + 1;
        };
        const auto drawnAlone = [&](const QFont& font, const QString& text) {
            QImage image(banner.width(), 60, QImage::Format_ARGB32);
            image.fill(kGreen);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignCenter, text);
            painter.end();
            return inkHeight(image, 0, image.height());
        };
        const QFontMetricsF titleMetrics(uiFont(13, QFont::Bold));
        const int messageTop = 12 + int(std::ceil(titleMetrics.height())) + 6;
        const int titleInk = inkHeight(banner, 12, messageTop - 6);
        const int messageInk = inkHeight(banner, messageTop, banner.height() - 12);
        QVERIFY(titleInk > 0 && messageInk > 0);
        QVERIFY2(std::abs(titleInk - drawnAlone(uiFont(13, QFont::Bold), title)) <= 1,
                 qPrintable(u"title %1 px high"_s.arg(titleInk)));
        QVERIFY2(std::abs(messageInk - drawnAlone(uiFont(12), message)) <= 1,
                 qPrintable(u"message %1 px high"_s.arg(messageInk)));
    }

    void enqueue_markupInTexts_drawsTheCharactersLiterally() {
        Page page;
        const QString title = u"<b>x</b>"_s;
        const QString message = u"<i>y</i> &amp;"_s;
        page.host->enqueue({title, message});
        QCOMPARE(page.host->current()->title, title);

        const QImage image = page.host->grab().toImage();
        const QFontMetricsF titleMetrics(fontAt(page.host->font(), 13, true), page.host);
        const QFontMetricsF messageMetrics(fontAt(page.host->font(), 12, false), page.host);
        const int titleTop = 12;
        const int messageTop = titleTop + int(std::ceil(titleMetrics.height())) + 6;

        // Interpreted as markup these would be a lone "x" and "y &": far narrower than the tags.
        const auto [titleLeft, titleRight] = inkColumns(image, titleTop, messageTop - 6);
        QVERIFY2(titleRight - titleLeft >= 0.8 * titleMetrics.horizontalAdvance(title),
                 qPrintable(u"title ink %1 px"_s.arg(titleRight - titleLeft)));
        QVERIFY2(titleLeft >= 16 && titleLeft <= 16 + 3,
                 qPrintable(u"title starts at %1 px"_s.arg(titleLeft)));
        const auto [messageLeft, messageRight] =
            inkColumns(image, messageTop, messageTop + int(std::ceil(messageMetrics.height())));
        QVERIFY2(messageRight - messageLeft >= 0.8 * messageMetrics.horizontalAdvance(message),
                 qPrintable(u"message ink %1 px"_s.arg(messageRight - messageLeft)));
    }
};

QTEST_MAIN(SnackbarHostTest)
#include "snackbar_host_test.moc"
