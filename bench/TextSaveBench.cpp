// Saving a large document: the text of a loaded model written to a file in CP949 and
// in UTF-8 by MuTextWriter_Save with the order Ctrl+S hands the save job (after a
// re-flow; built by MuSaveOrder_Build as every save's), side by side with glibc's iconv
// writing the same UTF-16 text to a file in the same run.
//
// The text is Korean prose (BenchProse) repeated to 100 MB in each encoding. Each run
// reports ratio_to_iconv (its mean time over the fastest iconv write of the same text)
// and extra_bytes_per_written_byte: the peak resident memory the save added, over the
// size of the file written. The goals: a ratio within 2, extra memory within 1.
//
// A pair saves the UTF-8 document over an existing file of its text, each save from the
// same old file (made and synced outside the timed part): a file with one link, which
// the new file replaces by a rename, and a file with a second hard link, which keeps its
// links by taking the new text into itself after a copy of its old text is made beside
// it. The hard-linked run reports ratio_to_one_link: its mean time over the mean time of
// one-link saves measured in the same run. The goal: a ratio within 1.5.
//
//   build/release/bin/bench_TextSave [--benchmark_filter=...]
#include "bench/BenchMemory.h"
#include "bench/BenchProse.h"
#include "view/MuSaveOrder.h"
#include "view/MuTextModel.h"
#include "view/MuTextWriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString benchDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-textsave");
    QDir().mkpath(dir);
    return dir;
}

// A document loaded from a file of about 100 MB in the encoding: its text is what a
// save writes.
struct Document {
    std::unique_ptr<TMuTextModel> model = std::make_unique<TMuTextModel>();
    QString source;
    QString target;
};

Document &document(bool utf8)
{
    static Document docs[2];
    Document &d = docs[utf8];
    if (!d.source.isEmpty())
        return d;
    d.source = benchDir() + (utf8 ? QStringLiteral("/source-utf8.txt") : QStringLiteral("/source-cp949.txt"));
    d.target = benchDir() + (utf8 ? QStringLiteral("/saved-utf8.txt") : QStringLiteral("/saved-cp949.txt"));
    const QString block = BenchProse::prose(4 << 20);
    std::u16string text(reinterpret_cast<const char16_t *>(block.utf16()), size_t(block.size()));
    // Whole lines of the block, repeated until the file is 100 MB.
    TTextWriteFormat format{utf8 ? ttUtf8 : ttKs, false, false};
    std::string unit;
    MuTextWriter_Encode(text, format, [&](const char *p, size_t n) {
        unit.append(p, n);
        return true;
    });
    QFile out(d.source);
    if (out.open(QIODevice::WriteOnly))
        for (qint64 written = 0; written + qint64(unit.size()) <= BenchProse::kFileBytes; written += qint64(unit.size()))
            out.write(unit.data(), qint64(unit.size()));
    out.close();
    int pos = -888;
    d.model->Options.RubyUse = false;
    d.model->LoadFromFile(TDocAddress::parse(d.source), utf8 ? ttUtf8 : ttKs, pos, -1);
    return d;
}

// glibc's iconv of the whole text into one buffer, written and synced.
bool iconvSave(std::u16string_view text, const QString &path, bool utf8)
{
    iconv_t cd = iconv_open(utf8 ? "UTF-8" : "CP949", "UTF-16LE");
    if (cd == iconv_t(-1))
        return false;
    const size_t room = text.size() * 3 + 16;
    std::unique_ptr<char[]> out(new char[room]);
    char *ip = const_cast<char *>(reinterpret_cast<const char *>(text.data()));
    char *op = out.get();
    size_t il = text.size() * 2, ol = room;
    const bool converted = iconv(cd, &ip, &il, &op, &ol) != size_t(-1);
    iconv_close(cd);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!converted || fd < 0)
        return false;
    const size_t size = size_t(op - out.get());
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, out.get() + done, size - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

double iconvSeconds(std::u16string_view text, const QString &path, bool utf8)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!iconvSave(text, path, utf8))
            return 0;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = i == 0 ? took : std::min(best, took);
    }
    return best;
}

std::u16string_view textOf(const TMuTextModel &model)
{
    return std::u16string_view(model.GetTextData(), size_t(std::max(model.GetTextSize(), 0)));
}

// What the save job runs for Ctrl+S: the document's text pinned, in its own encoding,
// mark and line ends, with a stop flag and the percent the status bar polls.
bool save(const TMuTextModel &model, const QString &target)
{
    TSaveChoice choice;
    choice.fileName = target;
    const std::optional<TSaveOrder> order =
        MuSaveOrder_Build(model.SaveSource(), choice, model.SaveText(TSavePiece::Document));
    std::atomic_bool stop{false};
    std::atomic_int percent{0};
    return order && MuTextWriter_Save(*order, &stop, &percent).written;
}

void BM_TextSave(benchmark::State &state, bool utf8)
{
    Document &d = document(utf8);
    if (d.model->GetTextSize() <= 0) {
        state.SkipWithError("the document did not load");
        return;
    }
    const double baseline = iconvSeconds(textOf(*d.model), d.target, utf8);
    double total = 0, extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(d.target);
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The document written whole in its own encoding, as Ctrl+S writes it.
        if (!save(*d.model, d.target)) {
            state.SkipWithError("the save failed");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const int64_t written = QFile(d.target).size();
        extra = std::max(extra, double(statusKb("VmHWM:") - base) * 1024.0 / double(written));
        state.counters["written_mb"] = double(written) / (1 << 20);
        state.ResumeTiming();
    }
    if (state.iterations() > 0 && baseline > 0)
        state.counters["ratio_to_iconv"] = total / double(state.iterations()) / baseline;
    state.counters["iconv_ms"] = baseline * 1000;
    state.counters["extra_bytes_per_written_byte"] = extra;
}

void BM_IconvSave(benchmark::State &state, bool utf8)
{
    Document &d = document(utf8);
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        if (!iconvSave(textOf(*d.model), d.target, utf8)) {
            state.SkipWithError("iconv failed");
            break;
        }
        state.PauseTiming();
        state.counters["extra_bytes_per_written_byte"] =
            double(statusKb("VmHWM:") - base) * 1024.0 / double(QFile(d.target).size());
        state.ResumeTiming();
    }
}

// The old file a save goes over: the document's own file copied to the target and
// synced, so that no byte of it is left to flush in the timed save, with link as a
// second name for it when given.
bool makeOldFile(const Document &d, const QString &link)
{
    QFile::remove(d.target);
    if (!link.isEmpty())
        QFile::remove(link);
    if (!QFile::copy(d.source, d.target))
        return false;
    const QByteArray target = d.target.toLocal8Bit();
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced && (link.isEmpty() || ::link(target.constData(), link.toLocal8Bit().constData()) == 0);
}

// Whether the target has as many links as the old file had: a save over a linked file
// that replaced it would leave the link on the old text and time the wrong way.
bool keptLinks(const Document &d, bool linked)
{
    struct stat st {};
    return ::stat(d.target.toLocal8Bit().constData(), &st) == 0 && st.st_nlink == (linked ? 2u : 1u);
}

// The mean time of saves over the old file with one link, each from the same old file.
double oneLinkSeconds(const Document &d)
{
    constexpr int kRuns = 3;
    double total = 0;
    for (int i = 0; i < kRuns; ++i) {
        if (!makeOldFile(d, QString()))
            return 0;
        const auto start = std::chrono::steady_clock::now();
        if (!save(*d.model, d.target))
            return 0;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total / kRuns;
}

void BM_TextSaveOver(benchmark::State &state, bool linked)
{
    Document &d = document(true);
    if (d.model->GetTextSize() <= 0) {
        state.SkipWithError("the document did not load");
        return;
    }
    const QString link = linked ? benchDir() + QStringLiteral("/saved-utf8-link.txt") : QString();
    const double baseline = linked ? oneLinkSeconds(d) : 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!makeOldFile(d, link)) {
            state.SkipWithError("the old file could not be made");
            break;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!save(*d.model, d.target)) {
            state.SkipWithError("the save failed");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!keptLinks(d, linked)) {
            state.SkipWithError("the save did not keep the file's links");
            break;
        }
        state.counters["written_mb"] = double(QFile(d.target).size()) / (1 << 20);
        state.ResumeTiming();
    }
    if (linked && state.iterations() > 0 && baseline > 0)
        state.counters["ratio_to_one_link"] = total / double(state.iterations()) / baseline;
    if (linked)
        state.counters["one_link_ms"] = baseline * 1000;
}

BENCHMARK_CAPTURE(BM_TextSave, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_IconvSave, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TextSave, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_IconvSave, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TextSaveOver, one_link, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TextSaveOver, hard_link, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
