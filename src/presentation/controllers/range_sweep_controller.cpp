/*
 * Runs one sweep of address ranges at a time over the device repository and reports how far it
 * got. start() parses the text, resets the counters and hands over to the coroutine _run(), whose
 * progress calls feed done(), total() and secondsLeft(). A sweep counts as running for as long as
 * _cancellation is set, so start() sets it before announcing the sweep and _run() clears it before
 * announcing the end. Devices come by a separate path, a repository subscription that counts them
 * only while a sweep runs.
 */
#include "presentation/controllers/range_sweep_controller.h"

#include "domain/entities/address_range.h"
#include "domain/usecases/send_pacer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMicrosPerSecond = 1'000'000;
} // namespace

RangeSweepController::RangeSweepController(std::shared_ptr<DeviceRepository> repository,
                                           std::shared_ptr<PreferenceStore> store,
                                           std::shared_ptr<const TimeSource> clock)
    : _repository(std::move(repository))
    , _store(std::move(store))
    , _clock(std::move(clock))
    , _sweep(_repository)
    , _rate(SendPacer::kDefaultRate) {
    // Read before the repository is told, so that it gets the remembered rate; the default stays
    // when the store has no usable one.
    _readStore();
    _repository->setSendRate(_rate);
    _devices = _repository->onDeviceDiscovered().listen([this](const Device& device) {
        if (!isRunning() || _found.contains(device.identity()))
            return;
        _found.insert(device.identity());
        emit progressChanged();
    });
}

RangeSweepController::~RangeSweepController() {
    if (_cancellation)
        _cancellation->cancel();
}

void RangeSweepController::_readStore() {
    // A damaged value reads as none: the list is only a convenience.
    const std::optional<QVariant> stored = _store->value(kRememberedRangesKey);
    if (stored && stored->typeId() == QMetaType::QString) {
        const QStringList lines = stored->toString().split(u'\n', Qt::SkipEmptyParts);
        // One bad line drops the whole list, and so does one line too many: 11 lines leave
        // _remembered empty, not cut to ten.
        const bool sound = lines.size() <= kRememberedRanges &&
                           std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) {
                               return parseAddressRanges(line).ranges.has_value();
                           });
        if (sound)
            _remembered = lines;
    }
    // Going through text accepts a rate stored as a number or as a string. One outside the limits
    // is ignored here, while setRate() clamps it.
    const std::optional<QVariant> rate = _store->value(kRateKey);
    bool isNumber = false;
    const int storedRate = rate ? rate->toString().toInt(&isNumber) : 0;
    if (isNumber && storedRate >= SendPacer::kMinRate && storedRate <= SendPacer::kMaxRate)
        _rate = storedRate;
}

void RangeSweepController::setRate(int ratePerSecond) {
    const int rate = std::clamp(ratePerSecond, SendPacer::kMinRate, SendPacer::kMaxRate);
    if (rate == _rate)
        return;
    _rate = rate;
    _repository->setSendRate(rate);
    try {
        _store->setValue(kRateKey, rate);
    } catch (const PreferenceStoreError&) {
        // The rate still holds for this session.
    }
    emit rateChanged(rate);
}

int RangeSweepController::secondsLeft() const {
    if (!isRunning())
        return 0;
    const qint64 window = std::chrono::microseconds(SweepAddressRange::kReplyWindow).count();
    qint64 left = window;
    // While addresses remain, their sending time is added to the whole reply window: 200 left at
    // 100 a second add 2,000,000 µs. After the last send only the window counts down, never below
    // 0.
    if (_sendingEndedMicros)
        left = std::max<qint64>(0, window - (_clock->steadyMicros() - *_sendingEndedMicros));
    else
        left += (_progress.total - _progress.done()) * kMicrosPerSecond / _rate;
    // Rounded up, so that 0 means nothing is left: 1 µs gives 1 and 2,000,001 µs gives 3.
    return int((left + kMicrosPerSecond - 1) / kMicrosPerSecond);
}

void RangeSweepController::_remember(const QString& ranges) {
    // A range swept again moves to the front instead of appearing twice: C after A, B, C gives C,
    // A, B.
    _remembered.removeAll(ranges);
    _remembered.prepend(ranges);
    while (_remembered.size() > kRememberedRanges)
        _remembered.removeLast();
    try {
        _store->setValue(kRememberedRangesKey, _remembered.join(u'\n'));
    } catch (const PreferenceStoreError&) {
        // Remembered for this session only.
    }
    emit rememberedRangesChanged();
}

QString RangeSweepController::start(const QString& text) {
    if (isRunning())
        return {};
    const AddressRangeParse parsed = parseAddressRanges(text);
    if (!parsed.ranges)
        return parsed.error;
    _remember(parsed.ranges->text());
    _cancellation = std::make_shared<SweepCancellation>();
    _progress = SweepProgress{};
    _progress.total = parsed.ranges->count();
    _sendingEndedMicros.reset();
    _found.clear();
    emit runningChanged(true);
    emit progressChanged();
    _run(parsed.ranges->text(), _cancellation);
    return {};
}

void RangeSweepController::cancel() {
    if (_cancellation)
        _cancellation->cancel();
}

QCoro::Task<> RangeSweepController::_run(QString text, std::shared_ptr<SweepCancellation> cancellation) {
    // The controller may be gone when the sweep reports or resumes, so `alive` is checked before
    // any member is touched.
    const auto alive = _lifetime.watch();
    SweepOptions options;
    options.ratePerSecond = _rate;
    options.cancellation = cancellation;
    options.onProgress = [this, alive](const SweepProgress& progress) {
        if (alive.expired())
            return;
        _progress = progress;
        if (progress.done() >= progress.total)
            _sendingEndedMicros = _clock->steadyMicros();
        emit progressChanged();
    };
    bool cancelled = false;
    QString failure;
    try {
        const SweepOutcome outcome = co_await _sweep.execute(text, options);
        cancelled = outcome.cancelled;
    } catch (const RangeRefused& refused) {
        failure = refused.message();
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (alive.expired())
        co_return;
    // Cleared ahead of the signals, so that a handler asking isRunning() gets false.
    _cancellation.reset();
    emit runningChanged(false);
    emit progressChanged();
    emit finished(cancelled, failure);
}
