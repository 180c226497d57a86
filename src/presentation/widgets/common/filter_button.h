#pragma once

#include "presentation/theme/page_palette.h"

#include <QAbstractButton>

class QMenu;

// The category filter button: "Filtrar" while no category is chosen, else an accent border and
// a pill with the number of chosen categories.
class FilterButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterButton)

public:
    explicit FilterButton(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setSelectedCount(int count);
    int selectedCount() const { return _selectedCount; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PagePalette _palette = PagePalette::forTheme(true);
    int _selectedCount = 0;
};

// Gives the menu of the filter button its looks: checkable category entries 48 px high, ticked
// and in bold accent when chosen; any other entry ("Limpar Filtros") 36 px high in the red
// accent; a surface of the page's colour with 12 px corners. Call it before the menu is shown.
void dressFilterMenu(QMenu* menu, const PagePalette& palette);
