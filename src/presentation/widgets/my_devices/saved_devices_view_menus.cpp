// The two menus of the saved-device list: a group's own, and each device's.

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/row_menu.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/saved_devices_delegate.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"

#include <QMenu>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

// At most one menu is tracked: one still held from an earlier call is closed before `_menu` moves
// on to the new one. `_menu` is a QPointer, so a menu that was destroyed meanwhile reads as null
// and is skipped.
QMenu* SavedDevicesView::_newMenu() {
    if (_menu)
        _menu->close();
    QMenu* menu = RowMenu::create(_palette, this);
    _menu = menu;
    return menu;
}

// An id the model gives a negative row for opens nothing and returns nullptr.
QMenu* SavedDevicesView::openGroupMenu(const QString& groupId) {
    const int group = _model.groupRow(groupId);
    return group < 0 ? nullptr : _openGroupMenu(_model.groupIndex(group));
}

// No check of its own: `_openDeviceMenu()` returns nullptr when the model has no device at the
// index.
QMenu* SavedDevicesView::openDeviceMenu(const QString& groupId, qsizetype row) {
    return _openDeviceMenu(_deviceIndex(groupId, row));
}

QMenu* SavedDevicesView::_openGroupMenu(const QModelIndex& index) {
    if (!index.isValid() || SavedDevicesModel::isDevice(index))
        return nullptr;
    // Scrolls first, because `visualRect()` below must give the item's place after the scroll for
    // the menu to open under its dots.
    scrollTo(index);
    QMenu* menu = _newMenu();
    // Copies: the list may be rebuilt or the group renamed while the menu is open.
    const QString id = _model.group(index.row()).id;
    const QString name = _model.group(index.row()).name;
    const struct {
        QString value, label, icon;
        QColor color;
    } entries[] = {{kEditValue, kEditGroupLabel, u"edit"_s, _palette.accent},
                   {kExportValue, kExportGroupLabel, u"file_download"_s, _palette.accent},
                   {kDeleteValue, kDeleteGroupLabel, u"delete"_s, PageColors::kRedAccent}};
    for (const auto& entry : entries) {
        QAction* action = RowMenu::addEntry(menu, materialIcon(entry.icon, entry.color, RowMenu::kIconPx),
                                            entry.label, entry.value, entry.value == kDeleteValue);
        // The value is captured by copy, as `entry` and the array are gone by the time an entry is
        // chosen.
        connect(action, &QAction::triggered, this,
                [this, value = entry.value, id, name] { emit groupMenuChosen(value, id, name); });
    }
    // The button's place is in the viewport's coordinates, which is why `popUnder()` gets the
    // viewport and not the view.
    const QRect dots = _delegate->groupMenuButtonRect(visualRect(index), index);
    RowMenu::popUnder(menu, viewport(), dots);
    return menu;
}

QMenu* SavedDevicesView::_openDeviceMenu(const QModelIndex& index) {
    const SavedEquipment* found = _model.deviceAt(index);
    if (!found)
        return nullptr;
    scrollTo(index);
    QMenu* menu = _newMenu();
    // A copy for the actions to keep, so that a later choice does not depend on `found` still
    // pointing at the device.
    const SavedEquipment device = *found;
    const struct {
        QString value, label, icon;
        QColor color;
    } entries[] = {{kEditValue, kEditDeviceLabel, u"edit"_s, _palette.accent},
                   {kMoveValue, kMoveDeviceLabel, u"drive_file_move"_s, _palette.accent},
                   {kHistoryValue, kHistoryDeviceLabel, u"wifi_find"_s, _palette.accent},
                   {kDeleteValue, kRemoveDeviceLabel, u"delete"_s, PageColors::kRedAccent}};
    // Each entry hands on its own value with the same device; the last argument of `addEntry()` is
    // true for the delete entry alone.
    for (const auto& entry : entries) {
        QAction* action = RowMenu::addEntry(menu, materialIcon(entry.icon, entry.color, RowMenu::kIconPx),
                                            entry.label, entry.value, entry.value == kDeleteValue);
        connect(action, &QAction::triggered, this,
                [this, value = entry.value, device] { emit deviceMenuChosen(value, device); });
    }
    const QRect dots = _delegate->rowMenuButtonRect(visualRect(index), index);
    RowMenu::popUnder(menu, viewport(), dots);
    return menu;
}

// Gives nullptr before the first menu and again once the last one has been destroyed.
QMenu* SavedDevicesView::openMenu() const {
    return _menu;
}
