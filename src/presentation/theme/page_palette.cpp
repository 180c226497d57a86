/*
 * Fills the page's colours from fixed ARGB values for the dark or the light theme, with one accent
 * for both.
 */
#include "presentation/theme/page_palette.h"

PagePalette PagePalette::forTheme(bool dark) {
    PagePalette palette;
    palette.dark = dark;
    palette.accent = PageColors::kAccent;
    if (dark) {
        palette.pageBackground = QColor::fromRgba(0xFF0F172A);
        palette.surface = QColor::fromRgba(0xFF1E293B);
        // Same value as pageBackground, so in the dark theme a band stands out only against the
        // surface.
        palette.band = QColor::fromRgba(0xFF0F172A);
        palette.line = QColor::fromRgba(0xFF334155);
        palette.text = QColor::fromRgba(0xFFF8FAFC);
        palette.subtext = QColor::fromRgba(0xFF94A3B8);
    } else {
        palette.pageBackground = QColor::fromRgba(0xFFF1F5F9);
        palette.surface = QColor::fromRgba(0xFFFFFFFF);
        palette.band = QColor::fromRgba(0xFFE2E8F0);
        // Same value as band, so a light-theme separator drawn on a band does not show.
        palette.line = QColor::fromRgba(0xFFE2E8F0);
        palette.text = QColor::fromRgba(0xFF0F172A);
        palette.subtext = QColor::fromRgba(0xFF64748B);
    }
    return palette;
}
