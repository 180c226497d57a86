#include "presentation/controllers/reachability_scheduler.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <utility>

struct ReachabilityScheduler::State {
    ConnectionProbe probe;
    int maxInFlight = kMaxAttemptsInFlight;
    std::chrono::milliseconds timeout = kConnectionTimeout;
    ReachabilityScheduler* owner = nullptr; // null once the scheduler is gone

    int inFlight = 0;
    // Attempts waiting for a place, in the order they asked.
    std::deque<std::coroutine_handle<>> waiting;
    // Coroutines to resume now: attempts handed a place, askers whose pass has ended.
    std::deque<std::coroutine_handle<>> ready;
    bool resuming = false;

    std::function<QCoro::Task<>()> pass;
    bool passRunning = false;
    bool passAgain = false;
    quint64 passesStarted = 0;
    quint64 passesFinished = 0;
    std::deque<std::coroutine_handle<>> passWaiters;
    int keepers = 0;

    // Resumes what is ready, one after the other from here, never from inside one another: a
    // test that ends at once (a refused port) hands its place on, and the next one may end at
    // once too, thousands of times over.
    void resumeReady() {
        if (resuming)
            return;
        resuming = true;
        while (!ready.empty()) {
            const auto handle = ready.front();
            ready.pop_front();
            handle.resume();
        }
        resuming = false;
    }

    // The place of an attempt that ended goes to the one that waited longest.
    void release() {
        if (waiting.empty()) {
            --inFlight;
            return;
        }
        ready.push_back(waiting.front());
        waiting.pop_front();
        resumeReady();
    }
};

namespace {

// Suspends the caller at the back of `queue`, for whoever serves the queue to resume it.
struct Enqueued {
    std::deque<std::coroutine_handle<>>& queue;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { queue.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

ReachabilityScheduler::ReachabilityScheduler(ConnectionProbe probe)
    : ReachabilityScheduler(std::move(probe), Settings{}) {}

ReachabilityScheduler::ReachabilityScheduler(ConnectionProbe probe, Settings settings)
    : _state(std::make_shared<State>())
    , _ticker(settings.ticker ? std::move(settings.ticker) : makeTimerTicker()) {
    _state->probe = std::move(probe);
    _state->maxInFlight = std::max(1, settings.maxAttemptsInFlight);
    _state->timeout = settings.connectionTimeout;
    _state->owner = this;
}

ReachabilityScheduler::~ReachabilityScheduler() {
    _ticker->stop();
    State& state = *_state;
    state.owner = nullptr;
    state.pass = nullptr;
    // Whatever still waits ends now, without a test and without touching what is gone.
    state.ready.insert(state.ready.end(), state.waiting.begin(), state.waiting.end());
    state.ready.insert(state.ready.end(), state.passWaiters.begin(), state.passWaiters.end());
    state.waiting.clear();
    state.passWaiters.clear();
    const auto keep = _state; // a resumed coroutine may let go of the last other reference
    keep->resumeReady();
}

int ReachabilityScheduler::maxAttemptsInFlight() const {
    return _state->maxInFlight;
}

std::chrono::milliseconds ReachabilityScheduler::connectionTimeout() const {
    return _state->timeout;
}

int ReachabilityScheduler::attemptsInFlight() const {
    return _state->inFlight;
}

qsizetype ReachabilityScheduler::attemptsWaiting() const {
    return qsizetype(_state->waiting.size());
}

QCoro::Task<bool> ReachabilityScheduler::attempt(QString host, quint16 port, std::function<void()> started) {
    const auto state = _state;
    if (state->inFlight < state->maxInFlight && state->waiting.empty()) {
        ++state->inFlight;
    } else {
        // The attempt that leaves its place hands it over: the count does not move.
        co_await Enqueued{state->waiting};
        if (!state->owner)
            co_return false;
    }
    // The place is given back however the probe ends.
    struct Place {
        State& state;
        ~Place() { state.release(); }
    } place{*state};
    if (started)
        started();
    QCoro::Task<bool> connecting = state->probe(std::move(host), port, state->timeout);
    const bool connected = co_await std::move(connecting);
    co_return connected;
}

void ReachabilityScheduler::setPass(std::function<QCoro::Task<>()> pass) {
    _state->pass = std::move(pass);
}

QCoro::Task<> ReachabilityScheduler::runPass() {
    const auto state = _state;
    // The next pass to start is the one that serves this call, whether it starts now or after
    // the one under way.
    const quint64 serving = state->passesStarted + 1;
    _askForPass();
    while (state->owner && state->passesFinished < serving)
        co_await Enqueued{state->passWaiters};
}

bool ReachabilityScheduler::isPassRunning() const {
    return _state->passRunning;
}

Subscription ReachabilityScheduler::keepPassing() {
    if (_state->keepers++ == 0)
        _ticker->start(kPassPeriod, [this] { _askForPass(); });
    return Subscription([weak = std::weak_ptr<State>(_state)] {
        const auto state = weak.lock();
        if (!state || !state->owner)
            return;
        if (--state->keepers == 0)
            state->owner->_ticker->stop();
    });
}

bool ReachabilityScheduler::isPassingPeriodically() const {
    return _state->keepers > 0;
}

void ReachabilityScheduler::_askForPass() {
    if (_state->passRunning) {
        // Not stacked beside the one under way: it follows it.
        _state->passAgain = true;
        return;
    }
    _state->passRunning = true;
    _drive(_state);
}

QCoro::Task<> ReachabilityScheduler::_drive(std::shared_ptr<State> state) {
    do {
        state->passAgain = false;
        ++state->passesStarted;
        if (state->pass) {
            QCoro::Task<> pass = state->pass();
            co_await std::move(pass);
        }
        if (!state->owner)
            co_return;
        ++state->passesFinished;
        const auto waiters = std::exchange(state->passWaiters, {});
        state->ready.insert(state->ready.end(), waiters.begin(), waiters.end());
        state->resumeReady();
    } while (state->passAgain && state->owner);
    state->passRunning = false;
}
