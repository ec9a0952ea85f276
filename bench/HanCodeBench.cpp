// Decoding and encoding throughput of the Hangul and Japanese converters,
// side by side with glibc's iconv on the same bytes.
//
// The corpus is Korean and Japanese prose taken at run time from the message
// catalogues Debian ships (/usr/share/locale/{ko,ja}/LC_MESSAGES/*.mo; only
// messages that are mostly Korean or Japanese), repeated in shuffled order to
// at least 16 MB of bytes per encoding. When the catalogues hold too little,
// text is generated from the most common syllables and kana instead.
#include "hancode/MuHanCode.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t CorpusBytes = 16u << 20;

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies four bytes in host byte order from offset at; an offset whose four bytes run past the end
// yields 0, so a truncated catalogue reads as zero counts and offsets instead of reading out of
// bounds.
uint32_t le32(const std::string &b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Owns one iconv descriptor. Copying is deleted so the descriptor is closed exactly once, and a
// failed iconv_open (iconv_t(-1)) is never passed to iconv_close.
class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // Converts in whole into out (sized by the caller); bytes written, or -1.
    long convert(const char *in, size_t inSize, char *out, size_t outSize)
    {
        // Resets the shift state, so each call starts fresh even after an earlier run stopped part
        // way through a stateful encoding.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in);
        char *op = out;
        size_t il = inSize, ol = outSize;
        // The whole buffer must convert. Invalid input, a truncated sequence or a full output
        // buffer all make iconv return -1, and the call then reports failure rather than a partial
        // count.
        if (iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1))
            return -1;
        return long(op - out);
    }

private:
    iconv_t m_cd;
};

std::u16string fromUtf8(const std::string &s)
{
    // The converter writes the number of UTF-16 units into count and returns an owning buffer of
    // them.
    int count = 0;
    auto units = HanEncode_UTF8ToUnicode(count, s.data(), int(s.size()));
    return std::u16string(units.get(), size_t(count));
}

// Translated messages of one language that are mostly its own script.
std::vector<std::u16string> catalogueMessages(const char *lang)
{
    std::vector<std::u16string> out;
    std::error_code ec;
    // Passing ec makes a missing locale folder produce no entries instead of throwing, so the
    // caller falls back to generated text.
    const std::filesystem::path dir = std::string("/usr/share/locale/") + lang + "/LC_MESSAGES";
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".mo")
            continue;
        const std::string mo = readFile(entry.path());
        // Skips any file that does not start with the .mo magic number.
        if (le32(mo, 0) != 0x950412DEu)
            continue;
        // Reads the header: the message count at offset 8, the table of originals at 12 and the
        // table of translations at 16. Each table entry is 8 bytes, a length followed by an
        // offset.
        const uint32_t n = le32(mo, 8), originals = le32(mo, 12), translations = le32(mo, 16);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t olen = le32(mo, originals + 8 * size_t(i));
            const uint32_t len = le32(mo, translations + 8 * size_t(i)),
                           at = le32(mo, translations + 8 * size_t(i) + 4);
            if (olen == 0 || size_t(at) + len > mo.size())
                continue; // the catalogue header
            std::u16string text = fromUtf8(mo.substr(at, len));
            // Plural forms are separated by NUL in a translation. They become line ends so that no
            // NUL reaches the corpus.
            std::replace(text.begin(), text.end(), u'\0', u'\n');
            const auto native = std::count_if(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; });
            // Keeps a message only if it has at least 8 units and at least half of them are
            // non-ASCII. For example, 10 units with 5 at or above 0x80 are kept, but with 4 they
            // are dropped.
            if (text.size() >= 8 && 2 * size_t(native) >= text.size())
                out.push_back(text + u'\n');
        }
    }
    return out;
}

// Stand-in prose when the system has no catalogues: common syllables or kana
// with some Han characters, spaces, punctuation and line ends.
std::vector<std::u16string> generatedMessages(bool korean)
{
    const std::u16string common = korean ? u"이다는의에가을를하고서한지로기있사도것들리수자시나일대인어"
                                           u"아게보해그전부정무우주요상국학문화장성여원제마만라적생"
                                         : u"のにはをたがでてとしれさいるかなもこつりくあうすまっよ"
                                           u"ですますした日本人年大中国事時間学生会社出見行言思";
    const std::u16string han = u"學校日本國家人民大韓時代文化社會經濟政治";
    // The fixed seed gives the same generated text on every run.
    std::mt19937 rng(42);
    std::vector<std::u16string> out;
    for (int m = 0; m < 20000; ++m) {
        std::u16string line;
        // Each line has 4 to 15 words of 1 to 4 characters. About 1 character in 20 is drawn from
        // han, the rest from common.
        const int words = 4 + int(rng() % 12);
        for (int w = 0; w < words; ++w) {
            const int len = 1 + int(rng() % 4);
            for (int k = 0; k < len; ++k)
                line += rng() % 20 == 0 ? han[rng() % han.size()] : common[rng() % common.size()];
            // Korean words end with a space. In Japanese, 1 word in 6 ends with 、, and the others
            // get a NUL that is popped at once, leaving no separator.
            line += korean ? u' ' : (rng() % 6 == 0 ? u'、' : u'\0');
            if (line.back() == u'\0')
                line.pop_back();
        }
        line += korean ? u".\n" : u"。\n";
        out.push_back(line);
    }
    return out;
}

// One language's text and its bytes in each encoding under test.
struct Corpus {
    std::u16string text;
    std::map<std::string, std::string> bytes; // iconv charset name -> encoded text
    bool generated = false;
};

// The messages replaced character by character where a charset has no code
// (by '?'), so that the reader and iconv see the same valid bytes.
std::u16string representable(const std::u16string &text, const char *charset)
{
    Iconv conv(charset, "UTF-16LE");
    // Caches, per UTF-16 code unit, whether the charset can encode it, so each distinct unit is
    // asked of iconv only once across the many megabytes of text.
    std::vector<signed char> known(0x10000, -1); // -1 not yet asked, 0 no, 1 yes
    std::u16string out = text;
    for (char16_t &c : out) {
        signed char &k = known[c];
        if (k < 0) {
            char in[2] = {char(c & 0xFF), char(c >> 8)}, buf[8];
            // Surrogate halves are always marked unencodable, because a lone half cannot convert
            // on its own. Every other unit is tested by converting it alone from UTF-16LE.
            k = (c < 0xD800 || c > 0xDFFF) && conv.convert(in, 2, buf, sizeof buf) > 0;
        }
        if (!k)
            c = u'?';
    }
    return out;
}

std::string encodeWithIconv(const std::u16string &text, const char *charset)
{
    Iconv conv(charset, "UTF-16LE");
    // Allows 4 output bytes per unit plus slack. If the conversion fails, the result is empty.
    std::string out(text.size() * 4 + 16, '\0');
    const long n =
        conv.convert(reinterpret_cast<const char *>(text.data()), text.size() * 2, out.data(), out.size());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// Fills the text to at least CorpusBytes/2 units, then encodes it into every charset. If any
// encoding comes out under CorpusBytes, one more shuffled copy of the messages is appended and
// every charset is encoded again. For example, if CP949 reached 15 MB, another pass is added and
// CP949, JOHAB and UTF-8 are all redone.
Corpus makeCorpus(bool korean, std::vector<const char *> charsets)
{
    Corpus c;
    std::vector<std::u16string> messages = catalogueMessages(korean ? "ko" : "ja");
    size_t units = 0;
    for (const auto &m : messages)
        units += m.size();
    // Fewer than 100000 units from the catalogues switches the corpus to generated text.
    if (units < 100000) {
        messages = generatedMessages(korean);
        c.generated = true;
    }
    // The fixed seed gives the same message order, and so the same bytes, on every run.
    std::mt19937 rng(7);
    auto grow = [&] {
        std::shuffle(messages.begin(), messages.end(), rng);
        for (const auto &m : messages)
            c.text += m;
    };
    for (;;) {
        while (c.text.size() < CorpusBytes / 2)
            grow();
        bool big = true;
        for (const char *cs : charsets) {
            c.bytes[cs] = encodeWithIconv(representable(c.text, cs), cs);
            big = big && c.bytes[cs].size() >= CorpusBytes;
        }
        if (big)
            break;
        grow();
    }
    return c;
}

const Corpus &korean()
{
    // The corpus is built once, on the first call, and shared by every benchmark of the language.
    static const Corpus c = makeCorpus(true, {"CP949", "JOHAB", "UTF-8"});
    return c;
}

const Corpus &japanese()
{
    static const Corpus c = makeCorpus(false, {"CP932", "EUC-JP-MS", "UTF-8"});
    return c;
}

using Decoder = char16_t *(*)(char16_t *, int &, const char *, int);
using Encoder = char *(*)(char *, int &, const char16_t *, int);

void decodeOurs(benchmark::State &state, const Corpus *corpus, const char *charset, Decoder fn)
{
    const std::string &in = corpus->bytes.at(charset);
    // The output buffer is sized by the library's own capacity function for this input length.
    std::vector<char16_t> out(HanEncode_DecodeCapacity(int(in.size())));
    int count = 0;
    // Called before the timed loop, so its cost stays out of the measurement.
    HanEncode_Init();
    for (auto _ : state) {
        fn(out.data(), count, in.data(), int(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    // Reports the unit count written by the last iteration's decode.
    state.counters["units"] = count;
}

void decodeIconv(benchmark::State &state, const Corpus *corpus, const char *charset)
{
    const std::string &in = corpus->bytes.at(charset);
    std::vector<char> out(in.size() * 4 + 16);
    Iconv conv("UTF-16LE", charset);
    long n = 0;
    for (auto _ : state) {
        n = conv.convert(in.data(), in.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Only the last iteration's result is checked, since every iteration converts the same bytes.
    if (n < 0)
        state.SkipWithError("iconv refused the corpus");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    // n is in bytes of UTF-16LE, so dividing by two gives units comparable to the reader's count.
    state.counters["units"] = double(n / 2);
}

// Encoders run on the text their decoder gives back, so both sides encode the same units.
std::u16string decodedText(const Corpus *corpus, const char *charset)
{
    // The text is decoded by iconv from the corpus bytes. A failed conversion gives empty text.
    Iconv conv("UTF-16LE", charset);
    const std::string &in = corpus->bytes.at(charset);
    std::u16string out(in.size() + 16, u'\0');
    const long n = conv.convert(in.data(), in.size(), reinterpret_cast<char *>(out.data()), out.size() * 2);
    out.resize(n < 0 ? 0 : size_t(n) / 2);
    return out;
}

void encodeOurs(benchmark::State &state, const Corpus *corpus, const char *charset, Encoder fn,
                size_t perUnit)
{
    const std::u16string text = decodedText(corpus, charset);
    // perUnit is the output bytes allowed per unit: the table gives 2 for CP949 and Johab and 6
    // for UTF-8.
    std::vector<char> out(perUnit * text.size() + 16);
    int count = 0;
    HanEncode_Init();
    for (auto _ : state) {
        fn(out.data(), count, text.data(), int(text.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // count is the output size reported by the last iteration's encoder.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count));
}

void encodeIconv(benchmark::State &state, const Corpus *corpus, const char *charset)
{
    const std::u16string text = decodedText(corpus, charset);
    // Allows 6 bytes per unit, the largest perUnit any reader encoder is given.
    std::vector<char> out(6 * text.size() + 16);
    Iconv conv(charset, "UTF-16LE");
    long n = 0;
    for (auto _ : state) {
        n = conv.convert(reinterpret_cast<const char *>(text.data()), text.size() * 2, out.data(),
                         out.size());
        benchmark::DoNotOptimize(out.data());
    }
    if (n < 0)
        state.SkipWithError("iconv refused the text");
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

// Bytes per second count the encoded side in both directions, so the
// figures of a decoder and its encoder compare directly.
void registerAll()
{
    struct Dec {
        const char *name;
        const Corpus *(*corpus)();
        const char *charset;
        Decoder fn;
    };
    // The lambdas capture nothing, so they convert to the plain function pointers the corpus field
    // holds.
    const Dec decoders[] = {
        {"CP949", [] { return &korean(); }, "CP949", HanEncode_KsToUnicode},
        {"Johab", [] { return &korean(); }, "JOHAB", HanEncode_KssmToUnicode},
        {"ShiftJIS", [] { return &japanese(); }, "CP932", HanEncode_JisToUnicode},
        {"EUC-JP", [] { return &japanese(); }, "EUC-JP-MS", HanEncode_EucJpToUnicode},
        {"UTF-8/ko", [] { return &korean(); }, "UTF-8", HanEncode_UTF8ToUnicode},
        {"UTF-8/ja", [] { return &japanese(); }, "UTF-8", HanEncode_UTF8ToUnicode},
    };
    for (const Dec &d : decoders) {
        // Each row registers a reader benchmark and an iconv benchmark under one name prefix, both
        // reading the same corpus bytes.
        benchmark::RegisterBenchmark(
            (std::string("Decode/") + d.name + "/reader").c_str(),
            [d](benchmark::State &s) { decodeOurs(s, d.corpus(), d.charset, d.fn); });
        benchmark::RegisterBenchmark((std::string("Decode/") + d.name + "/iconv").c_str(),
                                     [d](benchmark::State &s) { decodeIconv(s, d.corpus(), d.charset); });
    }
    struct Enc {
        const char *name;
        const char *charset;
        Encoder fn;
        size_t perUnit;
    };
    // Every encoder row runs on the Korean corpus.
    const Enc encoders[] = {
        {"CP949", "CP949", HanEncode_UnicodeToKs, 2},
        {"Johab", "JOHAB", HanEncode_UnicodeToKssm, 2},
        {"UTF-8/ko", "UTF-8", HanEncode_UnicodeToUTF8, 6},
    };
    for (const Enc &e : encoders) {
        benchmark::RegisterBenchmark(
            (std::string("Encode/") + e.name + "/reader").c_str(),
            [e](benchmark::State &s) { encodeOurs(s, &korean(), e.charset, e.fn, e.perUnit); });
        benchmark::RegisterBenchmark((std::string("Encode/") + e.name + "/iconv").c_str(),
                                     [e](benchmark::State &s) { encodeIconv(s, &korean(), e.charset); });
    }
}

void describe(const char *what, const Corpus &c)
{
    // Written to stderr, so the benchmark's report on stdout is left as it is. MB here means 2^20
    // bytes.
    std::fprintf(stderr, "%s corpus (%s): %zu UTF-16 units;", what,
                 c.generated ? "generated" : "message catalogues", c.text.size());
    for (const auto &[cs, b] : c.bytes)
        std::fprintf(stderr, " %s %.1f MB", cs.c_str(), double(b.size()) / (1 << 20));
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows. Anything left is reported and ends the program with
    // status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Building both corpora here keeps their construction, including catalogue reading and iconv
    // encoding, outside every timed loop.
    describe("Korean", korean());
    describe("Japanese", japanese());
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
