#pragma once

// How the benchmarks summarise and print their figures.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double best(const std::vector<double>& values) {
    return *std::min_element(values.cbegin(), values.cend());
}

inline std::size_t bestIndex(const std::vector<double>& values) {
    return static_cast<std::size_t>(std::min_element(values.cbegin(), values.cend()) - values.cbegin());
}

// 0 for no values at all, so that a run asked for no repetitions still prints its table.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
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
