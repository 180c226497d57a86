// How long merging a large backup takes, and how long it keeps the window from answering: the
// real MyEquipmentsController over a preference file in a temporary folder, with the page built
// and the "Meus Dispositivos" tab shown, as a user would start an import. The file is made here:
// N devices (100,000 by default) with distinct MAC addresses and addresses, in ten groups.

#include "core/file_dialogs.h"
#include "core/preference_store.h"
#include "core/service_registry.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"
#include "support/bench_replies.h"
#include "support/event_loop.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/memory.h"
#include "support/page.h"
#include "tests/support/fake_device_repository.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using bench::grouped;

namespace {

class FixedFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString, FileTypeFilter) override {
        co_return std::nullopt;
    }
    // A copy on purpose: GCC 12 moves from a member named in co_return.
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter) override {
        QString chosen = path;
        co_return chosen;
    }
    QString path;
};

// A backup as the program writes it, indented by two, with `count` distinct devices.
QByteArray backupFile(int count) {
    QByteArray text =
        "{\n  \"version\": \"1.0\",\n  \"exportDate\": \"2025-03-07T14:05:09.120\",\n  \"groups\": [\n";
    for (int g = 0; g < 10; ++g)
        text += "    {\n      \"id\": \"17000000000" + QByteArray::number(10 + g) +
                "\",\n      \"name\": \"Grupo " + QByteArray::number(g) + "\"\n    }" +
                (g < 9 ? ",\n" : "\n");
    text += "  ],\n  \"equipments\": [\n";
    text.reserve(qsizetype(count) * 480);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "    {\n      \"id\": \"1741356309120_" + n + "\",\n      \"customName\": \"Dispositivo " +
                n + "\",\n      \"host\": \"zira-" + n + "\",\n      \"mac\": \"" +
                bench::macFor(i).toLatin1() + "\",\n      \"ip\": \"10." +
                QByteArray::number((i >> 16) & 255) + '.' + QByteArray::number((i >> 8) & 255) + '.' +
                QByteArray::number(i & 255) +
                "\",\n      \"porta\": \"80\",\n      \"ziraOs\": \"2.1.0\",\n      \"hardware\": \"B\",\n"
                "      \"modelo\": \"" +
                QByteArray::number(1 + i % 68) + "\",\n      \"groupId\": \"17000000000" +
                QByteArray::number(10 + i % 10) +
                "\",\n      \"protocol\": \"http\",\n      \"createdAt\": \"2025-03-07T14:05:09.120457\",\n"
                "      \"updatedAt\": \"2025-03-08T10:00:00.000\"\n    }" +
                (i + 1 < count ? ",\n" : "\n");
    }
    text += "  ]\n}";
    return text;
}

struct Run {
    double importMs = 0;
    double settledMs = 0;
    double stallMs = 0;
    double stallEndMs = 0;
    long long ticks = 0;
    QString banner;
};

Run importOnce(MyEquipmentsController& controller, QString& lastBanner) {
    bench::StallWatch meter;
    Run run;
    lastBanner.clear();
    meter.start();
    QElapsedTimer clock;
    clock.start();
    auto task = controller.importBackup();
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    run.importMs = double(clock.nsecsElapsed()) / 1e6;
    // Then until the page has drawn what changed: nothing left to do for 200 ms.
    QElapsedTimer idle;
    idle.start();
    // The meter's own 1 ms tick is no work of the program's: a turn that did nothing else does
    // not count as busy.
    while (idle.elapsed() < 200) {
        const long long ticksBefore = meter.ticks();
        if (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents) &&
            meter.ticks() == ticksBefore)
            idle.restart();
    }
    run.settledMs = double(clock.nsecsElapsed()) / 1e6 - 200;
    run.stallMs = meter.stop();
    run.stallEndMs = meter.longestEndMs();
    run.ticks = meter.ticks();
    run.banner = lastBanner;
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bench::warnIfUnoptimised();
    int devices = 100000;
    bool withView = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--no-view"_s)
            withView = false;
        else
            devices = arg.toInt();
    }
    initZiraResources();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"backup.json"_s);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(backupFile(devices)) < 0) {
            std::printf("cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    std::printf("backup of %s devices: %s bytes (limit %s)\n", grouped(devices).c_str(),
                grouped(QFileInfo(file).size()).c_str(),
                grouped(MyEquipmentsController::kMaxBackupFileBytes).c_str());

    QString lastBanner;
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    auto dialogs = std::make_shared<FixedFileDialogs>();
    dialogs->path = file;
    ServiceRegistry registry;
    registry.lazyPut<MyEquipmentsController>(
        [&] { return std::make_shared<MyEquipmentsController>(store, dialogs, bench::noDeviceAnswers); });
    // The discovery side hears nothing here.
    bench::registerDiscovery(registry, std::make_shared<FakeDeviceRepository>());
    registry.put(std::make_shared<ThemeController>(store));
    std::unique_ptr<MainScreen> page;
    if (withView) {
        page = std::make_unique<MainScreen>(registry, bench::quietPageServices());
        page->activeTab().set(MainScreen::kMyDevicesTab);
        page->resize(1000, 600);
        page->show();
    }
    auto controller = registry.find<MyEquipmentsController>();
    // Without a page nobody else tells it which tab is on show.
    if (!page)
        controller->setActiveTab(MainScreen::kMyDevicesTab);
    QObject::connect(controller.get(), &MyEquipmentsController::noticeRequested,
                     [&lastBanner](const SnackbarNotice& notice) {
                         lastBanner = notice.title + u" / "_s + notice.message;
                     });
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    std::printf("page with the \"Meus Dispositivos\" tab shown: %s; platform %s\n", withView ? "yes" : "no",
                qPrintable(QGuiApplication::platformName()));
    const long long rssBefore = bench::statusField("VmRSS:");

    const Run first = importOnce(*controller, lastBanner);
    const long long hwmAfterFirst = bench::statusField("VmHWM:");
    const Run second = importOnce(*controller, lastBanner); // everything is a duplicate now
    std::printf("\n%-26s %10s %12s %12s %12s %8s\n", "", "import ms", "settled ms", "stall ms", "stall at ms",
                "ticks");
    for (const auto& [name, run] :
         {std::pair{"new devices", first}, std::pair{"the same file again", second}})
        std::printf("%-26s %10.0f %12.0f %12.1f %12.0f %8lld   %s\n", name, run.importMs, run.settledMs,
                    run.stallMs, run.stallEndMs, run.ticks, qPrintable(run.banner));
    std::printf("\nsaved devices: %s; store file %s bytes\n",
                grouped(controller->equipments().size()).c_str(),
                grouped(QFileInfo(folder.filePath(u"store.ini"_s)).size()).c_str());
    std::printf("memory: VmRSS before %s kB, VmHWM after the first import %s kB, VmRSS now %s kB\n",
                grouped(rssBefore).c_str(), grouped(hwmAfterFirst).c_str(),
                grouped(bench::statusField("VmRSS:")).c_str());
    return 0;
}
