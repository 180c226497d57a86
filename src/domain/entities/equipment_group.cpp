/*
 * Converts a group to and from its stored JSON form, using the same two keys both ways; reading
 * passes each text through withinTextLimit before a group is built.
 */
#include "domain/entities/equipment_group.h"

#include "core/json_text.h"
#include "domain/entities/text_limit.h"

using namespace Qt::StringLiterals;

nlohmann::ordered_json EquipmentGroup::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = toUtf8String(_id);
    json["name"] = toUtf8String(_name);
    return json;
}

EquipmentGroup EquipmentGroup::fromJson(const nlohmann::ordered_json& json) {
    // Checked first, so that the member lookups below work on an object.
    if (!json.is_object())
        throw JsonFormatError(u"o grupo guardado não é um objeto JSON"_s);
    QString id = withinTextLimit(requiredJsonString(json, "id"), "id");
    QString name = withinTextLimit(requiredJsonString(json, "name"), "name");
    return EquipmentGroup(std::move(id), std::move(name));
}
