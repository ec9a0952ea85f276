// Encoding detection and the whole decoding pipeline of the text model: the bytes
// as a document's raw bytes, decoded with a chosen or detected encoding, then
// converted as HTML, with ruby notation, quote and width replacement and indent as
// the option bits ask, and zero padding after the bytes changes no verdict but
// UTF-8's; and the same decoding in small blocks, which must give the
// text, the encoding and the count of bytes it could not keep of the single pass.
#include "fuzz/support/FuzzEnv.h"
#include "hancode/EncodingDetect.h"
#include "view/MuTextModel.h"

#include <string>

namespace {

const TMuEncodeType encodings[] = {ttAuto,  ttKs,   ttKssm,    ttAscii,       ttJis,
                                   ttEucJp, ttUtf8, ttUnicode, ttUnicode_Big, ttMix};

TEncodingFound verdict(std::string bytes, uint8_t flags)
{
    const int len = int(bytes.size());
    bytes.append(4, '\0');
    return EncodingDetect::encodingOf(bytes.data(), len, flags & 1, flags & 2);
}

void detect(uint8_t flags, const std::string &bytes)
{
    const TEncodingFound found = verdict(bytes, flags);
    if (found.markLength < 0 || found.markLength > int(bytes.size()))
        __builtin_trap();
    // Zero padding after the bytes changes no verdict but UTF-8's, whose bytes judged
    // depend on the length.
    const TEncodingFound padded = verdict(bytes + std::string(1 + flags % 97, '\0'), flags);
    if (padded != found && found.encode != ttUtf8 && padded.encode != ttUtf8)
        __builtin_trap();
    EncodingDetect::utf16Of(bytes.data(), int(bytes.size()));
    EncodingDetect::codePageOf(bytes.data(), int(bytes.size()), flags & 2);
    EncodingDetect::codePageOf(bytes.c_str(), -1, flags & 4);
}

void options(TMuTextModel &model, uint8_t encodingByte, uint8_t options)
{
    model.Options.IgnoreNULL = options & 1;
    model.Options.ViewHtml = options & 2;
    model.Options.ReplaceQuot = options & 4;
    model.Options.ReplaceWideChar = options & 8;
    model.Options.Indent = options & 16;
    model.Options.TrimLine = options & 32;
    model.Options.RubyUse = options & 64;
    model.Options.ImageUse = options & 128;
    model.Options.IndentSize = encodingByte >> 4;
    model.EncodeType = encodings[(encodingByte & 15) % std::size(encodings)];
}

void decode(uint8_t encodingByte, uint8_t bits, const std::string &bytes)
{
    TMuTextModel model;
    options(model, encodingByte, bits);
    model.SetRawData(bytes.data(), int(bytes.size()));
    if (model.Text_Indent()) {
        const int len = model.GetTextSize();
        if (len < 0 || !model.GetTextData())
            __builtin_trap();
        const QString text = model.GetText();
        if (text.size() > len)
            __builtin_trap();
    }
    // The process-wide ruby and image tables would otherwise grow from input to input.
    model.ClearMarks(true);
}

void blocksDecodeAlike(uint8_t encodingByte, uint8_t bits, uint8_t block, const std::string &bytes)
{
    TMuTextModel whole, parts;
    options(whole, encodingByte, bits);
    options(parts, encodingByte, bits);
    parts.SetDecodeBlock(1 + block % 32);
    whole.ClearMarks(true);
    whole.SetRawData(bytes.data(), int(bytes.size()));
    whole.Text_Indent();
    const QString text = whole.GetText();
    parts.ClearMarks(true);
    parts.SetRawData(bytes.data(), int(bytes.size()));
    parts.Text_Indent();
    if (parts.GetText() != text || parts.EncodeType != whole.EncodeType)
        __builtin_trap();
    // The bytes the reading could not keep are the same whatever the blocks.
    if (parts.ReadLoss().bytes != whole.ReadLoss().bytes ||
        parts.ReadLoss().firstOffset != whole.ReadLoss().firstOffset)
        __builtin_trap();
    parts.ClearMarks(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t encodingByte = FuzzEnv::takeByte(data, size);
    const uint8_t options = FuzzEnv::takeByte(data, size);
    const uint8_t block = FuzzEnv::takeByte(data, size);
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    detect(options, bytes);
    decode(encodingByte, options, bytes);
    blocksDecodeAlike(encodingByte, options, block, bytes);
    return 0;
}
