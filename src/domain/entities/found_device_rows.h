#pragma once

#include "domain/entities/device.h"
#include "domain/entities/found_device_limit.h"

#include <QHash>

#include <optional>

// Where each reply of a scan goes in a list of found devices: the row of the same device (as its
// identity tells them apart), or a new row at the end while the list has room. The window's table
// and the console's scan keep their lists by it.
class FoundDeviceRows {
public:
    explicit FoundDeviceRows(qsizetype maxRows = kMaxFoundDevices)
        : _maxRows(maxRows) {}

    struct Place {
        qsizetype row;
        bool isNew;
    };
    // The row `device` replaces, or the one it is appended as; nothing when it is a new device
    // and the list is full.
    std::optional<Place> place(const Device& device);
    void clear() { _rowByIdentity.clear(); }

private:
    QHash<DeviceIdentity, qsizetype> _rowByIdentity;
    qsizetype _maxRows;
};
