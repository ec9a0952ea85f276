#pragma once

// Scroll rules of the text view, kept apart from the widget so that they can be
// worked out and tested on plain numbers: the target row of each vertical step, the
// horizontal steps, the TurboScroll bonus that grows with repeated page jumps, the
// ranges and positions of the two scroll bars, and the pixel counter of pixel auto
// scroll. The widget (TMuViewText) applies the results: it moves its rows, renders
// and paints.

#include "view/MuViewTypes.h"

#include <optional>

// Vertical and horizontal step codes. 0 to 8 are the classic scroll-bar codes, so the
// actions of a scroll bar pass straight through; the two half-page codes are the view's own.
enum TMuScrollCode : int {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scThumbPosition = 4, // the thumb was let go: no step
    scThumbTrack = 5,    // the thumb is dragged: go to the given position
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
    scHalfPageUp = -100,
    scHalfPageDown = -99
};

// The page as the vertical rules see it.
struct TMuScrollFrame {
    int top = 0;      // top row
    int rows = 0;     // rows of the document
    int pageRows = 0; // rows of one page (of one half page in split screen)
    bool split = false;

    // Rows one jump moves for a page: two pages side by side in split screen.
    int screenRows() const { return split ? 2 * pageRows : pageRows; }
    // The highest top row: the last page shows the last rows (0 when all fit).
    int lastTop() const;
};

// What the scroll bars show.
struct TMuScrollBarState {
    bool vertShown = false;
    int vertRange = 0;
    int vertPos = 0;
    bool horzShown = false;
    int horzRange = 0;
    int horzPos = 0;
};

// Inputs of the scroll bars besides the frame.
struct TMuScrollBarInputs {
    // Which bars the view's ScrollBars setting allows.
    bool vertAllowed = true;
    bool horzAllowed = true;
    bool fullScreen = false;
    bool showScrollBar = false;
    bool showScrollBarFull = false;
    int col = 0;
    int pageCols = 0;
    int visibleCols = 0;
    int pageWidth = 0; // the page width the rows are drawn into
    int pitch = 1;
    bool wrapAtWindow = false; // wrapping is in effect at the window width
};

class TMuViewScroll {
public:
    // The bonus never passes this many rows.
    static constexpr double TurboLimit = 300.0;

    // Target top row of a vertical step, clamped to 0 .. lastTop; none for a code that
    // does not scroll and when the page would not move. turbo adds the whole rows of the
    // bonus to page jumps; pageLastLine keeps the last row of a page on the next one.
    std::optional<int> VerticalTarget(int code, int pos, const TMuScrollFrame &frame, bool turbo,
                                      bool pageLastLine) const;
    // The top row that step asks for before the clamp (the rows' end for scBottom); none
    // for a code that does not scroll.
    std::optional<int> VerticalWanted(int code, int pos, const TMuScrollFrame &frame, bool turbo,
                                      bool pageLastLine) const;
    // Target column of a horizontal step; none for an unknown code or when Col would not
    // move. While wrapping at the window width the column stays 0.
    static std::optional<int> HorizontalTarget(int code, int pos, int col, int pageCols, int visibleCols,
                                               bool wrapping, TWordWrapType wrapType);

    // The bonus of page jumps: grows by accelRatio / 2 rows with every jump that moves
    // the page, up to TurboLimit; a key or button release takes it back to 0.
    double TurboBonus() const { return m_turboBonus; }
    void GrowTurbo(int accelRatio);
    void ResetTurbo() { m_turboBonus = 0; }

    // How far the page is drawn above its top row during pixel auto scroll.
    int PixelCounter() const { return m_pixelCounter; }
    void SetPixelCounter(int pixels) { m_pixelCounter = pixels; }

    // One tick of pixel auto scroll: the page moves up one pixel; once a whole row band
    // has passed, the counter starts again and the page is to move down one row.
    enum class PixelStep { Paint, NextRow };
    PixelStep PixelTick(int rowBand);

    // The step code of a scroll bar's action (QAbstractSlider::SliderAction); none for an
    // action that is no step.
    static std::optional<int> SliderActionCode(int action);

    // Ranges, positions and visibility of the two bars.
    static TMuScrollBarState ScrollBars(const TMuScrollFrame &frame, const TMuScrollBarInputs &in);

private:
    double m_turboBonus = 0;
    int m_pixelCounter = 0;
};
