#include "hancode/MuHanCode.h"

#include "hancode/Utf8Decoder.h"

#include "platform/ProgramFolder.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The generated master table (data/hancode.zlib), embedded by the build.
namespace HanCodeBlob {
extern const unsigned char data[];
extern const size_t size;
} // namespace HanCodeBlob

namespace {

constexpr uint16_t Space = 0x20;
constexpr uint16_t Replacement = 0xFFFD;

// A control character, a blank or a line end can never continue a two-byte
// code: a lead byte before one stands alone (a space) and the byte is read on
// its own, so a stray lead byte never swallows a line break. NUL is left out,
// as it ends the input.
constexpr bool cannotTrail(unsigned b)
{
    return b - 1u < 0x20u || b == 0x7F;
}

// KSSM codes with lead byte 0xD4 and the Johab codes of the same symbols.
constexpr std::array<std::pair<uint16_t, uint16_t>, 15> KssmSymbols{{
    {0xD480, 0xD968},
    {0xD494, 0xD9D2},
    {0xD4AC, 0xD955},
    {0xD4B3, 0xDBA2},
    {0xD4BA, 0xDBAD},
    {0xD4BF, 0xDBA4},
    {0xD4C0, 0xDBA6},
    {0xD4C1, 0xDBAA},
    {0xD4C2, 0xDBA8},
    {0xD4C4, 0xDBA1},
    {0xD4C5, 0xDBAB},
    {0xD4D9, 0xDBA5},
    {0xD4DA, 0xDBA3},
    {0xD4F7, 0xD9CD},
    {0xD4FF, 0xD96B},
}};

// Shift-JIS codes of kanji that KS X 1001 lacks, sorted; the bitmap fonts
// carry a glyph for each, in this order.
constexpr std::array<uint16_t, 17> JapaneseKanji{0x89B5, 0x8A64, 0x8B5D, 0x8D9E, 0x8DE7, 0x919B,
                                                 0x91EA, 0x9394, 0x93AD, 0x93EA, 0x93F3, 0x95BB,
                                                 0x95DC, 0x96B9, 0x96E6, 0x97C1, 0x9867};

// Hangul readings of kana (kana, reading). Five kana appear twice.
constexpr auto KanaReadings = std::to_array<std::pair<char16_t, char16_t>>({
    {u'あ', u'아'}, {u'ア', u'아'}, {u'い', u'이'}, {u'イ', u'이'}, {u'う', u'우'}, {u'ウ', u'우'},
    {u'え', u'에'}, {u'エ', u'에'}, {u'お', u'오'}, {u'オ', u'오'}, {u'か', u'카'}, {u'カ', u'카'},
    {u'き', u'키'}, {u'キ', u'키'}, {u'く', u'쿠'}, {u'ク', u'쿠'}, {u'け', u'케'}, {u'ケ', u'케'},
    {u'こ', u'코'}, {u'コ', u'코'}, {u'が', u'가'}, {u'ガ', u'가'}, {u'ぎ', u'기'}, {u'ギ', u'기'},
    {u'ぐ', u'구'}, {u'グ', u'구'}, {u'げ', u'게'}, {u'ゲ', u'게'}, {u'ご', u'고'}, {u'ゴ', u'고'},
    {u'さ', u'사'}, {u'サ', u'사'}, {u'し', u'시'}, {u'シ', u'시'}, {u'す', u'스'}, {u'ス', u'스'},
    {u'せ', u'세'}, {u'セ', u'세'}, {u'そ', u'소'}, {u'ソ', u'소'}, {u'ざ', u'자'}, {u'ザ', u'자'},
    {u'じ', u'지'}, {u'ジ', u'지'}, {u'ず', u'즈'}, {u'ズ', u'즈'}, {u'ぜ', u'제'}, {u'ゼ', u'제'},
    {u'ぞ', u'조'}, {u'ゾ', u'조'}, {u'た', u'타'}, {u'タ', u'타'}, {u'ち', u'치'}, {u'チ', u'치'},
    {u'つ', u'츠'}, {u'ツ', u'츠'}, {u'て', u'테'}, {u'テ', u'테'}, {u'と', u'토'}, {u'ト', u'토'},
    {u'だ', u'다'}, {u'ダ', u'다'}, {u'ぢ', u'지'}, {u'ヂ', u'지'}, {u'づ', u'즈'}, {u'ヅ', u'즈'},
    {u'で', u'데'}, {u'デ', u'데'}, {u'ど', u'도'}, {u'ド', u'도'}, {u'な', u'나'}, {u'ナ', u'나'},
    {u'に', u'니'}, {u'ニ', u'니'}, {u'ぬ', u'누'}, {u'ヌ', u'누'}, {u'ね', u'네'}, {u'ネ', u'네'},
    {u'の', u'노'}, {u'ノ', u'노'}, {u'は', u'하'}, {u'ハ', u'하'}, {u'ひ', u'히'}, {u'ヒ', u'히'},
    {u'ふ', u'후'}, {u'フ', u'후'}, {u'へ', u'헤'}, {u'ヘ', u'헤'}, {u'ほ', u'호'}, {u'ホ', u'호'},
    {u'ば', u'바'}, {u'バ', u'바'}, {u'び', u'비'}, {u'ビ', u'비'}, {u'ぶ', u'부'}, {u'ブ', u'부'},
    {u'べ', u'베'}, {u'ベ', u'베'}, {u'ぼ', u'보'}, {u'ボ', u'보'}, {u'ぱ', u'파'}, {u'パ', u'파'},
    {u'ぴ', u'피'}, {u'ピ', u'피'}, {u'ぷ', u'푸'}, {u'プ', u'푸'}, {u'ぺ', u'페'}, {u'ペ', u'페'},
    {u'ぽ', u'포'}, {u'ポ', u'포'}, {u'ま', u'마'}, {u'マ', u'마'}, {u'み', u'미'}, {u'ミ', u'미'},
    {u'む', u'무'}, {u'ム', u'무'}, {u'め', u'메'}, {u'メ', u'메'}, {u'も', u'모'}, {u'モ', u'모'},
    {u'や', u'야'}, {u'ヤ', u'야'}, {u'ゆ', u'유'}, {u'ユ', u'유'}, {u'よ', u'요'}, {u'ヨ', u'요'},
    {u'ら', u'라'}, {u'ラ', u'라'}, {u'り', u'리'}, {u'リ', u'리'}, {u'る', u'루'}, {u'ル', u'루'},
    {u'れ', u'레'}, {u'レ', u'레'}, {u'ろ', u'로'}, {u'ロ', u'로'}, {u'わ', u'와'}, {u'ワ', u'와'},
    {u'ゐ', u'이'}, {u'を', u'오'}, {u'ヲ', u'오'}, {u'ぁ', u'아'}, {u'ァ', u'아'}, {u'ぃ', u'이'},
    {u'ィ', u'이'}, {u'ぅ', u'우'}, {u'ゥ', u'우'}, {u'ぇ', u'에'}, {u'ェ', u'에'}, {u'ぉ', u'오'},
    {u'ォ', u'오'}, {u'ゃ', u'야'}, {u'ャ', u'야'}, {u'ゅ', u'유'}, {u'ュ', u'유'}, {u'ょ', u'요'},
    {u'ョ', u'요'}, {u'ゎ', u'와'}, {u'ヮ', u'와'}, {u'っ', u'ㅅ'}, {u'ッ', u'ㅅ'}, {u'ん', u'ㄴ'},
    {u'ン', u'ㄴ'}, {u'く', u'쿠'}, {u'ク', u'쿠'}, {u'ふ', u'후'}, {u'フ', u'후'}, {u'イ', u'이'},
});
static_assert(KanaReadings.size() == 168);

// Everything HanEncode_Init builds: the heap table, the reverse indexes of
// its columns and direct lookup tables for the converters' inner loops.
struct HanState {
    std::unique_ptr<THanCodeTable[]> table{new THanCodeTable[HanCodeRecords]};
    std::array<std::unique_ptr<int32_t[]>, 5> index;
    // Code (first byte high) -> UTF-16 unit; Space where nothing decodes.
    // One-byte codes are answered at their byte value.
    std::unique_ptr<uint16_t[]> ksDecode{new uint16_t[0x10000]};
    std::unique_ptr<uint16_t[]> kssmDecode{new uint16_t[0x10000]};
    std::unique_ptr<uint16_t[]> sjisDecode{new uint16_t[0x10000]};
    // UTF-16 unit -> code; 0 where the unit has none (written as two spaces).
    std::unique_ptr<uint16_t[]> ksEncode{new uint16_t[0x10000]};
    std::unique_ptr<uint16_t[]> kssmEncode{new uint16_t[0x10000]};
    // EUC-JP pairs (first byte 0x80 or above, except 0x8F) -> UTF-16 unit.
    std::unique_ptr<uint16_t[]> eucDecode{new uint16_t[0x10000]};
    // UTF-16 unit -> the Shift-JIS or EUC-JP code that decodes to it (a one-byte code
    // at its byte value); 0 where none does.
    std::unique_ptr<uint16_t[]> sjisEncode{new uint16_t[0x10000]};
    std::unique_ptr<uint16_t[]> eucEncode{new uint16_t[0x10000]};
    // Bytes a code takes, by its first byte: 1 below 0x80, else 2; in
    // Shift-JIS also 1 for half-width katakana and for the bytes code page 932
    // never uses as lead bytes.
    std::array<uint8_t, 256> twoByteWidth{};
    std::array<uint8_t, 256> sjisWidth{};

    HanState()
    {
        for (auto &ix : index) {
            ix.reset(new int32_t[0x10000]);
            std::fill_n(ix.get(), 0x10000, 0);
        }
    }
};

class BlobReader {
public:
    explicit BlobReader(const std::vector<unsigned char> &bytes) : m_bytes(bytes) {}
    uint16_t u16()
    {
        need(2);
        uint16_t v = uint16_t(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    void need(size_t n) const
    {
        if (m_pos + n > m_bytes.size())
            qFatal("hancode table: blob ends early");
    }
    const std::vector<unsigned char> &m_bytes;
    size_t m_pos = 0;
};

std::vector<unsigned char> inflateBlob()
{
    std::vector<unsigned char> out(1 << 20);
    uLongf size = out.size();
    if (uncompress(out.data(), &size, HanCodeBlob::data, HanCodeBlob::size) != Z_OK)
        qFatal("hancode table: the built-in table does not inflate");
    out.resize(size);
    return out;
}

uint32_t utf8Packed(uint32_t cp)
{
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = Replacement;
    if (cp < 0x800)
        return ((0xC0 | (cp >> 6)) << 8) | (0x80 | (cp & 0x3F));
    return ((0xE0 | (cp >> 12)) << 16) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0x80 | (cp & 0x3F));
}

void fillRecords(HanState &st, BlobReader &in)
{
    THanCodeTable *t = st.table.get();
    for (int i = 0; i < HanCodeRecords; ++i) {
        THanCodeTable &r = t[i];
        std::memset(&r, 0, sizeof r);
        r.unicode = uint16_t(HanCodeFirst + i);
        r.utf8Code = utf8Packed(r.unicode);
        const uint32_t c = r.utf8Code;
        if (c > 0xFFFF) {
            r.utf8Text[0] = char(c >> 16);
            r.utf8Text[1] = char(c >> 8);
            r.utf8Text[2] = char(c);
        } else {
            r.utf8Text[0] = char(c >> 8);
            r.utf8Text[1] = char(c);
        }
    }
    // Columns are stored as differences to the record before; the reading
    // relative to the record's own code point.
    uint16_t THanCodeTable::*columns[] = {&THanCodeTable::ks, &THanCodeTable::kssm, &THanCodeTable::sjis,
                                          &THanCodeTable::sjis2, &THanCodeTable::reading};
    for (auto column : columns) {
        uint16_t value = 0;
        for (int i = 0; i < HanCodeRecords; ++i) {
            value = uint16_t(value + in.u16());
            t[i].*column = value;
        }
    }
    for (int i = 0; i < HanCodeRecords; ++i)
        t[i].reading = uint16_t(t[i].reading + t[i].unicode);
}

void buildIndexes(HanState &st)
{
    const THanCodeTable *t = st.table.get();
    int32_t *ks = st.index[int(HanIndex::Ks)].get();
    int32_t *kssm = st.index[int(HanIndex::Kssm)].get();
    // Ascending order: of several records holding one code, the higher code point wins.
    for (int32_t n = 0; n < HanCodeRecords; ++n) {
        const THanCodeTable &r = t[n];
        const bool square = r.unicode == 0x25A1;
        if (r.ks != HanKsFill || square)
            ks[r.ks] = n;
        if (r.kssm != HanKssmFill || square)
            kssm[r.kssm] = n;
        st.index[int(HanIndex::Unicode)][r.unicode] = n;
        st.index[int(HanIndex::Sjis)][r.sjis] = n;
        st.index[int(HanIndex::Sjis2)][r.sjis2] = n;
    }
}

void buildDecodeTable(const HanState &st, HanIndex which, uint16_t *decode)
{
    const int32_t *ix = st.index[int(which)].get();
    for (int c = 0; c < 0x10000; ++c)
        decode[c] = ix[c] ? st.table[ix[c]].unicode : Space;
}

void buildEncodeTables(HanState &st)
{
    std::fill_n(st.ksEncode.get(), 0x10000, 0);
    std::fill_n(st.kssmEncode.get(), 0x10000, 0);
    // Record 0 (U+0100) is never found, like every code point below it.
    for (int n = 1; n < HanCodeRecords; ++n) {
        st.ksEncode[HanCodeFirst + n] = st.table[n].ks;
        st.kssmEncode[HanCodeFirst + n] = st.table[n].kssm;
    }
}

// U+0080 to U+00FF have no record; their codes come in a table of their own.
void addLowCodes(HanState &st, BlobReader &in)
{
    for (int cp = 0x80; cp < HanCodeFirst; ++cp) {
        const uint16_t ks = in.u16(), kssm = in.u16(), sjis = in.u16();
        if (ks) {
            st.ksEncode[cp] = ks;
            st.ksDecode[ks] = uint16_t(cp);
        }
        if (kssm) {
            st.kssmEncode[cp] = kssm;
            st.kssmDecode[kssm] = uint16_t(cp);
        }
        if (sjis)
            st.sjisDecode[sjis] = uint16_t(cp);
    }
}

void finishWidths(HanState &st)
{
    for (int b = 0; b < 0x100; ++b) {
        st.twoByteWidth[b] = st.sjisWidth[b] = b < 0x80 ? 1 : 2;
        if (b < 0x80)
            st.ksDecode[b] = st.kssmDecode[b] = st.sjisDecode[b] = uint16_t(b);
    }
    for (int b = 0xA1; b <= 0xDF; ++b)
        st.sjisWidth[b] = 1;
    for (int b : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) {
        st.sjisWidth[b] = 1;
        st.sjisDecode[b] = Space;
    }
    // A lead byte read alone (before a byte that cannot trail) is a space.
    for (int b = 0x80; b < 0x100; ++b) {
        st.ksDecode[b] = st.kssmDecode[b] = Space;
        if (st.sjisWidth[b] == 2)
            st.sjisDecode[b] = Space;
    }
}

// JIS X 0208 row and cell to Shift-JIS; 0 when either lies outside 0x21-0x7E.
unsigned jisToSjis(unsigned row, unsigned cell)
{
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E)
        return 0;
    unsigned lead, trail;
    if (row & 1) {
        lead = (row + 1) / 2 + 0x70 + (row >= 0x5F ? 0x40 : 0);
        trail = cell + (cell <= 0x5F ? 0x1F : 0x20);
    } else {
        lead = row / 2 + 0x70 + (row >= 0x60 ? 0x40 : 0);
        trail = cell + 0x7E;
    }
    return (lead << 8) | trail;
}

// A JIS X 0208 code through the Shift-JIS table; a space outside the grid.
uint16_t jisChar(const HanState &st, unsigned row, unsigned cell)
{
    const unsigned code = jisToSjis(row, cell);
    return code ? st.sjisDecode[code] : Space;
}

// EUC-JP pairs: 0x8E and a half-width katakana byte (an ASCII byte after it
// is kept), else JIS X 0208 with the high bits set; anything else a space.
void buildEucJp(HanState &st)
{
    std::fill_n(st.eucDecode.get(), 0x10000, Space);
    for (unsigned b = 0; b < 0x80; ++b)
        st.eucDecode[b] = uint16_t(b); // one-byte codes at their byte value
    for (unsigned b = 0x80; b < 0x100; ++b) {
        for (unsigned t = 1; t < 0x100; ++t) {
            uint16_t unit = Space;
            if (b == 0x8E)
                unit = t >= 0xA1 && t <= 0xDF ? uint16_t(0xFF61 + t - 0xA1) : t < 0x80 ? uint16_t(t) : Space;
            else if (t >= 0x80)
                unit = jisChar(st, b - 0x80, t - 0x80);
            st.eucDecode[(b << 8) | t] = unit;
        }
    }
}

// The reverse of a decoding table: each unit gets the first code that decodes to it,
// one-byte codes before pairs, so that writing a text and reading it again gives the
// same units. A one-byte code counts when its width is 1, a pair when its lead's is 2.
void buildReverse(const uint16_t *decode, const std::array<uint8_t, 256> &width, uint16_t *encode)
{
    std::fill_n(encode, 0x10000, uint16_t(0));
    const auto take = [&](unsigned code) {
        const uint16_t unit = decode[code];
        if ((unit != Space || code == Space) && encode[unit] == 0)
            encode[unit] = uint16_t(code);
    };
    for (unsigned b = 1; b < 0x100; ++b) {
        if (width[b] == 1)
            take(b);
    }
    for (unsigned b = 0x80; b < 0x100; ++b) {
        for (unsigned t = 1; width[b] == 2 && t < 0x100; ++t) {
            if (!cannotTrail(t))
                take((b << 8) | t);
        }
    }
}

void buildEncodeTablesJapanese(HanState &st)
{
    buildReverse(st.sjisDecode.get(), st.sjisWidth, st.sjisEncode.get());
    // EUC-JP reads ESC as the start of an escape and 0x8F as the lead of a code it has
    // no mapping for.
    std::array<uint8_t, 256> eucWidth{};
    for (unsigned b = 1; b < 0x100; ++b)
        eucWidth[b] = b == 0x1B || b == 0x8F ? 0 : b < 0x80 ? 1 : 2;
    buildReverse(st.eucDecode.get(), eucWidth, st.eucEncode.get());
}

std::unique_ptr<HanState> buildState()
{
    auto st = std::make_unique<HanState>();
    const std::vector<unsigned char> bytes = inflateBlob();
    BlobReader in(bytes);
    if (in.u32() != 0x5443484Du /* "MHCT" */ || in.u32() != 1 || in.u32() != uint32_t(HanCodeRecords))
        qFatal("hancode table: unknown blob layout");
    const uint32_t aliases = in.u32();
    fillRecords(*st, in);
    buildIndexes(*st);
    buildDecodeTable(*st, HanIndex::Ks, st->ksDecode.get());
    buildDecodeTable(*st, HanIndex::Kssm, st->kssmDecode.get());
    buildDecodeTable(*st, HanIndex::Sjis, st->sjisDecode.get());
    buildEncodeTables(*st);
    addLowCodes(*st, in);
    // Standard Johab writes a lone jamo as a fill-composed syllable code;
    // those decode to the jamo too, although the jamo encode into row 0xDA.
    for (uint32_t i = 0; i < aliases; ++i) {
        const uint16_t code = in.u16();
        st->kssmDecode[code] = in.u16();
    }
    if (!in.atEnd())
        qFatal("hancode table: unexpected data after the table");
    for (const auto &[from, to] : KssmSymbols)
        st->kssmDecode[from] = st->kssmDecode[to];
    finishWidths(*st);
    buildEucJp(*st);
    buildEncodeTablesJapanese(*st);
    return st;
}

const HanState &state()
{
    static const std::unique_ptr<HanState> st = buildState();
    return *st;
}

size_t resolveLength(const char *src, int len)
{
    if (!src)
        return 0;
    return len < 0 ? std::strlen(src) : size_t(len);
}

size_t resolveLength(const char16_t *src, int len)
{
    if (!src)
        return 0;
    if (len >= 0)
        return size_t(len);
    size_t n = 0;
    while (src[n])
        ++n;
    return n;
}

// ---- two-byte decoders

// How the characters of an 8-byte window lie, given which of its bytes would
// start a two-byte code if a character started there (bit k for byte k): the
// start and width of each character that starts inside the window, walking
// from byte 0. A two-byte code starting at byte 7 takes byte 8 with it.
struct WindowLayout {
    uint8_t count = 0, consumed = 0;
    uint8_t start[8] = {}, wide[8] = {};
};

const std::array<WindowLayout, 256> &windowLayouts()
{
    static const auto layouts = [] {
        std::array<WindowLayout, 256> all{};
        for (unsigned mask = 0; mask < 256; ++mask) {
            WindowLayout &l = all[mask];
            unsigned pos = 0;
            while (pos < 8) {
                const bool wide = (mask >> pos) & 1;
                l.start[l.count] = uint8_t(pos);
                l.wide[l.count] = wide;
                ++l.count;
                pos += wide ? 2 : 1;
            }
            l.consumed = uint8_t(pos);
        }
        return all;
    }();
    return layouts;
}

// Which bytes start a two-byte code (when a character starts there), and
// which bytes the block decoder leaves to the careful loops.
enum class LeadRule {
    HighBit,  // KS, KSSM: every byte from 0x80; NUL stops
    ShiftJis, // 0x81-0x9F and 0xE0-0xFC; NUL stops
    EucJp,    // every byte from 0x80; NUL, ESC and 0x8F (three bytes) stop
};

#ifdef __SSE2__
// Bit k set when byte k of the 16 at s is a lead byte of the rule; stops gets
// bit k set for each byte the rule leaves to the careful loop, loose for each
// byte that cannot trail (cannotTrail, and NUL).
template <LeadRule Rule> unsigned leadMask(const unsigned char *s, unsigned &stops, unsigned &loose)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    __m128i stop = _mm_cmpeq_epi8(x, _mm_setzero_si128());
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x20)), x);
    loose = unsigned(_mm_movemask_epi8(_mm_or_si128(controls, _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)))));
    if constexpr (Rule == LeadRule::EucJp)
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(0x1B)),
                                               _mm_cmpeq_epi8(x, _mm_set1_epi8(char(0x8F)))));
    stops = unsigned(_mm_movemask_epi8(stop));
    if constexpr (Rule != LeadRule::ShiftJis) {
        return unsigned(_mm_movemask_epi8(x));
    } else { // compared as signed bytes after flipping the top bit
        const __m128i v = _mm_xor_si128(x, _mm_set1_epi8(char(0x80)));
        const __m128i low =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x00)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        const __m128i high =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7D)));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(low, high)));
    }
}
#endif

// Decodes whole 64-byte blocks from s + i while they hold no stop byte, 8
// bytes at a time: the window's layout comes from a table, so the work has no
// branch that depends on the text (a byte-by-byte loop mispredicts at every
// change between one-byte and two-byte codes). Which bytes would start a
// two-byte code (a lead byte not followed by a byte that cannot trail) does
// not depend on where the characters start, so that is worked out for the
// whole block at once. The mark of the block's last byte, which would need
// the next block's first, is never read: windows start at most at byte 55. The window's eight slots are
// always written; as no code yields more units than it has bytes, they lie below dst + i + 8, inside any
// destination with a unit per input byte. Returns with i at the first byte left to the caller.
template <LeadRule Rule>
void decodeBlocks(char16_t *&d, const unsigned char *s, size_t n, size_t &i, const uint16_t *table)
{
#ifdef __SSE2__
    const auto &layouts = windowLayouts();
    while (i + 64 <= n) {
        uint64_t leads = 0, stops = 0, loose = 0;
        for (int q = 0; q < 4; ++q) {
            unsigned stop, lone;
            leads |= uint64_t(leadMask<Rule>(s + i + 16 * q, stop, lone)) << (16 * q);
            stops |= uint64_t(stop) << (16 * q);
            loose |= uint64_t(lone) << (16 * q);
        }
        if (stops)
            return;
        leads &= ~(loose >> 1);
        const unsigned char *block = s + i;
        unsigned pos = 0;
        while (pos <= 64 - 9) { // a window reads 9 bytes
            const WindowLayout &l = layouts[(leads >> pos) & 0xFF];
            const unsigned char *w = block + pos;
            for (int k = 0; k < 8; ++k) {
                const unsigned at = l.start[k], wide = l.wide[k];
                const unsigned code = (unsigned(w[at]) << (8 * wide)) | (w[at + 1] & (0u - wide));
                d[k] = table[code];
            }
            d += l.count;
            pos += l.consumed;
        }
        i += pos;
    }
#else
    (void)d, (void)s, (void)n, (void)i, (void)table;
#endif
}

// KS, KSSM and Shift-JIS. A code cut by the end of the input or by a NUL ends
// decoding with a space; a lead byte before a byte that cannot trail is a space.
template <LeadRule Rule>
int decodeTwoByte(char16_t *dst, const unsigned char *s, size_t n, const uint8_t *width,
                  const uint16_t *table)
{
    char16_t *d = dst;
    size_t i = 0;
    decodeBlocks<Rule>(d, s, n, i, table);
    while (i < n) {
        const unsigned b = s[i];
        if (width[b] == 1) {
            if (b == 0)
                break;
            *d++ = table[b];
            ++i;
            continue;
        }
        if (i + 1 >= n || s[i + 1] == 0) {
            *d++ = Space;
            break;
        }
        if (cannotTrail(s[i + 1])) {
            *d++ = Space;
            ++i;
            continue;
        }
        *d++ = table[(b << 8) | s[i + 1]];
        i += 2;
    }
    *d = 0;
    return int(d - dst);
}

// EUC-JP, with the ISO-2022-JP escapes ESC ( x and ESC $ x switching between
// one-byte and two-byte mode. Codes without a mapping become a space; a
// sequence cut by the end of the input ends decoding. A sequence broken by a
// byte that cannot trail is one space, and that byte is read next; in
// two-byte mode such a byte is read on its own as well.
int decodeEucJp(char16_t *dst, const unsigned char *s, size_t n, const HanState &st, bool &twoByte)
{
    const uint16_t *pairs = st.eucDecode.get();
    char16_t *d = dst;
    size_t i = 0;
    while (i < n) {
        if (!twoByte)
            decodeBlocks<LeadRule::EucJp>(d, s, n, i, pairs);
        // One block's worth of bytes the careful way, then back to blocks.
        for (const size_t until = std::min(n, i + 64); i < until;) {
            const unsigned b = s[i];
            if (b == 0x1B) {
                if (i + 1 < n)
                    twoByte = s[i + 1] == '$' ? true : s[i + 1] == '(' ? false : twoByte;
                i += 3;
                continue;
            }
            if (b == 0) {
                *d = 0;
                return int(d - dst);
            }
            if (twoByte ? cannotTrail(b) : b < 0x80) {
                *d++ = char16_t(b);
                ++i;
                continue;
            }
            const size_t need = b == 0x8F && !twoByte ? 3 : 2;
            size_t k = 1;
            while (k < need && i + k < n && !cannotTrail(s[i + k]))
                ++k;
            if (k < need && i + k < n) {
                *d++ = Space;
                i += k;
                continue;
            }
            if (i + need > n || s[i + 1] == 0 || (need == 3 && s[i + 2] == 0)) {
                *d = 0;
                return int(d - dst);
            }
            if (twoByte)
                *d++ = jisChar(st, b, s[i + 1]);
            else if (need == 3) // JIS X 0212: no mapping here
                *d++ = Space;
            else
                *d++ = pairs[(b << 8) | s[i + 1]];
            i += need;
        }
    }
    *d = 0;
    return int(d - dst);
}

// ---- UTF-8

// Bytes of one unit, or of a surrogate pair (4 bytes); a lone surrogate is U+FFFD.
int encodeUtf8(unsigned char *d, const char16_t *s, size_t avail, int &unitsUsed)
{
    char32_t cp = s[0];
    unitsUsed = 1;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        if (cp <= 0xDBFF && avail > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[1] - 0xDC00);
            unitsUsed = 2;
        } else {
            cp = Replacement;
        }
    }
    if (cp < 0x80) {
        d[0] = (unsigned char)cp;
        return 1;
    }
    if (cp < 0x800) {
        d[0] = (unsigned char)(0xC0 | (cp >> 6));
        d[1] = (unsigned char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        d[0] = (unsigned char)(0xE0 | (cp >> 12));
        d[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        d[2] = (unsigned char)(0x80 | (cp & 0x3F));
        return 3;
    }
    d[0] = (unsigned char)(0xF0 | (cp >> 18));
    d[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
    d[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    d[3] = (unsigned char)(0x80 | (cp & 0x3F));
    return 4;
}

int encodeUtf8Text(char *dst, const char16_t *s, size_t n)
{
    unsigned char *d = reinterpret_cast<unsigned char *>(dst);
    size_t i = 0;
    while (i < n && s[i]) {
        if (s[i] < 0x80) {
            *d++ = (unsigned char)s[i++];
            continue;
        }
        int used;
        d += encodeUtf8(d, s + i, n - i, used);
        i += size_t(used);
    }
    *d = 0;
    return int(d - reinterpret_cast<unsigned char *>(dst));
}

// KS or KSSM; a character without a code is "□" (its fill code), U+0080 to
// U+0100 without one two spaces, a surrogate pair one "□".
int encodeTwoByte(char *dst, const char16_t *s, size_t n, const uint16_t *table, uint16_t fill)
{
    unsigned char *d = reinterpret_cast<unsigned char *>(dst);
    size_t i = 0;
    while (i < n && s[i]) {
        const char16_t u = s[i++];
        if (u < 0x80) {
            *d++ = (unsigned char)u;
            continue;
        }
        uint16_t code = table[u];
        if (u >= 0xD800 && u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            code = fill;
            ++i;
        }
        if (code) {
            *d++ = (unsigned char)(code >> 8);
            *d++ = (unsigned char)code;
        } else {
            *d++ = ' ';
            *d++ = ' ';
        }
    }
    *d = 0;
    return int(d - reinterpret_cast<unsigned char *>(dst));
}

// Shift-JIS or EUC-JP through a reverse table; a unit without a code is "?".
int encodeByTable(char *dst, const char16_t *s, size_t n, const uint16_t *table)
{
    unsigned char *d = reinterpret_cast<unsigned char *>(dst);
    for (size_t i = 0; i < n && s[i]; ++i) {
        const uint16_t code = table[s[i]];
        if (code == 0) {
            *d++ = '?';
        } else if (code < 0x100) {
            *d++ = (unsigned char)code;
        } else {
            *d++ = (unsigned char)(code >> 8);
            *d++ = (unsigned char)code;
        }
    }
    *d = 0;
    return int(d - reinterpret_cast<unsigned char *>(dst));
}

template <typename Out, typename In, typename Fn>
std::unique_ptr<Out[]> allocating(int &count, const In *src, int len, size_t capacity, Fn convert)
{
    const size_t n = resolveLength(src, len);
    std::unique_ptr<Out[]> out(new Out[capacity]);
    convert(out.get(), count, src, n > size_t(INT32_MAX) ? INT32_MAX : int(n));
    return out;
}

size_t resolvedCapacity(const char *src, int len, size_t per, size_t extra)
{
    return per * resolveLength(src, len) + extra;
}

size_t resolvedCapacity(const char16_t *src, int len, size_t per, size_t extra)
{
    return per * resolveLength(src, len) + extra;
}

// ---- kana readings

const std::array<std::pair<char16_t, char16_t>, 168> &sortedKana()
{
    static const auto sorted = [] {
        auto s = KanaReadings;
        std::stable_sort(s.begin(), s.end(), [](auto a, auto b) { return a.first < b.first; });
        return s;
    }();
    return sorted;
}

char16_t kanaReading(char16_t ch)
{
    const auto &k = sortedKana();
    auto it = std::lower_bound(k.begin(), k.end(), ch, [](auto p, char16_t c) { return p.first < c; });
    return it != k.end() && it->first == ch ? it->second : 0;
}

// ---- Kanji table

enum KanjiEnc { KjSjis = 0, KjKs = 1, KjKssm = 2 };

struct KanjiTable {
    std::vector<unsigned char> bytes;
    const unsigned char *array[9][4] = {};
    size_t entries[4] = {};

    const unsigned char *at(int variant, int enc, int arr) const { return array[variant * 3 + enc][arr]; }
};

int kanjiGroup(char16_t cp)
{
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF))
        return 0;
    if (cp >= 0x3040 && cp <= 0x30FF)
        return 1;
    if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFFEF))
        return 2;
    return 3;
}

// The correspondence is every character that has a two-byte code in all
// three encodings, taken from the master table.
std::unique_ptr<KanjiTable> buildKanjiTable()
{
    const HanState &st = state();
    using Entry = std::array<uint16_t, 3>;
    std::vector<Entry> groups[4];
    std::array<uint16_t, HanCodeFirst> lowSjis{};
    for (int c = 0x10000 - 1; c >= 0x8140; --c)
        if (st.sjisDecode[c] >= 0x80 && st.sjisDecode[c] < HanCodeFirst)
            lowSjis[st.sjisDecode[c]] = uint16_t(c);
    for (int cp = 0x80; cp < 0x10000; ++cp) {
        const uint16_t ks = st.ksEncode[cp], kssm = st.kssmEncode[cp];
        uint16_t sjis = cp >= HanCodeFirst ? st.table[cp - HanCodeFirst].sjis : lowSjis[cp];
        if (st.sjisDecode[sjis] != cp)
            sjis = 0; // the combining sound marks share the codes of the spacing ones
        if (ks < 0x8000 || ks == HanKsFill || kssm < 0x8000 || kssm == HanKssmFill || sjis < 0x8000)
            continue;
        groups[kanjiGroup(char16_t(cp))].push_back({sjis, ks, kssm});
    }
    auto kt = std::make_unique<KanjiTable>();
    size_t total = 16;
    for (int a = 0; a < 4; ++a) {
        kt->entries[a] = groups[a].size();
        total += 9 * 2 * groups[a].size();
    }
    kt->bytes.resize(total);
    unsigned char *p = kt->bytes.data();
    for (int a = 0; a < 4; ++a) {
        const uint32_t n = uint32_t(2 * groups[a].size());
        for (int k = 0; k < 4; ++k)
            *p++ = (unsigned char)(n >> (8 * k));
    }
    for (int variant = 0; variant < 3; ++variant) {
        for (auto &g : groups)
            std::sort(g.begin(), g.end(),
                      [variant](const Entry &x, const Entry &y) { return x[variant] < y[variant]; });
        for (int enc = 0; enc < 3; ++enc) {
            for (int a = 0; a < 4; ++a) {
                kt->array[variant * 3 + enc][a] = p;
                for (const Entry &e : groups[a]) {
                    *p++ = (unsigned char)(e[enc] >> 8);
                    *p++ = (unsigned char)e[enc];
                }
            }
        }
    }
    return kt;
}

const KanjiTable &kanjiTable()
{
    static const std::unique_ptr<KanjiTable> kt = buildKanjiTable();
    return *kt;
}

// Finds the two bytes at code among the arrays of one variant (searched in the
// order fourth, first, second, third); the array and position, or false.
bool findKanji(const KanjiTable &kt, int variant, const unsigned char *code, int &arr, size_t &pos)
{
    for (int a : {3, 0, 1, 2}) {
        const unsigned char *base = kt.at(variant, variant, a);
        if (!kt.entries[a])
            continue;
        const void *hit = std::bsearch(code, base, kt.entries[a], 2, codecmp2);
        if (hit) {
            arr = a;
            pos = size_t(static_cast<const unsigned char *>(hit) - base) / 2;
            return true;
        }
    }
    return false;
}

// Walks a two-byte text in place and hands each code's position to fn.
template <typename Fn> void walkCodes(char *text, int len, bool shiftJis, Fn fn)
{
    if (!text)
        return;
    const size_t n = resolveLength(text, len);
    auto *s = reinterpret_cast<unsigned char *>(text);
    size_t i = 0;
    while (i < n && s[i]) {
        const unsigned b = s[i];
        const bool single = shiftJis && b >= 0xA1 && b <= 0xDF;
        if (b < 0x80 || single || i + 1 >= n || s[i + 1] == 0) {
            ++i;
            continue;
        }
        fn(s + i);
        i += 2;
    }
}

} // namespace

// ---------------------------------------------------------------- converters

char16_t *HanEncode_KsToUnicode(char16_t *dst, int &count, const char *src, int len)
{
    const HanState &st = state();
    count =
        decodeTwoByte<LeadRule::HighBit>(dst, reinterpret_cast<const unsigned char *>(src),
                                         resolveLength(src, len), st.twoByteWidth.data(), st.ksDecode.get());
    return dst;
}

char16_t *HanEncode_KssmToUnicode(char16_t *dst, int &count, const char *src, int len)
{
    const HanState &st = state();
    count = decodeTwoByte<LeadRule::HighBit>(dst, reinterpret_cast<const unsigned char *>(src),
                                             resolveLength(src, len), st.twoByteWidth.data(),
                                             st.kssmDecode.get());
    return dst;
}

char16_t *HanEncode_JisToUnicode(char16_t *dst, int &count, const char *src, int len)
{
    const HanState &st = state();
    count =
        decodeTwoByte<LeadRule::ShiftJis>(dst, reinterpret_cast<const unsigned char *>(src),
                                          resolveLength(src, len), st.sjisWidth.data(), st.sjisDecode.get());
    return dst;
}

char16_t *HanEncode_EucJpToUnicode(char16_t *dst, int &count, const char *src, int len)
{
    bool twoByte = false;
    return HanEncode_EucJpToUnicode(dst, count, src, len, twoByte);
}

char16_t *HanEncode_EucJpToUnicode(char16_t *dst, int &count, const char *src, int len, bool &twoByte)
{
    count = decodeEucJp(dst, reinterpret_cast<const unsigned char *>(src), resolveLength(src, len), state(),
                        twoByte);
    return dst;
}

char16_t *HanEncode_UTF8ToUnicode(char16_t *dst, int &count, const char *src, int len)
{
    HanEncode_Init();
    count = Utf8Decoder::text(dst, reinterpret_cast<const unsigned char *>(src), resolveLength(src, len),
                              Utf8Decoder::best());
    return dst;
}


char *HanEncode_UnicodeToKs(char *dst, int &count, const char16_t *src, int len)
{
    count = encodeTwoByte(dst, src, resolveLength(src, len), state().ksEncode.get(), HanKsFill);
    return dst;
}

char *HanEncode_UnicodeToKssm(char *dst, int &count, const char16_t *src, int len)
{
    count = encodeTwoByte(dst, src, resolveLength(src, len), state().kssmEncode.get(), HanKssmFill);
    return dst;
}

char *HanEncode_UnicodeToJis(char *dst, int &count, const char16_t *src, int len)
{
    count = encodeByTable(dst, src, resolveLength(src, len), state().sjisEncode.get());
    return dst;
}

char *HanEncode_UnicodeToEucJp(char *dst, int &count, const char16_t *src, int len)
{
    count = encodeByTable(dst, src, resolveLength(src, len), state().eucEncode.get());
    return dst;
}

char *HanEncode_UnicodeToUTF8(char *dst, int &count, const char16_t *src, int len)
{
    HanEncode_Init();
    count = encodeUtf8Text(dst, src, resolveLength(src, len));
    return dst;
}

namespace {

// Keeps of the encoder's table only the codes that its decoder reads back as the unit.
std::unique_ptr<uint16_t[]> exactWriteTable(TMuEncodeType type)
{
    const HanState &st = state();
    const uint16_t *encode = type == ttKs     ? st.ksEncode.get()
                             : type == ttKssm ? st.kssmEncode.get()
                             : type == ttJis  ? st.sjisEncode.get()
                                              : st.eucEncode.get();
    auto table = std::make_unique<uint16_t[]>(0x10000);
    for (unsigned u = 1; u < 0x10000; ++u) {
        const uint16_t code = u < 0x80 && (type == ttKs || type == ttKssm) ? uint16_t(u) : encode[u];
        if (code == 0)
            continue;
        const char bytes[3] = {char(code >> 8), char(code & 0xFF), 0};
        const char *from = code < 0x100 ? bytes + 1 : bytes;
        char16_t back[8] = {};
        int n = 0;
        switch (type) {
        case ttKs:
            HanEncode_KsToUnicode(back, n, from, -1);
            break;
        case ttKssm:
            HanEncode_KssmToUnicode(back, n, from, -1);
            break;
        case ttJis:
            HanEncode_JisToUnicode(back, n, from, -1);
            break;
        default:
            HanEncode_EucJpToUnicode(back, n, from, -1);
            break;
        }
        if (n == 1 && back[0] == u)
            table[u] = code;
    }
    return table;
}

} // namespace

namespace {

// Whether the writer's code of unit is the code read.
bool writesBack(const uint16_t *exact, char16_t unit, unsigned code)
{
    return code != 0 && exact[unit] == code;
}

// Mirrors decodeTwoByte character by character.
THanLoss twoByteLoss(const unsigned char *s, size_t n, const uint8_t *width, const uint16_t *table,
                     const uint16_t *exact)
{
    THanLoss loss;
    size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (width[b] == 1) {
            if (b == 0)
                break;
            if (!writesBack(exact, table[b], b))
                loss.add(int64_t(i), 1);
            ++i;
            continue;
        }
        if (i + 1 >= n || s[i + 1] == 0) {
            loss.add(int64_t(i), 1);
            break;
        }
        if (cannotTrail(s[i + 1])) {
            loss.add(int64_t(i), 1);
            ++i;
            continue;
        }
        const unsigned code = (b << 8) | s[i + 1];
        if (!writesBack(exact, table[code], code))
            loss.add(int64_t(i), 2);
        i += 2;
    }
    return loss;
}

// Mirrors decodeEucJp's careful loop. Escapes and what two-byte mode reads are
// written back otherwise (as EUC-JP's own codes, without escapes).
THanLoss eucJpLoss(const unsigned char *s, size_t n, const HanState &st, const uint16_t *exact, bool &twoByte)
{
    THanLoss loss;
    size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (b == 0x1B) {
            if (i + 1 < n)
                twoByte = s[i + 1] == '$' ? true : s[i + 1] == '(' ? false : twoByte;
            loss.add(int64_t(i), int64_t(std::min<size_t>(3, n - i)));
            i += 3;
            continue;
        }
        if (b == 0)
            break;
        if (twoByte ? cannotTrail(b) : b < 0x80) {
            if (!writesBack(exact, char16_t(b), b))
                loss.add(int64_t(i), 1);
            ++i;
            continue;
        }
        const size_t need = b == 0x8F && !twoByte ? 3 : 2;
        size_t k = 1;
        while (k < need && i + k < n && !cannotTrail(s[i + k]))
            ++k;
        if (k < need && i + k < n) {
            loss.add(int64_t(i), int64_t(k));
            i += k;
            continue;
        }
        if (i + need > n || s[i + 1] == 0 || (need == 3 && s[i + 2] == 0)) {
            size_t end = i;
            while (end < n && s[end])
                ++end;
            loss.add(int64_t(i), int64_t(end - i));
            break;
        }
        const unsigned code = (b << 8) | s[i + 1];
        if (twoByte || need == 3 || !writesBack(exact, st.eucDecode[code], code))
            loss.add(int64_t(i), int64_t(need));
        i += need;
    }
    return loss;
}

// Mirrors the UTF-8 decoder's careful loop: what is not a whole sequence of a valid
// value, and the UTF-8 forms of surrogates, which no writer gives.
THanLoss utf8Loss(const unsigned char *s, size_t n)
{
    constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    THanLoss loss;
    size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (b < 0x80) {
            if (b == 0)
                break;
            ++i;
            continue;
        }
        if (b < 0xC0 || b >= 0xF8) {
            loss.add(int64_t(i), 1);
            ++i;
            continue;
        }
        const int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t value = b & (0x3F >> more);
        int used = more + 1;
        bool whole = true;
        for (int k = 1; k <= more; ++k) {
            if (i + size_t(k) >= n || s[i + k] == 0) { // cut: the text ends here
                loss.add(int64_t(i), k);
                return loss;
            }
            if ((s[i + k] & 0xC0) != 0x80) {
                used = k;
                whole = false;
                break;
            }
            value = value << 6 | (s[i + k] & 0x3F);
        }
        if (!whole || value < least[more] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            loss.add(int64_t(i), used);
        i += size_t(used);
    }
    return loss;
}

// Units that some code reads as, but that the writer writes as another code: a second
// code of a character (CP932's NEC and IBM duplicates, Johab's fill-composed jamo).
std::unique_ptr<uint8_t[]> secondCodeUnits(TMuEncodeType type)
{
    const HanState &st = state();
    const uint16_t *decode = type == ttKs ? st.ksDecode.get() : type == ttKssm ? st.kssmDecode.get() : st.sjisDecode.get();
    const uint8_t *width = type == ttJis ? st.sjisWidth.data() : st.twoByteWidth.data();
    const uint16_t *exact = HanEncode_WriteTable(type);
    auto units = std::make_unique<uint8_t[]>(0x10000);
    for (unsigned code = 1; code < 0x10000; ++code) {
        const bool single = code < 0x100;
        if (single ? width[code] != 1 : width[code >> 8] != 2 || cannotTrail(code & 0xFF) || (code & 0xFF) == 0)
            continue;
        const char16_t unit = decode[code];
        if (unit != Space && exact[unit] != code)
            units[unit] = 1;
    }
    return units;
}

const uint8_t *secondCodeTable(TMuEncodeType type)
{
    static const auto ks = secondCodeUnits(ttKs);
    static const auto kssm = secondCodeUnits(ttKssm);
    static const auto sjis = secondCodeUnits(ttJis);
    return type == ttKs ? ks.get() : type == ttKssm ? kssm.get() : sjis.get();
}

size_t countSpaces(const unsigned char *s, size_t n)
{
    size_t spaces = 0;
    for (size_t i = 0; i < n; ++i)
        spaces += s[i] == ' ';
    return spaces;
}

// Whether the decoded units show that the bytes were read whole. In KS, Johab and
// Shift-JIS every byte read as nothing becomes a space, and a space byte is never a
// trail byte: more spaces than space bytes means a loss. UTF-8 gives U+FFFD for a
// malformed sequence, a surrogate for a surrogate's form (a pair for four bytes, looked
// at by the walk) and a zero unit for a cut one. EUC-JP is always walked.
bool keptWhole(TMuEncodeType type, const unsigned char *s, size_t n, const char16_t *decoded, size_t count)
{
    if (type == ttUtf8) {
        char16_t high = 0;
        for (size_t i = 0; i < count; ++i)
            high = std::max(high, decoded[i]);
        return high < 0xD800 && (count == 0 || decoded[count - 1] != 0);
    }
    if (type != ttKs && type != ttKssm && type != ttJis)
        return false;
    const uint8_t *second = secondCodeTable(type);
    size_t spaces = 0;
    unsigned seconds = 0;
    for (size_t i = 0; i < count; ++i) {
        spaces += decoded[i] == u' ';
        seconds |= second[decoded[i]];
    }
    return seconds == 0 && spaces == countSpaces(s, n);
}

} // namespace

THanLoss HanEncode_LostBytes(TMuEncodeType type, const char *src, int len, bool &twoByte,
                             const char16_t *decoded, int count)
{
    const auto *s = reinterpret_cast<const unsigned char *>(src);
    const size_t n = resolveLength(src, len);
    if (decoded && count >= 0 && keptWhole(type, s, n, decoded, size_t(count)))
        return {};
    const HanState &st = state();
    switch (type) {
    case ttKs:
        return twoByteLoss(s, n, st.twoByteWidth.data(), st.ksDecode.get(), HanEncode_WriteTable(ttKs));
    case ttKssm:
        return twoByteLoss(s, n, st.twoByteWidth.data(), st.kssmDecode.get(), HanEncode_WriteTable(ttKssm));
    case ttJis:
        return twoByteLoss(s, n, st.sjisWidth.data(), st.sjisDecode.get(), HanEncode_WriteTable(ttJis));
    case ttEucJp:
        return eucJpLoss(s, n, st, HanEncode_WriteTable(ttEucJp), twoByte);
    case ttUtf8:
        return utf8Loss(s, n);
    default:
        return {};
    }
}

const uint16_t *HanEncode_WriteTable(TMuEncodeType type)
{
    switch (type) {
    case ttKs: {
        static const auto t = exactWriteTable(ttKs);
        return t.get();
    }
    case ttKssm: {
        static const auto t = exactWriteTable(ttKssm);
        return t.get();
    }
    case ttJis: {
        static const auto t = exactWriteTable(ttJis);
        return t.get();
    }
    case ttEucJp: {
        static const auto t = exactWriteTable(ttEucJp);
        return t.get();
    }
    default:
        return nullptr;
    }
}

size_t HanEncode_DecodeCapacity(int len)
{
    return 2 * size_t(std::max(len, 0)) + 10;
}
size_t HanEncode_KsEncodeCapacity(int len)
{
    return 2 * size_t(std::max(len, 0)) + 10;
}
size_t HanEncode_UTF8EncodeCapacity(int len)
{
    return 6 * size_t(std::max(len, 0)) + 13;
}

#define MU_HAN_DECODER(name)                                                                                 \
    std::unique_ptr<char16_t[]> name(int &count, const char *src, int len)                                   \
    {                                                                                                        \
        return allocating<char16_t>(count, src, len, resolvedCapacity(src, len, 2, 10),                      \
                                    [](char16_t *d, int &c, const char *s, int n) { name(d, c, s, n); });    \
    }
#define MU_HAN_ENCODER(name, per, extra)                                                                     \
    std::unique_ptr<char[]> name(int &count, const char16_t *src, int len)                                   \
    {                                                                                                        \
        return allocating<char>(count, src, len, resolvedCapacity(src, len, per, extra),                     \
                                [](char *d, int &c, const char16_t *s, int n) { name(d, c, s, n); });        \
    }

MU_HAN_DECODER(HanEncode_KsToUnicode)
MU_HAN_DECODER(HanEncode_KssmToUnicode)
MU_HAN_DECODER(HanEncode_JisToUnicode)
MU_HAN_DECODER(HanEncode_EucJpToUnicode)
MU_HAN_DECODER(HanEncode_UTF8ToUnicode)
MU_HAN_ENCODER(HanEncode_UnicodeToKs, 2, 10)
MU_HAN_ENCODER(HanEncode_UnicodeToKssm, 2, 10)
MU_HAN_ENCODER(HanEncode_UnicodeToJis, 2, 10)
MU_HAN_ENCODER(HanEncode_UnicodeToEucJp, 2, 10)
MU_HAN_ENCODER(HanEncode_UnicodeToUTF8, 6, 13)

#undef MU_HAN_DECODER
#undef MU_HAN_ENCODER

// ---------------------------------------------------------------- readings

bool HanEncode_Char_HanjaToHan(char16_t &ch)
{
    if (ch < 0x80 || !((ch >= 0x3400 && ch <= 0x9F9C) || (ch >= 0xF900 && ch <= 0xFA0B)))
        return false;
    const char16_t reading = state().table[ch - HanCodeFirst].reading;
    if (reading == ch)
        return false;
    ch = reading;
    return true;
}

char16_t *HanEncode_HanjaToHan(char16_t *text)
{
    if (!text)
        return text;
    for (char16_t *p = text; *p; ++p)
        if (*p >= 0x80)
            HanEncode_Char_HanjaToHan(*p);
    return text;
}

bool HanEncode_Char_HanjaCheck(char16_t ch)
{
    return ch >= 0x3400 && ch <= 0xFA0B && state().table[ch - HanCodeFirst].reading != ch;
}

bool HanEncode_Char_JapanCheck(char16_t ch)
{
    return ch >= 0x3041 && ch <= 0x30F6;
}

bool HanEncode_Char_JapToHan(char16_t &ch)
{
    if (ch < 0x3042 || ch > 0x30F3)
        return false;
    if (const char16_t reading = kanaReading(ch))
        ch = reading;
    return true;
}

void HanEncode_JapToHan(char16_t *text)
{
    if (!text)
        return;
    for (char16_t *p = text; *p; ++p)
        HanEncode_Char_JapToHan(*p);
}

bool HanEncode_Char_JapToHan(unsigned char &lead, unsigned char &trail, int type)
{
    const HanState &st = state();
    const bool kssm = type == 3;
    const uint16_t unit = (kssm ? st.kssmDecode : st.ksDecode)[(lead << 8) | trail];
    const char16_t reading = kanaReading(unit);
    if (!reading)
        return false;
    const uint16_t code = (kssm ? st.kssmEncode : st.ksEncode)[reading];
    lead = (unsigned char)(code >> 8);
    trail = (unsigned char)code;
    return true;
}

void HanEncode_JapToHan(char *text, int type)
{
    walkCodes(text, -1, false, [type](unsigned char *p) { HanEncode_Char_JapToHan(p[0], p[1], type); });
}

// ---------------------------------------------------------------- table access

bool HanEncode_Init()
{
    state();
    return true;
}

const THanCodeTable *HanEncode_Table()
{
    return state().table.get();
}

const int32_t *HanEncode_Index(HanIndex which)
{
    return state().index[int(which)].get();
}

int HanEncode_Find(const THanCodeTable *table, HanCompare cmp, const char *key)
{
    HanEncode_Init();
    int lo = 0, hi = HanCodeRecords - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = cmp(key, &table[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int HanComp_Ks(const char *key, const THanCodeTable *rec)
{
    return std::strncmp(key, reinterpret_cast<const char *>(&rec->ks), 2);
}

int HanComp_Kssm(const char *key, const THanCodeTable *rec)
{
    return std::strncmp(key, reinterpret_cast<const char *>(&rec->kssm), 2);
}

int HanComp_Unicode(const char *key, const THanCodeTable *rec)
{
    char16_t unit;
    std::memcpy(&unit, key, sizeof unit);
    return int(unit) - int(rec->unicode);
}

int HanComp_Utf8(const char *key, const THanCodeTable *rec)
{
    return std::strncmp(key, rec->utf8Text, 3);
}

char *HanEncode_Buf(TMuEncodeType from, TMuEncodeType to, char *buf, int len)
{
    if (from == to || !buf)
        return buf;
    const HanState &st = state();
    const uint16_t *decode = from == ttKssm ? st.kssmDecode.get() : st.ksDecode.get();
    const uint16_t *encode = to == ttKssm ? st.kssmEncode.get() : st.ksEncode.get();
    const size_t n = resolveLength(buf, len);
    auto *s = reinterpret_cast<unsigned char *>(buf);
    size_t i = 0;
    while (i < n && s[i]) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= n) { // a lead byte cut by the length stays
            i = n;
            break;
        }
        if (s[i + 1] == 0)
            break;
        const uint16_t unit = decode[(s[i] << 8) | s[i + 1]];
        const uint16_t code = unit == Space ? 0 : encode[unit];
        if (code) {
            s[i] = (unsigned char)(code >> 8);
            s[i + 1] = (unsigned char)code;
        }
        i += 2;
    }
    s[i] = 0;
    return buf;
}

// ---------------------------------------------------------------- UTF-8 primitives

bool EncodeChar_UnicodeToUTF8(char *dst, int &count, char16_t ch)
{
    encode_UNICODE_UTF8(dst, count, ch);
    dst[count] = 0;
    return true;
}

bool EncodeChar_UTF8ToUnicode(char32_t &out, int &count, const char *src)
{
    const auto *s = reinterpret_cast<const unsigned char *>(src);
    return Utf8Decoder::one(s, std::strlen(src) + 1, out, count) != Utf8Decoder::Step::Stray;
}

bool encode_UNICODE_UTF8(char *dst, int &count, char16_t ch)
{
    int used;
    count = encodeUtf8(reinterpret_cast<unsigned char *>(dst), &ch, 1, used);
    return count > 0;
}

bool encode_UNICODE_UTF8(char *dst, int &count, const char16_t *src, int n)
{
    count = 0;
    const size_t units = resolveLength(src, n);
    if (units < 1)
        return false;
    auto *d = reinterpret_cast<unsigned char *>(dst);
    for (size_t i = 0; i < units;) {
        int used;
        count += encodeUtf8(d + count, src + i, units - i, used);
        i += size_t(used);
    }
    return true;
}

int _unicode_to_utf8(unsigned char *dst, unsigned char lo, unsigned char hi)
{
    const char16_t unit = char16_t((hi << 8) | lo);
    int used;
    return encodeUtf8(dst, &unit, 1, used);
}

// ---------------------------------------------------------------- Kanji table

bool Read_KanjiTable()
{
    kanjiTable();
    return true;
}

const unsigned char *HanEncode_KanjiTable(size_t &size)
{
    const KanjiTable &kt = kanjiTable();
    size = kt.bytes.size();
    return kt.bytes.data();
}

void HanEncode_JisToHan(int type, char *text, int len)
{
    const KanjiTable &kt = kanjiTable();
    const int target = type == 3 ? KjKssm : KjKs;
    walkCodes(text, len, true, [&](unsigned char *p) {
        if (GetJisIndex(uint16_t((p[0] << 8) | p[1])) >= 0)
            return;
        int arr;
        size_t pos;
        if (findKanji(kt, KjSjis, p, arr, pos))
            std::memcpy(p, kt.at(KjSjis, target, arr) + 2 * pos, 2);
    });
}

void HanEncode_HanToJis(int type, char *text, int len)
{
    if (type != 2 && type != 3)
        return;
    const KanjiTable &kt = kanjiTable();
    const int source = type == 3 ? KjKssm : KjKs;
    walkCodes(text, len, false, [&](unsigned char *p) {
        if (GetJisIndex(uint16_t((p[0] << 8) | p[1])) >= 0)
            return;
        int arr;
        size_t pos;
        if (findKanji(kt, source, p, arr, pos))
            std::memcpy(p, kt.at(source, KjSjis, arr) + 2 * pos, 2);
        else
            p[0] = p[1] = '#';
    });
}

bool Check_JisCode(const unsigned char *code, unsigned char lead, unsigned char /*trail*/)
{
    int arr;
    size_t pos;
    return findKanji(kanjiTable(), KjSjis, code, arr, pos) || lead <= 0x83;
}

int HanEncode_Char_JisToHan(int, unsigned char &, unsigned char &)
{
    return 0;
}

int GetJisIndex(unsigned short code)
{
    auto it = std::lower_bound(JapaneseKanji.begin(), JapaneseKanji.end(), code);
    return it != JapaneseKanji.end() && *it == code ? int(it - JapaneseKanji.begin()) : -1;
}

int GetJisIndex(_hancode_t &code)
{
    return GetJisIndex(static_cast<unsigned short>(code.code));
}

int codecmp(const void *a, const void *b)
{
    uint16_t x, y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    return int(x) - int(y);
}

int codecmp2(const void *a, const void *b)
{
    return std::memcmp(a, b, 2);
}

int mu_strcpy(char *dst, const char *src)
{
    const size_t n = std::strlen(src);
    std::memcpy(dst, src, n + 1);
    return int(n);
}

// ---------------------------------------------------------------- file names

// A name resolved against a folder: with a folder, the name's file-name part
// inside it; without one, a bare name inside the program folder and a name
// with a folder part unchanged.
QString MuGetFileName(QString path, QString name)
{
    if (!path.isEmpty()) {
        path += QLatin1Char('/');
        path.replace(QLatin1String("//"), QLatin1String("/"));
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (name.contains(QLatin1Char('/')))
        return name;
    if (path.isEmpty())
        return ProgramFolder::folder() + QLatin1Char('/') + name;
    return path + name;
}
