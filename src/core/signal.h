#pragma once

#include "core/subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A list of callbacks called synchronously, in the order they were connected. A callback may
// connect or cancel others while it runs: cancelled ones are skipped, new ones wait for the next
// emission.
template <typename... Args> class Signal {
public:
    using Callback = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription connect(Callback callback) {
        auto slot = std::make_shared<Slot>(Slot{std::move(callback), true});
        _state->callbacks.push_back(slot);
        return Subscription([weakState = std::weak_ptr<State>(_state), weakSlot = std::weak_ptr<Slot>(slot)] {
            auto state = weakState.lock();
            auto target = weakSlot.lock();
            if (!state || !target)
                return;
            target->connected = false;
            std::erase(state->callbacks, target);
        });
    }

    void notify(const Args&... args) const {
        if (_state->callbacks.empty())
            return;
        // A copy keeps every slot alive even if a callback cancels it, or destroys this signal.
        const auto state = _state;
        const auto callbacks = state->callbacks;
        for (const auto& slot : callbacks) {
            if (slot->connected)
                slot->callback(args...);
        }
    }

private:
    struct Slot {
        Callback callback;
        bool connected;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> callbacks;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};
