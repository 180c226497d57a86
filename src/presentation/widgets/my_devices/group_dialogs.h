#pragma once

#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

class MyEquipmentsController;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a group's name: a new group ("Criar"), or a new name for an existing one ("Salvar").
// The controller judges the name and says what is wrong with it; a refused name leaves the
// dialog open with what was typed.
class GroupNameDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupNameDialog)

public:
    // A new group.
    GroupNameDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller);
    // A new name for the group `groupId`, starting from its current one.
    GroupNameDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                    QString groupId, const QString& currentName);

    QLabel* titleLabel() const { return _title; }
    QLineEdit* nameField() const { return _name; }
    QPushButton* confirmButton() const { return _confirmButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    void _build(const QString& title, const QString& name, const QString& confirmText);
    QCoro::Task<> _confirm();

    MyEquipmentsController& _controller;
    QString _groupId; // empty for a new group
    QLabel* _title = nullptr;
    QLineEdit* _name = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _confirmButton = nullptr;
};

// Asks before a group goes, together with every device in it.
class DeleteGroupDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteGroupDialog)

public:
    DeleteGroupDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                      QString groupId, const QString& groupName);

    QLabel* titleLabel() const { return _title; }
    QPushButton* deleteButton() const { return _deleteButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _delete();

    MyEquipmentsController& _controller;
    QString _groupId;
    QLabel* _title = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _deleteButton = nullptr;
};
