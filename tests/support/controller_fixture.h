#pragma once

#include "core/file_dialogs.h"
#include "core/preference_store.h"
#include "data/datasources/reachability_history_store.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <deque>

// File dialogs that answer from a script: each call takes the next answer (nothing = cancel)
// and records what it was offered.
class ScriptedFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString suggestedName, FileTypeFilter filter) override {
        suggestedNames.append(suggestedName);
        filters.append(filter.label + u'|' + filter.extension);
        co_return next();
    }
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter filter) override {
        filters.append(filter.label + u'|' + filter.extension);
        co_return next();
    }
    // Answers with the next path and the next type (the first type when none is scripted).
    QCoro::Task<std::optional<SaveFileChoice>> saveFileNameOfType(QString suggestedName,
                                                                  QList<FileTypeFilter> types) override {
        suggestedNames.append(suggestedName);
        QStringList offered;
        for (const auto& type : types)
            offered.append(type.label + u'|' + type.extension);
        filters.append(offered.join(u';'));
        int type = 0;
        if (!typeAnswers.empty()) {
            type = typeAnswers.front();
            typeAnswers.pop_front();
        }
        std::optional<SaveFileChoice> choice;
        if (!answers.empty()) {
            if (answers.front().has_value())
                choice = SaveFileChoice{answers.front().value(), type};
            answers.pop_front();
        }
        co_return choice;
    }

    std::deque<std::optional<QString>> answers;
    std::deque<int> typeAnswers;
    QStringList suggestedNames;
    QStringList filters;

private:
    std::optional<QString> next() {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Stands in for the network in reachability tests of the controller's logic: records every
// attempt and answers from a table (unknown hosts are offline). Nothing leaves the process.
struct RecordingProbe {
    QStringList attempts; // "host:port"
    QHash<QString, bool> online;
    // Called with "host:port" while an attempt is under way, to let time pass for instance.
    std::function<void(const QString& target)> duringAttempt;

    ConnectionProbe probe() {
        return [this](QString host, quint16 port, std::chrono::milliseconds) -> QCoro::Task<bool> {
            const QString target = host + u':' + QString::number(port);
            attempts.append(target);
            if (duringAttempt)
                duringAttempt(target);
            co_return online.value(target, false);
        };
    }
};

// The store in a file, with a switch that makes it refuse writes as a full or read-only disk
// would: all of them, or those of one key.
class RefusingPreferenceStore : public PreferenceStore {
public:
    struct Switch {
        bool refuseAll = false;
        QString refuseKey;
        // While set, a write from another thread than the test's waits: a test can act while a
        // long list is being stored.
        std::atomic<bool> holdOtherThreads = false;
    };
    RefusingPreferenceStore(const QString& path, std::shared_ptr<Switch> refusal)
        : _inner(path)
        , _refusal(std::move(refusal)) {}

    static inline const QString kReason = QStringLiteral("não foi possível gravar as preferências: teste");

    std::optional<QVariant> value(const QString& key) const override { return _inner.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        while (_refusal->holdOtherThreads &&
               QThread::currentThread() != QCoreApplication::instance()->thread())
            QThread::msleep(1);
        if (_refusal->refuseAll || key == _refusal->refuseKey)
            throw PreferenceStoreError(kReason);
        _inner.setValue(key, value);
    }
    // All or nothing, as the store it stands for.
    void setValues(const QList<std::pair<QString, QVariant>>& values) override {
        while (_refusal->holdOtherThreads &&
               QThread::currentThread() != QCoreApplication::instance()->thread())
            QThread::msleep(1);
        for (const auto& entry : values) {
            if (_refusal->refuseAll || entry.first == _refusal->refuseKey)
                throw PreferenceStoreError(kReason);
        }
        _inner.setValues(values);
    }
    void remove(const QStringList& keys) override {
        if (_refusal->refuseAll)
            throw PreferenceStoreError(kReason);
        _inner.remove(keys);
    }
    QStringList keys() const override { return _inner.keys(); }

private:
    SettingsPreferenceStore _inner;
    std::shared_ptr<Switch> _refusal;
};

// A controller over a store in a temporary folder, with every banner recorded.
struct ControllerFixture {
    ControllerFixture()
        : storePath(folder.filePath(QStringLiteral("store.ini"))) {}

    std::shared_ptr<PreferenceStore> openStore() {
        return std::make_shared<RefusingPreferenceStore>(storePath, refusal);
    }

    // Builds the controller as the registry would and waits until its first load has ended.
    MyEquipmentsController& start() {
        store = openStore();
        ConnectionProbe chosenProbe = probe            ? probe
                                      : useRealNetwork ? ConnectionProbe(canConnect)
                                                       : network.probe();
        controller = std::make_unique<MyEquipmentsController>(
            store, dialogs, std::move(chosenProbe), clock, history,
            ReachabilityScheduler::Settings{.ticker = std::move(passTicker),
                                            .maxAttemptsInFlight = maxAttemptsInFlight,
                                            .connectionTimeout = connectionTimeout});
        QObject::connect(controller.get(), &MyEquipmentsController::noticeRequested,
                         [this](const SnackbarNotice& notice) { banners.append(notice); });
        controller->onInit();
        // As the page tells it once it has looked the controller up.
        controller->setActiveTab(tab);
        // The load itself never waits for the network; one turn of the loop settles it.
        QCoreApplication::processEvents();
        return *controller;
    }

    // The history on disk, in the temporary folder, read with the fixture's clock; made on first
    // use and kept for the controllers started after that.
    std::shared_ptr<ReachabilityHistoryStore> historyStore() {
        if (!history)
            history = std::make_shared<ReachabilityHistoryStore>(historyPath());
        return std::static_pointer_cast<ReachabilityHistoryStore>(history);
    }
    QString historyPath() const { return folder.filePath(ReachabilityHistoryStore::kFileName); }

    QString stored(const QString& key) const {
        const auto value = SettingsPreferenceStore(storePath).value(key);
        return value ? value->toString() : QString();
    }
    void storeRaw(const QString& key, const QString& text) {
        SettingsPreferenceStore(storePath).setValue(key, text);
    }

    QStringList bannerTexts() const {
        QStringList texts;
        for (const auto& b : banners)
            texts.append(b.title + QStringLiteral(" / ") + b.message +
                         (b.isError ? QStringLiteral(" [erro]") : QString()));
        return texts;
    }

    QTemporaryDir folder;
    QString storePath;
    // Set to make the store refuse writes from then on.
    std::shared_ptr<RefusingPreferenceStore::Switch> refusal =
        std::make_shared<RefusingPreferenceStore::Switch>();
    std::shared_ptr<PreferenceStore> store;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    RecordingProbe network;
    // Reachability tests against listeners on 127.0.0.1 use real connections.
    bool useRealNetwork = false;
    // A probe of the test's own, which wins over both.
    ConnectionProbe probe;
    // What calls back every period of the passes; none: a timer of the event loop. The next
    // start() takes it.
    std::unique_ptr<Ticker> passTicker;
    // The tests' bound and time-out, as in the program unless a test changes them.
    int maxAttemptsInFlight = ReachabilityScheduler::kMaxAttemptsInFlight;
    std::chrono::milliseconds connectionTimeout = ReachabilityScheduler::kConnectionTimeout;
    // What the controller reads the time from; a test may put a ManualClock here before start().
    std::shared_ptr<const TimeSource> clock = systemTimeSource();
    // The tab on show when the controller starts (PageTabs); tell the controller of later changes.
    int tab = PageTabs::kDiscovery;
    // The history on disk the controller writes to; none unless a test asks for it.
    std::shared_ptr<ReachabilityHistoryRepository> history;
    std::unique_ptr<MyEquipmentsController> controller;
    QList<SnackbarNotice> banners;
};
