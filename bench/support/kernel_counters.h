#pragma once

// The kernel's own network counters, which confirm what a benchmark saw: datagrams dropped for
// want of receive buffer, handshakes a full accept queue dropped. Linux keeps them per network
// namespace in two-line tables (a line of names, then a line of values, both led by the table's
// name).

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// The counter `name` of `table` ("Udp:", "TcpExt:") in `path` ("/proc/net/snmp",
// "/proc/net/netstat"); -1 where there is no such counter, as everywhere but on Linux.
inline long long kernelCounter(const char* path, const std::string& table, const std::string& name) {
    std::ifstream file(path);
    std::string header, values;
    while (std::getline(file, header) && std::getline(file, values)) {
        if (header.rfind(table, 0) != 0)
            continue;
        std::istringstream names(header), numbers(values);
        std::string each, number;
        while (names >> each && numbers >> number) {
            if (each == name)
                return std::stoll(number);
        }
    }
    return -1;
}

} // namespace bench
