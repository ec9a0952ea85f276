// "Find next" over a 100 MB text, as the find dialog searches: row by row from the
// row after the top, each row's data searched for the first match (services/TextFind.h).
//
// A 100 MB UTF-8 text of Korean prose with English words (many beginning with the
// search word's letters) is written once into the temporary folder and loaded into a
// view that wraps it. Two words are searched from the top: one that the text does not
// hold, so every row is looked at, and one that stands once near its end. Each search
// runs with the case matched and with ASCII letters folded (the dialog's default), and
// reports its time as a ratio to a plain std::u16string_view::find of the same word over
// the decoded text, measured before it in the same run (ratio_to_plain).
//
//   build/release/bin/bench_Find
#include "bench/BenchWidgets.h"
#include "services/TextFind.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr size_t kFileBytes = 100u << 20;
const QString kAbsent = QStringLiteral("needlework");
const QString kNearEnd = QStringLiteral("needlepoint");

std::string makeText()
{
    static const char *const korean[] = {"이야기는", "그렇게",   "시작되었다", "바람이",
                                         "불어오는", "언덕에서", "우리는",     "오래도록",
                                         "기다렸다", "하늘과",   "바다가",     "만나는"};
    static const char *const english[] = {"need", "needle", "needs", "nothing", "network",
                                          "new",  "Needle", "NEED",  "eternal", "line"};
    std::mt19937 rng(11);
    std::string text;
    text.reserve(kFileBytes + 256);
    bool planted = false;
    while (text.size() < kFileBytes) {
        const int words = 8 + int(rng() % 30);
        for (int w = 0; w < words; ++w) {
            text += rng() % 4 == 0 ? english[rng() % std::size(english)] : korean[rng() % std::size(korean)];
            text += ' ';
        }
        text += '\n';
        // The one match, a little before the end.
        if (!planted && text.size() > kFileBytes - kFileBytes / 200) {
            text += "here stands the needlepoint once\n";
            planted = true;
        }
    }
    return text;
}

struct Document {
    std::unique_ptr<TMuViewText> view = std::make_unique<TMuViewText>();
    QString path;

    Document()
    {
        path = QDir::tempPath() + QStringLiteral("/marlune-findbench.txt");
        if (QFile(path).size() < qint64(kFileBytes)) {
            QFile file(path);
            const std::string text = makeText();
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(text.data(), qint64(text.size())) != qint64(text.size()))
                qFatal("cannot write %s", qPrintable(path));
        }
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(1280, 1024);
        if (!view->LoadFromFile(TDocAddress::parse(path), ttUtf8, -888, -1))
            qFatal("cannot load %s", qPrintable(path));
    }

    std::u16string_view text() const
    {
        return std::u16string_view(view->GetTextData(), size_t(view->GetTextSize()));
    }
};

Document &document()
{
    static Document doc;
    return doc;
}

double g_plainSeconds[2] = {0, 0};

const QString &wordOf(int which)
{
    return which == 0 ? kAbsent : kNearEnd;
}

template <typename Run> double timed(benchmark::State &state, Run run)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / double(std::max<int64_t>(1, state.iterations()));
}

void BM_PlainFind(benchmark::State &state)
{
    const int which = int(state.range(0));
    const std::u16string_view text = document().text();
    const std::u16string_view word(reinterpret_cast<const char16_t *>(wordOf(which).utf16()),
                                   size_t(wordOf(which).size()));
    size_t at = 0;
    g_plainSeconds[which] = timed(state, [&] {
        at = text.find(word);
        benchmark::DoNotOptimize(at);
    });
    state.counters["found"] = at == std::u16string_view::npos ? 0 : 1;
    state.counters["units"] = double(text.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

void BM_FindNext(benchmark::State &state)
{
    const int which = int(state.range(0));
    const bool matchCase = state.range(1) != 0;
    TMuViewText &view = *document().view;
    int row = -1;
    const double seconds = timed(state, [&] {
        int position = -1;
        row = TextFind_Search(view, view.Row() + 1, true, wordOf(which), matchCase, position);
        benchmark::DoNotOptimize(position);
    });
    state.counters["found"] = row < 0 ? 0 : 1;
    state.counters["rows"] = view.GetLineCount();
    if (g_plainSeconds[which] > 0)
        state.counters["ratio_to_plain"] = seconds / g_plainSeconds[which];
}

} // namespace

BENCHMARK(BM_PlainFind)->ArgName("nearEnd")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext)
    ->ArgNames({"nearEnd", "matchCase"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, {}, [] { QFile::remove(document().path); });
}
