#include "presentation/app/window_preparation.h"

#include "core/delay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// An axis on which the window fits is centred; one on which it does not starts at the edge.
int centredOn(int start, int available, int length) {
    if (length >= available)
        return start;
    return start + (available - length) / 2;
}

QRect visibleArea(const DisplayArea& display) {
    if (display.available.isEmpty())
        return QRect(QPoint(0, 0), display.geometry.size());
    return display.available;
}

// Some window managers put their frame around the window only a moment after it is on screen,
// later still on a busy machine, and the window hears of it by no event of its own; past the
// wait, a frame is the user's doing, not the start's.
constexpr std::chrono::milliseconds kFrameLookInterval{50};
constexpr std::chrono::milliseconds kFrameWait{10'000};

// Asked of the platform each time: the widget's own copy is brought up to date only when the
// window moves, and the frame can come without a move.
QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect frameRect(const QWidget& window) {
    return window.geometry().marginsAdded(frameOf(window));
}

// Sizes and centres the window in `area` for the frame known now.
void fitInto(QWidget& window, QRect area) {
    const QMargins frame = frameOf(window);
    const WindowSizes sizes = windowSizes(area, frame);
    window.setMinimumSize(sizes.minimum);
    // Placed by its inside, frame added by hand: platforms differ on whether a window's position
    // counts its frame before the frame is there.
    const QPoint frameAt = centredPosition(sizes.initial.grownBy(frame), area);
    window.setGeometry(QRect(frameAt + QPoint(frame.left(), frame.top()), sizes.initial));
}

// The default decorations (title, system menu, minimise, maximise, close) and nothing that
// would hide the window from the taskbar (a tool or a frameless window).
void useNormalTitleBar(QWidget& window) {
    if (window.windowType() == Qt::Window &&
        !window.windowFlags().testAnyFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint |
                                           Qt::WindowDoesNotAcceptFocus))
        return;
    // Changing the flags of a shown window hides it; this runs before the window is first shown.
    window.setWindowFlags(Qt::Window);
}

void leaveSpecialStates(QWidget& window) {
    const Qt::WindowStates special = Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized;
    if (window.windowState() & special)
        window.setWindowState(window.windowState() & ~special);
}

// Fits the window into its area again once its frame is first known, should the frame not fit.
class FrameFitter : public QObject {
public:
    FrameFitter(QWidget& window, QRect area)
        : QObject(&window)
        , _window(window)
        , _area(area) {
        _timer.setInterval(kFrameLookInterval);
        connect(&_timer, &QTimer::timeout, this, [this] { _look(); });
        QTimer::singleShot(kFrameWait, this, [this] { deleteLater(); });
        _timer.start();
        _look();
    }

private:
    void _look() {
        if (_done || frameOf(_window).isNull())
            return;
        _done = true;
        _timer.stop();
        if (!_area.contains(frameRect(_window)))
            fitInto(_window, _area);
        deleteLater();
    }

    QWidget& _window;
    QRect _area;
    QTimer _timer;
    bool _done = false;
};

} // namespace

DisplayLayout currentDisplayLayout() {
    DisplayLayout layout;
    const QList<QScreen*> screens = QGuiApplication::screens();
    layout.primaryIndex = std::max<qsizetype>(0, screens.indexOf(QGuiApplication::primaryScreen()));
    for (const QScreen* screen : screens)
        layout.displays.append({screen->geometry(), screen->availableGeometry()});
    layout.pointer = QCursor::pos();
    return layout;
}

WindowSizes windowSizes(QRect availableArea, QMargins frame) {
    if (availableArea.isEmpty())
        return {kWindowSize, kMinimumWindowSize};
    const QSize room = availableArea.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    return {kWindowSize.boundedTo(room), kMinimumWindowSize.boundedTo(room)};
}

void showAsActiveWindow(QWidget& window) {
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

QPoint centredPosition(QSize window, QRect availableArea) {
    return {centredOn(availableArea.x(), availableArea.width(), window.width()),
            centredOn(availableArea.y(), availableArea.height(), window.height())};
}

QRect targetArea(const QList<DisplayArea>& displays, QPoint pointer, qsizetype primaryIndex) {
    for (const DisplayArea& display : displays) {
        if (display.geometry.contains(pointer))
            return visibleArea(display);
    }
    if (primaryIndex < 0 || primaryIndex >= displays.size())
        return {};
    return visibleArea(displays.at(primaryIndex));
}

QRect prepareWindow(QWidget& window, const DisplayLayoutSource& displays) {
    useNormalTitleBar(window);
    leaveSpecialStates(window);
    const DisplayLayout layout = displays();
    const QRect area = targetArea(layout.displays, layout.pointer, layout.primaryIndex);
    // Made now so that a platform that knows its frame before showing (Windows) says it.
    window.winId();
    if (area.isEmpty()) {
        window.resize(kWindowSize);
        window.setMinimumSize(kMinimumWindowSize);
    } else {
        fitInto(window, area);
    }
    // The window stays opaque, painted in the theme's page background. A see-through top-level
    // window needs WA_TranslucentBackground and a compositor; without them Windows fills it with
    // whatever was on screen before, and nothing on the page is meant to show through anyway.
    window.setAutoFillBackground(true);
    window.setWindowTitle(kWindowTitle);
    showAsActiveWindow(window);
    return area;
}

QCoro::Task<> prepareWindowWhenReady(QWidget& window, DisplayLayoutSource displays) {
    QPointer<QWidget> guarded(&window);
    co_await delay(std::chrono::milliseconds(0));
    if (!guarded)
        co_return;
    const QRect area = prepareWindow(*guarded, displays);
    if (!area.isEmpty())
        new FrameFitter(*guarded, area);
}
