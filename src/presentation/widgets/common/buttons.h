#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QToolButton;
class QWidget;

// The two kinds of plain button the page draws in several places, made in one way.
namespace Buttons {

// An icon button with no frame until the pointer is over it: the theme switch, "Limpar Tabela"
// and the tools of "Meus Dispositivos". The caller sets the icon, which depends on the palette.
QToolButton* toolbarButton(int iconPx, QWidget* parent);

// A flat, bold text button in `color`, for the secondary actions of a dialog.
QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent);

} // namespace Buttons
