#pragma once

#include "core/observable.h"

#include <QString>

#include <functional>

// One notice for the banner: a title, a message, and the red error style or the green one; and,
// for some, a button that does something about it.
struct SnackbarNotice {
    QString title;
    QString message;
    bool isError = false;
    QString actionLabel{};
    std::function<void()> action{};
};

// What the page shares with the controllers, without a widget in sight: the index of the tab on
// show and the entry point of the notification banner. The page feeds the tab and installs what
// draws the banners; MainScreen::activeTab and MainScreen::showCompactSnackbar are these two.
class PageState {
public:
    static constexpr int kDiscoveryTab = 0;
    static constexpr int kMyDevicesTab = 1;

    PageState() = delete;

    // 0 for "Encontrar Dispositivos", 1 for "Meus Dispositivos"; 0 at start; one for the run.
    static Observable<int>& activeTab();

    // Queues a banner and returns at once.
    static void showCompactSnackbar(const QString& title, const QString& message, bool isError = false);
    // The same for a notice with a button.
    static void showSnackbar(SnackbarNotice notice);

    // Whatever draws the banners; a page installs its own. Notices given before one is
    // installed wait for it, so that nothing said while the window was being built is lost.
    using SnackbarPresenter = std::function<void(const SnackbarNotice&)>;
    static void setSnackbarPresenter(SnackbarPresenter presenter);
};
