#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Something that calls back at a fixed period until it is stopped: a timer of the event loop in
// the program, a clock that the test moves in tests, so that a ten-second watch can be tested
// without waiting ten seconds.
class Ticker {
public:
    virtual ~Ticker() = default;
    // (Re)starts it: the first call comes one period from now. Nothing is called after stop().
    virtual void start(std::chrono::milliseconds period, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A ticker over a timer of the calling thread's event loop.
std::unique_ptr<Ticker> makeTimerTicker();
