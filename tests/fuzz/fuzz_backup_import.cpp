// A backup file through the real import: read, checked, merged into a store that already holds
// a group and two devices, and stored. Afterwards the store must read back, and hold exactly
// what the lists in memory show: the check that caught dates written in a form the reader did
// not take.

#include "core/json_text.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "fuzz_support.h"
#include "presentation/controllers/my_equipments_controller.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class FixedFileDialogs final : public FileDialogs {
public:
    explicit FixedFileDialogs(QString path)
        : _path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> saveFileName(QString, FileTypeFilter) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter) override { co_return _path; }

private:
    QString _path;
};

QCoro::Task<bool> offline(QString, quint16, std::chrono::milliseconds) {
    co_return false;
}

const QString kStoredGroups = uR"([{"id":"1","name":"Geral"},{"id":"2","name":"Loja"}])"_s;
const QString kStoredDevices =
    uR"([{"id":"10","customName":"PDU","host":"pdu","mac":"AA:BB:CC:00:00:01","ip":"10.0.0.5","porta":"80",)"
    uR"("ziraOs":"1.0","hardware":"A","modelo":"2","groupId":"2","protocol":"http",)"
    uR"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120457"},)"
    uR"({"id":"11","customName":"Manual","host":"Manual","mac":"---","ip":"camera.local","porta":"8080",)"
    uR"("ziraOs":"---","hardware":"---","modelo":"---","groupId":"1","protocol":"http",)"
    uR"("createdAt":"2025-03-07T14:05:09.120Z","updatedAt":"2025-03-07T14:05:09.120Z"}])"_s;

QString compact(const QList<EquipmentGroup>& groups) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& group : groups)
        array.push_back(group.toJson());
    return compactJsonText(array);
}

// Every stored member but "updatedAt", which each reachability result renews in memory only.
QString compact(const QList<SavedEquipment>& equipments) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& equipment : equipments) {
        nlohmann::ordered_json json = equipment.toJson();
        json.erase("updatedAt");
        array.push_back(std::move(json));
    }
    return compactJsonText(array);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    static const QString path = folder.filePath(u"backup.json"_s);
    {
        QFile file(path);
        fuzzing::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                         "cannot write the input file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    auto store = std::make_shared<fuzzing::MemoryPreferenceStore>();
    store->setValue(EquipmentStorageDatasource::kGroupsKey, kStoredGroups);
    store->setValue(EquipmentStorageDatasource::kEquipmentsKey, kStoredDevices);
    MyEquipmentsController controller(store, std::make_shared<FixedFileDialogs>(path), offline);
    // Heard and dropped: a notice nobody listens to would be kept for a listener to come.
    QObject::connect(&controller, &MyEquipmentsController::noticeRequested, [](const SnackbarNotice&) {});
    fuzzing::run(controller.loadData());
    fuzzing::require(controller.equipments().size() == 2, "the starting list did not load");

    fuzzing::run(controller.importBackup());

    EquipmentStorageDatasource storage(store);
    std::optional<QList<EquipmentGroup>> groups;
    std::optional<QList<SavedEquipment>> equipments;
    fuzzing::run([&]() -> QCoro::Task<> {
        try {
            groups = co_await storage.getGroups();
            equipments = co_await storage.getEquipments();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "store does not read back: %s\n", error.what());
        }
    }());
    fuzzing::require(groups && equipments, "the store does not read back after an import");
    fuzzing::require(compact(*groups) == compact(controller.groups().items()),
                     "stored groups differ from the list");
    fuzzing::require(compact(*equipments) == compact(controller.equipments().items()),
                     "stored devices differ from the list");
    for (const auto& equipment : controller.equipments().items()) {
        bool known = false;
        for (const auto& group : controller.groups().items())
            known = known || equipment.groupId() == group.id();
        fuzzing::require(known, "an imported device is in no group");
    }
    fuzzing::settleEvents(); // the reachability pass the import started
    return 0;
}
