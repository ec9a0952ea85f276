// Fuzzes the decoding of a picture file's bytes: the JPEG end check and the decode
// under a size limit (16 MiB here, so that a header claiming a huge picture is refused
// rather than allocated).
//
// The decoders are Qt's, built without coverage marks, so the fuzzer cannot see how far
// an input got into them. What each decode gave (the file kind, refused or the pixel
// format it produced, animated or not, the size class) is counted in libFuzzer's extra
// counters: inputs that reach a new kind of outcome are kept, and the seeds of real
// PNG, JPEG, GIF and BMP files are the starting points.
#include "services/PictureCache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::array<const char *, 6> kKinds = {"png", "jpeg", "gif", "bmp", "ico", "ppm"};
constexpr int kKindSlots = int(kKinds.size()) + 1;   // the last: any other kind or none
constexpr int kOutcomes = QImage::NImageFormats + 1; // 0: refused

// Outcome slots: kind x outcome, then kind x animated, then kind x size class.
constexpr int kAnimationBase = kKindSlots * kOutcomes;
constexpr int kSizeBase = kAnimationBase + kKindSlots * 2;
constexpr int kSizeClasses = 8;

__attribute__((section("__libfuzzer_extra_counters")))
uint8_t g_outcomes[kSizeBase + kKindSlots * kSizeClasses];

int kindOf(const QByteArray &format)
{
    for (int i = 0; i < int(kKinds.size()); ++i) {
        if (format == kKinds[size_t(i)])
            return i;
    }
    return int(kKinds.size());
}

void count(int slot)
{
    if (slot >= 0 && slot < int(sizeof g_outcomes))
        ++g_outcomes[slot];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (size_t(1) << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMuPictureCache::JpegComplete(bytes);
    QImage picture;
    QString error;
    const bool decoded = TMuPictureCache::Decode(bytes, int64_t(16) << 20, picture, error);
    if (decoded && picture.isNull())
        __builtin_trap();

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    const int kind = kindOf(reader.format());
    count(kind * kOutcomes + (decoded ? int(picture.format()) + 1 : 0));
    if (decoded) {
        count(kAnimationBase + kind * 2 + (reader.supportsAnimation() && reader.imageCount() > 1 ? 1 : 0));
        const int longer = std::max(picture.width(), picture.height());
        count(kSizeBase + kind * kSizeClasses +
              std::min(int(std::bit_width(unsigned(longer))) / 2, kSizeClasses - 1));
    }
    return 0;
}
