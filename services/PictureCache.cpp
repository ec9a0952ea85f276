/*
 * Loads picture files for the views and keeps the last decoded picture and its last scaled copy.
 * Load compares the file's path, size and modification time with those of the kept picture and
 * decodes again only when they differ. Scaled builds on Load and resamples only when the size or
 * mode asked for changes. Decode enforces the memory limit on the header's size, on the reader's
 * allocation and on the result, and rejects cut-off JPEG data with JpegComplete. The references
 * returned stay valid only until the next Load, Scaled or Clear.
 */
#include "services/PictureCache.h"

#include "services/ImageResampler.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <climits>

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// Bytes a decoded picture takes at 4 bytes a pixel, in 64 bits so that large sizes cannot
// overflow; 10000 x 10000 gives 400,000,000.
int64_t decodedBytes(QSize size)
{
    return int64_t(size.width()) * size.height() * 4;
}

} // namespace

bool TMuPictureCache::JpegComplete(const QByteArray &data)
{
    const auto at = [&data](qsizetype i) { return static_cast<uchar>(data[i]); };
    const qsizetype n = data.size();
    // Data without the JPEG start marker is not judged here and passes.
    if (n < 2 || at(0) != 0xFF || at(1) != 0xD8)
        return true;
    // Walk the segments up to the first scan; segments before it (an Exif thumbnail
    // among them) may hold end markers of their own.
    qsizetype i = 2;
    while (i + 1 < n) {
        if (at(i) != 0xFF) {
            ++i; // stray bytes between segments, as the reader tolerates them
            continue;
        }
        const uchar marker = at(i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return false;
        // These markers stand alone, with no length field after them, so only their two bytes are
        // skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // A marker whose length field is cut off means the file was truncated.
        if (i + 3 >= n)
            return false;
        const int length = (at(i + 2) << 8) | at(i + 3);
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker, hence 2 + length: a segment with
        // length 16 at i = 2 moves i to 20.
        i += 2 + length;
        if (marker == 0xDA)
            // Inside the scans a 0xFF byte is always followed by 0 or a marker, so
            // the end marker cannot be taken from the coded data.
            return data.indexOf(QByteArrayView("\xFF\xD9", 2), i) >= 0;
    }
    // The data ended before any scan or end marker was reached.
    return false;
}

bool TMuPictureCache::Decode(const QByteArray &data, int64_t limit, QImage &picture, QString &error)
{
    picture = QImage();
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    // Reads only the header; an invalid size means the format does not state it up front, and the
    // check is left to the allocation limit and the check after decoding.
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.isEmpty()) {
            error = QStringLiteral("empty picture");
            return false;
        }
        if (decodedBytes(size) > limit) {
            error = QStringLiteral("picture too large: %1 x %2 needs %3 MiB, more than %4 MiB")
                        .arg(size.width())
                        .arg(size.height())
                        .arg((decodedBytes(size) + kMiB - 1) / kMiB)
                        .arg(limit / kMiB);
            return false;
        }
    }
    // A format that does not tell its size first is still held to the limit by the reader.
    reader.setAllocationLimit(static_cast<int>(std::min<int64_t>((limit + kMiB - 1) / kMiB, INT_MAX)));
    if (!JpegComplete(data)) {
        error = QStringLiteral("truncated JPEG picture");
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        error = reader.errorString();
        return false;
    }
    // Checked again on the decoded result, since the header's size may have been unknown or may
    // differ from it.
    if (decodedBytes(image.size()) > limit) {
        error = QStringLiteral("picture too large: %1 x %2").arg(image.width()).arg(image.height());
        return false;
    }
    picture = std::move(image);
    error.clear();
    return true;
}

const QImage &TMuPictureCache::Load(const QString &path, QString &error)
{
    const QFileInfo info(path);
    FileStamp stamp{path, info.exists() ? info.size() : -1, info.lastModified()};
    // An empty kept path, as after Clear or at the start, always forces a read.
    if (!(stamp == m_stamp) || m_stamp.path.isEmpty()) {
        m_stamp = stamp;
        m_picture = QImage();
        m_scaled = QImage();
        // Resetting the kept scaled copy here makes Scaled resample for the new picture.
        m_scaledMode = -1;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = file.errorString();
        } else if (file.size() > m_limit) {
            m_error = QStringLiteral("picture file too large: %1 bytes").arg(file.size());
        } else {
            if (OnDecode)
                OnDecode(this, path);
            Decode(file.readAll(), m_limit, m_picture, m_error);
        }
    }
    // A failure is kept with its stamp, so the same unchanged file is not read again and returns
    // the same error.
    error = m_error;
    return m_picture;
}

const QImage &TMuPictureCache::Scaled(const QString &path, QSize size, int mode, QString &error)
{
    const QImage &picture = Load(path, error);
    // m_none is a null image that lives in the cache, so a failure can still be returned by
    // reference.
    if (picture.isNull())
        return m_none;
    if (size.isEmpty() || decodedBytes(size) > m_limit) {
        error = QStringLiteral("scaled picture too large: %1 x %2").arg(size.width()).arg(size.height());
        return m_none;
    }
    if (m_scaled.isNull() || m_scaledSize != size || m_scaledMode != mode) {
        // An unchanged size shares the decoded picture instead of resampling.
        m_scaled = picture.size() == size ? picture : MuResampleImage(picture, size, mode);
        m_scaledSize = size;
        m_scaledMode = mode;
    }
    // A failed resample leaves m_scaled null, so the next call with the same size and mode tries
    // again.
    if (m_scaled.isNull())
        error = QStringLiteral("no memory for a %1 x %2 copy").arg(size.width()).arg(size.height());
    return m_scaled;
}

void TMuPictureCache::Clear()
{
    m_stamp = FileStamp();
    m_picture = QImage();
    m_error.clear();
    m_scaled = QImage();
    m_scaledMode = -1;
}
