#pragma once

#include "domain/entities/reachability_history.h"
#include "domain/entities/reachability_timeline.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// One test result of one saved device, on its way to the history on disk.
struct ReachabilityRecord {
    QString equipmentId;
    ReachabilitySample sample;
};

// The history of every reachability test, kept across runs, by the saved device's `id`. Writes
// are handed over and return at once; they are made in the order given, beside the event loop.
// When the history cannot be kept as it was (its file is damaged, say), it says so once with
// `noticeRaised`, for the page to show, and goes on with a new one: it never stops the watch.
class ReachabilityHistoryRepository : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The results of one pass (or of one lone test), written together.
    virtual void record(QList<ReachabilityRecord> results) = 0;
    // Drops everything kept about these devices.
    virtual void forget(QStringList equipmentIds) = 0;
    // What is kept about one device between two moments (wall clock, milliseconds).
    virtual QCoro::Task<ReachabilityTimeline> timeline(QString equipmentId, qint64 fromMs, qint64 toMs) = 0;

signals:
    void noticeRaised(const QString& title, const QString& message);
};
