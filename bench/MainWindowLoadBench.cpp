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
// BM_MainWindowResponse opens the same document while a timer of the window's thread
// ticks every 20 ms and asks for a repaint: the longest gap between two ticks, the
// paints the window made and whether the status bar showed the load's progress tell
// whether the window went on answering. BM_MainWindowCancel presses Esc 300 ms into
// the load and reports how long the stop took and whether anything was left behind.
//
//   build/release/bin/bench_MainWindowLoad [--benchmark_filter=...]
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/LoadWait.h"
#include "app/StatusBar.h"
#include "bench/BenchIconv.h"
#include "bench/BenchProse.h"
#include "bench/BenchWidgets.h"
#include "core/MuThreadTimer.h"
#include "platform/TempFolder.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

// The program's settings, as the program entry makes them; they outlive every window.
TMuSettings &settings()
{
    static auto *made = new TMuSettings(g_Option);
    return *made;
}

// The window shown and started, with no document: the state a user opens a file from.
std::unique_ptr<TMarlune> startedWindow()
{
    auto window = std::make_unique<TMarlune>(settings());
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

// Counts the paint events of a window's widgets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// What the window's thread did while an open ran.
struct OpenWatch {
    bool opened = false;
    double seconds = 0;
    qint64 longestGapMs = 0;
    int ticks = 0;
    int paints = 0;
    bool progressShown = false;
    qint64 escAtMs = -1;
};

// Opens path in the window while a 20 ms timer ticks and asks for a repaint; escAfterMs
// >= 0 presses Esc that long into the load.
OpenWatch openWatched(TMarlune &window, const QString &path, qint64 escAfterMs)
{
    OpenWatch watch;
    PaintCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        watch.longestGapMs = std::max(watch.longestGapMs, now - last);
        last = now;
        ++watch.ticks;
        window.update();
        if (window.StatusBar->lblStatus_Progress->isVisible())
            watch.progressShown = true;
        if (escAfterMs >= 0 && watch.escAtMs < 0 && now >= escAfterMs && TLoadWait::IsRunning()) {
            watch.escAtMs = now;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window.State().CurView(), &press);
        }
    });
    timer.start();
    watch.opened = window.OpenFile(path);
    watch.seconds = double(clock.elapsed()) / 1000.0;
    watch.longestGapMs = std::max(watch.longestGapMs, clock.elapsed() - last);
    timer.stop();
    QApplication::instance()->removeEventFilter(&counter);
    watch.paints = counter.paints;
    return watch;
}

void BM_MainWindowResponse(benchmark::State &state)
{
    const QString path = BenchProse::files().cp949;
    const int64_t bytes = QFile(path).size();
    const double iconvSeconds = iconvLoadSeconds(path, false);
    double total = 0;
    qint64 longestGap = 0;
    int paints = 0;
    bool progress = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        state.ResumeTiming();
        const OpenWatch watch = openWatched(*window, path, -1);
        state.PauseTiming();
        if (!watch.opened) {
            state.SkipWithError("open failed");
            break;
        }
        total += watch.seconds;
        longestGap = std::max(longestGap, watch.longestGapMs);
        paints += watch.paints;
        progress = progress && watch.progressShown;
        window.reset();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longestGap);
    state.counters["paints_per_open"] =
        state.iterations() > 0 ? double(paints) / double(state.iterations()) : 0;
    state.counters["progress_shown"] = progress ? 1 : 0;
    reportIconvRatio(state, total, iconvSeconds, bytes);
}

void BM_MainWindowCancel(benchmark::State &state)
{
    const QString path = BenchProse::files().cp949;
    const QString temp = TempFolder::path();
    const auto listing = [&] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    double stopSeconds = 0;
    qint64 longestGap = 0;
    bool clean = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        const QStringList before = listing();
        state.ResumeTiming();
        const OpenWatch watch = openWatched(*window, path, 300);
        state.PauseTiming();
        if (watch.escAtMs < 0) {
            state.SkipWithError("the load ended before Esc");
            break;
        }
        stopSeconds += watch.seconds - double(watch.escAtMs) / 1000.0;
        longestGap = std::max(longestGap, watch.longestGapMs);
        clean = clean && !watch.opened && window->DocTabs().TabCount() == 0 && listing() == before;
        window.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        state.counters["esc_to_stop_ms"] = 1000.0 * stopSeconds / double(state.iterations());
    state.counters["longest_gap_ms"] = double(longestGap);
    state.counters["nothing_left"] = clean ? 1 : 0;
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
BENCHMARK(BM_MainWindowResponse)
    ->Name("BM_MainWindowResponse/cp949")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_MainWindowCancel)
    ->Name("BM_MainWindowCancel/cp949")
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
