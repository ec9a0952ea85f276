// The first touch of fresh memory: a 64 MB block written once at every 4 KB page, as a
// load fills the bytes it read and the text it decoded. The plain allocation is the
// baseline, measured in the same run; a block of MuPageBuffer::allocBlock, aligned to
// large pages and hinted to use them, reports its time as ratio_to_plain.
#include "view/MuPageBuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr size_t kBlock = size_t(64) << 20;
constexpr size_t kPage = 4096;

double plainSeconds = 0;

// Seconds to write one byte of every page of a fresh block.
double touch(void *block)
{
    auto *bytes = static_cast<volatile unsigned char *>(block);
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < kBlock; at += kPage)
        bytes[at] = 1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State &state, double seconds)
{
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_4k_page"] = 1e6 * seconds / runs / double(kBlock / kPage);
    if (plainSeconds > 0)
        state.counters["ratio_to_plain"] = seconds / runs / plainSeconds;
}

void BM_FirstTouchPlain(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        void *block = std::malloc(kBlock);
        seconds += touch(block);
        std::free(block);
    }
    plainSeconds = seconds / double(std::max<int64_t>(1, state.iterations()));
    report(state, seconds);
}

void BM_FirstTouchLargePages(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        void *block = MuPageBuffer::allocBlock(kBlock);
        seconds += touch(block);
        std::free(block);
    }
    report(state, seconds);
}

BENCHMARK(BM_FirstTouchPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstTouchLargePages)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
