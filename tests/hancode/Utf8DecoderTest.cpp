#include "hancode/Utf8Decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Utf8Decoder::Kernel;

const Kernel kKernels[] = {Kernel::Scalar, Kernel::Sse2, Kernel::Sse41, Kernel::Avx2};

// Decodes through one kernel, the input in a heap block of exactly its size and the
// output in one of exactly the promised room, so that the address sanitizer sees a
// block step that reads or writes one unit too far.
std::u16string decodeWith(Kernel kernel, const std::string &bytes, Utf8Decoder::Tally &tally)
{
    std::unique_ptr<unsigned char[]> in(new unsigned char[std::max<size_t>(bytes.size(), 1)]);
    std::memcpy(in.get(), bytes.data(), bytes.size());
    std::unique_ptr<char16_t[]> out(new char16_t[bytes.size() + 1]);
    const int count = Utf8Decoder::text(out.get(), in.get(), bytes.size(), kernel, &tally);
    EXPECT_EQ(out[size_t(count)], 0) << "terminating NUL";
    return std::u16string(out.get(), size_t(count));
}

// The decoder's rules one byte at a time, to hold every kernel to: a whole sequence
// of a valid value is its character; anything else from 0x80 is one U+FFFD for its
// lead and the continuation bytes it has (overlong forms and values past U+10FFFF
// included), and the byte that broke it is read next; a NUL, or a sequence cut by a
// NUL or the end, ends the text (a cut sequence with a counted NUL unit).
std::u16string oneByteAtATime(const std::string &b, Utf8Decoder::Tally &tally)
{
    std::u16string out;
    tally = {};
    for (size_t i = 0; i < b.size();) {
        const unsigned c = uint8_t(b[i]);
        if (c == 0)
            break;
        if (c < 0x80) {
            out += char16_t(c);
            ++i;
            continue;
        }
        const size_t more = c >= 0xC0 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF8 ? 3 : 0;
        if (more == 0) {
            out += u'\uFFFD';
            ++tally.malformed;
            ++i;
            continue;
        }
        char32_t cp = c & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
        size_t k = 1;
        for (; k <= more; ++k) {
            if (i + k >= b.size() || b[i + k] == 0 || (uint8_t(b[i + k]) & 0xC0) != 0x80)
                break;
            cp = cp << 6 | (uint8_t(b[i + k]) & 0x3F);
        }
        if (k <= more && (i + k >= b.size() || b[i + k] == 0)) {
            tally.cut = i + k >= b.size();
            out += u'\0';
            break;
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (k <= more || cp < least[more] || cp > 0x10FFFF) {
            out += u'\uFFFD';
            ++tally.malformed;
            i += k;
            continue;
        }
        ++tally.multi;
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += more + 1;
    }
    return out;
}

// Bytes the block steps must hand back to the careful loop, or decode like it:
// whole characters of each length, surrogates, NUL, strays, overlong forms (C0 80
// among them, which is malformed like the rest), sequences broken by a byte that
// does not continue them, cut sequences, bytes no sequence starts with, and a mark.
const std::string kPieces[] = {
    "\xC3\xA9",
    "\xC2\x80",
    "\xEA\xB0\x80",
    "\xEF\xBF\xBF",
    "\xF0\x9F\x98\x80",
    "\xF4\x8F\xBF\xBF",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    std::string(1, '\0'),
    "\x80",
    "\xBF",
    "\xC0\x80",
    "\xC0\xAF",
    "\xC1\xBF",
    "\xE0\x80\x80",
    "\xE0\x80\xAF",
    "\xE0\xA0\x80",
    "\xEA\x41\x42",
    "\xC3",
    "\xEA\xB0",
    "\xFF",
    "\xF8\x88\x80\x80",
    "\xF4\x90\x80\x80",
    "\xC3\xA9\xA9",
    "\xEF\xBB\xBF",
    "\xE0\x9F\xBF",
    "\xF0\x8F\xBF\xBF",
    "\xC1\x81",
    "\xE0\x80\x41",
};

bool sameTally(const Utf8Decoder::Tally &a, const Utf8Decoder::Tally &b)
{
    return a.multi == b.multi && a.malformed == b.malformed && a.cut == b.cut;
}

bool sameAsOneByteAtATime(Kernel kernel, const std::string &text)
{
    Utf8Decoder::Tally tally, want;
    const std::u16string got = decodeWith(kernel, text, tally), units = oneByteAtATime(text, want);
    EXPECT_EQ(got, units) << testing::PrintToString(text);
    EXPECT_TRUE(sameTally(tally, want)) << testing::PrintToString(text);
    // Without a NUL the scan counts as the decoding does.
    if (text.find('\0') == std::string::npos) {
        const Utf8Decoder::Tally scanned =
            Utf8Decoder::scan(reinterpret_cast<const unsigned char *>(text.data()), text.size(), false);
        EXPECT_TRUE(sameTally(scanned, want)) << testing::PrintToString(text);
    }
    return got == units && sameTally(tally, want);
}

TEST(Utf8DecoderTest, ScalarAndSse2AreAlwaysThere)
{
    EXPECT_TRUE(Utf8Decoder::available(Kernel::Scalar));
#ifdef __SSE2__
    EXPECT_TRUE(Utf8Decoder::available(Kernel::Sse2));
#endif
    EXPECT_TRUE(Utf8Decoder::available(Utf8Decoder::best()));
}

TEST(Utf8DecoderTest, EveryKernelDecodesPiecesAtEveryOffsetLikeOneByteAtATime)
{
    // Each piece at every offset of the first two 16-byte blocks and across the end of
    // the first 32-byte one, behind Hangul or ASCII, with the text cut at every length
    // near the piece: sequences split at block ends, cut tails and broken sequences
    // all meet every place a block step could stop.
    const std::string korean = "\xEA\xB0\x80\xEB\x82\x98 \xED\x95\x9C\xEA\xB8\x80\n";
    std::string hangul, mixed; // hangul: three-byte characters only, so that lead decides the offset
    while (hangul.size() < 72) {
        hangul += "\xED\x95\x9C\xEA\xB8\x80";
        mixed += korean;
    }
    for (Kernel kernel : kKernels) {
        if (!Utf8Decoder::available(kernel))
            continue;
        SCOPED_TRACE(int(kernel));
        for (const std::string &fill : {hangul, std::string(72, 'a')}) {
            for (const std::string &piece : kPieces) {
                for (size_t lead = 0; lead <= 36; ++lead) {
                    const std::string text = std::string(lead % 3, 'z') + fill.substr(0, lead - lead % 3) +
                                             piece + mixed + piece + fill;
                    for (size_t len = lead; len <= text.size(); len += len < lead + 40 ? 1 : 7)
                        ASSERT_TRUE(sameAsOneByteAtATime(kernel, text.substr(0, len)));
                }
            }
        }
    }
}

TEST(Utf8DecoderTest, EveryKernelDecodesLongMixturesLikeOneByteAtATime)
{
    // Whole characters of every length, ASCII runs and broken pieces that do not end
    // the text, in random order.
    const std::string chars[] = {"\xEA\xB0\x80", "\xE3\x81\x82", "\xC3\xA9", "\xF0\x9F\x98\x80", " ", "\n"};
    std::vector<std::string> broken;
    for (const std::string &piece : kPieces)
        if (piece != std::string(1, '\0'))
            broken.push_back(piece);
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 4000) {
            const unsigned pick = rng() % 100;
            if (pick < 60) {
                for (unsigned k = 1 + rng() % 12; k > 0; --k)
                    text += chars[rng() % (round % 2 ? 6 : 3)];
            } else if (pick < 90) {
                text += std::string(1 + rng() % 40, char('A' + rng() % 26));
            } else if (pick < 90 + unsigned(round % 10)) {
                text += broken[rng() % broken.size()];
            }
        }
        for (Kernel kernel : kKernels) {
            if (Utf8Decoder::available(kernel)) {
                SCOPED_TRACE(int(kernel));
                ASSERT_TRUE(sameAsOneByteAtATime(kernel, text)) << "round " << round;
            }
        }
    }
}

} // namespace

TEST(Utf8DecoderTest, AFewMalformedSequencesAreBorneAmongManyWholeOnes)
{
    // Whole sequences, malformed ones and whether a stopped scan gives the same verdict.
    const std::string hangul = "\xED\x95\x9C", stray = "\xFF";
    const auto text = [&](int whole, int malformed) {
        std::string s;
        for (int k = 0; k < std::max(whole, malformed); ++k)
            s += (k < whole ? hangul : "") + (k < malformed ? stray : "") + "a";
        return s;
    };
    const struct {
        int whole, malformed;
        bool utf8;
    } cases[] = {
        {1, 0, true},    {0, 0, false},   {4, 1, true},    {3, 1, false},  {30, 1, true},
        {12, 3, true},   {11, 3, false},  {32, 8, true},   {31, 8, false}, {40, 9, false},
        {576, 9, true},  {575, 9, false}, {0, 1, false},
    };
    for (const auto &c : cases) {
        const std::string s = text(c.whole, c.malformed);
        const auto *bytes = reinterpret_cast<const unsigned char *>(s.data());
        EXPECT_EQ(Utf8Decoder::scan(bytes, s.size(), false).mostlyUtf8(), c.utf8) << c.whole << "/" << c.malformed;
        EXPECT_EQ(Utf8Decoder::scan(bytes, s.size(), true).mostlyUtf8(), c.utf8) << c.whole << "/" << c.malformed;
    }
}
