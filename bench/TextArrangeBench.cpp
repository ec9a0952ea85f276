// Paragraph re-flow of a large document, side by side with the text model's load of
// the same file (read, detect, decode, transforms) as the baseline.
//
// A 100 MB UTF-8 file is written once into the temporary folder: Korean and English
// sentences broken into lines of 40 columns, with blank lines between paragraphs and
// some quoted passages, the kind of text the re-flow repairs. Each re-flow run takes
// the text the model loaded and re-flows it whole.
//
//   build/release/bin/bench_TextArrange [--benchmark_filter=...]
#include "core/TextArrange.h"
#include "view/MuTextModel.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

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
                text += line + u'\n';
                bytes += line.toUtf8().size() + 1;
                line.clear();
                width = 0;
            }
            line += c;
            width += w;
        }
        text += line.trimmed() + QStringLiteral("\n\n");
        bytes += line.toUtf8().size() + 2;
    }
    return text;
}

const QString &filePath()
{
    static const QString path = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-textarrange");
        QDir().mkpath(dir);
        const QString p = dir + QStringLiteral("/hard-breaks-utf8.txt");
        if (QFile(p).size() < kFileBytes) {
            QFile out(p);
            if (out.open(QIODevice::WriteOnly))
                out.write(buildText().toUtf8());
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

template <typename Reflow> void runReflow(benchmark::State &state, Reflow reflow)
{
    const QString &text = loadedText();
    if (text.isEmpty()) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        const QString result = reflow(text);
        benchmark::DoNotOptimize(result.constData());
        state.counters["out_per_in"] = double(result.size()) / double(text.size());
    }
    state.SetBytesProcessed(state.iterations() * QFile(filePath()).size());
}

void BM_Paragraph(benchmark::State &state)
{
    runReflow(state, [](const QString &t) { return TextArrange_Paragraph(t, false); });
}

void BM_ParagraphQuotes(benchmark::State &state)
{
    runReflow(state, [](const QString &t) { return TextArrange_Paragraph(t, true); });
}

void BM_FixedWidth(benchmark::State &state)
{
    runReflow(state, [](const QString &t) { return TextArrange_FixedWidth(t, false, 1); });
}

void BM_InsertLine(benchmark::State &state)
{
    runReflow(state, [](const QString &t) { return TextArrange_InsertLine(t); });
}

BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paragraph)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParagraphQuotes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FixedWidth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
