#include "presentation/pages/main_screen.h"

#include <QList>

namespace {

struct BannerEntry {
    MainScreen::SnackbarPresenter presenter;
    QList<SnackbarNotice> waiting;
};

BannerEntry& bannerEntry() {
    static BannerEntry entry;
    return entry;
}

} // namespace

Observable<int>& MainScreen::activeTab() {
    static Observable<int> tab(kDiscoveryTab);
    return tab;
}

void MainScreen::showCompactSnackbar(const QString& title, const QString& message, bool isError) {
    auto& entry = bannerEntry();
    SnackbarNotice notice{title, message, isError};
    if (entry.presenter)
        entry.presenter(notice);
    else
        entry.waiting.append(std::move(notice));
}

void MainScreen::setSnackbarPresenter(SnackbarPresenter presenter) {
    auto& entry = bannerEntry();
    entry.presenter = std::move(presenter);
    if (!entry.presenter)
        return;
    const auto waiting = std::exchange(entry.waiting, {});
    for (const auto& notice : waiting)
        entry.presenter(notice);
}
