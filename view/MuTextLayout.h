#pragma once

// Row layout and page metrics of the text view: wraps a decoded UTF-16 text into display
// rows, measures the page they are shown on and maps text positions to rows, pages and
// reading anchors. It works on a text it does not own (the view's text model) and measures
// through a TMuGlyphMetrics, so it runs and is tested without a window.
//
// Rows are 0-based, pages 1-based, positions are offsets in UTF-16 units. A unit of 128 or
// more counts as 2 columns, any other as 1 (256 and 1 while the document is read byte for
// byte); a TAB advances to the next multiple of TabSize columns. Ruby marks (U+007F and a
// five-digit key) and image marks ("}", a five-digit key and LF) take no room in a row.

#include "view/MuGlyphMetrics.h"
#include "view/MuViewTypes.h"

#include <QMargins>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The view settings the layout reads; the view's setters write them and re-run the layout.
struct TMuLayoutOptions {
    bool WordWrap = false;
    TWordWrapType WordWrapType = wrWindow;
    TWordWrapMode WordWrapMode = wtNone;
    // Columns of a row with wrUser; 0 or less is read as 80 (and stored so by a layout).
    int WordWrapSize = 0;
    bool WordWrapAlign = false;
    bool SplitScreen = false;
    // Percent of the left margin kept on each side of the centre line in split screen.
    int SplitMargin = 100;
    bool SplitLine = false;
    // Row gap in percent of the row height.
    int LineSpace = 0;
    // Pixels added to every glyph advance.
    int CharSpace = 0;
    // Columns of a tab stop; below 1 is read as 1.
    int TabSize = 4;
    bool TrimLine = false;
    bool Indent = false;
    bool FullScreen = false;
    // Page margins in normal and full-screen mode; only left and top are used.
    QMargins ViewMargin{3, 3, 3, 3};
    QMargins ViewMarginFull{3, 3, 3, 3};

    bool operator==(const TMuLayoutOptions &) const = default;
};

// True when ch belongs to one of the enabled classes: ASCII digits, ASCII letters, the
// twelve URL marks "-_:/?&%;~@.=", or CJK (kana, unified and compatibility ideographs and
// Hangul syllables).
bool MuCheckUrlStr(char16_t ch, bool digits, bool letters, bool urlMarks, bool cjk);

class TMuTextLayout {
public:
    // Columns a row never exceeds, also without wrapping.
    static constexpr int MaxRowColumns = 512;
    static constexpr int RubyMarkUnits = 6;
    static constexpr int ImageMarkUnits = 7;

    // Measures with the 16-dot bitmap cells until other metrics are set.
    TMuTextLayout();
    ~TMuTextLayout();
    TMuTextLayout(const TMuTextLayout &) = delete;
    TMuTextLayout &operator=(const TMuTextLayout &) = delete;

    TMuLayoutOptions &options() { return m_opt; }
    const TMuLayoutOptions &options() const { return m_opt; }

    // --- Inputs from the view -------------------------------------------------------------
    // The glyph metrics of the current font (null: the 16-dot cells); empties the
    // glyph-width cache.
    void setMetrics(std::shared_ptr<const TMuGlyphMetrics> metrics);
    const TMuGlyphMetrics &metrics() const { return *m_metrics; }
    const std::shared_ptr<const TMuGlyphMetrics> &sharedMetrics() const { return m_metrics; }
    void setClientSize(int width, int height);
    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    // The widest row the view can render (see backBufferBaseWidthFor); at least 4,096.
    void setBackBufferBaseWidth(int width);
    int backBufferBaseWidth() const { return m_baseWidth; }
    // The document is read byte for byte (ttAscii): glyph slots are the low byte, only
    // units of 256 or more take two columns, a TAB is an ordinary glyph.
    void setSingleByte(bool on);
    bool singleByte() const { return m_singleByte; }
    // Ruby is shown: every row gets the ruby height on top.
    void setRubyShown(bool on) { m_rubyShown = on; }
    bool rubyShown() const { return m_rubyShown; }
    // Inline images take their rows below an image mark.
    void setImagesInline(bool on) { m_imagesInline = on; }
    bool imagesInline() const { return m_imagesInline; }

    // The back-buffer base width of a desktop: the sum of the screens' widths + 512,
    // at least the primary screen's width + 512, at least 4,096.
    static int backBufferBaseWidthFor(int sumOfScreenWidths, int screenWidth);

    // --- Page metrics ---------------------------------------------------------------------
    // Recomputes the page metrics and the image box from the client size, the margins and
    // the font; keepImageRows leaves the image-rows value as the last layout used it.
    void SetPageInfo(bool keepImageRows = false);
    int GetMarginLeft() const;
    int GetMarginTop() const;
    int GetMarginBottom() const;
    // Margin kept on each side of the centre line in split screen.
    int splitGutter() const;

    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    int pitch() const { return m_pitch; }
    int rubyHeight() const { return m_rubyHeight; }
    int rowHeight() const { return m_rowHeight; }
    int rowGap() const { return m_rowGap; }
    int visibleCols() const { return m_visibleCols; }
    int widestRowWidth() const { return m_widestRow; }
    int imageRows() const { return m_imageRows; }
    int imageBoxWidth() const { return m_imageBoxWidth; }
    int imageBoxHeight() const { return m_imageBoxHeight; }

    int GetPageRows() const { return m_pageRows; }
    int GetPageCols() const { return m_pageCols; }
    int GetPageHeight() const { return m_pageHeight; }
    // The smaller of the back-buffer base width and the page width.
    int GetPageWidth() const;

    // --- Wrap -----------------------------------------------------------------------------
    // Wraps text[0 .. length) into rows, up to its first NUL unit. The text must outlive the
    // rows (Line_Clear before it is replaced). A text whose first CR is not followed by LF
    // is CR-only: there every CR ends a row as a LF does (GetCharInfo answers class 2),
    // while in any other text a CR takes no room and a LF ends the row. split below 0
    // lets SplitScreen decide, 0 asks for a single page, above 0 for split screen.
    void Line_Calc(const char16_t *text, int length, int split = -1);
    // Forgets the rows and the text.
    void Line_Clear();
    // A flag Line_Calc looks at every few thousand rows: once set, the wrap ends where it
    // is (the rows then cover only part of the text). Null: never.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    // A layout with this one's options, sizes and reading flags that measures with
    // metrics and has no rows: it may wrap a text on another thread (see
    // TMuGlyphMetrics::cloneForThread), and takeRows brings its rows here.
    std::unique_ptr<TMuTextLayout> copyInputs(std::shared_ptr<const TMuGlyphMetrics> metrics) const;
    // Whether the two layouts wrap a text alike: options, sizes and reading flags
    // (not the metrics, which the caller compares).
    bool sameInputs(const TMuTextLayout &other) const;
    // Takes the rows another layout with the same inputs made (Line_Calc with the
    // default split) as if Line_Calc had run here; from is left without rows.
    void takeRows(TMuTextLayout &from);

    // Effective wrap type of the last layout (wrNone while not wrapping).
    TWordWrapType wrapTypeInEffect() const { return m_wrapType; }
    int wrapWidth() const { return m_wrapWidth; }
    bool wrapInEffect() const { return m_wrapInEffect; }
    bool splitInEffect() const { return m_splitInEffect; }
    void setSplitInEffect(bool on) { m_splitInEffect = on; }

    const char16_t *text() const { return m_text; }
    // The text of the last layout ends its lines with CR alone.
    bool crOnly() const { return m_crOnly; }
    // Units the rows cover: the text up to its first NUL.
    int textLength() const { return m_length; }
    int GetLineCount() const { return int(m_rows.size()); }
    // Offset of the row's first unit before trimming; -1 outside the rows.
    int rowStart(int row) const;

    // The row's first unit after trimming and its length in units (line ends included);
    // nullptr and 0 outside the rows or without text. A negative row is row 0.
    const char16_t *Line_GetData(int row, int &len) const;

    // Class of the unit at p standing at column col: 3 NUL or CR, 2 LF (and CR in a CR-only
    // text), 1 TAB, 0 any other;
    // cols and width receive its columns and pixel advance, space its spacing share.
    int GetCharInfo(const char16_t *p, int col, int &cols, int &width, int &space);
    // Columns a TAB at column col advances.
    int Tab_Calc(int col) const;
    // Advance of ch in pixels: the cached glyph width plus CharSpace.
    int FontCache_Get(char16_t ch);
    void FontCache_Clear();

    // Justification of a row: returns the pixels added to each blank and keeps the pixels
    // added to every other glyph (perGlyphExtra). 0 unless WordWrapAlign is on, wrapping
    // is in effect and the row does not end a line.
    int GetWordWrapAlignSize(const char16_t *row, int len);
    int GetWordWrapAlignSize(int row);
    int perBlankExtra() const { return m_blankExtra; }
    int perGlyphExtra() const { return m_glyphExtra; }

    int TextWidth(QStringView text) const;
    int TextWidth(const char16_t *text, int n) const;
    int TextHeight(QStringView text) const;

    // --- Positions, rows and pages --------------------------------------------------------
    // Row whose trimmed span holds the position or pointer; 0 when none does.
    int GetRow(int pos) const;
    int GetRow(const char16_t *p) const;
    // Offset of the row's first unit after trimming; offset of a pointer (0 outside).
    int GetPos(int row) const;
    int GetPos(const char16_t *p) const;
    // Reading anchor: the start of the paragraph or of the sentence part that holds the
    // row's start or the pointer, found within 100 units before it.
    int GetPosLine(int row) const;
    int GetPosLine(const char16_t *p) const;
    // Row at which a stored anchor position is shown again after a new layout.
    int GetRowLine(int pos) const;
    int GetRowLine(const char16_t *p) const;

    // 1-based page of the top row, and the number of pages.
    int GetPage(int topRow);
    int GetPageMax();

private:
    int textWidthOf(char16_t ch) const { return TextWidth(QStringView(&ch, 1)); }
    bool isWordUnit(char16_t ch) const;
    // The glyph-width cache entry of a unit: whole Hangul and CJK blocks share one.
    char16_t glyphSlot(char16_t ch) const
    {
        if (m_singleByte)
            return ch & 0xFF;
        if (ch >= 0xAC00 && ch <= 0xD7A3)
            return 0xAC00;
        if ((ch >= 0x4E00 && ch <= 0x9F9C) || (ch >= 0xF900 && ch <= 0xFA0B))
            return 0x4E00;
        return ch;
    }
    bool isRowEnd(char16_t ch) const;
    int gutterFor(bool splitRequested, int margin) const;
    int marginLeftFor(bool splitActive) const;
    const QMargins &marginsInUse() const;

    TMuLayoutOptions m_opt;
    std::shared_ptr<const TMuGlyphMetrics> m_metrics;
    // Bare glyph width per UTF-16 unit value; -1 until measured.
    std::unique_ptr<int[]> m_glyphWidths;
    // The same per unit value (shared slots copied out), read by the wrap's short way.
    std::unique_ptr<int[]> m_unitWidths;

    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_baseWidth = 4096;
    bool m_singleByte = false;
    bool m_rubyShown = false;
    bool m_imagesInline = true;
    const std::atomic<bool> *m_stop = nullptr;

    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_pitch = 0;
    int m_rubyHeight = 0;
    int m_rowHeight = 0;
    int m_rowGap = 0;
    int m_pageRows = 0;
    int m_visibleCols = 0;
    int m_pageCols = 80;
    int m_widestRow = 0;
    int m_imageRows = 1;
    int m_imageBoxWidth = 0;
    int m_imageBoxHeight = 0;

    TWordWrapType m_wrapType = wrNone;
    int m_wrapWidth = 0;
    bool m_wrapInEffect = false;
    bool m_splitInEffect = false;
    int m_blankExtra = 0;
    int m_glyphExtra = 0;

    const char16_t *m_text = nullptr;
    int m_length = 0;
    bool m_crOnly = false;
    // Offset of the first unit of each row; non-decreasing.
    std::vector<int32_t> m_rows;
};
