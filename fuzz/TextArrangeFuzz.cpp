// Paragraph re-flow over arbitrary text: the input bytes after the first are UTF-16LE
// units; the first byte picks the quote check and the tolerance.
#include "core/TextArrange.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
    const bool quoteCheck = options & 1;
    const int tolerance = int(options >> 1) - 8;
    TextArrange_Paragraph(text, quoteCheck);
    TextArrange_FixedWidth(text, quoteCheck, tolerance);
    TextArrange_InsertLine(text);
    return 0;
}
