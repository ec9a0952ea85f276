#pragma once

// The glibc iconv baseline of the load benchmarks: read the whole file and convert
// it to UTF-16, timed and measured the same way as the program's own load.
#include "bench/BenchMemory.h"

#include <QFile>
#include <QString>

#include <iconv.h>
#include <memory>

inline void runIconvLoad(benchmark::State &state, const QString &path, bool utf8)
{
    const int64_t bytes = QFile(path).size();
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read");
            break;
        }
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
        state.PauseTiming();
        reportPeak(state, base, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
