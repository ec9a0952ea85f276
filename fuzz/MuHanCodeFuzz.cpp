// Every decoder of the code converter over the bytes, every encoder over the same
// bytes read as UTF-16, the in-place KS/Johab/Shift-JIS converters and the readings;
// every UTF-8 block step the processor runs is held to the careful loop's units and
// its count of whole and malformed sequences.
#include "fuzz/support/FuzzEnv.h"
#include "hancode/MuHanCode.h"
#include "hancode/Utf8Decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Decoder = std::unique_ptr<char16_t[]> (*)(int &, const char *, int);
using DecoderInto = char16_t *(*)(char16_t *, int &, const char *, int);
using Encoder = std::unique_ptr<char[]> (*)(int &, const char16_t *, int);

struct DecoderPair {
    Decoder allocating;
    DecoderInto into;
};

const DecoderPair decoders[] = {
    {HanEncode_KsToUnicode, HanEncode_KsToUnicode},     {HanEncode_KssmToUnicode, HanEncode_KssmToUnicode},
    {HanEncode_JisToUnicode, HanEncode_JisToUnicode},   {HanEncode_EucJpToUnicode, HanEncode_EucJpToUnicode},
    {HanEncode_UTF8ToUnicode, HanEncode_UTF8ToUnicode},
};

void decodeAll(const std::string &bytes)
{
    const int len = int(bytes.size());
    for (const DecoderPair &d : decoders) {
        int count = 0;
        std::unique_ptr<char16_t[]> out = d.allocating(count, bytes.data(), len);
        if (count < 0 || size_t(count) >= HanEncode_DecodeCapacity(len))
            __builtin_trap();
        d.allocating(count, bytes.c_str(), -1); // up to the NUL
        // Exactly the documented room: len + 1 units.
        std::vector<char16_t> dst(size_t(len) + 1);
        d.into(dst.data(), count, bytes.data(), len);
        if (count < 0 || count > len)
            __builtin_trap();
    }
}

// A line end never belongs to a two-byte code: decoding the text line by line
// gives what decoding it whole gives (without a NUL, which ends the input).
void linesDecodeAlike(const std::string &bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return;
    for (DecoderInto fn : {DecoderInto(HanEncode_KsToUnicode), DecoderInto(HanEncode_KssmToUnicode),
                           DecoderInto(HanEncode_JisToUnicode)}) {
        std::vector<char16_t> whole(bytes.size() + 1), piece(bytes.size() + 1);
        int count = 0;
        fn(whole.data(), count, bytes.data(), int(bytes.size()));
        std::u16string lines;
        for (size_t at = 0; at < bytes.size();) {
            const size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
            int n = 0;
            fn(piece.data(), n, bytes.data() + at, int(end - at));
            lines.append(piece.data(), size_t(n));
            at = end;
        }
        if (lines != std::u16string(whole.data(), size_t(count)))
            __builtin_trap();
    }
}

void utf8KernelsAgree(const std::string &bytes)
{
    using Utf8Decoder::Kernel;
    const size_t n = bytes.size();
    std::vector<unsigned char> in(bytes.begin(), bytes.end());
    std::vector<char16_t> scalar(n + 1), out(n + 1);
    Utf8Decoder::Tally want, got;
    const int units = Utf8Decoder::text(scalar.data(), in.data(), n, Kernel::Scalar, &want);
    const auto same = [](const Utf8Decoder::Tally &a, const Utf8Decoder::Tally &b) {
        return a.multi == b.multi && a.malformed == b.malformed && a.cut == b.cut;
    };
    for (Kernel kernel : {Kernel::Sse2, Kernel::Sse41, Kernel::Avx2}) {
        if (!Utf8Decoder::available(kernel))
            continue;
        const int count = Utf8Decoder::text(out.data(), in.data(), n, kernel, &got);
        if (count != units || !same(got, want) || !std::equal(out.begin(), out.begin() + count + 1, scalar.begin()))
            __builtin_trap();
    }
    // Without a NUL the scan that judges a text counts as the decoding does, and
    // stopping early never changes its verdict.
    if (bytes.find('\0') == std::string::npos) {
        if (!same(Utf8Decoder::scan(in.data(), n, false), want) ||
            Utf8Decoder::scan(in.data(), n, true).mostlyUtf8() != want.mostlyUtf8())
            __builtin_trap();
    }
}

void encodeAll(const std::u16string &units)
{
    const int len = int(units.size());
    for (Encoder encode : {Encoder(HanEncode_UnicodeToKs), Encoder(HanEncode_UnicodeToKssm),
                           Encoder(HanEncode_UnicodeToUTF8)}) {
        int count = 0;
        std::unique_ptr<char[]> out = encode(count, units.data(), len);
        encode(count, units.c_str(), -1);
    }
    std::vector<char> ks(HanEncode_KsEncodeCapacity(len));
    int n = 0;
    HanEncode_UnicodeToKs(ks.data(), n, units.data(), len);
    std::vector<char> utf8(HanEncode_UTF8EncodeCapacity(len));
    HanEncode_UnicodeToUTF8(utf8.data(), n, units.data(), len);

    std::u16string copy = units;
    HanEncode_HanjaToHan(copy.data());
    HanEncode_JapToHan(copy.data());
}

void convertInPlace(uint8_t selector, const std::string &bytes)
{
    const int type = (selector & 1) ? 3 : 2;
    std::string buf = bytes;
    buf.push_back('\0');
    HanEncode_Buf(type == 2 ? ttKs : ttKssm, type == 2 ? ttKssm : ttKs, buf.data(), int(bytes.size()));
    buf = bytes;
    HanEncode_JisToHan(type, buf.data(), int(buf.size()));
    buf = bytes;
    HanEncode_HanToJis(type, buf.data(), int(buf.size()));
    buf = bytes;
    HanEncode_JapToHan(buf.data(), type);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t selector = FuzzEnv::takeByte(data, size);
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    decodeAll(bytes);
    linesDecodeAlike(bytes);
    utf8KernelsAgree(bytes);
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    encodeAll(units);
    convertInPlace(selector, bytes);
    return 0;
}
