#pragma once

// Input side of the text view: what a mouse button does where it is pressed, what the
// wheel and the keys do, drag scrolling and drag selection, hovering over URLs and over
// runs of Hanja or kana, click timing. The mappings are free functions over plain values;
// TMuViewInput runs the press, move, release, click, wheel and key sequences against
// one view. A found URL only ever reaches the host through OnUrlExecute (or the clipboard
// for a right click): nothing here opens or runs anything.

#include "view/MuViewTypes.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class TMuViewText;
struct TMuUrlInfo;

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

// The pointer state of one view and the sequences of its mouse, wheel and key events.
class TMuViewInput {
public:
    explicit TMuViewInput(TMuViewText &view);

    void setClock(TMuSteadyClock clock);

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Click();
    bool DoMouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint point);
    void KeyDown(int &key, Qt::KeyboardModifiers shift);
    void KeyUp(int &key, Qt::KeyboardModifiers shift);

    int GetMouseActionType(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    bool Url_Check(int x, int y);
    bool UrlCheck_String(int x, int y, const std::function<bool(char16_t)> &pred, TMuUrlInfo &range);
    bool Hanja_Check(int x, int y);
    bool Japan_Check(int x, int y);

    bool buttonDown() const { return m_buttonDown; }
    int pressedButton() const { return m_pressedButton; }
    int actionCode() const { return m_action; }

private:
    // The host cancelled the view's handling of this event: forget the press.
    bool hostSkipped();
    void dragScroll(int x, int y);
    void popupAt(int x, int y);
    bool pageAction(int action);
    void fileFirst();
    void fileLast();
    using ViewStep = bool (*)(TMuViewText &);
    // A key moves the view while its top row can still go that way; at the first (last)
    // page it asks for the previous (next) file instead.
    void keyStepUp(ViewStep step);
    void keyStepDown(ViewStep step);

    TMuViewText &m_view;
    TMuSteadyClock m_clock;
    TMuClickTimer m_clicks;

    bool m_buttonDown = false;
    int m_pressedButton = -1;
    int m_action = maNone;
    QPoint m_dragRef;
    QPoint m_lastMove;
    QPoint m_lastSeen{-999, 999};
    bool m_windowMove = false;
};
