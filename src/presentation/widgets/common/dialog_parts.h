#pragma once

#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/equipment_group.h"
#include "presentation/theme/page_palette.h"

#include <QComboBox>
#include <QString>
#include <QStringView>

class ModalDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Pieces every dialog of "Meus Dispositivos" is made of, so that they all look alike.
namespace DialogParts {

// A bold one-line title, with an icon in the accent before it when `iconName` is not empty.
// A long title (a device's or a group's name) is cut with an ellipsis rather than widening the
// card; the whole text stays in the tool tip.
QLabel* addTitle(QVBoxLayout* layout, QWidget* owner, const PagePalette& palette, QStringView iconName,
                 const QString& text, int width);

// A label that shows its text as it is (never as markup: names come from devices and files), in
// `font` and `color`.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A small label in the subtext colour, then a single-line field under it.
QLineEdit* addTextField(QVBoxLayout* layout, QWidget* owner, const PagePalette& palette, const QString& label,
                        const QString& text);
QLabel* fieldLabel(const QString& text, const PagePalette& palette, QWidget* parent);

// "Cancelar" as a flat button, and a confirming button filled with `fill` and a white label.
QPushButton* cancelButton(QWidget* parent);
QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent);

// The row at the foot of a dialog: "Cancelar", which closes it, then the confirming button
// filled with `fill`, which is the dialog's default button. The caller decides what confirming
// does.
struct ActionButtons {
    QPushButton* cancel;
    QPushButton* confirm;
};
ActionButtons addActionButtons(ModalDialog* dialog, const QString& confirmText, const QColor& fill);

} // namespace DialogParts

// A drop-down of the groups, showing names and standing for ids. It follows the group list while
// it exists: at each rebuild it shows the held id when some group still has it, else the first
// group, else nothing. Only a choice of the user changes the held id, so a group that vanishes
// and comes back is shown again.
class GroupPicker : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupPicker)

public:
    GroupPicker(const ObservableList<EquipmentGroup>& groups, QString heldId, QWidget* parent);

    const QString& heldId() const { return _heldId; }

private:
    void _rebuild();

    const ObservableList<EquipmentGroup>& _groups;
    QString _heldId;
    Subscription _watch;
};
