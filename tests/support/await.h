#pragma once

#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace testing_detail {
inline QCoro::Task<> settle(QCoro::Task<> task, bool& done, std::exception_ptr& error, QEventLoop& loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace testing_detail

// Runs the event loop until `task` ends and rethrows what it threw. (QCoro::waitFor never
// returns when the task throws.)
inline void awaitTask(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto settled = testing_detail::settle(std::move(task), done, error, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

namespace testing_detail {
template <typename T>
QCoro::Task<> settleValue(QCoro::Task<T> task, std::optional<T>& value, bool& done, std::exception_ptr& error,
                          QEventLoop& loop) {
    try {
        value = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace testing_detail

// The same for a task with a result.
template <typename T> T awaitValue(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    auto settled = testing_detail::settleValue(std::move(task), value, done, error, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
