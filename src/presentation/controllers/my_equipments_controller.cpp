#include "presentation/controllers/my_equipments_controller.h"

#include "presentation/pages/main_screen.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultGroupName = u"Geral"_s;
const QString kManualHost = u"Manual"_s;
const QString kDefaultProtocol = u"http"_s;

const QString kErrorTitle = u"Erro"_s;
const QString kNameTakenMessage = u"Já existe um grupo com este nome"_s;
const QString kAlreadySavedTitle = u"Atenção"_s;
const QString kAlreadySavedMessage = u"Este dispositivo já está cadastrado em Meus Equipamentos"_s;
const QString kUnreadableMessage =
    u"Não foi possível ler os dispositivos salvos. Uma cópia dos dados foi guardada e nada foi apagado."_s;

} // namespace

MyEquipmentsController::MyEquipmentsController(std::shared_ptr<PreferenceStore> store,
                                               std::shared_ptr<FileDialogs> fileDialogs, ConnectionProbe probe,
                                               std::shared_ptr<const TimeSource> clock)
    : _storage(std::move(store))
    , _fileDialogs(std::move(fileDialogs))
    , _probe(std::move(probe))
    , _clock(std::move(clock)) {}

MyEquipmentsController::~MyEquipmentsController() = default;

void MyEquipmentsController::onInit() {
    loadData();
    _activeTabWatch = MainScreen::activeTab().observe([this](const int& tab) { _onActiveTabChanged(tab); });
    // The first visit may be what created this controller: the tab is already open, so the
    // watch will not see it change. Polling starts now, as it does on every later visit; the
    // immediate test is the one at the end of loading.
    if (MainScreen::activeTab().value() == MainScreen::kMyDevicesTab)
        _startAutoPing();
}

void MyEquipmentsController::onClose() {
    _activeTabWatch.cancel();
    _stopAutoPing();
}

void MyEquipmentsController::_onActiveTabChanged(int tab) {
    if (tab == MainScreen::kMyDevicesTab) {
        checkAllConnections();
        _startAutoPing();
    } else {
        _stopAutoPing();
    }
}

QString MyEquipmentsController::_newId() {
    _lastIssuedId = std::max(QDateTime::currentMSecsSinceEpoch(), _lastIssuedId + 1);
    return QString::number(_lastIssuedId);
}

QCoro::Task<> MyEquipmentsController::loadData() {
    const auto alive = _lifetime.watch();
    QList<EquipmentGroup> groups;
    try {
        groups = co_await _storage.getGroups();
    } catch (const std::exception&) {
        // The device list is never read after this, so the next save would replace it unseen.
        if (!alive.expired())
            _keepUnreadableData({EquipmentStorageDatasource::kGroupsKey, EquipmentStorageDatasource::kEquipmentsKey});
        co_return;
    }
    if (alive.expired())
        co_return;
    _groups.reset(std::move(groups));

    QList<SavedEquipment> equipments;
    try {
        equipments = co_await _storage.getEquipments();
    } catch (const std::exception&) {
        if (!alive.expired())
            _keepUnreadableData({EquipmentStorageDatasource::kEquipmentsKey});
        co_return;
    }
    if (alive.expired())
        co_return;
    _equipments.reset(std::move(equipments));

    if (_groups.isEmpty()) {
        _appendGroup(kDefaultGroupName);
        co_await saveGroups();
        if (alive.expired())
            co_return;
    }

    if (!_equipments.isEmpty()) {
        // Every device must sit in a group that exists, or no card would show it.
        const QString fallback = _groups.at(0).id();
        bool repaired = false;
        for (qsizetype i = 0; i < _equipments.size(); ++i) {
            const auto& groupId = _equipments.at(i).groupId();
            const bool known = groupId && std::any_of(_groups.items().cbegin(), _groups.items().cend(),
                                                      [&](const EquipmentGroup& g) { return g.id() == *groupId; });
            if (!known) {
                _equipments.replace(i, _equipments.at(i).copyWith({.groupId = fallback}));
                repaired = true;
            }
        }
        if (repaired) {
            co_await saveEquipments();
            if (alive.expired())
                co_return;
        }
    }

    for (const auto& group : _groups.items())
        _expandedGroups.insert(group.id(), true);
    checkAllConnections();
}

void MyEquipmentsController::_keepUnreadableData(const QStringList& keys) {
    // Whatever could not be read is copied aside before any save can replace it.
    bool kept = false;
    for (const auto& key : keys) {
        try {
            kept = !_storage.keepUnreadableCopy(key).isEmpty() || kept;
        } catch (const std::exception&) {
        }
    }
    if (kept)
        MainScreen::showCompactSnackbar(kErrorTitle, kUnreadableMessage, true);
}

QCoro::Task<> MyEquipmentsController::saveEquipments() {
    co_await _storage.saveEquipments(_equipments.items());
}

QCoro::Task<> MyEquipmentsController::saveGroups() {
    co_await _storage.saveGroups(_groups.items());
}

EquipmentGroup MyEquipmentsController::_appendGroup(const QString& name) {
    EquipmentGroup group(_newId(), name);
    _groups.append(group);
    _expandedGroups.insert(group.id(), true);
    return group;
}

QCoro::Task<bool> MyEquipmentsController::addGroup(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString wanted = trimmed.toLower();
    for (const auto& group : _groups.items()) {
        if (group.name().toLower() == wanted) {
            MainScreen::showCompactSnackbar(kErrorTitle, kNameTakenMessage, true);
            co_return false;
        }
    }
    _appendGroup(trimmed);
    co_await saveGroups();
    co_return true;
}

QCoro::Task<bool> MyEquipmentsController::editGroupName(QString groupId, QString newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString wanted = trimmed.toLower();
    for (const auto& group : _groups.items()) {
        if (group.id() != groupId && group.name().toLower() == wanted) {
            MainScreen::showCompactSnackbar(kErrorTitle, kNameTakenMessage, true);
            co_return false;
        }
    }
    for (qsizetype i = 0; i < _groups.size(); ++i) {
        if (_groups.at(i).id() == groupId) {
            _groups.replace(i, EquipmentGroup(groupId, trimmed));
            co_await saveGroups();
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<> MyEquipmentsController::deleteGroup(QString groupId) {
    for (qsizetype i = _groups.size() - 1; i >= 0; --i) {
        if (_groups.at(i).id() == groupId)
            _groups.removeAt(i);
    }
    _expandedGroups.remove(groupId);
    for (qsizetype i = _equipments.size() - 1; i >= 0; --i) {
        if (_equipments.at(i).groupId() == groupId)
            _equipments.removeAt(i);
    }
    _forgetRemovedDevices();
    const auto alive = _lifetime.watch();
    co_await saveGroups();
    if (!alive.expired())
        co_await saveEquipments();
}

QCoro::Task<QString> MyEquipmentsController::ensureGroupForNewEquipment() {
    if (!_groups.isEmpty())
        co_return _groups.at(0).id();
    const EquipmentGroup group = _appendGroup(kDefaultGroupName);
    const auto alive = _lifetime.watch();
    co_await saveGroups();
    if (!alive.expired())
        _groups.refresh();
    co_return group.id();
}

bool MyEquipmentsController::isDeviceAlreadySaved(const Device& device) const {
    return std::any_of(_equipments.items().cbegin(), _equipments.items().cend(), [&](const SavedEquipment& saved) {
        return (saved.mac() != kPlaceholder && saved.mac() == device.mac()) ||
               (saved.ip() == device.ip() && saved.porta() == device.porta());
    });
}

QCoro::Task<bool> MyEquipmentsController::addEquipmentFromDiscovered(Device device, QString name,
                                                                     std::optional<QString> groupId) {
    if (isDeviceAlreadySaved(device)) {
        MainScreen::showCompactSnackbar(kAlreadySavedTitle, kAlreadySavedMessage, true);
        co_return false;
    }
    const auto alive = _lifetime.watch();
    QString targetGroup;
    const bool groupExists =
        groupId && std::any_of(_groups.items().cbegin(), _groups.items().cend(),
                               [&](const EquipmentGroup& g) { return g.id() == *groupId; });
    if (groupExists) {
        targetGroup = *groupId;
    } else {
        targetGroup = co_await ensureGroupForNewEquipment();
        if (alive.expired())
            co_return false;
    }

    const Timestamp now = Timestamp::now();
    const SavedEquipment record(SavedEquipmentFields{
        .id = _newId(),
        .customName = name.isEmpty() ? device.host() : name,
        .host = device.host(),
        .mac = device.mac(),
        .ip = device.ip(),
        .porta = device.porta(),
        .ziraOs = device.ziraOs(),
        .hardware = device.hardware(),
        .modelo = device.modelo(),
        .groupId = targetGroup,
        .protocol = kDefaultProtocol,
        .createdAt = now,
        .updatedAt = now,
    });
    _equipments.append(record);
    co_await saveEquipments();
    if (alive.expired())
        co_return true;
    _equipments.refresh();
    _groups.refresh();
    checkConnection(record);
    co_return true;
}

QCoro::Task<bool> MyEquipmentsController::addManualEquipment(QString customName, QString groupId, QString ip,
                                                             QString porta) {
    const Timestamp now = Timestamp::now();
    const SavedEquipment record(SavedEquipmentFields{
        .id = _newId(),
        .customName = customName,
        .host = kManualHost,
        .mac = kPlaceholder,
        .ip = ip,
        .porta = porta,
        .ziraOs = kPlaceholder,
        .hardware = kPlaceholder,
        .modelo = kPlaceholder,
        .groupId = groupId,
        .protocol = kDefaultProtocol,
        .createdAt = now,
        .updatedAt = now,
    });
    _equipments.append(record);
    const auto alive = _lifetime.watch();
    co_await saveEquipments();
    if (!alive.expired())
        checkConnection(record);
    co_return true;
}

QCoro::Task<> MyEquipmentsController::removeEquipment(QString equipmentId) {
    for (qsizetype i = _equipments.size() - 1; i >= 0; --i) {
        if (_equipments.at(i).id() == equipmentId)
            _equipments.removeAt(i);
    }
    _forgetRemovedDevices();
    co_await saveEquipments();
}

QCoro::Task<> MyEquipmentsController::updateEquipmentGroup(QString equipmentId, QString groupId) {
    for (qsizetype i = 0; i < _equipments.size(); ++i) {
        if (_equipments.at(i).id() == equipmentId) {
            _equipments.replace(i, _equipments.at(i).copyWith({.groupId = groupId}));
            co_await saveEquipments();
            co_return;
        }
    }
}
