#pragma once

#include "domain/entities/range_sweep.h"
#include "domain/repositories/device_repository.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stdexcept>

// A range text that cannot be swept; the message, in Portuguese, names the part that is wrong.
class RangeRefused : public std::runtime_error {
public:
    explicit RangeRefused(const QString& message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// What a finished sweep did.
struct SweepOutcome {
    SweepProgress progress;
    bool cancelled = false;
};

// Finds devices beyond the broadcast's reach: sends the discovery request to every address of
// the ranges typed, paced, then listens for the replies' time. The devices arrive through the
// repository's stream as a broadcast's do; the scan's report tells the sweep.
class SweepAddressRange {
public:
    // How long replies are awaited after the last send.
    static constexpr std::chrono::milliseconds kReplyWindow{3000};

    explicit SweepAddressRange(std::shared_ptr<DeviceRepository> repository)
        : _repository(std::move(repository)) {}

    // Throws RangeRefused, before anything is sent, when the text is not a range that can be
    // swept; throws what the transport throws when it cannot send at all.
    QCoro::Task<SweepOutcome> execute(QString rangeText, SweepOptions options = {});

private:
    std::shared_ptr<DeviceRepository> _repository;
};
