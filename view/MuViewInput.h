#pragma once

// Input side of the text view: what a mouse button does where it is pressed, what the
// wheel and the keys do, drag scrolling and drag selection, hovering over URLs and over
// runs of Hanja or kana, click timing, touch gestures. The mappings are free functions
// over plain values; TMuViewInput runs the press, move, release, click, wheel and key
// sequences against one view with them, through the small TMuViewInputHost that the
// view offers it.

#include "view/MuViewSelect.h"
#include "view/MuViewTypes.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class QChar;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;
class TMuTextLayout;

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
// The scroll code (TMuScrollCode) of a key that moves through the document (the arrows and
// paging keys, with their modifiers); none for any other key.
std::optional<int> MuKey_MoveCode(int key, Qt::KeyboardModifiers shift);
// tabSize receives the new tab size for TMuKeyAction::TabSize (digit 0 gives 4).
TMuKeyAction MuKey_UpAction(int key, Qt::KeyboardModifiers shift, int &tabSize);

// Steps a drag scroll moves for a pointer that travelled delta pixels since the
// reference, with step pixels per step (at least 1), multiplied by accel (at least 1).
int MuDrag_Steps(int delta, int step, int accel);

// A touch or touch-pad gesture over the view, one step of it at a time.
enum TMuGestureKind : int {
    gkZoom = 0,     // Value: the scale factor of this step (above 1 grows)
    gkRotate = 1,   // Value: degrees turned in this step
    gkSwipe = 2,    // Value: the direction in degrees (0 right, 90 up); Delta when known
    gkPan = 3,      // Delta: pixels moved in this step
    gkSmartZoom = 4 // a double tap that asks to zoom to the text
};

struct TMuGestureInfo {
    TMuGestureKind Kind = gkZoom;
    double Value = 0;
    QPointF Delta;
    QPoint Pos; // client (viewport) coordinates
    bool Finished = false;
};

// Hands the steps of a gesture event (QGestureEvent or QNativeGestureEvent) over the
// viewport to raise, which tells whether its host acted on the step; the event is
// accepted for the steps that were. True when any was.
bool MuGesture_Dispatch(QEvent *event, const QWidget &viewport,
                        const std::function<bool(const TMuGestureInfo &)> &raise);

// The settings of a view that its input follows.
struct TMuInputOptions {
    TMuMouseModes modes;
    TMouseWheelMode wheel = wwScroll;
    bool urlEnable = true;
    bool blockCopyAuto = false;
    bool blockPopup = false;
    bool scrollHorz = false;
    // The wheel changes the font size of system fonts only.
    bool fontSizable = true;
    // Hovering marks runs of Hanja (kana) when their reading mode and help are on.
    bool hanjaHover = false;
    bool kanaHover = false;
    int accelRatio = 1;
    int charSpace = 0;
    int dblClickTime = 300;
};

// What the input needs of its view. Coordinates are client (viewport) coordinates;
// the events go to the view's host, which may take them over.
class TMuViewInputHost {
public:
    virtual TMuInputOptions inputOptions() const = 0;
    virtual TMuViewSelect &inputSelection() = 0;
    virtual TMuTextLayout &inputLayout() = 0;
    // The decoded text (null without a document) and its length.
    virtual const char16_t *inputText(int &length) const = 0;
    virtual QSize inputClientSize() const = 0;
    virtual int inputTopRow() const = 0;
    virtual int inputCol() const = 0;
    virtual bool inputLoading() const = 0;
    // Whether a press may move the window (the host says so in its mouse-down event).
    virtual bool inputWindowMoveEnabled() const = 0;
    virtual void inputSetWindowMoveEnabled(bool on) = 0;
    virtual void inputStartWindowMove() = 0;
    virtual void inputTakeFocus() = 0;

    // Vertical steps (TMuScrollCode: lines, top, bottom) and the page keys' and buttons'
    // steps (maPageUp, maPageDown, maHalfPageUp, maHalfPageDown); true when the page moved.
    virtual bool inputScroll(int code) = 0;
    virtual bool inputPage(int action) = 0;
    // One or more columns sideways; the host hears of it when the page moved.
    virtual bool inputScrollColumn(int delta) = 0;
    virtual void inputSetRow(int row) = 0;
    virtual void inputResetTurbo() = 0;
    virtual void inputDraw(bool stopAutoScroll) = 0;
    // The unit under a point as a text position (-1 for none), with its row and page x.
    virtual int inputHitTest(QPoint point, int &row, int &x) = 0;
    // The selection's start and end at a point; true when they changed.
    virtual bool inputSelectFrom(QPoint point) = 0;
    virtual bool inputSelectTo(QPoint point) = 0;
    virtual void inputSelectNone() = 0;
    virtual void inputCopySelection() = 0;
    // The view's popup menu at a point; false when it has none.
    virtual bool inputHasPopup() const = 0;
    virtual void inputPopup(QPoint point) = 0;
    // One step of the font size, the line spacing or the character spacing; the tab width.
    virtual bool inputFontSize(int delta) = 0;
    virtual bool inputLineSpace(int delta) = 0;
    virtual bool inputCharSpace(int delta) = 0;
    virtual void inputTabSize(int columns) = 0;

    // The events, before the view's own handling. The mouse ones and the click return
    // true when the host took the event over (the view then does nothing); the wheel
    // true when the host handled it; the keys set key to 0 to keep the view from acting.
    virtual bool inputMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual bool inputMouseMove(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual bool inputMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual bool inputClick(bool doubleClick) = 0;
    virtual bool inputWheel(Qt::KeyboardModifiers shift, int delta, QPoint point) = 0;
    virtual void inputKeyDown(int &key, Qt::KeyboardModifiers shift) = 0;
    virtual void inputKeyUp(int &key, Qt::KeyboardModifiers shift) = 0;
    // The character a key typed.
    virtual void inputKeyPress(QChar &key) = 0;
    // A URL is looked for under the pointer only when the host opens URLs.
    virtual bool inputOpensUrls() const = 0;
    virtual void inputOpenUrl(const QString &url) = 0;
    // The window commands of a release (maFullScreen, maMinimize, maMaximize).
    virtual void inputWindowCommand(int action) = 0;
    // The view was paged before its first row (or past its last): the previous (next) file.
    virtual void inputLeaveDocument(bool forward) = 0;

protected:
    ~TMuViewInputHost() = default;
};

// The pointer state of one view and the sequences of its mouse, wheel and key events.
// A found URL only ever reaches the host through inputOpenUrl (or the clipboard for a
// right click): nothing here opens or runs anything.
class TMuViewInput {
public:
    explicit TMuViewInput(TMuViewInputHost &host);

    void setClock(TMuSteadyClock clock);

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Click();
    bool DoMouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint point);
    void KeyDown(int &key, Qt::KeyboardModifiers shift);
    void KeyUp(int &key, Qt::KeyboardModifiers shift);

    // The view's Qt events, turned into the sequences above. A left release clicks before
    // the release itself is handled; Qt repeats a held key as release and press pairs, and
    // only the real release counts.
    void mousePressEvent(QMouseEvent *event);
    void mouseMoveEvent(QMouseEvent *event);
    void mouseReleaseEvent(QMouseEvent *event);
    void wheelEvent(QWheelEvent *event);
    void keyPressEvent(QKeyEvent *event);
    void keyReleaseEvent(QKeyEvent *event);

    int GetMouseActionType(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    bool Url_Check(int x, int y);
    bool UrlCheck_String(int x, int y, const std::function<bool(char16_t)> &pred, TMuUrlInfo &range);
    bool Hanja_Check(int x, int y);
    bool Japan_Check(int x, int y);

    bool buttonDown() const { return m_buttonDown; }
    int pressedButton() const { return m_pressedButton; }
    int actionCode() const { return m_action; }

private:
    // The host took the event over: forget the press.
    void forgetPress();
    void dragScroll(int x, int y);
    bool pageAction(int action);
    void fileFirst();
    void fileLast();
    // A key moves the view while its top row can still go that way; at the first (last)
    // page it asks for the previous (next) file instead.
    void keyStepUp(bool page);
    void keyStepDown(bool page);
    // The highest top row from which a step down still moves the page.
    int lastTopRow();
    // The hit unit lies inside its row's data (not after it) and the row has data.
    bool unitInRow(const TMuHitTest &hit, int &rowStart);

    TMuViewInputHost &m_host;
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
