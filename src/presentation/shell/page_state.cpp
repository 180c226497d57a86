/*
 * Holds the tab index and the banner's entry point in function-local statics, each built on first
 * use and shared by the whole program. Notices go to the installed presenter or wait in a list,
 * which setSnackbarPresenter drains.
 */
#include "presentation/shell/page_state.h"

#include <QList>

#include <utility>

namespace {

struct BannerEntry {
    PageState::SnackbarPresenter presenter;
    QList<SnackbarNotice> waiting;
};

BannerEntry& bannerEntry() {
    static BannerEntry entry;
    return entry;
}

} // namespace

Observable<int>& PageState::activeTab() {
    static Observable<int> tab(kDiscoveryTab);
    return tab;
}

void PageState::showCompactSnackbar(const QString& title, const QString& message, bool isError) {
    SnackbarNotice notice;
    notice.title = title;
    notice.message = message;
    notice.isError = isError;
    showSnackbar(std::move(notice));
}

void PageState::showSnackbar(SnackbarNotice notice) {
    auto& entry = bannerEntry();
    if (entry.presenter)
        entry.presenter(notice);
    else
        entry.waiting.append(std::move(notice));
}

// An empty function removes the presenter, and later notices queue again.
void PageState::setSnackbarPresenter(SnackbarPresenter presenter) {
    auto& entry = bannerEntry();
    entry.presenter = std::move(presenter);
    if (!entry.presenter)
        return;
    // Emptied before the first call, so no later presenter shows these again; delivery is oldest
    // first.
    const auto waiting = std::exchange(entry.waiting, {});
    for (const auto& notice : waiting)
        entry.presenter(notice);
}
