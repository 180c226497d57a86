#pragma once

#include "cli/saved_device_entry.h"
#include "core/preference_store.h"
#include "core/tcp_probe.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The saved devices for the console, read from the window's store and never written to it.
struct SavedDevicesRead {
    QList<SavedDeviceEntry> entries;
    // Why the lists could not be read (a damaged value, say), in Portuguese.
    std::optional<QString> failure;
};

// Reads both lists through the window's own storage. A list that cannot be read is reported and
// left as it is: the window sets such a value aside when it next starts, the console never does.
QCoro::Task<SavedDevicesRead> readSavedDevices(std::shared_ptr<PreferenceStore> store);

// Tests every entry once, as the window's pass does (the same port rule and time limit), at most
// `inFlight` at a time, and records each result and its connect time.
QCoro::Task<> checkSavedDevices(QList<SavedDeviceEntry>& entries, ConnectionProbe probe, int inFlight);
