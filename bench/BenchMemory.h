#pragma once

// Peak-memory measurement shared by the load benchmarks: the peak resident size
// of this process, reset before a run and reported per input byte after it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

// A field of /proc/self/status in KiB ("VmHWM:", "VmRSS:"); 0 when missing.
inline int64_t statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1));
    return 0;
}

// Resets the peak resident size to the current one.
inline void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline void reportPeak(benchmark::State &state, int64_t baseKb, int64_t bytes)
{
    state.counters["peak_bytes_per_byte"] = double(statusKb("VmHWM:") - baseKb) * 1024.0 / double(bytes);
}
