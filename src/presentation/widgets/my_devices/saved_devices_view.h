#pragma once

#include "domain/entities/saved_equipment.h"
#include "presentation/theme/page_palette.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

#include <QCoro/QCoroTask>

class MyEquipmentsController;
class QMenu;
class QTimer;
class SavedDevicesDelegate;
class SavedDevicesModel;

// The list of "Meus Dispositivos": the groups as cards, their devices as rows, drawn by
// `SavedDevicesDelegate` over `SavedDevicesModel`. Only what is on screen is painted, and the
// keyboard and screen readers reach every group and device as items of a tree. Up and Down walk
// the headers and rows of all groups; Enter opens the item's menu, F2 edits it, Delete asks to
// remove it, Space (or Left and Right) folds and opens a group. What an action does is the page's
// business: the view only asks, with its signals.
class SavedDevicesView : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedDevicesView)

public:
    // The values the menus hand on, whatever their labels say.
    static inline const QString kEditValue = QStringLiteral("edit");
    static inline const QString kExportValue = QStringLiteral("export");
    static inline const QString kDeleteValue = QStringLiteral("delete");
    static inline const QString kMoveValue = QStringLiteral("move");
    static inline const QString kHistoryValue = QStringLiteral("history");
    // Not a menu entry: the Delete key on a device, which asks before it removes, where the
    // menu's "Remover" does not.
    static inline const QString kAskDeleteValue = QStringLiteral("askDelete");

    SavedDevicesView(SavedDevicesModel& model, const PagePalette& palette, QWidget* parent = nullptr);
    ~SavedDevicesView() override;

    void setPagePalette(const PagePalette& palette);
    void setController(const MyEquipmentsController* controller);
    SavedDevicesModel& savedModel() const { return _model; }
    SavedDevicesDelegate* savedDelegate() const { return _delegate; }

    // Tints a device's row for a while, so that the eye finds the device that was asked for.
    void highlightEquipment(const QString& equipmentId);
    const QString& highlightedEquipment() const;

    // Where the parts of a group or a device are, in the viewport's coordinates; empty for a
    // group that is not shown or a row that is not laid out (its group folded).
    QRect headerRect(const QString& groupId) const;
    QRect groupMenuButtonRect(const QString& groupId) const;
    QRect rowRect(const QString& groupId, qsizetype row) const;
    QRect statusDotRect(const QString& groupId, qsizetype row) const;
    QRect rowMenuButtonRect(const QString& groupId, qsizetype row) const;
    QRect offerButtonRect(const QString& groupId, qsizetype row) const;
    // What a hover at `point` of the viewport explains, or an empty text.
    QString toolTipAt(const QPoint& point) const;
    // The status dot's tooltip, on screen while the pointer rests on a dot; nullptr before.
    StatusToolTip* statusToolTip() const { return _statusTip; }
    // Shows the status tooltip of a row, as a hover on its dot does.
    void showStatusToolTip(const QString& groupId, qsizetype row, const QPoint& globalPos);
    QString rowStatusText(const QString& groupId, qsizetype row) const;

    QMenu* openGroupMenu(const QString& groupId);
    QMenu* openDeviceMenu(const QString& groupId, qsizetype row);
    QMenu* openMenu() const;

    long long paintedRows() const;
    // Lays the items out now rather than before the next paint, so that a position can be set.
    void layOutNow() { executeDelayedItemsLayout(); }

signals:
    void toggleRequested(const QString& groupId);
    void groupMenuChosen(const QString& value, const QString& groupId, const QString& groupName);
    void deviceMenuChosen(const QString& value, const SavedEquipment& device);
    void openDeviceRequested(const SavedEquipment& device);
    void applyAddressOfferRequested(const QString& equipmentId);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    enum class Target { None, Header, GroupMenu, Row, RowMenu, Offer };
    struct Hit {
        Target target = Target::None;
        QPersistentModelIndex index;
    };

    Hit _hitAt(const QPoint& point) const;
    QRect _itemRect(const QModelIndex& index) const;
    QModelIndex _deviceIndex(const QString& groupId, qsizetype row) const;
    void _setHovered(const QModelIndex& index);
    StatusToolTip::Content _statusContent(const SavedEquipment& device) const;
    void _showStatusToolTip(const QModelIndex& index, const QPoint& globalPos);
    // Reads the device's last 24 hours from the history and adds them to the tooltip if it
    // still shows that device.
    QCoro::Task<> _fetchAvailability(QString equipmentId);
    void _hideStatusToolTip();
    void _onDataChanged(const QModelIndex& first, const QModelIndex& last);
    void _setKeyboardItem(const QModelIndex& index);
    QMenu* _newMenu();
    QMenu* _openGroupMenu(const QModelIndex& index);
    QMenu* _openDeviceMenu(const QModelIndex& index);
    void _edit(const QModelIndex& index);

    SavedDevicesModel& _model;
    SavedDevicesDelegate* _delegate = nullptr;
    PagePalette _palette;
    const MyEquipmentsController* _controller = nullptr;
    QPersistentModelIndex _hovered;
    QPersistentModelIndex _statusTipIndex;
    StatusToolTip* _statusTip = nullptr;
    // The tooltip's availability line, and the device it was read for.
    QString _availabilityId;
    QString _availabilityLine;
    QTimer* _highlightTimer = nullptr;
    Hit _pressed;
    QPointer<QMenu> _menu;
    // True while the focus came, or was last moved, by the keyboard: only then is it ringed.
    bool _keyboardFocus = false;
};
