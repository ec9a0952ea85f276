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

// Decodes n bytes into dst (room for n + 1 units), NUL-terminated; returns the
// units written. A stray byte gives a space; a cut sequence or a U+0000 ends the
// text with a counted NUL unit; a code point above U+10FFFF gives U+FFFD. A
// kernel the processor lacks decodes as Scalar. wellFormed, when given, tells
// whether the bytes are whole sequences with nothing else and were decoded to
// their end: lead bytes C0 to F7 each with its continuation bytes (overlong and
// too large values included, but for an overlong U+0000, which ends the text), no
// stray byte, no NUL and no sequence cut by the end.
int text(char16_t *dst, const unsigned char *s, size_t n, Kernel kernel, bool *wellFormed = nullptr);

} // namespace Utf8Decoder
