// The writing of texts. A text encoded in each writable encoding reads back as itself
// whenever the encode says it fits, and a text that does not fit is written up to the
// character named and no further. A document read from a file without losing a byte,
// saved unedited in place by the order every save builds (its encoding, mark and line
// ends, kept or chosen by their type), is its file again byte for byte; appended onto
// an empty file it is that file again, and appended onto the file itself it follows it
// without a second mark.
#include "fuzz/support/FuzzEnv.h"
#include "hancode/MuHanCode.h"
#include "view/MuSaveOrder.h"
#include "view/MuTextModel.h"
#include "view/MuTextWriter.h"

#include <QFile>

#include <iterator>
#include <optional>
#include <string>

namespace {

const TMuEncodeType writable[] = {ttKs, ttKssm, ttJis, ttEucJp, ttUtf8, ttUnicode, ttUnicode_Big};

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::string encoded(std::u16string_view text, const TTextWriteFormat &format, TTextEncodeResult &result)
{
    std::string out;
    result = MuTextWriter_Encode(text, format, [&](const char *data, size_t size) {
        out.append(data, size);
        return true;
    });
    return out;
}

// The units the encoding's decoder reads from bytes (after the mark), up to a NUL.
std::u16string decoded(TMuEncodeType type, const std::string &bytes)
{
    if (type == ttUnicode || type == ttUnicode_Big) {
        std::u16string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
            const char16_t u = type == ttUnicode ? char16_t(b << 8 | a) : char16_t(a << 8 | b);
            if (u == 0)
                break;
            out += u;
        }
        return out;
    }
    int n = 0;
    const int len = int(bytes.size());
    const auto units = type == ttKs      ? HanEncode_KsToUnicode(n, bytes.data(), len)
                       : type == ttKssm  ? HanEncode_KssmToUnicode(n, bytes.data(), len)
                       : type == ttJis   ? HanEncode_JisToUnicode(n, bytes.data(), len)
                       : type == ttEucJp ? HanEncode_EucJpToUnicode(n, bytes.data(), len)
                                         : HanEncode_UTF8ToUnicode(n, bytes.data() + 3, len - 3);
    return std::u16string(units.get(), size_t(n));
}

std::u16string untilNul(std::u16string_view text)
{
    return std::u16string(text.substr(0, std::min(text.find(u'\0'), text.size())));
}

std::u16string withCrlf(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

void roundTrip(TMuEncodeType type, bool crlf, std::u16string_view text)
{
    const TTextWriteFormat format{type, true, crlf};
    TTextEncodeResult result;
    const std::string bytes = encoded(text, format, result);
    require(!result.stopped);
    if (!result.fits) {
        // The text before the character named fits, and the sink got no byte past it.
        require(result.unfitIndex >= 0 && size_t(result.unfitIndex) < text.size());
        TTextEncodeResult prefix;
        const std::string before = encoded(text.substr(0, size_t(result.unfitIndex)), format, prefix);
        require(prefix.fits && before.compare(0, bytes.size(), bytes) == 0);
        return;
    }
    require(MuTextWriter_Encode(text, format, nullptr).fits);
    require(decoded(type, bytes) == untilNul(crlf ? withCrlf(text) : std::u16string(text)));
}

// Whether the document's text is the file's bytes read whole: nothing lost, nothing
// left after a zero byte (unit), none of the zeros a decoder stops at.
bool readWhole(const TMuTextModel &model, TMuEncodeType type, const std::string &bytes)
{
    if (model.ReadLoss().bytes != 0 || model.EndsAtNul() || model.GetTextSize() <= 0)
        return false;
    if (type != ttUnicode && type != ttUnicode_Big)
        return bytes.find('\0') == std::string::npos;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return false;
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The document's whole text written as every save builds its order (ttKeep: back as it
// was read).
bool save(const TMuTextModel &model, const QString &path, TMuEncodeType encode, bool append,
          qsizetype *markSize = nullptr)
{
    TSaveChoice choice;
    choice.fileName = path;
    choice.encode = encode;
    choice.append = append;
    const std::optional<TSaveOrder> order =
        MuSaveOrder_Build(model.SaveSource(), choice, model.SaveText(TSavePiece::Document));
    if (order && markSize)
        *markSize = qsizetype(MuTextWriter_Mark(order->format).size());
    return order && MuTextWriter_Save(*order).written;
}

void saveInPlace(TMuEncodeType type, const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    FuzzEnv::ensureCoreApplication();
    const QString path = FuzzEnv::writeInput(QStringLiteral("doc.txt"), data, size);
    if (path.isEmpty())
        return;
    TMuTextModel model;
    model.Options.RubyUse = false;
    int pos = 0;
    if (!model.LoadFromFile(TDocAddress::parse(path), type, pos, -1) || !readWhole(model, type, bytes))
        return;
    qsizetype markSize = 0;
    require(save(model, path, ttKeep, false, &markSize));
    const QByteArray back = readAll(path);
    // UTF-16 read without its mark is written with one.
    const bool marked = model.ReadWithMark() || (type != ttUnicode && type != ttUnicode_Big);
    const QByteArray mark = type == ttUnicode ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    require(back == (marked ? QByteArray() : mark) + QByteArray(bytes.data(), qsizetype(bytes.size())));

    const QString empty = FuzzEnv::writeInput(QStringLiteral("empty.txt"), data, 0);
    // Its own encoding chosen for its own file (Save As onto it) writes it as read too.
    require(save(model, path, type, false));
    require(readAll(path) == back);

    require(!empty.isEmpty() && save(model, empty, ttKeep, true));
    require(readAll(empty) == back);
    // The model's own SaveToFile builds the same order.
    require(model.SaveToFile(path, ttKeep, nullptr, -1, true));
    require(readAll(path) == back + back.mid(markSize));
    model.ClearMarks(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t choice = FuzzEnv::takeByte(data, size);
    const TMuEncodeType type = writable[(choice & 15) % std::size(writable)];
    const QString text = FuzzEnv::utf16(data, size);
    roundTrip(type, choice & 16, std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                                     size_t(text.size())));
    saveInPlace(type, data, size);
    return 0;
}
