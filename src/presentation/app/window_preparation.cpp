#include "presentation/app/window_preparation.h"

#include "core/delay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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
// later still on a busy machine; past this, a frame is the user's doing, not the start's.
constexpr std::chrono::milliseconds kFrameWait{10'000};

QMargins frameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

// Sizes and centres the window in `area` for the frame known now.
void fitInto(QWidget& window, QRect area) {
    const WindowSizes sizes = windowSizes(area, frameOf(window));
    window.setMinimumSize(sizes.minimum);
    window.resize(sizes.initial);
    window.move(centredPosition(window.frameGeometry().size(), area));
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
        _window.installEventFilter(this);
        QTimer::singleShot(kFrameWait, this, [this] { deleteLater(); });
        _look();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            _look();
        return QObject::eventFilter(watched, event);
    }

private:
    void _look() {
        if (_done || frameOf(_window).isNull())
            return;
        _done = true;
        if (!_area.contains(_window.frameGeometry()))
            fitInto(_window, _area);
        _window.removeEventFilter(this);
        deleteLater();
    }

    QWidget& _window;
    QRect _area;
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
