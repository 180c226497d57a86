/*
 * Wraps a repeating QTimer that exists only while the ticker runs, so the pointer alone tells
 * whether it is active.
 */
#include "core/ticker.h"

#include <QTimer>

namespace {

class TimerTicker : public Ticker {
public:
    void start(std::chrono::milliseconds period, std::function<void()> onTick) override {
        // Destroying the old timer drops its connection, so a restart never leaves two callbacks
        // running.
        stop();
        _timer = std::make_unique<QTimer>();
        _timer->setInterval(period);
        QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), std::move(onTick));
        _timer->start();
    }
    void stop() override { _timer.reset(); }
    bool isActive() const override { return _timer != nullptr; }

private:
    std::unique_ptr<QTimer> _timer;
};

} // namespace

std::unique_ptr<Ticker> makeTimerTicker() {
    return std::make_unique<TimerTicker>();
}
