#pragma once

#include "core/controller.h"
#include "core/lifetime.h"
#include "core/observable.h"
#include "core/preference_store.h"
#include "presentation/shell/notice.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

enum class ThemeMode { Light, Dark };

// The user's light/dark choice, kept in the preference store. The application root observes
// `isDarkMode` and repaints on every change. A choice the store refuses is said in the banner of
// refused saves.
class ThemeController : public NoticeSource, public Controller {
    Q_OBJECT

public:
    static const QString kDarkModeKey;

    explicit ThemeController(std::shared_ptr<PreferenceStore> store);

    // True (dark) until the stored choice has been read.
    Observable<bool>& isDarkMode() { return _isDarkMode; }
    const Observable<bool>& isDarkMode() const { return _isDarkMode; }
    ThemeMode theme() const { return _isDarkMode.value() ? ThemeMode::Dark : ThemeMode::Light; }

    // Switches at once, then stores the choice. A refused write is told as a notice; the switch
    // stays in effect for this run.
    QCoro::Task<> toggleTheme();
    // Reads the stored choice. Never fails: a store that cannot be read, or a value that is not a
    // boolean, leaves the flag as it is.
    QCoro::Task<> _loadThemeFromPrefs();

    void onInit() override { _loadThemeFromPrefs(); }

    // A stored flag as the stores give it back: a boolean from a typed store, or the text "true"
    // or "false" from an INI file or the Windows registry, which keep no types.
    static std::optional<bool> storedFlag(const QVariant& value);

private:
    std::shared_ptr<PreferenceStore> _store;
    Observable<bool> _isDarkMode{true};
    LifetimeToken _lifetime;
};
