/*
 * A modal form with a name field and a group picker, whose Save button starts a coroutine that
 * passes the dialog's own copy of the device to the controller and closes the dialog only on
 * success.
 */
#pragma once

#include "domain/entities/device.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

class MyEquipmentsController;
class QLineEdit;
class QPushButton;

// Saves a found device to "Meus Dispositivos" under a name and a group of the user's choice.
class AddDiscoveredDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddDiscoveredDialog)

public:
    AddDiscoveredDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                        Device device, QString selectedGroupId);

    QLineEdit* nameField() const { return _name; }
    GroupPicker* groupField() const { return _group; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    // Watches the dialog through a QPointer, since it may be destroyed while the save is awaited.
    QCoro::Task<> _save();

    // Held by reference, so the controller must outlive the dialog.
    MyEquipmentsController& _controller;
    Device _device;
    QLineEdit* _name = nullptr;
    GroupPicker* _group = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _saveButton = nullptr;
};
