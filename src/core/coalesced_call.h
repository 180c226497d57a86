#pragma once

#include <QObject>

#include <functional>

// Runs a function once on the next turn of the event loop however often it was requested in
// this one: a burst of changes costs one redraw.
class CoalescedCall {
public:
    explicit CoalescedCall(std::function<void()> function)
        : _function(std::move(function)) {}
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void request() {
        if (_pending)
            return;
        _pending = true;
        QMetaObject::invokeMethod(
            &_context,
            [this] {
                _pending = false;
                _function();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> _function;
    bool _pending = false;
    QObject _context; // a pending call dies with this object
};
