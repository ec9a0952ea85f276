// Every code of CP949, Johab and code page 932 against glibc's iconv. Where the
// reader's rules differ from glibc on purpose, the difference is named here.
#include "hancode/MuHanCode.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Owns one iconv conversion descriptor for the length of a test; copying is deleted because two
// copies would close the same descriptor twice.
class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        // EXPECT rather than ASSERT, because a constructor cannot return from the test.
        EXPECT_NE(m_cd, iconv_t(-1)) << from << " -> " << to;
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // The whole input converted, or nothing when iconv refuses any of it.
    std::optional<std::string> operator()(const std::string &in)
    {
        // Calling with all-null arguments returns the descriptor to its initial shift state, so
        // one conversion cannot carry state into the next.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // The buffer is sized at four output bytes per input byte plus 64 spare bytes, which is 72
        // bytes for a two-byte code.
        std::string out(64 + 4 * in.size(), '\0');
        char *ip = const_cast<char *>(in.data());
        size_t il = in.size();
        char *op = out.data();
        size_t ol = out.size();
        // A refusal and input left unconverted both count as no result, so a partly decoded code
        // is never compared.
        if (iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0)
            return std::nullopt;
        // The flush writes any bytes still pending in the shift state.
        if (iconv(m_cd, nullptr, nullptr, &op, &ol) == size_t(-1))
            return std::nullopt;
        // ol holds the space left unused, so subtracting it keeps only the bytes written.
        out.resize(out.size() - ol);
        return out;
    }

private:
    iconv_t m_cd;
};

std::u16string fromUtf16le(const std::string &b)
{
    std::u16string s;
    // Bytes are paired little-endian, so 41 00 gives U+0041; an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        s += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
    return s;
}

std::string toUtf16le(char16_t u)
{
    // The low byte comes first, to match the UTF-16LE side of each descriptor.
    return std::string{char(u & 0xFF), char(u >> 8)};
}

// glibc's character for one code, or 0 when it decodes to anything but one unit.
char16_t glibcChar(Iconv &conv, const std::string &bytes)
{
    auto out = conv(bytes);
    // Zero doubles as "refused". The callers never pass a zero trail byte, so a real U+0000 cannot
    // be confused with it.
    if (!out || out->size() != 2)
        return 0;
    return fromUtf16le(*out)[0];
}

using Decoder = char16_t *(*)(char16_t *, int &, const char *, int);

std::u16string ours(Decoder fn, const std::string &bytes)
{
    // The decoder fills this buffer and sets count; the inputs here are one or two bytes.
    char16_t out[16];
    int count = 0;
    fn(out, count, bytes.data(), int(bytes.size()));
    return std::u16string(out, size_t(count));
}

std::string code2(int code)
{
    // The lead byte comes first: code2(0xB0A1) is the bytes B0 A1.
    return std::string{char(code >> 8), char(code & 0xFF)};
}

// Codes the reader decodes differently from glibc, by the rule that says so.
struct Differences {
    // Rules are keyed by their text: the const char * names become std::string, so count() finds a
    // rule given the same text.
    std::map<std::string, std::vector<int>> byRule;
    std::vector<std::string> unexplained;

    void note(const char *rule, int code) { byRule[rule].push_back(code); }
    void fail(int code, char16_t glibc, const std::u16string &reader)
    {
        char buf[96];
        // Each line shows the code, glibc's unit, the reader's first unit (or 0 when it gave none)
        // and how many units the reader gave.
        std::snprintf(buf, sizeof buf, "%04X: glibc U+%04X, reader U+%04X (%zu units)", code, unsigned(glibc),
                      reader.empty() ? 0u : unsigned(reader[0]), reader.size());
        unexplained.push_back(buf);
    }
    size_t count(const char *rule) const
    {
        auto it = byRule.find(rule);
        return it == byRule.end() ? 0 : it->second.size();
    }
};

// A lead byte before a control character, a blank or a line end stands alone
// as a space, and that byte is read on its own (glibc refuses the pair).
constexpr const char *LoneLead = "lead before a byte that cannot trail";
bool loneLead(int code, char16_t glibc, const std::u16string &reader)
{
    const int trail = code & 0xFF;
    // Trails 0x01..0x20 plus 0x7F make the 33 bytes behind the 128 * 33 counts below. For example,
    // 810A must read as a space followed by a line feed.
    return !glibc && (trail <= 0x20 || trail == 0x7F) && reader == u" " + std::u16string(1, char16_t(trail));
}

std::string listed(const std::vector<std::string> &lines)
{
    std::string s;
    // At most 20 lines are listed, to keep a failure report short.
    for (size_t i = 0; i < lines.size() && i < 20; ++i)
        s += lines[i] + "\n";
    return s;
}

TEST(MuHanCodeIconvTest, EveryCp949CodeDecodesAsGlibcDoes)
{
    Iconv conv("UTF-16LE", "CP949");
    Differences diff;
    int mapped = 0;
    // Every lead byte 80..FF is tried with every non-zero trail byte.
    for (int code = 0x8000; code <= 0xFFFF; ++code) {
        if ((code & 0xFF) == 0)
            continue;
        const char16_t g = glibcChar(conv, code2(code));
        const std::u16string r = ours(HanEncode_KsToUnicode, code2(code));
        if (g)
            ++mapped;
        // Apart from lone leads, a code glibc leaves unmapped must decode to a single space in the
        // reader, and anything else fails.
        if (loneLead(code, g, r))
            diff.note(LoneLead, code);
        else if (r != std::u16string(1, g ? g : u' '))
            diff.fail(code, g, r);
    }
    // 17048 two-byte codes map to one character in glibc's CP949.
    EXPECT_EQ(mapped, 17048);
    EXPECT_TRUE(diff.unexplained.empty()) << listed(diff.unexplained);
    // This is all 128 lead bytes times the 33 trail bytes that cannot follow a lead.
    EXPECT_EQ(diff.count(LoneLead), 128u * 33u);
}

TEST(MuHanCodeIconvTest, EveryJohabCodeDecodesAsGlibcDoesSaveTheKssmRules)
{
    Iconv conv("UTF-16LE", "JOHAB");
    Differences diff;
    for (int code = 0x8000; code <= 0xFFFF; ++code) {
        if ((code & 0xFF) == 0)
            continue;
        const char16_t g = glibcChar(conv, code2(code));
        const std::u16string r = ours(HanEncode_KssmToUnicode, code2(code));
        // Matching codes are skipped first, so only codes that differ reach the rules.
        if (r == std::u16string(1, g ? g : u' '))
            continue;
        if (loneLead(code, g, r))
            diff.note(LoneLead, code);
        else if (code >= 0xDAA1 && code <= 0xDAD3 && !g && r[0] == 0x3131 + code - 0xDAA1)
            diff.note("compatibility jamo in row DA", code);
        else if (code >> 8 == 0xD4 && !g && r[0] != u' ')
            diff.note("KSSM symbol codes D4xx", code);
        else if (g == 0x327E && r == u" ")
            diff.note("no U+327E", code);
        else
            diff.fail(code, g, r);
    }
    EXPECT_TRUE(diff.unexplained.empty()) << listed(diff.unexplained);
    EXPECT_EQ(diff.count("compatibility jamo in row DA"), 51u);
    EXPECT_EQ(diff.count("KSSM symbol codes D4xx"), 15u);
    EXPECT_EQ(diff.count("no U+327E"), 1u);
    EXPECT_EQ(diff.count(LoneLead), 128u * 33u);
    // glibc's Johab reads the byte 5C as the won sign; the reader keeps ASCII.
    EXPECT_EQ(glibcChar(conv, "\x5C"), u'\u20A9');
    EXPECT_EQ(ours(HanEncode_KssmToUnicode, "\x5C"), u"\\");
}

TEST(MuHanCodeIconvTest, EveryCp932CodeDecodesAsGlibcDoesSaveTheChosenCodes)
{
    Iconv conv("UTF-16LE", "CP932");
    Differences diff;
    std::map<char16_t, std::vector<int>> codesOf; // glibc's codes of each character
    // These lead bytes stand alone in code page 932: 80, A0..DF and FD..FF. They are checked one
    // byte at a time and skipped as leads below.
    auto singleByte = [](int b) { return b == 0x80 || (b >= 0xA0 && b <= 0xDF) || b >= 0xFD; };
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (!singleByte(b))
            continue;
        const char16_t g = glibcChar(conv, std::string(1, char(b)));
        EXPECT_EQ(ours(HanEncode_JisToUnicode, std::string(1, char(b))), std::u16string(1, g ? g : u' '))
            << b;
    }
    for (int code = 0x8000; code <= 0xFFFF; ++code) {
        if ((code & 0xFF) == 0 || singleByte(code >> 8))
            continue;
        const char16_t g = glibcChar(conv, code2(code));
        // Every code glibc maps is gathered under its character, so the rule that one code wins
        // can be checked afterwards.
        if (g)
            codesOf[g].push_back(code);
        const std::u16string r = ours(HanEncode_JisToUnicode, code2(code));
        if (r == std::u16string(1, g ? g : u' '))
            continue;
        if (loneLead(code, g, r))
            diff.note(LoneLead, code);
        else if (g && r == u" " && (code >> 8 == 0xED || code >> 8 == 0xEE))
            diff.note("NEC-selected IBM extensions", code);
        else if (g && r == u" ")
            diff.note("not the character's chosen code", code);
        else
            diff.fail(code, g, r);
    }
    EXPECT_TRUE(diff.unexplained.empty()) << listed(diff.unexplained);
    EXPECT_EQ(diff.count("NEC-selected IBM extensions"), 374u);
    // 60 lead bytes (81..9F is 31 and E0..FC is 29) times 33 trail bytes.
    EXPECT_EQ(diff.count(LoneLead), 60u * 33u);
    // Of a character's codes exactly one decodes: JIS X 0208, else NEC row 13, else IBM.
    auto rank = [](int code) {
        const int lead = code >> 8;
        // The lower rank wins, and ED and EE rank after FA and above, so codes in those rows are
        // expected to read as a space whenever the character has another code.
        return lead == 0xED || lead == 0xEE ? 3 : lead == 0x87 ? 1 : lead >= 0xFA ? 2 : 0;
    };
    int several = 0;
    for (const auto &[ch, codes] : codesOf) {
        // Ties keep the lowest code, since codes were pushed in ascending order.
        int best = codes[0];
        for (int c : codes)
            if (rank(c) < rank(best))
                best = c;
        for (int c : codes)
            EXPECT_EQ(ours(HanEncode_JisToUnicode, code2(c)), std::u16string(1, c == best ? ch : u' '))
                << std::hex << c;
        several += codes.size() > 1;
    }
    // 396 characters have more than one code in glibc's table.
    EXPECT_EQ(several, 396);
    EXPECT_EQ(diff.count("not the character's chosen code"), 24u);
}

TEST(MuHanCodeIconvTest, EveryCharacterEncodesAsGlibcDoesSaveTheKssmRules)
{
    Iconv toKs("CP949", "UTF-16LE");
    Iconv toJohab("JOHAB", "UTF-16LE");
    std::vector<std::string> unexplained;
    std::set<char16_t> named;
    for (int u = 0x80; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        // One unit followed by a zero; the encoder is given a length of 1.
        const char16_t unit[2] = {char16_t(u), 0};
        char out[16];
        int count = 0;
        const auto gks = toKs(toUtf16le(char16_t(u)));
        HanEncode_UnicodeToKs(out, count, unit, 1);
        // Where glibc refuses a character, the reader must give its own fallback: two spaces up to
        // U+0100, otherwise the fixed pair shown.
        const std::string none = u <= 0x100 ? "  " : "\xA1\xE0";
        if (std::string(out, size_t(count)) != gks.value_or(none))
            unexplained.push_back("KS U+" + std::to_string(u));
        const auto gjo = toJohab(toUtf16le(char16_t(u)));
        HanEncode_UnicodeToKssm(out, count, unit, 1);
        const std::string kssm(out, size_t(count));
        // KSSM has the same kind of fallback, with its own pair above U+0100.
        const std::string kssmNone = u <= 0x100 ? "  " : "\xD9\x70";
        if (kssm == gjo.value_or(kssmNone))
            continue;
        // The reader gives jamo U+3131..U+3163 the row DA codes that the Johab decoding test reads
        // back, 51 in all; with U+327E and U+20A9 that makes the 53 below.
        if (u >= 0x3131 && u <= 0x3163 && kssm == code2(0xDAA1 + u - 0x3131))
            named.insert(char16_t(u)); // compatibility jamo in row DA
        else if ((u == 0x327E || u == 0x20A9) && kssm == kssmNone)
            named.insert(char16_t(u)); // glibc's additions to Johab
        else
            unexplained.push_back("KSSM U+" + std::to_string(u));
    }
    EXPECT_TRUE(unexplained.empty()) << listed(unexplained);
    EXPECT_EQ(named.size(), 53u);
}

TEST(MuHanCodeIconvTest, Utf8MatchesGlibc)
{
    Iconv toUtf8("UTF-8", "UTF-16LE");
    std::u16string text;
    // Every code unit from 1 up except lone surrogates, followed by three characters outside the
    // basic plane written as surrogate pairs.
    for (int u = 1; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            text += char16_t(u);
    text += u"\U0001F600\U00010000\U0010FFFF";
    std::string le;
    for (char16_t u : text)
        le += toUtf16le(u);
    int count = 0;
    auto ours = HanEncode_UnicodeToUTF8(count, text.data(), int(text.size()));
    const auto glibc = toUtf8(le);
    ASSERT_TRUE(glibc.has_value());
    EXPECT_EQ(std::string(ours.get(), size_t(count)), *glibc);
    // Decoding glibc's bytes back must give the same UTF-16 text, surrogate pairs included.
    auto back = HanEncode_UTF8ToUnicode(count, glibc->data(), int(glibc->size()));
    EXPECT_EQ(std::u16string(back.get(), size_t(count)), text);
}

TEST(MuHanCodeIconvTest, EucJpMatchesGlibcSaveCodePage932Rules)
{
    // The reader decodes EUC-JP through its Shift-JIS table, which follows
    // code page 932: glibc's EUC-JP-MS has the same mappings.
    Iconv conv("UTF-16LE", "EUC-JP-MS");
    Differences diff;
    // Every two-byte EUC-JP code, with rows and cells A1..FE.
    for (int row = 0xA1; row <= 0xFE; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            const int code = row << 8 | cell;
            const char16_t g = glibcChar(conv, code2(code));
            const std::u16string r = ours(HanEncode_EucJpToUnicode, code2(code));
            if (r == std::u16string(1, g ? g : u' '))
                continue;
            if (g >= 0xE000 && g <= 0xF8FF && r == u" " && row >= 0xF5)
                diff.note("user-defined rows", code); // JIS arithmetic puts them at EB-EF, not F0-F9
            else if (g && r == u" " && row == 0xAD)
                diff.note("not the character's chosen code", code);
            else
                diff.fail(code, g, r);
        }
    }
    EXPECT_TRUE(diff.unexplained.empty()) << listed(diff.unexplained);
    // Rows F5..FE are 10 rows of 94 cells each.
    EXPECT_EQ(diff.count("user-defined rows"), 10u * 94u);
    for (int cell = 0xA1; cell <= 0xDF; ++cell) {
        // 8E followed by A1..DF is a half-width katakana code.
        const std::string kana{char(0x8E), char(cell)};
        EXPECT_EQ(ours(HanEncode_EucJpToUnicode, kana), std::u16string(1, glibcChar(conv, kana)));
    }
}

} // namespace
