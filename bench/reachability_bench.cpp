// How one reachability pass over a long list of saved devices behaves: MyEquipmentsController's
// checkAllConnections with the real probe, against devices of which some listen and the others
// never answer (or refuse); half and half unless --answering says otherwise. The tests run a
// bounded number at a time (ReachabilityScheduler::kMaxAttemptsInFlight, or --in-flight), so a
// pass over silent devices lasts about (silent devices / bound) time-outs. Besides its time we
// want to know what it costs the process in open files and memory, and how long it keeps the
// event loop from running, because the page will be drawn by that same loop.
//
// Every connection goes to 127.0.0.1, except in the namespace modes, where the silent half uses
// 10.77.x.y inside a private network namespace that this program makes for itself and that goes
// away with it.

#include "core/preference_store.h"
#include "core/tcp_probe.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/theme/page_palette.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/kernel_counters.h"
#include "support/listeners.h"
#include "support/memory.h"
#include "tests/support/silent_tcp_target.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using bench::grouped;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultDevices = 1'000;
constexpr int kMaxDevices = 100'000;
constexpr int kDefaultAnsweringPercent = 50;
constexpr int kDefaultPasses = 2;
constexpr int kMaxPasses = 20;
// The silent (or refusing) half shares a few ports: one listener with a full queue drops every
// handshake, however many devices point at it.
constexpr int kSilentPortCount = 10;
// Far longer than a pass can last beyond its rounds of time-outs; reaching it means the pass hangs.
constexpr auto kPassLimit = 60s;
// Time for the stall watch to settle into its rhythm before a pass starts.
constexpr auto kLeadIn = 20ms;
constexpr auto kStallTick = 1ms;
// The page as a window of usual size, and how long its opening is watched: its first paint and
// the first rounds of its own pass's results.
constexpr QSize kWindowSize(1000, 700);
constexpr auto kTabWindow = 5s;
// Sockets the process holds besides the clients, the servers and the silent listeners: Qt's own
// wake-up pipes, the store, the standard streams.
constexpr int kSpareDescriptors = 64;

// Inside the private namespace: one end of a veth pair that resolves no neighbours, so that a
// handshake to 10.77.0.0/16 goes out and simply vanishes.
constexpr const char* kSilentNet = "10.77.0.0/16";
constexpr const char* kVethNear = "zrb0";
constexpr const char* kVethFar = "zrb1";
constexpr const char* kVethAddress = "10.76.0.1/30";
constexpr const char* kVethSource = "10.76.0.1";
constexpr const char* kInsideNamespaceFlag = "--inside-namespace";
// Writes the saved list into a store and stops: the bench runs itself with it.
constexpr const char* kWriteStoreFlag = "--write-store";
const QString kGroupId = QStringLiteral("1700000000000");
const QString kGroupName = QStringLiteral("Geral");

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// How the half that does not listen behaves.
enum class SilentKind {
    FullQueue,          // 127.0.0.1, a listener whose accept queue is full: handshakes time out
    Refused,            // 127.0.0.1, a port bound by nobody listening: refused at once
    NamespaceVeth,      // 10.77.x.y in a private namespace, routed into a link that drops it
    NamespaceBlackhole, // 10.77.x.y in a private namespace, to a blackhole route
};

const char* describe(SilentKind kind) {
    switch (kind) {
    case SilentKind::FullQueue:
        return "silent: 127.0.0.1 ports whose listener's accept queue is full (handshakes time out)";
    case SilentKind::Refused:
        return "refused: 127.0.0.1 ports bound without a listener (refused at once)";
    case SilentKind::NamespaceVeth:
        return "silent: 10.77.x.y in a private network namespace, routed into a veth that drops it";
    case SilentKind::NamespaceBlackhole:
        return "blackhole: 10.77.x.y in a private network namespace, to a blackhole route";
    }
    return "";
}

// ---- what the process reads about itself ----

struct MemoryFigures {
    long long hwmKb = -1; // VmHWM: the highest resident size so far
    long long rssKb = -1; // VmRSS: the resident size now
};

MemoryFigures readMemory() {
    return {.hwmKb = bench::statusField("VmHWM:"), .rssKb = bench::statusField("VmRSS:")};
}

// What the process holds, as against what glibc keeps of freed memory for later: the resident
// size now, the heap handed out, and the resident size once glibc gave back what it could
// (malloc_trim, the bench's own doing; the program never calls it).
struct HeldMemory {
    long long rssKb = -1;
    long long heapKb = -1;
    long long trimmedRssKb = -1;
};

HeldMemory readHeldMemory() {
    HeldMemory held;
    held.rssKb = bench::statusField("VmRSS:");
    const long long heap = bench::heapInUse();
    held.heapKb = heap < 0 ? -1 : heap / 1024;
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    held.trimmedRssKb = bench::statusField("VmRSS:");
    return held;
}

// Lowers VmHWM to the resident size now, so that the next reading is the peak of what follows
// alone. False where the kernel does not offer it.
bool resetPeakMemory() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

int openDescriptors() {
    return static_cast<int>(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// The most descriptors open at once while it runs, counted every few milliseconds on a thread of
// its own, so that counting them never shows as a stall of the event loop.
class DescriptorPeak {
public:
    DescriptorPeak() = default;
    DescriptorPeak(const DescriptorPeak&) = delete;
    DescriptorPeak& operator=(const DescriptorPeak&) = delete;
    ~DescriptorPeak() { stop(); }

    void start() {
        stop();
        _peak = count();
        _running = true;
        _thread = std::thread([this] {
            while (_running) {
                _peak = std::max(_peak.load(), count());
                std::this_thread::sleep_for(kSamplePeriod);
            }
        });
    }
    int stop() {
        _running = false;
        if (_thread.joinable())
            _thread.join();
        return _peak;
    }

private:
    static constexpr auto kSamplePeriod = 5ms;

    // Entries of /proc/self/fd, less ".", ".." and the one the listing itself holds.
    static int count() {
        DIR* folder = ::opendir("/proc/self/fd");
        if (!folder)
            return -1;
        int entries = 0;
        while (::readdir(folder))
            ++entries;
        ::closedir(folder);
        return entries - 3;
    }

    std::atomic<bool> _running = false;
    std::atomic<int> _peak = 0;
    std::thread _thread;
};

// The kernel's counts of handshakes a full accept queue dropped (for this network namespace).
// They confirm that the silent half was silent, and that no listening device overflowed.
struct ListenDrops {
    long long overflows = -1;
    long long drops = -1;
};

ListenDrops readListenDrops() {
    return {.overflows = bench::kernelCounter("/proc/net/netstat", "TcpExt:", "ListenOverflows"),
            .drops = bench::kernelCounter("/proc/net/netstat", "TcpExt:", "ListenDrops")};
}

std::string readLink(const char* path) {
    char target[256] = {};
    const ssize_t length = ::readlink(path, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// ---- the pass ----

// Every tick of a 1 ms timer on the program's thread. The longest gap between two ticks is the
// longest time the event loop could not run anything else, a repaint for instance.
class TickLog {
public:
    // Room for `span` of ticks, taken now so that recording them never shows as growth (pages
    // are only touched as the ticks come: about 8 kB a second).
    explicit TickLog(std::chrono::milliseconds span) {
        _ticks.reserve(std::size_t(span.count()) + 1'000);
        _cpuNs.reserve(_ticks.capacity());
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(kStallTick);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            if (_ticks.size() < _ticks.capacity()) {
                _ticks.push_back(Clock::now());
                _cpuNs.push_back(threadCpuNs());
            }
        });
    }
    void start() {
        _ticks.clear();
        _cpuNs.clear();
        _ticks.push_back(Clock::now());
        _cpuNs.push_back(threadCpuNs());
        _timer.start();
    }
    void stop() { _timer.stop(); }

    struct Stall {
        double ms = 0;
        double endsAtMs = 0; // after the start of the pass
        long long ticks = 0;
        double cpuMs = 0; // of the longest gap, the time the thread itself ran
        // The gap in which the thread ran longest: the program's own work, whatever else the
        // machine ran meanwhile.
        double busiestCpuMs = 0;
        double busiestMs = 0;
    };
    // The longest gap that overlaps [from, to]: the one running across `from` counts (the
    // synchronous start of a pass is a stall like any other), and so does the one across `to`,
    // which closes with the first tick after the pass.
    Stall longestBetween(Clock::time_point from, Clock::time_point to) const {
        Stall stall;
        for (std::size_t i = 1; i < _ticks.size(); ++i) {
            if (_ticks[i] < from || _ticks[i - 1] > to)
                continue;
            if (_ticks[i] <= to)
                ++stall.ticks;
            const double gap = msBetween(_ticks[i - 1], _ticks[i]);
            const double cpu = double(_cpuNs[i] - _cpuNs[i - 1]) / 1e6;
            if (gap > stall.ms) {
                stall.ms = gap;
                stall.endsAtMs = msBetween(from, _ticks[i]);
                stall.cpuMs = cpu;
            }
            if (cpu > stall.busiestCpuMs) {
                stall.busiestCpuMs = cpu;
                stall.busiestMs = gap;
            }
        }
        return stall;
    }

private:
    static long long threadCpuNs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    }

    QTimer _timer;
    std::vector<Clock::time_point> _ticks;
    std::vector<long long> _cpuNs; // the thread's own CPU time at each tick
};

struct PassResult {
    bool ended = false;
    double ms = 0;          // the start of the call until the pass is over
    double startCallMs = 0; // how long the call itself ran before handing back to the loop
    double lastOnlineMs = -1;
    double lastOfflineMs = -1;
    int results = 0; // status updates the pass made
    int online = 0;
    int offline = 0;
    TickLog::Stall stall;
    MemoryFigures before;
    long long hwmAfterKb = -1;
    long long ownPeakKb = -1; // highest resident size during the pass, when the kernel lets us tell
    long long rssAtResetKb = -1;
    long long listRssKb = -1; // the resident size when the loaded list was handed to the controller
    HeldMemory after;         // read once the pass is over, after `stall` was measured
    int fdsBefore = 0;
    int fdsPeak = 0;
    int fdsAfter = 0;
    long long accepted = 0;
    ListenDrops dropsBefore, dropsAfter;
};

class Bench {
public:
    Bench(MyEquipmentsController& controller, int deviceCount, const bench::Listeners& listeners)
        : _controller(controller)
        , _deviceCount(deviceCount)
        , _listeners(listeners)
        , _passLimit(kPassLimit + 2 * (deviceCount / controller.reachability().maxAttemptsInFlight() + 1) *
                                      controller.reachability().connectionTimeout())
        , _tickLog(_passLimit) {
        // Every finished test replaces its device's record; that is how the end of the tests
        // started without a task to wait on (the load's own pass, the one of each add) shows.
        _watch = _controller.equipments().observe([this](const ListChange& change) {
            if (_measuring && change.kind == ListChange::Kind::Reset && _listRssKb < 0)
                _listRssKb = bench::statusField("VmRSS:");
            if (!_measuring || change.kind != ListChange::Kind::Replace)
                return;
            ++_results;
            const auto now = Clock::now();
            if (_controller.equipments().at(change.index).isOnline())
                _lastOnline = now;
            else
                _lastOffline = now;
            _finishIfDone();
        });
    }

    // Runs `kickOff` from inside the event loop and measures until `_deviceCount` results are in
    // and the task it hands back, if any, has ended; with a `window`, for that long instead.
    PassResult measure(const std::function<std::optional<QCoro::Task<>>()>& kickOff,
                       std::optional<std::chrono::milliseconds> window = std::nullopt) {
        PassResult result;
        _window = window;
        result.before = readMemory();
        const bool peakReset = resetPeakMemory();
        result.rssAtResetKb = readMemory().rssKb;
        result.fdsBefore = openDescriptors();
        _fdPeak.start();
        result.dropsBefore = readListenDrops();
        const long long acceptedBefore = _listeners.accepted();

        _results = 0;
        _listRssKb = -1;
        _started = _finished = {};
        _lastOnline = _lastOffline = {};
        _taskEnded = false;
        _hasTask = false;
        _windowOver = false;
        _ended = false;
        _measuring = true;
        std::optional<QCoro::Task<>> settler;

        QEventLoop loop;
        _loop = &loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [this] {
            std::printf(
                "a pass has not ended after %lld s: giving up\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(_passLimit).count()));
            std::fflush(stdout);
            std::_Exit(1);
        });
        QTimer::singleShot(kLeadIn, &loop, [&] {
            limit.start(_passLimit);
            _started = Clock::now();
            if (_window)
                QTimer::singleShot(*_window, &loop, [this] {
                    _windowOver = true;
                    _finishIfDone();
                });
            std::optional<QCoro::Task<>> pass = kickOff();
            result.startCallMs = msBetween(_started, Clock::now());
            if (pass) {
                _hasTask = true;
                settler.emplace(_settle(std::move(*pass)));
            }
            _finishIfDone();
        });
        _tickLog.start();
        loop.exec();
        _tickLog.stop();
        _measuring = false;
        _loop = nullptr;

        result.ended = _ended;
        result.ms = msBetween(_started, _finished);
        result.results = _results;
        if (_lastOnline != Clock::time_point{})
            result.lastOnlineMs = msBetween(_started, _lastOnline);
        if (_lastOffline != Clock::time_point{})
            result.lastOfflineMs = msBetween(_started, _lastOffline);
        for (const auto& equipment : _controller.equipments().items())
            ++(equipment.isOnline() ? result.online : result.offline);
        result.stall = _tickLog.longestBetween(_started, _finished);
        const MemoryFigures after = readMemory();
        result.hwmAfterKb = peakReset ? std::max(result.before.hwmKb, after.hwmKb) : after.hwmKb;
        if (peakReset)
            result.ownPeakKb = after.hwmKb;
        result.fdsPeak = _fdPeak.stop();
        result.fdsAfter = openDescriptors();
        result.dropsAfter = readListenDrops();
        result.accepted = _listeners.accepted() - acceptedBefore;
        result.listRssKb = _listRssKb;
        result.after = readHeldMemory();
        return result;
    }

private:
    QCoro::Task<> _settle(QCoro::Task<> pass) {
        co_await pass;
        _taskEnded = true;
        _finishIfDone();
    }

    void _finishIfDone() {
        if (_ended || _started == Clock::time_point{})
            return;
        if (_window ? !_windowOver : _results < _deviceCount || (_hasTask && !_taskEnded))
            return;
        _finished = Clock::now();
        _ended = true;
        // A little longer, so that the gap the last results fell into is closed by a tick.
        if (_loop)
            QTimer::singleShot(kLeadIn, _loop, &QEventLoop::quit);
    }

    MyEquipmentsController& _controller;
    int _deviceCount;
    const bench::Listeners& _listeners;
    std::chrono::milliseconds _passLimit;
    Subscription _watch;
    TickLog _tickLog;
    DescriptorPeak _fdPeak;
    QEventLoop* _loop = nullptr;
    bool _measuring = false;
    bool _hasTask = false;
    bool _taskEnded = false;
    bool _windowOver = false;
    std::optional<std::chrono::milliseconds> _window;
    bool _ended = false;
    int _results = 0;
    long long _listRssKb = -1;
    Clock::time_point _started, _finished, _lastOnline, _lastOffline;
};

// ---- the run ----

struct Options {
    SilentKind silent = SilentKind::FullQueue;
    int devices = kDefaultDevices;
    int servers = 0; // 0: one per listening device
    int passes = kDefaultPasses;
    int answeringPercent = kDefaultAnsweringPercent;
    int inFlight = ReachabilityScheduler::kMaxAttemptsInFlight;
    bool addOneByOne = false;
    bool showTab = true;
    bool noSystemProxy = false;
    bool insideNamespace = false;
    std::string outerNamespace;
};

void printUsage() {
    std::fprintf(
        stderr,
        "usage: reachability_bench [--refused | --netns | --netns-blackhole] [--devices N] [--servers N]\n"
        "                          [--answering PERCENT] [--in-flight N] [--passes N] [--add]\n"
        "                          [--no-tab] [--no-system-proxy]\n");
}

std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    const auto number = [&](qsizetype& i, int low, int high) -> std::optional<int> {
        if (i + 1 >= arguments.size())
            return std::nullopt;
        bool ok = false;
        const int value = arguments.at(++i).toInt(&ok);
        if (!ok || value < low || value > high)
            return std::nullopt;
        return value;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        std::optional<int> value;
        if (argument == u"--refused"_s) {
            options.silent = SilentKind::Refused;
        } else if (argument == u"--netns"_s) {
            options.silent = SilentKind::NamespaceVeth;
        } else if (argument == u"--netns-blackhole"_s) {
            options.silent = SilentKind::NamespaceBlackhole;
        } else if (argument == u"--add"_s) {
            options.addOneByOne = true;
        } else if (argument == u"--no-tab"_s) {
            options.showTab = false;
        } else if (argument == u"--no-system-proxy"_s) {
            options.noSystemProxy = true;
        } else if (argument == u"--devices"_s && (value = number(i, 2, kMaxDevices))) {
            options.devices = *value / 2 * 2;
        } else if (argument == u"--answering"_s && (value = number(i, 1, 100))) {
            options.answeringPercent = *value;
        } else if (argument == u"--in-flight"_s && (value = number(i, 1, kMaxDevices))) {
            options.inFlight = *value;
        } else if (argument == u"--servers"_s && (value = number(i, 1, kMaxDevices))) {
            options.servers = *value;
        } else if (argument == u"--passes"_s && (value = number(i, 0, kMaxPasses))) {
            options.passes = *value;
        } else if (argument == QLatin1String(kInsideNamespaceFlag) && i + 2 < arguments.size()) {
            options.insideNamespace = true;
            options.outerNamespace = arguments.at(++i).toStdString();
            options.silent = arguments.at(++i) == u"blackhole"_s ? SilentKind::NamespaceBlackhole
                                                                 : SilentKind::NamespaceVeth;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

bool isNamespaceMode(SilentKind kind) {
    return kind == SilentKind::NamespaceVeth || kind == SilentKind::NamespaceBlackhole;
}

// Starts this program again under `unshare -n`, with the same options, and does not come back
// unless that cannot be done. Returns the exit code for the caller.
int reexecuteInNamespace(const QStringList& arguments, SilentKind kind) {
    if (QProcess::execute(u"unshare"_s, {u"-n"_s, u"--"_s, u"true"_s}) != 0) {
        std::printf("namespace mode skipped: no private network namespace can be made here (unshare -n needs "
                    "root or CAP_SYS_ADMIN, and the unshare tool)\n");
        return 0;
    }
    const std::string outer = readLink("/proc/self/ns/net");
    std::vector<std::string> words = {"unshare",
                                      "-n",
                                      "--",
                                      QCoreApplication::applicationFilePath().toStdString(),
                                      kInsideNamespaceFlag,
                                      outer,
                                      kind == SilentKind::NamespaceBlackhole ? "blackhole" : "veth"};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != u"--netns"_s && arguments.at(i) != u"--netns-blackhole"_s)
            words.push_back(arguments.at(i).toStdString());
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execvp("unshare", argv.data());
    std::perror("could not start unshare");
    return 1;
}

bool runIp(const QStringList& arguments) {
    if (QProcess::execute(u"ip"_s, arguments) == 0)
        return true;
    std::printf("ip %s failed\n", arguments.join(u' ').toLocal8Bit().constData());
    return false;
}

// Inside the namespace this program made: loopback up, and 10.77.0.0/16 made to go nowhere.
// Refuses to touch anything when the namespace turns out to be the one it was started from.
bool prepareNamespace(const Options& options) {
    const std::string inner = readLink("/proc/self/ns/net");
    if (inner.empty() || inner == options.outerNamespace) {
        std::printf("not inside a private network namespace (%s): nothing set up, nothing run\n",
                    inner.c_str());
        return false;
    }
    const QString net = QString::fromLatin1(kSilentNet);
    if (!runIp({u"link"_s, u"set"_s, u"lo"_s, u"up"_s}))
        return false;
    if (options.silent == SilentKind::NamespaceBlackhole)
        return runIp({u"route"_s, u"add"_s, u"blackhole"_s, net});
    const QString near = QString::fromLatin1(kVethNear);
    const QString far = QString::fromLatin1(kVethFar);
    // No neighbour resolution on the near end: frames leave for a MAC that is not the far end's,
    // and the far end, with no address of its own, throws them away. No answer, no error.
    return runIp({u"link"_s, u"add"_s, near, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, far}) &&
           runIp({u"link"_s, u"set"_s, near, u"arp"_s, u"off"_s}) &&
           runIp({u"link"_s, u"set"_s, near, u"up"_s}) && runIp({u"link"_s, u"set"_s, far, u"up"_s}) &&
           runIp({u"addr"_s, u"add"_s, QString::fromLatin1(kVethAddress), u"dev"_s, near}) &&
           runIp({u"route"_s, u"add"_s, net, u"dev"_s, near, u"src"_s, QString::fromLatin1(kVethSource)});
}

// As high as the hard limit allows: every device's test holds a socket for the whole pass.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::printf("open files: limit unknown\n");
        return;
    }
    const rlim_t softBefore = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    const bool raised = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("open files: soft limit %s -> %s (hard limit %s)%s\n",
                grouped(static_cast<long long>(softBefore)).c_str(),
                grouped(static_cast<long long>(limit.rlim_cur)).c_str(),
                grouped(static_cast<long long>(limit.rlim_max)).c_str(), raised ? "" : " (could not raise)");
}

long long descriptorLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<long long>(limit.rlim_cur) : 0;
}

SavedEquipment deviceRecord(int index, const QString& groupId, const QString& ip, quint16 port) {
    const Timestamp now = Timestamp::now();
    return SavedEquipment(SavedEquipmentFields{
        .id = QString::number(1'700'000'000'000LL + index),
        .customName = u"Bancada "_s + QString::number(index + 1),
        .ip = ip,
        .porta = QString::number(port),
        .groupId = groupId,
        .createdAt = now,
        .updatedAt = now,
    });
}

// Interleaved, so that both kinds are spread evenly over the whole list.
struct DevicePlan {
    QString ip;
    quint16 port = 0;
};

bool listensAt(long long index, int answeringPercent) {
    return index * answeringPercent / 100 != (index + 1) * answeringPercent / 100;
}

int listeningDevices(int count, int answeringPercent) {
    return static_cast<int>(static_cast<long long>(count) * answeringPercent / 100);
}

std::vector<DevicePlan> planDevices(int count, int answeringPercent, SilentKind silent,
                                    const std::vector<quint16>& listening,
                                    const std::vector<quint16>& quiet) {
    std::vector<DevicePlan> plan;
    plan.reserve(static_cast<std::size_t>(count));
    std::size_t listeners = 0;
    std::size_t quietOnes = 0;
    for (int i = 0; i < count; ++i) {
        if (listensAt(i, answeringPercent)) {
            plan.push_back({u"127.0.0.1"_s, listening[listeners++ % listening.size()]});
            continue;
        }
        const std::size_t quietIndex = quietOnes++;
        if (isNamespaceMode(silent)) {
            // 10.77.0.1 onwards, never .0 nor .255 of a block; past 62,500 they repeat.
            plan.push_back({u"10.77.%1.%2"_s.arg(quietIndex / 250 % 250).arg(quietIndex % 250 + 1), 80});
        } else {
            plan.push_back({u"127.0.0.1"_s, quiet[quietIndex % quiet.size()]});
        }
    }
    return plan;
}

// The plan as lines of "address port", for the process that writes the store.
bool writePlan(const QString& path, const std::vector<DevicePlan>& plan) {
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!file)
        return false;
    for (const auto& device : plan)
        std::fprintf(file, "%s %u\n", device.ip.toLatin1().constData(), static_cast<unsigned>(device.port));
    return std::fclose(file) == 0;
}

// The other process's side: the group and the devices of the plan at `planPath`, stored at
// `storePath` as the program stores them.
int writeStore(const QString& storePath, const QString& planPath) {
    std::FILE* file = std::fopen(planPath.toLocal8Bit().constData(), "r");
    if (!file)
        return 1;
    QList<SavedEquipment> records;
    char ip[64] = {};
    unsigned port = 0;
    while (std::fscanf(file, "%63s %u", ip, &port) == 2)
        records.append(deviceRecord(int(records.size()), kGroupId, QString::fromLatin1(ip), quint16(port)));
    std::fclose(file);
    EquipmentStorageDatasource storage(std::make_shared<SettingsPreferenceStore>(storePath));
    QCoro::waitFor(storage.saveGroups({EquipmentGroup(kGroupId, kGroupName)}));
    QCoro::waitFor(storage.saveEquipments(records));
    return 0;
}

// The process with the program's lists loaded from an empty store: a controller made, loaded
// and gone, and what stays of it read as the other steps are.
HeldMemory emptyStoreMemory(const QString& storePath, int inFlight) {
    HeldMemory held;
    {
        MyEquipmentsController controller(std::make_shared<SettingsPreferenceStore>(storePath),
                                          std::make_shared<bench::NoFileDialogs>(), canConnect,
                                          systemTimeSource(), nullptr,
                                          ReachabilityScheduler::Settings{.maxAttemptsInFlight = inFlight});
        controller.setActiveTab(PageTabs::kDiscovery);
        controller.onInit();
        QEventLoop settle;
        QTimer::singleShot(kLeadIn, &settle, &QEventLoop::quit);
        settle.exec();
        held = readHeldMemory();
        controller.onClose();
    }
    return held;
}

std::string kb(long long value) {
    return value < 0 ? std::string("n/a") : grouped(value);
}

std::string msText(double value) {
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void printHeader() {
    std::printf("%-8s %9s %8s %9s %9s %7s %7s %7s | %9s %8s %6s | %9s %9s %8s %9s | %17s | %8s | %s\n",
                "pass", "ms", "call ms", "last on", "last off", "results", "online", "offline", "stall ms",
                "at ms", "ticks", "HWM kB", "HWM after", "growth", "own peak", "fds", "accepted",
                "listen overflows/drops");
}

void printRow(const char* label, const PassResult& r, int expectedOnline, int expectedOffline) {
    const long long growth = r.before.hwmKb >= 0 && r.hwmAfterKb >= 0 ? r.hwmAfterKb - r.before.hwmKb : -1;
    const long long ownPeak =
        r.ownPeakKb >= 0 && r.rssAtResetKb >= 0 ? std::max(0LL, r.ownPeakKb - r.rssAtResetKb) : -1;
    const std::string fds =
        std::to_string(r.fdsBefore) + " / " + std::to_string(r.fdsPeak) + " / " + std::to_string(r.fdsAfter);
    const std::string drops = grouped(r.dropsAfter.overflows - r.dropsBefore.overflows) + " / " +
                              grouped(r.dropsAfter.drops - r.dropsBefore.drops);
    const bool countsAsExpected =
        expectedOnline < 0 || (r.online == expectedOnline && r.offline == expectedOffline);
    std::printf(
        "%-8s %9s %8s %9s %9s %7d %7d %7d | %9.1f %8.1f %6lld | %9s %9s %8s %9s | %17s | %8s | %s%s%s\n",
        label, r.ended ? msText(r.ms).c_str() : "no end", msText(r.startCallMs).c_str(),
        msText(r.lastOnlineMs).c_str(), msText(r.lastOfflineMs).c_str(), r.results, r.online, r.offline,
        r.stall.ms, r.stall.endsAtMs, r.stall.ticks, kb(r.before.hwmKb).c_str(), kb(r.hwmAfterKb).c_str(),
        kb(growth).c_str(), ownPeak >= 0 ? ("+" + kb(ownPeak)).c_str() : "n/a", fds.c_str(),
        grouped(r.accepted).c_str(), drops.c_str(), countsAsExpected ? "" : "   <- online/offline not ",
        countsAsExpected ? ""
                         : (std::to_string(expectedOnline) + "/" + std::to_string(expectedOffline)).c_str());
    std::fflush(stdout);
}

// The summary the goals are read from: each step's longest stall, and the memory it left held
// against the program with an empty store.
void printSteps(const HeldMemory& empty, double storeReadMs, const HeldMemory& storeRead,
                const std::vector<std::pair<std::string, PassResult>>& steps) {
    const auto above = [&](long long kb) {
        return kb < 0 || empty.trimmedRssKb < 0 ? -1 : kb - empty.trimmedRssKb;
    };
    const auto signedKb = [](long long kb) {
        return kb < 0 ? kb == -1 ? std::string("n/a") : "-" + grouped(-kb) : "+" + grouped(kb);
    };
    std::printf("\nby step (kB; \"above empty\" is against the trimmed resident size with an empty store)\n");
    std::printf("%-12s %9s %8s %15s | %11s | %11s %11s | %11s %11s %11s %11s\n", "step", "stall ms",
                "its cpu", "busiest cpu/gap", "list loaded", "peak", "above empty", "after: RSS",
                "heap in use", "trimmed", "above empty");
    std::printf("%-12s %9s %8s %15s | %11s | %11s %11s | %11s %11s %11s %11s\n", "empty store", "-", "-", "-",
                "-", "-", "-", kb(empty.rssKb).c_str(), kb(empty.heapKb).c_str(),
                kb(empty.trimmedRssKb).c_str(), "0");
    std::printf("%-12s %9.1f %8s %15s | %11s | %11s %11s | %11s %11s %11s %11s\n", "store read", storeReadMs,
                "-", "-", "-", "-", "-", kb(storeRead.rssKb).c_str(), kb(storeRead.heapKb).c_str(),
                kb(storeRead.trimmedRssKb).c_str(), signedKb(above(storeRead.trimmedRssKb)).c_str());
    for (const auto& [label, r] : steps) {
        const long long peak = r.ownPeakKb >= 0 ? r.ownPeakKb : r.hwmAfterKb;
        char busiest[32];
        std::snprintf(busiest, sizeof busiest, "%.1f / %.1f", r.stall.busiestCpuMs, r.stall.busiestMs);
        std::printf("%-12s %9.1f %8.1f %15s | %11s | %11s %11s | %11s %11s %11s %11s\n", label.c_str(),
                    r.stall.ms, r.stall.cpuMs, busiest, kb(r.listRssKb).c_str(), kb(peak).c_str(),
                    signedKb(above(peak)).c_str(), kb(r.after.rssKb).c_str(), kb(r.after.heapKb).c_str(),
                    kb(r.after.trimmedRssKb).c_str(), signedKb(above(r.after.trimmedRssKb)).c_str());
    }
    std::fflush(stdout);
}

void printLegend() {
    std::printf(
        "ms        from the call until the pass is over (its task ended and every device has a result)\n"
        "call ms   how long the call itself ran before handing the loop back (sockets made, connects "
        "started)\n"
        "last on / last off   when the last online / offline result came in, after the call\n"
        "results   status updates made during the pass; online / offline: the list afterwards\n"
        "stall ms  longest gap between two ticks of a 1 ms timer on the program's thread that overlaps the\n"
        "          pass, the call included; at ms: when that gap ended, after the call; ticks: how many\n"
        "          ticks came during the pass (about one per ms when the loop is free)\n"
        "HWM kB    VmHWM (the process's peak resident size) before the pass; HWM after: after it; growth:\n"
        "          the difference; own peak: the highest resident size during the pass above the\n"
        "          resident size at its start (VmHWM is reset through /proc/self/clear_refs first)\n"
        "fds       open descriptors before / the most at once during the pass / after; accepted:\n"
        "          connections the listening devices took\n"
        "listen overflows/drops   the kernel's counts of handshakes dropped by full accept queues\n"
        "          (the silent devices' by design; any beyond them would be listening devices lost)\n\n");
}

} // namespace

int main(int argc, char** argv) {
    // The page is drawn off screen unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String(kWriteStoreFlag))
        return writeStore(arguments.at(2), arguments.at(3));
    const auto parsed = parseOptions(arguments);
    if (!parsed) {
        printUsage();
        return 2;
    }
    const Options& options = *parsed;
    if (isNamespaceMode(options.silent) && !options.insideNamespace)
        return reexecuteInNamespace(arguments, options.silent);
    if (options.insideNamespace && !prepareNamespace(options))
        return 1;

    const MemoryFigures atStart = readMemory();
    bench::warnIfUnoptimised();
    // Every connectToHost asks the proxy factory first, and the system's configuration is a
    // lookup on another thread that the caller waits for. This shows what a probe that never
    // goes through a proxy would save.
    if (options.noSystemProxy)
        QNetworkProxyFactory::setUseSystemConfiguration(false);
    std::printf("proxy for the probes' sockets: %s\n",
                QNetworkProxyFactory::usesSystemConfiguration()
                    ? "the system's configuration, looked up for each connection"
                    : "none (system configuration off)");
    raiseDescriptorLimit();
    const int listeningCount = listeningDevices(options.devices, options.answeringPercent);
    const int serverCount = options.servers > 0 ? std::min(options.servers, listeningCount) : listeningCount;
    // Every test under way's socket, every server and, for a moment, each server's accepted
    // connection.
    const long long needed = 2LL * std::min(options.devices, options.inFlight) + serverCount +
                             2LL * kSilentPortCount + kSpareDescriptors;
    if (descriptorLimit() < needed) {
        std::printf("not enough open files allowed: about %s needed, %s allowed\n", grouped(needed).c_str(),
                    grouped(descriptorLimit()).c_str());
        return 1;
    }

    // The listening devices, on a thread of their own: accepting 500 connections is the devices'
    // work, and must not show up as a stall of the program's event loop.
    const bench::Listeners listeners(serverCount);
    const std::vector<quint16>& listeningPorts = listeners.ports();
    if (listeningPorts.empty())
        return 1;

    std::vector<std::unique_ptr<SilentTcpTarget>> silent;
    std::vector<std::unique_ptr<bench::RefusingPort>> refusing;
    std::vector<quint16> quietPorts;
    for (int i = 0; i < kSilentPortCount && !isNamespaceMode(options.silent); ++i) {
        if (options.silent == SilentKind::FullQueue) {
            silent.push_back(std::make_unique<SilentTcpTarget>());
            if (silent.back()->port() == 0) {
                std::fprintf(stderr, "could not make a silent port: %s\n",
                             silent.back()->whyNot().toLocal8Bit().constData());
                return 1;
            }
            quietPorts.push_back(silent.back()->port());
        } else {
            refusing.push_back(std::make_unique<bench::RefusingPort>());
            if (refusing.back()->port() == 0) {
                std::fprintf(stderr, "could not make a refusing port\n");
                return 1;
            }
            quietPorts.push_back(refusing.back()->port());
        }
    }

    int banners = 0;

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const QString storePath = folder.filePath(u"store.ini"_s);
    const EquipmentGroup group(kGroupId, kGroupName);
    auto plan =
        planDevices(options.devices, options.answeringPercent, options.silent, listeningPorts, quietPorts);
    // The saved list as a previous run of the program would have left it, written by another
    // process: this one then holds nothing of the list but what the program reads back.
    if (!options.addOneByOne) {
        const QString planPath = folder.filePath(u"plan.txt"_s);
        if (!writePlan(planPath, plan) ||
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QLatin1String(kWriteStoreFlag), storePath, planPath}) != 0) {
            std::printf("could not write the saved list\n");
            return 1;
        }
        plan = {};
    }

    std::printf("devices: %s (%s listening on %s servers on 127.0.0.1, on their own thread; %s %s)\n",
                grouped(options.devices).c_str(), grouped(listeningCount).c_str(),
                grouped(serverCount).c_str(), grouped(options.devices - listeningCount).c_str(),
                describe(options.silent));
    if (!quietPorts.empty())
        std::printf("the non-listening devices share %d ports\n", static_cast<int>(quietPorts.size()));
    std::printf("connection time-out: %lld ms; tests in flight at most: %d; event dispatcher: %s\n",
                static_cast<long long>(MyEquipmentsController::kConnectionTimeout.count()), options.inFlight,
                QAbstractEventDispatcher::instance()->metaObject()->className());
    std::printf(
        "VmHWM at start %s kB; with the proxy factory, the servers and the saved list ready %s kB\n\n",
        kb(atStart.hwmKb).c_str(), kb(readMemory().hwmKb).c_str());
    printLegend();

    // The program with nothing saved: what the list and its passes cost is read against this.
    const HeldMemory empty = emptyStoreMemory(folder.filePath(u"empty.ini"_s), options.inFlight);

    auto store = std::make_shared<SettingsPreferenceStore>(storePath);
    // At start-up the theme is read from the same file before the window exists, and Qt keeps
    // the whole file from then on: that read, and what it holds, are shown apart from the load.
    const auto readStarted = Clock::now();
    store->value(ThemeController::kDarkModeKey);
    const double storeReadMs = msBetween(readStarted, Clock::now());
    const HeldMemory storeRead = readHeldMemory();
    // The dialogs are never opened by a reachability pass; should one be, it is cancelled.
    MyEquipmentsController controller(
        store, std::make_shared<bench::NoFileDialogs>(), canConnect, systemTimeSource(), nullptr,
        ReachabilityScheduler::Settings{.maxAttemptsInFlight = options.inFlight});
    QObject::connect(&controller, &MyEquipmentsController::noticeRequested,
                     [&banners](const SnackbarNotice& notice) {
                         ++banners;
                         std::fprintf(stderr, "banner: %s / %s\n", notice.title.toLocal8Bit().constData(),
                                      notice.message.toLocal8Bit().constData());
                     });
    // The page is on the other tab: no periodic test runs beside the ones measured.
    controller.setActiveTab(PageTabs::kDiscovery);
    Bench bench(controller, options.devices, listeners);
    const int expectedOnline = listeningCount;
    const int expectedOffline = options.devices - listeningCount;
    std::vector<std::pair<std::string, PassResult>> steps;

    printHeader();
    if (options.addOneByOne) {
        // An empty list loads without testing anything; then the devices come in one by one as
        // the "add by hand" dialog would add them, one per turn of the event loop, each add
        // saving the whole list and starting a test of its own.
        controller.onInit();
        QCoreApplication::processEvents();
        std::vector<double> addMs;
        addMs.reserve(static_cast<std::size_t>(options.devices));
        QTimer adder;
        adder.setInterval(0);
        QObject::connect(&adder, &QTimer::timeout, &adder, [&] {
            const auto i = addMs.size();
            const auto& device = plan[i];
            const auto started = Clock::now();
            controller.addManualEquipment(u"Bancada "_s + QString::number(i + 1), group.id(), device.ip,
                                          QString::number(device.port));
            addMs.push_back(msBetween(started, Clock::now()));
            if (addMs.size() == plan.size())
                adder.stop();
        });
        const PassResult adding = bench.measure([&]() -> std::optional<QCoro::Task<>> {
            adder.start();
            return std::nullopt;
        });
        printRow("add", adding, expectedOnline, expectedOffline);
        steps.emplace_back("add", adding);
        if (!addMs.empty()) {
            double total = 0;
            for (double ms : addMs)
                total += ms;
            std::printf(
                "         the adds themselves: %.1f ms in all; one add took %.2f ms first, %.2f ms at the "
                "median, %.2f ms last\n",
                total, addMs.front(), bench::median(addMs), addMs.back());
        }
    } else {
        // Loading ends with a pass of its own, which is not awaited by anybody: it is done when
        // every device has its result.
        const PassResult loading = bench.measure([&]() -> std::optional<QCoro::Task<>> {
            controller.onInit();
            return std::nullopt;
        });
        printRow("load", loading, expectedOnline, expectedOffline);
        steps.emplace_back("load", loading);
    }
    for (int pass = 1; pass <= options.passes; ++pass) {
        const PassResult result =
            bench.measure([&] { return std::optional(controller.checkAllConnections()); });
        const std::string label = "pass " + std::to_string(pass);
        printRow(label.c_str(), result, expectedOnline, expectedOffline);
        steps.emplace_back(label, result);
    }
    // "Meus Dispositivos" clicked: the page is made and shown over the whole list, and the tab's
    // own pass starts. Measured for a few time-outs, not to the end of that pass.
    std::unique_ptr<MyEquipmentsView> view;
    if (options.showTab) {
        const PassResult showing = bench.measure(
            [&]() -> std::optional<QCoro::Task<>> {
                view = std::make_unique<MyEquipmentsView>(controller, PagePalette::forTheme(true));
                view->resize(kWindowSize);
                view->show();
                controller.setActiveTab(PageTabs::kMyDevices);
                return std::nullopt;
            },
            kTabWindow);
        printRow("tab", showing, -1, -1);
        steps.emplace_back("tab", showing);
    }
    controller.onClose();
    printSteps(empty, storeReadMs, storeRead, steps);
    view.reset();
    if (banners > 0)
        std::printf("\n%d banner(s) shown during the run (see above)\n", banners);
    return 0;
}
