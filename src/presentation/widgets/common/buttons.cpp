/*
 * Builds the page's plain buttons with their look set in one place. A given parent owns the
 * button; with a null parent the caller has to.
 */
#include "presentation/widgets/common/buttons.h"

#include "presentation/widgets/common/ui_fonts.h"

#include <QPushButton>
#include <QToolButton>

namespace {
constexpr int kTextButtonPx = 13;
} // namespace

namespace Buttons {

QToolButton* toolbarButton(int iconPx, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(iconPx, iconPx));
    return button;
}

QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(uiFont(kTextButtonPx, QFont::Bold));
    QPalette colors = button->palette();
    // Without a colour group, setColor covers them all, so the text keeps `color` even while the
    // button is disabled.
    colors.setColor(QPalette::ButtonText, color);
    button->setPalette(colors);
    return button;
}

} // namespace Buttons
