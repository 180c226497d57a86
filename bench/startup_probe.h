#pragma once

// What the two start-up probes (the program, and a bare Qt window beside it) share: an observer
// that notes when each step of start-up was reached and, once the first frame of the window is
// drawn, prints those times with the process's memory and quits. Each probe is a separate
// process started by startup_bench, which reads what it prints.
//
// Times are measured from the moment the bench started the process: it passes that moment in
// kSpawnVariable as monotonic-clock nanoseconds, read just before it spawns the probe. Started
// by hand, a probe falls back on the start time the kernel keeps in /proc/self/stat, which only
// has a resolution of one clock tick (10 ms as a rule).

#include "support/memory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace startup_probe {

using namespace Qt::StringLiterals;

// The variable that carries the spawn moment from the bench to the probe.
inline constexpr char kSpawnVariable[] = "ZIRA_STARTUP_BENCH_T0_NS";
// Every line a probe prints for the bench starts with this, so that anything else a library may
// write to standard output is told apart.
inline constexpr char kLinePrefix[] = "startup.";
// A window that has not drawn by then will not: the probe says so and gives up.
inline constexpr int kGiveUpMs = 30'000;

// The steps, in the order start-up reaches them.
enum class Step {
    Main,        // main() entered: loading, linking and static initialisation are behind us
    QtUp,        // the application object's start-up hook: the platform plugin is loaded
    PageFactory, // the program asks for the page's services: the window is built next (the program only)
    PageBuilt,   // the page is built and put in the window (the program only)
    Show,        // the top-level window receives its Show event
    Expose,      // its native window is exposed
    Paint,       // the first paint event inside it begins
    Shown,       // the event loop is free again after that first paint: the frame is done
    Count
};

inline constexpr std::array<const char*, std::size_t(Step::Count)> kStepKeys = {
    "main_ms", "qt_up_ms",  "page_factory_ms", "page_built_ms",
    "show_ms", "expose_ms", "paint_ms",        "shown_ms"};

// Nanoseconds on the monotonic clock. libstdc++'s steady_clock reads CLOCK_MONOTONIC, which every
// process on the machine shares, so the bench and the probe can compare their readings.
inline long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Origin {
    long long monotonicNs = 0;
    const char* source = "";
};

// When this process was started, on the monotonic clock.
inline std::optional<Origin> processOrigin() {
    if (const char* passed = std::getenv(kSpawnVariable)) {
        char* end = nullptr;
        const long long value = std::strtoll(passed, &end, 10);
        if (end != passed && *end == '\0' && value > 0)
            return Origin{value, "bench"};
    }
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot; /proc/uptime says
    // how long ago boot was, on the same clock. The command name (field 2) may hold spaces, so
    // fields are counted from the closing parenthesis that ends it.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::ifstream uptimeFile("/proc/uptime");
    double uptimeSeconds = -1;
    uptimeFile >> uptimeSeconds;
    const long long now = monotonicNs();
    const auto nameEnd = text.rfind(')');
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (nameEnd == std::string::npos || uptimeSeconds < 0 || ticksPerSecond <= 0)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index != 22)
            continue;
        const double startSeconds = double(std::stoll(field)) / double(ticksPerSecond);
        const auto sinceStartNs = static_cast<long long>((uptimeSeconds - startSeconds) * 1e9);
        return Origin{now - sinceStartNs, "/proc/self/stat and /proc/uptime (10 ms resolution)"};
    }
    return std::nullopt;
}

inline double milliseconds(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Watches every event of the application from its event filter, so that the probes need no
// hook inside the program: the top-level window is recognised when it is first shown.
class Observer final : public QObject {
    Q_OBJECT

public:
    explicit Observer(QObject* parent)
        : QObject(parent) {
        QTimer::singleShot(kGiveUpMs, this, [this] { _giveUp(); });
    }

    // Notes the first time a step is reached; later ones change nothing.
    static void mark(Step step) {
        auto& at = reached();
        if (at[std::size_t(step)] == 0)
            at[std::size_t(step)] = monotonicNs();
    }

    static std::array<long long, std::size_t(Step::Count)>& reached() {
        static std::array<long long, std::size_t(Step::Count)> at{};
        return at;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (!_window && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                // Dialogs, pop-ups and tool tips are windows too; the main window is a plain one.
                if (widget->isWindow() && widget->windowType() == Qt::Window) {
                    _window = widget;
                    mark(Step::Show);
                }
            }
            break;
        case QEvent::Expose:
            if (_window && watched == _window->windowHandle() && static_cast<QWindow*>(watched)->isExposed())
                mark(Step::Expose);
            break;
        case QEvent::Paint:
            // Any widget inside the window: the top level itself may be left out of the paint
            // when the page covers it with opaque children.
            if (_window && !_painted && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == _window) {
                _painted = true;
                mark(Step::Paint);
                // Runs once the paint and the flush to the screen have returned to the loop.
                QTimer::singleShot(0, this, [this] { _frameDone(); });
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _frameDone() {
        mark(Step::Shown);
        _report(true);
        QCoreApplication::exit(0);
    }

    void _giveUp() {
        _report(false);
        QCoreApplication::exit(3);
    }

    void _report(bool shown) const {
        const long long hwmKb = bench::statusField("VmHWM:");
        const long long rssKb = bench::statusField("VmRSS:");
        // Split of the resident size: the heap and other private memory, and the mapped files
        // (the libraries, the plugins, the font files).
        const long long anonymousKb = bench::statusField("RssAnon:");
        const long long fileKb = bench::statusField("RssFile:");
        const long long threads = bench::statusField("Threads:");
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const std::optional<Origin> origin = processOrigin();

        std::printf("%sorigin=%s\n", kLinePrefix, origin ? origin->source : "unknown");
        const auto& at = reached();
        for (std::size_t step = 0; step < at.size(); ++step) {
            if (at[step] != 0 && origin)
                std::printf("%s%s=%.3f\n", kLinePrefix, kStepKeys[step],
                            double(at[step] - origin->monotonicNs) / 1e6);
        }
        std::printf("%sshown=%d\n", kLinePrefix, shown ? 1 : 0);
        std::printf("%svm_hwm_kb=%lld\n%svm_rss_kb=%lld\n", kLinePrefix, hwmKb, kLinePrefix, rssKb);
        std::printf("%srss_anon_kb=%lld\n%srss_file_kb=%lld\n", kLinePrefix, anonymousKb, kLinePrefix,
                    fileKb);
        std::printf("%sthreads=%lld\n", kLinePrefix, threads);
        std::printf("%scpu_user_ms=%.3f\n%scpu_sys_ms=%.3f\n", kLinePrefix, milliseconds(usage.ru_utime),
                    kLinePrefix, milliseconds(usage.ru_stime));
        std::printf("%sminor_faults=%ld\n%smajor_faults=%ld\n", kLinePrefix, usage.ru_minflt, kLinePrefix,
                    usage.ru_majflt);
        std::printf("%splatform=%s\n", kLinePrefix, QGuiApplication::platformName().toUtf8().constData());
        if (_window) {
            std::printf("%swindow_size=%dx%d\n", kLinePrefix, _window->width(), _window->height());
            std::printf("%swindow_title=%s\n", kLinePrefix, _window->windowTitle().toUtf8().constData());
        }
        std::fflush(stdout);
    }

    QPointer<QWidget> _window;
    bool _painted = false;
};

// For Q_COREAPP_STARTUP_FUNCTION: runs while the application object is being made, early
// enough to see the window's first events whoever makes the window.
inline void install() {
    Observer::mark(Step::QtUp);
    QCoreApplication::instance()->installEventFilter(new Observer(QCoreApplication::instance()));
}

} // namespace startup_probe
