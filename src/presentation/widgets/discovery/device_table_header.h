#pragma once

#include "presentation/theme/page_palette.h"

#include <QStringList>
#include <QWidget>

// The column titles over the found devices, in the band colour with a line below, split like
// the rows (DeviceTableDelegate::columnRects) so each title sits over its column.
class DeviceTableHeader : public QWidget {
    Q_OBJECT

public:
    static const QStringList& labels();

    explicit DeviceTableHeader(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    // The width the rows are laid out over; narrower than the header while the list shows its
    // scroll bar. Zero means the header's own width.
    void setColumnsWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PagePalette _palette = PagePalette::forTheme(true);
    int _columnsWidth = 0;
};
