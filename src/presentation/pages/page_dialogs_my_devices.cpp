// The dialogs of "Meus Dispositivos": the groups' (new, rename, delete, export) and the saved
// devices' (add by hand, edit, move, the Delete key's question), and the letting go of a list set
// aside. Each opens and returns; the dialog does the rest.

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/page_dialogs.h"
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

void PageDialogs::showAddGroup(QWidget* context, MyEquipmentsController& controller) {
    _follow(controller);
    _present(new GroupNameDialog(_contextOr(context), _palette, controller));
}

void PageDialogs::showEditGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                                const QString& groupName) {
    _follow(controller);
    _present(new GroupNameDialog(_contextOr(context), _palette, controller, std::move(groupId), groupName));
}

void PageDialogs::confirmDeleteGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                                     const QString& groupName) {
    _follow(controller);
    _present(new DeleteGroupDialog(_contextOr(context), _palette, controller, std::move(groupId), groupName));
}

void PageDialogs::confirmDiscardSetAside(QWidget* context, MyEquipmentsController& controller) {
    _follow(controller);
    _present(new DiscardSetAsideDialog(_contextOr(context), _palette, controller));
}

void PageDialogs::showExportGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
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
        _tell(kNoticeTitle, kNothingToExport, true);
        return;
    }
    _present(new ExportGroupDialog(_contextOr(context), _palette, controller, std::move(groupId), groupName,
                                   std::move(devices)));
}

QCoro::Task<> PageDialogs::showManualAdd(QPointer<QWidget> context, MyEquipmentsController& controller) {
    _follow(controller);
    QPointer<PageDialogs> self(this);
    // The group is made before the dialog shows, so the drop-down always has something to offer;
    // it stays if the user cancels.
    const QString selected = co_await controller.ensureGroupForNewEquipment();
    // No group could be stored: the banner has said so, and there is nothing to add into.
    if (selected.isEmpty() || !self || !context || !context->isVisible())
        co_return;
    _present(new ManualAddDialog(context, _palette, controller, selected));
}

void PageDialogs::showEditEquipment(QWidget* context, MyEquipmentsController& controller,
                                    SavedEquipment device) {
    _follow(controller);
    _present(new EditEquipmentDialog(_contextOr(context), _palette, controller, std::move(device)));
}

void PageDialogs::showMoveGroup(QWidget* context, MyEquipmentsController& controller, SavedEquipment device) {
    _follow(controller);
    _present(new MoveGroupDialog(_contextOr(context), _palette, controller, std::move(device)));
}

void PageDialogs::confirmRemoveEquipment(QWidget* context, MyEquipmentsController& controller,
                                         const SavedEquipment& device) {
    _follow(controller);
    _present(new RemoveEquipmentDialog(_contextOr(context), _palette, controller, device));
}

void PageDialogs::showHistory(QWidget* context, MyEquipmentsController& controller, SavedEquipment device) {
    _follow(controller);
    _present(
        new ReachabilityHistoryDialog(_contextOr(context), _palette, controller, std::move(device), _files));
}
