// Opening and listing a zip archive of many members stored in random name order:
// the lookup maps are sorted, so the time must grow about as n log n, not n^2.
// BM_OpenMemory reports the peak resident memory that opening and listing 100,000
// members adds, per member and as a ratio to the archive's own size.
#include "bench/BenchMemory.h"
#include "bench/BenchZip.h"
#include "containers/MuZip_Zip.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <random>

namespace {

QString writeArchive(int members)
{
    return Bench_ManyMemberZip(QStringLiteral("marlune-bench-%1.zip").arg(members), members,
                               [](int) { return QByteArray("x"); });
}

void BM_OpenAndList(benchmark::State &state)
{
    const QString path = writeArchive(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TMuZip_Zip reader;
        reader.Open(path, QString(), true);
        benchmark::DoNotOptimize(reader.GetFileIndex(QStringLiteral("f1/1.txt")));
    }
    state.SetComplexityN(state.range(0));
}
void BM_OpenMemory(benchmark::State &state)
{
    const int members = static_cast<int>(state.range(0));
    const QString path = writeArchive(members);
    double grown = 0;
    for (auto _ : state) {
        resetPeak();
        const int64_t baseKb = statusKb("VmRSS:");
        {
            TMuZip_Zip reader;
            reader.Open(path, QString(), true);
            benchmark::DoNotOptimize(reader.GetFileIndex(QStringLiteral("f1/1.txt")));
            grown = std::max(grown, double(statusKb("VmHWM:") - baseKb) * 1024.0);
        }
    }
    state.counters["peak_mb"] = grown / double(1 << 20);
    state.counters["peak_bytes_per_member"] = grown / members;
    state.counters["peak_to_archive"] = grown / double(QFile(path).size());
}
BENCHMARK(BM_OpenMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_OpenAndList)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
