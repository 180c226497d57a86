#include "presentation/app/window_preparation.h"

#include "core/delay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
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

QList<DisplayArea> currentDisplays(qsizetype& primaryIndex) {
    QList<DisplayArea> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    primaryIndex = std::max<qsizetype>(0, screens.indexOf(QGuiApplication::primaryScreen()));
    for (const QScreen* screen : screens)
        displays.append({screen->geometry(), screen->availableGeometry()});
    return displays;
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

void centreOnDisplayUnderPointer(QWidget& window) {
    qsizetype primaryIndex = 0;
    const QList<DisplayArea> displays = currentDisplays(primaryIndex);
    if (displays.isEmpty())
        return;
    const QRect area = targetArea(displays, QCursor::pos(), primaryIndex);
    window.move(centredPosition(window.frameGeometry().size(), area));
}

} // namespace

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

void prepareWindow(QWidget& window) {
    useNormalTitleBar(window);
    leaveSpecialStates(window);
    window.resize(kWindowSize);
    centreOnDisplayUnderPointer(window);
    window.setMinimumSize(kMinimumWindowSize);
    // The window stays opaque, painted in the theme's page background. A see-through top-level
    // window needs WA_TranslucentBackground and a compositor; without them Windows fills it with
    // whatever was on screen before, and nothing on the page is meant to show through anyway.
    window.setAutoFillBackground(true);
    window.setWindowTitle(kWindowTitle);
    showAsActiveWindow(window);
}

QCoro::Task<> prepareWindowWhenReady(QWidget& window) {
    QPointer<QWidget> guarded(&window);
    co_await delay(std::chrono::milliseconds(0));
    if (guarded)
        prepareWindow(*guarded);
}
