#pragma once

#include "domain/entities/device.h"
#include "presentation/controllers/saved_device_matcher.h"
#include "presentation/theme/page_palette.h"
#include "presentation/widgets/discovery/device_table_icons.h"

#include <QFont>
#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <array>

// Paints a whole row of the found-devices table: host and model, MAC address, IP address, web
// port, firmware and hardware versions and the menu dots, each in its column, with the warning
// tags for an unconfigured MAC address and for an address used by more than one device. Every
// text a device sent is drawn as plain text, through displayText, so that no field can reorder
// itself or its neighbours. Rows come from a DeviceTableModel.
class DeviceTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTableDelegate)

public:
    enum Column { HostColumn, MacColumn, IpColumn, PortColumn, FirmwareColumn, HardwareColumn, MenuColumn };
    static constexpr int kColumnCount = 7;
    // Each column's share of the row; the header row uses the same split.
    static constexpr std::array<int, kColumnCount> kColumnWeights{4, 3, 3, 2, 2, 2, 1};
    // Space left and right of the columns.
    static constexpr int kSideSpace = 16;
    using ColumnRects = std::array<QRect, kColumnCount>;

    // The saved tag's tooltip: the saved names, and where the moved ones were saved.
    static QString savedToolTip(const SavedDeviceMatcher::Match& saved);

    // Where each column lies across `row`, the same for the header and for every row.
    static ColumnRects columnRects(const QRect& row);

    // Where the parts of one row are drawn, in the coordinates of `rowRect`.
    struct RowGeometry {
        ColumnRects columns;
        QRect hostLine;
        QRect savedTag; // empty unless the device is saved
        QRect modelLine;
        QRect macTag; // empty unless the MAC warning is shown
        QRect ipTag;  // empty unless the address warning is shown
        QRect menuButton;
    };

    explicit DeviceTableDelegate(QObject* parent = nullptr);

    void setPalette(const PagePalette& palette);
    const PagePalette& palette() const { return _palette; }
    // Whether the current row is outlined while the list has the focus: only for someone
    // moving through it with the keyboard, so that a click leaves no ring behind.
    void setFocusRingVisible(bool visible) { _focusRingVisible = visible; }
    bool isFocusRingVisible() const { return _focusRingVisible; }

    // The narrowest a row can be with its warning tags and its menu dots whole; in a narrower
    // window the list scrolls sideways rather than cutting them.
    int minimumRowWidth() const { return _minimumRowWidth; }

    RowGeometry rowGeometry(const QRect& rowRect, const Device& device, bool ipConflict,
                            const SavedDeviceMatcher::Match& saved = {}) const;
    // The tooltip for a point of a row (a host name cut short, a tag or the menu dots), or an
    // empty text.
    QString toolTipAt(const QPoint& point, const QRect& rowRect, const Device& device, bool ipConflict,
                      const SavedDeviceMatcher::Match& saved = {}) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // A font with its metrics, measured once: every visible row asks for them on every repaint.
    struct MeasuredFont {
        explicit MeasuredFont(const QFont& f)
            : font(f)
            , metrics(f)
            , exactMetrics(f) {}
        // Whole pixels, rounded up: a box exactly this wide holds the text without an ellipsis.
        int width(const QString& text) const;
        QFont font;
        QFontMetrics metrics;
        QFontMetricsF exactMetrics;
    };

    int rowHeight() const;
    int _measureMinimumRowWidth() const;
    // The whole host name when the row cuts it short, else an empty text.
    QString _cutHostName(const Device& device, const RowGeometry& geometry) const;
    QRect tagRect(const QRect& cell, const QString& text) const;
    QRect badgeRect(const QRect& cell, const QString& text) const;
    void paintTag(QPainter& painter, const QRect& tag, const QColor& color, TableIcon icon,
                  const QString& text) const;
    void paintBadge(QPainter& painter, const QRect& cell, const QString& value) const;
    void paintCentredText(QPainter& painter, const QRect& cell, const MeasuredFont& font, const QColor& color,
                          const QString& text) const;

    PagePalette _palette = PagePalette::forTheme(true);
    bool _focusRingVisible = false;
    MeasuredFont _hostFont;
    MeasuredFont _modelFont;
    MeasuredFont _macFont;
    MeasuredFont _tagFont;
    MeasuredFont _ipFont;
    MeasuredFont _bodyFont;
    MeasuredFont _badgeFont;
    MeasuredFont _savedTagFont;
    int _minimumRowWidth = 0;
};
