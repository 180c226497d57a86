#pragma once

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/theme/page_palette.h"

#include <QFont>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <optional>

class SavedDevicesModel;

// Paints "Meus Dispositivos" as cards: a group's item is the top of its card (the header, and
// the note of an empty group), each device's item a row of it, the last row closing it. Every
// item draws the whole card clipped to itself, so that the pieces join without a seam wherever
// the view cuts the list. The geometry of the parts (buttons, status dot) is asked of it by the
// view for hits and tooltips. Elided texts are kept, so that a repaint measures nothing it has
// measured before however long a stored name is.
class SavedDevicesDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedDevicesDelegate)

public:
    static constexpr int kHeaderHeight = 64;
    static constexpr int kRowHeight = 58;
    static constexpr int kEmptyHeight = 48;
    static constexpr int kCardGap = 12;

    SavedDevicesDelegate(const SavedDevicesModel& model, const PagePalette& palette,
                         QObject* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    // Where the rows read their reachability history and address offers; none shows neither.
    void setController(const MyEquipmentsController* controller) { _controller = controller; }
    // The row under the pointer, the row tinted to be found, and the item the keyboard is on.
    void setHovered(const QModelIndex& index) { _hovered = index; }
    void setHighlighted(const QString& equipmentId) { _highlighted = equipmentId; }
    void setKeyboardItem(const QModelIndex& index) { _keyboardItem = index; }
    const QString& highlighted() const { return _highlighted; }
    // Forgets the elided texts of records that may be gone.
    void forgetTexts() { _elided.clear(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The parts of an item, in the coordinates of its rectangle `item`; empty where it has none.
    QRect cardRect(const QRect& item, const QModelIndex& index) const;
    QRect headerRect(const QRect& item, const QModelIndex& index) const;
    QRect groupMenuButtonRect(const QRect& item, const QModelIndex& index) const;
    QRect statusDotRect(const QRect& item, const QModelIndex& index) const;
    QRect rowMenuButtonRect(const QRect& item, const QModelIndex& index) const;
    // The "Atualizar endereço" button of a row with an address on offer.
    QRect offerButtonRect(const QRect& item, const QModelIndex& index) const;

    // What follows the address of a row: the connect time or when it was last seen.
    QString rowStatusText(const SavedEquipment& device) const;
    std::optional<AddressOffer> offerFor(const SavedEquipment& device) const;

    // How many device rows were painted, so that a test can see what an update cost.
    long long paintedRows() const { return _paintedRows; }

private:
    struct Elided {
        QString source;
        int width = 0;
        QString shown;
    };

    const QString& _elide(const QString& key, const QString& text, const QFont& font, int width) const;
    void _paintHeader(QPainter& painter, const QModelIndex& index, int width) const;
    void _paintRow(QPainter& painter, const QModelIndex& index, const QRect& card) const;
    void _paintFocus(QPainter& painter, const QRect& area) const;

    const SavedDevicesModel& _model;
    PagePalette _palette;
    const MyEquipmentsController* _controller = nullptr;
    QPersistentModelIndex _hovered;
    QPersistentModelIndex _keyboardItem;
    QString _highlighted;
    int _offerButtonWidth = 0;
    mutable QHash<QString, Elided> _elided;
    mutable long long _paintedRows = 0;
};
