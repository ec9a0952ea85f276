// Opening one member of a zip of 100,000 members through the container tree, as the
// view does: the archive is listed, a node made for each member, the member looked up
// by the name the address gives and extracted. The baseline, measured in the same run,
// is the zip reader listing the same archive alone; the figures are the time and the
// peak resident memory the open adds, and their ratios to the listing's.
//
// BM_OpenOneMemberOnce opens the member once and nothing else: a whole process of it
// is what to time against another build.
#include "bench/BenchMemory.h"
#include "bench/BenchZip.h"
#include "containers/MuZip_Zip.h"
#include "containers/Nodeman.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kMembers = 100000;

QString archive()
{
    return Bench_ManyMemberZip(QStringLiteral("marlune-bench-%1.zip").arg(kMembers), kMembers,
                               [](int) { return QByteArray("x"); });
}

// The name of member i as Bench_ManyMemberZip stores it, with "/" as an address has it.
QString memberName(int i)
{
    std::mt19937 rng(kMembers);
    for (int k = 0; k < i; ++k)
        rng();
    return QStringLiteral("f%1/%2.txt").arg(rng() % 100000).arg(i);
}

struct Cost {
    double ms = 0;
    double mb = 0;
};

// The time and the peak resident memory work adds over what the process held before.
template <typename Work>
Cost measure(Work work)
{
    resetPeak();
    const int64_t baseKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    work();
    Cost cost;
    cost.ms = double(timer.nsecsElapsed()) / 1e6;
    cost.mb = double(statusKb("VmHWM:") - baseKb) / 1024.0;
    return cost;
}

bool listArchive(const QString &path)
{
    TMuZip_Zip reader;
    return reader.Open(path, QString(), true) && reader.listedCount() > 0;
}

bool openMember(const QString &path, const QString &member)
{
    TNodeMan tree;
    const bool resolved = tree.set(nullptr, path + u'\t' + member, -1);
    const bool extracted = QFile::exists(tree.getTempFile(nullptr));
    tree.clearTempFiles();
    return resolved && extracted;
}

void BM_OpenOneMember(benchmark::State &state)
{
    const QString path = archive();
    const QString member = memberName(kMembers / 2);
    Cost listed;
    Cost opened;
    for (auto _ : state) {
        const Cost l = measure([&] { benchmark::DoNotOptimize(listArchive(path)); });
        const Cost o = measure([&] {
            if (!openMember(path, member))
                state.SkipWithError("the member did not open");
        });
        listed.ms += l.ms;
        listed.mb = std::max(listed.mb, l.mb);
        opened.ms += o.ms;
        opened.mb = std::max(opened.mb, o.mb);
    }
    const auto n = double(state.iterations());
    state.counters["list_ms"] = listed.ms / n;
    state.counters["open_ms"] = opened.ms / n;
    state.counters["list_peak_mb"] = listed.mb;
    state.counters["open_peak_mb"] = opened.mb;
    state.counters["time_to_listing"] = opened.ms / listed.ms;
    state.counters["peak_to_listing"] = opened.mb / listed.mb;
}
BENCHMARK(BM_OpenOneMember)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenOneMemberOnce(benchmark::State &state)
{
    const QString path = archive();
    const QString member = memberName(kMembers / 2);
    for (auto _ : state) {
        if (!openMember(path, member))
            state.SkipWithError("the member did not open");
    }
}
BENCHMARK(BM_OpenOneMemberOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
