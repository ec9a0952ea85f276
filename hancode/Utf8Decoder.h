#pragma once

// The UTF-8 decoder behind HanEncode_UTF8ToUnicode: a careful loop that reads one
// sequence at a time, and vector steps that take whole blocks at once where the
// block holds only what the careful loop would read the same way. The steps the
// processor offers are found at run time; every step gives the careful loop's
// units exactly, which the tests and the fuzz target hold each of them to.

#include <cstddef>

namespace Utf8Decoder {

// One sequence at s with avail bytes: only the lead byte decides its length;
// following bytes are not checked beyond being present and non-NUL. Unit gives
// the code point (which may be above U+FFFF or U+10FFFF), Stray a continuation
// byte with no lead, Cut a sequence ended by a NUL or the end (out = 0); used
// is the bytes taken.
enum class Step { Unit, Stray, Cut };
Step one(const unsigned char *s, size_t avail, char32_t &out, int &used);

// The block steps, from none (Scalar) to the widest.
enum class Kernel { Scalar, Sse2, Sse41, Avx2 };
bool available(Kernel kernel);
Kernel best(); // the widest the processor runs

// What a reading of UTF-8 found: the multi-byte sequences that were whole and
// valid, the malformed ones (a stray byte, a byte from F8, a sequence broken by a
// byte that does not continue it, an overlong form such as C0 80, a value above
// U+10FFFF), and whether the bytes end inside a sequence.
struct Tally {
    size_t multi = 0;
    size_t malformed = 0;
    bool cut = false;
    // A malformed sequence is borne for every kMalformedRatio whole ones: texts
    // written as UTF-8 and damaged here and there (a cut tail, a stray byte) stay
    // UTF-8, while CP949, Johab and Shift-JIS give about as many malformed
    // sequences as whole ones. A short note has too few characters for that
    // ratio, so up to kFewMalformed are also borne while whole ones outnumber them
    // kFewRatio to one, which those encodings do not reach either. Pure ASCII is
    // not UTF-8 by itself; ASCII ending in a cut sequence (a preview's end) is.
    static constexpr size_t kMalformedRatio = 64;
    static constexpr size_t kFewMalformed = 8;
    static constexpr size_t kFewRatio = 4;
    bool mostlyUtf8() const;
    // Whether malformed sequences among multi whole ones still read as UTF-8.
    static bool borne(size_t malformed, size_t multi);
};

// Decodes n bytes into dst (room for n + 1 units), NUL-terminated; returns the
// units written. A malformed sequence gives U+FFFD and the byte that broke it is
// read next; a sequence cut by a NUL or the end, or a NUL, ends the text (a cut
// sequence with a counted NUL unit). A kernel the processor lacks decodes as
// Scalar. tally, when given, receives what the decoding read.
int text(char16_t *dst, const unsigned char *s, size_t n, Kernel kernel, Tally *tally = nullptr);

// The tally of n bytes as text() would make it, but reading on past NUL bytes
// (a sequence cut by a NUL is neither whole nor malformed). With decideOnly it
// stops once mostlyUtf8 can no longer hold, whatever follows.
Tally scan(const unsigned char *s, size_t n, bool decideOnly);

} // namespace Utf8Decoder
