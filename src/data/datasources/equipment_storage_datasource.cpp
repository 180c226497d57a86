#include "data/datasources/equipment_storage_datasource.h"

#include "core/json_text.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

const QString kUnreadableMarker = u".unreadable-"_s;
const QString kUnreadableTimeFormat = u"yyyyMMdd'T'HHmmss'Z'"_s;

template <typename Record> QList<Record> recordsFrom(const nlohmann::ordered_json& array) {
    QList<Record> records;
    records.reserve(qsizetype(array.size()));
    for (const auto& element : array)
        records.append(Record::fromJson(element));
    return records;
}

template <typename Record> nlohmann::ordered_json arrayOf(const QList<Record>& records) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Record& record : records)
        array.push_back(record.toJson());
    return array;
}

} // namespace

const QString EquipmentStorageDatasource::kEquipmentsKey = u"saved_equipments_v1"_s;
const QString EquipmentStorageDatasource::kGroupsKey = u"saved_groups_v1"_s;

EquipmentStorageDatasource::EquipmentStorageDatasource(std::shared_ptr<PreferenceStore> store)
    : _store(std::move(store)) {}

QCoro::Task<QList<SavedEquipment>> EquipmentStorageDatasource::getEquipments() {
    co_return recordsFrom<SavedEquipment>(_readArray(kEquipmentsKey));
}

QCoro::Task<QList<EquipmentGroup>> EquipmentStorageDatasource::getGroups() {
    co_return recordsFrom<EquipmentGroup>(_readArray(kGroupsKey));
}

QCoro::Task<> EquipmentStorageDatasource::saveEquipments(QList<SavedEquipment> equipments) {
    _writeArray(kEquipmentsKey, arrayOf(equipments));
    co_return;
}

QCoro::Task<> EquipmentStorageDatasource::saveGroups(QList<EquipmentGroup> groups) {
    _writeArray(kGroupsKey, arrayOf(groups));
    co_return;
}

QString EquipmentStorageDatasource::keepUnreadableCopy(const QString& key) {
    const std::optional<QVariant> raw = _store->value(key);
    if (!raw)
        return {};
    // The same unreadable value met again (the program restarted before anything was saved)
    // is already kept: one copy is enough.
    for (const QString& existing : _store->keys()) {
        if (existing.startsWith(key + kUnreadableMarker) && _store->value(existing) == raw)
            return existing;
    }
    const QString base =
        key + kUnreadableMarker + QDateTime::currentDateTimeUtc().toString(kUnreadableTimeFormat);
    // Two failed loads within one second must not overwrite the first copy with the second.
    QString copyKey = base;
    for (int counter = 2; _store->value(copyKey); ++counter)
        copyKey = base + u'-' + QString::number(counter);
    _store->setValue(copyKey, *raw);
    return copyKey;
}

nlohmann::ordered_json EquipmentStorageDatasource::_readArray(const QString& key) const {
    const std::optional<QVariant> stored = _store->value(key);
    if (!stored)
        return nlohmann::ordered_json::array();
    if (stored->typeId() != QMetaType::QString)
        throw JsonFormatError(u"o valor guardado em \"%1\" não é texto"_s.arg(key));
    nlohmann::ordered_json json = parseJsonText(stored->toString());
    if (!json.is_array())
        throw JsonFormatError(u"o valor guardado em \"%1\" não é uma lista JSON"_s.arg(key));
    return json;
}

void EquipmentStorageDatasource::_writeArray(const QString& key, const nlohmann::ordered_json& array) {
    _store->setValue(key, compactJsonText(array));
}
