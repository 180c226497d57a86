#pragma once

// What the process can tell about its own memory: the figures of /proc/self/status, the heap
// in use, and the page faults its thread takes. Plain C++ and the system, so that the start-up
// probes, which link Qt Widgets alone, can read them too.

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace bench {

// "VmHWM:" -> its value from /proc/self/status (kB for the sizes, a count for "Threads:"); -1
// where it is missing, as everywhere but on Linux.
inline long long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long long value = -1;
        fields >> key >> value;
        if (key == name)
            return value;
    }
    return -1;
}

// The bytes glibc's heap has handed out and not had back; -1 with another C library.
inline long long heapInUse() {
#if defined(__GLIBC__)
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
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

} // namespace bench
