#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

inline constexpr QSize kWindowSize{1000, 600};
// The window may be enlarged but never made smaller than it starts.
inline constexpr QSize kMinimumWindowSize{1000, 600};
inline const QString kWindowTitle = QStringLiteral("Zira Device Discovery");

// One display as the platform reports it: its whole rectangle, and the part left to windows
// once task bars and docks are taken off (empty when the platform does not say).
struct DisplayArea {
    QRect geometry;
    QRect available;
};

// Where a window of `window` size goes to be centred in `availableArea`. A window larger than
// the area on one axis starts at the area's edge on that axis instead, so that its title bar
// and its left border stay on screen where they can be grabbed.
QPoint centredPosition(QSize window, QRect availableArea);

// The area to centre in: that of the first display under `pointer`, or of the display at
// `primaryIndex` when the pointer is over none. A display without a reported available area
// offers its whole size from the origin.
QRect targetArea(const QList<DisplayArea>& displays, QPoint pointer, qsizetype primaryIndex);

// Shows `window` (back from minimised or hidden), in front and active, with the keyboard in it.
void showAsActiveWindow(QWidget& window);

// Gives the top-level `window` its starting state: normal title bar with its buttons and a
// taskbar entry, not full screen, maximised or minimised, 1000 x 600 and centred on the display
// under the mouse pointer, that minimum size, and the title. Then shows it as the active window.
void prepareWindow(QWidget& window);

// The same, once the event loop has turned: start-up builds the first frame of the page while
// this waits, so the window never shows up empty. Not awaited at start-up; if the window is
// gone by then, nothing happens.
QCoro::Task<> prepareWindowWhenReady(QWidget& window);
