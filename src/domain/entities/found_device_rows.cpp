/*
 * Assigns list rows by device identity; a known device keeps its row even when the list is full.
 */
#include "domain/entities/found_device_rows.h"

std::optional<FoundDeviceRows::Place> FoundDeviceRows::place(const Device& device) {
    const DeviceIdentity identity = device.identity();
    const auto row = _rowByIdentity.constFind(identity);
    if (row != _rowByIdentity.cend())
        return Place{*row, false};
    if (_rowByIdentity.size() >= _maxRows)
        return std::nullopt;
    // Rows are numbered from 0 without gaps, so the map's size is the next free row.
    const qsizetype added = _rowByIdentity.size();
    _rowByIdentity.insert(identity, added);
    return Place{added, true};
}
