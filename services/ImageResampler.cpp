#include "services/ImageResampler.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// The filters read premultiplied ARGB32 as bytes B, G, R, A.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

constexpr int kLanczosA = 3;
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double lanczos(double x)
{
    if (x == 0.0)
        return 1.0;
    if (x <= -kLanczosA || x >= kLanczosA)
        return 0.0;
    const double px = std::numbers::pi * x;
    return kLanczosA * std::sin(px) * std::sin(px / kLanczosA) / (px * px);
}

// The source pixels and fixed-point weights behind every output pixel of one axis.
struct Taps {
    int count = 0;                // taps per output pixel
    std::vector<int> first;       // first source index of each output pixel
    std::vector<int32_t> weights; // count per output pixel, summing to kWeightOne
};

Taps makeTaps(int from, int to)
{
    const double scale = static_cast<double>(to) / from;
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = kLanczosA * stretch;
    Taps taps;
    taps.count = std::min(from, static_cast<int>(std::ceil(support)) * 2 + 1);
    taps.first.resize(to);
    taps.weights.assign(static_cast<size_t>(to) * taps.count, 0);
    std::vector<double> raw(taps.count);
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) / scale;
        int start = static_cast<int>(std::floor(centre - support + 0.5));
        start = std::clamp(start, 0, from - taps.count);
        double sum = 0;
        for (int k = 0; k < taps.count; ++k) {
            raw[k] = lanczos((start + k + 0.5 - centre) / stretch);
            sum += raw[k];
        }
        if (sum == 0)
            sum = 1;
        int32_t *w = &taps.weights[static_cast<size_t>(i) * taps.count];
        int32_t total = 0;
        int peak = 0;
        for (int k = 0; k < taps.count; ++k) {
            w[k] = static_cast<int32_t>(std::lround(raw[k] / sum * kWeightOne));
            total += w[k];
            if (w[k] > w[peak])
                peak = k;
        }
        // The rounding leftover goes to the largest tap: a flat picture stays flat.
        w[peak] += kWeightOne - total;
        taps.first[i] = start;
    }
    return taps;
}

uchar clampByte(int32_t sum, int high)
{
    const int32_t v = (sum + kWeightOne / 2) >> kWeightBits;
    return static_cast<uchar>(std::clamp(v, 0, high));
}

// A filtered pixel (B, G, R, A sums in memory order), clamped so that no colour
// exceeds alpha.
void storePixel(const int32_t *sum, uchar *q)
{
    q[3] = clampByte(sum[3], 255);
    q[0] = clampByte(sum[0], q[3]);
    q[1] = clampByte(sum[1], q[3]);
    q[2] = clampByte(sum[2], q[3]);
}

// Along the rows: every row of src (premultiplied ARGB32) filtered into dst's row.
void filterRows(const QImage &src, QImage &dst, const Taps &taps)
{
    const int to = dst.width();
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.constScanLine(y);
        uchar *out = dst.scanLine(y);
        for (int i = 0; i < to; ++i) {
            const int32_t *w = &taps.weights[static_cast<size_t>(i) * taps.count];
            const uchar *p = in + 4 * taps.first[i];
            int32_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < taps.count; ++k, p += 4)
                for (int c = 0; c < 4; ++c)
                    sum[c] += w[k] * p[c];
            storePixel(sum, out + 4 * i);
        }
    }
}

// Down the columns, a whole output row at a time so that the source is read row by row.
void filterColumns(const QImage &src, QImage &dst, const Taps &taps)
{
    const int bytes = 4 * src.width();
    std::vector<int32_t> sum(bytes);
    for (int i = 0; i < dst.height(); ++i) {
        std::fill(sum.begin(), sum.end(), 0);
        const int32_t *w = &taps.weights[static_cast<size_t>(i) * taps.count];
        for (int k = 0; k < taps.count; ++k) {
            const uchar *in = src.constScanLine(taps.first[i] + k);
            const int32_t weight = w[k];
            for (int x = 0; x < bytes; ++x)
                sum[x] += weight * in[x];
        }
        uchar *out = dst.scanLine(i);
        for (int x = 0; x < bytes; x += 4)
            storePixel(&sum[x], out + x);
    }
}

} // namespace

QString MuResamplerName(int mode)
{
    switch (mode) {
    case rmSmooth:
        return QStringLiteral("TLinearResampler");
    case rmNearest:
        return QStringLiteral("TNearestResampler");
    case rmDraft:
        return QStringLiteral("TDraftResampler");
    case rmLanczos:
        return QStringLiteral("TKernelResampler");
    default:
        return {};
    }
}

QImage MuHalveImage(const QImage &picture)
{
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = std::max(1, src.width() / 2);
    const int h = std::max(1, src.height() / 2);
    QImage dst(w, h, QImage::Format_ARGB32_Premultiplied);
    if (dst.isNull())
        return {};
    const int sx1 = src.width() > 1 ? 1 : 0;
    const int sy1 = src.height() > 1 ? 1 : 0;
    for (int y = 0; y < h; ++y) {
        const uchar *row0 = src.constScanLine(2 * y);
        const uchar *row1 = src.constScanLine(2 * y + sy1);
        uchar *out = dst.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *a = row0 + 8 * x;
            const uchar *b = row1 + 8 * x;
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = static_cast<uchar>((a[c] + a[4 * sx1 + c] + b[c] + b[4 * sx1 + c] + 2) / 4);
        }
    }
    return dst;
}

QImage MuLanczosScale(const QImage &picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();
    const int dw = size.width();
    const int dh = size.height();
    // Columns first: that pass runs along whole rows and vectorises, so it takes the
    // larger picture; the middle picture is sw x dh.
    QImage middle(sw, dh, QImage::Format_ARGB32_Premultiplied);
    QImage dst(dw, dh, QImage::Format_ARGB32_Premultiplied);
    if (middle.isNull() || dst.isNull())
        return {};
    filterColumns(src, middle, makeTaps(sh, dh));
    filterRows(middle, dst, makeTaps(sw, dw));
    return dst;
}

QImage MuResampleImage(const QImage &picture, QSize size, int mode)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    switch (mode) {
    case rmNearest:
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    case rmDraft: {
        QImage draft = picture;
        while (draft.width() >= 2 * size.width() && draft.height() >= 2 * size.height())
            draft = MuHalveImage(draft);
        if (draft.size() == size)
            return draft;
        return draft.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    case rmLanczos:
        return MuLanczosScale(picture, size);
    default:
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}
