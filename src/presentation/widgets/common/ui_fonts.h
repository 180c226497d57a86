#pragma once

#include <QFont>
#include <QFontDatabase>

// Text sizes are given in logical pixels, so that a size means the same on every screen and in
// every platform's idea of a point.
inline QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

inline QFont monospaceFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
