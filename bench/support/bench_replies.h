#pragma once

// What both benchmarks share: the replies they feed in, and how their figures are summarised
// and printed.

#include "data/datasources/device_udp_datasource.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <sys/resource.h>
#endif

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

inline double best(const std::vector<double>& values) {
    return *std::min_element(values.cbegin(), values.cend());
}

inline std::size_t bestIndex(const std::vector<double>& values) {
    return static_cast<std::size_t>(std::min_element(values.cbegin(), values.cend()) - values.cbegin());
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

// Minor page faults taken so far by the calling thread; -1 where the system does not say. Fresh
// memory is paid for on first touch, and on some virtual machines that costs more than the
// work being measured.
inline long long threadPageFaults() {
#if defined(Q_OS_LINUX)
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return usage.ru_minflt;
#endif
    return -1;
}

// What the first touch of a fresh page costs here, in microseconds; -1 where it cannot be
// measured. Printed so that the page-fault counts can be turned into time.
inline double pageFaultMicros() {
#if defined(Q_OS_LINUX)
    constexpr std::size_t kPages = 4096;
    constexpr std::size_t kPageBytes = 4096;
    void* block =
        ::mmap(nullptr, kPages * kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return -1;
    auto* bytes = static_cast<volatile char*>(block);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t page = 0; page < kPages; ++page)
        bytes[page * kPageBytes] = 1;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::munmap(block, kPages * kPageBytes);
    return std::chrono::duration<double, std::micro>(elapsed).count() / kPages;
#else
    return -1;
#endif
}

inline void printPageFaultCost() {
    const double micros = pageFaultMicros();
    if (micros >= 0)
        std::printf(
            "first touch of a fresh memory page costs %.2f us here (bare metal: typically 0.1 to 0.3 us)\n\n",
            micros);
}

inline void warnIfUnoptimised() {
#ifndef NDEBUG
    std::printf("note: this is not an optimised build; configure with -DCMAKE_BUILD_TYPE=RelWithDebInfo or "
                "Release before reading the figures\n\n");
#endif
}

} // namespace bench
