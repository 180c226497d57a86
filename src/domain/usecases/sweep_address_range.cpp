#include "domain/usecases/sweep_address_range.h"

#include "core/delay.h"
#include "domain/entities/address_range.h"

namespace {
// The reply window is waited out in steps, so that a cancel ends it soon.
constexpr std::chrono::milliseconds kListenStep{100};
} // namespace

QCoro::Task<SweepOutcome> SweepAddressRange::execute(QString rangeText, SweepOptions options) {
    const auto repository = _repository;
    AddressRangeParse parsed = parseAddressRanges(rangeText);
    if (!parsed.ranges)
        throw RangeRefused(parsed.error);
    const auto cancelled = [&options] { return options.cancellation && options.cancellation->isCancelled(); };
    SweepOutcome outcome;
    try {
        outcome.progress = co_await repository->sendRangeSweep(std::move(*parsed.ranges), options);
    } catch (...) {
        // Nothing could be sent (the port could not be bound, say): the report keeps why.
        repository->endScanReport();
        throw;
    }
    for (auto waited = std::chrono::milliseconds(0); waited < kReplyWindow && !cancelled();
         waited += kListenStep)
        co_await delay(kListenStep);
    outcome.cancelled = cancelled();
    // Replies that come later are still listed, but the sweep's figures stay as they are.
    repository->endScanReport();
    co_return outcome;
}
