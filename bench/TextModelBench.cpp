// Loading a large document into the text model (read, detect, decode, transforms),
// side by side with glibc's iconv reading and converting the same file.
//
// Two 100 MB files are written once into the temporary folder: Korean prose in
// CP949 and the same prose in UTF-8. The prose comes from the Korean message
// catalogues Debian ships (/usr/share/locale/ko/LC_MESSAGES/*.mo), or from common
// syllables when there are none; a third file holds the UTF-8 file's own text in
// CP949, for comparing the two paths on the same text. Each run reports, besides the time, the peak
// resident memory the load added, per input byte (peak_bytes_per_byte), measured
// by resetting the kernel's high-water mark before the load.
//
//   build/release/bin/bench_TextModel [--benchmark_filter=...]
#include "bench/BenchIconv.h"
#include "hancode/MuHanCode.h"
#include "view/MuTextModel.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <malloc.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileBytes = 100u << 20;

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const std::string &b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Translated messages that are mostly Hangul, as UTF-8.
std::vector<std::string> koreanMessages()
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/usr/share/locale/ko/LC_MESSAGES", ec)) {
        const std::string mo = readAll(entry.path());
        if (le32(mo, 0) != 0x950412DEu)
            continue;
        const uint32_t n = le32(mo, 8), originals = le32(mo, 12), translations = le32(mo, 16);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t len = le32(mo, translations + 8 * size_t(i));
            const uint32_t at = le32(mo, translations + 8 * size_t(i) + 4);
            if (le32(mo, originals + 8 * size_t(i)) == 0 || size_t(at) + len > mo.size())
                continue;
            std::string text = mo.substr(at, len);
            std::replace(text.begin(), text.end(), '\0', '\n');
            const auto high = std::count_if(text.begin(), text.end(), [](char c) { return c & 0x80; });
            // A few catalogues are still in EUC-KR: UTF-8 only.
            const bool valid = !QString::fromUtf8(text).contains(QChar::ReplacementCharacter);
            if (valid && text.size() >= 12 && 2 * size_t(high) >= text.size())
                out.push_back(text + "\n");
        }
    }
    if (out.size() < 1000) { // no catalogues: common syllables
        const QString common =
            QStringLiteral("이다는의에가을를하고서한지로기있사도것들리수자시나일대인어아게보해그전부정");
        std::mt19937 rng(42);
        for (int m = 0; m < 20000; ++m) {
            QString line;
            for (int w = 4 + int(rng() % 10); w > 0; --w) {
                for (int k = 1 + int(rng() % 4); k > 0; --k)
                    line += common[int(rng() % common.size())];
                line += u' ';
            }
            out.push_back((line + QStringLiteral(".\n")).toStdString());
        }
    }
    return out;
}

std::string convert(const char *to, const char *from, const std::string &in)
{
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 2 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = out.size();
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) { // skip what the charset lacks
        ++ip;
        --il;
    }
    iconv_close(cd);
    out.resize(size_t(op - out.data()));
    return out;
}

struct Files {
    QString cp949, utf8;
    QString cp949Same; // the UTF-8 file's text in CP949
};

// Writes both files once: the same prose repeated to 100 MB of UTF-8, and its CP949 form.
const Files &files()
{
    static const Files f = [] {
        Files r;
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-textmodel");
        QDir().mkpath(dir);
        r.cp949 = dir + QStringLiteral("/korean-cp949.txt");
        r.utf8 = dir + QStringLiteral("/korean-utf8.txt");
        r.cp949Same = dir + QStringLiteral("/korean-cp949-same.txt");
        if (QFile(r.cp949).size() >= qint64(kFileBytes) && QFile(r.utf8).size() >= qint64(kFileBytes) - 4 &&
            QFile(r.cp949Same).size() > 0)
            return r;
        std::vector<std::string> messages = koreanMessages();
        std::mt19937 rng(7);
        std::string utf8;
        utf8.reserve(kFileBytes + (1 << 20));
        while (utf8.size() < kFileBytes) {
            std::shuffle(messages.begin(), messages.end(), rng);
            for (const auto &m : messages)
                utf8 += m;
        }
        utf8.resize(kFileBytes);
        while (!utf8.empty() && (utf8.back() & 0x80)) // end on a whole character
            utf8.pop_back();
        std::string cp949 = convert("CP949", "UTF-8", utf8);
        std::string same = cp949;
        while (cp949.size() < kFileBytes)
            cp949 += cp949.substr(0, kFileBytes - cp949.size());
        cp949.resize(kFileBytes);
        for (auto [path, bytes] :
             {std::pair{r.utf8, &utf8}, std::pair{r.cp949, &cp949}, std::pair{r.cp949Same, &same}}) {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes->data(), qint64(bytes->size()));
        }
        return r;
    }();
    return f;
}

void BM_TextModelLoad(benchmark::State &state, bool utf8)
{
    const QString path = utf8 ? files().utf8 : files().cp949;
    const int64_t bytes = QFile(path).size();
    int64_t peakBase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        peakBase = statusKb("VmRSS:");
        state.ResumeTiming();
        TMuTextModel model;
        int pos = -888;
        if (!model.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1) || model.EncodeType != (utf8 ? ttUtf8 : ttKs)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(model.GetTextData());
        state.PauseTiming();
        state.counters["units"] = model.GetTextSize();
        reportPeak(state, peakBase, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_IconvLoad(benchmark::State &state, bool utf8)
{
    runIconvLoad(state, utf8 ? files().utf8 : files().cp949, utf8);
}

std::string fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The UTF-8 path against the CP949 one on the same text, each round loading both
// files and decoding both sets of bytes in memory: load_ratio is the UTF-8 load's
// time over the CP949 load's, rest_ratio the same for what a load spends besides
// decoding (reading, detection, mark, transforms).
void BM_Utf8PathToCp949(benchmark::State &state)
{
    const QString utf8Path = files().utf8, cp949Path = files().cp949Same;
    const std::string utf8 = fileBytes(utf8Path), cp949 = fileBytes(cp949Path);
    std::vector<char16_t> out(HanEncode_DecodeCapacity(int(utf8.size())));
    double load[2] = {}, decode[2] = {};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool isUtf8 = k == 0;
            const std::string &bytes = isUtf8 ? utf8 : cp949;
            load[k] += secondsOf([&] {
                TMuTextModel model;
                int pos = -888;
                if (!model.LoadFromFile(TDocAddress::parse(isUtf8 ? utf8Path : cp949Path), ttAuto, pos, -1) ||
                    model.EncodeType != (isUtf8 ? ttUtf8 : ttKs))
                    state.SkipWithError("load failed");
            });
            decode[k] += secondsOf([&] {
                using Decoder = char16_t *(*)(char16_t *, int &, const char *, int);
                const Decoder fn = isUtf8 ? Decoder(HanEncode_UTF8ToUnicode) : Decoder(HanEncode_KsToUnicode);
                int count = 0;
                fn(out.data(), count, bytes.data(), int(bytes.size()));
                benchmark::DoNotOptimize(out.data());
            });
        }
    }
    state.counters["load_ratio"] = load[0] / load[1];
    state.counters["rest_ratio"] = (load[0] - decode[0]) / (load[1] - decode[1]);
    state.counters["utf8_rest_ms"] = 1000 * (load[0] - decode[0]) / double(state.iterations());
    state.counters["cp949_rest_ms"] = 1000 * (load[1] - decode[1]) / double(state.iterations());
}

BENCHMARK_CAPTURE(BM_TextModelLoad, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_IconvLoad, cp949, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TextModelLoad, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_IconvLoad, utf8, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf8PathToCp949)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
