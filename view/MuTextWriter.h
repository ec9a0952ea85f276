#pragma once

// The writing of a text: UTF-16 units into the bytes of a file encoding, in one pass
// and in blocks of bounded size, stopping at the first character the encoding cannot
// hold. No widget and no shared state: it may run on any thread.

#include "hancode/MuHanCode.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>

// How a text is written.
struct TTextWriteFormat {
    // ttKs, ttKssm, ttJis, ttEucJp, ttUtf8, ttUnicode or ttUnicode_Big (ttAscii writes
    // as ttKs); any other is refused.
    TMuEncodeType encode = ttUtf8;
    // UTF-8 only: whether the bytes begin with EF BB BF. UTF-16 always has its mark
    // (FF FE or FE FF), the other encodings never have one.
    bool byteOrderMark = false;
    // Each LF is written as CR LF (an LF that follows a CR stays one).
    bool crlf = false;
};

// What an encode found. fits is false at the first character the encoding cannot hold
// (unfitIndex its offset in UTF-16 units, unfitChar its code point: a lone surrogate
// is itself), and for an encoding that cannot be written (unfitIndex -1). stopped: the
// stop flag was raised, or the sink refused a block.
struct TTextEncodeResult {
    bool fits = true;
    qint64 unfitIndex = -1;
    char32_t unfitChar = 0;
    bool stopped = false;
};

// The bytes are handed to the sink in blocks of at most about a megabyte; a sink that
// returns false ends the encode (stopped). Nothing from the first character that does
// not fit on reaches the sink. A null sink only checks. stop, when given, is looked
// at between blocks. A NUL unit is written as zero bytes.
using TTextSink = std::function<bool(const char *data, size_t size)>;
TTextEncodeResult MuTextWriter_Encode(std::u16string_view text, const TTextWriteFormat &format,
                                      const TTextSink &sink, const std::atomic_bool *stop = nullptr);

// Whether the writer can write the encoding.
bool MuTextWriter_Writable(TMuEncodeType encode);

// The bytes of the format's byte-order mark (empty when it has none).
std::string_view MuTextWriter_Mark(const TTextWriteFormat &format);
