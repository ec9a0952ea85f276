#pragma once

#include "view/MuViewText.h"

#include <QEvent>
#include <QPoint>

#include <gtest/gtest.h>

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

// Expects the view's decode, layout and render counts to be want's; when names the
// moment in a failure.
inline void expectCounts(const TMuViewText &view, const TMuViewCounts &want, const char *when)
{
    const TMuViewCounts &got = view.Counts();
    EXPECT_EQ(got.decodes, want.decodes) << when;
    EXPECT_EQ(got.layouts, want.layouts) << when;
    EXPECT_EQ(got.renders, want.renders) << when;
}

} // namespace ViewTest
