#pragma once

#include "core/subscription.h"
#include "core/tcp_probe.h"
#include "core/ticker.h"
#include "domain/entities/connection_test.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// When the saved devices are tested, and how many tests run at once. One of these serves both
// the saved-device tab and the background watch, so that together they make one pass per period
// and never hold more connections than the bound, however long the list.
//
// Every connection test goes through attempt(): past the bound, attempts wait for a place in the
// order they asked. A pass is what the owner hands to setPass(); a pass asked for while one runs
// is not stacked beside it: it starts when the running one ends, and every asker of that moment
// shares it.
class ReachabilityScheduler {
public:
    // How often the saved devices are tested while someone keeps the passes going.
    static constexpr std::chrono::milliseconds kPassPeriod{10'000};
    // How long one test waits for its connection.
    static constexpr std::chrono::milliseconds kConnectionTimeout = kConnectionTestTimeout;
    // Connection tests under way at once, each holding one socket. Measured with
    // reachability_bench over 1,000 devices of which 900 never answer: a pass takes 30 s with 64
    // in flight, 16 s with 128 and 8 s with 256, the only one of the three inside the period;
    // 256 sockets leave three quarters of the usual limit of 1,024 open files to the rest of the
    // program.
    static constexpr int kMaxAttemptsInFlight = 256;

    struct Settings {
        // What calls back every period; none: a timer of the event loop.
        std::unique_ptr<Ticker> ticker = nullptr;
        int maxAttemptsInFlight = kMaxAttemptsInFlight;
        std::chrono::milliseconds connectionTimeout = kConnectionTimeout;
    };

    explicit ReachabilityScheduler(ConnectionProbe probe);
    ReachabilityScheduler(ConnectionProbe probe, Settings settings);
    ~ReachabilityScheduler();
    ReachabilityScheduler(const ReachabilityScheduler&) = delete;
    ReachabilityScheduler& operator=(const ReachabilityScheduler&) = delete;

    int maxAttemptsInFlight() const;
    std::chrono::milliseconds connectionTimeout() const;
    // Attempts holding a place now, and attempts waiting for one.
    int attemptsInFlight() const;
    qsizetype attemptsWaiting() const;

    // Whether host:port takes a connection within the time-out, once a place is free; `started`
    // is called when it has its place, just before the connection is opened. False, at once, for
    // attempts still waiting when the scheduler goes.
    QCoro::Task<bool> attempt(QString host, quint16 port, std::function<void()> started = {});

    // What one pass does; it runs on the event loop, one at a time.
    void setPass(std::function<QCoro::Task<>()> pass);
    // A pass now, or while one runs, the one that follows it; ends when that pass has ended.
    QCoro::Task<> runPass();
    bool isPassRunning() const;

    // While at least one holder keeps its subscription, a pass is asked for every period.
    [[nodiscard]] Subscription keepPassing();
    bool isPassingPeriodically() const;

private:
    struct State;

    void _askForPass();
    static QCoro::Task<> _drive(std::shared_ptr<State> state);

    // Shared with every attempt and pass still under way, which may outlive the scheduler.
    std::shared_ptr<State> _state;
    std::unique_ptr<Ticker> _ticker;
};
