#pragma once

#include <QColor>

// The colours every view of the page draws with, worked out from the theme on each redraw so
// that one set of views serves both themes.
struct PagePalette {
    bool dark = true;
    QColor pageBackground;
    QColor surface; // header band, cards, dialogs
    QColor band;    // tab switcher track, table header row
    QColor line;    // borders and separators
    QColor text;    // primary text and icons
    QColor subtext; // labels and secondary text
    QColor accent;  // active tab, primary buttons, badges, success banners

    static PagePalette forTheme(bool dark);
};

// Colours that mean the same in both themes.
namespace PageColors {
inline const QColor kAccent = QColor::fromRgba(0xFF05954D);
inline const QColor kRedAccent = QColor::fromRgba(0xFFFF5252);    // errors, unconfigured MAC addresses
inline const QColor kOrangeAccent = QColor::fromRgba(0xFFFFAB40); // IP address conflicts
inline const QColor kOfflineGrey = QColor::fromRgba(0xFF9E9E9E);  // saved devices that do not answer

// The accent (or any colour) at a given opacity, for tints and borders.
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}
} // namespace PageColors
