// Listing and sorting a folder of 20,000 files in the open dialog's file panel, against
// a plain QDir listing of the same folder sorted by name (stat of every entry included)
// measured in the same run. The folder is built at start in a temporary folder.
#include "forms/Frame_FilePanel.h"
#include "services/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

constexpr int kFiles = 20000;

QString g_folder;

void buildFolder(const QString &folder)
{
    std::mt19937 rng(7);
    for (int k = 0; k < kFiles; ++k) {
        // Names in no particular order, sizes spread, a few folders among them.
        const QString name = QStringLiteral("%1/Doc %2 %3.txt").arg(folder).arg(rng() % 100000).arg(k);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.resize(qint64(rng() % 50000));
    }
    for (int k = 0; k < 50; ++k)
        QDir(folder).mkdir(QStringLiteral("folder%1").arg(k));
}

void BM_QDirListingBaseline(benchmark::State &state)
{
    for (auto _ : state) {
        const QFileInfoList list =
            QDir(g_folder).entryInfoList(QDir::AllEntries | QDir::NoDot, QDir::Name | QDir::DirsFirst);
        qint64 total = 0;
        for (const QFileInfo &info : list)
            total += info.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_QDirListingBaseline)->Unit(benchmark::kMillisecond);

void BM_FilePanelListAndSort(benchmark::State &state)
{
    TfraFile panel;
    panel.SetSources(nullptr, TAppPaths::OpenFilter());
    panel.resize(700, 500);
    panel.m_nSortColumn = int(state.range(0));
    for (auto _ : state) {
        panel.OpenFolder(g_folder, 0);
        benchmark::DoNotOptimize(panel.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// Sorted by name, extension, size and date.
BENCHMARK(BM_FilePanelListAndSort)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FilePanelResort(benchmark::State &state)
{
    TfraFile panel;
    panel.SetSources(nullptr, TAppPaths::OpenFilter());
    panel.resize(700, 500);
    panel.OpenFolder(g_folder, 0);
    for (auto _ : state) {
        panel.headFileSectionClick(2); // the list read once, sorted again
        benchmark::DoNotOptimize(panel.RowCount());
    }
}
BENCHMARK(BM_FilePanelResort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_folder = dir.path();
    buildFolder(g_folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
