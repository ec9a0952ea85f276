// The file panel's text helpers from arbitrary UTF-8: the open filter's extensions,
// path shortening and fitting at widths taken from the first byte, and icon cache keys.
#include "forms/Frame_FilePanel.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int width = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    (void)ExtensionFilterOf(text);
    const TTextWidth units = [](const QString &t) { return int(t.size()) * 3; };
    (void)ShortenPathText(text, width, units);
    (void)FitText(text, width, units, true);
    (void)FitText(text, width, units, false);
    (void)IconCacheKey(text, true, QString());
    (void)IconCacheKey(text, false, QString());
    (void)SizeText(int64_t(width) << 30);
    return 0;
}
