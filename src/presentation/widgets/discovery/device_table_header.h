#pragma once

#include "domain/queries/device_list_query.h"
#include "presentation/theme/page_palette.h"

#include <QStringList>
#include <QWidget>

// The column titles over the found devices, in the band colour with a line below, split like
// the rows (DeviceTableDelegate::columnRects) so each title sits over its column. A click on a
// title asks for the table to be sorted by that column; an arrow beside the title of the sorted
// column shows the direction.
class DeviceTableHeader : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTableHeader)

public:
    static const QStringList& labels();
    // The order a column's title sorts by; None for the menu column.
    static DeviceSortColumn sortColumnOf(int column);

    explicit DeviceTableHeader(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    // The width the rows are laid out over, and how far the list is scrolled sideways: narrower
    // than the header while the list shows its scroll bar, wider where the window is too narrow
    // for the rows. A width of zero means the header's own width.
    void setColumnsWidth(int width, int offset = 0);
    void setSortOrder(const DeviceSortOrder& order);
    const DeviceSortOrder& sortOrder() const { return _sortOrder; }

    // Where a column's title is drawn, in the header's coordinates.
    QRect columnRect(int column) const;
    // Where the sort arrow is drawn; empty while the table is not sorted.
    QRect sortArrowRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    void sortRequested(DeviceSortColumn column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int _columnAt(const QPoint& point) const;
    // The title as drawn in its cell, cut to leave room for the arrow of the sorted column.
    QString _shownLabel(int column, int room) const;

    PagePalette _palette = PagePalette::forTheme(true);
    int _columnsWidth = 0;
    int _offset = 0;
    DeviceSortOrder _sortOrder;
    int _hoveredColumn = -1;
    int _pressedColumn = -1;
};
