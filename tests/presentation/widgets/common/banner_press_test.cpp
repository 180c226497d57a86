// Presses aimed at the red banner over an open dialog, on the window as the program builds it and
// sent where the system sends them: whatever of the banner is on screen, from the moment it is
// asked for until it has gone, takes the press, and the dialog under it stays open with its text.
//
// The banner's slides are stepped a frame at a time. At every frame the presses go to the edges
// and corners of where the banner is and of where it was one frame before, which is what the
// screen still shows while the next frame is on its way.

#include "presentation/widgets/my_devices/group_dialogs.h"
#include "support/my_devices_dialogs_support.h"

#include <QAnimationDriver>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace my_devices;

namespace {

// A banner rests 3 s of real time before it leaves. A loaded machine (Wine beside other work) may
// serve that timer late; a banner that never leaves still fails.
constexpr int kLeavesWithinMs = 15000;

using Phase = SnackbarHost::Phase;

constexpr int kFrameMs = 16;

// Moves every animation of the program on only when told, by one frame at a time.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    Q_DISABLE_COPY_MOVE(SteppedAnimations)

    void nextFrame() {
        // A started animation joins the timer in a queued call.
        QCoreApplication::processEvents();
        _elapsed += kFrameMs;
        advance();
    }
    // Steps frames while the banner is in `phase`; false if it stays there for good.
    bool stepThrough(const SnackbarHost* host, Phase phase) {
        for (int frame = 0; frame < 1000; ++frame) {
            if (host->phase() != phase)
                return true;
            nextFrame();
        }
        return false;
    }
    qint64 elapsed() const override { return _elapsed; }

protected:
    // The animations' clock starts again from nothing each time one starts after a pause.
    void start() override {
        _elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 _elapsed = 0;
};

// The edges' corners and middles of `area`, its outermost pixels.
QList<QPoint> edgePoints(const QRect& area) {
    if (area.isEmpty())
        return {};
    const QPoint c = area.center();
    return {area.topLeft(),      area.topRight(),        area.bottomLeft(),    area.bottomRight(),
            {c.x(), area.top()}, {c.x(), area.bottom()}, {area.left(), c.y()}, {area.right(), c.y()}};
}

// "Novo Grupo" open over the page with a name typed, and its red banner asked for: the name is
// taken. `notices` banners, one after the other, as many clicks on "Criar" would ask.
struct RefusedGroupName {
    explicit RefusedGroupName(PageFixture& f, int notices = 1)
        : page(f) {
        MyEquipmentsController& controller = loaded(f);
        f.page->dialogs().showAddGroup(f.page, controller);
        dialog = findOpen<GroupNameDialog>(&f.window());
        dialog->nameField()->setText(typed);
        const qsizetype before = f.banners.size();
        for (int i = 0; i < notices; ++i)
            dialog->confirmButton()->click();
        QTRY_COMPARE(f.banners.size(), before + notices);
    }

    // Clicks at `point` of the window and says whether the dialog and its text are still there.
    bool survivesClickAt(const QPoint& point) {
        QWindow* window = page.window().windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        return dialog && dialog->isOpen() && dialog->nameField()->text() == typed;
    }

    PageFixture& page;
    QPointer<GroupNameDialog> dialog;
    const QString typed = u"geral"_s;
};

} // namespace

class BannerPressTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The slides run on the frames the tests step; the time a banner rests stays real.
        _frames = std::make_unique<SteppedAnimations>();
    }
    void cleanupTestCase() { _frames.reset(); }

    // Two banners: the first slides in, rests, slides out, and the second replaces it. Every
    // frame of both, presses on what is drawn now and on what was drawn a frame ago.
    void pressesAtEveryFrame_inOutAndReplaced_neverCloseTheDialog() {
        PageFixture f;
        RefusedGroupName refused(f, 2);
        SnackbarHost* host = f.snackbarHost();
        const QRect window = f.window().rect();
        int shown = 1; // the first is on its way already
        QObject::connect(host, &SnackbarHost::phaseChanged, host,
                         [&shown](Phase phase) { shown += phase == Phase::SlidingIn ? 1 : 0; });
        QRect previous;
        QStringList leaks;
        int frames = 0;
        while (shown < 2 || host->phase() != Phase::Idle) {
            QVERIFY2(frames < 2000, "the banners never went");
            if (host->phase() == Phase::Resting) {
                QTRY_COMPARE_WITH_TIMEOUT(host->phase(), Phase::SlidingOut, kLeavesWithinMs);
            } else {
                _frames->nextFrame();
                ++frames;
            }
            const QRect drawn = host->bannerGeometry() & window;
            for (const QRect& area : {drawn, previous}) {
                for (const QPoint& point : edgePoints(area)) {
                    if (!refused.survivesClickAt(point))
                        leaks.append(u"frame %1 (%2): press at %3,%4"_s.arg(frames)
                                         .arg(QVariant::fromValue(host->phase()).toString())
                                         .arg(point.x())
                                         .arg(point.y()));
                    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
                }
            }
            previous = drawn;
        }
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
        // Both slides of both banners were stepped, frame by frame.
        QVERIFY2(frames > 2 * 2 * 1000 / kFrameMs - 10, qPrintable(QString::number(frames)));
    }

    // Pressed on the banner while it leaves and let go once it has gone: the release lands on the
    // dialog's barrier, which must not take it for a click of its own.
    void pressWhileLeaving_releaseAfterItWent_keepsTheDialog() {
        PageFixture f;
        RefusedGroupName refused(f);
        SnackbarHost* host = f.snackbarHost();
        QVERIFY(_frames->stepThrough(host, Phase::SlidingIn));
        QTRY_COMPARE_WITH_TIMEOUT(host->phase(), Phase::SlidingOut, kLeavesWithinMs);
        // The last frames, where a leaving banner moves fastest.
        QRect drawn;
        while (host->phase() == Phase::SlidingOut) {
            const QRect now = host->bannerGeometry() & f.window().rect();
            if (now.height() < 12)
                break;
            drawn = now;
            _frames->nextFrame();
        }
        QVERIFY(!drawn.isEmpty());
        QWindow* window = f.window().windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, drawn.center());
        QVERIFY(_frames->stepThrough(host, Phase::SlidingOut));
        QCOMPARE(host->phase(), Phase::Idle);
        QTest::mouseRelease(window, Qt::LeftButton, {}, drawn.center());
        QVERIFY(refused.dialog && refused.dialog->isOpen());
        QCOMPARE(refused.dialog->nameField()->text(), refused.typed);
    }

    // The banner takes a little more than itself, and only for a moment after it went: then a
    // click on the barrier closes the dialog as it always did.
    void afterTheBannerWent_aClickOnTheBarrierStillCloses() {
        PageFixture f;
        SnackbarHost* host = f.snackbarHost();
        RefusedGroupName refused(f);
        QVERIFY(_frames->stepThrough(host, Phase::SlidingIn));
        const QRect atRest = host->bannerGeometry();
        // Well beside the resting banner, the barrier has the press.
        QVERIFY(!refused.survivesClickAt(QPoint(atRest.left() - 40, atRest.center().y())));
        QTRY_COMPARE_WITH_TIMEOUT(host->phase(), Phase::SlidingOut, kLeavesWithinMs);
        QVERIFY(_frames->stepThrough(host, Phase::SlidingOut));
        QTest::qWait(600);

        RefusedGroupName again(f);
        QVERIFY(_frames->stepThrough(host, Phase::SlidingIn));
        QTRY_COMPARE_WITH_TIMEOUT(host->phase(), Phase::SlidingOut, kLeavesWithinMs);
        QVERIFY(_frames->stepThrough(host, Phase::SlidingOut));
        QCOMPARE(host->phase(), Phase::Idle);
        QVERIFY(again.survivesClickAt(atRest.center())); // what the screen may still show
        QTest::qWait(600);
        QVERIFY(!again.survivesClickAt(atRest.center()));
    }

private:
    std::unique_ptr<SteppedAnimations> _frames;
};

QTEST_MAIN(BannerPressTest)
#include "banner_press_test.moc"
