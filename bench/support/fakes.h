#pragma once

// Stand-ins for what a benchmark never uses but the page and the controllers are built with: no
// dialog is answered, no page or picture is opened, no device answers a connection test.
// Nothing here records anything, so nothing grows while a figure is taken. The tests' own
// stand-ins for the found devices, the clock, the ticker and the tray are used as they are
// (tests/support); their dialogs, browser and picture loader are part of the page fixture,
// which brings Qt Test and the whole window with it.

#include "core/browser.h"
#include "core/file_dialogs.h"
#include "core/image_loader.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace bench {

// Every dialog is cancelled.
class NoFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString, FileTypeFilter) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter) override { co_return std::nullopt; }
};

class NoBrowser final : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl) override { co_return false; }
    QCoro::Task<bool> open(QUrl) override { co_return false; }
};

class NoPictures final : public ImageLoader {
public:
    QCoro::Task<std::optional<QImage>> load(QUrl) override { co_return std::nullopt; }
};

// A connection test that fails at once, without a socket: a ConnectionProbe.
inline QCoro::Task<bool> noDeviceAnswers(QString, quint16, std::chrono::milliseconds) {
    co_return false;
}

} // namespace bench
