#pragma once

#include "domain/entities/saved_equipment.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

class GroupPicker;
class MyEquipmentsController;
class QLabel;
class QLineEdit;
class QPushButton;

// What the name, address and port fields hold once white space is gone: the address is the name
// when no name is given, and a device without a port is reached on 80. The address is taken as
// typed, IP or URL alike; only an empty one is refused, by the dialog.
struct NormalisedEquipmentFields {
    QString name;
    QString address;
    QString port;

    static NormalisedEquipmentFields from(const QString& name, const QString& address, const QString& port);
};

// Adds a device typed in by hand to a group of the user's choice.
class ManualAddDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManualAddDialog)

public:
    ManualAddDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                    QString selectedGroupId);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* addressField() const { return _address; }
    QLineEdit* portField() const { return _port; }
    GroupPicker* groupField() const { return _group; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _save();

    MyEquipmentsController& _controller;
    QLineEdit* _name = nullptr;
    QLineEdit* _address = nullptr;
    QLineEdit* _port = nullptr;
    GroupPicker* _group = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _saveButton = nullptr;
};

// Changes a saved device's name, address and port; everything else about it stays.
class EditEquipmentDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditEquipmentDialog)

public:
    EditEquipmentDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                        SavedEquipment device);

    QLabel* titleLabel() const { return _title; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* addressField() const { return _address; }
    QLineEdit* portField() const { return _port; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _save();

    MyEquipmentsController& _controller;
    SavedEquipment _device;
    QLabel* _title = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _address = nullptr;
    QLineEdit* _port = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _saveButton = nullptr;
};

// Moves a saved device to another group.
class MoveGroupDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoveGroupDialog)

public:
    MoveGroupDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                    SavedEquipment device);

    QLabel* titleLabel() const { return _title; }
    GroupPicker* groupField() const { return _group; }
    QPushButton* moveButton() const { return _moveButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _move();

    MyEquipmentsController& _controller;
    SavedEquipment _device;
    QLabel* _title = nullptr;
    GroupPicker* _group = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _moveButton = nullptr;
};

// Asks before a saved device goes, together with its whole reachability history, when the Delete
// key asked for it: one stray press must not lose either.
class RemoveEquipmentDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoveEquipmentDialog)

public:
    RemoveEquipmentDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                          const SavedEquipment& device);

    QLabel* titleLabel() const { return _title; }
    QPushButton* removeButton() const { return _removeButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _remove();

    MyEquipmentsController& _controller;
    QString _equipmentId;
    QLabel* _title = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _removeButton = nullptr;
};
