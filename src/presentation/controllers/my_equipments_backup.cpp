// The backup side of MyEquipmentsController: JSON files of the saved devices and groups.

#include "core/json_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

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
    return QString::fromUtf8(error.what());
}

class BackupFileError : public std::runtime_error {
public:
    explicit BackupFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Written whole or not at all: a failed export never leaves half a file behind.
void writeWholeFile(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw BackupFileError(file.errorString());
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw BackupFileError(file.errorString());
}

QString readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BackupFileError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw BackupFileError(file.errorString());
    return QString::fromUtf8(bytes);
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

const Json& arrayMember(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (!value.is_array())
        throw JsonFormatError(u"o campo \"%1\" não é uma lista"_s.arg(QString::fromUtf8(key)));
    return value;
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
        writeWholeFile(*path, text);
        MainScreen::showCompactSnackbar(kSuccessTitle, u"Backup exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        MainScreen::showCompactSnackbar(kErrorTitle, u"Não foi possível exportar o backup: "_s + describe(error), true);
    }
}

QCoro::Task<> MyEquipmentsController::exportSpecificGroup(QString groupId, QList<QString> selectedIds) {
    const auto alive = _lifetime.watch();
    try {
        const auto& groups = _groups.items();
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                        [&](const EquipmentGroup& g) { return g.id() == groupId; });
        if (group == groups.cend()) {
            MainScreen::showCompactSnackbar(kErrorTitle, u"Grupo não encontrado."_s, true);
            co_return;
        }
        const EquipmentGroup exported = *group;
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
        writeWholeFile(*path, text);
        MainScreen::showCompactSnackbar(kSuccessTitle, u"Grupo \""_s + exported.name() + u"\" exportado com sucesso!"_s);
    } catch (const std::exception& error) {
        MainScreen::showCompactSnackbar(kErrorTitle, u"Não foi possível exportar o grupo: "_s + describe(error), true);
    }
}

QCoro::Task<> MyEquipmentsController::importBackup() {
    const auto alive = _lifetime.watch();
    try {
        const auto path = co_await _fileDialogs->openFileName(kBackupFilter);
        if (!path || alive.expired())
            co_return;

        const Json backup = parseJsonText(readWholeFile(*path));
        if (!backup.is_object())
            throw JsonFormatError(u"o arquivo não contém um objeto JSON"_s);
        if (!backup.contains("groups") || !backup.contains("equipments")) {
            MainScreen::showCompactSnackbar(u"Arquivo Inválido"_s,
                                            u"O arquivo selecionado não possui o formato esperado."_s, true);
            co_return;
        }
        const Json& fileGroups = arrayMember(backup, "groups");
        const Json& fileEquipments = arrayMember(backup, "equipments");

        int newGroups = 0;
        // A group of the file whose name is new but whose id is already taken here gets an id of
        // its own, and its devices follow it: two groups sharing an id would show the same
        // devices twice and delete them with either.
        QHash<QString, QString> renamedGroupIds;
        for (const Json& element : fileGroups) {
            const EquipmentGroup group = EquipmentGroup::fromJson(element);
            const QString wanted = group.name().trimmed().toLower();
            const auto& groups = _groups.items();
            const bool nameTaken = std::any_of(groups.cbegin(), groups.cend(), [&](const EquipmentGroup& g) {
                return g.name().trimmed().toLower() == wanted;
            });
            if (nameTaken)
                continue;
            const bool idTaken = std::any_of(groups.cbegin(), groups.cend(),
                                             [&](const EquipmentGroup& g) { return g.id() == group.id(); });
            if (idTaken) {
                const EquipmentGroup renumbered(_newId(), group.name());
                if (!renamedGroupIds.contains(group.id()))
                    renamedGroupIds.insert(group.id(), renumbered.id());
                _groups.append(renumbered);
                _expandedGroups.insert(renumbered.id(), true);
            } else {
                _groups.append(group);
                _expandedGroups.insert(group.id(), true);
            }
            ++newGroups;
        }

        const QString fallback = co_await ensureGroupForNewEquipment();
        if (alive.expired())
            co_return;

        int newEquipments = 0;
        for (const Json& element : fileEquipments) {
            const SavedEquipment candidate = SavedEquipment::fromJson(element);
            const auto& saved = _equipments.items();
            const bool duplicate = std::any_of(saved.cbegin(), saved.cend(), [&](const SavedEquipment& s) {
                return (s.mac() != kPlaceholder && s.mac() == candidate.mac()) ||
                       (s.ip() == candidate.ip() && s.porta() == candidate.porta());
            });
            if (duplicate)
                continue;

            std::optional<QString> groupId = candidate.groupId();
            if (groupId && renamedGroupIds.contains(*groupId))
                groupId = renamedGroupIds.value(*groupId);
            const auto& groups = _groups.items();
            const bool groupKnown = groupId && std::any_of(groups.cbegin(), groups.cend(), [&](const EquipmentGroup& g) {
                                        return g.id() == *groupId;
                                    });
            const QString id = QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_' +
                               QString::number(_equipments.size());
            SavedEquipmentFields fields = candidate.fields();
            fields.id = id;
            fields.groupId = groupKnown ? *groupId : fallback;
            fields.updatedAt = Timestamp::now();
            fields.isOnline = false;
            _equipments.append(SavedEquipment(std::move(fields)));
            ++newEquipments;
        }

        co_await saveGroups();
        if (alive.expired())
            co_return;
        co_await saveEquipments();
        if (alive.expired())
            co_return;

        for (const auto& group : _groups.items()) {
            if (!_expandedGroups.contains(group.id()))
                _expandedGroups.insert(group.id(), true);
        }
        checkAllConnections();
        _equipments.refresh();
        _groups.refresh();
        MainScreen::showCompactSnackbar(u"Backup Importado"_s, u"%1 grupo(s) e %2 dispositivo(s) novos adicionados!"_s
                                                                   .arg(newGroups)
                                                                   .arg(newEquipments));
    } catch (const std::exception& error) {
        MainScreen::showCompactSnackbar(kErrorTitle, u"Erro ao ler o arquivo de backup: "_s + describe(error), true);
    }
}
