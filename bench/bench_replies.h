#pragma once

// What both benchmarks share: the replies they feed in, and how their figures are summarised
// and printed.

#include "data/datasources/device_udp_datasource.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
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
    const QString text = u"host-"_s + QString::number(index) + hostSuffix + u"\r\n"_s +
                         macFor(index) + u"\r\nHW 2.1\r\n"_s + QString::number(index % kModelIdCount + 1) +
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

inline double best(const std::vector<double>& values) {
    return *std::min_element(values.cbegin(), values.cend());
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// 1234567 -> "1,234,567": the figures span five orders of magnitude and must be read at a glance.
inline std::string grouped(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (auto at = static_cast<long long>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return value < 0 ? "-" + digits : digits;
}

inline void warnIfUnoptimised() {
#ifndef NDEBUG
    std::printf("note: this is not an optimised build; configure with -DCMAKE_BUILD_TYPE=RelWithDebInfo or "
                "Release before reading the figures\n\n");
#endif
}

} // namespace bench
