#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QByteArray;

// The picture files the views show, decoded and kept.
//
// The last picture decoded stays with its path, file size and modification time, so
// that painting the same page again reads nothing; the last scaled copy stays too, by
// size and filter. A picture is decoded only when its size is known from its header
// and its decoded form (4 bytes a pixel) stays within the limit; a broken or truncated
// file gives no picture and an error text.
class TMuPictureCache {
public:
    static constexpr int64_t kDefaultLimit = int64_t(256) << 20;

    // The decoded picture of a file, or null with error saying why.
    const QImage &Load(const QString &path, QString &error);
    // The picture of path scaled to size by the resampling mode (ImageResampler.h),
    // or null with error saying why.
    const QImage &Scaled(const QString &path, QSize size, int mode, QString &error);
    // Forgets the kept pictures.
    void Clear();

    // Decoded size allowed, in bytes.
    int64_t Limit() const { return m_limit; }
    void SetLimit(int64_t bytes) { m_limit = bytes; }

    // Raised before every decode of a file (not for a kept picture).
    std::function<void(TMuPictureCache *sender, const QString &path)> OnDecode;

    // Decodes a picture file's bytes under limit; false with error when it is not a
    // whole picture of a known format or would need more than limit bytes.
    static bool Decode(const QByteArray &data, int64_t limit, QImage &picture, QString &error);
    // Whether JPEG data ends its first image's scans with an end marker; true for data
    // that is not JPEG. The JPEG reader fills a cut-off picture with grey and calls it
    // read, so a truncated page is caught here.
    static bool JpegComplete(const QByteArray &data);

private:
    struct FileStamp {
        QString path;
        int64_t size = -1;
        QDateTime modified;
        bool operator==(const FileStamp &) const = default;
    };

    int64_t m_limit = kDefaultLimit;
    FileStamp m_stamp;
    QImage m_picture;
    QString m_error;
    QImage m_scaled;
    QSize m_scaledSize;
    int m_scaledMode = -1;
    QImage m_none;
};
