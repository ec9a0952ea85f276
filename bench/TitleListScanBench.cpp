// The title scan over a large bulletin-board capture, side by side with the text
// model's load of the same file, which every scan follows in the program.
//
// A 100 MB capture in CP949 is written once into the temporary folder: board
// posts with "[번 호]" / "[제 목]" / "[올린이]" headers, file-library entries and
// mails between bodies of Hangul prose. The rules are the shipped defaults
// (marlune.lst.def beside the executable). Two scans run: as the title-list
// window does it (stopping at 5,000 titles) and over the whole text without a
// cap, the cost of classifying every line. Each scan reports its time as a ratio
// to the load measured before it in the same run (ratio_to_load).
//
// BM_TitleListWholePath times the window's whole path on the same capture: the title
// list's key pressed in the view of the opened document, to the list shown and filled,
// as a ratio to the scan alone (window_5000, measured before it), with the peak resident
// memory it adds.
//
//   build/release/bin/bench_TitleListScan
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/TitleListCommands.h"
#include "bench/BenchMemory.h"
#include "bench/BenchWidgets.h"
#include "forms/Form_ListTitle.h"
#include "services/AppContext.h"
#include "services/MuWindowState.h"
#include "services/TitleListRules.h"
#include "services/TitleListScan.h"
#include "view/MuTextModel.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <climits>
#include <filesystem>
#include <iconv.h>
#include <random>
#include <string>

namespace {

constexpr size_t kFileBytes = 100u << 20;

// Seconds per load, measured by the baseline in this run, and per scan as the window does it.
double g_loadSeconds = 0;
double g_scanSeconds = 0;

std::string toCp949(const std::string &utf8)
{
    iconv_t cd = iconv_open("CP949", "UTF-8");
    std::string out(utf8.size() + 16, '\0');
    char *ip = const_cast<char *>(utf8.data()), *op = out.data();
    size_t il = utf8.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(size_t(op - out.data()));
    return out;
}

class CaptureWriter {
public:
    std::string take() { return std::move(m_text); }
    size_t size() const { return m_text.size(); }

    void post(int number)
    {
        line("[번 호] " + std::to_string(number) + " / 98765        [등록일] 1997/03/" +
             std::to_string(1 + number % 28) + " 21:" + std::to_string(10 + number % 50));
        line("[제 목] " + words(3 + int(m_rng() % 6)));
        line("[올린이] user" + std::to_string(m_rng() % 5000) + " (" + words(1) +
             ")   읽음:" + std::to_string(m_rng() % 900));
        line("-----------------------------------------------------------------------------");
        body(8 + int(m_rng() % 30));
    }

    void download(int number)
    {
        line("[자료실] " + std::to_string(number) + "  file" + std::to_string(number) + ".zip  (" +
             std::to_string(m_rng() % 900000) + " 바이트)");
        line("[화일명] FILE" + std::to_string(number) + ".ZIP");
        body(3 + int(m_rng() % 6));
    }

    void mail(int number)
    {
        line("보낸이:user" + std::to_string(number) + "    받는이:me    1997/04/01 10:00");
        line("제  목:" + words(4));
        body(5 + int(m_rng() % 10));
    }

private:
    std::string words(int n)
    {
        static const char *const syllables[] = {"이", "다", "는", "의", "에", "가", "을", "를", "하", "고",
                                                "서", "한", "지", "로", "기", "있", "사", "도", "것", "들",
                                                "리", "수", "자", "시", "나", "일", "대", "인", "어", "아"};
        std::string out;
        for (int w = 0; w < n; ++w) {
            if (w)
                out += ' ';
            for (int k = 1 + int(m_rng() % 4); k > 0; --k)
                out += syllables[m_rng() % 30];
        }
        return out;
    }

    void body(int lines)
    {
        for (int i = 0; i < lines; ++i)
            line(words(6 + int(m_rng() % 10)) + ".");
        line("");
    }

    void line(const std::string &text) { m_text += text + "\r\n"; }

    std::mt19937 m_rng{11};
    std::string m_text;
};

QString capturePath()
{
    static const QString path = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-titlelist");
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/board-cp949.txt");
        if (QFile(file).size() >= qint64(kFileBytes) * 9 / 10)
            return file;
        CaptureWriter writer;
        std::string cp949;
        for (int n = 1; cp949.size() < kFileBytes; n += 1000) {
            for (int i = n; i < n + 1000; ++i) {
                if (i % 10 == 3)
                    writer.download(i);
                else if (i % 10 == 7)
                    writer.mail(i);
                else
                    writer.post(i);
            }
            cp949 += toCp949(writer.take());
        }
        cp949.resize(kFileBytes);
        while (!cp949.empty() && cp949.back() != '\n')
            cp949.pop_back();
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(cp949.data(), qint64(cp949.size()));
        return file;
    }();
    return path;
}

const TListTypes &shippedRules()
{
    static const TListTypes rules = [] {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        const QString def = QString::fromStdString((exe.parent_path() / "marlune.lst.def").string());
        TListTypes types;
        TListOption option;
        const auto config = ListType_OpenStore(TListStore{def + QStringLiteral(".none"), def, false});
        ListType_ReadStore(*config, option, types);
        return types;
    }();
    return rules;
}

const TMuTextModel &loadedModel()
{
    static const TMuTextModel *model = [] {
        auto *m = new TMuTextModel;
        int pos = -888;
        m->LoadFromFile(TDocAddress::parse(capturePath()), ttAuto, pos, -1);
        return m;
    }();
    return *model;
}

void BM_TextModelLoad(benchmark::State &state)
{
    const QString path = capturePath();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TMuTextModel model;
        int pos = -888;
        if (!model.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1) || model.EncodeType != ttKs) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(model.GetTextData());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_loadSeconds = seconds / double(std::max<int64_t>(1, state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(path).size());
}

void BM_TitleScan(benchmark::State &state, int maxTitles)
{
    const TMuTextModel &model = loadedModel();
    const TListTypes &rules = shippedRules();
    if (rules.total() == 0 || model.GetTextSize() == 0) {
        state.SkipWithError("no rules or no text");
        return;
    }
    const QStringView text(model.GetTextData(), model.GetTextSize());
    TitleScanOptions options;
    options.maxTitles = maxTitles;
    int titles = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        titles = TitleList_Scan(text, rules, options,
                                [](const TitleScanHit &hit) { benchmark::DoNotOptimize(hit); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["titles"] = titles;
    state.counters["units"] = double(text.size());
    if (g_loadSeconds > 0)
        state.counters["ratio_to_load"] = seconds / double(state.iterations()) / g_loadSeconds;
    if (maxTitles != INT_MAX)
        g_scanSeconds = seconds / double(std::max<int64_t>(1, state.iterations()));
}

// What the program runs with, as the program entry makes it; it outlives every window.
TAppContext &context()
{
    static auto *made = new TAppContext;
    return *made;
}

// Keeps the events going until done or a ceiling; whether done came.
bool waitFor(const std::function<bool()> &done, int ceilingMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ceilingMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void BM_TitleListWholePath(benchmark::State &state)
{
    const QString path = capturePath();
    double seconds = 0;
    double grownBytes = 0;
    int titles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<TMarlune>(context());
        window->resize(1024, 768);
        window->show();
        if (!waitFor([&] { return !window->smStart->Enabled(); }, 10000) || !window->Open(TOpenRequest::of(path)) ||
            !waitFor([&] { return !window->DocTabs().Loading(); }, 120000)) {
            state.SkipWithError("the capture did not open");
            break;
        }
        TMuViewText *view = window->State().CurView();
        resetPeak();
        const int64_t baseKb = statusKb("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(view, '`');
        const auto filled = [&] {
            const TfrmTitleList *list = window->TitleListCommands().TitleList();
            return list && list->isVisible() && !list->list(TfrmTitleList::liAll)->entries().isEmpty();
        };
        const bool ok = waitFor(filled, 120000);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("the title list was not filled");
            break;
        }
        titles = int(window->TitleListCommands().TitleList()->list(TfrmTitleList::liAll)->entries().size());
        grownBytes = std::max(grownBytes, double(statusKb("VmHWM:") - baseKb) * 1024.0);
        window.reset();
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["titles"] = titles;
    state.counters["whole_path_ms"] = 1000.0 * seconds / n;
    state.counters["peak_growth_mb"] = grownBytes / double(1 << 20);
    if (g_scanSeconds > 0)
        state.counters["ratio_to_scan"] = seconds / n / g_scanSeconds;
}

BENCHMARK(BM_TextModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TitleScan, window_5000, 5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TitleScan, whole_text, INT_MAX)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TitleListWholePath)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
