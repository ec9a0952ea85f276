#include "services/ImageFit.h"

#include <algorithm>
#include <cmath>

namespace {

// The truncated side: the product is taken in double precision, the way the single
// value was widened when the pictures were first placed.
int scaledSide(float scale, int side)
{
    const double exact = static_cast<double>(scale) * side;
    if (!(exact >= 1.0))
        return 1;
    return static_cast<int>(std::min(std::floor(exact), 2147483647.0));
}

} // namespace

float MuImageFitScale(QSize picture, const TMuImageBox &box)
{
    const int w = std::max(1, picture.width());
    const int h = std::max(1, picture.height());
    const float sx = static_cast<float>(static_cast<double>(box.width) / w);
    const float sy = static_cast<float>(static_cast<double>(box.height) / h);
    float s = 1e9f;
    if (s > 0 && s > sx)
        s = sx;
    if (s > 0 && s > sy)
        s = sy;
    return s;
}

QRect MuImageFit(QSize picture, const TMuImageBox &box)
{
    const float s = MuImageFitScale(picture, box);
    const int w = scaledSide(s, std::max(1, picture.width()));
    const int h = scaledSide(s, std::max(1, picture.height()));
    const int x = box.left + (box.width - w) / 2;
    int y = box.top + (box.height - h) / 2;
    if (!box.fullSize && box.viewRow <= 0 && box.left < box.viewWidth / 2)
        y = box.top;
    return QRect(x, y, w, h);
}
