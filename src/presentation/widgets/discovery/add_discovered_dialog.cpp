#include "presentation/widgets/discovery/add_discovered_dialog.h"

#include "core/display_text.h"
#include "domain/entities/text_limit.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"
#include "presentation/widgets/common/dialog_parts.h"

#include <QComboBox>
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
constexpr int kFieldSpacing = 16;

} // namespace

AddDiscoveredDialog::AddDiscoveredDialog(QWidget* page, const PagePalette& palette,
                                         MyEquipmentsController& controller, Device device,
                                         QList<EquipmentGroup> groups, QString selectedGroupId)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _device(std::move(device))
    , _selectedGroupId(std::move(selectedGroupId)) {
    // The title row every other dialog has, with the gap between its icon and its text.
    DialogParts::addTitle(contentLayout(), this, palette, u"domain_add", kTitle, kContentWidth);

    QLabel* nameLabel = DialogParts::fieldLabel(kNameLabel, palette, this);
    contentLayout()->addWidget(nameLabel);
    _name = new QLineEdit(this);
    // Each label names its field for a screen reader.
    nameLabel->setBuddy(_name);
    _name->setMaxLength(int(kMaxTextLength));
    // An editable field holds the name as received: it is what would be saved.
    _name->setText(_device.host());
    contentLayout()->addWidget(_name);
    contentLayout()->addSpacing(kFieldSpacing);

    QLabel* groupLabel = DialogParts::fieldLabel(kGroupLabel, palette, this);
    contentLayout()->addWidget(groupLabel);
    _group = new QComboBox(this);
    groupLabel->setBuddy(_group);
    int shown = 0;
    for (int i = 0; i < groups.size(); ++i) {
        _group->addItem(displayText(groups[i].name()), groups[i].id());
        if (groups[i].id() == _selectedGroupId)
            shown = i;
    }
    _group->setCurrentIndex(groups.isEmpty() ? -1 : shown);
    QObject::connect(_group, &QComboBox::activated, this,
                     [this](int index) { _selectedGroupId = _group->itemData(index).toString(); });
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
        co_await controller.addEquipmentFromDiscovered(_device, _name->text().trimmed(), _selectedGroupId);
    // A refusal was announced by the controller; the dialog stays open with what was typed.
    if (!saved || !self || !self->isOpen())
        co_return;
    dismiss();
    notify(kSavedTitle, kSavedMessage);
}
