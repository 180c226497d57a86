#pragma once

#include "domain/entities/reachability_history.h"

#include <QString>

#include <optional>

// How a saved device's reachability history reads in "Meus Dispositivos".
namespace ReachabilityTexts {

// "há menos de 1 min", "há 2 min", "há 3 h", "há 1 dia", "há 4 dias"; a time ahead of now (the
// clock was set back) reads as just now.
QString lastSeenAgo(qint64 lastSeenMs, qint64 nowMs);
// "12 ms", or "<1 ms" for a connection that took less than half a millisecond.
QString connectTime(qint64 connectMicros);
// "Visto pela última vez: 07/03/2025 14:05:09", in local time.
QString lastSeenLine(qint64 lastSeenMs);
// What follows the address in a row: the latest connect time while online, how long ago the
// device was last seen while offline, or nothing when it has not answered since start-up.
QString rowStatus(const ReachabilityHistory* history, bool isOnline, qint64 nowMs);
// "98,5 %": one decimal, cut rather than rounded, so that a device that missed a test never
// reads "100,0 %".
QString availabilityPercent(double fraction);
// "45 s", "12 min", "3 h 05 min", "2 d 4 h".
QString duration(qint64 ms);
// The tooltip's line: "Disponibilidade em 24 h: 98,5 %", or that it was not watched.
QString availabilityLine(std::optional<double> fraction);

} // namespace ReachabilityTexts
