// Reading a dictionary text whose names come in falling order (the worst order
// for a sorted array filled one pair at a time): the time must grow about as
// n log n from a quarter of the size to the whole.
#include "core/MuHash.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString fallingText(int pairs)
{
    QString text;
    for (int i = pairs; i > 0; --i)
        text += QStringLiteral("key%1=value %1\n").arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

void BM_ParseFallingKeys(benchmark::State &state)
{
    const QString text = fallingText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TMuHash hash;
        benchmark::DoNotOptimize(hash.parse(text, '\n', true));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseFallingKeys)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
