/*
 * Downloads a picture through one shared network manager and decodes it, turning a refused URL, a
 * failed transfer and undecodable data into the same empty result.
 */
#include "core/image_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

NetworkImageLoader::NetworkImageLoader()
    : _network(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because unique_ptr needs the manager's complete type, which the header only
// forward-declares.
NetworkImageLoader::~NetworkImageLoader() = default;

QCoro::Task<std::optional<QImage>> NetworkImageLoader::load(QUrl url) {
    if (!url.isValid() || url.scheme() != u"https"_s)
        co_return std::nullopt;
    QNetworkRequest request(url);
    // Counts time without progress, not the whole download; expiry aborts the reply, which then
    // reports an error.
    request.setTransferTimeout(int(kTimeout.count()));
    // Released on every path, the error path included.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        _network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    QImage image;
    if (!image.loadFromData(reply->readAll()))
        co_return std::nullopt;
    co_return image;
}
