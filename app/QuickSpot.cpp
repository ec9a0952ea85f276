/*
 * Draws the quick-menu icon. QuickSpot_Icon paints three grey bars on a magenta key colour, and
 * QuickSpot_Rect places the icon in the view's top right corner. QuickSpot_Paint rebuilds the icon
 * on each call, swaps the key colour for the view's background, and draws the result at the
 * opacity QuickSpot_Opacity derives from the background's distance to mid grey.
 */
#include "app/QuickSpot.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

constexpr int kIconSize = 32;
constexpr int kEdge = 10;
constexpr int kMinOpacity = 15;
// The squared distance of mid grey from black: 3 * 128^2.
constexpr int kMid = 3 * 128 * 128;

QColor colorOf(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

// Colours are 0x00BBGGRR, with red in the low byte, and s is the squared distance from black.
// Colours darker than mid grey divide by kMid/50 = 983 and lighter ones by kMid/5 = 9830. Black
// gives 49152/983 = 50, plus 15 = 65. White gives (195075 - 49152)/9830 = 14, plus 15 = 29.
int QuickSpot_Opacity(int32_t background)
{
    const auto v = static_cast<uint32_t>(background);
    const int r = int(v & 0xFF);
    const int g = int((v >> 8) & 0xFF);
    const int b = int((v >> 16) & 0xFF);
    const int s = r * r + g * g + b * b;
    if (s < kMid)
        return (kMid - s) / (kMid / 50) + kMinOpacity;
    return std::abs(kMid - s) / (kMid / 5) + kMinOpacity;
}

// An 800-pixel area and a 32×32 icon give left 758, a rect from (758,10) to (789,41).
QRect QuickSpot_Rect(int clientWidth, const QSize &icon)
{
    const int left = clientWidth - (icon.width() + kEdge);
    return QRect(QPoint(left, kEdge), QPoint(left + icon.width() - 1, icon.height() + kEdge - 1));
}

QPixmap QuickSpot_Icon()
{
    // Three bars on a magenta field, the field being the see-through colour.
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 96));
    for (int bar = 0; bar < 3; ++bar)
        painter.drawRoundedRect(QRect(5, 7 + bar * 7, 22, 4), 2, 2);
    painter.end();
    return QPixmap::fromImage(image);
}

void QuickSpot_Paint(QPainter &canvas, const QRect &spot, int32_t background)
{
    const QPixmap icon = QuickSpot_Icon();
    if (icon.isNull() || spot.isEmpty())
        return;
    QImage image = icon.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb key = image.pixel(0, 0);
    const QRgb back = colorOf(background).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = back;
        }
    }
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setOpacity(QuickSpot_Opacity(background) / 255.0);
    canvas.drawImage(spot, image);
    canvas.restore();
}
