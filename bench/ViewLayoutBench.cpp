// A large document through the whole view: load, detect, decode, transform and lay out
// (TMuViewText::LoadFromFile), up to the first laid-out page; the same in a view shown
// offscreen through to its first paint; the layout pass alone over
// the decoded text; and glibc's iconv reading and converting the same file, side by
// side in the same run.
//
// Two 100 MB files of Korean prose (common syllables in words, sentences and lines of
// 20 to 80 characters) are written once into the temporary folder, in CP949 and in
// UTF-8. Each run also reports the peak resident memory it added per input byte
// (peak_bytes_per_byte), measured by resetting the kernel's high-water mark first.
//
//   build/release/bin/bench_ViewLayout [--benchmark_filter=...]
#include "bench/BenchIconv.h"
#include "bench/BenchProse.h"
#include "bench/BenchWidgets.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using BenchProse::files;

std::unique_ptr<TMuViewText> makeView()
{
    auto view = std::make_unique<TMuViewText>();
    view->resize(1024, 768);
    view->SetWordWrap(true);
    view->SetWordWrapMode(wtAll);
    return view;
}

void BM_ViewLoad(benchmark::State &state, bool utf8)
{
    const QString path = utf8 ? files().utf8 : files().cp949;
    const int64_t bytes = QFile(path).size();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = makeView();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        if (!view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1) || view->GetLineCount() == 0) {
            state.SkipWithError("load failed");
            break;
        }
        int len = 0;
        benchmark::DoNotOptimize(view->Line_GetData(view->GetPageRows() - 1, len));
        state.PauseTiming();
        state.counters["rows"] = view->GetLineCount();
        reportPeak(state, base, bytes);
        view.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_LayoutPass(benchmark::State &state)
{
    auto view = makeView();
    if (!view->LoadFromFile(TDocAddress::parse(files().utf8), ttAuto, -888, -1)) {
        state.SkipWithError("load failed");
        return;
    }
    const int64_t bytes = int64_t(view->GetTextSize()) * 2;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        view->Line_Calc(-1);
        state.PauseTiming();
        state.counters["rows"] = view->GetLineCount();
        reportPeak(state, base, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// A new view shown offscreen, as a new tab is: inside one update batch the document is
// loaded, then the view is shown and painted for the first time. Reports the view's
// work counters and the ratio of the mean time to the fastest of three iconv loads of
// the same file measured just before (ratio_to_iconv).
void BM_ViewFirstPaint(benchmark::State &state, bool utf8)
{
    const QString path = utf8 ? files().utf8 : files().cp949;
    const int64_t bytes = QFile(path).size();
    const double iconvSeconds = iconvLoadSeconds(path, utf8);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = makeView();
        // A window larger than the (offscreen) screen would be cut down to it when shown.
        view->resize(view->size().boundedTo(QGuiApplication::primaryScreen()->availableSize()));
        view->ResetCounts();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        view->beginUpdateBuf();
        const bool loaded = view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1);
        view->endUpdateBuf();
        view->show();
        const QImage shown = view->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
        state.PauseTiming();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!loaded || view->GetLineCount() == 0) {
            state.SkipWithError("load failed");
            break;
        }
        reportViewCounts(state, view->Counts());
        reportPeak(state, base, bytes);
        view.reset();
        state.ResumeTiming();
    }
    reportIconvRatio(state, total, iconvSeconds, bytes);
}

void BM_Iconv(benchmark::State &state, bool utf8)
{
    runIconvLoad(state, utf8 ? files().utf8 : files().cp949, utf8);
}

BENCHMARK_CAPTURE(BM_ViewLoad, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Iconv, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ViewLoad, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Iconv, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ViewFirstPaint, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
