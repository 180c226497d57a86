#pragma once

#include "presentation/theme/page_palette.h"

#include <QAbstractButton>

// The category filter button: "Filtrar" while no category is chosen, else an accent border and
// a pill with the number of chosen categories.
class FilterButton : public QAbstractButton {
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
