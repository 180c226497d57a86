/*
 * Judges an address by its form alone and opens it through QDesktopServices.
 */
#include "core/browser.h"

#include <QDesktopServices>

QCoro::Task<bool> DesktopBrowser::canOpen(QUrl url) {
    co_return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

QCoro::Task<bool> DesktopBrowser::open(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}
