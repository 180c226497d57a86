#include "core/preference_store.h"

#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QThread>

using namespace Qt::StringLiterals;

PreferenceStoreError::PreferenceStoreError(const QString& message)
    : std::runtime_error(message.toStdString())
    , _message(message) {}

namespace {
// What the rest of the file takes beside a value being written, roughly: the other keys.
constexpr qint64 kRoomBesideTheValue = qint64(64) * 1024;
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore()
    : _ownThread(QThread::currentThread()) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniFilePath)
    : _iniFilePath(iniFilePath)
    , _ownThread(QThread::currentThread()) {}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<QVariant> SettingsPreferenceStore::value(const QString& key) const {
    QSettings& settings = _settings();
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key);
}

void PreferenceStore::setValues(const QList<std::pair<QString, QVariant>>& values) {
    for (const auto& [key, value] : values)
        setValue(key, value);
}

void SettingsPreferenceStore::setValue(const QString& key, const QVariant& value) {
    setValues({{key, value}});
}

void SettingsPreferenceStore::setValues(const QList<std::pair<QString, QVariant>>& values) {
    QList<std::pair<QString, std::optional<QVariant>>> changes;
    changes.reserve(values.size());
    for (const auto& [key, value] : values)
        changes.append({key, value});
    _change(changes);
}

void SettingsPreferenceStore::remove(const QStringList& keys) {
    QList<std::pair<QString, std::optional<QVariant>>> changes;
    changes.reserve(keys.size());
    for (const QString& key : keys) {
        // QSettings takes an empty key for every key of the store.
        if (!key.isEmpty())
            changes.append({key, std::nullopt});
    }
    _change(changes);
}

void SettingsPreferenceStore::_change(const QList<std::pair<QString, std::optional<QVariant>>>& values) {
    // A QSettings belongs to its thread (it posts itself events), so another thread has its own.
    std::unique_ptr<QSettings> threadSettings;
    if (QThread::currentThread() != _ownThread)
        threadSettings = _newSettings();
    // A QSettings keeps its first error for good, and one opened while the store refused writes
    // may carry one already: only a QSettings without an error can tell whether this write went in.
    if (!threadSettings && _settings().status() != QSettings::NoError)
        _openSettings.reset();
    QSettings& settings = threadSettings ? *threadSettings : _settings();
    // Every QSettings of one file shares one copy of it inside Qt, and a value the disk refused
    // stays pending there: the next write of any key, through any QSettings of the file, would
    // store it. What each key held before is kept, to be put back if the write is refused.
    QList<std::optional<QVariant>> before;
    before.reserve(values.size());
    qint64 written = 0;
    for (const auto& [key, value] : values) {
        before.append(settings.contains(key) ? std::optional<QVariant>(settings.value(key)) : std::nullopt);
        if (value) {
            settings.setValue(key, *value);
            written += value->toString().size();
        } else {
            settings.remove(key);
        }
    }
    // QSettings writes lazily and keeps quiet about failures; syncing here puts the saved
    // devices on disk before we report success, and status() is the only place a failure shows.
    // The INI file is rewritten once, whole, for all the keys.
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (before.at(i))
            settings.setValue(values.at(i).first, *before.at(i));
        else
            settings.remove(values.at(i).first);
    }
    // A QSettings keeps its first error for good, so every later write through it would be
    // reported as failed too, even once the store is reachable again: it is closed, and the
    // next write opens another.
    const QString fileName = settings.fileName();
    if (!threadSettings)
        _openSettings.reset();
    // QSettings says no more than "access error" for a disk that is full: the room left on the
    // disk of its file tells that case apart. (The registry has no file; it is left alone.)
    if (status == QSettings::AccessError && QFileInfo(fileName).isAbsolute()) {
        const QStorageInfo storage(QFileInfo(fileName).absolutePath());
        const qint64 needed = written * 2 + kRoomBesideTheValue;
        if (storage.isValid() && storage.isReady() && storage.bytesAvailable() < needed)
            throw PreferenceStoreError(u"não foi possível gravar as preferências: o disco está cheio"_s);
    }
    if (status == QSettings::AccessError)
        throw PreferenceStoreError(u"não foi possível gravar as preferências: sem acesso ao armazenamento"_s);
    throw PreferenceStoreError(u"não foi possível gravar as preferências: armazenamento ilegível"_s);
}

QStringList SettingsPreferenceStore::keys() const {
    return _settings().allKeys();
}

QSettings& SettingsPreferenceStore::_settings() const {
    if (!_openSettings)
        _openSettings = _newSettings();
    return *_openSettings;
}

std::unique_ptr<QSettings> SettingsPreferenceStore::_newSettings() const {
    return _iniFilePath.isEmpty() ? std::make_unique<QSettings>()
                                  : std::make_unique<QSettings>(_iniFilePath, QSettings::IniFormat);
}
