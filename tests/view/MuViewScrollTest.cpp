/*
 * Checks TMuViewScroll's scroll arithmetic without a widget. VerticalTarget and HorizontalTarget
 * turn a scroll code and thumb position into a new top row or column, or into no value when
 * nothing would move. ScrollBars works out whether each bar shows, along with its range and
 * position, from a frame and a set of inputs. A TMuViewScroll instance carries state between
 * calls: a turbo bonus grown by GrowTurbo and cleared by ResetTurbo, and a pixel counter advanced
 * by PixelTick.
 */
#include "view/MuViewScroll.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row of the vertical table: scroll code, thumb position, the frame to scroll from, whether
// paging keeps the page's last row in view, and the expected top row, empty when the call reports
// no move.
struct VerticalCase {
    const char *name;
    int code;
    int pos;
    TMuScrollFrame frame;
    bool pageLastLine;
    std::optional<int> target;
};

TEST(MuViewScroll, VerticalTargets)
{
    // The cases read a frame as top row, row count, rows per page and split flag. From top 40 of
    // 100 rows at 10 per page, the last page starts at 100 - 10 = 90. The split frame shows two
    // pages, so its bottom is 100 - 20 = 80 and its page steps move 20 rows.
    const TMuScrollFrame mid{40, 100, 10, false};
    const TMuScrollFrame split{40, 100, 10, true};
    const VerticalCase cases[] = {
        {"line up", scLineUp, 0, mid, false, 39},
        {"line down", scLineDown, 0, mid, false, 41},
        {"page up", scPageUp, 0, mid, false, 30},
        {"page down", scPageDown, 0, mid, false, 50},
        {"page down keeps the last row", scPageDown, 0, mid, true, 49},
        {"page up keeps the first row", scPageUp, 0, mid, true, 31},
        {"split page down moves two pages", scPageDown, 0, split, false, 60},
        {"split page up", scPageUp, 0, split, false, 20},
        {"half page down", scHalfPageDown, 0, mid, false, 45},
        {"half page up", scHalfPageUp, 0, mid, false, 35},
        {"split half page is a whole page", scHalfPageDown, 0, split, false, 50},
        {"thumb track", scThumbTrack, 77, mid, false, 77},
        {"thumb position does nothing", scThumbPosition, 77, mid, false, std::nullopt},
        {"end of scroll does nothing", scEndScroll, 77, mid, false, std::nullopt},
        {"unknown code", 42, 77, mid, false, std::nullopt},
        {"top", scTop, 0, mid, false, 0},
        {"bottom is the last page", scBottom, 0, mid, false, 90},
        {"split bottom shows two pages", scBottom, 0, split, false, 80},
        {"track past the end is clamped", scThumbTrack, 500, mid, false, 90},
        {"track below 0", scThumbTrack, -5, mid, false, 0},
        {"no move at the top", scLineUp, 0, {0, 100, 10, false}, false, std::nullopt},
        {"no move at the end", scPageDown, 0, {90, 100, 10, false}, false, std::nullopt},
        {"page down near the end stops at the last page", scPageDown, 0, {85, 100, 10, false}, false, 90},
        {"everything fits", scLineDown, 0, {0, 5, 10, false}, false, std::nullopt},
    };
    // A fresh instance has no turbo bonus, so passing true for TurboScroll leaves every expected
    // jump at its plain size.
    TMuViewScroll scroll;
    for (const VerticalCase &c : cases)
        EXPECT_EQ(scroll.VerticalTarget(c.code, c.pos, c.frame, true, c.pageLastLine), c.target) << c.name;
}

TEST(MuViewScroll, TurboBonusAddsWholeRowsToPageJumps)
{
    TMuViewScroll scroll;
    const TMuScrollFrame frame{0, 1000, 10, false};
    // AccelRatio 2: the jumps move r, r + 1, r + 2 rows.
    int top = 0;
    for (int expected : {10, 11, 12}) {
        // The frame is rebuilt with the current top each time because the target is an absolute
        // row; its distance from the old top is the jump size.
        const auto target = scroll.VerticalTarget(scPageDown, 0, {top, 1000, 10, false}, true, false);
        ASSERT_TRUE(target);
        EXPECT_EQ(*target - top, expected);
        top = *target;
        // Each growth with ratio 2 makes the next page jump one row longer, which gives 10, 11,
        // then 12.
        scroll.GrowTurbo(2);
    }
    // The bonus from the loop is still in place here, yet a line step moves only 1 row, and
    // passing false for TurboScroll gives a plain 10.
    EXPECT_EQ(scroll.VerticalTarget(scLineDown, 0, frame, true, false), 1) << "line steps get no bonus";
    EXPECT_EQ(scroll.VerticalTarget(scPageDown, 0, frame, false, false), 10) << "without TurboScroll";
    scroll.ResetTurbo();
    EXPECT_EQ(scroll.TurboBonus(), 0);

    for (int i = 0; i < 1000; ++i)
        scroll.GrowTurbo(10);
    EXPECT_EQ(scroll.TurboBonus(), TMuViewScroll::TurboLimit);
}

TEST(MuViewScroll, HorizontalTargets)
{
    // Every case uses 100 page columns and 30 visible ones, so the rightmost start is 100 - 30 =
    // 70. A page step moves 8 columns, as 0 to 8 and 20 to 12 show. Unlike the vertical table,
    // scThumbPosition moves here. Wrapping at the window pins the column at 0, pulling column 3
    // back to 0, while wrUser wrapping still scrolls.
    struct Case {
        int code;
        int pos;
        int col;
        bool wrapping;
        TWordWrapType type;
        std::optional<int> target;
    } const cases[] = {
        {scLineDown, 0, 0, false, wrNone, 1},
        {scLineUp, 0, 0, false, wrNone, std::nullopt},
        {scPageDown, 0, 0, false, wrNone, 8},
        {scPageUp, 0, 20, false, wrNone, 12},
        {scBottom, 0, 0, false, wrNone, 70},
        {scTop, 0, 5, false, wrNone, 0},
        {scThumbTrack, 30, 0, false, wrNone, 30},
        {scThumbPosition, 30, 0, false, wrNone, 30},
        {scThumbTrack, 500, 0, false, wrNone, 70},
        {scEndScroll, 0, 0, false, wrNone, std::nullopt},
        {scLineDown, 0, 0, true, wrWindow, std::nullopt},
        {scLineDown, 0, 0, true, wrUser, 1},
        {scLineDown, 0, 3, true, wrWindow, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMuViewScroll::HorizontalTarget(c.code, c.pos, c.col, 100, 30, c.wrapping, c.type),
                  c.target)
            << "code " << c.code << " pos " << c.pos << " col " << c.col;
}

TEST(MuViewScroll, ScrollBars)
{
    TMuScrollBarInputs in;
    in.showScrollBar = true;
    in.pageCols = 100;
    in.visibleCols = 30;
    in.pageWidth = 300;
    in.pitch = 10;
    in.col = 5;

    // The vertical range is 100 - 10 = 90 and the horizontal range is pageCols 100 - visibleCols
    // 30 = 70. The two positions echo the top row and the column.
    TMuScrollBarState s = TMuViewScroll::ScrollBars({40, 100, 10, false}, in);
    EXPECT_TRUE(s.vertShown);
    EXPECT_EQ(s.vertRange, 90);
    EXPECT_EQ(s.vertPos, 40);
    EXPECT_TRUE(s.horzShown);
    EXPECT_EQ(s.horzRange, 70);
    EXPECT_EQ(s.horzPos, 5);

    EXPECT_FALSE(TMuViewScroll::ScrollBars({0, 8, 10, false}, in).vertShown) << "all rows fit";
    // A split frame shows 2 * 10 = 20 rows, so 15 rows need no bar and 25 do.
    EXPECT_FALSE(TMuViewScroll::ScrollBars({0, 15, 10, true}, in).vertShown) << "both pages hold the rows";
    EXPECT_TRUE(TMuViewScroll::ScrollBars({0, 25, 10, true}, in).vertShown);

    TMuScrollBarInputs hidden = in;
    hidden.showScrollBar = false;
    s = TMuViewScroll::ScrollBars({40, 100, 10, false}, hidden);
    EXPECT_FALSE(s.vertShown);
    EXPECT_FALSE(s.horzShown);
    // In full screen, showScrollBarFull decides instead of showScrollBar.
    hidden.fullScreen = true;
    hidden.showScrollBarFull = true;
    EXPECT_TRUE(TMuViewScroll::ScrollBars({40, 100, 10, false}, hidden).vertShown)
        << "full screen has its own";

    TMuScrollBarInputs vertOnly = in;
    vertOnly.horzAllowed = false;
    s = TMuViewScroll::ScrollBars({40, 100, 10, false}, vertOnly);
    EXPECT_TRUE(s.vertShown);
    EXPECT_FALSE(s.horzShown);

    TMuScrollBarInputs wrapped = in;
    wrapped.wrapAtWindow = true;
    EXPECT_FALSE(TMuViewScroll::ScrollBars({40, 100, 10, false}, wrapped).horzShown);
    TMuScrollBarInputs narrow = in;
    // With pageCols equal to visibleCols there is nothing to scroll sideways.
    narrow.pageCols = 30;
    EXPECT_FALSE(TMuViewScroll::ScrollBars({40, 100, 10, false}, narrow).horzShown)
        << "the rows fit the page";
}

TEST(MuViewScroll, PixelTicksPassOneRowBandThenMoveARow)
{
    TMuViewScroll scroll;
    // With a 16-pixel band, each of the first 16 ticks paints and counts one pixel. The 17th moves
    // to the next row and resets the counter, so one band takes 17 ticks.
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(scroll.PixelTick(16), TMuViewScroll::PixelStep::Paint);
        EXPECT_EQ(scroll.PixelCounter(), i);
    }
    EXPECT_EQ(scroll.PixelTick(16), TMuViewScroll::PixelStep::NextRow);
    EXPECT_EQ(scroll.PixelCounter(), 0);
}

} // namespace
