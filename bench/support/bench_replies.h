#pragma once

// The replies the benchmarks feed in, as devices send them.

#include "data/datasources/device_udp_datasource.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace bench {

using namespace Qt::StringLiterals;

inline constexpr int kModelIdCount = 68;

// Distinct for every index below 2^24, in the locally administered range so that it can never
// be a real device's address.
inline QString macFor(int index) {
    QString mac = u"02:A7:C5"_s;
    for (int shift : {16, 8, 0})
        mac += QChar(u':') + QString::number((index >> shift) & 0xFF, 16).rightJustified(2, u'0').toUpper();
    return mac;
}

// A six-line reply as a device sends it: host, MAC, hardware, model, firmware, web port.
inline QByteArray replyPayload(int index, const QString& hostSuffix = {}) {
    const QString text = u"host-"_s + QString::number(index) + hostSuffix + u"\r\n"_s + macFor(index) +
                         u"\r\nHW 2.1\r\n"_s + QString::number(index % kModelIdCount + 1) +
                         u"\r\nFW 3.4.1\r\n80"_s;
    return text.toUtf8();
}

// Distinct replies, one per index from 0 to count - 1.
inline std::vector<QByteArray> distinctPayloads(int count, const QString& hostSuffix = {}) {
    std::vector<QByteArray> payloads;
    payloads.reserve(count);
    for (int i = 0; i < count; ++i)
        payloads.push_back(replyPayload(i, hostSuffix));
    return payloads;
}

} // namespace bench
