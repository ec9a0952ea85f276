#include "hancode/MuHanCode.h"

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Decoder = std::unique_ptr<char16_t[]> (*)(int &, const char *, int);
using Encoder = std::unique_ptr<char[]> (*)(int &, const char16_t *, int);

// The input in a heap block of exactly its size and without a NUL after it,
// so that reading one byte too far trips the address sanitizer.
std::unique_ptr<char[]> exact(const std::string &bytes)
{
    std::unique_ptr<char[]> p(new char[std::max<size_t>(bytes.size(), 1)]);
    std::memcpy(p.get(), bytes.data(), bytes.size());
    return p;
}

std::unique_ptr<char16_t[]> exact(const std::u16string &units)
{
    std::unique_ptr<char16_t[]> p(new char16_t[std::max<size_t>(units.size(), 1)]);
    std::memcpy(p.get(), units.data(), units.size() * 2);
    return p;
}

// Decodes bytes given with their length; the result keeps every counted unit.
std::u16string decode(Decoder fn, const std::string &bytes)
{
    auto in = exact(bytes);
    int count = -1;
    auto out = fn(count, in.get(), int(bytes.size()));
    EXPECT_EQ(out[count], 0) << "terminating NUL";
    return std::u16string(out.get(), size_t(count));
}

std::string encode(Encoder fn, const std::u16string &units)
{
    auto in = exact(units);
    int count = -1;
    auto out = fn(count, in.get(), int(units.size()));
    EXPECT_EQ(out[count], 0) << "terminating NUL";
    return std::string(out.get(), size_t(count));
}

std::u16string ks(const std::string &b)
{
    return decode(HanEncode_KsToUnicode, b);
}
std::u16string kssm(const std::string &b)
{
    return decode(HanEncode_KssmToUnicode, b);
}
std::u16string jis(const std::string &b)
{
    return decode(HanEncode_JisToUnicode, b);
}
std::u16string eucjp(const std::string &b)
{
    return decode(HanEncode_EucJpToUnicode, b);
}
std::u16string utf8(const std::string &b)
{
    return decode(HanEncode_UTF8ToUnicode, b);
}
std::string toKs(const std::u16string &u)
{
    return encode(HanEncode_UnicodeToKs, u);
}
std::string toKssm(const std::u16string &u)
{
    return encode(HanEncode_UnicodeToKssm, u);
}
std::string toUtf8(const std::u16string &u)
{
    return encode(HanEncode_UnicodeToUTF8, u);
}

TEST(MuHanCodeTest, EmptyInputGivesEmptyTerminatedOutput)
{
    for (Decoder fn :
         {Decoder(HanEncode_KsToUnicode), Decoder(HanEncode_KssmToUnicode), Decoder(HanEncode_JisToUnicode),
          Decoder(HanEncode_EucJpToUnicode), Decoder(HanEncode_UTF8ToUnicode)}) {
        int count = -1;
        auto out = fn(count, "\xB0\xA1", 0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out[0], 0);
        out = fn(count, "", -1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out[0], 0);
    }
    for (Encoder fn : {Encoder(HanEncode_UnicodeToKs), Encoder(HanEncode_UnicodeToKssm),
                       Encoder(HanEncode_UnicodeToUTF8)}) {
        int count = -1;
        auto out = fn(count, u"가", 0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out[0], 0);
    }
}

TEST(MuHanCodeTest, NegativeLengthReadsUpToTheNul)
{
    int count = 0;
    auto out = HanEncode_KsToUnicode(count, "a\xB0\xA1z", -1);
    EXPECT_EQ(std::u16string(out.get(), size_t(count)), u"a가z");
    auto bytes = HanEncode_UnicodeToUTF8(count, u"가\U0001F600", -1);
    EXPECT_EQ(std::string(bytes.get(), size_t(count)), "\xEA\xB0\x80\xF0\x9F\x98\x80");
}

TEST(MuHanCodeTest, CallerSuppliedDestinationReturnsIt)
{
    char16_t units[16];
    int count = -1;
    EXPECT_EQ(HanEncode_KssmToUnicode(units, count, "\x88\x61!", 3), units);
    EXPECT_EQ(std::u16string(units, size_t(count)), u"가!");
    char bytes[16];
    EXPECT_EQ(HanEncode_UnicodeToKs(bytes, count, u"가", -1), bytes);
    EXPECT_EQ(std::string(bytes, size_t(count)), "\xB0\xA1");
}

TEST(MuHanCodeTest, KsCodes)
{
    EXPECT_EQ(ks("\xB0\xA1"), u"가");
    EXPECT_EQ(toKs(u"가"), "\xB0\xA1");
    EXPECT_EQ(toKssm(u"가"), "\x88\x61");
    EXPECT_EQ(ks("\xA1\xE0"), u"□");
    EXPECT_EQ(toKs(u"丑"), "\xF5\xE4");
    EXPECT_EQ(ks("\xF5\xE4"), u"丑");
    // A character without a code is "□"; U+0080-U+0100 without one are two spaces.
    EXPECT_EQ(toKs(u"\u0101"), "\xA1\xE0");
    EXPECT_EQ(toKssm(u"\u0101"), "\xD9\x70");
    EXPECT_EQ(toKs(u"\u00E9\u0100"), "    ");
    EXPECT_EQ(toKssm(u"\u00E9"), "  ");
    EXPECT_EQ(toUtf8(u"\u00E9"), "\xC3\xA9");
    // A code no character holds decodes to a space.
    EXPECT_EQ(ks("\xA1\x30x\xC9\xA1"), u" x ");
}

TEST(MuHanCodeTest, Cp949CodesBelowU0100DecodeAndEncodeBack)
{
    // The 32 codes of code page 949 whose characters lie below U+0100.
    const struct {
        const char *ks, *kssm;
        char16_t ch;
    } rows[] = {
        {"\xA1\xA4", "\xD9\x34", u'·'}, {"\xA1\xC6", "\xD9\x56", u'°'}, {"\xA1\xBE", "\xD9\x4E", u'±'},
        {"\xA1\xBF", "\xD9\x4F", u'×'}, {"\xA1\xC0", "\xD9\x50", u'÷'}, {"\xA1\xD7", "\xD9\x67", u'§'},
        {"\xA2\xD2", "\xD9\xD2", u'¶'}, {"\xA8\xA1", "\xDC\xA1", u'Æ'}, {"\xA9\xF8", "\xDD\x9A", u'³'},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(ks(r.ks), std::u16string(1, r.ch)) << r.ks;
        EXPECT_EQ(kssm(r.kssm), std::u16string(1, r.ch)) << r.kssm;
        EXPECT_EQ(toKs(std::u16string(1, r.ch)), r.ks);
        EXPECT_EQ(toKssm(std::u16string(1, r.ch)), r.kssm);
    }
    // Shift-JIS has eight of them too.
    EXPECT_EQ(jis("\x81\x98\x81\x7E"), u"§×");
}

TEST(MuHanCodeTest, TwoByteDecodersStopAtTheGivenLength)
{
    // The byte after the length is a valid trail byte: it must not be read.
    EXPECT_EQ(ks(std::string("\xB0\xA1\xB0", 3)), u"가 ");
    EXPECT_EQ(kssm(std::string("\x88\x61\x88", 3)), u"가 ");
    EXPECT_EQ(jis(std::string("\x82\xA0\x82", 3)), u"あ ");
    // A code cut by a NUL ends decoding like the end of the input.
    EXPECT_EQ(ks(std::string("\xB0\x00\xB0\xA1", 4)), u" ");
    EXPECT_EQ(ks(std::string("a\0b", 3)), u"a");
    int count = 0;
    auto out = HanEncode_KsToUnicode(count, "\xB0", -1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0], u' ');
}

// Long texts take the decoders' block path; they must give what each
// character gives alone. Tokens are one character's bytes each.
std::vector<std::string> randomTokens(const char *kind, size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    auto byte = [&](int lo, int hi) { return char(lo + int(rng() % unsigned(hi - lo + 1))); };
    const std::string k(kind);
    std::vector<std::string> tokens;
    size_t total = 0;
    while (total < bytes) {
        std::string t;
        const unsigned pick = rng() % 10;
        if (pick < 3)
            t = std::string(1, rng() % 8 == 0 ? '\n' : byte(0x20, 0x7E));
        else if (k == "jis" && pick == 3)
            t = std::string(1, rng() % 4 ? byte(0xA1, 0xDF) : "\x80\xA0\xFD\xFE\xFF"[rng() % 5]);
        else if (k == "jis")
            t = {rng() % 2 ? byte(0x81, 0x9F) : byte(0xE0, 0xFC), byte(0x40, 0xFC)};
        else if (k == "euc" && pick == 3 && rng() % 8 == 0)
            t = rng() % 2 ? std::string{'\x8E', byte(0xA1, 0xDF)}
                          : std::string{'\x8F', byte(0xA1, 0xFE), byte(0xA1, 0xFE)};
        else if (k == "euc" && pick == 4 && rng() % 8 == 0)
            t = "\x1B\x24\x42\x30\x21\x24\x22\x1B\x28\x42";
        else if (k == "euc")
            t = {byte(0xA1, 0xFE), byte(0xA1, 0xFE)};
        else
            t = {byte(0x80, 0xFF), byte(0x01, 0xFF)};
        total += t.size();
        tokens.push_back(t);
    }
    return tokens;
}

TEST(MuHanCodeTest, LongTextsDecodeLikeTheirCharacters)
{
    const struct {
        const char *kind;
        Decoder fn;
    } decoders[] = {{"ks", HanEncode_KsToUnicode},
                    {"kssm", HanEncode_KssmToUnicode},
                    {"jis", HanEncode_JisToUnicode},
                    {"euc", HanEncode_EucJpToUnicode}};
    for (const auto &dec : decoders) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const auto tokens = randomTokens(dec.kind, 20000, seed);
            std::string text;
            std::u16string expected;
            for (const auto &t : tokens) {
                text += t;
                expected += decode(dec.fn, t);
            }
            EXPECT_EQ(decode(dec.fn, text), expected) << dec.kind << " seed " << seed;
            // A NUL deep inside ends the text there.
            std::string cut;
            std::u16string cutExpected;
            for (size_t n = 0; n < tokens.size() / 2; ++n) {
                cut += tokens[n];
                cutExpected += decode(dec.fn, tokens[n]);
            }
            EXPECT_EQ(decode(dec.fn, cut + std::string(1, '\0') + text), cutExpected) << dec.kind;
        }
    }
}

TEST(MuHanCodeTest, DestinationsOfTheDocumentedSizeSuffice)
{
    // A unit per input byte and one for the NUL: under the address sanitizer a
    // decoder writing past it would trip.
    using DstDecoder = char16_t *(*)(char16_t *, int &, const char *, int);
    const struct {
        const char *kind;
        DstDecoder fn;
    } decoders[] = {{"ks", HanEncode_KsToUnicode},
                    {"kssm", HanEncode_KssmToUnicode},
                    {"jis", HanEncode_JisToUnicode},
                    {"euc", HanEncode_EucJpToUnicode}};
    for (const auto &dec : decoders) {
        std::string text = std::string(100, 'a');
        for (const auto &t : randomTokens(dec.kind, 5000, 9))
            text += t;
        auto in = exact(text);
        std::unique_ptr<char16_t[]> out(new char16_t[text.size() + 1]);
        int count = 0;
        dec.fn(out.get(), count, in.get(), int(text.size()));
        EXPECT_LE(size_t(count), text.size()) << dec.kind;
        EXPECT_EQ(out[count], 0);
    }
    // UTF-8 blocks with many lead bytes come closest to a unit per byte; every length
    // ends the input at another point of the block.
    const std::string ascii = "abcdefghijklmn\xC3\xA9", hangul = "a\xEA\xB0\x80\xC3\xA9"
                                                                 "bc";
    for (const std::string &unit : {ascii, hangul}) {
        std::string text;
        while (text.size() < 200)
            text += unit;
        for (size_t len = 0; len <= text.size(); ++len) {
            auto in = exact(text.substr(0, len));
            std::unique_ptr<char16_t[]> out(new char16_t[len + 1]);
            int count = 0;
            HanEncode_UTF8ToUnicode(out.get(), count, in.get(), int(len));
            EXPECT_EQ(out[count], 0);
        }
    }
    const std::u16string wide(3000, u'가');
    std::unique_ptr<char[]> bytes(new char[3 * wide.size() + 1]);
    int count = 0;
    HanEncode_UnicodeToUTF8(bytes.get(), count, wide.data(), int(wide.size()));
    EXPECT_EQ(count, 9000);
    HanEncode_UnicodeToKs(bytes.get(), count, wide.data(), int(wide.size()));
    EXPECT_EQ(count, 6000);
}

TEST(MuHanCodeTest, KssmCodes)
{
    EXPECT_EQ(kssm("\xD4\xC4"), u"─");
    EXPECT_EQ(kssm("\xDA\xA1"), u"ㄱ");
    EXPECT_EQ(toKssm(u"ㄱㅣ"), "\xDA\xA1\xDA\xD3");
    // The symbol area D4 maps to the Johab codes of the same symbols; D494 is the pilcrow.
    EXPECT_EQ(kssm("\xD4\x80\xD4\xAC\xD4\xB3\xD4\xBA\xD4\xBF\xD4\xC0\xD4\xC1\xD4\xC2"), u"※∴│┃┐└┴┬");
    EXPECT_EQ(kssm("\xD4\xC5\xD4\xD9\xD4\xDA\xD4\xF7\xD4\xFF\xD4\x94"), u"┼┘┌♨○¶");
    EXPECT_EQ(kssm("\xD4\x81"), u" ");
    // Standard Johab writes lone jamo as fill-composed codes; they decode too.
    EXPECT_EQ(kssm("\x88\x41\x84\x61"), u"ㄱㅏ");
    // Fill codes are "□" itself.
    EXPECT_EQ(kssm("\xD9\x70"), u"□");
    EXPECT_EQ(toKssm(u"\u327E\u20A9"), "\xD9\x70\xD9\x70");
}

TEST(MuHanCodeTest, ShiftJisCodes)
{
    EXPECT_EQ(jis("\x82\xA0"), u"あ");
    EXPECT_EQ(jis("\x81\x49"), u"！");
    // ED40 is a NEC-selected IBM extension: only the chosen code FA5C decodes.
    EXPECT_EQ(jis("\xED\x40"), u" ");
    EXPECT_EQ(jis("\xFA\x5C"), u"纊");
    // NEC row 13 repeating a JIS X 0208 symbol; the combining sound marks share 814A/814B.
    EXPECT_EQ(jis("\x87\x9B"), u" ");
    EXPECT_EQ(jis("\x81\xBF"), u"∩");
    EXPECT_EQ(jis("\x81\x4A\x81\x4B"), u"゛゜");
}

TEST(MuHanCodeTest, HalfWidthKatakanaAreOneByteEach)
{
    EXPECT_EQ(jis("\xB1\x0A\xB2\x0D\x0A"), u"ｱ\nｲ\r\n");
    EXPECT_EQ(jis("\xA1\xDF"), u"｡ﾟ");
    EXPECT_EQ(jis("\xB1\x82\xA0"), u"ｱあ");
    // Bytes code page 932 never uses as lead bytes are one space each.
    EXPECT_EQ(jis("\x80\n\xA0\n\xFD\xFE\xFF"), u" \n \n   ");
    EXPECT_EQ(eucjp("\x8E\xB1\x0A"), u"ｱ\n");
    EXPECT_EQ(eucjp("\x8E\xB1\x8E\xDF\xA4\xA2"), u"ｱﾟあ");
}

TEST(MuHanCodeTest, EucJp)
{
    EXPECT_EQ(eucjp("\xA4\xA2"), u"あ");
    EXPECT_EQ(eucjp("a\xB0\xA1z"), u"a亜z");
    EXPECT_EQ(eucjp("\x1B\x24\x42\x24\x22\x1B\x28\x42"), u"あ");
    EXPECT_EQ(eucjp("\x1B\x24\x42\x30\x21\x24\x22\x1B\x28\x42xy"), u"亜あxy");
    // JIS X 0212 has no mapping: a space, never an unrelated character.
    EXPECT_EQ(eucjp("\x8F\xB0\xA1x"), u" x");
    EXPECT_EQ(eucjp("\x8F\xA2\xAFx"), u" x");
    // A code outside the JIS X 0208 grid is a space and decoding goes on.
    EXPECT_EQ(eucjp("\xA0\xA1z\xFF\xFEz"), u" z z");
    // A sequence cut by the end of the input ends decoding.
    EXPECT_EQ(eucjp(std::string("a\xA4", 2)), u"a");
    EXPECT_EQ(eucjp(std::string("a\x8F\xB0", 3)), u"a");
    EXPECT_EQ(eucjp(std::string("a\x1B", 2)), u"a");
}

// A lead byte before a control character, a blank or a line end is a space
// of its own and that byte is read next, in the careful loop (short texts) and
// in the block path (long ones), at every offset inside a block.
TEST(MuHanCodeTest, LeadByteBeforeAByteThatCannotTrailStandsAlone)
{
    const struct {
        const char *name;
        Decoder fn;
        std::string leads;
        std::string ch; // one valid character's bytes
        std::u16string unit;
    } encodings[] = {
        {"CP949", HanEncode_KsToUnicode, "\x81\xB0\xBF\xFE", "\xB0\xA1", u"가"},
        {"Johab", HanEncode_KssmToUnicode, "\x84\x88\xD4\xF9", "\x88\x61", u"가"},
        {"Shift-JIS", HanEncode_JisToUnicode, "\x81\x82\x9F\xE0\xFC", "\x82\xA0", u"あ"},
        {"EUC-JP", HanEncode_EucJpToUnicode, "\x8E\xA4\xB0\xFE", "\xA4\xA2", u"あ"},
    };
    const std::string notTrail = std::string("\n\r\t \x01\x1F\x7F\x1B", 8);
    for (const auto &e : encodings) {
        for (char lead : e.leads) {
            for (char next : notTrail) {
                if (next == '\x1B' && std::string(e.name) != "EUC-JP")
                    continue; // an escape only means something in EUC-JP
                const std::string bytes = std::string("abc") + lead + next + "next" + e.ch;
                const std::u16string expected =
                    next == '\x1B' ? u"abc " + std::u16string(u"xt") + e.unit // ESC takes 3
                                   : u"abc " + std::u16string(1, char16_t(next)) + u"next" + e.unit;
                EXPECT_EQ(decode(e.fn, bytes), expected)
                    << e.name << " lead " << int(uint8_t(lead)) << " before " << int(next);
            }
        }
        // Long texts: the lead at every offset of a block.
        std::string text;
        std::u16string expected;
        for (int n = 0; n < 300; ++n) {
            text += std::string(size_t(n % 7), 'x') + e.leads[size_t(n) % e.leads.size()] +
                    notTrail[size_t(n) % 7] + e.ch;
            expected +=
                std::u16string(size_t(n % 7), u'x') + u' ' + char16_t(notTrail[size_t(n) % 7]) + e.unit;
        }
        EXPECT_EQ(decode(e.fn, text), expected) << e.name << " block path";
    }
    // The line stays a line.
    EXPECT_EQ(ks("abc\xBF\nnext"), u"abc \nnext");
    EXPECT_EQ(ks("\xBF\r\n\xB0\xA1"), u" \r\n가");
    // EUC-JP: a three-byte sequence broken after its first or second byte is one
    // space; in two-byte mode a line end is read on its own.
    EXPECT_EQ(eucjp("\x8F\nx"), u" \nx");
    EXPECT_EQ(eucjp("\x8F\xB0\nx"), u" \nx");
    EXPECT_EQ(eucjp("\x1B\x24\x42\x30\x21\n\x24\x22\x1B\x28\x42"), u"亜\nあ");
    EXPECT_EQ(eucjp("\x1B\x24\x42\x30\n\x24\x22\x1B\x28\x42"), u" \nあ");
    // Other bytes still pair up as before.
    EXPECT_EQ(eucjp("\x8E"
                    "A"),
              u"A");
    EXPECT_EQ(ks("\xB0\x41"), u"캚");
}

TEST(MuHanCodeTest, Utf8Decoding)
{
    EXPECT_EQ(utf8("\xEA\xB0\x80"), u"가");
    EXPECT_EQ(utf8("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(utf8("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
    EXPECT_EQ(utf8("\xF4\x90\x80\x80"), u"\uFFFD");
    EXPECT_EQ(utf8("\xED\xA0\x80"), u"\xD800");
    // Malformed sequences are U+FFFD each, and the byte that broke one is read next.
    EXPECT_EQ(utf8("\x80z"), u"\uFFFDz");
    EXPECT_EQ(utf8("a\xC0\x80z"), u"a\uFFFDz");
    EXPECT_EQ(utf8("\xE0\x80\xAFz"), u"\uFFFDz");
    EXPECT_EQ(utf8("\xEA\xB0z\xFF"), u"\uFFFDz\uFFFD");
    EXPECT_EQ(utf8("\xDF\xBF"), u"\u07FF");
    EXPECT_EQ(utf8("\xC3\xA9\xDF\xBFz"), u"é\u07FFz");
    // A sequence cut by the end of the input or by a NUL: a counted NUL unit ends decoding.
    EXPECT_EQ(utf8("\xC3"), std::u16string(1, u'\0'));
    EXPECT_EQ(utf8(std::string("a\xE0\xA0", 3)), std::u16string(u"a\0", 2));
    EXPECT_EQ(utf8(std::string("a\xF0\x9F\0z", 5)), std::u16string(u"a\0", 2));
}

TEST(MuHanCodeTest, Utf8Encoding)
{
    EXPECT_EQ(toUtf8(u"a\u07FF가\uFFFF"), "a\xDF\xBF\xEA\xB0\x80\xEF\xBF\xBF");
    EXPECT_EQ(toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // Only a lone surrogate becomes U+FFFD; a pair cut by the length is lone.
    EXPECT_EQ(toUtf8(u"\xD83Dx"), "\xEF\xBF\xBDx");
    EXPECT_EQ(toUtf8(u"\xDE00"), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(std::u16string(u"\xD83D\xDE00", 1)), "\xEF\xBF\xBD");
    // In KS and KSSM a pair is one character without a code: one "□".
    EXPECT_EQ(toKs(u"\U0001F600"), "\xA1\xE0");
    EXPECT_EQ(toKssm(u"\xD83D"), "\xD9\x70");
}

TEST(MuHanCodeTest, Utf8RoundTripOfEveryCodePoint)
{
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x20000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x10000) {
            all += char16_t(cp);
        } else {
            all += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            all += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    EXPECT_EQ(utf8(toUtf8(all)), all);
}

TEST(MuHanCodeTest, AllocatingFormsFitTheWorstCase)
{
    // Under the address sanitizer these would trip on a short allocation.
    const std::string ascii(1000, 'a');
    EXPECT_EQ(ks(ascii).size(), 1000u);
    EXPECT_EQ(utf8(std::string(1000, '\x80')).size(), 1000u);
    const std::u16string wide(1000, u'\uFFFF');
    EXPECT_EQ(toUtf8(wide).size(), 3000u);
    EXPECT_EQ(toKs(std::u16string(1000, u'é')).size(), 2000u);
    EXPECT_EQ(HanEncode_DecodeCapacity(100), 210u);
    EXPECT_EQ(HanEncode_UTF8EncodeCapacity(100), 613u);
}

TEST(MuHanCodeTest, MasterTableRecords)
{
    const THanCodeTable *t = HanEncode_Table();
    const THanCodeTable &ga = t[0xAC00 - HanCodeFirst];
    EXPECT_EQ(ga.unicode, 0xAC00);
    EXPECT_EQ(ga.reserved, 0);
    EXPECT_EQ(ga.utf8Code, 0xEAB080u);
    EXPECT_STREQ(ga.utf8Text, "\xEA\xB0\x80");
    EXPECT_EQ(ga.ks, 0xB0A1);
    EXPECT_EQ(ga.kssm, 0x8861);
    EXPECT_EQ(ga.reading, 0xAC00);
    EXPECT_STREQ(t[0].utf8Text, "\xC4\x80");
    EXPECT_EQ(t[0xD800 - HanCodeFirst].utf8Code, 0xEFBFBDu);
    EXPECT_EQ(t[0x25A1 - HanCodeFirst].ks, HanKsFill);
    EXPECT_EQ(t[0x25A1 - HanCodeFirst].kssm, HanKssmFill);
    EXPECT_EQ(t[0x0101 - HanCodeFirst].sjis, HanSjisFill);
    EXPECT_EQ(t[0xFF61 - HanCodeFirst].sjis, 0x00A1);
    EXPECT_EQ(t[0x3099 - HanCodeFirst].sjis, 0x814A);
    EXPECT_EQ(t[0xFFE2 - HanCodeFirst].sjis, 0x81CA); // ¬: JIS X 0208 over IBM FA54
    EXPECT_EQ(t[0xFFE2 - HanCodeFirst].sjis2, 0xFA54);
    int readings = 0;
    for (int n = 0; n < HanCodeRecords; ++n) {
        ASSERT_EQ(t[n].unicode, HanCodeFirst + n);
        if (t[n].reading != t[n].unicode) {
            ++readings;
            ASSERT_TRUE(t[n].reading >= 0xAC00 && t[n].reading <= 0xD7A3) << n;
        }
    }
    EXPECT_EQ(readings, 27786);
}

TEST(MuHanCodeTest, ReverseIndexes)
{
    const THanCodeTable *t = HanEncode_Table();
    auto at = [&](HanIndex ix, int code) { return t[HanEncode_Index(ix)[code]].unicode; };
    EXPECT_EQ(at(HanIndex::Ks, HanKsFill), 0x25A1);
    EXPECT_EQ(at(HanIndex::Kssm, HanKssmFill), 0x25A1);
    EXPECT_EQ(at(HanIndex::Ks, 0xB0A1), 0xAC00);
    EXPECT_EQ(at(HanIndex::Unicode, 0xAC00), 0xAC00);
    // Several records with one code: the higher code point wins.
    EXPECT_EQ(at(HanIndex::Sjis, 0x814A), 0x309B);
    // Record 0 cannot be found, so U+0100 is a character without a record.
    EXPECT_EQ(HanEncode_Index(HanIndex::Unicode)[0x100], 0);
    EXPECT_EQ(HanEncode_Index(HanIndex::Ks)[0xA1A4], 0);
}

TEST(MuHanCodeTest, FindWithComparators)
{
    const THanCodeTable *t = HanEncode_Table();
    EXPECT_EQ(HanEncode_Find(t, HanComp_Utf8, "\xEA\xB0\x80"), 0xAC00 - HanCodeFirst);
    // Two-byte records end in NUL: found only when the text ends after them.
    EXPECT_EQ(HanEncode_Find(t, HanComp_Utf8, "\xC4\x81z"), -1);
    EXPECT_EQ(HanEncode_Find(t, HanComp_Utf8, "\xC4\x81"), 1);
    const char16_t key = u'學';
    EXPECT_EQ(HanEncode_Find(t, HanComp_Unicode, reinterpret_cast<const char *>(&key)), key - HanCodeFirst);
    const THanCodeTable &ga = t[0xAC00 - HanCodeFirst];
    EXPECT_EQ(HanComp_Ks("\xA1\xB0", &ga), 0); // the field as it lies in memory, low byte first
    EXPECT_EQ(HanComp_Kssm("\x61\x88", &ga), 0);
    EXPECT_LT(HanComp_Ks("\xA0\xB0", &ga), 0);
}

TEST(MuHanCodeTest, HanjaReadings)
{
    const struct {
        char16_t hanja, reading;
    } rows[] = {{u'一', u'일'},     {u'學', u'학'}, {u'金', u'김'},     {u'車', u'차'},
                {u'\uF902', u'거'}, {u'樂', u'악'}, {u'\uF914', u'낙'}, {u'\uF95C', u'락'},
                {u'\uF9BF', u'요'}, {u'覚', u'각'}, {u'楽', u'악'},     {u'\uF90A', u'금'}};
    for (const auto &r : rows) {
        char16_t ch = r.hanja;
        EXPECT_TRUE(HanEncode_Char_HanjaToHan(ch));
        EXPECT_EQ(ch, r.reading) << int(r.hanja);
    }
    char16_t ch = u'\u9FA5';
    EXPECT_FALSE(HanEncode_Char_HanjaToHan(ch));
    EXPECT_EQ(ch, u'\u9FA5');
    EXPECT_TRUE(HanEncode_Char_HanjaCheck(u'\u9FA5'));
    EXPECT_FALSE(HanEncode_Char_HanjaCheck(u'가'));
    EXPECT_FALSE(HanEncode_Char_HanjaCheck(u'\uFA0C')); // beyond the predicate's range
    ch = u'A';
    EXPECT_FALSE(HanEncode_Char_HanjaToHan(ch));
    char16_t text[] = u"A學校一가";
    EXPECT_EQ(HanEncode_HanjaToHan(text), text);
    EXPECT_EQ(std::u16string(text), u"A학교일가");
}

TEST(MuHanCodeTest, KanaReadings)
{
    char16_t ch = u'か';
    EXPECT_TRUE(HanEncode_Char_JapToHan(ch));
    EXPECT_EQ(ch, u'카');
    ch = u'カ';
    EXPECT_TRUE(HanEncode_Char_JapToHan(ch));
    EXPECT_EQ(ch, u'카');
    ch = u'ゑ';
    EXPECT_TRUE(HanEncode_Char_JapToHan(ch));
    EXPECT_EQ(ch, u'ゑ');
    ch = u'ぁ';
    EXPECT_FALSE(HanEncode_Char_JapToHan(ch));
    EXPECT_EQ(ch, u'ぁ');
    EXPECT_TRUE(HanEncode_Char_JapanCheck(u'ぁ'));
    EXPECT_TRUE(HanEncode_Char_JapanCheck(u'ヶ'));
    EXPECT_FALSE(HanEncode_Char_JapanCheck(u'ヷ'));
    char16_t text[] = u"あいうえおゃっ、ンゐヲ!";
    HanEncode_JapToHan(text);
    EXPECT_EQ(std::u16string(text), u"아이우에오야ㅅ、ㄴ이오!");
    // The 8-bit forms: a KS or KSSM kana code becomes the code of its reading.
    unsigned char lead = 0xAA, trail = 0xAB; // か in KS
    EXPECT_TRUE(HanEncode_Char_JapToHan(lead, trail, 2));
    EXPECT_EQ((lead << 8) | trail, 0xC4AB); // 카
    lead = 0xDE, trail = 0x3B;              // カ in KSSM
    EXPECT_TRUE(HanEncode_Char_JapToHan(lead, trail, 3));
    EXPECT_EQ((lead << 8) | trail, 0xC461);
    lead = 0xB0, trail = 0xA1;
    EXPECT_FALSE(HanEncode_Char_JapToHan(lead, trail, 7));
    char bytes[] = "x\xAA\xA1\xAA\xC3\xB0\xA1\xAA";
    HanEncode_JapToHan(bytes, 2);
    EXPECT_STREQ(bytes, "x\xBE\xC6\xA4\xB5\xB0\xA1\xAA"); // 아 ㅅ 가, the cut code left alone
}

TEST(MuHanCodeTest, BufferBetweenKsAndKssm)
{
    char same[] = "\xB0\xA1";
    EXPECT_EQ(HanEncode_Buf(ttKs, ttKs, same, -1), same);
    EXPECT_STREQ(same, "\xB0\xA1");
    char text[] = "a\xB0\xA1\xA4\xA1\xA1\xA4\xA1\xE0\xC9\xA1";
    HanEncode_Buf(ttKs, ttKssm, text, -1);
    EXPECT_STREQ(text, "a\x88\x61\xDA\xA1\xD9\x34\xD9\x70\xC9\xA1"); // no character: the pair stays
    char johab[] = "a\x88\x61\xDA\xA1\xD9\x34\xD9\x70\xD4\xC4\xD4\x81";
    HanEncode_Buf(ttKssm, ttKs, johab, -1);
    EXPECT_STREQ(johab, "a\xB0\xA1\xA4\xA1\xA1\xA4\xA1\xE0\xA6\xA1\xD4\x81");
    // A NUL goes where the walk stops; a code cut by the length is left alone.
    char cut[] = "\xB0\xA1\xB0\xA1";
    HanEncode_Buf(ttKs, ttKssm, cut, 3);
    EXPECT_EQ(std::string(cut, 4), std::string("\x88\x61\xB0\0", 4));
}

TEST(MuHanCodeTest, Utf8Primitives)
{
    char buf[8];
    int count = 0;
    EXPECT_TRUE(EncodeChar_UnicodeToUTF8(buf, count, u'가'));
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(buf, "\xEA\xB0\x80");
    EXPECT_TRUE(encode_UNICODE_UTF8(buf, count, u'A'));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(encode_UNICODE_UTF8(buf, count, u"é\U0001F600", -1));
    EXPECT_EQ(std::string(buf, size_t(count)), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_FALSE(encode_UNICODE_UTF8(buf, count, u"", -1));
    unsigned char out[4];
    EXPECT_EQ(_unicode_to_utf8(out, 0x00, 0xAC), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 3), "\xEA\xB0\x80");
    char32_t cp = 0;
    EXPECT_TRUE(EncodeChar_UTF8ToUnicode(cp, count, "\xF0\x9F\x98\x80"));
    EXPECT_EQ(cp, U'\U0001F600');
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(EncodeChar_UTF8ToUnicode(cp, count, "\xBF"));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(EncodeChar_UTF8ToUnicode(cp, count, "\xE0\xA0"));
    EXPECT_EQ(cp, 0u);
}

TEST(MuHanCodeTest, JapaneseKanjiList)
{
    EXPECT_EQ(GetJisIndex(0x89B5), 0);
    EXPECT_EQ(GetJisIndex(0x93AD), 8);
    EXPECT_EQ(GetJisIndex(0x9867), 16);
    EXPECT_EQ(GetJisIndex(0x88EA), -1);
    _hancode_t code(0x97C1);
    EXPECT_EQ(GetJisIndex(code), 15);
    EXPECT_LT(codecmp("\x01\x00", "\x02\x00"), 0);
    EXPECT_GT(codecmp2("\x89\xB5", "\x88\xEA"), 0);
    char dst[8];
    EXPECT_EQ(mu_strcpy(dst, "abc"), 3);
    EXPECT_STREQ(dst, "abc");
}

TEST(MuHanCodeTest, KanjiTableConversions)
{
    ASSERT_TRUE(Read_KanjiTable());
    size_t size = 0;
    const unsigned char *kt = HanEncode_KanjiTable(size);
    size_t perGroup = 0;
    for (int a = 0; a < 4; ++a)
        perGroup += size_t(kt[4 * a]) | size_t(kt[4 * a + 1]) << 8 | size_t(kt[4 * a + 2]) << 16;
    EXPECT_EQ(size, 16 + 9 * perGroup);
    EXPECT_GT(perGroup, 2 * 4000u);

    // 一 あ 學 (a Shift-JIS kanji), a Japanese-only kanji, ASCII and ｱ stay in place.
    char sjis[] = "\x88\xEA\x82\xA0\x9B\x7B\x89\xB5x\xB1";
    char text[sizeof sjis];
    std::memcpy(text, sjis, sizeof sjis);
    HanEncode_JisToHan(2, text, -1);
    EXPECT_STREQ(text, "\xEC\xE9\xAA\xA2\xF9\xCA\x89\xB5x\xB1");
    HanEncode_HanToJis(2, text, -1);
    EXPECT_STREQ(text, sjis);
    HanEncode_JisToHan(3, text, -1);
    EXPECT_STREQ(text, "\xF1\x79\xDD\xA2\xF7\xCA\x89\xB5x\xB1");
    HanEncode_HanToJis(3, text, -1);
    EXPECT_STREQ(text, sjis);
    // Hangul has no Shift-JIS code; other types do nothing; the length bounds the walk.
    char hangul[] = "\xB0\xA1\xB0\xA1";
    HanEncode_HanToJis(5, hangul, -1);
    EXPECT_STREQ(hangul, "\xB0\xA1\xB0\xA1");
    HanEncode_HanToJis(2, hangul, 3);
    EXPECT_STREQ(hangul, "##\xB0\xA1");
    EXPECT_TRUE(Check_JisCode(reinterpret_cast<const unsigned char *>("\x88\xEA"), 0x88, 0xEA));
    EXPECT_TRUE(Check_JisCode(reinterpret_cast<const unsigned char *>("\x83\x40"), 0x83, 0x40));
    EXPECT_FALSE(Check_JisCode(reinterpret_cast<const unsigned char *>("\x89\xB5"), 0x89, 0xB5));
    unsigned char lead = 1, trail = 2;
    EXPECT_EQ(HanEncode_Char_JisToHan(2, lead, trail), 0);
    EXPECT_EQ(lead, 1);
}

TEST(MuHanCodeTest, FileNames)
{
    EXPECT_EQ(MuGetFileName(QString(), QStringLiteral("a.han")),
              ProgramFolder::folder() + QStringLiteral("/a.han"));
    EXPECT_EQ(MuGetFileName(QStringLiteral("/font"), QStringLiteral("/x/a.han")),
              QStringLiteral("/font/a.han"));
    EXPECT_EQ(MuGetFileName(QStringLiteral("/font/"), QStringLiteral("a.han")),
              QStringLiteral("/font/a.han"));
    EXPECT_EQ(MuGetFileName(QString(), QStringLiteral("/x/a.han")), QStringLiteral("/x/a.han"));
}

} // namespace
