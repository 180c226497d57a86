// The backup side of MyEquipmentsController: JSON files of the saved devices and groups.

#include "core/display_text.h"
#include "core/json_text.h"
#include "core/whole_file.h"
#include "data/models/backup_contents.h"
#include "domain/usecases/backup_merge.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <nlohmann/json.hpp>

#include <memory>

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

        const auto path = co_await _fileDialogs->saveFileName(
            u"zira_discovery_"_s + _suggestedDate() + u".json"_s, kBackupFilter);
        if (!path || alive.expired())
            co_return;
        writeWholeFile(*path, bytesOf(text));
        notify(kSuccessTitle, u"Backup exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        if (!alive.expired())
            notify(kErrorTitle, u"Não foi possível exportar o backup: "_s + describe(error), true);
    }
}

QCoro::Task<> MyEquipmentsController::exportSpecificGroup(QString groupId, QList<QString> selectedIds) {
    const auto alive = _lifetime.watch();
    try {
        const auto& groups = _groups.items();
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                        [&](const EquipmentGroup& g) { return g.id() == groupId; });
        if (group == groups.cend()) {
            notify(kErrorTitle, u"Grupo não encontrado."_s, true);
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
        notify(kSuccessTitle, u"Grupo \""_s + displayText(exported.name()) + u"\" exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        if (!alive.expired())
            notify(kErrorTitle, u"Não foi possível exportar o grupo: "_s + describe(error), true);
    }
}

QFuture<std::shared_ptr<MyEquipmentsController::MergeOutcome>>
MyEquipmentsController::_mergeBeside(std::shared_ptr<const BackupContents> contents, bool keepWhatFits) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    BackupMergeRules rules{.firstNewGroupId = std::max(now, _lastIssuedId + 1),
                           .idStamp = QString::number(now) + u'_',
                           .now = Timestamp::now(),
                           .keepWhatFits = keepWhatFits};
    auto promise = std::make_shared<QPromise<std::shared_ptr<MergeOutcome>>>();
    QFuture<std::shared_ptr<MergeOutcome>> merged = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, groups = _groups.items(), equipments = _equipments.items(),
                                          contents = std::move(contents), rules = std::move(rules)] {
        auto outcome = std::make_shared<MergeOutcome>();
        try {
            outcome->merge = mergeBackup(groups, equipments, contents->groups, contents->equipments, rules);
        } catch (const JsonFormatError& error) {
            outcome->error = error.message();
        }
        promise->addResult(outcome);
        promise->finish();
    });
    return merged;
}

QCoro::Task<MyEquipmentsController::Merged>
MyEquipmentsController::_mergeAndStore(std::shared_ptr<const BackupContents> contents, bool keepWhatFits) {
    const auto alive = _lifetime.watch();
    // The merge works on copies and puts them in place at once: the lists change in one step,
    // and nothing of the file stays unless all of it is stored. It runs beside the event loop
    // against the lists as they were, and its result takes the place of the lists as they are
    // now, which differ only in reachability unless the user changed the lists meanwhile: then
    // the merge is made again.
    BackupMerge merged;
    for (;;) {
        const quint64 changesBefore = _listChanges;
        QFuture<std::shared_ptr<MergeOutcome>> merging = _mergeBeside(contents, keepWhatFits);
        const std::shared_ptr<MergeOutcome> outcome = co_await merging;
        if (alive.expired())
            co_return Merged{.refusal = QString()};
        if (!outcome->error.isEmpty())
            co_return Merged{.refusal = outcome->error};
        merged = std::move(outcome->merge);
        if (_listChanges == changesBefore)
            break;
    }
    // A long file is a great many small records: they are freed beside the event loop too.
    QThreadPool::globalInstance()->start([read = std::move(contents)]() mutable { read.reset(); });
    _lastIssuedId = std::max(_lastIssuedId, merged.lastGroupId);
    const Merged counts{.newGroups = merged.newGroups,
                        .newEquipments = int(merged.addedEquipments.size()),
                        .leftBehindGroups = merged.leftBehindGroups,
                        .movedFromLeftBehind = merged.movedFromLeftBehind,
                        .leftBehindHome = merged.leftBehindHome};
    const bool groupsAdded = !merged.addedGroupIds.isEmpty();
    if (groupsAdded)
        _groups.reset(std::move(merged.groups));
    for (const auto& id : merged.addedGroupIds)
        _expandedGroups.insert(id, true);
    if (counts.newEquipments > 0) {
        QList<SavedEquipment> equipments = _equipments.items();
        equipments.append(std::move(merged.addedEquipments));
        _equipments.reset(std::move(equipments));
    }
    // Stored whole or not at all: a refusal puts the lists back as they were. Records that
    // bring nothing new leave the store as it is.
    if (groupsAdded || counts.newEquipments > 0) {
        const std::optional<QString> refused = co_await _store(groupsAdded, counts.newEquipments > 0);
        if (alive.expired())
            co_return Merged{.refusal = QString()};
        if (refused)
            co_return Merged{.refusal = *refused, .storeRefused = true};
    }
    for (const auto& group : _groups.items()) {
        if (!_expandedGroups.contains(group.id()))
            _expandedGroups.insert(group.id(), true);
    }
    checkAllConnections();
    _equipments.refresh();
    _groups.refresh();
    co_return counts;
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
        // Qt Core's pool and promise rather than Qt Concurrent: one module less to ship. The
        // records are handed over behind a pointer and moved out, so that the future's copy of
        // them is no second owner that could free them on the program's thread.
        auto promise = std::make_shared<QPromise<std::shared_ptr<BackupReading>>>();
        QFuture<std::shared_ptr<BackupReading>> pending = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, filePath = *path] {
            promise->addResult(
                std::make_shared<BackupReading>(BackupReading::fromFile(filePath, kMaxBackupFileBytes)));
            promise->finish();
        });
        const std::shared_ptr<BackupReading> handedOver = co_await pending;
        BackupReading reading = std::move(*handedOver);
        if (alive.expired())
            co_return;
        if (!reading.contents)
            throw JsonFormatError(reading.error);
        if (!reading.contents->hasGroupsAndEquipments) {
            notify(u"Arquivo Inválido"_s, u"O arquivo selecionado não possui o formato esperado."_s, true);
            co_return;
        }
        auto contents = std::make_shared<const BackupContents>(std::move(*reading.contents));
        reading.contents.reset();

        QCoro::Task<Merged> merging = _mergeAndStore(std::move(contents));
        const Merged merged = co_await std::move(merging);
        if (alive.expired())
            co_return;
        if (merged.refusal)
            throw JsonFormatError(*merged.refusal);
        notify(u"Backup Importado"_s,
               u"%1 grupo(s) e %2 dispositivo(s) novos adicionados!"_s.arg(merged.newGroups)
                   .arg(merged.newEquipments));
        co_return;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!alive.expired())
        notify(kErrorTitle, u"Erro ao ler o arquivo de backup: "_s + *failure, true);
}
