// The stored lists of saved devices and groups as the store hands them over: whatever a
// damaged or edited preference file holds. A list that reads must write back to text that reads
// again to the same records; one that does not read must fail with our own error.

#include "core/json_text.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "fuzz_support.h"

using namespace Qt::StringLiterals;

namespace {

template <typename Record> QString compact(const QList<Record>& records) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& record : records)
        array.push_back(record.toJson());
    return compactJsonText(array);
}

// Reads `key` from a store holding `text`; on success, saves what was read and reads it again.
template <typename Record>
void roundTrip(const QString& key, const QString& text,
               QCoro::Task<QList<Record>> (EquipmentStorageDatasource::*get)(),
               QCoro::Task<> (EquipmentStorageDatasource::*save)(QList<Record>)) {
    auto store = std::make_shared<fuzzing::MemoryPreferenceStore>();
    store->setValue(key, text);
    EquipmentStorageDatasource storage(store);
    std::optional<QList<Record>> first;
    fuzzing::run([&]() -> QCoro::Task<> {
        try {
            first = co_await (storage.*get)();
        } catch (const JsonFormatError&) {
            // Refused with our own words: fine. Anything else escapes and aborts.
        }
    }());
    if (!first)
        return;
    std::optional<QList<Record>> second;
    fuzzing::run([&]() -> QCoro::Task<> {
        co_await (storage.*save)(*first);
        second = co_await (storage.*get)();
    }());
    fuzzing::require(second.has_value(), "a list that was read did not read back");
    fuzzing::require(compact(*first) == compact(*second), "a list changed on its way through the store");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store holds text: bytes that are not UTF-8 reach us already replaced.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip<SavedEquipment>(EquipmentStorageDatasource::kEquipmentsKey, text,
                              &EquipmentStorageDatasource::getEquipments,
                              &EquipmentStorageDatasource::saveEquipments);
    roundTrip<EquipmentGroup>(EquipmentStorageDatasource::kGroupsKey, text,
                              &EquipmentStorageDatasource::getGroups,
                              &EquipmentStorageDatasource::saveGroups);
    return 0;
}
