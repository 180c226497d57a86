// The dialogs of "Meus Dispositivos": the groups' (new, rename, delete, export) and the saved
// devices' (add by hand, edit, move, the Delete key's question), and the letting go of a list set
// aside. Each opens and returns; the dialog does the rest.

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "presentation/widgets/my_devices/discard_set_aside_dialog.h"
#include "presentation/widgets/my_devices/equipment_dialogs.h"
#include "presentation/widgets/my_devices/export_group_dialog.h"
#include "presentation/widgets/my_devices/group_dialogs.h"
#include "presentation/widgets/my_devices/history_dialog.h"

using namespace Qt::StringLiterals;

namespace {
const QString kNoticeTitle = u"Atenção"_s;
const QString kNothingToExport = u"Este grupo não possui dispositivos para exportar."_s;
} // namespace

void MainScreen::_showAddGroupModal(QWidget* context, MyEquipmentsController& controller) {
    _follow(controller);
    _present(new GroupNameDialog(context ? context : this, _palette, controller));
}

void MainScreen::_showEditGroupModal(QWidget* context, MyEquipmentsController& controller, QString groupId,
                                     const QString& groupName) {
    _follow(controller);
    _present(
        new GroupNameDialog(context ? context : this, _palette, controller, std::move(groupId), groupName));
}

void MainScreen::_confirmDeleteGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                                     const QString& groupName) {
    _follow(controller);
    _present(
        new DeleteGroupDialog(context ? context : this, _palette, controller, std::move(groupId), groupName));
}

void MainScreen::_confirmDiscardSetAside(QWidget* context, MyEquipmentsController& controller) {
    _follow(controller);
    _present(new DiscardSetAsideDialog(context ? context : this, _palette, controller));
}

void MainScreen::_showExportGroupModal(QWidget* context, MyEquipmentsController& controller, QString groupId,
                                       const QString& groupName) {
    _follow(controller);
    // Exactly the group's id: the file is read back by id, so a device whose stored group differs
    // only by white space would land in no group on import.
    QList<SavedEquipment> devices;
    for (const auto& equipment : controller.equipments().items()) {
        if (equipment.groupId() == groupId)
            devices.append(equipment);
    }
    if (devices.isEmpty()) {
        showCompactSnackbar(kNoticeTitle, kNothingToExport, true);
        return;
    }
    _present(new ExportGroupDialog(context ? context : this, _palette, controller, std::move(groupId),
                                   groupName, std::move(devices)));
}

QCoro::Task<> MainScreen::_showManualAddDialog(QPointer<QWidget> context,
                                               MyEquipmentsController& controller) {
    _follow(controller);
    QPointer<MainScreen> self(this);
    // The group is made before the dialog shows, so the drop-down always has something to offer;
    // it stays if the user cancels.
    const QString selected = co_await controller.ensureGroupForNewEquipment();
    // No group could be stored: the banner has said so, and there is nothing to add into.
    if (selected.isEmpty() || !self || !context || !context->isVisible())
        co_return;
    _present(new ManualAddDialog(context, _palette, controller, selected));
}

void MainScreen::_showEditEquipmentModal(QWidget* context, MyEquipmentsController& controller,
                                         SavedEquipment device) {
    _follow(controller);
    _present(new EditEquipmentDialog(context ? context : this, _palette, controller, std::move(device)));
}

void MainScreen::_showMoveGroupModal(QWidget* context, MyEquipmentsController& controller,
                                     SavedEquipment device) {
    _follow(controller);
    _present(new MoveGroupDialog(context ? context : this, _palette, controller, std::move(device)));
}

void MainScreen::_confirmRemoveEquipment(QWidget* context, MyEquipmentsController& controller,
                                         const SavedEquipment& device) {
    _follow(controller);
    _present(new RemoveEquipmentDialog(context ? context : this, _palette, controller, device));
}

void MainScreen::_showHistoryModal(QWidget* context, MyEquipmentsController& controller,
                                   SavedEquipment device) {
    _follow(controller);
    _present(new ReachabilityHistoryDialog(context ? context : this, _palette, controller, std::move(device),
                                           _files));
}
