/*
 * Turns the view's Qt mouse, wheel, key and gesture events into scroll, page, selection and window
 * actions. The free functions decide what an input means from options and geometry alone.
 * TMuViewInput keeps the pointer state between press, move and release (the pressed action, the
 * drag reference, the window-move flag) and carries out each action through TMuViewInputHost,
 * which owns the layout, the selection and the page. The host gets the first say at each stage:
 * when its handler takes a press, move or release, the stored press is forgotten, and a key it
 * sets to zero goes no further. The Qt event handlers only convert coordinates and key codes and
 * forward them.
 */
#include "view/MuViewInput.h"

#include "hancode/MuHanCode.h"
#include "platform/KeyCodes.h"
#include "view/MuTextLayout.h"
#include "view/MuViewScroll.h"

#include <QClipboard>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace KeyCodes;

namespace {

// Only these four keys count in a chord. Keypad and other flags are dropped, so they never change
// the action a key picks.
constexpr Qt::KeyboardModifiers kChordKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers chord(Qt::KeyboardModifiers shift)
{
    return shift & kChordKeys;
}

// Outer fifths of a length: -1 the first two fifths, 1 the last two, 0 the middle one.
int zoneOf(int v, int length)
{
    // Example with length 500: v below 200 gives -1, v above 300 gives 1, and v from 200 to 300
    // gives 0. Integer division rounds both edges down.
    if (v < length * 2 / 5)
        return -1;
    if (v > length * 3 / 5)
        return 1;
    return 0;
}

int pageByZone(int zone, bool reversed)
{
    if (zone == 0)
        return maNone;
    // The first fifths page up and the last fifths page down; reversed swaps the two.
    const bool up = (zone < 0) != reversed;
    return up ? maPageUp : maPageDown;
}

} // namespace

int64_t MuSteadyClockMs()
{
    using namespace std::chrono;
    // A steady clock, so click timing does not jump when the wall clock is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MuMouse_ActionType(const TMuMouseModes &modes, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       QPoint point, QSize client, TMuSelectMode &blockMode)
{
    // Shift or Alt with the left button always starts a block, whatever the button modes: Shift
    // selects lines, Alt selects vertically. blockMode is written only in these two cases.
    if (button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier)) {
        blockMode = bmBlockLine;
        return maBlock;
    }
    if (button == Qt::LeftButton && shift.testFlag(Qt::AltModifier)) {
        blockMode = bmBlockVert;
        return maBlock;
    }
    // Any other chord holding Shift, Alt or Ctrl does nothing. Meta alone does not stop the modes.
    if (shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return maNone;

    TMouseButtonMode mode = mmNone;
    if (button == Qt::LeftButton)
        mode = modes.left;
    else if (button == Qt::RightButton)
        mode = modes.right;
    else if (button == Qt::MiddleButton)
        mode = modes.middle;

    const int x = point.x();
    const int y = point.y();
    // The bounds are inclusive, so a point on the right or bottom edge still counts. A point
    // outside the view gets no action.
    const bool inside = x >= 0 && y >= 0 && x <= client.width() && y <= client.height();
    if (!inside)
        return maNone;

    switch (mode) {
    case mmPageVert:
        return pageByZone(zoneOf(y, client.height()), false);
    case mmPageVertRev:
        return pageByZone(zoneOf(y, client.height()), true);
    case mmPageHorz:
        return pageByZone(zoneOf(x, client.width()), false);
    case mmPageHorzRev:
        return pageByZone(zoneOf(x, client.width()), true);
    case mmScrollHorz:
        return maDragScroll;
    case mmScrollHorzRev:
        return maDragScrollRev;
    case mmFullScreen:
        return maFullScreen;
    case mmBlock:
        return maBlock;
    case mmPopup:
        return maPopup;
    case mmPageUp:
        return maPageUp;
    case mmPageDown:
        return maPageDown;
    case mmHalfPageUp:
        return maHalfPageUp;
    case mmHalfPageDown:
        return maHalfPageDown;
    case mmWindowMove:
        return maWindowMove;
    case mmMinimize:
        return maMinimize;
    case mmMaximize:
        return maMaximize;
    case mmNone:
        break;
    }
    return maNone;
}

TMuWheelStep MuWheel_Step(TMouseWheelMode mode, Qt::KeyboardModifiers shift, int delta)
{
    TMuWheelStep step;
    // The direction follows the sign of delta, and zero counts as up.
    step.up = delta >= 0;
    const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mode == wwNone)
        return step;
    if (keys == Qt::NoModifier) {
        switch (mode) {
        case wwScroll:
            step.kind = TMuWheelStep::Rows;
            // Rows round up in steps of 40 units: a delta of 120 gives 159/40 = 3 rows, a delta of
            // 41 gives 2, and any nonzero delta gives at least 1.
            step.count = (std::abs(delta) + 39) / 40;
            break;
        case wwPage:
            step.kind = TMuWheelStep::Page;
            break;
        case wwHalfPage:
            step.kind = TMuWheelStep::HalfPage;
            break;
        case wwNone:
            break;
        }
        return step;
    }
    // With a chord, every mode but wwNone acts the same: Ctrl changes the font size, Shift the
    // line space, Ctrl+Shift the character space. Other chords, such as any with Alt, leave the
    // kind at its default.
    if (keys == Qt::ControlModifier)
        step.kind = TMuWheelStep::FontSize;
    else if (keys == Qt::ShiftModifier)
        step.kind = TMuWheelStep::LineSpace;
    else if (keys == (Qt::ControlModifier | Qt::ShiftModifier))
        step.kind = TMuWheelStep::CharSpace;
    return step;
}

TMuKeyAction MuKey_DownAction(int key, Qt::KeyboardModifiers shift)
{
    // Only exact chords match, so Ctrl+Shift+Up does nothing here.
    const Qt::KeyboardModifiers keys = chord(shift);
    if (keys == Qt::NoModifier) {
        switch (key) {
        case VkUp:
            return TMuKeyAction::LineUp;
        case VkDown:
            return TMuKeyAction::LineDown;
        case VkPrior:
            return TMuKeyAction::PageUp;
        case VkNext:
            return TMuKeyAction::PageDown;
        case VkHome:
            // Home and End move half a page. With Ctrl they go to the top and bottom, as PageUp
            // and PageDown do.
            return TMuKeyAction::HalfPageUp;
        case VkEnd:
            return TMuKeyAction::HalfPageDown;
        case VkLeft:
            return TMuKeyAction::ColumnLeft;
        case VkRight:
            return TMuKeyAction::ColumnRight;
        case VkAdd:
            return TMuKeyAction::LineSpaceInc;
        case VkSubtract:
            return TMuKeyAction::LineSpaceDec;
        default:
            return TMuKeyAction::None;
        }
    }
    if (keys == Qt::ControlModifier) {
        switch (key) {
        case VkHome:
        case VkPrior:
            return TMuKeyAction::Top;
        case VkEnd:
        case VkNext:
            return TMuKeyAction::Bottom;
        case VkAdd:
            return TMuKeyAction::CharSpaceInc;
        case VkSubtract:
            return TMuKeyAction::CharSpaceDec;
        default:
            return TMuKeyAction::None;
        }
    }
    return TMuKeyAction::None;
}

std::optional<int> MuKey_MoveCode(int key, Qt::KeyboardModifiers shift)
{
    // Maps the move actions to scroll codes. The spacing and column actions have no code.
    switch (MuKey_DownAction(key, shift)) {
    case TMuKeyAction::LineUp:
        return scLineUp;
    case TMuKeyAction::LineDown:
        return scLineDown;
    case TMuKeyAction::PageUp:
        return scPageUp;
    case TMuKeyAction::PageDown:
        return scPageDown;
    case TMuKeyAction::HalfPageUp:
        return scHalfPageUp;
    case TMuKeyAction::HalfPageDown:
        return scHalfPageDown;
    case TMuKeyAction::Top:
        return scTop;
    case TMuKeyAction::Bottom:
        return scBottom;
    default:
        return std::nullopt;
    }
}

TMuKeyAction MuKey_UpAction(int key, Qt::KeyboardModifiers shift, int &tabSize)
{
    const Qt::KeyboardModifiers keys = chord(shift);
    // Font size acts on the release of Ctrl+Shift with plus or minus; the digits act on a release
    // with no chord.
    if (keys == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == VkAdd)
            return TMuKeyAction::FontSizeInc;
        if (key == VkSubtract)
            return TMuKeyAction::FontSizeDec;
    }
    if (keys == Qt::NoModifier && key >= Vk0 && key <= Vk9) {
        // Vk0 to Vk9 are taken as consecutive codes: Vk3 gives 3, Vk1 gives 1, and Vk0 gives 4.
        tabSize = key == Vk0 ? 4 : key - Vk0;
        return TMuKeyAction::TabSize;
    }
    return TMuKeyAction::None;
}

int MuDrag_Steps(int delta, int step, int accel)
{
    // Both factors are kept at least 1, so a zero or negative step never divides by zero. Division
    // truncates toward zero: delta 25, step 12 and accel 2 give 50/12 = 4, while delta -5 gives
    // -10/12 = 0.
    return delta * std::max(accel, 1) / std::max(step, 1);
}

// ---- Gestures ------------------------------------------------------------------------------

bool MuGesture_Dispatch(QEvent *event, const QWidget &viewport,
                        const std::function<bool(const TMuGestureInfo &)> &raise)
{
    // A native gesture carries one kind. Any other event arrives as a QGestureEvent holding any
    // number of gestures.
    if (event->type() == QEvent::NativeGesture) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        TMuGestureInfo info;
        info.Pos = native->position().toPoint();
        info.Delta = native->delta();
        info.Value = native->value();
        switch (native->gestureType()) {
        case Qt::ZoomNativeGesture:
            info.Kind = gkZoom;
            info.Value = 1.0 + native->value(); // Qt gives the change of the scale
            break;
        case Qt::RotateNativeGesture:
            info.Kind = gkRotate;
            break;
        case Qt::SwipeNativeGesture:
            info.Kind = gkSwipe;
            break;
        case Qt::PanNativeGesture:
            info.Kind = gkPan;
            break;
        case Qt::SmartZoomNativeGesture:
            info.Kind = gkSmartZoom;
            break;
        default:
            return false; // the begin and end markers carry nothing
        }
        const bool handled = raise(info);
        // The event is accepted only when the handler took it, so an unhandled gesture goes on to
        // the parent.
        event->setAccepted(handled);
        return handled;
    }

    // Precondition: any event that is not NativeGesture must be a QGestureEvent, since the static
    // cast does not check.
    auto *gestures = static_cast<QGestureEvent *>(event);
    bool any = false;
    for (QGesture *gesture : gestures->gestures()) {
        TMuGestureInfo info;
        info.Finished = gesture->state() == Qt::GestureFinished;
        if (gesture->hasHotSpot())
            info.Pos = viewport.mapFromGlobal(gesture->hotSpot()).toPoint();
        bool handled = false;
        if (auto *pinch = qobject_cast<QPinchGesture *>(gesture)) {
            // One pinch may both turn and scale; each is its own step.
            const QPinchGesture::ChangeFlags changed = pinch->changeFlags();
            if (changed & QPinchGesture::RotationAngleChanged) {
                TMuGestureInfo turn = info;
                turn.Kind = gkRotate;
                // This is the angle change since the last step, not the total angle.
                turn.Value = pinch->rotationAngle() - pinch->lastRotationAngle();
                handled = raise(turn);
            }
            // Zoom is raised when the scale changed and also when nothing rotated. raise stands
            // first in the ||, so it is called even when the turn was already handled.
            if ((changed & QPinchGesture::ScaleFactorChanged) ||
                !(changed & QPinchGesture::RotationAngleChanged)) {
                info.Kind = gkZoom;
                info.Value = pinch->scaleFactor();
                handled = raise(info) || handled;
            }
        } else if (auto *swipe = qobject_cast<QSwipeGesture *>(gesture)) {
            info.Kind = gkSwipe;
            info.Value = swipe->swipeAngle();
            handled = raise(info);
        }
        // Each gesture is accepted on its own. The return tells whether any gesture was handled.
        gestures->setAccepted(gesture, handled);
        any = any || handled;
    }
    return any;
}

// ---- Pointer state and sequences -----------------------------------------------------------

TMuViewInput::TMuViewInput(TMuViewInputHost &host) : m_host(host), m_clock(MuSteadyClockMs) {}

void TMuViewInput::setClock(TMuSteadyClock clock)
{
    // A null clock falls back to the steady clock, so m_clock can always be called.
    m_clock = clock ? std::move(clock) : TMuSteadyClock(MuSteadyClockMs);
}

void TMuViewInput::forgetPress()
{
    // Clears the press, so the moves and release that follow run no action. m_buttonDown is left
    // to the caller.
    m_action = maNone;
    m_pressedButton = -1;
}

int TMuViewInput::lastTopRow()
{
    TMuTextLayout &layout = m_host.inputLayout();
    const int r = layout.GetPageRows();
    const int rows = layout.GetLineCount();
    // This is the last top row from which a step down stays inside the text. With 100 rows and 20
    // page rows it is 79; with split in effect, two page heights are taken and it is 59.
    return layout.splitInEffect() ? rows - 2 * r - 1 : rows - r - 1;
}

int TMuViewInput::GetMouseActionType(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    const TMuInputOptions options = m_host.inputOptions();
    TMuViewSelect &sel = m_host.inputSelection();
    // The mode is passed in and stored back, because MuMouse_ActionType rewrites it only for Shift
    // or Alt with the left button.
    TMuSelectMode mode = sel.BlockMode;
    const int action =
        MuMouse_ActionType(options.modes, button, shift, QPoint(x, y), m_host.inputClientSize(), mode);
    sel.BlockMode = mode;
    return action;
}

void TMuViewInput::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TMuViewSelect &sel = m_host.inputSelection();
    // A new press cancels any window move left from before.
    m_windowMove = false;
    m_host.inputSetWindowMoveEnabled(false);
    if (m_host.inputMouseDown(button, shift, x, y)) {
        forgetPress();
        return;
    }

    m_buttonDown = true;
    m_dragRef = QPoint(x, y);
    m_action = maNone;
    m_pressedButton = -1;

    // A selection armed from outside (BlockBegin) is started by the next left press.
    const bool armedBefore = sel.Armed;
    int a = GetMouseActionType(button, shift, x, y);
    int length = 0;
    // inputText returns null without a text, and then an armed selection gives no block.
    if (armedBefore && button == Qt::LeftButton && m_host.inputText(length))
        a = maBlock;
    // A popup press is no drag, so the moves that follow take the hover path.
    if (a == maPopup)
        m_buttonDown = false;
    // Any press clears an old selection and its anchors.
    if (sel.Active || sel.anchorStart() >= 0 || sel.anchorEnd() >= 0)
        m_host.inputSelectNone();
    if (m_host.inputWindowMoveEnabled() && a == maWindowMove)
        m_windowMove = true;

    sel.Armed = false;
    sel.Active = false;
    // maNone and maBlock go on to the selection setup below. Any other action is stored and
    // carried out on release, or by the moves for drag scroll and window move.
    if (a == maNone) {
        m_pressedButton = -1;
    } else if (a == maBlock) {
        sel.Armed = true;
        m_pressedButton = int(button);
    } else {
        m_pressedButton = int(button);
        m_action = a;
        return;
    }

    m_action = a;
    const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Shift or Alt alone arms a selection with any button; the left button was already made a
    // block above.
    if (keys == Qt::ShiftModifier) {
        sel.Armed = true;
        sel.BlockMode = bmBlockLine;
    } else if (keys == Qt::AltModifier) {
        sel.Armed = true;
        sel.BlockMode = bmBlockVert;
    }
    // The selection starts only if the host finds a text position under the point.
    if (sel.Armed && m_host.inputSelectFrom(QPoint(x, y))) {
        sel.Dragging = true;
        sel.Active = true;
        m_host.inputDraw(true);
    }
}

void TMuViewInput::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    const QPoint point(x, y);
    // A move to the same point is ignored, so a pointer held still does not scroll again.
    if (point == m_lastSeen)
        return;
    m_lastSeen = point;

    // The flag is cleared first, so the system move starts only once per press.
    if (m_host.inputWindowMoveEnabled() && m_action == maWindowMove && m_windowMove) {
        // The window system moves the window with the pointer from here on.
        m_windowMove = false;
        m_host.inputStartWindowMove();
    }
    if (m_host.inputMouseMove(shift, x, y)) {
        forgetPress();
        return;
    }

    TMuViewSelect &sel = m_host.inputSelection();
    // Letting go of Shift and Alt during a move ends dragging unless a selection is armed.
    if (!(shift & (Qt::ShiftModifier | Qt::AltModifier)) && !sel.Armed)
        sel.Dragging = false;

    TMuTextLayout &layout = m_host.inputLayout();
    if (sel.Armed && sel.Dragging && sel.Active) {
        const int top = layout.GetMarginTop();
        const int left = layout.GetMarginLeft();
        const QSize client = m_host.inputClientSize();
        // While selecting, a pointer in the top or bottom margin scrolls one row per move. It
        // scrolls a column only when rows are neither wrapped at the window nor split.
        if (y < top)
            m_host.inputScroll(scLineUp);
        else if (y > client.height() - top)
            m_host.inputScroll(scLineDown);
        const bool wrapsAtWindow = layout.wrapInEffect() && layout.wrapTypeInEffect() == wrWindow;
        if (!wrapsAtWindow && !layout.splitInEffect()) {
            if (x < left)
                m_host.inputScrollColumn(-1);
            else if (x > client.width() - left)
                m_host.inputScrollColumn(1);
        }
        // The selection's end follows the pointer, and the view is redrawn only when the host
        // moved it.
        if (m_host.inputSelectTo(point)) {
            sel.Active = true;
            m_host.inputDraw(true);
        }
        return;
    }

    // With a button held and no selection, only drag scroll acts, and only when the text is longer
    // than a page.
    if (m_buttonDown) {
        m_lastMove = point;
        if ((m_action == maDragScroll || m_action == maDragScrollRev) &&
            layout.GetLineCount() > layout.GetPageRows())
            dragScroll(x, y);
        return;
    }

    // With no button down, the hover ranges are checked again. Both run checks are made before the
    // test, so each range is updated even when the other ends. The view is redrawn when a shown
    // URL, Hanja or kana range has gone, to erase its highlight.
    const bool hadUrl = sel.Url.isSet();
    if (!Url_Check(x, y) && hadUrl)
        m_host.inputDraw(false);
    const bool hadHanja = sel.Hanja.isSet();
    const bool hanja = Hanja_Check(x, y);
    const bool hadKana = sel.Kana.isSet();
    const bool kana = Japan_Check(x, y);
    if ((hadHanja && !hanja) || (hadKana && !kana))
        m_host.inputDraw(false);
}

// Dragging with action 3 the text follows the pointer (dragging down shows the rows above);
// action 4 moves it the other way.
void TMuViewInput::dragScroll(int x, int y)
{
    const TMuInputOptions options = m_host.inputOptions();
    TMuTextLayout &layout = m_host.inputLayout();
    // The vertical step is three fifths of a row band, at least 1 pixel. With rows of 20 and a gap
    // of 5 it is 15, so a drag of 45 pixels at accelRatio 1 gives 3 rows.
    const int d = std::max(1, (layout.rowHeight() + layout.rowGap()) * 3 / 5);
    int g = MuDrag_Steps(y - m_dragRef.y(), d, options.accelRatio);
    if (g != 0) {
        // maDragScroll negates the steps, so dragging down moves the top row up and the text
        // follows the pointer.
        if (m_action == maDragScroll)
            g = -g;
        // The reference moves only when a step was taken, so a slow drag adds up until it makes a
        // whole step.
        m_dragRef.setY(y);
        const int rows = layout.GetLineCount();
        const int t = m_host.inputTopRow();
        // Up to 3 rows scroll one at a time. More rows jump straight to the clamped row, and the
        // jump is skipped when the page already stands at that end.
        if (std::abs(g) > 3) {
            const int target = std::clamp(t + g, 0, rows - 1);
            if ((g < 0 && t > 0) || (g > 0 && t < rows - 1))
                m_host.inputSetRow(target);
        } else {
            for (int i = 0; i < std::abs(g); ++i)
                m_host.inputScroll(g < 0 ? scLineUp : scLineDown);
        }
    }

    const bool wrapsAtWindow = layout.wrapInEffect() && layout.wrapTypeInEffect() == wrWindow;
    if (!options.scrollHorz || wrapsAtWindow)
        return;
    // The horizontal step is five thirds of the pitch plus the character spacing: pitch 10 and
    // charSpace 2 give 20 pixels. Acceleration does not apply across.
    const int h = std::max(1, (layout.pitch() + options.charSpace) * 5 / 3);
    int m = MuDrag_Steps(x - m_dragRef.x(), h, 1);
    if (m == 0)
        return;
    if (m_action == maDragScroll)
        m = -m;
    m_dragRef.setX(x);
    if (std::abs(m) > 3) {
        const int col = m_host.inputCol();
        // The jump is passed as a relative count, clamped so the column stays between 0 and the
        // page's column count.
        m_host.inputScrollColumn(std::clamp(col + m, 0, layout.GetPageCols()) - col);
    } else {
        for (int i = 0; i < std::abs(m); ++i)
            m_host.inputScrollColumn(m < 0 ? -1 : 1);
    }
}

void TMuViewInput::fileFirst()
{
    // The edge of a document still loading is not the document's edge.
    if (!m_host.inputLoading())
        m_host.inputLeaveDocument(false);
}

void TMuViewInput::fileLast()
{
    if (!m_host.inputLoading())
        m_host.inputLeaveDocument(true);
}

void TMuViewInput::keyStepUp(bool page)
{
    // At the top row a further step up leaves the document by its start.
    if (m_host.inputTopRow() > 0)
        page ? m_host.inputPage(maPageUp) : m_host.inputScroll(scLineUp);
    else
        fileFirst();
}

void TMuViewInput::keyStepDown(bool page)
{
    // The <= lets a step down still run at lastTopRow itself; past it, a further step leaves the
    // document by its end.
    if (m_host.inputTopRow() <= lastTopRow())
        page ? m_host.inputPage(maPageDown) : m_host.inputScroll(scLineDown);
    else
        fileLast();
}

bool TMuViewInput::pageAction(int action)
{
    // inputPage returns false when the page cannot move, and the edge then leaves the document.
    // The return tells whether the action was a paging one.
    switch (action) {
    case maPageUp:
    case maHalfPageUp:
        if (!m_host.inputPage(action))
            fileFirst();
        return true;
    case maPageDown:
    case maHalfPageDown:
        if (!m_host.inputPage(action))
            fileLast();
        return true;
    default:
        return false;
    }
}

void TMuViewInput::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TMuViewSelect &sel = m_host.inputSelection();
    // Any release ends a run of page jumps.
    m_host.inputResetTurbo();
    m_windowMove = false;
    m_host.inputSetWindowMoveEnabled(false);
    // A release the host takes clears the press and drag state but keeps the selection.
    if (m_host.inputMouseUp(button, shift, x, y)) {
        forgetPress();
        m_buttonDown = false;
        sel.Dragging = false;
        return;
    }

    // A release over the URL found while hovering: the right button copies it, any other button
    // opens it, and no mouse action runs.
    if (sel.Url.isSet() && Url_Check(x, y)) {
        const TMuUrlInfo url = sel.Url;
        int length = 0;
        // Start and End are unit offsets into the document text, and the URL is cut from that text
        // by them.
        const QString text = QString::fromUtf16(m_host.inputText(length) + url.Start, url.End - url.Start);
        if (button == Qt::RightButton) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        } else {
            m_host.inputOpenUrl(text);
        }
    } else {
        const TMuInputOptions options = m_host.inputOptions();
        int a = GetMouseActionType(button, shift, x, y);
        // With blockPopup on and a selection present, any release shows the popup in place of the
        // button's action.
        if (options.blockPopup && sel.BlockCheck() && m_host.inputHasPopup()) {
            m_host.inputPopup(QPoint(x, y));
            a = maNone;
        } else if (a == maPopup) {
            m_buttonDown = false;
            sel.Armed = false;
            m_host.inputPopup(QPoint(x, y));
        } else if (a == maFullScreen || a == maMinimize || a == maMaximize) {
            m_host.inputWindowCommand(a);
        }
        // Every release ends the press and the armed state.
        m_action = maNone;
        m_pressedButton = -1;
        sel.Armed = false;

        // A drag that made a selection keeps its text and copies it when blockCopyAuto is on.
        // Otherwise the release carries out the paging action, if any, so paging happens on
        // release, not on press.
        if (sel.Dragging && sel.Active) {
            sel.SelectText = sel.selectedText(m_host.inputLayout());
            if (options.blockCopyAuto)
                m_host.inputCopySelection();
        } else {
            pageAction(a);
        }
    }
    m_buttonDown = false;
    sel.Dragging = false;
}

void TMuViewInput::Click()
{
    m_host.inputTakeFocus();
    const int64_t now = m_clock();
    // isDouble compares the time with the last kept click, and keep records this click.
    const bool doubleClick = m_clicks.isDouble(now, m_host.inputOptions().dblClickTime);
    // A handler that took the click over leaves the last click where it was.
    if (!m_host.inputClick(doubleClick))
        m_clicks.keep(now);
}

bool TMuViewInput::DoMouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint point)
{
    const TMuInputOptions options = m_host.inputOptions();
    // wwNone leaves the wheel to the parent before the host sees it.
    if (options.wheel == wwNone)
        return false;
    if (m_host.inputWheel(shift, delta, point))
        return true;
    int length = 0;
    // Without a text the wheel is not taken.
    if (!m_host.inputText(length))
        return false;

    const TMuWheelStep step = MuWheel_Step(options.wheel, shift, delta);
    switch (step.kind) {
    case TMuWheelStep::Rows:
        // Each row is a separate scroll. The first scroll that fails leaves the document by the
        // edge in the direction moved and ends the loop.
        for (int i = 0; i < step.count; ++i) {
            if (m_host.inputScroll(step.up ? scLineUp : scLineDown))
                continue;
            if (step.up)
                fileFirst();
            else
                fileLast();
            break;
        }
        return true;
    case TMuWheelStep::Page:
        pageAction(step.up ? maPageUp : maPageDown);
        return true;
    case TMuWheelStep::HalfPage:
        pageAction(step.up ? maHalfPageUp : maHalfPageDown);
        return true;
    case TMuWheelStep::FontSize:
        // The wheel is taken even when the font size is fixed, so it does nothing else then.
        if (options.fontSizable)
            m_host.inputFontSize(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::LineSpace:
        m_host.inputLineSpace(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::CharSpace:
        m_host.inputCharSpace(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::NotHandled:
        break;
    }
    return false;
}

void TMuViewInput::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The host may change the key, or set it to 0 to take it.
    m_host.inputKeyDown(key, shift);
    if (key == 0)
        return;
    switch (MuKey_DownAction(key, shift)) {
    case TMuKeyAction::LineUp:
        keyStepUp(false);
        break;
    case TMuKeyAction::LineDown:
        keyStepDown(false);
        break;
    case TMuKeyAction::PageUp:
        keyStepUp(true);
        break;
    case TMuKeyAction::PageDown:
        keyStepDown(true);
        break;
    case TMuKeyAction::HalfPageUp:
        m_host.inputPage(maHalfPageUp);
        break;
    case TMuKeyAction::HalfPageDown:
        m_host.inputPage(maHalfPageDown);
        break;
    case TMuKeyAction::Top:
        m_host.inputScroll(scTop);
        break;
    case TMuKeyAction::Bottom:
        m_host.inputScroll(scBottom);
        break;
    case TMuKeyAction::ColumnLeft:
        m_host.inputScrollColumn(-1);
        break;
    case TMuKeyAction::ColumnRight:
        m_host.inputScrollColumn(1);
        break;
    case TMuKeyAction::LineSpaceInc:
        // Plus and minus change the line space by 5 per press but the character space by 1.
        m_host.inputLineSpace(5);
        break;
    case TMuKeyAction::LineSpaceDec:
        m_host.inputLineSpace(-5);
        break;
    case TMuKeyAction::CharSpaceInc:
        m_host.inputCharSpace(1);
        break;
    case TMuKeyAction::CharSpaceDec:
        m_host.inputCharSpace(-1);
        break;
    default:
        break;
    }
}

void TMuViewInput::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    // Every release ends a run of page jumps, also one the host takes over.
    m_host.inputResetTurbo();
    m_host.inputKeyUp(key, shift);
    if (key == 0)
        return;
    int tabSize = 0;
    switch (MuKey_UpAction(key, shift, tabSize)) {
    case TMuKeyAction::FontSizeInc:
        m_host.inputFontSize(1);
        break;
    case TMuKeyAction::FontSizeDec:
        m_host.inputFontSize(-1);
        break;
    case TMuKeyAction::TabSize:
        m_host.inputTabSize(tabSize);
        // A digit that set the tab size is cleared so the caller does not act on it too.
        key = 0;
        break;
    default:
        break;
    }
}

void TMuViewInput::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TMuViewInput::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseMove(event->modifiers(), p.x(), p.y());
}

void TMuViewInput::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A left release inside the client area counts as a click before the release is handled, so
    // the click handler still sees the press state.
    if (event->button() == Qt::LeftButton && QRect(QPoint(0, 0), m_host.inputClientSize()).contains(p))
        Click();
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TMuViewInput::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Only the vertical angle is used, so a wheel turned only sideways has delta 0 and is ignored.
    if (delta == 0 || !DoMouseWheel(event->modifiers(), delta, event->position().toPoint()))
        event->ignore();
    else
        event->accept();
}

void TMuViewInput::keyPressEvent(QKeyEvent *event)
{
    // Qt keys are turned into virtual key codes so the tables above can match them.
    int key = KeyCodes::virtualKey(event->key(), event->modifiers());
    KeyDown(key, event->modifiers());
    const QString text = event->text();
    // A single printable character also goes to the host, whatever KeyDown did with the key.
    if (text.size() == 1 && text[0].isPrint()) {
        QChar ch = text[0];
        m_host.inputKeyPress(ch);
    }
}

void TMuViewInput::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are skipped, so a held key's release action fires once.
    if (event->isAutoRepeat())
        return;
    int key = KeyCodes::virtualKey(event->key(), event->modifiers());
    KeyUp(key, event->modifiers());
}

// ---- Ranges under the mouse ----------------------------------------------------------------

bool TMuViewInput::unitInRow(const TMuHitTest &hit, int &rowStart)
{
    // A hit counts only when it falls within the row's own units, so a hit past the row's end or
    // in an empty row gives nothing. rowStart is the row's first unit offset in the text.
    if (!hit.found())
        return false;
    int len = 0;
    TMuTextLayout &layout = m_host.inputLayout();
    const char16_t *data = layout.Line_GetData(hit.row, len);
    if (!data || len <= 0)
        return false;
    rowStart = layout.GetPos(data);
    return hit.pos >= rowStart && hit.pos < rowStart + len;
}

bool TMuViewInput::Url_Check(int x, int y)
{
    TMuViewSelect &sel = m_host.inputSelection();
    const TMuUrlInfo before = sel.Url;
    // The URL is cleared on each check, so a failed check leaves none. The view is redrawn only
    // when the found range differs from the one before.
    sel.Url.clear();
    if (!m_host.inputOptions().urlEnable || !m_host.inputOpensUrls())
        return false;
    int row = 0;
    int pageX = 0;
    const int pos = m_host.inputHitTest(QPoint(x, y), row, pageX);
    int rowStart = 0;
    if (!unitInRow(TMuHitTest{pos, row, pageX}, rowStart))
        return false;
    int length = 0;
    const char16_t *text = m_host.inputText(length);
    // The row test above only confirms that the pointer is on a character; the URL is searched in
    // the whole text at pos.
    if (!MuSelect_FindUrl(text, length, pos, sel.Url))
        return false;
    if (sel.Url.Start != before.Start || sel.Url.End != before.End)
        m_host.inputDraw(false);
    return true;
}

bool TMuViewInput::UrlCheck_String(int x, int y, const std::function<bool(char16_t)> &pred, TMuUrlInfo &range)
{
    const TMuUrlInfo before = range;
    range.clear();
    int row = 0;
    int pageX = 0;
    const int pos = m_host.inputHitTest(QPoint(x, y), row, pageX);
    int rowStart = 0;
    if (!unitInRow(TMuHitTest{pos, row, pageX}, rowStart))
        return false;
    int length = 0;
    const char16_t *text = m_host.inputText(length);
    // The run at pos is searched with pred, and rowStart is passed along.
    if (!MuSelect_FindRun(text, length, pos, rowStart, pred, range))
        return false;
    if (range.Start != before.Start || range.End != before.End)
        m_host.inputDraw(false);
    return true;
}

bool TMuViewInput::Hanja_Check(int x, int y)
{
    TMuUrlInfo &run = m_host.inputSelection().Hanja;
    // With hover off the range is cleared, so no old highlight stays.
    if (!m_host.inputOptions().hanjaHover) {
        run.clear();
        return false;
    }
    return UrlCheck_String(
        x, y, [](char16_t ch) { return HanEncode_Char_HanjaCheck(ch); }, run);
}

bool TMuViewInput::Japan_Check(int x, int y)
{
    TMuUrlInfo &run = m_host.inputSelection().Kana;
    if (!m_host.inputOptions().kanaHover) {
        run.clear();
        return false;
    }
    return UrlCheck_String(
        x, y, [](char16_t ch) { return HanEncode_Char_JapanCheck(ch); }, run);
}
