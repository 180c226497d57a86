#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

// The user's web browser, behind an interface so that tests never start one.
class Browser {
public:
    virtual ~Browser() = default;
    virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// Hands addresses to the system's default browser, outside this program.
class DesktopBrowser final : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl url) override;
    QCoro::Task<bool> open(QUrl url) override;
};
