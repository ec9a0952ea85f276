// Date, time and number texts: the input split at its first NUL unit into a stamp
// (or date or time text) and a mask, plus a time value and a width from its first
// bytes.
#include "core/MulibDate.h"
#include "fuzz/support/FuzzEnv.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int64_t number = 0;
    std::memcpy(&number, data, size < sizeof number ? size : sizeof number);
    const int width = int(int16_t(number & 0xFFFF));

    const QString input = FuzzEnv::utf16(data, size);
    const qsizetype cut = input.indexOf(QChar(0));
    const QString first = cut < 0 ? input : input.left(cut);
    const QString second = cut < 0 ? QString() : input.mid(cut + 1);

    StringToTime(first);
    ParseDate(first, second);
    ParseTime(first, second);
    int a = 0, b = 0, c = 0;
    DecodeDate(first, a, b, c);
    DecodeTime(first, a, b, c);
    ConvertComma(first, width);
    ConvertComma(number, width);
    ConvertComma64(number, -width);
    // strftime formats from outside text: the result is capped, never overrun.
    DecodeTime(number >> 16, second.left(64));
    return 0;
}
