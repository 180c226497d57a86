#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Sends of one kind: taken by the system, or refused by it (an adapter that went away, no
// route) and skipped.
struct SendCount {
    int sent = 0;
    int refused = 0;
};

// What one adapter sent and heard during a scan.
struct AdapterScanReport {
    QString name;          // as the system names it
    QStringList addresses; // our IPv4 addresses on it, "192.168.1.40/24"
    SendCount pinned;      // the limited broadcast with the adapter's index attached
    SendCount directed;    // to its subnet broadcast addresses
    QStringList directedTargets;
    int replies = 0; // device replies that came in through it
    int devices = 0; // the distinct devices among them, as far as they were told apart
    // More devices answered than `devices`: past the bound of found devices a scan counts their
    // replies but no longer tells the devices apart.
    bool moreDevices = false;
    qint64 firstReplyMs = -1; // since the scan started; -1 without a reply
    qint64 lastReplyMs = -1;
};

// What a range sweep sent, beside what every scan reports.
struct SweepScanReport {
    QStringList ranges;       // the parts as typed
    qsizetype addresses = 0;  // in the ranges, each once, without network and broadcast addresses
    qsizetype ownSkipped = 0; // of those, our own addresses, not sent to
    int ratePerSecond = 0;
    SendCount sends;        // to the ranges' addresses
    bool cancelled = false; // stopped before its last send
};

// What the last scan sent and heard, in figures only: nothing a reply said is kept here, so a
// report can be shown and copied without carrying a device's text anywhere.
struct ScanReport {
    bool ran = false;
    QDateTime startedAt;
    bool adaptersListed = false; // false where the transport never looks for adapters
    SendCount limited;           // to 255.255.255.255, left to the routing table
    QList<AdapterScanReport> adapters;
    // Replies through an adapter the scan did not send through, or that no adapter is known for.
    AdapterScanReport elsewhere;
    // Set when the scan was a range sweep.
    std::optional<SweepScanReport> sweep;
    // Requests to saved devices outside every adapter's own subnet, which no broadcast reaches.
    SendCount followed;
    // Datagrams that were not devices, by reason.
    int requests = 0;       // a discovery request: ours heard back, or another program's
    int wrongLineCount = 0; // not 2, 4, 5 or 6 lines
    int oversized = 0;      // larger than any reply, dropped unread
    int invalidText = 0;    // the right lines, but no host name or MAC address in them
    // What came in once the scan was over: its figures above stay as they were, and whatever
    // still arrives is only counted here.
    qint64 lateReplies = 0;   // device replies (still listed)
    qint64 lateDatagrams = 0; // datagrams that were no device, for any reason
    // Why the scan could not send at all (the port could not be bound, say).
    std::optional<QString> failure;
};
