#pragma once

#include "core/timestamp.h"
#include "domain/entities/device.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>

// The scheme of every record the program makes; records read from a file keep theirs.
inline const QString kDefaultEquipmentProtocol = QStringLiteral("http");

struct SavedEquipmentFields {
    QString id{};
    QString customName{};
    QString host = kPlaceholder;
    QString mac = kPlaceholder;
    QString ip{};
    QString porta = kDefaultWebPort;
    QString ziraOs = kPlaceholder;
    QString hardware = kPlaceholder;
    QString modelo = kPlaceholder;
    std::optional<QString> groupId{};
    QString protocol = kDefaultEquipmentProtocol;
    Timestamp createdAt{};
    Timestamp updatedAt{};
    bool isOnline = false;
};

// What a copy changes; a field left empty keeps its value. The group can be changed but not
// taken away.
struct SavedEquipmentChanges {
    std::optional<QString> customName{};
    std::optional<QString> ip{};
    std::optional<QString> porta{};
    std::optional<QString> groupId{};
    std::optional<bool> isOnline{};
};

// A device the user keeps in "Meus Dispositivos", found by a scan or typed in by hand.
// Immutable: a change is a new record from copyWith. `isOnline` is the last reachability result
// and lives in memory only. Copies share the fields, so that copying a list of a hundred
// thousand devices (which every change of a list that is also held elsewhere does) is cheap.
class SavedEquipment {
public:
    SavedEquipment()
        : _fields(noFields()) {}
    explicit SavedEquipment(SavedEquipmentFields fields)
        : _fields(std::make_shared<const SavedEquipmentFields>(std::move(fields))) {}
    SavedEquipment(const SavedEquipment&) = default;
    SavedEquipment& operator=(const SavedEquipment&) = default;
    // A record moved from keeps its fields, and stays readable as a record of plain values did.
    SavedEquipment(SavedEquipment&& other) noexcept
        : _fields(other._fields) {} // NOLINT(performance-move-constructor-init): a copy on purpose
    SavedEquipment& operator=(SavedEquipment&& other) noexcept {
        _fields = other._fields;
        return *this;
    }
    ~SavedEquipment() = default;

    const QString& id() const { return _fields->id; }
    const QString& customName() const { return _fields->customName; }
    const QString& host() const { return _fields->host; }
    const QString& mac() const { return _fields->mac; }
    const QString& ip() const { return _fields->ip; }
    const QString& porta() const { return _fields->porta; }
    const QString& ziraOs() const { return _fields->ziraOs; }
    const QString& hardware() const { return _fields->hardware; }
    const QString& modelo() const { return _fields->modelo; }
    const std::optional<QString>& groupId() const { return _fields->groupId; }
    const QString& protocol() const { return _fields->protocol; }
    const Timestamp& createdAt() const { return _fields->createdAt; }
    const Timestamp& updatedAt() const { return _fields->updatedAt; }
    bool isOnline() const { return _fields->isOnline; }
    const SavedEquipmentFields& fields() const { return *_fields; }

    // A new record with the given changes; `updatedAt` is always renewed, even when only the
    // reachability changes.
    SavedEquipment copyWith(const SavedEquipmentChanges& changes = {}) const;

    // protocol://ip:porta exactly as stored, so that what the user typed is what the browser gets.
    QString webUrl() const;

    // The thirteen stored members in a fixed order; a missing group is written as null.
    nlohmann::ordered_json toJson() const;
    // The compact text of toJson(), byte for byte, appended to `out` without building the value:
    // a list of many thousands of devices is stored this way.
    void appendCompactJson(std::string& out) const;
    // Throws JsonFormatError when the value is not an object, a required member is missing or
    // null, a member holds something other than text, or a date cannot be read.
    static SavedEquipment fromJson(const nlohmann::ordered_json& json);

private:
    static const std::shared_ptr<const SavedEquipmentFields>& noFields();

    std::shared_ptr<const SavedEquipmentFields> _fields; // never null
};
