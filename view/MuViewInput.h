#pragma once

// Input side of the text view: what a mouse button does where it is pressed, what the
// wheel and the keys do, drag scrolling and drag selection, hovering over URLs and over
// runs of Hanja or kana, click timing. The mappings here are free functions over plain
// values; TMuViewInput (view/MuViewText.h) runs the press, move, release, click, wheel and
// key sequences against one view with them.

#include "view/MuViewTypes.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

// Milliseconds of a steady clock; a view takes another one for tests.
using TMuSteadyClock = std::function<int64_t()>;
int64_t MuSteadyClockMs();

// Action codes of a press or release.
enum TMuMouseAction : int {
    maNone = 0,
    maBlock = 1,
    maPopup = 2,
    maDragScroll = 3,    // the text follows the pointer
    maDragScrollRev = 4, // the text moves against the pointer
    maPageUp = 5,
    maPageDown = 6,
    maFullScreen = 7,
    maHalfPageUp = 10,
    maHalfPageDown = 11,
    maWindowMove = 12,
    maMinimize = 13,
    maMaximize = 14
};

// The setting of each button.
struct TMuMouseModes {
    TMouseButtonMode left = mmPageVert;
    TMouseButtonMode right = mmPopup;
    TMouseButtonMode middle = mmFullScreen;
};

// Action of a press or release at point in a client area of the given size. Shift with
// the left button selects a stream, Alt with it a column block (blockMode receives the
// mode); any other press with Shift, Alt or Ctrl does nothing. Paging modes split the
// client area in fifths: the outer two fifths on each side page, the middle one does not.
int MuMouse_ActionType(const TMuMouseModes &modes, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       QPoint point, QSize client, TMuSelectMode &blockMode);

// Whether a click is the second of a double click: it came within the double-click time
// of the last click that was kept.
class TMuClickTimer {
public:
    bool isDouble(int64_t now, int dblClickTime) const { return m_last && now - *m_last <= dblClickTime; }
    void keep(int64_t now) { m_last = now; }
    void reset() { m_last.reset(); }

private:
    std::optional<int64_t> m_last;
};

// What one turn of the wheel does.
struct TMuWheelStep {
    enum Kind { NotHandled, Rows, Page, HalfPage, FontSize, LineSpace, CharSpace };
    Kind kind = NotHandled;
    // Towards the start of the text (rows, pages) or larger (sizes and spacing).
    bool up = true;
    // Rows to scroll: one per started 40 units of delta.
    int count = 0;
};
TMuWheelStep MuWheel_Step(TMouseWheelMode mode, Qt::KeyboardModifiers shift, int delta);

// What a key does; keys are virtual-key numbers and match only with exactly the
// modifiers listed for them.
enum class TMuKeyAction {
    None,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    HalfPageUp,
    HalfPageDown,
    Top,
    Bottom,
    ColumnLeft,
    ColumnRight,
    LineSpaceInc,
    LineSpaceDec,
    CharSpaceInc,
    CharSpaceDec,
    FontSizeInc,
    FontSizeDec,
    TabSize
};
TMuKeyAction MuKey_DownAction(int key, Qt::KeyboardModifiers shift);
// tabSize receives the new tab size for TMuKeyAction::TabSize (digit 0 gives 4).
TMuKeyAction MuKey_UpAction(int key, Qt::KeyboardModifiers shift, int &tabSize);

// Steps a drag scroll moves for a pointer that travelled delta pixels since the
// reference, with step pixels per step (at least 1), multiplied by accel (at least 1).
int MuDrag_Steps(int delta, int step, int accel);
