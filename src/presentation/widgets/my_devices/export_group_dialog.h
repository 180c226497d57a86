#pragma once

#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/saved_equipment.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

class MyEquipmentsController;
class QCheckBox;
class QLabel;
class QPushButton;
class QStyle;
class QVBoxLayout;

// Picks which devices of a group go into an export file. The devices are the ones the group had
// when the dialog opened; the selection starts with all of them.
class ExportGroupDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportGroupDialog)

public:
    ExportGroupDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                      QString groupId, const QString& groupName, QList<SavedEquipment> devices);

    QLabel* titleLabel() const { return _title; }
    // The ids chosen, in the order they were chosen.
    const QList<QString>& selection() const { return _selection.items(); }
    // One box per device, in the order of the devices; rebuilt on every change of the selection.
    const QList<QCheckBox*>& checkBoxes() const { return _boxes; }
    QPushButton* selectAllButton() const { return _selectAllButton; }
    QPushButton* clearAllButton() const { return _clearAllButton; }
    QPushButton* exportButton() const { return _exportButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QWidget* _buildRow(const SavedEquipment& device, QWidget* parent);
    void _buildRows();
    void _showTicks();
    void _setTicked(const QString& id, bool ticked);
    QList<QString> _allIds() const;
    QCoro::Task<> _export();

    MyEquipmentsController& _controller;
    QString _groupId;
    QList<SavedEquipment> _devices;
    ObservableList<QString> _selection;
    Subscription _selectionWatch;
    QLabel* _title = nullptr;
    QWidget* _rows = nullptr;
    QStyle* _tickStyle = nullptr; // the boxes' look, shared by every row
    QList<QCheckBox*> _boxes;
    QPushButton* _selectAllButton = nullptr;
    QPushButton* _clearAllButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _exportButton = nullptr;
};
