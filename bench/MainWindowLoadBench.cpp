// A 100 MB CP949 document opened in a new tab of the main window, the way the open
// commands do it (TMarlune::Open through the tab code: a new view with the default
// view's settings, the load, titles and lists), through to the window's first paint;
// glibc's iconv reading and converting the same file in the same run is the baseline.
//
// Each run reports the work counters of the document's view, the peak resident memory
// added per input byte and ratio_to_iconv: the mean time divided by the fastest of three
// iconv loads measured just before. The window keeps its settings and lists in a
// private folder made for the run; the document is the load benchmarks' shared prose
// file in the temporary folder.
//
// BM_MainWindowFirstPage times the first painted page of 25, 100 and 400 MB documents;
// BM_MainWindowEscAt presses Esc at 10, 50 and 90% of a load and in its layout step;
// BM_TextJobMemory loads a CP949 text of state.range(0) MB and runs one text job on it in
// the window: F2 once, F2 20 times 33 ms apart, or a re-flow in each mode. It reports
// the peak resident memory over the loaded state (peak_mb, VmHWM less the resident size
// once loaded and trimmed) and what stays once the job ended (kept_mb), and as ratios of
// the same run: loaded_ratio (peak over the loaded state's size), keys_ratio (20 x F2
// over one reading of the text in the encoding the 20 keys end at, one_mb: encodings
// differ in the size of their text) and reflow_ratio (the re-flow's peak in the window over the peak of
// TextArrange_Run alone on the same text, what the re-flow needs by itself). Goals:
// keys_ratio at most 1.1, reflow_ratio at most 1.25. Run the 1 GB rows one at a time,
// under a memory limit (ulimit -v 14000000).
// Measured (Release, shared 8-core machine), peak over the loaded state:
//   100 MB (loaded 184-212 MB): one F2 126 MB; 20 x F2 304 MB, one reading to the same
//   encoding 304 MB (keys_ratio 1.00); re-flow by paragraph 137 MB, fixed width 126 MB,
//   blank lines 133 MB against 118-120 MB alone (reflow_ratio 1.07-1.16), 7-15 MB kept
//   after it (the re-flowed text is the document's only copy).
//   1 GB (loaded 1.32-1.37 GB): one F2 1.29 GB; 20 x F2 3.07 GB, one reading to the
//   same encoding 3.07 GB (keys_ratio 1.00); re-flow by paragraph 1.36 GB against
//   1.21 GB alone (reflow_ratio 1.12), 56 MB kept after it.
//
// BM_HandOverMemory compares the memory of tabs handed over one by one with the same
// documents on one command line.
//
// BM_MainWindowEncodingKeysDuringLoad presses F2 once and 100 times on the first page
// of a 40 MB load: the CPU spent after the load's end, the many presses against the one.
// BM_MainWindowEncodingKeysAfterLoad presses F2 once and 20 times on the loaded document,
// as fast as the window's events allow and 33 ms apart as a held key repeats.
//
// BM_ZipWindowMemory opens an archive of 100,000 small members in the window (its first
// member shown, the archive listed) and reports the peak resident memory that adds.
//
// BM_MainWindowResponse opens the same document while a timer of the window's thread
// ticks every 20 ms and asks for a repaint: the longest gap between two ticks, the
// paints the window made and whether the status bar showed the load's progress tell
// whether the window went on answering. BM_MainWindowCancel presses Esc 300 ms into
// the load and reports how long the stop took and whether anything was left behind.
//
//   build/release/bin/bench_MainWindowLoad [--benchmark_filter=...]
#include "app/CommandTable.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/TextArrangeCommands.h"
#include "app/WholeTextWait.h"
#include "bench/BenchIconv.h"
#include "bench/BenchMemory.h"
#include "bench/BenchProse.h"
#include "bench/BenchWidgets.h"
#include "bench/BenchZip.h"
#include "core/MuThreadTimer.h"
#include "core/TextArrange.h"
#include "forms/Form_Text_Arrange.h"
#include "platform/TempFolder.h"
#include "services/Instance.h"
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
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <zip.h>

namespace {

// What the program runs with, as the program entry makes it; it outlives every window.
TAppContext &context()
{
    static auto *made = new TAppContext;
    return *made;
}

// The window shown and started, with no document: the state a user opens a file from.
std::unique_ptr<TMarlune> startedWindow()
{
    auto window = std::make_unique<TMarlune>(context());
    window->resize(1024, 768);
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (window->smStart->Enabled() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return window;
}

// Whether a tab's text is re-flowed or read again on another thread.
bool textJobsRunning(TMarlune &window)
{
    for (int i = 0; i < window.DocTabs().TabCount(); ++i) {
        if (const TMuViewText *view = window.DocTabs().TabView(i); view && view->TextJobRunning())
            return true;
    }
    return false;
}

// Lets the window's events run until its loads, its text jobs and the requests kept
// meanwhile are over.
void waitForLoads(TMarlune &window)
{
    while (window.DocTabs().Loading() || textJobsRunning(window))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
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
        bool opened = window->Open(TOpenRequest::of(path));
        waitForLoads(*window);
        opened = opened && window->DocTabs().TabCount() > 0;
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
        if (escAfterMs >= 0 && watch.escAtMs < 0 && now >= escAfterMs && window.DocTabs().LoadRunning()) {
            watch.escAtMs = now;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window.State().CurView(), &press);
        }
    });
    timer.start();
    watch.opened = window.Open(TOpenRequest::of(path));
    waitForLoads(window);
    watch.opened = watch.opened && window.DocTabs().TabCount() > 0;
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

// Notes the first paint of the window's current view while it holds text.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(TMarlune &window) : m_window(window) {}
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            TMuViewText *view = m_window.State().CurView();
            if (view && watched == view->viewport() && view->GetLineCount() > 0)
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMarlune &m_window;
};

// Seconds from the open to the first painted page and to the end of the load.
struct PageTimes {
    double firstPage = 0;
    double whole = 0;
    bool ok = false;
};

PageTimes openToFirstPage(TMarlune &window, const QString &path)
{
    PageTimes times;
    FirstPaintWatch watch(window);
    QApplication::instance()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    const bool taken = window.Open(TOpenRequest::of(path));
    while (taken && !watch.painted && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    times.firstPage = double(clock.nsecsElapsed()) / 1e9;
    waitForLoads(window);
    times.whole = double(clock.nsecsElapsed()) / 1e9;
    QApplication::instance()->removeEventFilter(&watch);
    times.ok = taken && watch.painted && window.DocTabs().TabCount() > 0;
    return times;
}

// The first painted page of a CP949 document of state.range(0) MB, as a ratio to
// iconv reading and converting the whole file; the 400 MB run also reports its first
// page as a ratio to the 25 MB run's.
void BM_MainWindowFirstPage(benchmark::State &state)
{
    static std::map<int, double> firstPageBySize;
    const int megabytes = int(state.range(0));
    const QString path = BenchProse::cp949Sized(megabytes);
    const int64_t bytes = QFile(path).size();
    const double iconvSeconds = iconvLoadSeconds(path, false, megabytes > 100 ? 1 : 3);
    double firstPage = 0;
    double whole = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        const PageTimes times = openToFirstPage(*window, path);
        state.PauseTiming();
        if (!times.ok) {
            state.SkipWithError("open failed");
            break;
        }
        firstPage += times.firstPage;
        whole += times.whole;
        reportPeak(state, base, bytes);
        window.reset();
        state.ResumeTiming();
    }
    const double n = std::max<double>(1, double(state.iterations()));
    firstPageBySize[megabytes] = firstPage / n;
    state.counters["first_page_ms"] = 1000.0 * firstPage / n;
    state.counters["whole_load_ms"] = 1000.0 * whole / n;
    if (iconvSeconds > 0) {
        state.counters["first_page_to_iconv"] = firstPage / n / iconvSeconds;
        state.counters["whole_load_to_iconv"] = whole / n / iconvSeconds;
    }
    if (firstPageBySize.count(25) && megabytes != 25)
        state.counters["first_page_to_25mb"] = firstPage / n / firstPageBySize[25];
}

// Esc at a point of a 100 MB CP949 load: at state.range(0) percent of an uncancelled
// load's time, or (range 0 = -1) once the layout step begins. Reports the time from the
// key to the stopped load and whether it left a tab, a message or a file.
void BM_MainWindowEscAt(benchmark::State &state)
{
    static double wholeSeconds = 0;
    const QString path = BenchProse::files().cp949;
    const int percent = int(state.range(0));
    // The quickest of two whole loads: on a busy machine a slow one would put 90% past
    // the end of the loads measured after it.
    if (wholeSeconds == 0) {
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<TMarlune> window = startedWindow();
            const double whole = openToFirstPage(*window, path).whole;
            wholeSeconds = i == 0 ? whole : std::min(wholeSeconds, whole);
        }
    }
    const QString temp = TempFolder::path();
    const auto listing = [&] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    double stopSeconds = 0;
    double worst = 0;
    bool clean = true;
    int stopped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        const QStringList before = listing();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->Open(TOpenRequest::of(path));
        const qint64 escAtNs = qint64(wholeSeconds * 1e9 * std::max(percent, 0) / 100.0);
        qint64 pressedNs = -1;
        while (window->DocTabs().LoadRunning()) {
            TMuViewText *view = window->State().CurView();
            const bool due =
                percent >= 0 ? clock.nsecsElapsed() >= escAtNs : view->LoadStep() == TMuLoadStep::Layout;
            if (pressedNs < 0 && due) {
                pressedNs = clock.nsecsElapsed();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(view, &press);
            }
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double took = double(clock.nsecsElapsed() - pressedNs) / 1e9;
        state.PauseTiming();
        waitForLoads(*window);
        if (pressedNs >= 0) {
            ++stopped;
            stopSeconds += took;
            worst = std::max(worst, took);
            clean = clean && window->DocTabs().TabCount() == 0;
        }
        window.reset();
        // The stopped worker ends alone; what it wrote goes with it.
        QElapsedTimer settle;
        settle.start();
        while (listing() != before && settle.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        clean = clean && listing() == before;
        state.ResumeTiming();
    }
    if (stopped == 0) {
        state.SkipWithError("the load ended before Esc");
        return;
    }
    state.counters["esc_to_stop_ms"] = 1000.0 * stopSeconds / stopped;
    state.counters["worst_esc_to_stop_ms"] = 1000.0 * worst;
    state.counters["stopped_runs"] = stopped;
    state.counters["nothing_left"] = clean ? 1 : 0;
}

// The CPU time of the whole process (every thread), in seconds.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Lets the window's events run until its loads and the commands kept for them are over.
void waitForKeptCommands(TMarlune &window)
{
    waitForLoads(window);
    while (window.WholeTextWait().Waiting() > 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Runs the window's events asleep between them, as its own event loop does, until done:
// the CPU counted meanwhile is the program's work, not the wait's. The tick wakes it now
// and then in case done changes without an event.
void sleepUntil(const std::function<bool()> &done)
{
    QTimer tick;
    tick.start(20);
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the window's events for ms, asleep between them; 0: once, what is posted now.
void sleepFor(int ms)
{
    if (ms <= 0) {
        QApplication::processEvents();
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(ms);
    sleepUntil([&elapsed, ms] { return elapsed.elapsed() >= ms; });
}

// F2 pressed state.range(0) times on the first page of a 40 MB CP949 load: the CPU the
// process spends from the end of the load until the keys are done, as a ratio to one F2
// pressed the same way (the run with range 1) and to one F2 on the loaded document.
void BM_MainWindowEncodingKeysDuringLoad(benchmark::State &state)
{
    static double oneKeyAfterLoad = 0;
    static std::map<int, double> byPresses;
    const int presses = int(state.range(0));
    const QString path = BenchProse::cp949Sized(40);
    if (oneKeyAfterLoad == 0) {
        std::unique_ptr<TMarlune> window = startedWindow();
        window->Open(TOpenRequest::of(path));
        waitForLoads(*window);
        const double start = cpuSeconds();
        window->Commands().Run("actChangeHangul");
        waitForKeptCommands(*window);
        oneKeyAfterLoad = cpuSeconds() - start;
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        window->Open(TOpenRequest::of(path));
        TMuViewText *view = window->State().CurView();
        while (view->IsLoading() && !view->ShowsFirstPage())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!view->IsLoading()) {
            state.SkipWithError("the load ended before its first page");
            break;
        }
        double loadEnded = -1;
        QObject::connect(view, &TMuViewText::LoadFinished, view, [&loadEnded] { loadEnded = cpuSeconds(); });
        for (int i = 0; i < presses; ++i)
            window->Commands().Run("actChangeHangul");
        state.ResumeTiming();
        waitForKeptCommands(*window);
        state.PauseTiming();
        total += cpuSeconds() - loadEnded;
        window.reset();
        state.ResumeTiming();
    }
    const double mean = total / std::max<double>(1, double(state.iterations()));
    byPresses[presses] = mean;
    state.counters["cpu_after_load_ms"] = 1000.0 * mean;
    state.counters["one_key_after_load_ms"] = 1000.0 * oneKeyAfterLoad;
    if (byPresses.count(1) && byPresses[1] > 0)
        state.counters["ratio_to_one_key_during_load"] = mean / byPresses[1];
    if (oneKeyAfterLoad > 0)
        state.counters["ratio_to_one_key_after_load"] = mean / oneKeyAfterLoad;
}

// F2 pressed state.range(0) times on a loaded 40 MB CP949 document: the CPU the process
// spends from the first key until the text is read and laid out, as a ratio to one F2
// (the run with range 1). state.range(1) is the gap between presses in ms: 0 presses them
// as fast as the window's events allow, 33 as a held key repeats. The keys after the first
// fold into one reading. Each figure is the least of the iterations, the ratio of least to least.
void BM_MainWindowEncodingKeysAfterLoad(benchmark::State &state)
{
    static std::map<std::pair<int, int>, double> byPresses;
    const int presses = int(state.range(0));
    const int gapMs = int(state.range(1));
    const QString path = BenchProse::cp949Sized(40);
    double least = 0;
    double wall = 0;
    int jobs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMarlune> window = startedWindow();
        window->Open(TOpenRequest::of(path));
        waitForKeptCommands(*window);
        TMuViewText *view = window->State().CurView();
        view->ResetCounts();
        state.ResumeTiming();
        QElapsedTimer elapsed;
        elapsed.start();
        const double start = cpuSeconds();
        for (int i = 0; i < presses; ++i) {
            window->Commands().Run("actChangeHangul");
            sleepFor(gapMs);
        }
        sleepUntil([&window] {
            return !window->DocTabs().Loading() && !textJobsRunning(*window) &&
                   window->WholeTextWait().Waiting() == 0;
        });
        const double spent = cpuSeconds() - start;
        least = least == 0 ? spent : std::min(least, spent);
        wall = double(elapsed.elapsed());
        jobs = view->Counts().textJobs;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    byPresses[{presses, gapMs}] = least;
    state.counters["cpu_ms"] = 1000.0 * least;
    state.counters["last_wall_ms"] = wall;
    state.counters["jobs_launched"] = jobs;
    if (const auto one = byPresses.find({1, gapMs}); one != byPresses.end() && one->second > 0)
        state.counters["ratio_to_one_key"] = least / one->second;
}

enum TTextJobWhat : int { kOneKey, kTwentyKeys, kReflowParagraph, kReflowFixedWidth, kReflowInsertLine };

// The peak of the re-flow alone, on a copy of the text made before the count starts.
double reflowAlonePeakMb(const QString &text, TTextArrangeMode mode)
{
    TTextArrangeOptions options;
    options.mode = mode;
    resetPeak();
    const int64_t baseKb = statusKb("VmRSS:");
    {
        const std::optional<QString> result = TextArrange_Run(text, options);
        benchmark::DoNotOptimize(result);
    }
    return double(statusKb("VmHWM:") - baseKb) / 1024.0;
}

void BM_TextJobMemory(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    const auto what = TTextJobWhat(state.range(1));
    const QString path = BenchProse::cp949Sized(megabytes);
    double peakMb = 0, keptMb = 0, loadedMb = 0, aloneMb = 0, oneMb = 0;
    // One job from the loaded state; the peak over it.
    const auto measureOne = [&path](const std::function<void(TMarlune &, TMuViewText &)> &run, double &kept) {
        std::unique_ptr<TMarlune> window = startedWindow();
        window->Open(TOpenRequest::of(path));
        waitForKeptCommands(*window);
        TMuViewText *view = window->State().CurView();
        resetPeak();
        const int64_t baseKb = statusKb("VmRSS:");
        run(*window, *view);
        sleepUntil([&window] {
            return !window->DocTabs().Loading() && !textJobsRunning(*window) &&
                   window->WholeTextWait().Waiting() == 0;
        });
        // What the job freed goes back on a worker: wait for it to settle.
        sleepFor(300);
        kept = double(statusKb("VmRSS:") - baseKb) / 1024.0;
        return double(statusKb("VmHWM:") - baseKb) / 1024.0;
    };
    for (auto _ : state) {
        std::unique_ptr<TMarlune> window = startedWindow();
        window->Open(TOpenRequest::of(path));
        waitForKeptCommands(*window);
        TMuViewText *view = window->State().CurView();
        if (!view || view->GetTextSize() == 0) {
            state.SkipWithError("load failed");
            return;
        }
        const int mode = what == kReflowFixedWidth   ? TfrmTextArrange::tmFixedWidth
                         : what == kReflowInsertLine ? TfrmTextArrange::tmInsertLine
                                                     : TfrmTextArrange::tmParagraph;
        if (what >= kReflowParagraph) {
            const TTextArrangeMode alone = what == kReflowFixedWidth   ? TTextArrangeMode::FixedWidth
                                           : what == kReflowInsertLine ? TTextArrangeMode::InsertLine
                                                                       : TTextArrangeMode::Paragraph;
            aloneMb = reflowAlonePeakMb(view->GetText(), alone);
        }
        resetPeak();
        const int64_t baseKb = statusKb("VmRSS:");
        loadedMb = double(baseKb) / 1024.0;
        if (what >= kReflowParagraph) {
            window->TextArrangeCommands().Arrange(mode, 1, false);
        } else {
            for (int i = 0, presses = what == kOneKey ? 1 : 20; i < presses; ++i) {
                window->Commands().Run("actChangeHangul");
                sleepFor(what == kOneKey ? 0 : 33);
            }
        }
        sleepUntil([&window] {
            return !window->DocTabs().Loading() && !textJobsRunning(*window) &&
                   window->WholeTextWait().Waiting() == 0;
        });
        // What the job freed goes back on a worker: wait for it to settle.
        sleepFor(300);
        peakMb = double(statusKb("VmHWM:") - baseKb) / 1024.0;
        keptMb = double(statusKb("VmRSS:") - baseKb) / 1024.0;
        const TMuEncodeType reached = view->GetEncodeType();
        window.reset();
        if (what == kTwentyKeys) {
            double kept = 0;
            oneMb = measureOne([reached](TMarlune &, TMuViewText &v) { v.SetEncodeType(reached); }, kept);
        }
    }
    state.counters["peak_mb"] = peakMb;
    state.counters["kept_mb"] = keptMb;
    state.counters["loaded_mb"] = loadedMb;
    state.counters["loaded_ratio"] = loadedMb > 0 ? peakMb / loadedMb : 0;
    if (what == kTwentyKeys) {
        state.counters["one_mb"] = oneMb;
        state.counters["keys_ratio"] = oneMb > 0 ? peakMb / oneMb : 0;
    }
    if (what >= kReflowParagraph) {
        state.counters["alone_mb"] = aloneMb;
        state.counters["reflow_ratio"] = aloneMb > 0 ? peakMb / aloneMb : 0;
    }
}

// Fifty 2 MB documents, opened one by one as a second start hands each over, against the
// same documents given on one command line: resident memory added per tab, and the ratio.
void BM_HandOverMemory(benchmark::State &state)
{
    constexpr int kDocuments = 50;
    QTemporaryDir folder;
    QStringList files;
    {
        QFile source(BenchProse::files().cp949);
        source.open(QIODevice::ReadOnly);
        const QByteArray block = source.read(qint64(2) << 20);
        for (int i = 0; i < kDocuments; ++i) {
            files.append(folder.path() + QStringLiteral("/doc%1.txt").arg(i, 2, 10, QLatin1Char('0')));
            QFile out(files.last());
            out.open(QIODevice::WriteOnly);
            out.write(block);
        }
    }
    double handOverPerTab = 0;
    double commandLinePerTab = 0;
    for (auto _ : state) {
        {
            std::unique_ptr<TMarlune> window = startedWindow();
            malloc_trim(0);
            const int64_t base = statusKb("VmRSS:");
            Instance_Create(QStringLiteral("bench-handover"));
            Instance_OpenFile();
            for (const QString &file : files) {
                Instance_SaveFile(file);
                bool handled = false;
                window->AppMessage(UM_OPENFILE, 1, 0, handled);
                waitForLoads(*window);
                QApplication::processEvents();
            }
            malloc_trim(0);
            handOverPerTab += double(statusKb("VmRSS:") - base) * 1024.0 / kDocuments;
            if (window->DocTabs().TabCount() != kDocuments)
                state.SkipWithError("a handed-over document did not open");
            Instance_Free();
        }
        {
            malloc_trim(0);
            const int64_t base = statusKb("VmRSS:");
            auto window = std::make_unique<TMarlune>(context(), files);
            window->resize(1024, 768);
            window->show();
            QElapsedTimer waited;
            waited.start();
            while ((window->smStart->Enabled() || window->DocTabs().TabCount() < kDocuments ||
                    window->DocTabs().Loading()) &&
                   waited.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            malloc_trim(0);
            commandLinePerTab += double(statusKb("VmRSS:") - base) * 1024.0 / kDocuments;
            if (window->DocTabs().TabCount() != kDocuments)
                state.SkipWithError("a document of the command line did not open");
        }
    }
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["handover_mb_per_tab"] = handOverPerTab / n / double(1 << 20);
    state.counters["command_line_mb_per_tab"] = commandLinePerTab / n / double(1 << 20);
    if (commandLinePerTab > 0)
        state.counters["handover_to_command_line"] = handOverPerTab / commandLinePerTab;
}

// Fifty 2 MB CP949 documents written once for the command-line benches.
const QStringList &commandLineDocuments()
{
    static const QStringList files = [] {
        constexpr int kDocuments = 50;
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-commandline");
        QDir().mkpath(dir);
        QFile source(BenchProse::files().cp949);
        source.open(QIODevice::ReadOnly);
        const QByteArray block = source.read(qint64(2) << 20);
        QStringList made;
        for (int i = 0; i < kDocuments; ++i) {
            made.append(dir + QStringLiteral("/doc%1.txt").arg(i, 2, 10, QLatin1Char('0')));
            if (QFile(made.last()).size() == block.size())
                continue;
            QFile out(made.last());
            out.open(QIODevice::WriteOnly);
            out.write(block);
        }
        return made;
    }();
    return files;
}

// CPU seconds of the calling thread.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of the whole process.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The fifty documents given on one command line, from the window's making to the last
// tab loaded, while a 20 ms timer of the window's thread ticks: longest_gap_ms is the
// longest the window left a key waiting. The baseline, measured in the same run, is
// iconv reading and converting the same fifty files; window_thread_share is the part of
// the process's CPU time spent on the window's thread.
void BM_CommandLineOpen(benchmark::State &state)
{
    const QStringList &files = commandLineDocuments();
    double iconvSeconds = 0;
    int64_t bytes = 0;
    for (const QString &file : files) {
        iconvSeconds += iconvLoadSeconds(file, false);
        bytes += QFile(file).size();
    }
    double total = 0;
    double windowCpu = 0;
    double processCpu = 0;
    qint64 longestGap = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double windowStart = threadCpuSeconds();
        const double processStart = processCpuSeconds();
        qint64 last = 0;
        qint64 gap = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            gap = std::max(gap, now - last);
            last = now;
        });
        auto window = std::make_unique<TMarlune>(context(), files);
        window->resize(1024, 768);
        window->show();
        // Keys reach a window once it shows.
        last = clock.elapsed();
        ticker.start();
        // Waits for events rather than polling, so that the window's thread spends only
        // what the window itself does (the ticker wakes it at least every 20 ms).
        while ((window->smStart->Enabled() || window->DocTabs().TabCount() < files.size() ||
                window->DocTabs().Loading()) &&
               clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        const double took = double(clock.nsecsElapsed()) / 1e9;
        gap = std::max(gap, clock.elapsed() - last);
        ticker.stop();
        windowCpu += threadCpuSeconds() - windowStart;
        processCpu += processCpuSeconds() - processStart;
        if (window->DocTabs().TabCount() != files.size()) {
            state.SkipWithError("a document of the command line did not open");
            break;
        }
        state.PauseTiming();
        total += took;
        longestGap = std::max(longestGap, gap);
        window.reset();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longestGap);
    if (processCpu > 0)
        state.counters["window_thread_share"] = windowCpu / processCpu;
    reportIconvRatio(state, total, iconvSeconds, bytes);
}

QString manyMemberArchive(int members)
{
    return Bench_ManyMemberZip(QStringLiteral("marlune-bench-window-%1.zip").arg(members), members,
                               [](int i) { return QStringLiteral("member %1\n").arg(i).toUtf8(); });
}

void BM_ZipWindowMemory(benchmark::State &state)
{
    const int members = int(state.range(0));
    const QString path = manyMemberArchive(members);
    double peak = 0;
    double kept = 0;
    for (auto _ : state) {
        std::unique_ptr<TMarlune> window = startedWindow();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        const bool opened = window->Open(TOpenRequest::of(path));
        waitForLoads(*window);
        QApplication::processEvents();
        if (!opened || window->DocTabs().TabCount() == 0 || window->State().CurView()->GetLineCount() == 0) {
            state.SkipWithError("the archive did not open");
            break;
        }
        peak = std::max(peak, double(statusKb("VmHWM:") - base) * 1024.0);
        malloc_trim(0);
        kept = std::max(kept, double(statusKb("VmRSS:") - base) * 1024.0);
    }
    state.counters["peak_mb"] = peak / double(1 << 20);
    state.counters["kept_mb"] = kept / double(1 << 20);
    state.counters["peak_bytes_per_member"] = peak / members;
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
BENCHMARK(BM_MainWindowFirstPage)
    ->Name("BM_MainWindowFirstPage/cp949_mb")
    ->Unit(benchmark::kMillisecond)
    ->Arg(25)
    ->Arg(100)
    ->Iterations(3);
BENCHMARK(BM_MainWindowFirstPage)
    ->Name("BM_MainWindowFirstPage/cp949_mb")
    ->Unit(benchmark::kMillisecond)
    ->Arg(400)
    ->Iterations(1);
BENCHMARK(BM_MainWindowEscAt)
    ->Name("BM_MainWindowEscAt/percent")
    ->Unit(benchmark::kMillisecond)
    ->Arg(10)
    ->Arg(50)
    ->Arg(90)
    ->Arg(-1)
    ->Iterations(3);
BENCHMARK(BM_MainWindowEncodingKeysDuringLoad)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_MainWindowEncodingKeysAfterLoad)
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({1, 33})
    ->Args({20, 33})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TextJobMemory)
    ->ArgsProduct({{100, 1024}, {kOneKey, kTwentyKeys, kReflowParagraph, kReflowFixedWidth, kReflowInsertLine}})
    ->ArgNames({"mb", "job"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HandOverMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CommandLineOpen)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZipWindowMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
