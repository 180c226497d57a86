#include "presentation/controllers/theme_controller.h"

#include "core/delay.h"

#include <exception>

using namespace Qt::StringLiterals;

const QString ThemeController::kDarkModeKey = u"is_dark_mode"_s;

namespace {

// The theme shown stays for this run: what the user must know is that the next start will not
// have it.
const QString kThemeNotSavedMessage =
    u"O tema escolhido não foi salvo e não será mantido ao reabrir o programa: "_s;

// The store is reached on a later turn of the event loop, never on the caller's stack: a click
// on the theme switch repaints in the new theme before the INI file is synced, and start-up
// goes on building the window while the stored choice is read.
QCoro::Task<> storeReady() {
    co_await delay(std::chrono::milliseconds(0));
}

} // namespace

ThemeController::ThemeController(std::shared_ptr<PreferenceStore> store)
    : _store(std::move(store)) {}

std::optional<bool> ThemeController::storedFlag(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true"_s)
            return true;
        if (text == u"false"_s)
            return false;
    }
    // QVariant::toBool would read "0", "", or any number as a choice the user never made.
    return std::nullopt;
}

QCoro::Task<> ThemeController::toggleTheme() {
    _isDarkMode.set(!_isDarkMode.value());

    const auto alive = _lifetime.watch();
    const auto store = _store;
    co_await storeReady();
    if (alive.expired())
        co_return;
    // Read again now: a second toggle may have run while this one waited, and the last write
    // must leave the store agreeing with what is on screen.
    try {
        store->setValue(kDarkModeKey, _isDarkMode.value());
    } catch (const PreferenceStoreError& error) {
        notify(kSaveRefusedTitle, kThemeNotSavedMessage + error.message(), true);
    }
}

QCoro::Task<> ThemeController::_loadThemeFromPrefs() {
    const auto alive = _lifetime.watch();
    const auto store = _store;
    co_await storeReady();
    if (alive.expired())
        co_return;
    std::optional<QVariant> stored;
    try {
        stored = store->value(kDarkModeKey);
    } catch (const std::exception&) {
        // The theme is a nicety: an unreadable store keeps the current one and says nothing.
        co_return;
    }
    if (!stored) {
        _isDarkMode.set(true);
        co_return;
    }
    if (const auto flag = storedFlag(*stored))
        _isDarkMode.set(*flag);
}
