/*
 * Turns scroll requests into new top rows and columns, keeps the turbo bonus and the pixel counter
 * that carry over between calls, and derives the scroll bars' ranges, positions and visibility.
 * VerticalTarget asks VerticalWanted for the raw row, then clamps it to 0 .. lastTop, so each
 * code's arithmetic stays free of bounds; HorizontalTarget does both steps itself. GrowTurbo and
 * ResetTurbo change the bonus that later page jumps read. SliderActionCode maps a scroll bar's
 * action to the step codes the target functions take.
 */
#include "view/MuViewScroll.h"

#include <QAbstractSlider>

#include <algorithm>

int TMuScrollFrame::lastTop() const
{
    // With 100 rows and 30 page rows the last top is 70; in split screen two pages of 30 leave 40;
    // when all rows fit the difference is negative and max gives 0.
    return std::max(0, rows - screenRows());
}

std::optional<int> TMuViewScroll::VerticalTarget(int code, int pos, const TMuScrollFrame &frame, bool turbo,
                                                 bool pageLastLine) const
{
    const std::optional<int> wanted = VerticalWanted(code, pos, frame, turbo, pageLastLine);
    if (!wanted)
        return std::nullopt;
    // min comes first and max last, so a negative wish still ends at 0 when lastTop is 0. Example:
    // top 65, lastTop 70, a page down of 30 wants 95 and gets 70.
    const int target = std::max(0, std::min(*wanted, frame.lastTop()));
    // A step that leaves the page where it is yields none, the same as a code that does not
    // scroll.
    if (target == frame.top)
        return std::nullopt;
    return target;
}

std::optional<int> TMuViewScroll::VerticalWanted(int code, int pos, const TMuScrollFrame &frame, bool turbo,
                                                 bool pageLastLine) const
{
    const int t = frame.top;
    const int r = frame.pageRows;
    const int page = frame.screenRows();
    // Only the whole rows of the bonus count: 12.5 adds 12 rows.
    const int bonus = turbo ? int(m_turboBonus) : 0;
    int target = 0;
    switch (code) {
    case scLineUp:
        target = t - 1;
        break;
    case scLineDown:
        target = t + 1;
        break;
    case scPageUp:
        // With pageLastLine the jump is one row short, so the edge row stays on screen. Example:
        // top 40, page 30, no bonus gives 11 instead of 10.
        target = t - (bonus + page) + (pageLastLine ? 1 : 0);
        break;
    case scPageDown:
        target = t + bonus + page - (pageLastLine ? 1 : 0);
        break;
    case scThumbTrack:
        target = pos;
        break;
    case scTop:
        target = 0;
        break;
    case scBottom:
        // The row count lies past any valid top; VerticalTarget clamps it to lastTop.
        target = frame.rows;
        break;
    case scHalfPageUp:
        // In split screen a half-page step moves one whole page of pageRows, since two pages are
        // shown; otherwise it moves half, rounded down: 31 rows give 15.
        target = t - (frame.split ? r : r / 2);
        break;
    case scHalfPageDown:
        target = t + (frame.split ? r : r / 2);
        break;
    default:
        return std::nullopt;
    }
    return target;
}

std::optional<int> TMuViewScroll::HorizontalTarget(int code, int pos, int col, int pageCols, int visibleCols,
                                                   bool wrapping, TWordWrapType wrapType)
{
    int target = 0;
    switch (code) {
    case scLineUp:
        target = col - 1;
        break;
    case scLineDown:
        target = col + 1;
        break;
    case scPageUp:
        // Horizontal page steps move a fixed 8 columns.
        target = col - 8;
        break;
    case scPageDown:
        target = col + 8;
        break;
    case scTop:
        target = 0;
        break;
    case scBottom:
        target = pageCols;
        break;
    case scThumbPosition:
    case scThumbTrack:
        target = pos;
        break;
    default:
        return std::nullopt;
    }
    // The upper clamp comes first; when the visible columns exceed pageCols the bound is negative,
    // and the next check turns it into 0. Wrapping at the window width pins the column at 0 for
    // every code.
    target = std::min(target, pageCols - visibleCols);
    if (target < 0 || (wrapping && wrapType == wrWindow))
        target = 0;
    if (target == col)
        return std::nullopt;
    return target;
}

void TMuViewScroll::GrowTurbo(int accelRatio)
{
    // Each call adds half the ratio: ratio 5 adds 2.5, so the bonus reaches TurboLimit after 120
    // calls.
    m_turboBonus = std::min(TurboLimit, m_turboBonus + accelRatio * 0.5);
}

TMuViewScroll::PixelStep TMuViewScroll::PixelTick(int rowBand)
{
    // Counting from 0 with rowBand 20, ticks 1 to 20 paint and the 21st resets the counter and
    // asks for the next row.
    ++m_pixelCounter;
    if (m_pixelCounter <= rowBand)
        return PixelStep::Paint;
    m_pixelCounter = 0;
    return PixelStep::NextRow;
}

TMuScrollBarState TMuViewScroll::ScrollBars(const TMuScrollFrame &frame, const TMuScrollBarInputs &in)
{
    TMuScrollBarState s;
    const int r = frame.pageRows;
    const int hSpan = in.pageCols - in.visibleCols;
    // A range of at least 1 keeps it positive even when nothing scrolls; a hidden bar gets 0
    // further down.
    s.horzRange = hSpan > 0 ? hSpan : 1;
    s.vertRange = frame.rows - r > 0 ? frame.rows - r : 1;
    // The position may not pass the range or the rows that can scroll, and never drops below 0.
    s.vertPos = std::max(0, std::min({frame.top, frame.rows - r, s.vertRange}));
    s.horzPos = std::max(0, std::min({in.col, hSpan, s.horzRange}));

    const bool wanted = in.fullScreen ? in.showScrollBarFull : in.showScrollBar;
    s.vertShown = wanted && in.vertAllowed;
    s.horzShown = wanted && in.horzAllowed;
    if (r >= frame.rows) {
        s.vertShown = false;
    } else if (frame.split) {
        // Two pages are on screen: the bar is needed only when the rows pass both.
        s.vertRange = frame.rows - r;
        // Example: 100 rows and 30 page rows give a range of 70 and the bar stays; 50 rows give
        // 20, and since 30 >= 20 the bar hides.
        if (r >= s.vertRange)
            s.vertShown = false;
        s.vertPos = std::min(s.vertPos, s.vertRange);
    }
    // The page width in columns uses a pitch of at least 1: width 800 and pitch 8 give 100
    // columns, so a 90-column page needs no bar.
    if (in.pageWidth / std::max(1, in.pitch) >= in.pageCols || in.wrapAtWindow)
        s.horzShown = false;
    if (!s.vertShown)
        s.vertRange = s.vertPos = 0;
    if (!s.horzShown)
        s.horzRange = s.horzPos = 0;
    return s;
}

// Actions without a step code, such as SliderNoAction, give none.
std::optional<int> TMuViewScroll::SliderActionCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return scLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return scLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return scPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return scPageDown;
    case QAbstractSlider::SliderToMinimum:
        return scTop;
    case QAbstractSlider::SliderToMaximum:
        return scBottom;
    case QAbstractSlider::SliderMove:
        return scThumbTrack;
    default:
        return std::nullopt;
    }
}
