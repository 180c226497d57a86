#pragma once

#include "domain/entities/saved_equipment.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/theme/page_palette.h"
#include "presentation/widgets/my_devices/status_tool_tip.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QMenu;
class QTimer;

// One group of "Meus Dispositivos": the header (chevron, name, device count, group menu) and,
// when open, the device rows. The rows are painted, not widgets: a group of hundreds of
// devices costs one widget, and a reachability result repaints one row.
class SavedGroupCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedGroupCard)

public:
    // The values the menus hand on, whatever their labels say.
    static inline const QString kEditValue = QStringLiteral("edit");
    static inline const QString kExportValue = QStringLiteral("export");
    static inline const QString kDeleteValue = QStringLiteral("delete");
    static inline const QString kMoveValue = QStringLiteral("move");

    SavedGroupCard(QString groupId, QString groupName, const PagePalette& palette, QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setGroupName(const QString& name);
    // Where the rows read their reachability history and address offers; none shows neither.
    void setController(const MyEquipmentsController* controller);
    // The rows, and how many devices the group has when a search shows only some of them.
    void setDevices(QList<SavedEquipment> devices, qsizetype groupSize = -1);
    // A record that stays in this group at the same place: repaints its row alone.
    void replaceDevice(qsizetype row, const SavedEquipment& device);
    void setExpanded(bool expanded);

    const QString& groupId() const { return _groupId; }
    const QString& groupName() const { return _groupName; }
    const QList<SavedEquipment>& devices() const { return _devices; }
    bool isExpanded() const { return _expanded; }
    QString countLine() const;
    // The row of a device, or -1.
    qsizetype rowOf(const QString& equipmentId) const;
    // Tints a row for a while, so that the eye finds the device that was asked for.
    void highlightRow(qsizetype row);
    qsizetype highlightedRow() const { return _highlightedRow; }
    // What follows the address of a row: the connect time or when it was last seen.
    QString rowStatusText(qsizetype row) const;

    // Geometry, in the card's coordinates, for tests and for the menus.
    QRect headerRect() const;
    QRect groupMenuButtonRect() const;
    QRect rowRect(qsizetype row) const;
    QRect statusDotRect(qsizetype row) const;
    QRect rowMenuButtonRect(qsizetype row) const;
    // The "Atualizar endereço" button of a row with an address on offer, or an empty rectangle.
    QRect offerButtonRect(qsizetype row) const;
    // What a hover at `point` explains, or an empty text.
    QString toolTipAt(const QPoint& point) const;
    // The status dot's tooltip, on screen while the pointer rests on a dot; nullptr before.
    StatusToolTip* statusToolTip() const { return _statusTip; }
    // Shows the status tooltip of a row, as a hover does.
    void showStatusToolTip(qsizetype row, const QPoint& globalPos);
    qsizetype hoveredRow() const { return _hoveredRow; }

    QMenu* openGroupMenu();
    QMenu* openDeviceMenu(qsizetype row);
    QMenu* openMenu() const;

    // How many rows were painted since the card was made, so that a test can see what an update cost.
    long long paintedRows() const { return _paintedRows; }

    // What the card asks of its view; the view decides what each one does.
signals:
    void toggleRequested(const QString& groupId);
    void groupMenuChosen(const QString& value, const QString& groupId, const QString& groupName);
    void deviceMenuChosen(const QString& value, const SavedEquipment& device);
    void openDeviceRequested(const SavedEquipment& device);
    void applyAddressOfferRequested(const QString& equipmentId);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Target { None, Header, GroupMenu, Row, RowMenu, Offer };
    struct Hit {
        Target target = Target::None;
        qsizetype row = -1;
    };

    Hit _hitAt(const QPoint& point) const;
    int _contentHeight() const;
    void _updateHeight();
    void _setHoveredRow(qsizetype row);
    std::optional<AddressOffer> _offerFor(const SavedEquipment& device) const;
    StatusToolTip::Content _statusContent(qsizetype row) const;
    void _hideStatusToolTip();
    void _paintHeader(QPainter& painter);
    void _paintRow(QPainter& painter, qsizetype row);
    QMenu* _newMenu();

    QString _groupId;
    QString _groupName;
    PagePalette _palette;
    QList<SavedEquipment> _devices;
    qsizetype _groupSize = 0;
    const MyEquipmentsController* _controller = nullptr;
    bool _expanded = true;
    qsizetype _highlightedRow = -1;
    QTimer* _highlightTimer = nullptr;
    StatusToolTip* _statusTip = nullptr;
    qsizetype _statusTipRow = -1;
    qsizetype _hoveredRow = -1;
    Hit _pressed;
    QPointer<QMenu> _menu;
    long long _paintedRows = 0;
};
