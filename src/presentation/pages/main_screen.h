#pragma once

#include "core/observable.h"

#include <QString>

#include <functional>

// One notice for the banner: a title, a message, and the red error style or the green one.
struct SnackbarNotice {
    QString title;
    QString message;
    bool isError = false;
};

// The page. Two of its members are shared with the controllers, for the whole run: the index of
// the tab on show, and the banner that every notice of the program goes through.
class MainScreen {
public:
    static constexpr int kDiscoveryTab = 0;
    static constexpr int kMyDevicesTab = 1;

    // 0 for "Encontrar Dispositivos", 1 for "Meus Dispositivos"; 0 at start.
    static Observable<int>& activeTab();

    // Queues a banner and returns at once.
    static void showCompactSnackbar(const QString& title, const QString& message, bool isError = false);

    // Whatever draws the banners. Notices given before one is installed wait for it, so that
    // nothing a controller said while the window was being built is lost.
    using SnackbarPresenter = std::function<void(const SnackbarNotice&)>;
    static void setSnackbarPresenter(SnackbarPresenter presenter);
};
