#include "presentation/widgets/discovery/add_discovered_dialog.h"

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"
#include "presentation/widgets/common/dialog_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kTitle = u"Adicionar a Meus Dispositivos"_s;
const QString kNameLabel = u"Nome"_s;
const QString kGroupLabel = u"Grupo"_s;
const QString kSave = u"Salvar"_s;
const QString kSavedTitle = u"Adicionado!"_s;
const QString kSavedMessage = u"Dispositivo salvo em Meus Dispositivos."_s;
constexpr int kContentWidth = 400;

} // namespace

AddDiscoveredDialog::AddDiscoveredDialog(QWidget* page, const PagePalette& palette,
                                         MyEquipmentsController& controller, Device device,
                                         QString selectedGroupId)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _device(std::move(device)) {
    // The title row every other dialog has, with the gap between its icon and its text.
    DialogParts::addTitle(contentLayout(), this, palette, u"domain_add", kTitle, kContentWidth);

    // An editable field holds the name as received: it is what would be saved.
    _name = DialogParts::addTextField(contentLayout(), this, palette, kNameLabel, _device.host());
    QLabel* groupLabel = DialogParts::fieldLabel(kGroupLabel, palette, this);
    contentLayout()->addWidget(groupLabel);
    _group = new GroupPicker(controller.groups(), std::move(selectedGroupId), this);
    // The label names its drop-down for a screen reader.
    groupLabel->setBuddy(_group);
    contentLayout()->addWidget(_group);

    const auto actions = DialogParts::addActionButtons(this, kSave, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _saveButton = actions.confirm;
    QObject::connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
}

QCoro::Task<> AddDiscoveredDialog::_save() {
    QPointer<AddDiscoveredDialog> self(this);
    MyEquipmentsController& controller = _controller;
    const bool saved =
        co_await controller.addEquipmentFromDiscovered(_device, _name->text().trimmed(), _group->heldId());
    // A refusal was announced by the controller; the dialog stays open with what was typed.
    if (!saved || !self || !self->isOpen())
        co_return;
    dismiss();
    notify(kSavedTitle, kSavedMessage);
}
