#pragma once

#include "presentation/shell/notice.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

// The window's one notification banner: it floats at the bottom edge of the page's window, shows
// one notice at a time and serves the rest in the order they came. It never takes the focus and
// covers little more than its own rectangle, so the page stays usable underneath.
//
// A press aimed at the banner must never reach what lies under it: the screen shows a moving
// banner a frame or two after it has moved, and a press is handled a little after it was made.
// So while a banner slides, the whole lane it slides along takes the presses, a few pixels
// around the banner take them while it rests, and the lane keeps them a moment after it left.
//
// It lives in the window, not in the page, and keeps itself above everything else there: a
// dialog's dimmed barrier is a child of the window too, and a banner under it would be drawn
// dimmed and hand its clicks to the barrier, which closes the dialog with what was typed in it.
class SnackbarHost : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackbarHost)

public:
    enum class Phase { Idle, SlidingIn, Resting, SlidingOut };
    Q_ENUM(Phase)

    // `page` is what the banner floats over. The banner moves into the page's window whenever
    // the page is put in one, and follows the window's size.
    explicit SnackbarHost(QWidget* page);
    ~SnackbarHost() override;

    // Queues a notice and returns at once. It slides in when every earlier one has gone.
    void enqueue(const SnackbarNotice& notice);

    bool isBannerVisible() const;
    // Notices waiting behind the one on show.
    int queuedCount() const;
    std::optional<SnackbarNotice> current() const;
    Phase phase() const { return _phase; }
    // In the window's coordinates; empty while nothing is on show.
    QRect bannerGeometry() const;
    // The background of the notice on show; invalid while nothing is on show.
    QColor bannerColor() const;
    // Where the button of the notice on show is, in the banner's coordinates; empty when it
    // has none.
    QRect actionGeometry() const;

signals:
    void phaseChanged(SnackbarHost::Phase phase);
    // A notice joined the queue (it shows now or after those before it).
    void enqueued(const SnackbarNotice& notice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _attachToWindow();
    void _watchSibling(QObject* child);
    void _stayOnTop();
    void _showNext();
    void _slideOut();
    void _remove();
    void _setPhase(Phase phase);
    void _relayout();
    void _place();
    void _placeGuard();
    QRect _guardRect() const;
    int _actionHeight() const;

    QWidget* _page;
    // The front one is on show whenever the phase is not Idle.
    std::vector<SnackbarNotice> _notices;
    Phase _phase = Phase::Idle;
    // 0 is fully below the parent's bottom edge, 1 is at rest.
    QVariantAnimation _slide;
    double _progress = 0.0;
    QTimer _displayTimer;
    // The notice on show leaves because the user clicked or swiped it away.
    bool _dismissedByUser = false;
    int _bannerHeight = 0;
    // How far the user has dragged the resting banner down, and where the drag began.
    std::optional<double> _pressGlobalY;
    int _dragOffset = 0;
    // Beside the banner in the window and right under it: takes the presses that miss it.
    QPointer<QWidget> _guard;
    // Keeps the guard up for a moment after a banner has gone, over the lane it left by.
    QTimer _guardLinger;
    QRect _lingerRect;
};
