#pragma once

#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Fetches a picture; nothing when it cannot be had, whatever the reason.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    virtual QCoro::Task<std::optional<QImage>> load(QUrl url) = 0;
};

// Over HTTPS only, with a time limit, so that a dead picture server leaves a placeholder
// instead of a spinner that never ends.
class NetworkImageLoader final : public ImageLoader {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    NetworkImageLoader();
    ~NetworkImageLoader() override;
    QCoro::Task<std::optional<QImage>> load(QUrl url) override;

private:
    std::unique_ptr<QNetworkAccessManager> _network;
};
