// Re-flow of a large document: the plain walks (a prepared copy of the whole text,
// then the mode's walk) against the job's one-read TextArrange_Run, on the same text in
// the same run, beside the text model's load of the same file as a yardstick.
//
// A 100 MB CP949 file with CRLF line ends is written once into the temporary folder:
// Korean and English sentences broken into lines of 40 columns, with blank lines
// between paragraphs and some quoted passages, the kind of text the re-flow repairs.
// Each mode's benchmark re-flows the loaded text both ways and reports, per way, the
// CPU time (old_cpu_ms, new_cpu_ms) and the peak memory above what was resident before
// (old_peak_mb, new_peak_mb, the result included), and new_cpu_ratio, the new way's
// CPU time over the old one's. The goal: new_cpu_ratio at most 1.
//
//   build/rel/bin/bench_TextArrange [--benchmark_filter=...]
#include "BenchMemory.h"
#include "core/TextArrange.h"
#include "platform/AnsiCodePage.h"
#include "view/MuTextModel.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <ctime>
#include <functional>
#include <random>

namespace {

constexpr qint64 kFileBytes = 100 << 20;

QString sentence(std::mt19937 &rng)
{
    static const QString syllables =
        QStringLiteral("이다는의에가을를하고서한지로기있사도것들리수자시나일대인어아게보해그전부정");
    static const char *const words[] = {"reader", "text", "line", "page", "book", "the", "of", "and"};
    QString s;
    for (int w = 3 + int(rng() % 10); w > 0; --w) {
        if (rng() % 4 == 0)
            s += QLatin1String(words[rng() % std::size(words)]);
        else
            for (int k = 1 + int(rng() % 4); k > 0; --k)
                s += syllables[int(rng() % syllables.size())];
        s += u' ';
    }
    s.chop(1);
    s += rng() % 8 == 0 ? QStringLiteral("...") : QStringLiteral(".");
    if (rng() % 10 == 0)
        s = u'\u201C' + s + u'\u201D';
    return s;
}

qint64 cp949Bytes(QStringView s)
{
    qint64 n = 0;
    for (const QChar c : s)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

// Paragraphs of sentences cut into lines of at most 40 columns.
QString buildText()
{
    std::mt19937 rng(11);
    QString text;
    text.reserve(kFileBytes / 2);
    qint64 bytes = 0;
    while (bytes < kFileBytes) {
        QString paragraph;
        for (int n = 2 + int(rng() % 5); n > 0; --n)
            paragraph += sentence(rng) + u' ';
        QString line;
        int width = 0;
        for (const QChar c : paragraph) {
            const int w = c.unicode() >= 0x8000 ? 2 : 1;
            if (width + w > 40) {
                text += line + QStringLiteral("\r\n");
                bytes += cp949Bytes(line) + 2;
                line.clear();
                width = 0;
            }
            line += c;
            width += w;
        }
        line = line.trimmed();
        text += line + QStringLiteral("\r\n\r\n");
        bytes += cp949Bytes(line) + 4;
    }
    return text;
}

const QString &filePath()
{
    static const QString path = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-textarrange");
        QDir().mkpath(dir);
        const QString p = dir + QStringLiteral("/hard-breaks-cp949.txt");
        if (QFile(p).size() < kFileBytes) {
            QFile out(p);
            if (out.open(QIODevice::WriteOnly))
                out.write(AnsiCodePage::toAnsi(buildText()));
        }
        return p;
    }();
    return path;
}

// The loaded text, once: the re-flow starts from what the view holds.
const QString &loadedText()
{
    static const QString text = [] {
        TMuTextModel model;
        int pos = -888;
        if (!model.LoadFromFile(TDocAddress::parse(filePath()), ttAuto, pos, -1))
            return QString();
        return QString::fromUtf16(model.GetTextData(), model.GetTextSize());
    }();
    return text;
}

void BM_ModelLoad(benchmark::State &state)
{
    for (auto _ : state) {
        TMuTextModel model;
        int pos = -888;
        if (!model.LoadFromFile(TDocAddress::parse(filePath()), ttAuto, pos, -1)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(model.GetTextData());
    }
    state.SetBytesProcessed(state.iterations() * QFile(filePath()).size());
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Measured {
    double cpuSeconds = 0;
    double peakBytes = 0;
    qsizetype units = 0;
};

Measured measure(const std::function<QString()> &reflow)
{
    resetPeak();
    const int64_t baseKb = statusKb("VmRSS:");
    const double start = cpuSeconds();
    const QString result = reflow();
    Measured m;
    m.cpuSeconds = cpuSeconds() - start;
    m.peakBytes = double(statusKb("VmHWM:") - baseKb) * 1024.0;
    m.units = result.size();
    benchmark::DoNotOptimize(result.constData());
    return m;
}

void BM_Reflow(benchmark::State &state, TTextArrangeOptions options)
{
    const QString &text = loadedText();
    if (text.isEmpty()) {
        state.SkipWithError("load failed");
        return;
    }
    const std::function<QString()> oldWay = [&] {
        switch (options.mode) {
        case TTextArrangeMode::FixedWidth:
            return TextArrange_FixedWidth(text, options.joinWithBlank, options.tolerance);
        case TTextArrangeMode::InsertLine:
            return TextArrange_InsertLine(text);
        case TTextArrangeMode::Paragraph:
            break;
        }
        return TextArrange_Paragraph(text, options.quoteCheck);
    };
    const std::function<QString()> newWay = [&] {
        return TextArrange_Run(text, options).value_or(QString());
    };
    Measured before, after;
    for (auto _ : state) {
        const Measured o = measure(oldWay);
        const Measured n = measure(newWay);
        if (o.units != n.units) {
            state.SkipWithError("the two ways differ");
            return;
        }
        before.cpuSeconds += o.cpuSeconds;
        after.cpuSeconds += n.cpuSeconds;
        before.peakBytes = std::max(before.peakBytes, o.peakBytes);
        after.peakBytes = std::max(after.peakBytes, n.peakBytes);
    }
    const double runs = double(state.iterations());
    constexpr double MB = 1024.0 * 1024.0;
    state.counters["old_cpu_ms"] = 1000 * before.cpuSeconds / runs;
    state.counters["new_cpu_ms"] = 1000 * after.cpuSeconds / runs;
    state.counters["new_cpu_ratio"] = after.cpuSeconds / before.cpuSeconds;
    state.counters["old_peak_mb"] = before.peakBytes / MB;
    state.counters["new_peak_mb"] = after.peakBytes / MB;
    state.counters["text_mb"] = double(text.size()) * 2 / MB;
}

TTextArrangeOptions way(TTextArrangeMode mode, bool quoteCheck = false)
{
    TTextArrangeOptions options;
    options.mode = mode;
    options.quoteCheck = quoteCheck;
    return options;
}

BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Reflow, paragraph, way(TTextArrangeMode::Paragraph))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Reflow, paragraph_quotes, way(TTextArrangeMode::Paragraph, true))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Reflow, fixed_width, way(TTextArrangeMode::FixedWidth))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Reflow, blank_lines, way(TTextArrangeMode::InsertLine))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
