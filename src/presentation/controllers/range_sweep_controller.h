#pragma once

#include "core/lifetime.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/time_source.h"
#include "domain/entities/device.h"
#include "domain/entities/range_sweep.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/sweep_address_range.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// "Buscar em faixa de IP": one sweep at a time, how far it got, the devices it found, and the
// ranges and rate the user chose before, kept in the preference store. The devices themselves
// join the discovery list through the repository as a broadcast's do.
class RangeSweepController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(qint64 done READ done NOTIFY progressChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
    Q_PROPERTY(int devicesFound READ devicesFound NOTIFY progressChanged)
    Q_PROPERTY(QStringList rememberedRanges READ rememberedRanges NOTIFY rememberedRangesChanged)
    Q_PROPERTY(int rate READ rate WRITE setRate NOTIFY rateChanged)

public:
    static constexpr qsizetype kRememberedRanges = 10;
    static inline const QString kRememberedRangesKey = QStringLiteral("range_sweep_recent_v1");
    static inline const QString kRateKey = QStringLiteral("range_sweep_rate_v1");

    RangeSweepController(std::shared_ptr<DeviceRepository> repository, std::shared_ptr<PreferenceStore> store,
                         std::shared_ptr<const TimeSource> clock);
    ~RangeSweepController() override;

    bool isRunning() const { return _cancellation != nullptr; }
    // Addresses sent to or refused, of all the sweep's addresses.
    qint64 done() const { return _progress.done(); }
    qint64 total() const { return _progress.total; }
    // Distinct devices that answered since the sweep began.
    int devicesFound() const { return int(_found.size()); }
    // Seconds until the sweep ends: the sends left at the rate, then the replies' time.
    int secondsLeft() const;
    // The ten ranges swept last, the latest first.
    QStringList rememberedRanges() const { return _remembered; }
    int rate() const { return _rate; }
    void setRate(int ratePerSecond);

    // Starts a sweep of the ranges in `text`. Returns why the text was refused (nothing was
    // sent then), or an empty text when the sweep started. Ignored while one runs.
    QString start(const QString& text);
    // Stops the sending; the devices found stay in the list.
    void cancel();

signals:
    void runningChanged(bool running);
    void progressChanged();
    void rememberedRangesChanged();
    void rateChanged(int rate);
    // A sweep ended, cancelled or not; `failure` says why it could not send at all.
    void finished(bool cancelled, const QString& failure);

private:
    QCoro::Task<> _run(QString text, std::shared_ptr<SweepCancellation> cancellation);
    void _remember(const QString& ranges);
    void _readStore();

    std::shared_ptr<DeviceRepository> _repository;
    std::shared_ptr<PreferenceStore> _store;
    std::shared_ptr<const TimeSource> _clock;
    SweepAddressRange _sweep;
    std::shared_ptr<SweepCancellation> _cancellation; // set while a sweep runs
    SweepProgress _progress;
    std::optional<qint64> _sendingEndedMicros;
    QSet<DeviceIdentity> _found;
    QStringList _remembered;
    int _rate;
    Subscription _devices;
    LifetimeToken _lifetime;
};
