#include "hancode/EncodingDetect.h"

#include "hancode/Utf8Decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kDetectBytes = 102400;
constexpr int kUnicodeProbe = 1024;

// ---------------------------------------------------------------- detection tables

// The syllables of the tables: 13 initials, 4 vowels, no final or 7 finals.
constexpr std::array<int, 13> kInitials = {0, 2, 3, 5, 6, 7, 11, 12, 14, 15, 16, 17, 18};
constexpr std::array<int, 4> kVowels = {0, 13, 18, 20};
constexpr std::array<int, 8> kFinals = {0, 1, 4, 7, 8, 16, 17, 21};

// Symbol codes of the CP949 rows 0xA1-0xAC left out of the tables, as trail-byte
// ranges per row.
struct RowGap {
    int row, from, to;
};
constexpr RowGap kSymbolGaps[] = {
    {0xA1, 0xA4, 0xA4}, {0xA1, 0xA7, 0xA7}, {0xA1, 0xA9, 0xA9}, {0xA1, 0xBE, 0xC0}, {0xA1, 0xC6, 0xC6},
    {0xA1, 0xD7, 0xD7}, {0xA2, 0xA5, 0xA5}, {0xA2, 0xA7, 0xA8}, {0xA2, 0xAA, 0xB0}, {0xA2, 0xB4, 0xB4},
    {0xA2, 0xD2, 0xD4}, {0xA2, 0xE6, 0xE7}, {0xA5, 0xC1, 0xD8}, {0xA5, 0xE1, 0xF8}, {0xA8, 0xA1, 0xA4},
    {0xA8, 0xA6, 0xA6}, {0xA8, 0xA8, 0xAF}, {0xA8, 0xF6, 0xF6}, {0xA8, 0xF9, 0xFA}, {0xA9, 0xA1, 0xB0},
    {0xA9, 0xF6, 0xF8}, {0xAC, 0xA1, 0xC1}, {0xAC, 0xD1, 0xF1},
};

bool isSymbolGap(int row, int trail)
{
    for (const RowGap &g : kSymbolGaps)
        if (g.row == row && trail >= g.from && trail <= g.to)
            return true;
    return false;
}

uint16_t encodeOne(char16_t u, bool johab)
{
    char out[16];
    int n = 0;
    if (johab)
        HanEncode_UnicodeToKssm(out, n, &u, 1);
    else
        HanEncode_UnicodeToKs(out, n, &u, 1);
    return n == 2 ? uint16_t((uint8_t(out[0]) << 8) | uint8_t(out[1])) : 0;
}

char16_t decodeKs(uint16_t code)
{
    const char in[3] = {char(code >> 8), char(code & 0xFF), 0};
    char16_t out[16];
    int n = 0;
    HanEncode_KsToUnicode(out, n, in, 2);
    return n == 1 ? out[0] : 0;
}

struct DetectTables {
    std::vector<uint16_t> ks, kssm;
    std::vector<bool> ksHit, kssmHit; // membership by code

    DetectTables() : ksHit(0x10000), kssmHit(0x10000)
    {
        std::vector<char16_t> chars;
        for (int l : kInitials)
            for (int v : kVowels)
                for (int t : kFinals)
                    chars.push_back(char16_t(0xAC00 + (l * 21 + v) * 28 + t));
        for (int row = 0xA1; row <= 0xAC; ++row)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const uint16_t code = uint16_t(row << 8 | trail);
                if (isSymbolGap(row, trail))
                    continue;
                const char16_t u = decodeKs(code);
                // Unassigned codes decode to nothing or to a replacement.
                if (u > 0x7F && encodeOne(u, false) == code)
                    chars.push_back(u);
            }
        for (char16_t u : chars) {
            const uint16_t a = encodeOne(u, false), b = encodeOne(u, true);
            if (a >= 0x8000 && b >= 0x8000) {
                ks.push_back(a);
                kssm.push_back(b);
            }
        }
        std::sort(ks.begin(), ks.end());
        std::sort(kssm.begin(), kssm.end());
        for (uint16_t c : ks)
            ksHit[c] = true;
        for (uint16_t c : kssm)
            kssmHit[c] = true;
    }
};

const DetectTables &detectTables()
{
    static const DetectTables tables;
    return tables;
}

bool isSjisCode(unsigned code)
{
    static constexpr std::array<std::pair<unsigned, unsigned>, 6> ranges = {{
        {0x8140, 0x81FC},
        {0x829F, 0x84BE},
        {0x8740, 0x8799},
        {0x889F, 0x9FFC},
        {0xE040, 0xEAA4},
        {0xFA40, 0xFC4B},
    }};
    for (auto [from, to] : ranges)
        if (code >= from && code <= to)
            return true;
    return false;
}

// ---------------------------------------------------------------- UTF-8 test

bool hasUtf8Mark(const unsigned char *s, int len)
{
    return len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
}

// The first page of a large text is read from this many bytes, up to their last line
// end. The UTF-8 verdict of a text is made on the same bytes when they hold any byte
// from 0x80, so that the first page and the whole text read in one encoding (the
// other tests look at fewer bytes still); a text that begins in ASCII alone is
// judged whole.
constexpr int kVerdictBytes = 256 << 10;

int verdictLength(const unsigned char *s, int len)
{
    if (len <= kVerdictBytes)
        return len;
    int n = kVerdictBytes;
    while (n > 0 && s[n - 1] != '\n')
        --n;
    if (n == 0)
        n = kVerdictBytes;
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return n;
    return len;
}

// UTF-8 by the verdict of its bytes: few malformed sequences among whole ones (see
// Utf8Decoder::Tally); NUL bytes are read past and a sequence cut by the end counts
// as neither.
bool isUtf8(const unsigned char *s, int len)
{
    len = std::max(len, 0);
    return hasUtf8Mark(s, len) || Utf8Decoder::scan(s, size_t(verdictLength(s, len)), true).mostlyUtf8();
}

// The length of data without the zero bytes that end it. A crash or a writer that
// sets a file's size ahead leaves such padding; it says nothing of the encoding, and
// read as text it would pass for the zero bytes of UTF-16.
int withoutZeroTail(const unsigned char *s, int len)
{
    while (len > 0 && s[len - 1] == 0)
        --len;
    return len;
}

} // namespace

namespace EncodingDetect {

const std::vector<uint16_t> &commonCodesKs()
{
    return detectTables().ks;
}

const std::vector<uint16_t> &commonCodesKssm()
{
    return detectTables().kssm;
}

std::optional<TEncodingFound> utf16Of(const char *data, int len)
{
    // A mark alone is an empty text in its encoding.
    if (!data || len < 2)
        return std::nullopt;
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    if (s[0] == 0xFF && s[1] == 0xFE)
        return TEncodingFound{ttUnicode, 2};
    if (s[0] == 0xFE && s[1] == 0xFF)
        return TEncodingFound{ttUnicode_Big, 2};
    if (len < 3)
        return std::nullopt;
    // Zero bytes count only among the characters, not in a padding after them.
    const int n = std::min(withoutZeroTail(s, len), kUnicodeProbe);
    int le = 0, be = 0;
    for (int i = 0; i + 1 < n;) {
        const unsigned unit = s[i] | s[i + 1] << 8;
        if (unit == 0x007D || unit == 0x007F) { // marks: skip their key
            i += 6;
            continue;
        }
        if (s[i + 1] == 0)
            ++le;
        else if (s[i] == 0)
            ++be;
        i += 2;
    }
    if (le <= 5 && be <= 5)
        return std::nullopt;
    const int q = std::max(n / 4, 1);
    if (le > q || be > q)
        return TEncodingFound{le >= be ? ttUnicode : ttUnicode_Big, 0};
    return std::nullopt;
}

TMuEncodeType codePageOf(const char *data, int len, bool mix)
{
    if (!data)
        return ttKs;
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    const int n = len < 0 ? int(std::strlen(data)) : withoutZeroTail(s, len);
    for (int i = 0; i < std::min(n, 10); ++i)
        if (s[i] == 0)
            return ttUnicode;

    const DetectTables &tables = detectTables();
    int pairs = 0, ks = 0, kssm = 0, sjis = 0;
    const int limit = std::min(n, kDetectBytes);
    for (int p = 0; p < limit && s[p];) {
        const unsigned b = s[p++];
        if (b < 0x80)
            continue;
        if (p >= limit || s[p] == 0) // a lead byte without its trail byte
            break;
        ++pairs;
        const unsigned code = b << 8 | s[p++];
        if (tables.ksHit[code])
            ++ks;
        if (tables.kssmHit[code])
            ++kssm;
        if (isSjisCode(code))
            ++sjis;
        if (!mix && (ks >= 512 || kssm >= 512))
            break;
    }
    if (mix) {
        const int t = std::max({ks, kssm, sjis}) / 10;
        int c = 0;
        for (int count : {ks, kssm, sjis})
            if (std::abs(count - c) >= t)
                ++c;
        if (c >= 2)
            return ttMix;
    }
    const int m = std::min(pairs / 4, 50);
    if (ks <= m && kssm <= m && sjis <= m)
        return ttKs;
    if (kssm > ks && sjis < kssm)
        return ttKssm;
    if (sjis > ks && sjis > kssm)
        return ttJis;
    return ttKs;
}

TEncodingFound encodingOf(const char *data, int len, bool unicodeToo, bool mix)
{
    if (!data)
        return {};
    len = std::max(len, 0);
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    if (unicodeToo) {
        if (hasUtf8Mark(s, len))
            return {ttUtf8, 3};
        if (isUtf8(s, len))
            return {ttUtf8, 0};
        if (const std::optional<TEncodingFound> utf16 = utf16Of(data, len))
            return *utf16;
    }
    const TMuEncodeType encode = codePageOf(data, len, mix);
    return {encode == ttAuto ? ttKs : encode, 0};
}

bool isMarkOf(TMuEncodeType type, const char *data)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    switch (type) {
    case ttUtf8:
        return s[0] == 0xEF;
    case ttUnicode:
        return s[0] == 0xFF;
    case ttUnicode_Big:
        return s[0] == 0xFE;
    default:
        return false;
    }
}

int markLength(const char *data, int len)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    if (!s)
        return 0;
    if (hasUtf8Mark(s, len))
        return 3;
    if (len >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF)))
        return 2;
    return 0;
}

} // namespace EncodingDetect
