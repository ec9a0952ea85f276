// Re-flow over arbitrary text, the job's one-read walk against the plain walks: the
// input bytes after the first are UTF-16LE units; the first byte picks the quote check,
// the blank of a join, the tolerance and the block size. A difference aborts.
#include "core/TextArrange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void expectSame(const std::optional<QString> &fast, const QString &simple)
{
    if (!fast || *fast != simple)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
    const bool quoteCheck = options & 1;
    const int tolerance = int(options >> 1) - 8;
    const qsizetype block = 1 + (options >> 4);
    const auto goOn = [](int) { return true; };

    TTextArrangeOptions way;
    way.quoteCheck = quoteCheck;
    expectSame(TextArrange_RunAsking(text, way, goOn, block), TextArrange_Paragraph(text, quoteCheck));
    way.mode = TTextArrangeMode::FixedWidth;
    way.joinWithBlank = quoteCheck;
    way.tolerance = tolerance;
    expectSame(TextArrange_RunAsking(text, way, goOn, block),
               TextArrange_FixedWidth(text, quoteCheck, tolerance));
    way.mode = TTextArrangeMode::InsertLine;
    expectSame(TextArrange_RunAsking(text, way, goOn, block), TextArrange_InsertLine(text));
    return 0;
}
