#pragma once

// The encoding of a text told from its bytes, for a text that does not say it: a
// byte-order mark; UTF-8 when its multi-byte sequences are whole but for a rare
// malformed one; UTF-16 when zero bytes stand at every other place; else CP949, Johab
// or Shift-JIS by which of them has the most pairs among its common characters.
//
// Every answer is a function of the bytes alone: the load, the reading of a line of a
// mixed text, a save that appends to a file and the cut of a file name ask here, so
// that they all read a text alike. The functions only read, never past len (but
// where len < 0 says "up to the first zero byte"), and hold no state but the tables,
// made once on first use and safe to share between threads.

#include "hancode/MuHanCode.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the bytes were found to be: the encoding, and the length of the byte-order
// mark they start with (0 when the encoding was found without one).
struct TEncodingFound {
    TMuEncodeType encode = ttAuto;
    int markLength = 0;
    bool operator==(const TEncodingFound &) const = default;
};

namespace EncodingDetect {

// The encoding of len bytes: never ttAuto, but for null data ({ttAuto, 0}). With
// unicodeToo the UTF-8 and UTF-16 tests come first, else the answer is one of
// codePageOf's; mix asks whether lines of more than one code page are common (ttMix).
// UTF-8 is a text whose multi-byte sequences are whole but for a rare malformed one
// (Utf8Decoder::Tally::mostlyUtf8), judged on its first 256 KB up to a line end (the
// bytes of a large text's first page) when they hold a byte from 0x80, else on the
// whole; a sequence cut by len is borne, and decoding ends before it.
TEncodingFound encodingOf(const char *data, int len, bool unicodeToo, bool mix);

// UTF-16 by the first 1,024 bytes: a byte-order mark, or enough zero high (or low)
// bytes among the characters (zero bytes that only end the data are padding and do
// not count). None when the data does not look like UTF-16.
std::optional<TEncodingFound> utf16Of(const char *data, int len);

// The code page by the pairs of the first 102,400 bytes: CP949, Johab or Shift-JIS
// (ttMix with mix when more than one kind is common; ttUnicode for a zero byte among
// the first 10 that is not part of the zero bytes ending the data). len < 0 means up
// to the first zero byte.
TMuEncodeType codePageOf(const char *data, int len, bool mix);

// The byte-order mark at the start of data: 3 for UTF-8, 2 for UTF-16, else 0.
int markLength(const char *data, int len);
// Whether the mark at data is the one a save in type writes.
bool isMarkOf(TMuEncodeType type, const char *data);

// The common characters codePageOf counts: the same 1,231 characters, in CP949 and
// in Johab, sorted.
const std::vector<uint16_t> &commonCodesKs();
const std::vector<uint16_t> &commonCodesKssm();

} // namespace EncodingDetect
