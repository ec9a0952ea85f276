#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The filters that scale a picture to the size it is drawn at, by mode:
//   0 smooth   Qt's smooth transform (bilinear, averaging when shrinking)
//   1 nearest  Qt's fast transform
//   2 draft    halved by 2 x 2 averages while still twice the size or more, then smooth
//   3 Lanczos  our own separable Lanczos filter (a = 3)
enum TMuResampleMode : int { rmSmooth = 0, rmNearest = 1, rmDraft = 2, rmLanczos = 3 };
constexpr int kResampleModeCount = 4;

// The name a mode is logged under ("TLinearResampler", "TNearestResampler",
// "TDraftResampler", "TKernelResampler"); empty outside 0..3.
QString MuResamplerName(int mode);

// The picture scaled to size by the mode's filter; a mode outside 0..3 scales
// smoothly. A null picture or an empty size gives a null picture.
QImage MuResampleImage(const QImage &picture, QSize size, int mode);

// Halves the picture (each side rounded down, at least 1) by averaging 2 x 2 blocks.
QImage MuHalveImage(const QImage &picture);

// Lanczos (a = 3) resampling, first down the columns then along the rows; when
// shrinking, the kernel is widened by the scale so that every source pixel counts.
// Works on premultiplied ARGB32 and answers it; values are clamped to their range
// (a colour never above its alpha).
QImage MuLanczosScale(const QImage &picture, QSize size);
