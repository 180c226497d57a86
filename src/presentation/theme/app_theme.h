#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

// The two themes of the program. Every colour here is one of the theme's named colours; the
// page works out its own roles from these (see PagePalette).
struct AppThemeColors {
    bool dark = true;
    QColor pageBackground;
    QColor card;
    QColor divider;
    QColor primary;
    QColor appBarBackground;
    QColor appBarForeground;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor background;
    QColor onBackground;

    static AppThemeColors forTheme(bool dark);
};

// The theme as a widget palette: window and panels in the page background, fields and buttons
// in the card colour, text in on-surface, selections in the accent.
QPalette appPalette(bool dark);

// Puts the theme into effect for every widget of the application, at once.
void applyAppTheme(QApplication& app, bool dark);
