#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <utility>

// A named group of saved devices. Immutable; a rename is a new record with the same id.
class EquipmentGroup {
public:
    // The most groups the program keeps, as the found devices are bounded: a list of groups is
    // shown whole, a card each. A backup or a stored list with more is refused, and no group is
    // added beyond it.
    static constexpr qsizetype kMaxGroups = 1000;

    EquipmentGroup() = default;
    EquipmentGroup(QString id, QString name)
        : _id(std::move(id))
        , _name(std::move(name)) {}

    const QString& id() const { return _id; }
    const QString& name() const { return _name; }

    // "id" then "name".
    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError unless both members are present as text.
    static EquipmentGroup fromJson(const nlohmann::ordered_json& json);

private:
    QString _id;
    QString _name;
};
