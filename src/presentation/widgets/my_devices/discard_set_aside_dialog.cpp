/*
 * Asks for confirmation, then has the controller discard the set-aside lists and closes once that
 * succeeds. The removal is a coroutine that can outlast the dialog, so what it needs afterwards is
 * copied to locals before the wait.
 */
#include "presentation/widgets/my_devices/discard_set_aside_dialog.h"

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {
constexpr int kContentWidth = 420; // as the deletion of a group
constexpr int kMessagePx = 14;
} // namespace

DiscardSetAsideDialog::DiscardSetAsideDialog(QWidget* page, const PagePalette& palette,
                                             MyEquipmentsController& controller)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller) {
    setObjectName(u"discardSetAsideDialog"_s);
    _title = DialogParts::addTitle(contentLayout(), this, palette, {}, kDiscardSetAsideTitle, kContentWidth);
    auto* warning = new QLabel(kDiscardSetAsideWarning, this);
    warning->setTextFormat(Qt::PlainText);
    warning->setWordWrap(true);
    warning->setFont(uiFont(kMessagePx));
    contentLayout()->addWidget(warning);

    const auto actions = DialogParts::addActionButtons(this, kDiscardSetAsideConfirm, PageColors::kRedAccent);
    _cancelButton = actions.cancel;
    _discardButton = actions.confirm;
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its task object.
    QObject::connect(_discardButton, &QPushButton::clicked, this, [this] { _discard(); });
}

QCoro::Task<> DiscardSetAsideDialog::_discard() {
    // The dialog may be deleted while the removal is awaited. The guarded pointer then turns null,
    // and the local reference reaches the controller without going through the dialog's members.
    QPointer<DiscardSetAsideDialog> self(this);
    MyEquipmentsController& controller = _controller;
    const bool discarded = co_await controller.discardSetAsideLists();
    // Three conditions, in this order: a failed removal keeps the dialog open, a deleted dialog is
    // not touched, and one already closed is not dismissed again.
    if (discarded && self && self->isOpen())
        self->dismiss();
}
