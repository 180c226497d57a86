#pragma once

#include "domain/entities/reachability_timeline.h"

#include <QList>
#include <QtGlobal>

// Where the watch of one device stands between its tests: the last test, the state it left the
// device in, and since when. Each new result yields the state changes the history keeps: one when
// the state turns, and before it a stretch "not watched" when the silence since the last test
// was longer than a watch (ReachabilityTimeline::kWatchGapMs).
struct WatchedState {
    qint64 lastTestMs = -1;
    int lastState = -1; // a WatchState, or -1 before the first test
    // When this run saw it enter lastState; -1 when the file told it.
    qint64 stateSinceMs = -1;

    // Takes one result in and returns the changes it makes, in time order: none, one or two.
    QList<StateChange> follow(qint64 atMs, bool online);
};
