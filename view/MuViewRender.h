#pragma once

// Painting of the text view, kept apart from the widget: renders the display rows of a
// TMuTextLayout into the text back buffer and assembles from it the composite buffer
// that the widget shows.
//
// The text back buffer holds whole rows from their first column, so a horizontal
// scroll only copies it again at another offset; a one-row scroll moves its content by
// one row band and renders only the row that comes in. Rows are drawn glyph by glyph:
// the system font or the Hangul library's bitmap fonts, ruby text over its base glyph,
// Hanja and kana as their Hangul readings, selection inversion, URL and reading-run
// highlighting, justification, a halo in the see-through mode, and inline images,
// which the host draws through OnDrawImage.
//
// Screen row k of the page (0 = the top row) is drawn with its top at
// top margin + k × (row height + row gap); the left page starts at the left margin, the
// right page of split screen at client width ÷ 2 + the split gutter.

#include "core/MuHash.h"
#include "view/MuTextLayout.h"
#include "view/MuTextModel.h"
#include "view/MuViewTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class TMuHanLib;

// A run of the decoded text: start included, end excluded; -1 for none.
struct TMuTextSpan {
    int start = -1;
    int end = -1;

    bool holds(int pos) const { return start >= 0 && pos >= start && pos < end; }
};

// What is highlighted: the selection (kept by the input code) and the runs under the mouse.
struct TMuRenderMarks {
    TMuSelectMode BlockMode = bmBlockLine;
    // Ordered ends of the selection as text positions, both included; -1 without one.
    int SelStart = -1;
    int SelEnd = -1;
    // Column block: first and last row, left and right edge in pixels from the page's left
    // text edge (both included); -1 when unset.
    int BlockFirstRow = -1;
    int BlockLastRow = -1;
    int BlockLeft = -1;
    int BlockRight = -1;
    // Drawn as selected.
    TMuTextSpan Url;
    // Drawn as written instead of as their Hangul readings.
    TMuTextSpan Hanja;
    TMuTextSpan Kana;
};

// The view's settings that painting reads.
struct TMuRenderStyle {
    QColor Color{Qt::white}; // background
    QColor FontColor{Qt::black};
    QFont Font;
    TMuFontType FontType = ftTTF;
    TMuHanLib *HanLib = nullptr; // borrowed; needed by the bitmap font types
    TMuEncodeType EncodeType = ttKs;
    // See-through mode: the background is drawn with alpha 0 and glyphs get a halo.
    bool Transparent = false;
    bool HanjaMode = false;
    bool HanjaHelp = false;
    bool JapanMode = false;
    bool JapanHelp = false;
    QColor HanjaColor{Qt::cyan};
    // Ruby is shown (ruby on and the document has ruby marks).
    bool Ruby = false;
    // The document has image marks; images are shown at all.
    bool ImgText = false;
    bool ImgUse = true;
};

// What the composite adds to the text.
struct TMuComposeStyle {
    int Col = 0;          // columns scrolled away horizontally
    int PixelCounter = 0; // pixels the page stands above its top row (pixel auto scroll)
    // Cut partly visible rows below the page (page clipping or split screen).
    bool ClipPage = false;
    // The centre line of split screen.
    bool SplitLine = false;
    Qt::PenStyle LineStyle = Qt::DotLine;
    int LineThick = 1;
    QColor LineColor{Qt::black};
};

// One image drawn lately: the row of its mark, the screen row it was drawn at, its file.
struct TMuImageInfo {
    int row = 0;
    int top = 0;
    QString file;
};

// The images of the rows drawn lately; at most one record per row, the most recently
// used last, trimmed to the newest Keep records.
class TMuImageList {
public:
    static constexpr int Keep = 50;

    // Copies the row's record into info and marks it as used; false (and the list trimmed)
    // when the row has none.
    bool getImage(TMuImageInfo &info, int row);
    void addImage(int row, int top, const QString &file);
    void resetImage();
    void clear() { m_list.clear(); }
    int count() const { return int(m_list.size()); }

private:
    std::vector<TMuImageInfo> m_list;
};

// Moves the red and green bytes of a towards b by percent (0..100), the blue byte by
// percent + 30; the top byte stays a's.
int32_t GetDimColor(int32_t a, int32_t b, int percent);
// A colour value of the settings (0x00BBGGRR) as a colour, and back.
QColor MuColor_FromRef(int32_t ref);
int32_t MuColor_ToRef(const QColor &color);

class TMuViewRender {
public:
    using DrawImageEvent = std::function<void(QPainter *canvas, int nViewRow, int nLeft, int nTop,
                                              QRect *rect, const QString &sFileName, bool bFullSize)>;
    using PaintEvent = std::function<void(QPainter *canvas)>;

    // Renders the rows of layout over the text and tables of model; both outlive it.
    TMuViewRender(TMuTextLayout &layout, TMuTextModel &model);
    TMuViewRender(const TMuViewRender &) = delete;
    TMuViewRender &operator=(const TMuViewRender &) = delete;

    TMuRenderStyle Style;
    TMuRenderMarks Marks;
    // The host draws an image into the rectangle; the canvas paints on the text back buffer.
    DrawImageEvent OnDrawImage;

    // The largest text back buffer to make (the widest desktop with room to spare). The
    // buffer grows to what the page needs, up to this size, and never shrinks.
    void setBufferLimit(int width, int height);
    const QImage &textBuffer() const { return m_text; }
    // Lets the text back buffer go (a view out of sight); the next render makes it anew.
    void releaseBuffer()
    {
        m_text = QImage();
        m_renderedTop = -1;
    }
    // Whether the buffer is wide enough for the page scrolled by col columns.
    bool coversColumn(int col);
    // The buffer a render of the page as laid out now (not scrolled sideways) makes; a
    // buffer of that size made ahead of time (its memory touched on another thread) is
    // taken by adoptBuffer when it is larger than the one held.
    QSize preparedBufferSize();
    void adoptBuffer(QImage image);

    // Fills the whole text back buffer with the background.
    void clear();
    // Renders the page whose top row is topRow, scrolled by col columns: screen rows
    // 0 .. page rows + 1, then the images whose marks lie just above the page.
    void DrawTextA(int topRow, int col = 0);
    // Renders one row (and its right-page partner in split screen) when it is on screen;
    // erase fills its band first.
    void DrawTextLine(int row, int topRow, bool erase);
    // Moves the rendered rows by whole row bands below the top margin (positive: down), for
    // a one-row scroll, and keeps the page it holds in step.
    void scrollRows(int bands);
    // Hands the image of a row's mark to OnDrawImage for the screen row; once skips an
    // image already drawn there since the last full render.
    void showImage(int row, int screenRow, bool rightPage, bool once);
    // Shows the images whose marks lie 1 .. image rows - 1 rows above the top row.
    void showImagesAbove(int topRow);
    // True while the buffer holds the rows of the page at this top row.
    bool holdsPage(int topRow) const { return m_renderedTop == topRow; }
    // The buffer no longer matches the rows (a layout or a setting changed).
    void invalidate() { m_renderedTop = -1; }

    // Image list upkeep.
    TMuImageList &images() { return m_images; }
    bool getImage(TMuImageInfo &info, int row) { return m_images.getImage(info, row); }
    void addImage(int row, int top, const QString &file) { m_images.addImage(row, top, file); }
    void delImageCheck(int row, int top);
    void resetImage() { m_images.resetImage(); }
    // Forgets the images and where they were drawn (every layout does).
    void clearImage();
    // Forgets where images were drawn (every full render does).
    void clearImagePositions() { m_imagePos.clear(); }

    // Assembles the composite: the text back buffer shifted by the scrolled columns and the
    // pixel counter, the page-clipping band, the centre line, then onPaint's overlay.
    void Paint(QImage &composite, const TMuComposeStyle &compose, const PaintEvent &onPaint = {});
    // The same onto a canvas of the given size (an empty page drawn straight to the screen).
    void Paint(QPainter &canvas, QSize size, const TMuComposeStyle &compose, const PaintEvent &onPaint = {});

    // Ruby metrics: the advance of one ruby character, of a whole ruby text, the ruby row
    // height; they follow the font selected on the canvas.
    int getFontWidth(const QPainter &canvas, char16_t ch) const;
    int getFontWidth(const QPainter &canvas, const QString &text) const;
    int getFontHeight(const QPainter &canvas) const;

    // Colour blending on 0x00BBGGRR values.
    static void _getColor(int32_t color, int &r, int &g, int &b);
    static int _getDimColor(int a, int b, float f);
    static int32_t getDimColor(int32_t a, int32_t b, float f);

private:
    // The state of the canvas the glyphs are drawn with.
    struct Pen {
        QColor brush; // background under a glyph
        QColor text;  // glyph colour
        bool noSmoothing = false;
    };

    QSize bufferSizeFor(int col);
    void ensureBuffer(int col);
    int lastRowWidth();
    QColor backgroundFill() const;
    int band() const { return m_layout.rowHeight() + m_layout.rowGap(); }
    int rowTop(int screenRow) const { return m_layout.GetMarginTop() + screenRow * band(); }

    void drawLine(QPainter &canvas, int row, int topRow, bool erase);
    void TextOutA(QPainter &canvas, int x, int screenRow, const char16_t *text, int len, int row,
                  bool highlight);
    void HanLib_TextOut(QPainter &canvas, int x, int y, int width, int height, char16_t ch, bool selected,
                        bool noHanja, bool noKana, char16_t low = 0);
    void drawRuby(QPainter &canvas, int x, int y, int advance, const QString &ruby, int &rubyEnd);
    void showImage(QPainter &canvas, int row, int screenRow, bool rightPage, bool once);
    void imagesAbove(QPainter &canvas, int topRow);
    void setRubyFont(QPainter &canvas);
    void restoreFont(QPainter &canvas);
    void drawSplitLine(QPainter &canvas, const TMuComposeStyle &compose, int width, int height) const;

    TMuTextLayout &m_layout;
    TMuTextModel &m_model;
    QImage m_text;
    int m_limitWidth = 4096 + 1024;
    int m_limitHeight = 4096 + 256;
    int m_renderedTop = -1;
    Pen m_pen;
    TMuImageList m_images;
    TMuHash m_imagePos{1024};
};
