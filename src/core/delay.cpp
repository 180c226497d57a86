/*
 * Suspends the coroutine on a one-shot timer held in its own frame.
 */
#include "core/delay.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

QCoro::Task<> delay(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
