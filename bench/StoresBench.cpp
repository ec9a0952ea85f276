// The stores read and written whole, each at a quarter of the size and at the whole
// in the same run: the bookmark window listing a bookmark file, a SAMI caption file
// read with its syncs in falling and in random order, and the registry store with
// many values in one key (one value read and one written). Each run at the whole size
// reports its time as a ratio to the quarter's (ratio_to_quarter); n log n work keeps
// it near 4.5, quadratic work near 16. Each run starts from the same state of the
// heap (see timed).
//
//   build/bench/bin/bench_Stores
#include "BenchWidgets.h"

#include "controls/MuCaption.h"
#include "forms/Form_BookMark.h"
#include "platform/RegistryStore.h"
#include "services/BookMark.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <map>
#include <numeric>
#include <random>

namespace {

QTemporaryDir *g_dir = nullptr;

// Seconds per run at each (subject, size), for the ratio of the whole to the quarter.
std::map<std::pair<std::string, int64_t>, double> &g_seconds()
{
    static std::map<std::pair<std::string, int64_t>, double> seconds;
    return seconds;
}

QString pathOf(const QString &name)
{
    return g_dir->filePath(name);
}

// Times body once per iteration; records the mean and, for the larger size, the ratio
// to the size a quarter as large measured before it.
template <class Body> void timed(benchmark::State &state, const std::string &subject, Body body)
{
    double seconds = 0;
    for (auto _ : state) {
        // Every run starts with the memory freed before it handed back to the system:
        // otherwise a quarter-size run timed after a larger one finds its memory in
        // place while the larger run pays for fresh pages, and the ratio measures the
        // allocator's leftovers rather than the work.
        malloc_trim(0);
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int64_t n = state.range(0);
    const double mean = seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    g_seconds()[{subject, n}] = mean;
    const auto quarter = g_seconds().find({subject, n / 4});
    if (quarter != g_seconds().end() && quarter->second > 0)
        state.counters["ratio_to_quarter"] = mean / quarter->second;
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- Bookmark window ------------------------------------------------------------------

QString bookmarkFile(int64_t entries)
{
    const QString path = pathOf(QStringLiteral("list%1.bmk").arg(entries));
    if (QFile::exists(path))
        return path;
    QStringList lines;
    lines.reserve(entries);
    for (int64_t k = 0; k < entries; ++k) {
        const TBookMarkPlace place{QStringLiteral("/home/reader/books/shelf%1/book%2.txt").arg(k % 97).arg(k),
                                   QStringLiteral("어느 날 아침 %1번째 줄").arg(k),
                                   QStringLiteral("20240102030405"), int(100000 + k), int(k * 17 % 100000)};
        lines << BookMark_MakeLine(place);
    }
    BookMark_Save(TBookMarkStore::File(path), lines);
    return path;
}

void BM_BookMarkWindowLoad(benchmark::State &state)
{
    const TBookMarkStore store = TBookMarkStore::File(bookmarkFile(state.range(0)));
    TfrmBookMark window(nullptr, TBookMarkStore::File(pathOf(QStringLiteral("none.bmk"))));
    timed(state, "bookmarks", [&] {
        window.LoadList(store);
        benchmark::DoNotOptimize(window.List().size());
    });
}
BENCHMARK(BM_BookMarkWindowLoad)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- SAMI -----------------------------------------------------------------------------

QString samiFile(int64_t syncs, bool random)
{
    const QString path = pathOf(QStringLiteral("caption%1%2.smi").arg(syncs).arg(random ? "r" : "f"));
    if (QFile::exists(path))
        return path;
    std::vector<int64_t> order(size_t(syncs), 0);
    std::iota(order.begin(), order.end(), 1);
    if (random)
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
    else
        std::reverse(order.begin(), order.end());
    QByteArray text("<SAMI><BODY>\n");
    for (const int64_t k : order)
        text += "<SYNC Start=" + QByteArray::number(k * 100) + "><P Class=KRCC>caption " +
                QByteArray::number(k) + "\n";
    text += "</BODY></SAMI>\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void BM_SamiRead(benchmark::State &state, bool random)
{
    const QString path = samiFile(state.range(0), random);
    timed(state, random ? "sami random" : "sami falling", [&] {
        TMuCaption caption(nullptr);
        if (!caption.Open(path))
            state.SkipWithError("the caption file did not open");
        benchmark::DoNotOptimize(caption.Count());
    });
}
BENCHMARK_CAPTURE(BM_SamiRead, falling, false)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SamiRead, random, true)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// ---- Registry store -------------------------------------------------------------------

QString registryFile(int64_t values)
{
    const QString path = pathOf(QStringLiteral("registry%1.ini").arg(values));
    if (QFile::exists(path))
        return path;
    QByteArray text("[SoftWare/marlune/App]\n");
    for (int64_t k = 0; k < values; ++k)
        text += "Value" + QByteArray::number(k) + "=s:text of value " + QByteArray::number(k) + "\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void BM_RegistryStore(benchmark::State &state)
{
    const QString path = registryFile(state.range(0));
    int round = 0;
    timed(state, "registry", [&] {
        RegistryStore store(path);
        store.openKey(QStringLiteral("/SoftWare/marlune/App"), false);
        benchmark::DoNotOptimize(store.readString(QStringLiteral("value7")));
        if (!store.writeString(QStringLiteral("Value3"), QStringLiteral("round %1").arg(++round)))
            state.SkipWithError("the store was not written");
    });
}
BENCHMARK(BM_RegistryStore)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    return runWidgetBenchmarks(argc, argv);
}
