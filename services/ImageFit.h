#pragma once

#include <QRect>
#include <QSize>

// Where a picture goes in the place a view reserved for it.
//
// The picture is scaled to fit the place, up or down, keeping its proportions, and
// centred in it. The scale is a single-precision value, and the drawn size is
// truncated from it, so that a picture in a place of the same proportions can come
// out one pixel short (a 1000 x 1000 picture in a 700 x 700 place is drawn 699 x 699):
// images stored beside documents were placed this way, and a page keeps its look.
struct TMuImageBox {
    int left = 0; // top-left corner of the place
    int top = 0;
    int width = 0; // size of the place
    int height = 0;
    int viewRow = 0;       // display row of the image mark
    bool fullSize = false; // the picture is the whole document
    int viewWidth = 0;     // the view's client width
};

// The scale: the smaller of width / picture width and height / picture height, each
// rounded to single precision (a picture side below 1 counts as 1).
float MuImageFitScale(QSize picture, const TMuImageBox &box);

// The rectangle the picture is drawn into: at least 1 x 1, centred in the place (halves
// truncated toward zero); a picture inside text (not full size) whose mark is on row 0 or
// above and whose place starts in the left half of the view keeps to the place's top.
QRect MuImageFit(QSize picture, const TMuImageBox &box);
