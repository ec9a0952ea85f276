#pragma once

// The quick-menu hot spot: a small menu icon in the top right corner of every
// document view, blended into the view's background so that it stays faint on any
// colour. A release of the mouse on it opens the quick menu (app/KeyActions).

#include <QPixmap>
#include <QRect>
#include <QSize>

#include <cstdint>

class QPainter;

// The opacity (0..255) the icon is blended with over a background colour
// (0x00BBGGRR): faint near mid grey, stronger towards black and white. Black gives
// 65, white 29, mid grey (128, 128, 128) 15.
int QuickSpot_Opacity(int32_t background);

// Where the icon stands in a view whose client area is clientWidth pixels wide:
// 10 pixels from the top and right edges (right and bottom inclusive).
QRect QuickSpot_Rect(int clientWidth, const QSize &icon);

// The 32-pixel icon; its top-left pixel's colour is the see-through colour.
QPixmap QuickSpot_Icon();

// Draws the icon into spot over the background: the see-through colour becomes the
// background, the rest is blended with QuickSpot_Opacity.
void QuickSpot_Paint(QPainter &canvas, const QRect &spot, int32_t background);
