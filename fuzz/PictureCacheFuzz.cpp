// Fuzzes the decoding of a picture file's bytes: the JPEG end check and the decode
// under a size limit (16 MiB here, so that a header claiming a huge picture is refused
// rather than allocated).
#include "services/PictureCache.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (size_t(1) << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMuPictureCache::JpegComplete(bytes);
    QImage picture;
    QString error;
    if (TMuPictureCache::Decode(bytes, int64_t(16) << 20, picture, error) && picture.isNull())
        __builtin_trap();
    return 0;
}
