#pragma once

#include "core/coalesced_call.h"
#include "core/subscription.h"
#include "domain/entities/device.h"
#include "domain/queries/device_list_query.h"
#include "presentation/theme/page_palette.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DeviceController;
class DeviceTableDelegate;
class DeviceTableHeader;
class DeviceTableModel;
class EmptyStateIcon;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QKeyEvent;
class QMouseEvent;
class SavedDeviceMatcher;

// The card of found devices on the discovery tab: the column titles over a scrolling list of
// the devices that pass the category filter and the search, or, when there is nothing to list
// and no scan is running, a short explanation. A click on a row asks for the device's web page;
// the dots at the end of a row (or a right click, or the menu key) open a menu that asks for the
// device's details or for saving it, or copies its address, MAC or whole row. A click on a
// column title asks for a sort. Rows can be selected with Ctrl and Shift clicks and Ctrl+A, and
// Ctrl+C copies them; Enter asks for the current row's details. The card keeps no data: it
// shows what DeviceController holds.
class DeviceTableCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTableCard)

public:
    // What the menu entries carry, so the caller can tell them apart without their labels.
    static inline const QString kInfoValue = QStringLiteral("info");
    static inline const QString kAddValue = QStringLiteral("add");
    static inline const QString kShowSavedValue = QStringLiteral("show_saved");
    static inline const QString kCopyIpValue = QStringLiteral("copy-ip");
    static inline const QString kCopyMacValue = QStringLiteral("copy-mac");
    static inline const QString kCopyRowValue = QStringLiteral("copy-row");

    // Rows as "Copiar linha" and Ctrl+C put them on the clipboard: the texts of the columns as
    // the table shows them, separated by tabs, one line per row. A tab or line break inside a
    // text becomes a space, so that each row stays one line of cells when pasted.
    static QString rowsText(const QList<Device>& devices);

    explicit DeviceTableCard(DeviceController& controller, QWidget* parent = nullptr);
    ~DeviceTableCard() override;

    // Restyles the card, its rows and its empty state. The card sits on the page background,
    // which shows in its rounded corners.
    void setPagePalette(const PagePalette& palette);
    const PagePalette& pagePalette() const { return _palette; }
    // Tags the rows of saved devices and offers to show them; no tags without one.
    void setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher);

    bool isShowingEmptyState() const;
    // What keeps every found device out of the rows while the empty state shows.
    enum class Hider { Nothing, Search, Filter, SearchAndFilter };
    Hider hider() const { return _hider; }
    // How many rows pass the filter and the search.
    int shownRowCount() const;

    // Where a row's menu dots are, in the coordinates of the list's viewport.
    QRect menuButtonRect(int row) const;
    // Opens a row's menu, as a click on its dots does (or at `globalPosition`, as a right click
    // does), and returns it.
    QMenu* openRowMenu(int row, std::optional<QPoint> globalPosition = std::nullopt);
    // The row menu on screen, or nullptr.
    QMenu* rowMenu() const;

    // The selected rows' devices, top to bottom.
    QList<Device> selectedDevices() const;
    // Puts the selected rows on the clipboard, or the current row when none is selected.
    void copySelection();
    // Hands the keyboard to the rows, on the current one or else the first.
    void focusRows();

signals:
    void openWebPageRequested(const QString& url);
    void deviceInfoRequested(const Device& device);
    void addDeviceRequested(const Device& device);
    void sortRequested(DeviceSortColumn column);
    // The saved device with that `id` is to be shown in "Meus Dispositivos".
    void showSavedDeviceRequested(const QString& equipmentId);
    // The rows shown changed in number or order: `count` is how many there are now.
    void shownRowsChanged(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Frame;

    void _buildTable();
    void _buildEmptyState();
    void _updateState();
    Hider _findHider() const;
    void _clearHider();
    void _onRowPressed(const QMouseEvent& event);
    void _onRowReleased(const QPoint& point);
    bool _onListKey(const QKeyEvent& event);
    void _setFocusRingVisible(bool visible);
    void _alignHeader();
    void _rememberScrollAnchor();
    void _restoreScrollAnchor();
    QMenu* _openRowMenuFromKeyboard();

    DeviceController& _controller;
    PagePalette _palette = PagePalette::forTheme(true);
    DeviceTableModel* _model = nullptr;
    DeviceTableDelegate* _delegate = nullptr;
    QWidget* _tablePage = nullptr;
    DeviceTableHeader* _header = nullptr;
    QListView* _list = nullptr;
    QWidget* _emptyPage = nullptr;
    EmptyStateIcon* _emptyIcon = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyHint = nullptr;
    // Offers to clear whatever hides the devices, in place of the hint to scan.
    QPushButton* _emptyClear = nullptr;
    Hider _hider = Hider::Nothing;
    // The last scan ended with no device listed: the empty state points to its diagnosis.
    bool _lastScanFoundNothing = false;
    Frame* _frame = nullptr;
    QPointer<QMenu> _menu;
    // The row a plain left press landed on; a click opens a page only where it also ends. Kept
    // by device, since rows can move under the pointer while replies arrive.
    QPersistentModelIndex _pressedIndex;
    QPersistentModelIndex _selectionAnchor;
    // The device at the top of the view, and where its row was, while new rows are placed.
    struct ScrollAnchor {
        // The devices on screen, top to bottom, and where their rows began.
        QList<std::pair<qsizetype, int>> visible;
        bool toTop = false;
    };
    ScrollAnchor _scrollAnchor;
    CoalescedCall _stateRefresh;
    Subscription _scanningSubscription;
    Subscription _categoriesSubscription;
    Subscription _devicesSubscription;
    Subscription _searchSubscription;
    Subscription _sortSubscription;
};
