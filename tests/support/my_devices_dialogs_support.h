#pragma once

#include "presentation/widgets/my_devices/export_group_dialog.h"
#include "support/page_fixture.h"

#include <QCheckBox>

// What the tests of the saved-devices dialogs share: finding the open dialog, a loaded
// controller, and short views of its lists.
namespace my_devices {

using namespace Qt::StringLiterals;

// The dialogs have no meta-object of their own, so they are told apart by their C++ type.
template <typename T> T* findOpen(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (auto* candidate = dynamic_cast<T*>(child); candidate && candidate->isOpen())
            return candidate;
    }
    return nullptr;
}

// The page with its saved-devices controller loaded: one group, "Geral", and no device.
inline MyEquipmentsController& loaded(PageFixture& f) {
    auto controller = f.registry.find<MyEquipmentsController>();
    [&] { QTRY_COMPARE(controller->groups().size(), 1); }();
    return *controller;
}

inline SavedEquipment addDevice(MyEquipmentsController& c, const QString& name, const QString& groupId,
                                const QString& ip = u"10.0.0.9"_s) {
    awaitValue(c.addManualEquipment(name, groupId, ip, u"80"_s));
    return c.equipments().items().last();
}

inline QStringList groupNames(MyEquipmentsController& c) {
    QStringList names;
    for (const auto& g : c.groups().items())
        names.append(g.name());
    return names;
}

inline QStringList deviceNames(MyEquipmentsController& c) {
    QStringList names;
    for (const auto& e : c.equipments().items())
        names.append(e.customName());
    return names;
}

inline QStringList boxStates(ExportGroupDialog* dialog) {
    QStringList states;
    for (QCheckBox* box : dialog->checkBoxes())
        states.append(box->isChecked() ? u"x"_s : u"-"_s);
    return states;
}

} // namespace my_devices
