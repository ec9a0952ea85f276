#include "view/MuViewInput.h"

#include "platform/KeyCodes.h"
#include "hancode/MuHanCode.h"
#include "view/MuViewSelect.h"
#include "view/MuViewText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace KeyCodes;

namespace {

constexpr Qt::KeyboardModifiers kChordKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers chord(Qt::KeyboardModifiers shift)
{
    return shift & kChordKeys;
}

// Outer fifths of a length: -1 the first two fifths, 1 the last two, 0 the middle one.
int zoneOf(int v, int length)
{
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
    const bool up = (zone < 0) != reversed;
    return up ? maPageUp : maPageDown;
}

} // namespace

int64_t MuSteadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MuMouse_ActionType(const TMuMouseModes &modes, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       QPoint point, QSize client, TMuSelectMode &blockMode)
{
    if (button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier)) {
        blockMode = bmBlockLine;
        return maBlock;
    }
    if (button == Qt::LeftButton && shift.testFlag(Qt::AltModifier)) {
        blockMode = bmBlockVert;
        return maBlock;
    }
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
    step.up = delta >= 0;
    const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mode == wwNone)
        return step;
    if (keys == Qt::NoModifier) {
        switch (mode) {
        case wwScroll:
            step.kind = TMuWheelStep::Rows;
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

TMuKeyAction MuKey_UpAction(int key, Qt::KeyboardModifiers shift, int &tabSize)
{
    const Qt::KeyboardModifiers keys = chord(shift);
    if (keys == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == VkAdd)
            return TMuKeyAction::FontSizeInc;
        if (key == VkSubtract)
            return TMuKeyAction::FontSizeDec;
    }
    if (keys == Qt::NoModifier && key >= Vk0 && key <= Vk9) {
        tabSize = key == Vk0 ? 4 : key - Vk0;
        return TMuKeyAction::TabSize;
    }
    return TMuKeyAction::None;
}

int MuDrag_Steps(int delta, int step, int accel)
{
    return delta * std::max(accel, 1) / std::max(step, 1);
}

// ---- Scrolling -----------------------------------------------------------------------------
// The steps the input asks of the view's scrolling: its row and page operations, which
// apply the page-jump rules and raise OnDraw when the page moved.

namespace {

// The highest top row from which a step down still moves the page.
int lastTopRow(const TMuViewText &view)
{
    const int r = view.GetPageRows();
    const int rows = view.GetLineCount();
    return view.layout().splitInEffect() ? rows - 2 * r - 1 : rows - r - 1;
}

bool scrollUp(TMuViewText &view)
{
    return view.VScrollBarScroll(scLineUp, 0, true);
}

bool scrollDown(TMuViewText &view)
{
    return view.VScrollBarScroll(scLineDown, 0, true);
}

bool scrollColumn(TMuViewText &view, int delta)
{
    if (!view.HScrollBarScroll(scThumbTrack, view.Col() + delta))
        return false;
    if (view.OnDraw)
        view.OnDraw(&view);
    return true;
}

bool pageUp(TMuViewText &view)
{
    return view.Text_PageUp();
}

bool pageDown(TMuViewText &view)
{
    return view.Text_PageDown();
}

bool halfPageUp(TMuViewText &view)
{
    return view.Text_HalfPageUp();
}

bool halfPageDown(TMuViewText &view)
{
    return view.Text_HalfPageDown();
}

bool scrollToTop(TMuViewText &view)
{
    return view.VScrollBarScroll(scTop, 0, true);
}

bool scrollToBottom(TMuViewText &view)
{
    return view.VScrollBarScroll(scBottom, 0, true);
}

void resetTurboBonus(TMuViewText &view)
{
    view.ResetTurboScroll();
}

} // namespace

// ---- Pointer state and sequences -----------------------------------------------------------

TMuViewInput::TMuViewInput(TMuViewText &view) : m_view(view), m_clock(MuSteadyClockMs) {}

void TMuViewInput::setClock(TMuSteadyClock clock)
{
    m_clock = clock ? std::move(clock) : TMuSteadyClock(MuSteadyClockMs);
}

bool TMuViewInput::hostSkipped()
{
    if (!m_view.MouseEventSkip)
        return false;
    m_view.MouseEventSkip = false;
    m_action = maNone;
    m_pressedButton = -1;
    return true;
}

int TMuViewInput::GetMouseActionType(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    const TMuMouseModes modes{m_view.MouseLeft, m_view.MouseRight, m_view.MouseMiddle};
    TMuSelectMode mode = m_view.m_select.BlockMode;
    const int action =
        MuMouse_ActionType(modes, button, shift, QPoint(x, y), m_view.viewport()->size(), mode);
    m_view.m_select.BlockMode = mode;
    return action;
}

void TMuViewInput::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TMuViewSelect &sel = m_view.m_select;
    m_windowMove = false;
    m_view.WindowMoveEnabled = false;
    if (m_view.OnMouseDown) {
        m_view.OnMouseDown(&m_view, button, shift, x, y);
        if (hostSkipped())
            return;
    } else if (!m_view.GetFullScreen()) {
        m_view.WindowMoveEnabled = true;
    }

    m_buttonDown = true;
    m_dragRef = QPoint(x, y);
    m_action = maNone;
    m_pressedButton = -1;

    // A selection armed from outside (BlockBegin) is started by the next left press.
    const bool armedBefore = sel.Armed;
    int a = GetMouseActionType(button, shift, x, y);
    if (armedBefore && button == Qt::LeftButton && m_view.GetTextData())
        a = maBlock;
    if (a == maPopup)
        m_buttonDown = false;
    if (sel.Active || sel.anchorStart() >= 0 || sel.anchorEnd() >= 0)
        m_view.SelectNone(true);
    if (m_view.WindowMoveEnabled && a == maWindowMove)
        m_windowMove = true;

    sel.Armed = false;
    sel.Active = false;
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
    if (keys == Qt::ShiftModifier) {
        sel.Armed = true;
        sel.BlockMode = bmBlockLine;
    } else if (keys == Qt::AltModifier) {
        sel.Armed = true;
        sel.BlockMode = bmBlockVert;
    }
    if (sel.Armed && m_view.MousePos_Calc_Beg(QPoint(x, y))) {
        sel.Dragging = true;
        sel.Active = true;
        m_view.Draw(true);
    }
}

void TMuViewInput::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    const QPoint point(x, y);
    if (point == m_lastSeen)
        return;
    m_lastSeen = point;

    if (m_view.WindowMoveEnabled && m_action == maWindowMove && m_windowMove) {
        // The window system moves the window with the pointer from here on.
        m_windowMove = false;
        if (QWindow *window = m_view.window()->windowHandle())
            window->startSystemMove();
    }
    if (m_view.OnMouseMove) {
        m_view.OnMouseMove(&m_view, shift, x, y);
        if (hostSkipped())
            return;
    }

    TMuViewSelect &sel = m_view.m_select;
    if (!(shift & (Qt::ShiftModifier | Qt::AltModifier)) && !sel.Armed)
        sel.Dragging = false;

    if (sel.Armed && sel.Dragging && sel.Active) {
        const TMuTextLayout &layout = m_view.layout();
        const int top = layout.GetMarginTop();
        const int left = layout.GetMarginLeft();
        const QSize client = m_view.viewport()->size();
        if (y < top)
            scrollUp(m_view);
        else if (y > client.height() - top)
            scrollDown(m_view);
        const bool wrapsAtWindow = layout.wrapInEffect() && layout.wrapTypeInEffect() == wrWindow;
        if (!wrapsAtWindow && !layout.splitInEffect()) {
            if (x < left)
                scrollColumn(m_view, -1);
            else if (x > client.width() - left)
                scrollColumn(m_view, 1);
        }
        if (m_view.MousePos_Calc_End(point)) {
            sel.Active = true;
            m_view.Draw(true);
        }
        return;
    }

    if (m_buttonDown) {
        m_lastMove = point;
        if ((m_action == maDragScroll || m_action == maDragScrollRev) &&
            m_view.GetLineCount() > m_view.GetPageRows())
            dragScroll(x, y);
        return;
    }

    const bool hadUrl = sel.Url.isSet();
    if (!Url_Check(x, y) && hadUrl)
        m_view.Draw(false);
    const bool hadHanja = sel.Hanja.isSet();
    const bool hanja = Hanja_Check(x, y);
    const bool hadKana = sel.Kana.isSet();
    const bool kana = Japan_Check(x, y);
    if ((hadHanja && !hanja) || (hadKana && !kana))
        m_view.Draw(false);
}

// Dragging with action 3 the text follows the pointer (dragging down shows the rows above);
// action 4 moves it the other way.
void TMuViewInput::dragScroll(int x, int y)
{
    const TMuTextLayout &layout = m_view.layout();
    const int d = std::max(1, (layout.rowHeight() + layout.rowGap()) * 3 / 5);
    int g = MuDrag_Steps(y - m_dragRef.y(), d, m_view.GetAccelRatio());
    if (g != 0) {
        if (m_action == maDragScroll)
            g = -g;
        m_dragRef.setY(y);
        const int rows = m_view.GetLineCount();
        const int t = m_view.Row();
        if (std::abs(g) > 3) {
            const int target = std::clamp(t + g, 0, rows - 1);
            if ((g < 0 && t > 0) || (g > 0 && t < rows - 1))
                m_view.SetRow(target);
        } else {
            for (int i = 0; i < std::abs(g); ++i) {
                if (g < 0)
                    scrollUp(m_view);
                else
                    scrollDown(m_view);
            }
        }
    }

    const bool wrapsAtWindow = layout.wrapInEffect() && layout.wrapTypeInEffect() == wrWindow;
    if (!m_view.GetScrollHorz() || wrapsAtWindow)
        return;
    const int h = std::max(1, (layout.pitch() + m_view.GetCharSpace()) * 5 / 3);
    int m = MuDrag_Steps(x - m_dragRef.x(), h, 1);
    if (m == 0)
        return;
    if (m_action == maDragScroll)
        m = -m;
    m_dragRef.setX(x);
    if (std::abs(m) > 3) {
        scrollColumn(m_view, std::clamp(m_view.Col() + m, 0, m_view.GetPageCols()) - m_view.Col());
    } else {
        for (int i = 0; i < std::abs(m); ++i)
            scrollColumn(m_view, m < 0 ? -1 : 1);
    }
}

void TMuViewInput::popupAt(int x, int y)
{
    if (QMenu *menu = m_view.GetPopupMenu())
        menu->popup(m_view.viewport()->mapToGlobal(QPoint(x, y)));
}

void TMuViewInput::fileFirst()
{
    if (m_view.OnFileFirst)
        m_view.OnFileFirst(&m_view);
}

void TMuViewInput::fileLast()
{
    if (m_view.OnFileLast)
        m_view.OnFileLast(&m_view);
}

void TMuViewInput::keyStepUp(ViewStep step)
{
    if (m_view.Row() > 0)
        step(m_view);
    else
        fileFirst();
}

void TMuViewInput::keyStepDown(ViewStep step)
{
    if (m_view.Row() <= lastTopRow(m_view))
        step(m_view);
    else
        fileLast();
}

bool TMuViewInput::pageAction(int action)
{
    switch (action) {
    case maPageUp:
        if (!pageUp(m_view))
            fileFirst();
        return true;
    case maPageDown:
        if (!pageDown(m_view))
            fileLast();
        return true;
    case maHalfPageUp:
        if (!halfPageUp(m_view))
            fileFirst();
        return true;
    case maHalfPageDown:
        if (!halfPageDown(m_view))
            fileLast();
        return true;
    default:
        return false;
    }
}

void TMuViewInput::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TMuViewSelect &sel = m_view.m_select;
    resetTurboBonus(m_view);
    m_windowMove = false;
    m_view.WindowMoveEnabled = false;
    if (m_view.OnMouseUp) {
        m_view.OnMouseUp(&m_view, button, shift, x, y);
        if (hostSkipped()) {
            m_buttonDown = false;
            sel.Dragging = false;
            return;
        }
    }

    if (sel.Url.isSet() && Url_Check(x, y)) {
        const TMuUrlInfo url = sel.Url;
        const QString text = QString::fromUtf16(m_view.GetTextData() + url.Start, url.End - url.Start);
        if (button == Qt::RightButton) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        } else if (m_view.OnUrlExecute) {
            m_view.OnUrlExecute(&m_view, text);
        }
    } else {
        int a = GetMouseActionType(button, shift, x, y);
        if (m_view.BlockPopup && m_view.BlockCheck() && m_view.GetPopupMenu()) {
            popupAt(x, y);
            a = maNone;
        } else if (a == maPopup) {
            m_buttonDown = false;
            sel.Armed = false;
            popupAt(x, y);
        } else if (a == maFullScreen && m_view.OnFullScreen) {
            m_view.OnFullScreen(&m_view);
        } else if (a == maMinimize && m_view.OnMinimize) {
            m_view.OnMinimize(&m_view);
        } else if (a == maMaximize && m_view.OnMaximize) {
            m_view.OnMaximize(&m_view);
        }
        m_action = maNone;
        m_pressedButton = -1;
        sel.Armed = false;

        if (sel.Dragging && sel.Active) {
            sel.SelectText = sel.selectedText(m_view.m_layout);
            if (m_view.BlockCopyAuto)
                m_view.CopyToClipboard();
        } else {
            pageAction(a);
        }
    }
    m_buttonDown = false;
    sel.Dragging = false;
}

void TMuViewInput::Click()
{
    m_view.setFocus(Qt::MouseFocusReason);
    const int64_t now = m_clock();
    if (m_clicks.isDouble(now, m_view.GetDblClickTime())) {
        if (m_view.OnDblClick)
            m_view.OnDblClick(&m_view);
    } else if (m_view.OnClick) {
        m_view.OnClick(&m_view);
    }
    // A handler that took the click over leaves the last click where it was.
    if (m_view.MouseEventSkip)
        m_view.MouseEventSkip = false;
    else
        m_clicks.keep(now);
}

bool TMuViewInput::DoMouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint point)
{
    if (m_view.MouseWheel == wwNone)
        return false;
    if (m_view.OnMouseWheel) {
        bool handled = false;
        m_view.OnMouseWheel(&m_view, shift, delta, point, handled);
        if (handled)
            return true;
    }
    if (!m_view.GetTextData())
        return false;

    const TMuWheelStep step = MuWheel_Step(m_view.MouseWheel, shift, delta);
    switch (step.kind) {
    case TMuWheelStep::Rows:
        for (int i = 0; i < step.count; ++i) {
            if (step.up ? scrollUp(m_view) : scrollDown(m_view))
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
        if (m_view.GetFontType() == ftTTF)
            m_view.FontSizeIncDec(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::LineSpace:
        m_view.LineSpaceIncDec(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::CharSpace:
        m_view.CharSpaceIncDec(step.up ? 1 : -1);
        return true;
    case TMuWheelStep::NotHandled:
        break;
    }
    return false;
}

void TMuViewInput::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (m_view.OnKeyDown)
        m_view.OnKeyDown(&m_view, key, shift);
    if (key == 0)
        return;
    switch (MuKey_DownAction(key, shift)) {
    case TMuKeyAction::LineUp:
        keyStepUp(scrollUp);
        break;
    case TMuKeyAction::LineDown:
        keyStepDown(scrollDown);
        break;
    case TMuKeyAction::PageUp:
        keyStepUp(pageUp);
        break;
    case TMuKeyAction::PageDown:
        keyStepDown(pageDown);
        break;
    case TMuKeyAction::HalfPageUp:
        halfPageUp(m_view);
        break;
    case TMuKeyAction::HalfPageDown:
        halfPageDown(m_view);
        break;
    case TMuKeyAction::Top:
        scrollToTop(m_view);
        break;
    case TMuKeyAction::Bottom:
        scrollToBottom(m_view);
        break;
    case TMuKeyAction::ColumnLeft:
        scrollColumn(m_view, -1);
        break;
    case TMuKeyAction::ColumnRight:
        scrollColumn(m_view, 1);
        break;
    case TMuKeyAction::LineSpaceInc:
        m_view.LineSpaceInc();
        break;
    case TMuKeyAction::LineSpaceDec:
        m_view.LineSpaceDec();
        break;
    case TMuKeyAction::CharSpaceInc:
        m_view.CharSpaceInc();
        break;
    case TMuKeyAction::CharSpaceDec:
        m_view.CharSpaceDec();
        break;
    default:
        break;
    }
}

void TMuViewInput::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    // Every release ends a run of page jumps, also one the host takes over.
    resetTurboBonus(m_view);
    if (m_view.OnKeyUp)
        m_view.OnKeyUp(&m_view, key, shift);
    if (key == 0)
        return;
    int tabSize = 0;
    switch (MuKey_UpAction(key, shift, tabSize)) {
    case TMuKeyAction::FontSizeInc:
        m_view.FontSizeInc();
        break;
    case TMuKeyAction::FontSizeDec:
        m_view.FontSizeDec();
        break;
    case TMuKeyAction::TabSize:
        m_view.SetTabSize(tabSize);
        key = 0;
        break;
    default:
        break;
    }
}

// ---- Ranges under the mouse ----------------------------------------------------------------

namespace {

// The hit unit lies inside its row's data (not after it) and the row has data.
bool unitInRow(const TMuViewText &view, const TMuHitTest &hit, int &rowStart)
{
    if (!hit.found())
        return false;
    int len = 0;
    const char16_t *data = view.Line_GetData(hit.row, len);
    if (!data || len <= 0)
        return false;
    rowStart = view.layout().GetPos(data);
    return hit.pos >= rowStart && hit.pos < rowStart + len;
}

} // namespace

bool TMuViewInput::Url_Check(int x, int y)
{
    TMuViewSelect &sel = m_view.m_select;
    const TMuUrlInfo before = sel.Url;
    sel.Url.clear();
    if (!m_view.UrlEnable || !m_view.OnUrlExecute)
        return false;
    int row = 0;
    int pageX = 0;
    const int pos = m_view.MousePos_Calc(QPoint(x, y), row, pageX);
    int rowStart = 0;
    if (!unitInRow(m_view, TMuHitTest{pos, row, pageX}, rowStart))
        return false;
    if (!MuSelect_FindUrl(m_view.GetTextData(), m_view.GetTextSize(), pos, sel.Url))
        return false;
    if (sel.Url.Start != before.Start || sel.Url.End != before.End)
        m_view.Draw(false);
    return true;
}

bool TMuViewInput::UrlCheck_String(int x, int y, const std::function<bool(char16_t)> &pred, TMuUrlInfo &range)
{
    const TMuUrlInfo before = range;
    range.clear();
    int row = 0;
    int pageX = 0;
    const int pos = m_view.MousePos_Calc(QPoint(x, y), row, pageX);
    int rowStart = 0;
    if (!unitInRow(m_view, TMuHitTest{pos, row, pageX}, rowStart))
        return false;
    if (!MuSelect_FindRun(m_view.GetTextData(), m_view.GetTextSize(), pos, rowStart, pred, range))
        return false;
    if (range.Start != before.Start || range.End != before.End)
        m_view.Draw(false);
    return true;
}

bool TMuViewInput::Hanja_Check(int x, int y)
{
    TMuUrlInfo &run = m_view.m_select.Hanja;
    if (!m_view.GetHanjaMode() || !m_view.GetHanjaHelp()) {
        run.clear();
        return false;
    }
    return UrlCheck_String(
        x, y, [](char16_t ch) { return HanEncode_Char_HanjaCheck(ch); }, run);
}

bool TMuViewInput::Japan_Check(int x, int y)
{
    TMuUrlInfo &run = m_view.m_select.Kana;
    if (!m_view.GetJapanMode() || !m_view.GetJapanHelp()) {
        run.clear();
        return false;
    }
    return UrlCheck_String(
        x, y, [](char16_t ch) { return HanEncode_Char_JapanCheck(ch); }, run);
}
