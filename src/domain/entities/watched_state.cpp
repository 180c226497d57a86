/*
 * Turns each test result into the state changes it causes, and updates the members the next result
 * is compared with.
 */
#include "domain/entities/watched_state.h"

#include <algorithm>

QList<StateChange> WatchedState::follow(qint64 atMs, bool online) {
    QList<StateChange> changes;
    const auto state = online ? WatchState::Online : WatchState::Offline;
    // A silence longer than a watch leaves a stretch nobody looked at.
    if (lastTestMs >= 0 && atMs - lastTestMs > ReachabilityTimeline::kWatchGapMs &&
        lastState != int(WatchState::Unwatched)) {
        // With tests at 100000 and 200000, the unwatched stretch starts at 135000. The new result
        // then counts as a change even if the state is the same as before.
        stateSinceMs = lastTestMs + ReachabilityTimeline::kWatchGapMs;
        changes.append({stateSinceMs, WatchState::Unwatched});
        lastState = int(WatchState::Unwatched);
    }
    if (lastState != int(state)) {
        changes.append({atMs, state});
        stateSinceMs = atMs;
    }
    lastState = int(state);
    // A result that arrives out of order does not move the last test back.
    lastTestMs = std::max(lastTestMs, atMs);
    return changes;
}
