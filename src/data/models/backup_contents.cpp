/*
 * Parses a backup into groups and equipments and turns failures into text. BackupReading::fromFile
 * reads the bytes, hands them to BackupContents::fromUtf8 and catches what either throws. Since
 * fromUtf8 leaves by exception at the first bad element, a partly read list never gets out.
 */
#include "data/models/backup_contents.h"

#include "core/json_text.h"
#include "core/whole_file.h"
#include "domain/entities/shared_equipment_texts.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A missing key makes at() throw the JSON library's own exception, so callers check contains
// first. The reference points into `object` and must not outlive it.
const Json& arrayMember(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (!value.is_array())
        throw JsonFormatError(u"o campo \"%1\" não é uma lista"_s.arg(QString::fromUtf8(key)));
    return value;
}

} // namespace

BackupContents BackupContents::fromUtf8(std::string_view bytes) {
    BackupContents contents;
    Json backup = parseJsonUtf8(bytes);
    if (!backup.is_object())
        throw JsonFormatError(u"o arquivo não contém um objeto JSON"_s);
    // No exception here: the flag stays false, which tells this case from a backup whose two lists
    // are empty.
    if (!backup.contains("groups") || !backup.contains("equipments"))
        return contents;
    contents.hasGroupsAndEquipments = true;
    const Json& groups = arrayMember(backup, "groups");
    const Json& equipments = arrayMember(backup, "equipments");

    // Every group is a card of its own: a list beyond the bound is refused before it is read.
    if (groups.size() > std::size_t(EquipmentGroup::kMaxGroups))
        throw JsonFormatError(u"o arquivo tem mais de %1 grupos"_s.arg(EquipmentGroup::kMaxGroups));
    contents.groups.reserve(qsizetype(groups.size()));
    for (const Json& element : groups)
        contents.groups.append(EquipmentGroup::fromJson(element));
    contents.equipments.reserve(qsizetype(equipments.size()));
    // The merged records stay in the list: texts they repeat are held once.
    SharedTexts shared;
    for (const Json& element : equipments)
        contents.equipments.append(shareRepeatedTexts(SavedEquipment::fromJson(element), shared));
    return contents;
}

BackupReading BackupReading::fromFile(const QString& path, qint64 maxFileBytes) {
    BackupReading reading;
    try {
        const QByteArray bytes = readWholeFile(path, maxFileBytes);
        // Set only once fromUtf8 has returned, so a reading never has both contents and an error.
        reading.contents =
            BackupContents::fromUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const JsonFormatError& error) {
        reading.error = error.message();
    } catch (const FileError& error) {
        reading.error = error.message();
    } catch (const std::exception& error) {
        reading.error = QString::fromUtf8(error.what());
    }
    return reading;
}
