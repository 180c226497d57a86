/*
 * Puts up modal dialogs that name a new or existing group or confirm a group's deletion, and
 * leaves the work itself to the controller. The name dialog serves both creating and renaming: an
 * empty group id, as left by the shorter constructor, means a new group. A click on the confirm
 * button starts a coroutine that waits for the controller, and afterwards closes the dialog only
 * if it still exists and is still open. A refused name keeps its dialog up, while a finished
 * deletion closes its own whatever came of it.
 */
#include "presentation/widgets/my_devices/group_dialogs.h"

#include "core/display_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kAddTitle = u"Novo Grupo"_s;
const QString kRenameTitle = u"Editar Nome do Grupo"_s;
const QString kNameLabel = u"Nome do Grupo"_s;
const QString kCreate = u"Criar"_s;
const QString kSave = u"Salvar"_s;
const QString kDeleteWarning =
    u"Atenção: Ao excluir este grupo, todos os dispositivos adicionados nele também serão removidos!"_s;
const QString kDeleteConfirm = u"Excluir Grupo e Dispositivos"_s;
constexpr int kNameContentWidth = 380;
constexpr int kDeleteContentWidth = 420;
constexpr int kMessagePx = 14;
} // namespace

GroupNameDialog::GroupNameDialog(QWidget* page, const PagePalette& palette,
                                 MyEquipmentsController& controller)
    : ModalDialog(page, palette, kNameContentWidth)
    , _controller(controller) {
    // The group id stays empty on this path, and that is what later makes the confirm button add a
    // group instead of renaming one.
    _build(kAddTitle, QString(), kCreate);
}

GroupNameDialog::GroupNameDialog(QWidget* page, const PagePalette& palette,
                                 MyEquipmentsController& controller, QString groupId,
                                 const QString& currentName)
    : ModalDialog(page, palette, kNameContentWidth)
    , _controller(controller)
    , _groupId(std::move(groupId)) {
    // The id must not be empty here, or confirming would create a second group. It has been moved
    // into the member by now, so the parameter no longer holds it.
    _build(kRenameTitle, currentName, kSave);
}

// Shared by both constructors, which differ only in the texts and the starting name. The field is
// made before the buttons, so that Tab reaches it first.
void GroupNameDialog::_build(const QString& title, const QString& name, const QString& confirmText) {
    _title = DialogParts::addTitle(contentLayout(), this, pagePalette(), {}, title, kNameContentWidth);
    _name = DialogParts::addTextField(contentLayout(), this, pagePalette(), kNameLabel, name);

    const auto actions = DialogParts::addActionButtons(this, confirmText, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _confirmButton = actions.confirm;
    QObject::connect(_confirmButton, &QPushButton::clicked, this, [this] { _confirm(); });
}

QCoro::Task<> GroupNameDialog::_confirm() {
    // The dialog can be closed or destroyed while the controller is awaited. The guarded pointer
    // turns null in that case, so after the wait members are reached only through it.
    QPointer<GroupNameDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // The text goes as typed: trimming and the check for a taken name are the controller's, so
    // that both dialogs and an import judge names alike.
    const bool accepted = _groupId.isEmpty() ? co_await controller.addGroup(_name->text())
                                             : co_await controller.editGroupName(_groupId, _name->text());
    // The order of the tests matters: the pointer has to be checked before isOpen() is called
    // through it, and a dialog the user has already cancelled is not dismissed twice.
    if (accepted && self && self->isOpen())
        self->dismiss();
}

DeleteGroupDialog::DeleteGroupDialog(QWidget* page, const PagePalette& palette,
                                     MyEquipmentsController& controller, QString groupId,
                                     const QString& groupName)
    : ModalDialog(page, palette, kDeleteContentWidth)
    , _controller(controller)
    , _groupId(std::move(groupId)) {
    _title = DialogParts::addTitle(contentLayout(), this, palette, {},
                                   u"Excluir \""_s + displayText(groupName) + u"\"?"_s, kDeleteContentWidth);
    auto* warning = new QLabel(kDeleteWarning, this);
    warning->setTextFormat(Qt::PlainText);
    // Without wrapping, the long sentence would ask for a single line far wider than the dialog's
    // content.
    warning->setWordWrap(true);
    warning->setFont(uiFont(kMessagePx));
    contentLayout()->addWidget(warning);

    const auto actions = DialogParts::addActionButtons(this, kDeleteConfirm, PageColors::kRedAccent);
    _cancelButton = actions.cancel;
    _deleteButton = actions.confirm;
    QObject::connect(_deleteButton, &QPushButton::clicked, this, [this] { _delete(); });
}

QCoro::Task<> DeleteGroupDialog::_delete() {
    QPointer<DeleteGroupDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // No result is looked at, unlike when naming a group: once the wait ends, the dialog goes.
    co_await controller.deleteGroup(_groupId);
    if (self && self->isOpen())
        self->dismiss();
}
