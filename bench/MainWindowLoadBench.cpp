// A 100 MB CP949 document opened in a new tab of the main window, the way the open
// commands do it (TMarlune::OpenFile through the tab code: a new view with the default
// view's settings, the load, titles and lists), through to the window's first paint;
// glibc's iconv reading and converting the same file in the same run is the baseline.
//
// Each run reports the work counters of the document's view, the peak resident memory
// added per input byte and ratio_to_iconv: the mean time divided by the fastest of three
// iconv loads measured just before. The window keeps its settings and lists in a
// private folder made for the run; the document is the load benchmarks' shared prose
// file in the temporary folder.
//
//   build/release/bin/bench_MainWindowLoad [--benchmark_filter=...]
#include "app/Form_Main.h"
#include "bench/BenchIconv.h"
#include "bench/BenchProse.h"
#include "bench/BenchWidgets.h"
#include "core/MuThreadTimer.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

// The window shown and started, with no document: the state a user opens a file from.
std::unique_ptr<TMarlune> startedWindow()
{
    auto window = std::make_unique<TMarlune>();
    window->resize(1024, 768);
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (window->smStart->Enabled() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return window;
}

void BM_MainWindowFirstPaint(benchmark::State &state)
{
    const QString path = BenchProse::files().cp949;
    const int64_t bytes = QFile(path).size();
    const double iconvSeconds = iconvLoadSeconds(path, false);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const bool opened = window->OpenFile(path);
        const QImage shown = window->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
        state.PauseTiming();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        TMuViewText *view = window->State().CurView();
        if (!opened || view == window->State().ViewDef() || view->GetLineCount() == 0) {
            state.SkipWithError("open failed");
            break;
        }
        QApplication::processEvents(); // whatever the open left for later is counted too
        reportViewCounts(state, view->Counts());
        reportPeak(state, base, bytes);
        window.reset();
        state.ResumeTiming();
    }
    reportIconvRatio(state, total, iconvSeconds, bytes);
}

void BM_Iconv(benchmark::State &state)
{
    runIconvLoad(state, BenchProse::files().cp949, false);
}

BENCHMARK(BM_Iconv)->Name("BM_Iconv/cp949")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MainWindowFirstPaint)
    ->Name("BM_MainWindowFirstPaint/cp949")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The window's settings, lists and single-instance files go to a folder of this run.
void usePrivateFolders(const QString &root)
{
    for (const char *name :
         {"MARLUNE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    usePrivateFolders(root.path());
    return runWidgetBenchmarks(argc, argv,
                               [] { QApplication::setApplicationName(QStringLiteral("Marlune")); });
}
