#pragma once

#include "core/subscription.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <typename T> class StreamController;

// The listening side of a StreamController, handed to consumers so that they cannot add events.
template <typename T> class Stream {
public:
    using Callback = std::function<void(const T&)>;

    [[nodiscard]] Subscription listen(Callback callback) const;

private:
    friend class StreamController<T>;
    struct Listener {
        Callback callback;
        std::uint64_t subscribedAfter; // events numbered up to this were added before it listened
        bool active = true;
    };
    struct Event {
        std::uint64_t number;
        T value;
    };
    struct State {
        std::vector<std::shared_ptr<Listener>> listeners;
        std::vector<Event> pending;
        std::size_t delivered = 0; // pending[0, delivered) are done
        std::uint64_t lastNumber = 0;
        bool deliveryScheduled = false;
    };
    explicit Stream(std::shared_ptr<State> state)
        : _state(std::move(state)) {}
    std::shared_ptr<State> _state;
};

// A broadcast event source: any number of listeners, each seeing every event added while it
// listens. Events are delivered on a later turn of the event loop, in the order they were
// added, so the code that adds one has always returned first. Events added while nobody listens
// are dropped. Events waiting at one turn are delivered together, up to a few hundred, which
// keeps a burst cheap without holding the event loop for the whole of it. A controller may
// bound how many events wait: beyond that, new ones are dropped until the listeners catch up.
template <typename T> class StreamController {
public:
    static constexpr std::size_t kEventsPerTurn = 512;
    static constexpr std::size_t kUnbounded = std::size_t(-1);

    explicit StreamController(std::size_t maxWaiting = kUnbounded)
        : _maxWaiting(maxWaiting) {}
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const { return Stream<T>(_state); }

    // False when the event was dropped: nobody listens, or the queue is full.
    bool add(T value) {
        auto& state = *_state;
        if (state.listeners.empty() || state.pending.size() - state.delivered >= _maxWaiting)
            return false;
        state.pending.push_back({++state.lastNumber, std::move(value)});
        if (!state.deliveryScheduled)
            scheduleDelivery(_state);
        return true;
    }

    // Events added and not yet delivered.
    std::size_t waiting() const { return _state->pending.size() - _state->delivered; }

private:
    using State = typename Stream<T>::State;
    using Event = typename Stream<T>::Event;

    static void scheduleDelivery(const std::shared_ptr<State>& state) {
        state->deliveryScheduled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr<State>(state)] {
                if (auto locked = weak.lock())
                    deliver(locked);
            },
            Qt::QueuedConnection);
    }

    static void deliver(const std::shared_ptr<State>& state) {
        state->deliveryScheduled = false;
        const auto listeners = state->listeners;
        const std::size_t end = std::min(state->pending.size(), state->delivered + kEventsPerTurn);
        while (state->delivered < end) {
            // Moved out first: a listener may add events, and the buffer may move under it.
            const Event event = std::move(state->pending[state->delivered++]);
            for (const auto& listener : listeners) {
                if (listener->active && listener->subscribedAfter < event.number)
                    listener->callback(event.value);
            }
        }
        if (state->delivered < state->pending.size()) {
            // The rest waits for the next turn, so that sockets and input are served in between.
            if (!state->deliveryScheduled)
                scheduleDelivery(state);
        } else {
            // The buffer keeps its capacity for the next burst, unless a flood made it large:
            // then the memory goes back as soon as the flood is over.
            if (state->pending.capacity() > kKeptCapacity)
                std::vector<Event>().swap(state->pending);
            else
                state->pending.clear();
            state->delivered = 0;
        }
    }

    static constexpr std::size_t kKeptCapacity = 4 * kEventsPerTurn;

    std::size_t _maxWaiting;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

template <typename T> Subscription Stream<T>::listen(Callback callback) const {
    auto listener = std::make_shared<Listener>(Listener{std::move(callback), _state->lastNumber, true});
    _state->listeners.push_back(listener);
    return Subscription(
        [weakState = std::weak_ptr<State>(_state), weakListener = std::weak_ptr<Listener>(listener)] {
            auto state = weakState.lock();
            auto target = weakListener.lock();
            if (!state || !target)
                return;
            target->active = false;
            std::erase(state->listeners, target);
        });
}
