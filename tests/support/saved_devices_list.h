#pragma once

#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/recording_paint_device.h"

#include <QAction>
#include <QMenu>
#include <QString>

// What the saved-device list draws, and the entries of its menus, as the list's tests read them.

// Everything the list's viewport paints, recorded call by call.
inline PaintRecord paintList(SavedDevicesView* list) {
    RecordingPaintDevice target(list->viewport()->size());
    list->viewport()->render(&target);
    return target.record();
}

// The entry of `menu` whose data is `value`, or null.
inline QAction* entry(QMenu* menu, const QString& value) {
    for (QAction* action : menu->actions())
        if (action->data().toString() == value)
            return action;
    return nullptr;
}
