// The backup side of MyEquipmentsController: JSON files of the saved devices and groups.

#include "core/json_text.h"
#include "core/whole_file.h"
#include "data/models/backup_contents.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/page_state.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

const FileTypeFilter kBackupFilter{u"JSON Backup"_s, u"json"_s};
const QString kBackupVersion = u"1.0"_s;

const QString kSuccessTitle = u"Sucesso"_s;
const QString kErrorTitle = u"Erro"_s;

// The error's own text, for the banner that reports it.
QString describe(const std::exception& error) {
    if (const auto* json = dynamic_cast<const JsonFormatError*>(&error))
        return json->message();
    if (const auto* file = dynamic_cast<const FileError*>(&error))
        return file->message();
    return QString::fromUtf8(error.what());
}

QByteArrayView bytesOf(const std::string& text) {
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

QString cleanedGroupName(const QString& name) {
    // Only ASCII word characters and any white space survive: accented letters are dropped,
    // not transliterated.
    static const QRegularExpression notWordOrSpace(u"[^A-Za-z0-9_\\s]+"_s,
                                                   QRegularExpression::UseUnicodePropertiesOption);
    QString cleaned = name;
    cleaned.remove(notWordOrSpace);
    cleaned.replace(u' ', u'_');
    return cleaned.toLower();
}

Json groupArray(const QList<EquipmentGroup>& groups) {
    Json array = Json::array();
    for (const auto& group : groups)
        array.push_back(group.toJson());
    return array;
}

Json equipmentArray(const QList<SavedEquipment>& equipments) {
    Json array = Json::array();
    for (const auto& equipment : equipments)
        array.push_back(equipment.toJson());
    return array;
}

} // namespace

QString MyEquipmentsController::_suggestedDate() {
    return Timestamp::now().localDate().toString(u"yyyy-MM-dd"_s);
}

QCoro::Task<> MyEquipmentsController::exportBackup() {
    const auto alive = _lifetime.watch();
    try {
        Json backup = Json::object();
        backup["version"] = toUtf8String(kBackupVersion);
        backup["exportDate"] = toUtf8String(Timestamp::now().toIso8601());
        backup["groups"] = groupArray(_groups.items());
        backup["equipments"] = equipmentArray(_equipments.items());
        const std::string text = backup.dump(2);

        const auto path = co_await _fileDialogs->saveFileName(u"zira_discovery_"_s + _suggestedDate() + u".json"_s,
                                                              kBackupFilter);
        if (!path || alive.expired())
            co_return;
        writeWholeFile(*path, bytesOf(text));
        PageState::showCompactSnackbar(kSuccessTitle, u"Backup exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        PageState::showCompactSnackbar(kErrorTitle, u"Não foi possível exportar o backup: "_s + describe(error), true);
    }
}

QCoro::Task<> MyEquipmentsController::exportSpecificGroup(QString groupId, QList<QString> selectedIds) {
    const auto alive = _lifetime.watch();
    try {
        const auto& groups = _groups.items();
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                        [&](const EquipmentGroup& g) { return g.id() == groupId; });
        if (group == groups.cend()) {
            PageState::showCompactSnackbar(kErrorTitle, u"Grupo não encontrado."_s, true);
            co_return;
        }
        // A copy: its name is used after the dialog, and the groups may change while it is open.
        const EquipmentGroup exported = *group; // NOLINT(performance-unnecessary-copy-initialization)
        QList<SavedEquipment> chosen;
        for (const auto& equipment : _equipments.items()) {
            if (equipment.groupId() == groupId && selectedIds.contains(equipment.id()))
                chosen.append(equipment);
        }

        Json backup = Json::object();
        backup["version"] = toUtf8String(kBackupVersion);
        backup["exportDate"] = toUtf8String(Timestamp::now().toIso8601());
        backup["isPartialExport"] = true;
        backup["groups"] = groupArray({exported});
        backup["equipments"] = equipmentArray(chosen);
        const std::string text = backup.dump(2);

        const auto path = co_await _fileDialogs->saveFileName(
            cleanedGroupName(exported.name()) + u'_' + _suggestedDate() + u".json"_s, kBackupFilter);
        if (!path || alive.expired())
            co_return;
        writeWholeFile(*path, bytesOf(text));
        PageState::showCompactSnackbar(kSuccessTitle, u"Grupo \""_s + exported.name() + u"\" exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        PageState::showCompactSnackbar(kErrorTitle, u"Não foi possível exportar o grupo: "_s + describe(error), true);
    }
}

QCoro::Task<> MyEquipmentsController::importBackup() {
    const auto alive = _lifetime.watch();
    std::optional<QString> failure;
    try {
        const auto path = co_await _fileDialogs->openFileName(kBackupFilter);
        if (!path || alive.expired())
            co_return;

        // Reading, decoding and checking a large file takes a while: it runs beside the event loop,
        // so that the window keeps answering, and it touches nothing that the loop uses.
        // The future is made in a statement of its own: a temporary that lives across a
        // suspension is destroyed twice by GCC 12.
        // Qt Core's pool and promise rather than Qt Concurrent: one module less to ship.
        auto promise = std::make_shared<QPromise<BackupReading>>();
        QFuture<BackupReading> pending = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, filePath = *path] {
            promise->addResult(BackupReading::fromFile(filePath, kMaxBackupFileBytes, kMaxImportedFieldLength));
            promise->finish();
        });
        BackupReading reading = co_await pending;
        if (alive.expired())
            co_return;
        if (!reading.contents)
            throw JsonFormatError(reading.error);
        if (!reading.contents->hasGroupsAndEquipments) {
            PageState::showCompactSnackbar(u"Arquivo Inválido"_s,
                                            u"O arquivo selecionado não possui o formato esperado."_s, true);
            co_return;
        }
        const BackupContents& contents = *reading.contents;

        // The merge works on copies and puts them in place at once: the lists change in one step,
        // and nothing of the file stays unless all of it is stored. Duplicates are found through
        // indexes, so a long file costs the same per device as a short one.
        QList<EquipmentGroup> groups = _groups.items();
        QSet<QString> groupNames;
        QSet<QString> groupIds;
        for (const auto& group : groups) {
            groupNames.insert(group.name().trimmed().toLower());
            groupIds.insert(group.id());
        }
        int newGroups = 0;
        QList<QString> addedGroupIds;
        // A group of the file whose name is new but whose id is already taken here gets an id of
        // its own, and its devices follow it: two groups sharing an id would show the same
        // devices twice and delete them with either.
        QHash<QString, QString> renamedGroupIds;
        for (const EquipmentGroup& group : contents.groups) {
            const QString wanted = group.name().trimmed().toLower();
            if (groupNames.contains(wanted))
                continue;
            EquipmentGroup added = group;
            if (groupIds.contains(group.id())) {
                added = EquipmentGroup(_newId(), group.name());
                if (!renamedGroupIds.contains(group.id()))
                    renamedGroupIds.insert(group.id(), added.id());
            }
            groups.append(added);
            groupNames.insert(wanted);
            groupIds.insert(added.id());
            addedGroupIds.append(added.id());
            ++newGroups;
        }
        // Devices without a group of their own go to the first group, made now if there is none.
        if (groups.isEmpty()) {
            groups.append(EquipmentGroup(_newId(), u"Geral"_s));
            groupIds.insert(groups.constFirst().id());
            addedGroupIds.append(groups.constFirst().id());
        }
        const QString fallback = groups.constFirst().id();

        QList<SavedEquipment> equipments = _equipments.items();
        QSet<QString> macs;
        QSet<std::pair<QString, QString>> addresses;
        for (const auto& saved : equipments) {
            if (saved.mac() != kPlaceholder)
                macs.insert(saved.mac());
            addresses.insert({saved.ip(), saved.porta()});
        }
        const QString idStamp = QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_';
        const Timestamp now = Timestamp::now();
        int newEquipments = 0;
        equipments.reserve(equipments.size() + contents.equipments.size());
        for (const SavedEquipment& candidate : contents.equipments) {
            if ((candidate.mac() != kPlaceholder && macs.contains(candidate.mac())) ||
                addresses.contains({candidate.ip(), candidate.porta()}))
                continue;
            std::optional<QString> groupId = candidate.groupId();
            if (groupId && renamedGroupIds.contains(*groupId))
                groupId = renamedGroupIds.value(*groupId);
            SavedEquipmentFields fields = candidate.fields();
            fields.id = idStamp + QString::number(equipments.size());
            fields.groupId = groupId && groupIds.contains(*groupId) ? *groupId : fallback;
            fields.updatedAt = now;
            fields.isOnline = false;
            if (fields.mac != kPlaceholder)
                macs.insert(fields.mac);
            addresses.insert({fields.ip, fields.porta});
            equipments.append(SavedEquipment(std::move(fields)));
            ++newEquipments;
        }

        if (!addedGroupIds.isEmpty())
            _groups.reset(std::move(groups));
        for (const auto& id : addedGroupIds)
            _expandedGroups.insert(id, true);
        if (newEquipments > 0)
            _equipments.reset(std::move(equipments));
        // Stored whole or not at all: a refusal puts the lists back as they were.
        const std::optional<QString> refused = co_await _store(true, true);
        if (alive.expired())
            co_return;
        if (refused)
            throw JsonFormatError(*refused);

        for (const auto& group : _groups.items()) {
            if (!_expandedGroups.contains(group.id()))
                _expandedGroups.insert(group.id(), true);
        }
        checkAllConnections();
        _equipments.refresh();
        _groups.refresh();
        PageState::showCompactSnackbar(u"Backup Importado"_s, u"%1 grupo(s) e %2 dispositivo(s) novos adicionados!"_s
                                                                   .arg(newGroups)
                                                                   .arg(newEquipments));
        co_return;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!alive.expired())
        PageState::showCompactSnackbar(kErrorTitle, u"Erro ao ler o arquivo de backup: "_s + *failure, true);
}
