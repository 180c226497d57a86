#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QSettings;
class QThread;

// The store refused or lost a write. The message is in Portuguese: the user may see it.
class PreferenceStoreError : public std::runtime_error {
public:
    explicit PreferenceStoreError(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

// The platform's key-value store of preferences, behind an interface so that tests can point
// the program at a store of their own. A long list of saved devices is written from a thread of
// its own, one write at a time: setValue must allow that.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // Empty when the key holds nothing.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    // Returns once the value is on disk; throws PreferenceStoreError when the store reports a
    // failure, so that a lost write never passes for a saved one.
    // A refused write leaves nothing behind: no later write, of any key or through any other
    // store, puts the refused value on disk.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    // Writes several keys as one change, so that a program stopped meanwhile leaves all of them
    // or none where the store can promise it; throws as setValue does, and then keeps none of
    // them. This default writes them one after the other.
    virtual void setValues(const QList<std::pair<QString, QVariant>>& values);
    // Removes the keys as one change; throws as setValues does, and then keeps all of them.
    virtual void remove(const QStringList& keys) = 0;
    virtual QStringList keys() const = 0;
};

// The store over QSettings: the registry on Windows, an INI file elsewhere. A write from another
// thread than the one that made the store goes through a QSettings of that thread's own: Qt lets
// such objects share a file or registry key, and keeps them consistent.
//
// setValues rewrites the INI file once for all its keys, and the file is replaced whole, so it
// is all or nothing there. The registry has no such write: there each key is written on its own.
class SettingsPreferenceStore : public PreferenceStore {
public:
    // The application's native store, named after the application.
    SettingsPreferenceStore();
    // An INI file at `iniFilePath`, created on the first write.
    explicit SettingsPreferenceStore(const QString& iniFilePath);
    ~SettingsPreferenceStore() override;

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void setValues(const QList<std::pair<QString, QVariant>>& values) override;
    void remove(const QStringList& keys) override;
    QStringList keys() const override;

private:
    // Each key to its new value, or removed where it has none; all of them or none.
    void _change(const QList<std::pair<QString, std::optional<QVariant>>>& values);
    QSettings& _settings() const;
    std::unique_ptr<QSettings> _newSettings() const;

    QString _iniFilePath; // empty for the native store
    // Opened on first use, and again after a failed write: see setValue.
    mutable std::unique_ptr<QSettings> _openSettings;
    QThread* _ownThread;
};
