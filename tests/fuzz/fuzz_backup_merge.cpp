// A backup file read and merged without the event loop or a store: the fast half of the import,
// for the millions of inputs the end-to-end target cannot reach. Whatever the merge keeps must
// obey the rules of the lists (each device in a group that exists, no device twice, no group
// name twice, nothing beyond the bounds) and be written and read back unchanged.

#include "core/json_text.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "data/models/backup_contents.h"
#include "domain/entities/text_limit.h"
#include "domain/usecases/backup_merge.h"
#include "fuzz_support.h"

#include <QSet>

#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Group "2" is the one the stored PDU sits in and "1" holds the other device, so both ids must
// survive a merge for the group check on the devices to pass.
QList<EquipmentGroup> storedGroups() {
    return {EquipmentGroup(u"1"_s, u"Geral"_s), EquipmentGroup(u"2"_s, u"Loja"_s)};
}

// One device has a MAC address and no port, the other a port and no MAC address, so an input can
// clash with the saved list on either key. Their group ids must exist in storedGroups().
QList<SavedEquipment> storedDevices() {
    const Timestamp created = *Timestamp::parseIso8601(u"2025-03-07T14:05:09.120Z"_s);
    return {SavedEquipment(SavedEquipmentFields{.id = u"10"_s,
                                                .customName = u"PDU"_s,
                                                .host = u"pdu"_s,
                                                .mac = u"AA:BB:CC:00:00:01"_s,
                                                .ip = u"10.0.0.5"_s,
                                                .groupId = u"2"_s,
                                                .createdAt = created,
                                                .updatedAt = created}),
            SavedEquipment(SavedEquipmentFields{.id = u"11"_s,
                                                .customName = u"Manual"_s,
                                                .host = u"Manual"_s,
                                                .ip = u"camera.local"_s,
                                                .porta = u"8080"_s,
                                                .groupId = u"1"_s,
                                                .createdAt = created,
                                                .updatedAt = created})};
}

// Lengths are counted in UTF-16 units, as QString::size() gives them. The group id is optional and
// so stands outside the loop: a device without one passes here and is caught by the group check
// instead.
bool withinLimit(const SavedEquipment& e) {
    for (const QString* text : {&e.id(), &e.customName(), &e.host(), &e.mac(), &e.ip(), &e.porta(),
                                &e.ziraOs(), &e.hardware(), &e.modelo(), &e.protocol()}) {
        if (text->size() > kMaxTextLength)
            return false;
    }
    return !e.groupId() || e.groupId()->size() <= kMaxTextLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once, on the first input, and const, so no input can alter what the next one merges
    // into.
    static const QList<EquipmentGroup> groups = storedGroups();
    static const QList<SavedEquipment> devices = storedDevices();
    BackupContents contents;
    try {
        // The view borrows the fuzzer's bytes with their length, so no terminator is needed and
        // zero bytes count as input. JsonFormatError is the one accepted refusal; another
        // exception escapes and ends the run.
        contents = BackupContents::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonFormatError&) {
        return 0;
    }
    fuzzing::require(contents.groups.size() <= EquipmentGroup::kMaxGroups,
                     "a file beyond the bound was read");
    BackupMerge merge;
    try {
        // Ids and time are fixed rather than taken from a clock, so that an input which breaks a
        // rule breaks it again when replayed.
        merge = mergeBackup(groups, devices, contents.groups, contents.equipments,
                            BackupMergeRules{.firstNewGroupId = 1741356309120,
                                             .idStamp = u"1741356309120_"_s,
                                             .now = *Timestamp::parseIso8601(u"2025-03-08T10:00:00Z"_s)});
    } catch (const JsonFormatError&) {
        // A refusal is fair only if saved and read groups together exceed the bound. With the two
        // saved groups, the file must bring at least kMaxGroups - 1 of its own.
        fuzzing::require(groups.size() + contents.groups.size() > EquipmentGroup::kMaxGroups,
                         "a merge within the bound was refused");
        return 0;
    }

    fuzzing::require(merge.groups.size() <= EquipmentGroup::kMaxGroups, "more groups than the bound");
    // Compared by position: the saved groups must stay at the front, in their order, with id and
    // name untouched.
    for (qsizetype i = 0; i < groups.size(); ++i)
        fuzzing::require(merge.groups.at(i).id() == groups.at(i).id() &&
                             merge.groups.at(i).name() == groups.at(i).name(),
                         "a saved group changed");
    QSet<QString> groupIds;
    QSet<QString> groupNames;
    for (const auto& group : merge.groups) {
        fuzzing::require(!groupIds.contains(group.id()), "two groups share an id");
        // Names count as equal without regard to case or outer spaces: " loja " clashes with the
        // saved "Loja".
        fuzzing::require(!groupNames.contains(group.name().trimmed().toLower()), "two groups share a name");
        groupIds.insert(group.id());
        groupNames.insert(group.name().trimmed().toLower());
        fuzzing::require(group.id().size() <= kMaxTextLength && group.name().size() <= kMaxTextLength,
                         "a group beyond the text limit");
    }
    // The merge hands back just the devices it adds. Joined to the saved ones, they are checked as
    // one list, so a clash between an added and a saved device shows too.
    QList<SavedEquipment> all = devices;
    all.append(merge.addedEquipments);
    QSet<QString> macs;
    QSet<std::pair<QString, QString>> addresses;
    for (const auto& device : all) {
        fuzzing::require(device.groupId() && groupIds.contains(*device.groupId()), "a device is in no group");
        // The placeholder stands for a missing MAC address, so it may repeat; a real one may not.
        fuzzing::require(device.mac() == kPlaceholder || !macs.contains(device.mac()), "a MAC address twice");
        // The pair is the key: camera.local with port 8081 may join the saved camera.local with
        // 8080, but a second 8080 may not.
        fuzzing::require(!addresses.contains({device.ip(), device.porta()}), "an address and port twice");
        fuzzing::require(withinLimit(device), "a device beyond the text limit");
        macs.insert(device.mac());
        addresses.insert({device.ip(), device.porta()});
    }

    // What the lists now hold is stored and read back the same.
    const QString stored = EquipmentStorageDatasource::equipmentArrayText(all);
    // Parsed outside a try block: text we wrote ourselves has no excuse for failing, so an error
    // here escapes and ends the run.
    const nlohmann::ordered_json read = parseJsonText(stored);
    fuzzing::require(read.is_array() && qsizetype(read.size()) == all.size(),
                     "the stored devices do not read back");
    for (qsizetype i = 0; i < all.size(); ++i) {
        try {
            // Here a JsonFormatError is a failure, unlike the one for the input itself, since the
            // record came from our own toJson().
            const SavedEquipment back = SavedEquipment::fromJson(read.at(std::size_t(i)));
            fuzzing::require(back.toJson() == all.at(i).toJson(), "a device reads back changed");
        } catch (const JsonFormatError&) {
            fuzzing::require(false, "a stored device does not read back");
        }
    }
    // The groups' array is built here record by record and kept, so that each group read back can
    // be compared with the JSON it was written from.
    nlohmann::ordered_json groupArray = nlohmann::ordered_json::array();
    for (const auto& group : merge.groups)
        groupArray.push_back(group.toJson());
    const nlohmann::ordered_json groupsRead = parseJsonText(compactJsonText(groupArray));
    for (std::size_t i = 0; i < groupsRead.size(); ++i) {
        try {
            fuzzing::require(EquipmentGroup::fromJson(groupsRead.at(i)).toJson() == groupArray.at(i),
                             "a group reads back changed");
        } catch (const JsonFormatError&) {
            fuzzing::require(false, "a stored group does not read back");
        }
    }
    return 0;
}
