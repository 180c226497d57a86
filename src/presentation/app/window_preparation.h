#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

inline constexpr QSize kWindowSize{1000, 600};
// The window may be enlarged but never made smaller than it starts. On a display with less room
// (a laptop at 125 % or 150 % scale) both are the room there is, frame included: nothing the user
// needs may be off screen.
inline constexpr QSize kMinimumWindowSize{1000, 600};
inline const QString kWindowTitle = QStringLiteral("Zira Device Discovery");

// One display as the platform reports it: its whole rectangle, and the part left to windows
// once task bars and docks are taken off (empty when the platform does not say).
struct DisplayArea {
    QRect geometry;
    QRect available;
};

// The displays, which of them is the primary one, and where the mouse pointer is.
struct DisplayLayout {
    QList<DisplayArea> displays;
    qsizetype primaryIndex = 0;
    QPoint pointer;
};
// Where the window's preparation learns the displays: the platform in the program, a table in
// tests that need a display of a given size.
using DisplayLayoutSource = std::function<DisplayLayout()>;
DisplayLayout currentDisplayLayout();

// The window's starting size and its smallest one, inside a frame of `frame`, in `availableArea`:
// 1000 x 600 where they fit, and on an axis where they do not, the room that the area leaves.
struct WindowSizes {
    QSize initial;
    QSize minimum;
};
WindowSizes windowSizes(QRect availableArea, QMargins frame);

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
// taskbar entry, not full screen, maximised or minimised, 1000 x 600 (windowSizes) and centred on
// the display under the mouse pointer, that minimum size, and the title. Then shows it as the
// active window. Returns the area it was placed in.
QRect prepareWindow(QWidget& window, const DisplayLayoutSource& displays = currentDisplayLayout);

// The same, once the event loop has turned: start-up builds the first frame of the page while
// this waits, so the window never shows up empty. A window made smaller than usual is fitted
// again once the window manager has put its frame around it, which some platforms measure only
// then. Not awaited at start-up; if the window is gone by then, nothing happens.
QCoro::Task<> prepareWindowWhenReady(QWidget& window, DisplayLayoutSource displays = currentDisplayLayout);
