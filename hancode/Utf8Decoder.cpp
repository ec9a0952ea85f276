#include "hancode/Utf8Decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MU_UTF8_X86 1
#include <immintrin.h>
#define MU_TARGET_SSE41 __attribute__((target("sse4.1,popcnt")))
#define MU_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace Utf8Decoder {

namespace {

constexpr char16_t Replacement = 0xFFFD;

char16_t *putCodePoint(char16_t *d, char32_t cp)
{
    if (cp < 0x10000) {
        *d++ = char16_t(cp);
    } else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        *d++ = char16_t(0xD800 + (cp >> 10));
        *d++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        *d++ = Replacement;
    }
    return d;
}

// The block steps below take a block only when it holds text the careful loop
// reads the same way: no NUL, no byte from F0 (four-byte sequences and worse), no
// overlong form (C0, C1, E0 before a byte below A0), and continuation bytes exactly
// where the block's lead bytes ask for them; they count the sequences they take. The value of a sequence
// is then worked out at every byte at once and the values at lead bytes are packed
// together, so that the work has no branch that depends on the text; an ASCII
// block is widened at once. A sequence running past the block's end is left to the
// next block. Slots past the last unit are written too: as no sequence gives more
// units than it has bytes, they lie below dst + i + block, inside any destination
// with a unit per input byte. Each returns with i at the first sequence left to the
// caller.

#ifdef __SSE2__
// The value of a sequence starting at each of eight bytes, read as one, two or
// three bytes by its first: b0 holds those bytes, b1 and b2 the bytes after them,
// in 16-bit lanes. Lanes drop the lead byte's length bits.
__m128i utf8Values(__m128i b0, __m128i b1, __m128i b2)
{
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(b0, 6), _mm_and_si128(b1, low6));
    const __m128i three = _mm_or_si128(_mm_slli_epi16(two, 6), _mm_and_si128(b2, low6));
    const auto select = [](__m128i where, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(where, yes), _mm_andnot_si128(where, no));
    };
    const __m128i v =
        select(_mm_cmpgt_epi16(b0, _mm_set1_epi16(0xBF)), _mm_and_si128(two, _mm_set1_epi16(0x7FF)), b0);
    return select(_mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF)), three, v);
}

// Set bits among the low 16.
unsigned bitCount16(unsigned v)
{
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0F0F;
    return (v + (v >> 8)) & 0x1F;
}

// 16-byte blocks with plain SSE2: the values at lead bytes gathered eight slots at a time.
void blocksSse2(char16_t *&d, const unsigned char *s, size_t n, size_t &i, size_t &multi)
{
    const auto mask = [](__m128i test) { return unsigned(_mm_movemask_epi8(test)); };
    const auto load = [](const unsigned char *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    };
    // Unsigned comparisons as signed ones of the bytes with their top bit flipped.
    const auto atLeast = [](__m128i flipped, int c) {
        return _mm_cmpgt_epi8(flipped, _mm_set1_epi8(char(c - 0x81)));
    };
    const auto equal = [](__m128i x, int c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(char(c))); };
    const __m128i z = _mm_setzero_si128();
    // Values by byte; slots past the last lead byte read from the upper half.
    alignas(16) uint16_t values[32] = {};
    while (i + 20 <= n) { // a block reads two bytes past its end
        const __m128i x = load(s + i);
        const unsigned high = mask(x), zero = mask(_mm_cmpeq_epi8(x, z));
        if (!(high | zero)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(x, z));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(x, z));
            d += 16;
            i += 16;
            continue;
        }
        const __m128i v = _mm_xor_si128(x, _mm_set1_epi8(char(0x80)));
        const unsigned fromC0 = mask(atLeast(v, 0xC0)), fromE0 = mask(atLeast(v, 0xE0));
        const unsigned cont = high & ~fromC0;
        const unsigned want = (fromC0 << 1) | (fromE0 << 2); // bits 16 and 17: past the block
        // Overlong forms: C0 and C1, and E0 before a byte below A0.
        const unsigned overlong = (fromC0 & ~mask(atLeast(v, 0xC2))) |
                                  ((mask(equal(x, 0xE0)) << 1) & ~mask(atLeast(v, 0xA0)) & 0xFFFF);
        const unsigned bad = ((cont ^ want) & 0xFFFF) | zero | mask(atLeast(v, 0xF0)) | overlong;
        if (bad)
            return;
        unsigned leads = ~cont & 0xFFFF;
        unsigned used = 16;
        if (want >> 16) { // the last lead byte's sequence goes on in the next block
            used = 31u - unsigned(__builtin_clz(leads));
            leads &= (1u << used) - 1;
        }
        const __m128i x1 = load(s + i + 1), x2 = load(s + i + 2);
        _mm_store_si128(
            reinterpret_cast<__m128i *>(values),
            utf8Values(_mm_unpacklo_epi8(x, z), _mm_unpacklo_epi8(x1, z), _mm_unpacklo_epi8(x2, z)));
        _mm_store_si128(
            reinterpret_cast<__m128i *>(values + 8),
            utf8Values(_mm_unpackhi_epi8(x, z), _mm_unpackhi_epi8(x1, z), _mm_unpackhi_epi8(x2, z)));
        const unsigned count = bitCount16(leads);
        multi += bitCount16(leads & high);
        unsigned pending = leads | 0xFFFF0000u; // at most 16 slots are taken: ctz stays below 32
        char16_t *out = d;
        do {
            for (int k = 0; k < 8; ++k) {
                out[k] = values[__builtin_ctz(pending)];
                pending &= pending - 1;
            }
            out += 8;
        } while (out < d + count);
        d += count;
        i += used;
    }
}
#endif

#ifdef MU_UTF8_X86
// For each set of eight 16-bit lanes (a bit per lane), the byte shuffle that moves
// the chosen lanes to the front in order and zeroes the rest.
struct PackTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t count[256];
};

constexpr PackTable makePackTable()
{
    PackTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (m >> lane & 1) {
                t.shuffle[m][2 * k] = uint8_t(2 * lane);
                t.shuffle[m][2 * k + 1] = uint8_t(2 * lane + 1);
                ++k;
            }
        }
        for (unsigned b = 2 * k; b < 16; ++b)
            t.shuffle[m][b] = 0x80;
        t.count[m] = uint8_t(k);
    }
    return t;
}

constexpr PackTable Pack = makePackTable();

// The bytes of a block, as the masks the block steps decide on (bit k for byte k).
struct BlockMasks {
    uint32_t high, zero, fromC0, fromC2, fromE0, fromF0, isE0, fromA0;
};

// Which lead bytes of a block of width bits to decode, and how many bytes that
// takes; false when the block must go to the careful loop.
bool leadsOf(const BlockMasks &m, unsigned width, uint32_t &leads, unsigned &used, size_t &multi)
{
    const uint64_t all = width == 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
    const uint32_t cont = m.high & ~m.fromC0;
    const uint64_t want = uint64_t(m.fromC0) << 1 | uint64_t(m.fromE0)
                                                        << 2; // bits from width: past the block
    // Overlong forms: C0 and C1, and E0 before a byte below A0.
    const uint64_t overlong = (m.fromC0 & ~m.fromC2) | (uint64_t(m.isE0) << 1 & ~uint64_t(m.fromA0) & all);
    const uint64_t bad = ((cont ^ want) & all) | m.zero | m.fromF0 | overlong;
    if (bad)
        return false;
    leads = uint32_t(~cont & all);
    used = width;
    if (want >> width) { // the last lead byte's sequence goes on in the next block
        used = 31u - unsigned(__builtin_clz(leads));
        leads &= (1u << used) - 1;
    }
    multi += unsigned(__builtin_popcount(leads & m.high));
    return true;
}

MU_TARGET_SSE41 __m128i valuesSse41(__m128i b0, __m128i b1, __m128i b2)
{
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(b0, 6), _mm_and_si128(b1, low6));
    const __m128i three = _mm_or_si128(_mm_slli_epi16(two, 6), _mm_and_si128(b2, low6));
    const __m128i v = _mm_blendv_epi8(b0, _mm_and_si128(two, _mm_set1_epi16(0x7FF)),
                                      _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xBF)));
    return _mm_blendv_epi8(v, three, _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF)));
}

MU_TARGET_SSE41 void packSse41(char16_t *&d, __m128i values, unsigned lanes)
{
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(Pack.shuffle[lanes]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_shuffle_epi8(values, shuffle));
    d += Pack.count[lanes];
}

MU_TARGET_SSE41 uint32_t maskSse41(__m128i test)
{
    return uint32_t(_mm_movemask_epi8(test));
}

// 16-byte blocks, packed with byte shuffles.
MU_TARGET_SSE41 void blocksSse41(char16_t *&d, const unsigned char *s, size_t n, size_t &i, size_t &multi)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi8(char(0x80));
    while (i + 18 <= n) { // a block reads two bytes past its end
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        BlockMasks m;
        m.high = maskSse41(x);
        m.zero = maskSse41(_mm_cmpeq_epi8(x, z));
        if (!(m.high | m.zero)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_cvtepu8_epi16(x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(x, z));
            d += 16;
            i += 16;
            continue;
        }
        // Unsigned comparisons as signed ones of the bytes with their top bit flipped.
        const __m128i v = _mm_xor_si128(x, flip);
        m.fromC0 = maskSse41(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xC0 - 0x81))));
        m.fromE0 = maskSse41(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xE0 - 0x81))));
        m.fromF0 = maskSse41(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xF0 - 0x81))));
        m.fromC2 = maskSse41(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xC2 - 0x81))));
        m.fromA0 = maskSse41(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xA0 - 0x81))));
        m.isE0 = maskSse41(_mm_cmpeq_epi8(x, _mm_set1_epi8(char(0xE0))));
        uint32_t leads;
        unsigned used;
        if (!leadsOf(m, 16, leads, used, multi))
            return;
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 1));
        const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 2));
        packSse41(d, valuesSse41(_mm_cvtepu8_epi16(x), _mm_cvtepu8_epi16(x1), _mm_cvtepu8_epi16(x2)),
                  leads & 0xFF);
        packSse41(d, valuesSse41(_mm_unpackhi_epi8(x, z), _mm_unpackhi_epi8(x1, z), _mm_unpackhi_epi8(x2, z)),
                  leads >> 8);
        i += used;
    }
}

// The values of the sixteen sequences that could start at p[0] to p[15].
MU_TARGET_AVX2 __m256i valuesAvx2(const unsigned char *p)
{
    const auto *q = reinterpret_cast<const __m128i *>(p);
    const __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(q));
    const __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1)));
    const __m256i b2 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)));
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    const __m256i two = _mm256_or_si256(_mm256_slli_epi16(b0, 6), _mm256_and_si256(b1, low6));
    const __m256i three = _mm256_or_si256(_mm256_slli_epi16(two, 6), _mm256_and_si256(b2, low6));
    const __m256i v = _mm256_blendv_epi8(b0, _mm256_and_si256(two, _mm256_set1_epi16(0x7FF)),
                                         _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xBF)));
    return _mm256_blendv_epi8(v, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
}

// Sixteen values, the lanes set in lanes packed to d.
MU_TARGET_AVX2 void packAvx2(char16_t *&d, __m256i values, unsigned lanes)
{
    const unsigned lo = lanes & 0xFF, hi = lanes >> 8;
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(Pack.shuffle[lo]))),
        _mm_load_si128(reinterpret_cast<const __m128i *>(Pack.shuffle[hi])), 1);
    const __m256i packed = _mm256_shuffle_epi8(values, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm256_castsi256_si128(packed));
    d += Pack.count[lo];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm256_extracti128_si256(packed, 1));
    d += Pack.count[hi];
}

MU_TARGET_AVX2 uint32_t maskAvx2(__m256i test)
{
    return uint32_t(_mm256_movemask_epi8(test));
}

// 32-byte blocks, sixteen values at a time.
MU_TARGET_AVX2 void blocksAvx2(char16_t *&d, const unsigned char *s, size_t n, size_t &i, size_t &multi)
{
    const __m256i z = _mm256_setzero_si256();
    const __m256i flip = _mm256_set1_epi8(char(0x80));
    while (i + 34 <= n) { // a block reads two bytes past its end
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        BlockMasks m;
        m.high = maskAvx2(x);
        m.zero = maskAvx2(_mm256_cmpeq_epi8(x, z));
        if (!(m.high | m.zero)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 16),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(x, 1)));
            d += 32;
            i += 32;
            continue;
        }
        // Unsigned comparisons as signed ones of the bytes with their top bit flipped.
        const __m256i v = _mm256_xor_si256(x, flip);
        m.fromC0 = maskAvx2(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xC0 - 0x81))));
        m.fromE0 = maskAvx2(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xE0 - 0x81))));
        m.fromF0 = maskAvx2(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xF0 - 0x81))));
        m.fromC2 = maskAvx2(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xC2 - 0x81))));
        m.fromA0 = maskAvx2(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xA0 - 0x81))));
        m.isE0 = maskAvx2(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(char(0xE0))));
        uint32_t leads;
        unsigned used;
        if (!leadsOf(m, 32, leads, used, multi))
            return;
        packAvx2(d, valuesAvx2(s + i), leads & 0xFFFF);
        packAvx2(d, valuesAvx2(s + i + 16), leads >> 16);
        i += used;
    }
}
#endif

void blocks(Kernel kernel, char16_t *&d, const unsigned char *s, size_t n, size_t &i, size_t &multi)
{
    switch (kernel) {
#ifdef __SSE2__
    case Kernel::Sse2:
        blocksSse2(d, s, n, i, multi);
        return;
#endif
#ifdef MU_UTF8_X86
    case Kernel::Sse41:
        blocksSse41(d, s, n, i, multi);
        return;
    case Kernel::Avx2:
        blocksAvx2(d, s, n, i, multi);
        return;
#endif
    default:
        (void)d, (void)s, (void)n, (void)i, (void)multi;
        return;
    }
}

} // namespace

Step one(const unsigned char *s, size_t avail, char32_t &out, int &used)
{
    const unsigned b = s[0];
    if (b < 0x80) {
        out = b;
        used = 1;
        return Step::Unit;
    }
    if (b < 0xC0) {
        used = 1;
        return Step::Stray;
    }
    const int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    for (int k = 1; k <= more; ++k) {
        if (size_t(k) >= avail || s[k] == 0) {
            used = k;
            out = 0;
            return Step::Cut;
        }
    }
    used = more + 1;
    if (more == 1)
        out = ((b & 0x1F) << 6) | (s[1] & 0x3F);
    else if (more == 2)
        out = ((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    else
        out = ((b & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    return Step::Unit;
}

bool available(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#ifdef __SSE2__
    case Kernel::Sse2:
        return true;
#endif
#ifdef MU_UTF8_X86
    case Kernel::Sse41:
        return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
    default:
        return false;
    }
}

Kernel best()
{
    static const Kernel widest = [] {
        for (Kernel k : {Kernel::Avx2, Kernel::Sse41, Kernel::Sse2})
            if (available(k))
                return k;
        return Kernel::Scalar;
    }();
    return widest;
}

namespace {

// The smallest value each length may carry: a smaller one is an overlong form.
constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};

enum class Seq { Unit, Malformed, Cut };

// One sequence at s[0] (a byte from 0x80) with avail bytes: a whole sequence of a
// valid value; a malformed one (a stray byte, a byte from F8, a sequence broken by a
// byte that does not continue it, an overlong form, a value above U+10FFFF), which
// takes its lead and the continuation bytes it has; or a sequence cut by a NUL or
// the end.
Seq sequence(const unsigned char *s, size_t avail, char32_t &out, int &used)
{
    const unsigned b = s[0];
    used = 1;
    if (b < 0xC0 || b >= 0xF8)
        return Seq::Malformed;
    const int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t value = b & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if (size_t(k) >= avail || s[k] == 0) {
            used = k;
            return Seq::Cut;
        }
        if ((s[k] & 0xC0) != 0x80) {
            used = k;
            return Seq::Malformed;
        }
        value = value << 6 | (s[k] & 0x3F);
    }
    used = more + 1;
    if (value < kLeast[more] || value > 0x10FFFF)
        return Seq::Malformed;
    out = value;
    return Seq::Unit;
}

} // namespace

bool Tally::borne(size_t malformed, size_t multi)
{
    return malformed * kMalformedRatio <= multi || (malformed <= kFewMalformed && malformed * kFewRatio <= multi);
}

bool Tally::mostlyUtf8() const
{
    return (multi > 0 || cut) && borne(malformed, multi);
}

int text(char16_t *dst, const unsigned char *s, size_t n, Kernel kernel, Tally *tally)
{
    if (!available(kernel))
        kernel = Kernel::Scalar;
    char16_t *d = dst;
    size_t i = 0;
    Tally t;
    const auto done = [&] {
        if (tally)
            *tally = t;
        *d = 0;
        return int(d - dst);
    };
    while (i < n) {
        blocks(kernel, d, s, n, i, t.multi);
        // A block's worth the careful way, then back to blocks.
        for (const size_t until = std::min(n, i + 16); i < until;) {
            const unsigned b = s[i];
            if (b < 0x80) {
                if (b == 0)
                    return done();
                *d++ = char16_t(b);
                ++i;
                continue;
            }
            char32_t cp = 0;
            int used;
            switch (sequence(s + i, n - i, cp, used)) {
            case Seq::Malformed:
                ++t.malformed;
                *d++ = Replacement;
                break;
            case Seq::Cut: // a counted NUL unit ends the text
                t.cut = i + size_t(used) >= n;
                *d++ = 0;
                return done();
            case Seq::Unit:
                ++t.multi;
                d = putCodePoint(d, cp);
                break;
            }
            i += size_t(used);
        }
    }
    return done();
}

Tally scan(const unsigned char *s, size_t n, bool decideOnly)
{
    Tally t;
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
            // ASCII eight bytes at a time.
            uint64_t w;
            while (i + 8 <= n && (std::memcpy(&w, s + i, 8), !(w & 0x8080808080808080ull)))
                i += 8;
            continue;
        }
        // Past the point where even every byte left as a whole sequence could not
        // outweigh the malformed ones found.
        if (decideOnly && !Tally::borne(t.malformed, t.multi + (n - i)))
            return t;
        char32_t cp;
        int used;
        switch (sequence(s + i, n - i, cp, used)) {
        case Seq::Malformed:
            ++t.malformed;
            break;
        case Seq::Cut:
            if (i + size_t(used) >= n) {
                t.cut = true;
                return t;
            }
            break; // cut by a NUL: the bytes after are read on
        case Seq::Unit:
            ++t.multi;
            break;
        }
        i += size_t(used);
    }
    return t;
}

} // namespace Utf8Decoder
