#pragma once

#include "view/MuViewText.h"

#include <QEvent>
#include <QPoint>

#include <memory>

// Helpers of the tests that drive a whole view.
namespace ViewTest {

// A borderless view of the given size measuring with the 16-dot bitmap cells: glyphs of
// 8 (narrow) and 16 pixels, rows of 16, margins of 3. No ruby or image data of an earlier
// test is left behind.
std::unique_ptr<TMuViewText> bitmapView(int width, int height);

// The centre of the narrow cell at a column of a screen row of such a view.
inline QPoint cell(int row, int col)
{
    return QPoint(3 + col * 8 + 4, 3 + row * 16 + 8);
}

// Sends a mouse event at p (viewport coordinates) to the view's viewport.
void sendMouse(TMuViewText &view, QEvent::Type type, Qt::MouseButton button, QPoint p,
               Qt::KeyboardModifiers mods, Qt::MouseButtons held);

} // namespace ViewTest
