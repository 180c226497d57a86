#pragma once

// What the fuzz targets share: an application object for the whole run, a store in memory, and
// a way to fail loudly. A broken promise is an abort, which libFuzzer reports with its input.

#include "core/preference_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// One application for the whole run, made before the first input. The application keeps a
// reference to the count, so it cannot be a pointer to const.
inline void startApplication(int* argc, char*** argv) { // NOLINT(readability-non-const-parameter)
    static QCoreApplication* application = nullptr;
    if (!application)
        application = new QCoreApplication(*argc, *argv);
}

// Runs the event loop until `task` has ended; what it throws is a broken promise, since every
// operation under test reports its failures itself.
inline void run(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    auto settle = [](QCoro::Task<> inner, bool& finished, QEventLoop& waiting) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (...) {
            require(false, "an operation threw instead of reporting");
        }
        finished = true;
        waiting.quit();
    };
    auto settled = settle(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

// Lets every event queued so far run.
inline void settleEvents() {
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The preference store in memory: fast enough for millions of inputs, and it keeps text as
// text, exactly as the platform's store does.
class MemoryPreferenceStore : public PreferenceStore {
public:
    std::optional<QVariant> value(const QString& key) const override {
        const auto it = _values.constFind(key);
        if (it == _values.cend())
            return std::nullopt;
        return *it;
    }
    void setValue(const QString& key, const QVariant& value) override { _values.insert(key, value); }
    void remove(const QStringList& keys) override {
        for (const QString& key : keys)
            _values.remove(key);
    }
    QStringList keys() const override { return _values.keys(); }

private:
    QHash<QString, QVariant> _values;
};

} // namespace fuzzing
