/*
 * Creates changed copies of saved device records and converts them to and from JSON. Records hold
 * their fields behind a shared pointer to const, so copyWith and fromJson fill a plain
 * SavedEquipmentFields first and wrap it at the end. Writing has two paths, toJson for a JSON
 * value and appendCompactJson for text directly, and both must list the same members in the same
 * order. fromJson reads those members back, checking lengths and filling in defaults.
 */
#include "domain/entities/saved_equipment.h"

#include "core/display_text.h"
#include "core/json_text.h"
#include "domain/entities/text_limit.h"

using namespace Qt::StringLiterals;

namespace {

// Throws JsonFormatError both when the member is not usable text and when the text is not an ISO
// 8601 date.
Timestamp requiredJsonDate(const nlohmann::ordered_json& object, std::string_view key) {
    const QString text = requiredJsonString(object, key);
    if (auto date = Timestamp::parseIso8601(text))
        return *date;
    // The message quotes the file, and reaches a banner.
    throw JsonFormatError(u"o campo \"%1\" não é uma data válida: %2"_s.arg(
        QString::fromUtf8(key.data(), qsizetype(key.size())), displayText(text)));
}

} // namespace

// One empty set of fields shared by all default-constructed records. It keeps _fields non-null,
// which the accessors need as they dereference it unchecked, and saves an allocation per empty
// record.
const std::shared_ptr<const SavedEquipmentFields>& SavedEquipment::noFields() {
    static const auto empty = std::make_shared<const SavedEquipmentFields>();
    return empty;
}

SavedEquipment SavedEquipment::copyWith(const SavedEquipmentChanges& changes) const {
    // Works on a full copy of the fields, since other records may share the originals.
    SavedEquipmentFields fields = *_fields;
    if (changes.customName)
        fields.customName = *changes.customName;
    if (changes.ip)
        fields.ip = *changes.ip;
    if (changes.porta)
        fields.porta = *changes.porta;
    // An empty optional means "keep", so there is no value a caller could pass here to clear the
    // group.
    if (changes.groupId)
        fields.groupId = *changes.groupId;
    if (changes.isOnline)
        fields.isOnline = *changes.isOnline;
    fields.updatedAt = Timestamp::now();
    return SavedEquipment(std::move(fields));
}

QString SavedEquipment::webUrl() const {
    return _fields->protocol + u"://"_s + _fields->ip + u':' + _fields->porta;
}

// ordered_json keeps members in the order they are inserted, so the order of these lines is the
// order in the stored text. isOnline is left out because it lives in memory only.
nlohmann::ordered_json SavedEquipment::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = toUtf8String(_fields->id);
    json["customName"] = toUtf8String(_fields->customName);
    json["host"] = toUtf8String(_fields->host);
    json["mac"] = toUtf8String(_fields->mac);
    json["ip"] = toUtf8String(_fields->ip);
    json["porta"] = toUtf8String(_fields->porta);
    json["ziraOs"] = toUtf8String(_fields->ziraOs);
    json["hardware"] = toUtf8String(_fields->hardware);
    json["modelo"] = toUtf8String(_fields->modelo);
    // Wrapping the text in a JSON value gives both branches a common type, to which nullptr
    // converts as JSON null.
    json["groupId"] = _fields->groupId ? nlohmann::ordered_json(toUtf8String(*_fields->groupId)) : nullptr;
    json["protocol"] = toUtf8String(_fields->protocol);
    json["createdAt"] = toUtf8String(_fields->createdAt.toIso8601());
    json["updatedAt"] = toUtf8String(_fields->updatedAt.toIso8601());
    return json;
}

// Each name carries its own quotes, colon and leading comma, so only the values pass through
// appendJsonString for quoting. A member added, renamed or moved here needs the same change in
// toJson(), or the two texts differ.
void SavedEquipment::appendCompactJson(std::string& out) const {
    // The members and their order are those of toJson().
    const auto member = [&out](const char* name, const QString& value) {
        out += name;
        appendJsonString(out, value);
    };
    member("{\"id\":", _fields->id);
    member(",\"customName\":", _fields->customName);
    member(",\"host\":", _fields->host);
    member(",\"mac\":", _fields->mac);
    member(",\"ip\":", _fields->ip);
    member(",\"porta\":", _fields->porta);
    member(",\"ziraOs\":", _fields->ziraOs);
    member(",\"hardware\":", _fields->hardware);
    member(",\"modelo\":", _fields->modelo);
    // The null is written by hand, as the member helper can only write text.
    if (_fields->groupId)
        member(",\"groupId\":", *_fields->groupId);
    else
        out += ",\"groupId\":null";
    member(",\"protocol\":", _fields->protocol);
    member(",\"createdAt\":", _fields->createdAt.toIso8601());
    member(",\"updatedAt\":", _fields->updatedAt.toIso8601());
    out += '}';
}

// Nothing is returned until every member has been read, so a fault in any of them throws and
// leaves no half-filled record.
SavedEquipment SavedEquipment::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw JsonFormatError(u"o dispositivo guardado não é um objeto JSON"_s);
    // Read in the order of the stored members, so that the first fault named is the first one
    // in the text.
    SavedEquipmentFields fields;
    fields.id = withinTextLimit(requiredJsonString(json, "id"), "id");
    fields.customName = withinTextLimit(requiredJsonString(json, "customName"), "customName");
    // The limit is checked on the stored text before the default is applied; value_or only steps
    // in when the optional is empty.
    fields.host = withinTextLimit(optionalJsonString(json, "host"), "host").value_or(kPlaceholder);
    fields.mac = withinTextLimit(optionalJsonString(json, "mac"), "mac").value_or(kPlaceholder);
    fields.ip = withinTextLimit(requiredJsonString(json, "ip"), "ip");
    fields.porta = withinTextLimit(optionalJsonString(json, "porta"), "porta").value_or(kDefaultWebPort);
    fields.ziraOs = withinTextLimit(optionalJsonString(json, "ziraOs"), "ziraOs").value_or(kPlaceholder);
    fields.hardware =
        withinTextLimit(optionalJsonString(json, "hardware"), "hardware").value_or(kPlaceholder);
    fields.modelo = withinTextLimit(optionalJsonString(json, "modelo"), "modelo").value_or(kPlaceholder);
    // No default here: an empty optional is how a record without a group is represented, and
    // toJson() writes it back as null.
    fields.groupId = withinTextLimit(optionalJsonString(json, "groupId"), "groupId");
    fields.protocol =
        withinTextLimit(optionalJsonString(json, "protocol"), "protocol").value_or(kDefaultEquipmentProtocol);
    fields.createdAt = requiredJsonDate(json, "createdAt");
    fields.updatedAt = requiredJsonDate(json, "updatedAt");
    // A stored "isOnline" is stale by definition: reachability is tested afresh after loading.
    fields.isOnline = false;
    return SavedEquipment(std::move(fields));
}
