#pragma once

#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

class MyEquipmentsController;
class QLabel;
class QPushButton;

// Asks before the set-aside copy of an unreadable list goes for good, as the deletion of a group
// asks. A refused removal leaves the dialog open, under the banner that says why.
class DiscardSetAsideDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscardSetAsideDialog)

public:
    DiscardSetAsideDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller);

    QLabel* titleLabel() const { return _title; }
    QPushButton* discardButton() const { return _discardButton; }
    QPushButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _discard();

    MyEquipmentsController& _controller;
    QLabel* _title = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _discardButton = nullptr;
};
