// How long the program takes from its process being started to its window being on screen, and
// how much memory it has taken by then, beside the floor that Qt itself sets: a QApplication with
// one empty window of the same size and title. Both run as probes (startup_probe_program and
// startup_probe_floor, built beside this one), each time as a new process, so that loading the
// libraries, the platform plugin and the fonts is paid every time, as a user pays it.
//
// Each probe gets a home and a config folder of its own, fresh for every run, so the theme and
// the saved devices of whoever runs this are neither read nor changed; the cache folder is
// shared by the runs of one platform, so that a font cache written by the first run is there for
// the others, as it would be on a user's machine.
//
// The program binds its UDP port at start, as it always does; nothing is sent, since no scan is
// ever started.

#include "startup_probe.h"
#include "support/figures.h"
#include "support/memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// POSIX leaves declaring it to the program: glibc's <unistd.h> declares it only under _GNU_SOURCE.
extern char** environ; // NOLINT(readability-redundant-declaration)

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultRuns = 10;
constexpr int kMaxRuns = 1000;
// Far above any start-up worth measuring; a probe that is still there by then is stopped.
constexpr int kRunTimeoutMs = 60'000;
constexpr char kProgramProbe[] = "startup_probe_program";
constexpr char kFloorProbe[] = "startup_probe_floor";
// Asked for when this bench starts itself again under xvfb-run: one platform, no header.
constexpr char kInnerFlag[] = "--inner";
// xvfb-run's default screen is 1280 x 1024; a larger one gives the centring room, as a desktop would.
constexpr char kXvfbServerArguments[] = "-screen 0 1920x1080x24";

// Where and how the probes run.
struct Setting {
    QString platform;
};

// Everything one run of a probe gave: what it printed, and what the bench saw of the process.
struct Run {
    bool ok = false;
    std::map<std::string, double> figures;   // the probe's numeric lines, by key
    std::map<std::string, std::string> text; // every line it printed for us, by key
    double exitMs = -1;                      // from the spawn until the process was gone
    double peakRssMb = -1;                   // the kernel's peak for the whole run (wait4)
    QString failure;
    QString errorOutput;
    QStringList leftFiles; // files found in the run's home afterwards
};

std::string environmentEntry(const char* name, const QString& value) {
    return std::string(name) + '=' + value.toStdString();
}

bool isOverridden(const std::string& entry, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=')
            return true;
    }
    return false;
}

// This process's environment with the probe's own folders, platform and spawn moment. The spawn
// moment's entry is last and filled in by the caller, at the very last moment.
std::vector<std::string> probeEnvironment(const QString& home, const QString& cache, const Setting& setting) {
    std::vector<std::string> names = {"HOME",
                                      "XDG_CONFIG_HOME",
                                      "XDG_DATA_HOME",
                                      "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME",
                                      "QT_QPA_PLATFORM",
                                      startup_probe::kSpawnVariable};
    std::vector<std::string> entries;
    entries.push_back(environmentEntry("HOME", home));
    entries.push_back(environmentEntry("XDG_CONFIG_HOME", home + u"/.config"_s));
    entries.push_back(environmentEntry("XDG_DATA_HOME", home + u"/.local/share"_s));
    entries.push_back(environmentEntry("XDG_STATE_HOME", home + u"/.local/state"_s));
    entries.push_back(environmentEntry("XDG_CACHE_HOME", cache));
    entries.push_back(environmentEntry("QT_QPA_PLATFORM", setting.platform));
    // Without one, Qt complains on every start and picks a folder shared with other programs.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        names.emplace_back("XDG_RUNTIME_DIR");
        const QString runtime = home + u"/.runtime"_s;
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        entries.push_back(environmentEntry("XDG_RUNTIME_DIR", runtime));
    }
    // An X server found through the default authority file would stop answering once HOME moves.
    if (qEnvironmentVariableIsEmpty("XAUTHORITY") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QString authority = QDir::homePath() + u"/.Xauthority"_s;
        if (QFileInfo::exists(authority)) {
            names.emplace_back("XAUTHORITY");
            entries.push_back(environmentEntry("XAUTHORITY", authority));
        }
    }
    for (char** entry = environ; *entry; ++entry) {
        if (!isOverridden(*entry, names))
            entries.emplace_back(*entry);
    }
    entries.emplace_back(); // the spawn moment
    return entries;
}

QStringList filesUnder(const QString& folder, const QString& except) {
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!path.startsWith(except))
            files.append(QDir(folder).relativeFilePath(path));
    }
    return files;
}

void parseProbeOutput(const std::string& output, Run& run) {
    const std::string prefix = startup_probe::kLinePrefix;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const auto equals = line.find('=');
        if (line.compare(0, prefix.size(), prefix) != 0 || equals == std::string::npos)
            continue;
        const std::string key = line.substr(prefix.size(), equals - prefix.size());
        const std::string value = line.substr(equals + 1);
        run.text[key] = value;
        char* parsedEnd = nullptr;
        const double number = std::strtod(value.c_str(), &parsedEnd);
        if (parsedEnd != value.c_str() && *parsedEnd == '\0')
            run.figures[key] = number;
    }
}

// Starts `probe` as a new process, waits for it to show its window and quit, and collects what
// it printed. posix_spawn rather than QProcess: the spawn moment is read immediately before the
// call, so the figures hold as little of this side's work as possible.
Run runProbe(const QString& probe, const Setting& setting, const QString& cache) {
    Run run;
    QTemporaryDir home;
    if (!home.isValid()) {
        run.failure = u"no temporary folder: "_s + home.errorString();
        return run;
    }
    const QString runtimeFolder = home.path() + u"/.runtime"_s;
    const QString errorFile = home.path() + u".stderr"_s; // beside the home, not in it
    std::vector<std::string> environment = probeEnvironment(home.path(), cache, setting);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string path = probe.toStdString();
    const std::string errorPath = errorFile.toStdString();
    char* argv[] = {path.data(), nullptr};

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        run.failure = u"pipe: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    pid_t child = 0;
    std::string& spawnEntry = environment.back();
    const long long spawnNs = startup_probe::monotonicNs();
    spawnEntry = std::string(startup_probe::kSpawnVariable) + '=' + std::to_string(spawnNs);
    envp[environment.size() - 1] = spawnEntry.data();
    const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        run.failure = u"cannot start "_s + probe + u": "_s + QString::fromLocal8Bit(std::strerror(spawned));
        return run;
    }

    std::string printed;
    bool timedOut = false;
    for (;;) {
        const long long waitedMs = (startup_probe::monotonicNs() - spawnNs) / 1'000'000;
        if (waitedMs >= kRunTimeoutMs) {
            timedOut = true;
            break;
        }
        pollfd readable{output[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(kRunTimeoutMs - waitedMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(output[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the probe has closed its end: it is exiting
        printed.append(chunk, std::size_t(got));
    }
    ::close(output[0]);
    if (timedOut)
        ::kill(child, SIGKILL);

    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.exitMs = double(startup_probe::monotonicNs() - spawnNs) / 1e6;
    run.peakRssMb = double(usage.ru_maxrss) / 1024.0;

    QFile errors(errorFile);
    if (errors.open(QIODevice::ReadOnly))
        run.errorOutput = QString::fromLocal8Bit(errors.readAll()).trimmed();
    errors.close();
    errors.remove();
    run.leftFiles = filesUnder(home.path(), runtimeFolder);

    parseProbeOutput(printed, run);
    if (timedOut)
        run.failure = u"no window within %1 s; stopped"_s.arg(kRunTimeoutMs / 1000);
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = WIFSIGNALED(status) ? u"ended by signal %1"_s.arg(WTERMSIG(status))
                                          : u"exit code %1"_s.arg(WEXITSTATUS(status));
    else if (run.text["shown"] != "1")
        run.failure = u"the window was never drawn"_s;
    run.ok = run.failure.isEmpty();
    return run;
}

// ---- summaries ----

std::optional<double> figureOf(const Run& run, const std::string& key) {
    if (key == "exit_ms")
        return run.exitMs;
    if (key == "peak_rss_mb")
        return run.peakRssMb;
    if (key == "cpu_ms") {
        const auto user = run.figures.find("cpu_user_ms");
        const auto system = run.figures.find("cpu_sys_ms");
        if (user == run.figures.end() || system == run.figures.end())
            return std::nullopt;
        return user->second + system->second;
    }
    const auto found = run.figures.find(key);
    if (found == run.figures.end())
        return std::nullopt;
    if (key.ends_with("_kb"))
        return found->second / 1024.0;
    return found->second;
}

// The median over the runs that have the figure; none when no run has it.
std::optional<double> medianOf(const std::vector<Run>& runs, const std::string& key) {
    std::vector<double> values;
    for (const Run& run : runs) {
        if (const auto value = figureOf(run, key))
            values.push_back(*value);
    }
    if (values.empty())
        return std::nullopt;
    return bench::median(values);
}

// The median of the time between two steps, taken run by run.
std::optional<double> medianBetween(const std::vector<Run>& runs, const std::string& from,
                                    const std::string& to) {
    std::vector<double> values;
    for (const Run& run : runs) {
        const auto start = from.empty() ? std::optional<double>(0.0) : figureOf(run, from);
        const auto end = figureOf(run, to);
        if (start && end)
            values.push_back(*end - *start);
    }
    if (values.empty())
        return std::nullopt;
    return bench::median(values);
}

std::string cell(std::optional<double> value, const char* format = "%.1f") {
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

void printRow(const char* label, std::optional<double> program, std::optional<double> floor,
              const char* format = "%.1f") {
    std::optional<double> difference, ratio;
    if (program && floor) {
        difference = *program - *floor;
        if (*floor > 0)
            ratio = *program / *floor;
    }
    std::printf("  %-46s %10s %10s %10s %8s\n", label, cell(program, format).c_str(),
                cell(floor, format).c_str(), cell(difference, format).c_str(), cell(ratio, "%.2f").c_str());
}

void printHeading(const char* title) {
    std::printf("\n  %-46s %10s %10s %10s %8s\n", title, "program", "floor", "difference", "ratio");
}

struct Phase {
    const char* label;
    const char* from; // empty: the spawn
    const char* to;
};

void printSummary(const std::vector<Run>& program, const std::vector<Run>& floor) {
    printHeading("since the process was started (ms)");
    const std::pair<const char*, const char*> steps[] = {
        {"main() entered", "main_ms"},
        {"QApplication start-up hook", "qt_up_ms"},
        {"page factory called", "page_factory_ms"},
        {"page built", "page_built_ms"},
        {"window gets its Show event", "show_ms"},
        {"window exposed", "expose_ms"},
        {"first paint begins", "paint_ms"},
        {"first frame done: the window is shown", "shown_ms"},
        {"process gone after quitting", "exit_ms"},
    };
    for (const auto& [label, key] : steps)
        printRow(label, medianOf(program, key), medianOf(floor, key));

    printHeading("step by step, run by run (ms)");
    const Phase phases[] = {
        {"start .. main(): loading, linking, static init", "", "main_ms"},
        {"main() .. start-up hook: QApplication, plugin", "main_ms", "qt_up_ms"},
        {"start-up hook .. page factory", "qt_up_ms", "page_factory_ms"},
        {"page factory .. page built", "page_factory_ms", "page_built_ms"},
        {"page built .. Show", "page_built_ms", "show_ms"},
        {"start-up hook .. Show, all of the above", "qt_up_ms", "show_ms"},
        {"Show .. exposed", "show_ms", "expose_ms"},
        {"exposed .. first paint begins", "expose_ms", "paint_ms"},
        {"first paint begins .. frame done", "paint_ms", "shown_ms"},
        {"shown .. process gone (quit and tear-down)", "shown_ms", "exit_ms"},
    };
    for (const Phase& phase : phases)
        printRow(phase.label, medianBetween(program, phase.from, phase.to),
                 medianBetween(floor, phase.from, phase.to));

    printHeading("when shown");
    printRow("VmHWM: peak resident size (MiB)", medianOf(program, "vm_hwm_kb"), medianOf(floor, "vm_hwm_kb"));
    printRow("VmRSS: resident size (MiB)", medianOf(program, "vm_rss_kb"), medianOf(floor, "vm_rss_kb"));
    printRow("  of which private: heap and such (MiB)", medianOf(program, "rss_anon_kb"),
             medianOf(floor, "rss_anon_kb"));
    printRow("  of which mapped files: libraries, fonts (MiB)", medianOf(program, "rss_file_kb"),
             medianOf(floor, "rss_file_kb"));
    printRow("peak resident over the whole run, wait4 (MiB)", medianOf(program, "peak_rss_mb"),
             medianOf(floor, "peak_rss_mb"));
    printRow("CPU time, user + system (ms)", medianOf(program, "cpu_ms"), medianOf(floor, "cpu_ms"));
    printRow("  of which system (ms)", medianOf(program, "cpu_sys_ms"), medianOf(floor, "cpu_sys_ms"));
    printRow("minor page faults", medianOf(program, "minor_faults"), medianOf(floor, "minor_faults"), "%.0f");
    printRow("major page faults", medianOf(program, "major_faults"), medianOf(floor, "major_faults"), "%.0f");
    printRow("threads", medianOf(program, "threads"), medianOf(floor, "threads"), "%.0f");
}

void printEveryRun(const char* name, const std::vector<Run>& runs) {
    std::printf("  %-8s", name);
    for (const Run& run : runs)
        std::printf(" %s", cell(figureOf(run, "shown_ms")).c_str());
    std::printf("\n");
}

void printErrorOutput(const char* name, const Run& run) {
    if (run.errorOutput.isEmpty())
        return;
    std::printf("  %s wrote to stderr:\n", name);
    const QStringList lines = run.errorOutput.split(u'\n');
    constexpr qsizetype kShownLines = 6;
    for (qsizetype i = 0; i < std::min(lines.size(), kShownLines); ++i)
        std::printf("    %s\n", lines.at(i).toLocal8Bit().constData());
    if (lines.size() > kShownLines)
        std::printf("    ... %lld more lines\n", static_cast<long long>(lines.size() - kShownLines));
}

// Runs both probes `runs` times each as `setting` says, after one warm-up run each, and prints the
// figures. Returns false if a run failed.
bool measurePlatform(const Setting& setting, int runs, const QString& programProbe,
                     const QString& floorProbe) {
    std::printf("platform: %s\n", setting.platform.toLocal8Bit().constData());
    std::fflush(stdout);
    QTemporaryDir cache;
    if (!cache.isValid()) {
        std::fprintf(stderr, "no temporary folder for the cache: %s\n",
                     cache.errorString().toLocal8Bit().constData());
        return false;
    }

    // The first start after a build or on a cold disk also reads the libraries from the disk and
    // may write the font cache; it is shown on its own and left out of the medians.
    const Run warmProgram = runProbe(programProbe, setting, cache.path());
    const Run warmFloor = runProbe(floorProbe, setting, cache.path());
    std::vector<Run> program, floor;
    program.reserve(std::size_t(runs)); // `failed` points into them
    floor.reserve(std::size_t(runs));
    std::vector<std::pair<const char*, const Run*>> failed;
    for (const auto& [name, run] : {std::pair{"program", &warmProgram}, std::pair{"floor", &warmFloor}}) {
        if (!run->ok)
            failed.emplace_back(name, run);
    }
    if (failed.empty()) {
        // Alternated, so that a trend on the machine (another program starting, the CPU clocking
        // up or down) weighs on both sides alike.
        for (int i = 0; i < runs; ++i) {
            for (int side = 0; side < 2; ++side) {
                const bool programTurn = (i + side) % 2 == 0;
                Run run = runProbe(programTurn ? programProbe : floorProbe, setting, cache.path());
                auto& into = programTurn ? program : floor;
                into.push_back(std::move(run));
                if (!into.back().ok)
                    failed.emplace_back(programTurn ? "program" : "floor", &into.back());
            }
            if (!failed.empty())
                break;
        }
    }
    if (!failed.empty()) {
        for (const auto& [name, run] : failed) {
            std::printf("  the %s failed: %s\n", name, run->failure.toLocal8Bit().constData());
            printErrorOutput(name, *run);
        }
        return false;
    }

    std::printf(
        "  %d runs each, alternating; medians. Times are from the moment the bench spawned the process.\n",
        runs);
    if (warmProgram.text.at("origin") != "bench")
        std::printf("  note: the probes did not get that moment and fell back on %s\n",
                    warmProgram.text.at("origin").c_str());
    printSummary(program, floor);

    std::printf("\n  first frame done, every run (ms):\n");
    printEveryRun("program", program);
    printEveryRun("floor", floor);
    std::printf(
        "  warm-up runs, not in the medians: program %s ms, %s MiB; floor %s ms, %s MiB\n",
        cell(figureOf(warmProgram, "shown_ms")).c_str(), cell(figureOf(warmProgram, "vm_hwm_kb")).c_str(),
        cell(figureOf(warmFloor, "shown_ms")).c_str(), cell(figureOf(warmFloor, "vm_hwm_kb")).c_str());

    const Run& sample = program.front();
    const Run& bare = floor.front();
    if (sample.text.at("window_size") != bare.text.at("window_size") ||
        sample.text.at("window_title") != bare.text.at("window_title"))
        std::printf("  note: the windows differ: the program's is %s \"%s\", the floor's %s \"%s\"\n",
                    sample.text.at("window_size").c_str(), sample.text.at("window_title").c_str(),
                    bare.text.at("window_size").c_str(), bare.text.at("window_title").c_str());
    else
        std::printf("  both windows: %s, \"%s\"\n", sample.text.at("window_size").c_str(),
                    sample.text.at("window_title").c_str());

    QStringList left;
    for (const Run& run : program) {
        for (const QString& file : run.leftFiles) {
            if (!left.contains(file))
                left.append(file);
        }
    }
    std::printf("  files the program left in its fresh home and config folders: %s\n",
                left.isEmpty() ? "none" : left.join(u", "_s).toLocal8Bit().constData());
    printErrorOutput("the program (first run)", sample);
    printErrorOutput("the floor (first run)", bare);
    return true;
}

struct Options {
    int runs = kDefaultRuns;
    QString platform; // empty: offscreen, then xcb under xvfb-run where it is installed
    bool inner = false;
};

std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        bool isNumber = false;
        const int number = argument.toInt(&isNumber);
        if (isNumber && number >= 1 && number <= kMaxRuns)
            options.runs = number;
        else if (argument == u"--platform"_s && i + 1 < arguments.size())
            options.platform = arguments.at(++i);
        else if (argument == QLatin1String(kInnerFlag))
            options.inner = true;
        else
            return std::nullopt;
    }
    return options;
}

// Runs this bench again inside a private X server, for the xcb platform alone.
bool measureUnderXvfb(const Options& options) {
    const QString xvfbRun = QStandardPaths::findExecutable(u"xvfb-run"_s);
    if (xvfbRun.isEmpty()) {
        std::printf(
            "platform: xcb skipped: xvfb-run is not installed (Debian: apt-get install xvfb xauth)\n");
        return true;
    }
    std::fflush(stdout);
    std::vector<std::string> words = {xvfbRun.toStdString(),
                                      "--auto-servernum",
                                      "--server-args",
                                      kXvfbServerArguments,
                                      QCoreApplication::applicationFilePath().toStdString(),
                                      "--platform",
                                      "xcb",
                                      std::to_string(options.runs),
                                      kInnerFlag};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("platform: xcb skipped: xvfb-run could not be started\n");
        return true;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: startup_bench [runs] [--platform NAME]\n"
                     "  runs: how many times each probe is started (default %d)\n"
                     "  --platform NAME: only this Qt platform, on the display this bench has\n",
                     kDefaultRuns);
        return 2;
    }
    const QString folder = QCoreApplication::applicationDirPath();
    const QString programProbe = folder + u'/' + QLatin1String(kProgramProbe);
    const QString floorProbe = folder + u'/' + QLatin1String(kFloorProbe);
    for (const QString& probe : {programProbe, floorProbe}) {
        if (!QFileInfo(probe).isExecutable()) {
            std::fprintf(stderr, "%s is missing: build the startup_bench targets\n",
                         probe.toLocal8Bit().constData());
            return 1;
        }
    }

    if (!options->inner) {
        bench::warnIfUnoptimised();
        std::printf(
            "Start-up: the program beside a bare Qt window (QApplication and an empty QWidget of the same "
            "size and title), each started as a new process; Qt %s, %u CPUs\n",
            qVersion(), std::thread::hardware_concurrency());
        // Loading the libraries and drawing the first frame touch a few thousand fresh pages.
        bench::printPageFaultCost();
    }

    Setting setting;
    bool ok = true;
    if (!options->platform.isEmpty()) {
        setting.platform = options->platform;
        ok = measurePlatform(setting, options->runs, programProbe, floorProbe);
    } else {
        setting.platform = u"offscreen"_s;
        ok = measurePlatform(setting, options->runs, programProbe, floorProbe);
        std::printf("\n");
        ok = measureUnderXvfb(*options) && ok;
    }
    return ok ? 0 : 1;
}
