#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// How far a range sweep has got: the addresses it will send to, those the system took, and those
// it refused (no route, an adapter gone).
struct SweepProgress {
    qsizetype total = 0;
    qsizetype sent = 0;
    qsizetype refused = 0;
    qsizetype done() const { return sent + refused; }
};

// Stops a sweep between two sends; what it found stays found. One thread, the event loop's.
class SweepCancellation {
public:
    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }

private:
    bool _cancelled = false;
};

// How a sweep runs: its rate in datagrams per second, who hears how far it got (a few times a
// second, and once at the end), and what stops it.
struct SweepOptions {
    int ratePerSecond = 0; // 0: the repository's own rate
    std::function<void(const SweepProgress&)> onProgress;
    std::shared_ptr<SweepCancellation> cancellation;
};
