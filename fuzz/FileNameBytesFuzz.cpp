// File names from raw bytes: every input goes back to the same bytes, and text
// (valid UTF-8) decodes as Qt decodes it.
#include "core/FileNameBytes.h"
#include "fuzz/support/FuzzEnv.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = FileNameBytes::decode(bytes);
    if (FileNameBytes::encode(name) != bytes)
        std::abort();
    if (FileNameBytes::isText(name) && name != QString::fromUtf8(bytes))
        std::abort();
    FileNameBytes::shown(name);
    return 0;
}
