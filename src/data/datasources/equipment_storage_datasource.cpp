#include "data/datasources/equipment_storage_datasource.h"

#include "core/json_array_reader.h"
#include "core/json_text.h"
#include "domain/entities/shared_equipment_texts.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>
#include <utility>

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

// The text a list is stored as; a JsonFormatError when the store holds something else.
QString storedText(const QString& key, const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString)
        throw JsonFormatError(u"o valor guardado em \"%1\" não é texto"_s.arg(key));
    return stored.toString();
}

QString notAListMessage(const QString& key) {
    return u"o valor guardado em \"%1\" não é uma lista JSON"_s.arg(key);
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

// The writer's pool waits for a save under way before it goes: a save the user was told about
// reaches the disk even when the program closes meanwhile.
EquipmentStorageDatasource::~EquipmentStorageDatasource() = default;

QCoro::Task<QList<SavedEquipment>> EquipmentStorageDatasource::getEquipments() {
    QList<SavedEquipment> equipments;
    if (const std::optional<QVariant> stored = _store->value(kEquipmentsKey)) {
        // Read record by record: the list never exists whole as parsed JSON beside the records.
        SharedTexts shared;
        const bool isArray = forEachJsonArrayElement(
            storedText(kEquipmentsKey, *stored), [&](const nlohmann::ordered_json& element) {
                equipments.append(shareRepeatedTexts(SavedEquipment::fromJson(element), shared));
            });
        if (!isArray)
            throw JsonFormatError(notAListMessage(kEquipmentsKey));
        equipments.squeeze();
    }
    _storedDevices = equipments.size();
    co_return equipments;
}

QCoro::Task<QList<EquipmentGroup>> EquipmentStorageDatasource::getGroups() {
    const nlohmann::ordered_json array = _readArray(kGroupsKey);
    // The program never stores more; a list that holds more was not written by it.
    if (array.size() > std::size_t(EquipmentGroup::kMaxGroups))
        throw JsonFormatError(u"a lista guardada em \"%1\" tem mais de %2 grupos"_s.arg(kGroupsKey)
                                  .arg(EquipmentGroup::kMaxGroups));
    co_return recordsFrom<EquipmentGroup>(array);
}

QCoro::Task<> EquipmentStorageDatasource::saveEquipments(QList<SavedEquipment> equipments) {
    const qsizetype devices = equipments.size();
    const qsizetype before = std::exchange(_storedDevices, devices);
    // Nothing of this object is touched once the write is awaited: the program may close
    // meanwhile. The task is made in a statement of its own: GCC 12 destroys a temporary that
    // lives across a suspension twice.
    QCoro::Task<> writing = _write(
        [equipments = std::move(equipments)](PreferenceStore& store) {
            store.setValues(KeyValues{{kEquipmentsKey, equipmentArrayText(equipments)}});
        },
        std::max(devices, before));
    co_await std::move(writing);
}

QCoro::Task<> EquipmentStorageDatasource::saveGroups(QList<EquipmentGroup> groups) {
    QCoro::Task<> writing = _write(
        [groups = std::move(groups)](PreferenceStore& store) {
            store.setValues(KeyValues{{kGroupsKey, compactJsonText(arrayOf(groups))}});
        },
        _storedDevices);
    co_await std::move(writing);
}

QCoro::Task<> EquipmentStorageDatasource::saveLists(QList<EquipmentGroup> groups,
                                                    QList<SavedEquipment> equipments) {
    const qsizetype devices = equipments.size();
    const qsizetype before = std::exchange(_storedDevices, devices);
    QCoro::Task<> writing = _write(
        [groups = std::move(groups), equipments = std::move(equipments)](PreferenceStore& store) {
            store.setValues(KeyValues{{kGroupsKey, compactJsonText(arrayOf(groups))},
                                      {kEquipmentsKey, equipmentArrayText(equipments)}});
        },
        std::max(devices, before));
    co_await std::move(writing);
}

QString EquipmentStorageDatasource::equipmentArrayText(const QList<SavedEquipment>& equipments) {
    std::string text = "[";
    text.reserve(std::size_t(equipments.size()) * 400 + 2);
    for (qsizetype i = 0; i < equipments.size(); ++i) {
        if (i > 0)
            text += ',';
        equipments.at(i).appendCompactJson(text);
    }
    text += ']';
    return fromUtf8String(text);
}

QCoro::Task<> EquipmentStorageDatasource::_write(std::function<void(PreferenceStore&)> write,
                                                 qsizetype devices) {
    // A save waits for the one before it on the writer, whatever the size of either: the store
    // must end with the last list asked for.
    if (std::max(devices, _storedDevices) <= kInlineWriteLimit && *_writesUnderWay == 0) {
        write(*_store);
        co_return;
    }
    if (!_writer) {
        _writer = std::make_unique<QThreadPool>();
        _writer->setMaxThreadCount(1);
    }
    // The list is an implicitly shared copy that the program's thread never writes to, and the
    // store's own lock keeps its other callers out while it writes.
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> written = promise->future();
    promise->start();
    ++*_writesUnderWay;
    _writer->start([promise, store = _store, write = std::move(write), underWay = _writesUnderWay] {
        std::exception_ptr failure;
        try {
            write(*store);
        } catch (...) {
            failure = std::current_exception();
        }
        --*underWay;
        promise->addResult(failure);
        promise->finish();
    });
    const std::exception_ptr failure = co_await written;
    if (failure)
        std::rethrow_exception(failure);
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

QStringList EquipmentStorageDatasource::setAsideCopies() const {
    QStringList copies;
    for (const QString& key : _store->keys()) {
        if (key.startsWith(kGroupsKey + kUnreadableMarker) ||
            key.startsWith(kEquipmentsKey + kUnreadableMarker))
            copies.append(key);
    }
    copies.sort();
    return copies;
}

QCoro::Task<> EquipmentStorageDatasource::discardCopies(QStringList keys) {
    QStringList copies;
    for (const QString& key : keys) {
        // Only copies: never the lists themselves, whatever the caller hands over.
        if (key.startsWith(kGroupsKey + kUnreadableMarker) ||
            key.startsWith(kEquipmentsKey + kUnreadableMarker))
            copies.append(key);
    }
    if (copies.isEmpty())
        co_return;
    // The store rewrites its whole file for this too, so it waits its turn on the writer.
    QCoro::Task<> writing = _write(
        [copies = std::move(copies)](PreferenceStore& store) { store.remove(copies); }, _storedDevices);
    co_await std::move(writing);
}

QList<std::pair<QString, QVariant>> EquipmentStorageDatasource::rawValues(const QStringList& keys) const {
    QList<std::pair<QString, QVariant>> values;
    for (const QString& key : keys) {
        if (std::optional<QVariant> value = _store->value(key))
            values.append({key, std::move(*value)});
    }
    return values;
}

EquipmentStorageDatasource::Recovered
EquipmentStorageDatasource::readableRecords(const QList<std::pair<QString, QVariant>>& copies) {
    Recovered recovered;
    for (const auto& [key, value] : copies) {
        nlohmann::ordered_json array;
        try {
            if (value.typeId() == QMetaType::QString)
                array = parseJsonText(value.toString());
        } catch (const JsonFormatError&) {
        }
        if (!array.is_array()) {
            ++recovered.unreadable;
            continue;
        }
        const bool groups = key.startsWith(kGroupsKey);
        for (const auto& element : array) {
            try {
                if (groups)
                    recovered.groups.append(EquipmentGroup::fromJson(element));
                else
                    recovered.equipments.append(SavedEquipment::fromJson(element));
            } catch (const JsonFormatError&) {
                ++recovered.unreadable;
            }
        }
    }
    return recovered;
}

nlohmann::ordered_json EquipmentStorageDatasource::_readArray(const QString& key) const {
    const std::optional<QVariant> stored = _store->value(key);
    if (!stored)
        return nlohmann::ordered_json::array();
    nlohmann::ordered_json json = parseJsonText(storedText(key, *stored));
    if (!json.is_array())
        throw JsonFormatError(notAListMessage(key));
    return json;
}
