#pragma once

#include "domain/entities/saved_equipment.h"
#include "presentation/theme/page_palette.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

// One group of "Meus Dispositivos": the header (chevron, name, device count, group menu) and,
// when open, the device rows. The rows are painted, not widgets: a group of hundreds of
// devices costs one widget, and a reachability result repaints one row.
class SavedGroupCard : public QWidget {
public:
    // What the card hands back to its view; the view decides what each one does.
    struct Handlers {
        std::function<void(const QString& groupId)> toggle;
        std::function<void(const QString& value, const QString& groupId, const QString& groupName)> groupMenu;
        std::function<void(const QString& value, const SavedEquipment& device)> deviceMenu;
        std::function<void(QWidget* context, const SavedEquipment& device)> openDevice;
    };

    // The values the menus hand to their handlers, whatever their labels say.
    static inline const QString kEditValue = QStringLiteral("edit");
    static inline const QString kExportValue = QStringLiteral("export");
    static inline const QString kDeleteValue = QStringLiteral("delete");
    static inline const QString kMoveValue = QStringLiteral("move");

    SavedGroupCard(QString groupId, QString groupName, Handlers handlers, const PagePalette& palette,
                   QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setGroupName(const QString& name);
    void setDevices(QList<SavedEquipment> devices);
    // A record that stays in this group at the same place: repaints its row alone.
    void replaceDevice(qsizetype row, const SavedEquipment& device);
    void setExpanded(bool expanded);

    const QString& groupId() const { return _groupId; }
    const QString& groupName() const { return _groupName; }
    const QList<SavedEquipment>& devices() const { return _devices; }
    bool isExpanded() const { return _expanded; }
    QString countLine() const;

    // Geometry, in the card's coordinates, for tests and for the menus.
    QRect headerRect() const;
    QRect groupMenuButtonRect() const;
    QRect rowRect(qsizetype row) const;
    QRect statusDotRect(qsizetype row) const;
    QRect rowMenuButtonRect(qsizetype row) const;
    // What a hover at `point` explains, or an empty text.
    QString toolTipAt(const QPoint& point) const;
    qsizetype hoveredRow() const { return _hoveredRow; }

    QMenu* openGroupMenu();
    QMenu* openDeviceMenu(qsizetype row);
    QMenu* openMenu() const;

    // How many rows were painted since the card was made, so that a test can see what an update cost.
    long long paintedRows() const { return _paintedRows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Target { None, Header, GroupMenu, Row, RowMenu };
    struct Hit {
        Target target = Target::None;
        qsizetype row = -1;
    };

    Hit _hitAt(const QPoint& point) const;
    int _contentHeight() const;
    void _updateHeight();
    void _setHoveredRow(qsizetype row);
    void _paintHeader(QPainter& painter);
    void _paintRow(QPainter& painter, qsizetype row);
    QMenu* _newMenu();

    QString _groupId;
    QString _groupName;
    Handlers _handlers;
    PagePalette _palette;
    QList<SavedEquipment> _devices;
    bool _expanded = true;
    qsizetype _hoveredRow = -1;
    Hit _pressed;
    QPointer<QMenu> _menu;
    long long _paintedRows = 0;
};
