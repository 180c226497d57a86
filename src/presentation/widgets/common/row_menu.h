#pragma once

#include "presentation/theme/page_palette.h"

#include <QString>

class QAction;
class QIcon;
class QMenu;
class QRect;
class QWidget;

// The menu behind a row's dots, the same in every list of the page: the found devices' rows, the
// saved devices' rows and their groups' headers. Tall entries with an icon each, in the page's
// colours; an entry that destroys something has its label in the red accent.
namespace RowMenu {

inline const QString kObjectName = QStringLiteral("rowMenu");
inline const QString kStyleObjectName = QStringLiteral("rowMenuStyle");
// The height of every entry but the separators, in logical pixels.
constexpr int kEntryHeight = 48;
constexpr int kIconPx = 20;

// A new menu over `parent`, gone once it closes.
QMenu* create(const PagePalette& palette, QWidget* parent);
// An entry that carries `value`, so callers and tests can tell entries apart without their labels.
QAction* addEntry(QMenu* menu, const QIcon& icon, const QString& label, const QString& value,
                  bool destructive = false);
bool isDestructive(const QAction* action);
// Opens the menu under `dots` (in `viewport`'s coordinates), its right edge on theirs, so that it
// stays over the list.
void popUnder(QMenu* menu, const QWidget* viewport, const QRect& dots);

} // namespace RowMenu
