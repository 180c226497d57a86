#include "data/models/backup_contents.h"

#include "core/json_text.h"
#include "core/whole_file.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

const Json& arrayMember(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (!value.is_array())
        throw JsonFormatError(u"o campo \"%1\" não é uma lista"_s.arg(QString::fromUtf8(key)));
    return value;
}

void checkLength(const QString& text, const char* key, qsizetype maxLength) {
    if (text.size() > maxLength)
        throw JsonFormatError(
            u"o campo \"%1\" tem mais de %2 caracteres"_s.arg(QString::fromUtf8(key)).arg(maxLength));
}

void checkLengths(const SavedEquipment& equipment, qsizetype maxLength) {
    checkLength(equipment.id(), "id", maxLength);
    checkLength(equipment.customName(), "customName", maxLength);
    checkLength(equipment.host(), "host", maxLength);
    checkLength(equipment.mac(), "mac", maxLength);
    checkLength(equipment.ip(), "ip", maxLength);
    checkLength(equipment.porta(), "porta", maxLength);
    checkLength(equipment.ziraOs(), "ziraOs", maxLength);
    checkLength(equipment.hardware(), "hardware", maxLength);
    checkLength(equipment.modelo(), "modelo", maxLength);
    checkLength(equipment.groupId().value_or(QString()), "groupId", maxLength);
    checkLength(equipment.protocol(), "protocol", maxLength);
}

} // namespace

BackupContents BackupContents::fromUtf8(std::string_view bytes, qsizetype maxFieldLength) {
    BackupContents contents;
    Json backup = parseJsonUtf8(bytes);
    if (!backup.is_object())
        throw JsonFormatError(u"o arquivo não contém um objeto JSON"_s);
    if (!backup.contains("groups") || !backup.contains("equipments"))
        return contents;
    contents.hasGroupsAndEquipments = true;
    const Json& groups = arrayMember(backup, "groups");
    const Json& equipments = arrayMember(backup, "equipments");

    contents.groups.reserve(qsizetype(groups.size()));
    for (const Json& element : groups) {
        EquipmentGroup group = EquipmentGroup::fromJson(element);
        checkLength(group.id(), "id", maxFieldLength);
        checkLength(group.name(), "name", maxFieldLength);
        contents.groups.append(std::move(group));
    }
    contents.equipments.reserve(qsizetype(equipments.size()));
    for (const Json& element : equipments) {
        SavedEquipment equipment = SavedEquipment::fromJson(element);
        checkLengths(equipment, maxFieldLength);
        contents.equipments.append(std::move(equipment));
    }
    return contents;
}

BackupReading BackupReading::fromFile(const QString& path, qint64 maxFileBytes, qsizetype maxFieldLength) {
    BackupReading reading;
    try {
        const QByteArray bytes = readWholeFile(path, maxFileBytes);
        reading.contents = BackupContents::fromUtf8(
            std::string_view(bytes.constData(), std::size_t(bytes.size())), maxFieldLength);
    } catch (const JsonFormatError& error) {
        reading.error = error.message();
    } catch (const FileError& error) {
        reading.error = error.message();
    } catch (const std::exception& error) {
        reading.error = QString::fromUtf8(error.what());
    }
    return reading;
}
