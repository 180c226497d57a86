#include "presentation/theme/app_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace {

const QString kStyleName = u"Fusion"_s;
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kBlack = QColor::fromRgba(0xFF000000);
const QColor kAccent = QColor::fromRgba(0xFF05954D);
const QColor kSecondary = QColor::fromRgba(0xFF03DAC6);

QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

} // namespace

AppThemeColors AppThemeColors::forTheme(bool dark) {
    AppThemeColors colors;
    colors.dark = dark;
    colors.primary = kAccent;
    colors.secondary = kSecondary;
    colors.onSecondary = kBlack;
    if (dark) {
        colors.pageBackground = rgba(0xFF0F172A);
        colors.card = rgba(0xFF1E293B);
        colors.divider = rgba(0xFF334155);
        colors.appBarBackground = rgba(0xFF1E293B);
        colors.appBarForeground = rgba(0xFFF8FAFC);
        colors.onPrimary = kBlack;
        colors.error = rgba(0xFFCF6679);
        colors.onError = kBlack;
        colors.surface = rgba(0xFF1E293B);
        colors.onSurface = rgba(0xFFF8FAFC);
        colors.onSurfaceVariant = rgba(0xFF94A3B8);
        colors.background = rgba(0xFF121212);
        colors.onBackground = kWhite;
    } else {
        colors.pageBackground = rgba(0xFFF1F5F9);
        colors.card = kWhite;
        colors.divider = rgba(0xFFE2E8F0);
        colors.appBarBackground = kWhite;
        colors.appBarForeground = rgba(0xFF0F172A);
        colors.onPrimary = kWhite;
        colors.error = rgba(0xFFB00020);
        colors.onError = kWhite;
        colors.surface = kWhite;
        colors.onSurface = rgba(0xFF0F172A);
        colors.onSurfaceVariant = rgba(0xFF64748B);
        colors.background = kWhite;
        colors.onBackground = kBlack;
    }
    return colors;
}

QPalette appPalette(bool dark) {
    const AppThemeColors colors = AppThemeColors::forTheme(dark);
    QPalette palette;
    const auto everyGroup = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, color);
    };
    everyGroup(QPalette::Window, colors.pageBackground);
    everyGroup(QPalette::WindowText, colors.onSurface);
    everyGroup(QPalette::Base, colors.card);
    everyGroup(QPalette::AlternateBase, colors.pageBackground);
    everyGroup(QPalette::Text, colors.onSurface);
    everyGroup(QPalette::PlaceholderText, colors.onSurfaceVariant);
    everyGroup(QPalette::Button, colors.card);
    everyGroup(QPalette::ButtonText, colors.onSurface);
    everyGroup(QPalette::BrightText, colors.error);
    everyGroup(QPalette::Highlight, colors.primary);
    everyGroup(QPalette::HighlightedText, colors.onPrimary);
    everyGroup(QPalette::Link, colors.primary);
    everyGroup(QPalette::LinkVisited, colors.primary);
    everyGroup(QPalette::ToolTipBase, colors.card);
    everyGroup(QPalette::ToolTipText, colors.onSurface);
    // Fusion draws frames, separators and bevels from these; the divider colour keeps every line
    // of the page in one tone.
    everyGroup(QPalette::Light, dark ? colors.divider.lighter(130) : kWhite);
    everyGroup(QPalette::Midlight, dark ? colors.divider : colors.divider.lighter(104));
    everyGroup(QPalette::Mid, colors.divider);
    everyGroup(QPalette::Dark, dark ? colors.divider.darker(130) : colors.divider.darker(115));
    everyGroup(QPalette::Shadow, kBlack);

    // Disabled controls keep their places but step back to the secondary text colour.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colors.onSurfaceVariant);
    palette.setColor(QPalette::Disabled, QPalette::Text, colors.onSurfaceVariant);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colors.onSurfaceVariant);
    palette.setColor(QPalette::Disabled, QPalette::Button, colors.pageBackground);
    palette.setColor(QPalette::Disabled, QPalette::Base, colors.pageBackground);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colors.divider);
    return palette;
}

void applyAppTheme(QApplication& app, bool dark) {
    // Fusion paints every control from the palette. The native Windows style draws buttons,
    // tabs and scroll bars with the system's own light images and ignores most palette roles,
    // so a dark palette would end up as dark text on light controls there. One style also gives
    // the same look on every machine the program runs on.
    if (app.style()->name().compare(kStyleName, Qt::CaseInsensitive) != 0) {
        if (QStyle* style = QStyleFactory::create(kStyleName))
            app.setStyle(style);
    }
    // Everything the page needs is a palette role, so no style sheet: one would put every
    // widget under the style-sheet style and override the page's own painting.
    QApplication::setPalette(appPalette(dark));
}
