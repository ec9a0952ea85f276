#pragma once

// The glibc iconv baseline of the load benchmarks: read the whole file and convert
// it to UTF-16, timed and measured the same way as the program's own load.
#include "bench/BenchMemory.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <iconv.h>
#include <memory>

// Reads the whole file and converts it to UTF-16LE; false when it cannot be read.
inline bool iconvLoad(const QString &path, bool utf8)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int64_t bytes = file.size();
    std::unique_ptr<char[]> in(new char[size_t(bytes)]);
    file.read(in.get(), bytes);
    std::unique_ptr<char[]> out(new char[size_t(bytes) * 2 + 16]);
    iconv_t cd = iconv_open("UTF-16LE", utf8 ? "UTF-8" : "CP949");
    char *ip = in.get();
    char *op = out.get();
    size_t il = size_t(bytes);
    size_t ol = size_t(bytes) * 2 + 16;
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) { // skip a cut character
        ++ip;
        --il;
    }
    iconv_close(cd);
    benchmark::DoNotOptimize(out.get());
    return true;
}

// The fastest of a few iconv loads, in seconds: the baseline a benchmark divides its own
// time by to report a ratio measured in the same run.
inline double iconvLoadSeconds(const QString &path, bool utf8, int runs = 3)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!iconvLoad(path, utf8))
            return 0;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = i == 0 ? took : std::min(best, took);
    }
    return best;
}

// The run's ratio_to_iconv (its mean time over the iconv baseline) and its bytes.
inline void reportIconvRatio(benchmark::State &state, double totalSeconds, double iconvSeconds, int64_t bytes)
{
    if (state.iterations() > 0 && iconvSeconds > 0)
        state.counters["ratio_to_iconv"] = totalSeconds / double(state.iterations()) / iconvSeconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

inline void runIconvLoad(benchmark::State &state, const QString &path, bool utf8)
{
    const int64_t bytes = QFile(path).size();
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        if (!iconvLoad(path, utf8)) {
            state.SkipWithError("cannot read");
            break;
        }
        state.PauseTiming();
        reportPeak(state, base, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
