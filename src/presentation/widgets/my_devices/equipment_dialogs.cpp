/*
 * Holds the dialogs that add, edit, move and remove a saved device, and the clean-up of typed
 * fields that adding and editing share. Each constructor builds its fields and connects the
 * confirm button to a coroutine, which calls the controller, waits, and then closes the dialog if
 * it is still there and open. A guarded pointer is taken before each wait, since the dialog may be
 * gone when the coroutine resumes. The controller is held by reference and must outlive both the
 * dialog and a call still in progress.
 */
#include "presentation/widgets/my_devices/equipment_dialogs.h"

#include "core/display_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kAddTitle = u"Adicionar Dispositivo"_s;
const QString kNameLabel = u"Nome do Dispositivo"_s;
const QString kAddressLabel = u"Endereço IP ou URL"_s;
const QString kPortLabel = u"Porta"_s;
const QString kGroupLabel = u"Grupo"_s;
const QString kDestinationLabel = u"Selecione o Grupo Destino"_s;
const QString kSave = u"Salvar"_s;
const QString kMove = u"Mover"_s;
// Serves both as the text the add dialog starts with and as the fallback when a port is left
// blank.
const QString kDefaultPort = u"80"_s;
const QString kErrorTitle = u"Erro"_s;
const QString kAddressMissing = u"Informe o Endereço IP ou URL"_s;
const QString kUpdatedTitle = u"Atualizado"_s;
const QString kEditedMessage = u"Informações do dispositivo salvas!"_s;
const QString kMovedMessage = u"Dispositivo movido com sucesso!"_s;
const QString kRemoveWarning =
    u"Atenção: Ao remover este dispositivo, todo o seu histórico de conexão também será removido!"_s;
const QString kRemoveConfirm = u"Remover Dispositivo"_s;
constexpr int kContentWidth = 400;
// As wide as the group's deletion, whose look this one shares.
constexpr int kRemoveContentWidth = 420;
constexpr int kGroupGap = 4;
constexpr int kMessagePx = 14;

} // namespace

NormalisedEquipmentFields NormalisedEquipmentFields::from(const QString& name, const QString& address,
                                                          const QString& port) {
    NormalisedEquipmentFields fields;
    // The address is trimmed before the name is looked at, because a blank name falls back to it.
    fields.address = address.trimmed();
    fields.name = name.trimmed();
    if (fields.name.isEmpty())
        fields.name = fields.address;
    fields.port = port.trimmed();
    if (fields.port.isEmpty())
        fields.port = kDefaultPort;
    return fields;
}

ManualAddDialog::ManualAddDialog(QWidget* page, const PagePalette& palette,
                                 MyEquipmentsController& controller, QString selectedGroupId)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller) {
    DialogParts::addTitle(contentLayout(), this, palette, {}, kAddTitle, kContentWidth);
    _name = DialogParts::addTextField(contentLayout(), this, palette, kNameLabel, QString());
    _address = DialogParts::addTextField(contentLayout(), this, palette, kAddressLabel, QString());
    _port = DialogParts::addTextField(contentLayout(), this, palette, kPortLabel, kDefaultPort);
    QLabel* groupLabel = DialogParts::fieldLabel(kGroupLabel, palette, this);
    contentLayout()->addWidget(groupLabel);
    contentLayout()->addSpacing(kGroupGap);
    _group = new GroupPicker(controller.groups(), std::move(selectedGroupId), this);
    // The label names the drop-down for a screen reader, which reads its choice as its value.
    groupLabel->setBuddy(_group);
    contentLayout()->addWidget(_group);

    const auto actions = DialogParts::addActionButtons(this, kSave, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _saveButton = actions.confirm;
    // The task that _save returns is not kept; a QCoro coroutine starts running at the click and
    // finishes by itself. The same holds for the other confirm buttons below.
    QObject::connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
}

QCoro::Task<> ManualAddDialog::_save() {
    const auto fields = NormalisedEquipmentFields::from(_name->text(), _address->text(), _port->text());
    // Only the address is required, as name and port have fallbacks. Returning before the
    // controller is called leaves the dialog open with its text.
    if (fields.address.isEmpty()) {
        notify(kErrorTitle, kAddressMissing, true);
        co_return;
    }
    // From here the dialog may be deleted during the wait. The fields are already copied out of
    // the widgets, and the group id is read as an argument, before the coroutine suspends.
    QPointer<ManualAddDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // A device the store refused is not added; the dialog stays open with what was typed.
    const bool stored =
        co_await controller.addManualEquipment(fields.name, _group->heldId(), fields.address, fields.port);
    // The order matters: self is tested before isOpen is called on it, and an already closed
    // dialog is not dismissed twice.
    if (stored && self && self->isOpen())
        self->dismiss();
}

// Takes the device by value, so the dialog works on its own copy. The parameter is moved into
// _device, which is why the body reads the member and not the parameter.
EditEquipmentDialog::EditEquipmentDialog(QWidget* page, const PagePalette& palette,
                                         MyEquipmentsController& controller, SavedEquipment device)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _device(std::move(device)) {
    _title =
        DialogParts::addTitle(contentLayout(), this, palette, u"edit",
                              u"Editar \""_s + displayText(_device.customName()) + u"\""_s, kContentWidth);
    _name = DialogParts::addTextField(contentLayout(), this, palette, kNameLabel, _device.customName());
    _address = DialogParts::addTextField(contentLayout(), this, palette, kAddressLabel, _device.ip());
    _port = DialogParts::addTextField(contentLayout(), this, palette, kPortLabel, _device.porta());

    const auto actions = DialogParts::addActionButtons(this, kSave, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _saveButton = actions.confirm;
    QObject::connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
}

QCoro::Task<> EditEquipmentDialog::_save() {
    const auto fields = NormalisedEquipmentFields::from(_name->text(), _address->text(), _port->text());
    if (fields.address.isEmpty())
        co_return;
    QPointer<EditEquipmentDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // Copied to a local because it is needed again after the save, when _device may have gone with
    // the dialog.
    const QString id = _device.id();
    auto& equipments = controller.equipments();
    bool replaced = false;
    // The record is found by id, not by a remembered position, since the list can have changed
    // while the dialog was open. The typed values go onto the list's current record rather than
    // the dialog's older copy, so newer values in its other fields are not lost.
    for (qsizetype i = 0; i < equipments.size(); ++i) {
        if (equipments.at(i).id() == id) {
            // Group, identity, dates and the last reachability result stay; only the three
            // typed fields change.
            equipments.replace(i,
                               equipments.at(i).copyWith(
                                   {.customName = fields.name, .ip = fields.address, .porta = fields.port}));
            replaced = true;
            break;
        }
    }
    if (replaced) {
        // A refused save has put the device back as it was and said why; the dialog stays open.
        const bool stored = co_await controller.saveEquipments();
        if (!stored)
            co_return;
        // Looked up again by id: the list may have moved while it was being saved, and the test
        // must be of the record just edited, with its new address.
        for (const auto& record : equipments.items()) {
            if (record.id() == id) {
                controller.checkConnection(record);
                break;
            }
        }
    }
    // The notice sits inside the check as well, so a dialog closed during the save ends without
    // one.
    if (self && self->isOpen()) {
        self->dismiss();
        notify(kUpdatedTitle, kEditedMessage);
    }
}

MoveGroupDialog::MoveGroupDialog(QWidget* page, const PagePalette& palette,
                                 MyEquipmentsController& controller, SavedEquipment device)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _device(std::move(device)) {
    _title =
        DialogParts::addTitle(contentLayout(), this, palette, u"drive_file_move",
                              u"Mover \""_s + displayText(_device.customName()) + u"\""_s, kContentWidth);
    QLabel* groupLabel = DialogParts::fieldLabel(kDestinationLabel, palette, this);
    contentLayout()->addWidget(groupLabel);
    contentLayout()->addSpacing(kGroupGap);
    // A device without a group hands the picker an empty id. The picker's heldId() is what _move
    // sends later.
    _group = new GroupPicker(controller.groups(), _device.groupId().value_or(QString()), this);
    groupLabel->setBuddy(_group);
    contentLayout()->addWidget(_group);

    const auto actions = DialogParts::addActionButtons(this, kMove, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _moveButton = actions.confirm;
    QObject::connect(_moveButton, &QPushButton::clicked, this, [this] { _move(); });
}

QCoro::Task<> MoveGroupDialog::_move() {
    // Both the device id and the chosen group are read before the coroutine suspends; after the
    // wait only the guarded pointer is used to reach the dialog.
    QPointer<MoveGroupDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // No comparison with the current group: moving to the same group saves again and says so,
    // which tells the user the choice was taken.
    const bool stored = co_await controller.updateEquipmentGroup(_device.id(), _group->heldId());
    // A refused move leaves the dialog open with the choice still in the picker, so the user can
    // try again or cancel.
    if (!stored)
        co_return;
    if (self && self->isOpen()) {
        self->dismiss();
        notify(kUpdatedTitle, kMovedMessage);
    }
}

// Only the id is kept from the device, which is passed by reference and may be gone from the list
// by the time the button is clicked. The name is used just once, for the title.
RemoveEquipmentDialog::RemoveEquipmentDialog(QWidget* page, const PagePalette& palette,
                                             MyEquipmentsController& controller, const SavedEquipment& device)
    : ModalDialog(page, palette, kRemoveContentWidth)
    , _controller(controller)
    , _equipmentId(device.id()) {
    _title = DialogParts::addTitle(contentLayout(), this, palette, {},
                                   u"Remover \""_s + device.customName() + u"\"?"_s, kRemoveContentWidth);
    auto* warning = new QLabel(kRemoveWarning, this);
    warning->setTextFormat(Qt::PlainText);
    warning->setWordWrap(true);
    warning->setFont(uiFont(kMessagePx));
    contentLayout()->addWidget(warning);

    // The confirm button takes the red accent, where the other dialogs here use the normal one, to
    // mark the action as destructive.
    const auto actions = DialogParts::addActionButtons(this, kRemoveConfirm, PageColors::kRedAccent);
    _cancelButton = actions.cancel;
    _removeButton = actions.confirm;
    QObject::connect(_removeButton, &QPushButton::clicked, this, [this] { _remove(); });
}

QCoro::Task<> RemoveEquipmentDialog::_remove() {
    QPointer<RemoveEquipmentDialog> self(this);
    MyEquipmentsController& controller = _controller;
    // As the menu's "Remover": no banner, the row going is what the user sees.
    co_await controller.removeEquipment(_equipmentId);
    // The removal's outcome is not read here, so closing depends only on the dialog still being
    // there and open.
    if (self && self->isOpen())
        self->dismiss();
}
