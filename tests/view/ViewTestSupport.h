#pragma once

#include "view/MuViewText.h"

#include <QEvent>
#include <QPoint>

#include <gtest/gtest.h>

#include <functional>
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

// A view client made of handlers that a test sets one by one; one left empty answers
// as the default client does.
struct Client final : TMuViewClient {
    std::function<void(TMuViewText *, QPainter *, int, int, int, QRect *, const QString &, bool)> drawImage;
    std::function<void(TMuViewText *, QPainter *)> paintOver;
    std::function<void(TMuViewText *, const QString &, int &)> getPos;
    std::function<bool(TMuViewText *, const TMuGestureInfo &)> gesture;
    std::function<void(TMuViewText *, int &, Qt::KeyboardModifiers)> keyDown;
    std::function<void(TMuViewText *, int &, Qt::KeyboardModifiers)> keyUp;
    std::function<void(TMuViewText *, QChar &)> keyPress;
    std::function<bool(TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> mouseDown;
    std::function<bool(TMuViewText *, Qt::KeyboardModifiers, int, int)> mouseMove;
    std::function<bool(TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> mouseUp;
    std::function<bool(TMuViewText *, bool)> click;
    std::function<bool(TMuViewText *, Qt::KeyboardModifiers, int, const QPoint &)> wheel;

    void viewDrawImage(TMuViewText *sender, QPainter *canvas, int row, int left, int top, QRect *rect,
                       const QString &fileName, bool fullSize) override
    {
        if (drawImage)
            drawImage(sender, canvas, row, left, top, rect, fileName, fullSize);
    }
    void viewPaintOver(TMuViewText *sender, QPainter *canvas) override
    {
        if (paintOver)
            paintOver(sender, canvas);
    }
    void viewGetPos(TMuViewText *sender, const QString &fileName, int &pos) override
    {
        if (getPos)
            getPos(sender, fileName, pos);
    }
    bool viewGesture(TMuViewText *sender, const TMuGestureInfo &info) override
    {
        return gesture && gesture(sender, info);
    }
    void viewKeyDown(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift) override
    {
        if (keyDown)
            keyDown(sender, key, shift);
    }
    void viewKeyUp(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift) override
    {
        if (keyUp)
            keyUp(sender, key, shift);
    }
    void viewKeyPress(TMuViewText *sender, QChar &key) override
    {
        if (keyPress)
            keyPress(sender, key);
    }
    bool viewMouseDown(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y) override
    {
        return mouseDown && mouseDown(sender, button, shift, x, y);
    }
    bool viewMouseMove(TMuViewText *sender, Qt::KeyboardModifiers shift, int x, int y) override
    {
        return mouseMove && mouseMove(sender, shift, x, y);
    }
    bool viewMouseUp(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                     int y) override
    {
        return mouseUp && mouseUp(sender, button, shift, x, y);
    }
    bool viewClick(TMuViewText *sender, bool doubleClick) override
    {
        return click && click(sender, doubleClick);
    }
    bool viewMouseWheel(TMuViewText *sender, Qt::KeyboardModifiers shift, int delta,
                        const QPoint &pos) override
    {
        return wheel && wheel(sender, shift, delta, pos);
    }
};

} // namespace ViewTest
