/*
 * Draws the view's wrapped rows into an off-screen text buffer and composites that buffer onto the
 * window. DrawTextA renders a whole page from a top row. Each row goes through drawLine into
 * TextOutA, which walks the row's units. Ruby marks hold their text for the next glyph, and image
 * marks register the row in the image list and hand the picture to the host's OnDrawImage. Every
 * glyph goes to HanLib_TextOut with its selection and hanja or kana state. m_renderedTop records
 * which top row the buffer holds: ensureBuffer, adoptBuffer and DrawTextA reset it, and scrollRows
 * shifts it by the bands moved. Paint fills the background, blits the buffer offset by column and
 * pixel counter, clips below the page and adds the split line and the host's paint hook.
 */
#include "view/MuViewRender.h"

#include "core/Muutil.h"
#include "hancode/MuHanCode.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuHanLib.h"
#include "view/MuPageBuffer.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char16_t kRubyMark = 0x7F;
constexpr char16_t kImageMark = u'}';
// Each mark is followed by a key of up to five units, which looks up its ruby text or image file
// in the model's RubyData or ImgData.
constexpr int kMarkKeyUnits = 5;
// A mark and its key; the image mark's line feed ends the row on its own.
constexpr int kMarkUnits = 1 + kMarkKeyUnits;
// A decoded text shorter than this is a document of one image, shown on the whole page.
constexpr int kImageDocumentUnits = 14;
// Room beside the widest row for ruby that reaches past its base text.
constexpr int kBufferSpare = 256;

// The ASCII space and the ideographic space U+3000 get the word-wrap spacing in TextOutA, where
// every other glyph gets the per-glyph spacing.
bool isBlank(char16_t c)
{
    return c == u' ' || c == 0x3000;
}

// UTF-16 surrogate ranges: TextOutA and drawRuby join a high unit with a following low unit and
// draw them as one glyph.
bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// For positive values this rounds up to a multiple of step, e.g. roundUp(700, 256) = 955 / 256 *
// 256 = 768.
int roundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// Takes the colour by value, so the caller's colour keeps its alpha; style colours are drawn
// opaque, and backgroundFill alone makes one transparent.
QColor opaque(QColor c)
{
    c.setAlpha(255);
    return c;
}

// The key of a mark: the units after the mark character, at most five, within the text.
QStringView markKey(const char16_t *mark, const char16_t *end)
{
    const char16_t *key = mark + 1;
    // Clamping keeps a mark near the end of the text from reading past it: a mark two units before
    // end gets a one-unit key, and a mark that is the last unit gets an empty key.
    const qsizetype avail = std::clamp<qsizetype>(end - key, 0, kMarkKeyUnits);
    return QStringView(key, avail);
}

} // namespace

// --- Image list ---------------------------------------------------------------------------

bool TMuImageList::getImage(TMuImageInfo &info, int row)
{
    // Linear search by row. On a hit the entry is rotated to the back, so the list runs from least
    // to most recently used; on a miss, resetImage trims it.
    const auto it =
        std::find_if(m_list.begin(), m_list.end(), [row](const TMuImageInfo &i) { return i.row == row; });
    if (it == m_list.end()) {
        resetImage();
        return false;
    }
    info = *it;
    std::rotate(it, it + 1, m_list.end());
    return true;
}

void TMuImageList::addImage(int row, int top, const QString &file)
{
    // One entry per row: adding a row again drops the old entry and appends the new one as the
    // most recent.
    const auto it =
        std::find_if(m_list.begin(), m_list.end(), [row](const TMuImageInfo &i) { return i.row == row; });
    if (it != m_list.end())
        m_list.erase(it);
    m_list.push_back({row, top, file});
}

void TMuImageList::resetImage()
{
    // Erases from the front, the least recently used end, so only the last Keep entries stay.
    if (count() > Keep)
        m_list.erase(m_list.begin(), m_list.end() - Keep);
}

// --- Renderer -----------------------------------------------------------------------------

TMuViewRender::TMuViewRender(TMuTextLayout &layout, TMuTextModel &model) : m_layout(layout), m_model(model) {}

void TMuViewRender::setBufferLimit(int width, int height)
{
    // Limits of at least 1 keep the sizes that bufferSizeFor and ensureBuffer cap with std::min
    // from reaching zero.
    m_limitWidth = std::max(1, width);
    m_limitHeight = std::max(1, height);
}

QColor TMuViewRender::backgroundFill() const
{
    QColor c = opaque(Style.Color);
    if (Style.Transparent)
        c.setAlpha(0);
    return c;
}

// Sums the widths of the last row's units whose GetCharInfo kind is 0 or 1, stepping over each
// ruby or image mark and its key; units of other kinds add nothing. bufferSizeFor takes the larger
// of this and widestRowWidth.
int TMuViewRender::lastRowWidth()
{
    int len = 0;
    const char16_t *p = m_layout.Line_GetData(m_layout.GetLineCount() - 1, len);
    if (!p)
        return 0;
    const char16_t *end = p + len;
    int width = 0;
    int col = 0;
    while (p < end) {
        if (*p == kRubyMark || *p == kImageMark) {
            p += kMarkUnits;
            continue;
        }
        int cols = 0, w = 0, space = 0;
        if (m_layout.GetCharInfo(p, col, cols, w, space) <= 1) {
            width += w;
            col += cols;
        }
        ++p;
    }
    return width;
}

QSize TMuViewRender::bufferSizeFor(int col)
{
    // A page not scrolled sideways shows no more than the window's width; the whole width
    // of the widest row is drawn only once the reader scrolls sideways.
    const int content =
        col > 0 ? m_layout.GetMarginLeft() + std::max(m_layout.widestRowWidth(), lastRowWidth()) : 0;
    // E.g. clientWidth 800 at column 0 gives content 0 and a width of min(limit, 800 + 256) =
    // 1056; at column 2 with margin 10 and widest row 1500 it needs 1766, capped by m_limitWidth.
    const int needWidth = std::min(m_limitWidth, std::max(m_layout.clientWidth(), content) + kBufferSpare);
    // Two rows below the page, and room for an image that starts on the last of them.
    const int pageBottom = rowTop(m_layout.GetPageRows() + 2 + std::max(0, m_layout.imageRows()));
    // One band beyond the larger of client height and pageBottom, capped by m_limitHeight.
    const int needHeight = std::min(m_limitHeight, std::max(m_layout.clientHeight(), pageBottom) + band());
    return {needWidth, needHeight};
}

bool TMuViewRender::coversColumn(int col)
{
    if (m_text.isNull())
        return true; // the next render makes the buffer for the column
    // Only compares against the need; ensureBuffer is what grows the buffer.
    const QSize need = bufferSizeFor(col);
    return m_text.width() >= need.width() && m_text.height() >= need.height();
}

void TMuViewRender::ensureBuffer(int col)
{
    const QSize need = bufferSizeFor(col);
    // The buffer only grows: each side keeps the larger of the need and the current size, and is
    // then rounded up to 256. E.g. need 1056x700 over a 1024x768 buffer gives 1280x768, both
    // capped by the limits.
    if (m_text.width() >= need.width() && m_text.height() >= need.height())
        return;
    // Filled by the render that asked for it.
    const QSize size(std::min(m_limitWidth, roundUp(std::max({need.width(), m_text.width(), 1}), 256)),
                     std::min(m_limitHeight, roundUp(std::max({need.height(), m_text.height(), 1}), 256)));
    m_text = QImage(); // the old buffer goes before the new one is made
    m_text = MuPageBuffer::make(size);
    // The new image holds nothing rendered yet, so no top row is claimed.
    m_renderedTop = -1;
}

QSize TMuViewRender::preparedBufferSize()
{
    // The size ensureBuffer would make from an empty buffer for column 0, so that an image made to
    // this size passes adoptBuffer's checks.
    const QSize need = bufferSizeFor(0);
    return {std::min(m_limitWidth, roundUp(need.width(), 256)),
            std::min(m_limitHeight, roundUp(need.height(), 256))};
}

void TMuViewRender::adoptBuffer(QImage image)
{
    // Only a premultiplied ARGB image at least as large as the current buffer on both sides, and
    // not the same size, replaces it; anything else is ignored. Its contents are unknown, so the
    // rendered top is reset.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.width() < m_text.width() ||
        image.height() < m_text.height() ||
        (image.width() == m_text.width() && image.height() == m_text.height()))
        return;
    m_text = std::move(image);
    m_renderedTop = -1;
}

void TMuViewRender::clear()
{
    // A null buffer stays null; no buffer is made just to clear it.
    if (!m_text.isNull())
        m_text.fill(backgroundFill());
}

void TMuViewRender::clearImage()
{
    m_images.clear();
    m_imagePos.clear();
}

void TMuViewRender::delImageCheck(int row, int top)
{
    // Writes "0" under the same row and screen-row key that showImage sets to "1", so the next
    // showImage with once set draws that image again.
    m_imagePos.set(QStringLiteral("s%1_%2").arg(row).arg(top), QStringLiteral("0"));
}

void TMuViewRender::DrawTextA(int topRow, int col)
{
    // Reset first, so that an empty document or an early return leaves no claim that the buffer
    // holds topRow.
    m_renderedTop = -1;
    // An empty page needs no buffer: the composite is the background alone.
    if (!m_model.GetTextData() || !m_layout.text()) {
        clear();
        return;
    }
    ensureBuffer(col);
    clear();
    // Forgets which images were drawn, so each image on the new page is drawn once more.
    m_imagePos.clear();
    QPainter canvas(&m_text);
    canvas.setFont(Style.Font);
    // Draws pageRows + 2 rows, the last ones past the page, in the room bufferSizeFor leaves below
    // it.
    for (int k = 0; k <= m_layout.GetPageRows() + 1; ++k)
        drawLine(canvas, topRow + k, topRow, false);
    // Images that start on rows above the page are drawn after the text rows, over them.
    imagesAbove(canvas, topRow);
    m_renderedTop = topRow;
}

void TMuViewRender::DrawTextLine(int row, int topRow, bool erase)
{
    // Without a buffer there is nothing to patch; the next DrawTextA makes one.
    if (m_text.isNull())
        return;
    QPainter canvas(&m_text);
    canvas.setFont(Style.Font);
    drawLine(canvas, row, topRow, erase);
}

void TMuViewRender::showImage(int row, int screenRow, bool rightPage, bool once)
{
    if (m_text.isNull())
        return;
    QPainter canvas(&m_text);
    showImage(canvas, row, screenRow, rightPage, once);
}

void TMuViewRender::showImagesAbove(int topRow)
{
    if (m_text.isNull())
        return;
    QPainter canvas(&m_text);
    imagesAbove(canvas, topRow);
}

void TMuViewRender::imagesAbove(QPainter &canvas, int topRow)
{
    const int pageRows = m_layout.GetPageRows();
    // An image spans imageRows rows from its own row, so rows topRow-1 down to
    // topRow-(imageRows-1) are drawn at negative screen rows and reach into the page. E.g.
    // imageRows 3 draws rows topRow-1 and topRow-2 at screen rows -1 and -2; with a split, the
    // right page starts at topRow + pageRows.
    for (int k = 1; k < m_layout.imageRows(); ++k) {
        showImage(canvas, topRow - k, -k, false, true);
        if (m_layout.splitInEffect())
            showImage(canvas, topRow + pageRows - k, -k, true, true);
    }
}

void TMuViewRender::scrollRows(int bands)
{
    if (m_text.isNull() || bands == 0)
        return;
    const int top = std::max(0, m_layout.GetMarginTop());
    // Positive bands move the pixels below the top margin down: band 20 and bands 2 give a 40-line
    // shift, and height - top - 40 lines are copied 40 lines lower.
    const int shift = bands * band();
    const int lines = m_text.height() - top - std::abs(shift);
    // When the shift covers the whole area nothing is copied, and only the freed strip is filled.
    if (lines > 0) {
        const qsizetype stride = m_text.bytesPerLine();
        uchar *base = m_text.bits() + top * stride;
        if (shift > 0)
            std::memmove(base + shift * stride, base, size_t(lines) * size_t(stride));
        else
            std::memmove(base, base - shift * stride, size_t(lines) * size_t(stride));
    }
    // The band left behind keeps no copy of what moved away.
    QPainter canvas(&m_text);
    // Source mode writes the background as is, so a transparent background really empties the
    // strip instead of blending over it.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect freed = shift > 0 ? QRect(0, top, m_text.width(), shift)
                                  : QRect(0, m_text.height() + shift, m_text.width(), -shift);
    canvas.fillRect(freed, backgroundFill());
    // Moving content down by two bands means the buffer now starts two rows earlier.
    if (m_renderedTop >= 0)
        m_renderedTop -= bands;
}

void TMuViewRender::drawLine(QPainter &canvas, int row, int topRow, bool erase)
{
    if (row < 0 || row >= m_layout.GetLineCount())
        return;
    const int k = row - topRow;
    const int pageRows = m_layout.GetPageRows();
    // Only rows inside the document and within the rows DrawTextA draws (screen rows 0 to pageRows
    // + 1) are drawn.
    if (k < 0 || k > pageRows + 1)
        return;
    if (erase) {
        canvas.save();
        // Source mode lets a transparent background clear the band before the row is drawn again.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        canvas.fillRect(QRect(0, rowTop(k), m_text.width(), band()), backgroundFill());
        canvas.restore();
    }
    int len = 0;
    const char16_t *data = m_layout.Line_GetData(row, len);
    TextOutA(canvas, 0, k, data, len, row, true);
    // In split mode the right half shows the row pageRows further on, on the same screen row,
    // starting at half the client width.
    if (m_layout.splitInEffect() && row + pageRows < m_layout.GetLineCount()) {
        data = m_layout.Line_GetData(row + pageRows, len);
        TextOutA(canvas, m_layout.clientWidth() / 2, k, data, len, row + pageRows, true);
    }
}

// Walks one row's units, advancing x by each glyph's width plus its extra spacing, and stops at
// len, at the end of the layout's text or at the buffer's right edge.
void TMuViewRender::TextOutA(QPainter &canvas, int x, int screenRow, const char16_t *text, int len, int row,
                             bool highlight)
{
    const char16_t *base = m_layout.text();
    if (!text || !base || !m_model.GetTextData())
        return;
    const char16_t *textEnd = base + m_layout.textLength();
    const int half = m_layout.clientWidth() / 2;
    const bool split = m_layout.splitInEffect();
    // E.g. clientWidth 800: a left-page x of 0 gets the left margin, while a right-page x of 400
    // gets the gutter and so counts as the right page.
    x += x < half ? m_layout.GetMarginLeft() : m_layout.splitGutter();
    const bool rightPage = split && x >= half;
    // The page's left text edge, from which a column block is measured.
    const int pageEdge = rightPage ? half + m_layout.splitGutter() : m_layout.GetMarginLeft();
    const int y = rowTop(screenRow);
    const int rowHeight = m_layout.rowHeight();
    // With ruby on, the top rubyHeight pixels of the row are kept for ruby and glyphs are drawn
    // below them.
    const int rubyHeight = Style.Ruby ? m_layout.rubyHeight() : 0;
    const int glyphHeight = rowHeight - rubyHeight;
    const bool singleByte = m_layout.singleByte();
    const int blankExtra = m_layout.GetWordWrapAlignSize(text, len);
    const int glyphExtra = m_layout.perGlyphExtra();
    const int bufferWidth = m_text.width();
    // Selection, link and hanja or kana marks apply only to real rows drawn with highlight.
    const bool marks = row >= 0 && highlight;

    m_pen.brush = opaque(Style.Color);
    m_pen.text = opaque(Style.FontColor);
    m_pen.noSmoothing = false;
    canvas.setBackgroundMode(Qt::TransparentMode);

    int column = 0;
    int rubyEnd = -1;
    QString pendingRuby;
    bool rubyPending = false;
    int i = 0;
    while (i < len && text + i < textEnd && x < bufferWidth) {
        const char16_t *p = text + i;
        const char16_t ch = *p;
        // The ruby text is looked up here and drawn over the next glyph drawn on the ruby path;
        // the transparent path leaves it pending.
        if (ch == kRubyMark) {
            if (Style.Ruby) {
                pendingRuby = QString::fromUtf16(m_model.RubyData().get(markKey(p, textEnd)));
                rubyPending = true;
            }
            i += kMarkUnits;
            continue;
        }
        // With ImgText off the mark is only skipped. An empty key ends the row, a missing file
        // skips the mark, and a found file is registered, drawn and ends the row.
        if (ch == kImageMark) {
            i += kMarkUnits;
            if (!Style.ImgText)
                continue;
            const QStringView key = markKey(p, textEnd);
            if (key.isEmpty())
                break;
            const QString file = QString::fromUtf16(m_model.ImgData().get(key));
            if (!file.isEmpty() && MuUtils::fileExist(file)) {
                m_images.addImage(row, screenRow, file);
                showImage(canvas, row, screenRow, rightPage, true);
                break; // nothing after an image mark is drawn on its row
            }
            continue;
        }

        int cols = 0, width = 0, space = 0;
        const int kind = m_layout.GetCharInfo(p, column, cols, width, space);
        // In double-byte mode, units of kind 2 or more draw nothing and take no room.
        if (kind >= 2 && !singleByte) {
            ++i;
            continue;
        }
        // A surrogate pair is drawn as one glyph over the advances of both units.
        char16_t low = 0;
        int units = 1;
        int extra = isBlank(ch) ? blankExtra : glyphExtra;
        // A high surrogate followed by a low one inside both len and the text is measured as one
        // glyph, with both units' columns, widths and glyph spacing.
        if (kind == 0 && isHighSurrogate(ch) && i + 1 < len && p + 1 < textEnd && isLowSurrogate(p[1])) {
            int lowCols = 0, lowWidth = 0;
            m_layout.GetCharInfo(p + 1, column + cols, lowCols, lowWidth, space);
            low = p[1];
            units = 2;
            cols += lowCols;
            width += lowWidth;
            extra += glyphExtra;
        }
        const int advance = width + extra;
        const int pos = int(p - base);

        bool selected = false;
        bool noHanja = false;
        bool noKana = false;
        if (marks) {
            // Line mode selects text positions from SelStart to SelEnd inclusive. Block mode
            // selects a glyph whose pixel span meets the block, measured from pageEdge, on rows
            // inside the block. E.g. pageEdge 10 and block 100..200: a glyph at x 105 with advance
            // 16 spans 105..120 and is selected.
            if (Marks.BlockMode == bmBlockLine) {
                selected =
                    Marks.SelStart >= 0 && Marks.SelEnd >= 0 && pos >= Marks.SelStart && pos <= Marks.SelEnd;
            } else if (Marks.BlockFirstRow >= 0 && row >= Marks.BlockFirstRow && row <= Marks.BlockLastRow &&
                       Marks.BlockLeft >= 0) {
                const int left = pageEdge + Marks.BlockLeft;
                const int right = pageEdge + Marks.BlockRight;
                selected =
                    x <= right && x + advance - 1 >= left && Marks.SelStart >= 0 && pos >= Marks.SelStart;
            }
            // Link ranges are drawn like a selection.
            if (!selected && Marks.Url.holds(pos))
                selected = true;
            noHanja = Marks.Hanja.holds(pos);
            noKana = Marks.Kana.holds(pos);
        }

        // A kind-1 unit is drawn as cols spaces one space-advance apart, which paints the
        // selection box when selected.
        if (kind == 1) {
            const int spaceAdvance = m_layout.FontCache_Get(u' ');
            for (int n = 0; n < cols; ++n)
                HanLib_TextOut(canvas, x + n * spaceAdvance, y + rubyHeight, spaceAdvance, glyphHeight, u' ',
                               selected, noHanja, noKana);
            x += advance;
            column += cols;
            ++i;
            continue;
        }

        // The halo path draws unselected, from the row's top over the full row height; no ruby is
        // drawn on it.
        if (Style.Transparent && !selected) {
            // A halo in the midpoint of background and text colour keeps the glyph readable
            // over whatever shows through.
            const Pen saved = m_pen;
            m_pen.noSmoothing = true;
            m_pen.text =
                MuColor_FromRef(getDimColor(MuColor_ToRef(saved.brush), MuColor_ToRef(saved.text), 0.5f));
            for (const QPoint d : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, -1), QPoint(1, 1)})
                HanLib_TextOut(canvas, x + d.x(), y + d.y(), 0, rowHeight, ch, false, noHanja, noKana, low);
            m_pen.text = saved.text;
            HanLib_TextOut(canvas, x, y, 0, rowHeight, ch, false, noHanja, noKana, low);
            m_pen = saved;
        } else if (Style.Ruby) {
            HanLib_TextOut(canvas, x, y + rubyHeight, width, glyphHeight, ch, selected, noHanja, noKana, low);
            if (rubyPending) {
                rubyPending = false;
                if (!pendingRuby.isEmpty() && pendingRuby != u"0")
                    drawRuby(canvas, x, y, advance, pendingRuby, rubyEnd);
            }
        } else {
            HanLib_TextOut(canvas, x, y, width, rowHeight, ch, selected, noHanja, noKana, low);
        }

        x += advance;
        // The gap added after a selected blank is filled in the text colour, which is the
        // selection background once HanLib_TextOut swaps the two.
        if (selected && isBlank(ch) && blankExtra > 0)
            canvas.fillRect(QRect(x - blankExtra, y, blankExtra, rowHeight), m_pen.text);
        column += cols;
        i += units;
    }
    canvas.setBackgroundMode(Qt::TransparentMode);
}

void TMuViewRender::drawRuby(QPainter &canvas, int x, int y, int advance, const QString &ruby, int &rubyEnd)
{
    setRubyFont(canvas);
    const int rubyHeight = m_layout.rubyHeight();
    // Starts at the base glyph or at the end of the previous ruby, whichever is further right.
    // E.g. x 100, advance 20, ruby width 40: centred = trunc(100 - 10) = 90, left of 100, so the
    // ruby starts at 100; with width 10, centred is 105 and is used.
    int rubyX = rubyEnd < x ? x : rubyEnd;
    const int w = getFontWidth(canvas, ruby);
    // Centred over its base glyph, never left of it and never over the previous ruby.
    const int centred = int(std::trunc(x + (advance - w) * 0.5));
    if (centred >= rubyX)
        rubyX = centred;
    for (qsizetype k = 0; k < ruby.size(); ++k) {
        const char16_t c = ruby[k].unicode();
        char16_t low = 0;
        if (isHighSurrogate(c) && k + 1 < ruby.size() && isLowSurrogate(ruby[k + 1].unicode()))
            low = ruby[++k].unicode();
        HanLib_TextOut(canvas, rubyX, y, rubyHeight, rubyHeight, c, false, false, false, low);
        // A joined pair advances once, by the width of its high unit.
        rubyX += getFontWidth(canvas, c);
    }
    // The next ruby on the row starts no further left than this.
    rubyEnd = rubyX;
    restoreFont(canvas);
}

void TMuViewRender::HanLib_TextOut(QPainter &canvas, int x, int y, int width, int height, char16_t ch,
                                   bool selected, bool noHanja, bool noKana, char16_t low)
{
    int cols = 0, glyphWidth = 0, space = 0;
    // The kind is taken for the unit as stored, before the substitutions below change what is
    // drawn.
    const int kind = m_layout.GetCharInfo(&ch, 0, cols, glyphWidth, space);
    if (ch == 0xFF)
        ch = u' ';
    else if (ch == 0x5F37)
        ch = 0x5F3A;
    else if (ch == 0x697D && Style.FontType != ftTTF)
        ch = 0x6A02;

    QColor brush = m_pen.brush;
    QColor text = m_pen.text;
    // Selection swaps text and background, and units of kind 0 or 1 get a box filled in the
    // swapped background, as wide as width or, when width is 0, the glyph's width.
    if (selected) {
        std::swap(brush, text);
        if (kind < 2)
            canvas.fillRect(QRect(x, y, width > 0 ? width : glyphWidth, height), brush);
    }
    const bool singleByte = m_layout.singleByte();
    // In double-byte mode only kind-0 units draw a glyph; kind 1 gets at most its selection box.
    if (!singleByte && kind != 0)
        return;

    // Japanese and hanja help colour a glyph in HanjaColor when the Han converter gives it a
    // result, the glyph is not selected and not excluded by the kana or hanja marks.
    if (!singleByte && Style.JapanMode && ch > 127 && !noKana && HanEncode_Char_JapToHan(ch) && !selected &&
        Style.JapanHelp)
        text = opaque(Style.HanjaColor);
    if (!singleByte && Style.HanjaMode && ch > 127 && !noHanja && HanEncode_Char_HanjaToHan(ch) &&
        !selected && Style.HanjaHelp)
        text = opaque(Style.HanjaColor);

    canvas.setPen(text);
    if (Style.FontType != ftTTF && Style.HanLib) {
        // A bitmap glyph is a whole cell: its blank dots stay transparent unless the cell
        // is selected.
        canvas.setBackground(selected ? QBrush(brush) : QBrush(Qt::transparent));
        // Bitmap fonts draw through the style's HanLib, with the JIS flag taken from the encoding
        // type.
        Style.HanLib->TextOutA(&canvas, x, y, ch, Style.EncodeType == ttJis, singleByte);
        return;
    }
    QString glyph{QChar(ch)};
    if (low)
        glyph += QChar(low);
    // The halo is drawn without antialiasing; the painter's font is put back afterwards.
    if (m_pen.noSmoothing) {
        const QFont font = canvas.font();
        QFont plain(font);
        plain.setStyleStrategy(QFont::NoAntialias);
        canvas.setFont(plain);
        canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), glyph);
        canvas.setFont(font);
    } else {
        canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), glyph);
    }
}

void TMuViewRender::setRubyFont(QPainter &canvas)
{
    canvas.setFont(TMuFontGlyphMetrics::rubyFont(Style.Font));
}

void TMuViewRender::restoreFont(QPainter &canvas)
{
    canvas.setFont(Style.Font);
}

int TMuViewRender::getFontWidth(const QPainter &canvas, char16_t ch) const
{
    // Bitmap fonts: units up to 254 are half-width (8 or 12 pixels), all others full-width (16 or
    // 24).
    if (Style.FontType == ftBitmap)
        return ch <= 254 ? 8 : 16;
    if (Style.FontType == ftBitmap24)
        return ch <= 254 ? 12 : 24;
    // Every ruby character of a system font advances by the ruby row height.
    return canvas.fontMetrics().height();
}

int TMuViewRender::getFontWidth(const QPainter &canvas, const QString &text) const
{
    // TTF measures the whole string at once; the other font types sum their per-unit widths.
    if (Style.FontType == ftTTF)
        return canvas.fontMetrics().horizontalAdvance(text);
    int width = 0;
    for (QChar c : text)
        width += getFontWidth(canvas, c.unicode());
    return width;
}

int TMuViewRender::getFontHeight(const QPainter &canvas) const
{
    if (Style.FontType == ftBitmap)
        return 16;
    if (Style.FontType == ftBitmap24)
        return 24;
    return canvas.fontMetrics().height();
}

void TMuViewRender::showImage(QPainter &canvas, int row, int screenRow, bool rightPage, bool once)
{
    // Needs the host's OnDrawImage and a row inside the document. With once set, an image already
    // drawn at this row and screen row in the current render is skipped.
    if (!OnDrawImage || row < 0 || row >= m_layout.GetLineCount())
        return;
    const QString key = QStringLiteral("s%1_%2").arg(row).arg(screenRow);
    if (once && m_imagePos.getInt(key) >= 1)
        return;
    TMuImageInfo info;
    if (!m_images.getImage(info, row) || !Style.ImgUse || !MuUtils::fileExist(info.file))
        return;
    if (once)
        m_imagePos.set(key, QStringLiteral("1"));

    const int cw = m_layout.clientWidth();
    const int ch = m_layout.clientHeight();
    const int margin = m_layout.GetMarginLeft();
    const int topMargin = m_layout.GetMarginTop();
    int left = margin;
    int top = rowTop(screenRow);
    int right = cw - margin;
    int bottom = top + band() * m_layout.imageRows();
    // A decoded text shorter than kImageDocumentUnits fills the page from the top margin to the
    // same margin above the bottom.
    const bool fullSize = m_model.GetTextSize() < kImageDocumentUnits;
    if (fullSize) {
        top = topMargin;
        bottom = ch - topMargin;
    }
    int stripLeft = 0;
    int stripRight = cw;
    // In split mode the box and the margin strip cover only the image's own half.
    if (m_layout.splitInEffect()) {
        const int half = cw / 2;
        const int gutter = m_layout.splitGutter();
        if (rightPage) {
            left = half + gutter;
            stripLeft = half;
        } else {
            right = half - gutter;
            stripRight = half;
        }
    }
    QRect rect(left, top, right - left, bottom - top);
    // The right page's box is cleared to the background before the picture is drawn.
    if (m_layout.splitInEffect() && rightPage)
        canvas.fillRect(rect, backgroundFill());
    canvas.save();
    try {
        OnDrawImage(&canvas, row, left, top, &rect, info.file, fullSize);
    } catch (...) {
        // The host's picture code failing leaves the box empty.
    }
    canvas.restore();
    // An image that starts above the page must not reach into the top margin.
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    // Clears the top margin of the image's half, from y 0, in Source mode.
    canvas.fillRect(QRect(stripLeft, 0, stripRight - stripLeft, std::max(0, topMargin)), backgroundFill());
    canvas.restore();
}

// --- Composite ----------------------------------------------------------------------------

void TMuViewRender::Paint(QImage &composite, const TMuComposeStyle &compose, const PaintEvent &onPaint)
{
    if (composite.isNull())
        return;
    QPainter canvas(&composite);
    Paint(canvas, composite.size(), compose, onPaint);
}

void TMuViewRender::Paint(QPainter &canvas, QSize size, const TMuComposeStyle &compose,
                          const PaintEvent &onPaint)
{
    const int width = size.width();
    const int height = size.height();
    // The background is filled in Source mode and the buffer is drawn in it too, so transparent
    // pixels stay transparent. E.g. Col 3 with pitch 8 shifts the buffer 24 pixels left.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(QRect(QPoint(0, 0), size), backgroundFill());
    if (!m_text.isNull())
        canvas.drawImage(QPoint(-compose.Col * m_layout.pitch(), -compose.PixelCounter), m_text);
    if (compose.ClipPage && compose.PixelCounter == 0) {
        // When not scrolled by pixels, everything below the last page row, less the row gap, is
        // cleared. E.g. margin 10, 30 rows, band 20, gap 4 gives y = 10 + 600 - 4 = 606.
        const int y = m_layout.GetMarginTop() + m_layout.GetPageRows() * band() - m_layout.rowGap();
        if (y < height)
            canvas.fillRect(QRect(0, y, width, height - y), backgroundFill());
    }
    // The split line and the host's hook blend over the page.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (compose.SplitLine && m_layout.splitInEffect() && compose.LineStyle != Qt::NoPen)
        drawSplitLine(canvas, compose, width, height);
    // The host's hook runs only when the page is not scrolled by pixels, inside its own save and
    // restore.
    if (onPaint && compose.PixelCounter == 0) {
        canvas.save();
        onPaint(&canvas);
        canvas.restore();
    }
}

void TMuViewRender::drawSplitLine(QPainter &canvas, const TMuComposeStyle &compose, int width,
                                  int height) const
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(opaque(compose.LineColor), 1, compose.LineStyle);
    pen.setCosmetic(true);
    canvas.setPen(pen);
    const int c = width / 2;
    const int t = std::max(1, compose.LineThick);
    // t pixel columns around the centre: c - t/2 .. c + t/2, one fewer on the right when t is even.
    const int from = t > 1 ? c - t / 2 : c;
    // E.g. centre 400: t 3 draws 399..401, t 4 draws 398..401, and t 1 draws 400 alone.
    const int to = t > 1 ? c + t / 2 - (t % 2 == 0 ? 1 : 0) : c;
    for (int x = from; x <= to; ++x)
        canvas.drawLine(x, 0, x, height);
    canvas.restore();
}

// --- Colours ------------------------------------------------------------------------------

void TMuViewRender::_getColor(int32_t color, int &r, int &g, int &b)
{
    // Packed colours hold red in the low byte, green in bits 8-15 and blue in bits 16-23.
    r = color & 0xFF;
    g = (color >> 8) & 0xFF;
    b = (color >> 16) & 0xFF;
}

int TMuViewRender::_getDimColor(int a, int b, float f)
{
    // Moves from b towards a by f, truncated, and wraps into 0..255. E.g. a 200, b 0, f 0.5 gives
    // 100.
    const int v = b + int(std::trunc((a - b) * f));
    return ((v % 256) + 256) % 256;
}

int32_t TMuViewRender::getDimColor(int32_t a, int32_t b, float f)
{
    int ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
    _getColor(a, ar, ag, ab);
    _getColor(b, br, bg, bb);
    // The packed result has no alpha byte. TextOutA passes the background as a and the text as b
    // with f 0.5, giving the midpoint.
    return int32_t(_getDimColor(ar, br, f) | (_getDimColor(ag, bg, f) << 8) |
                   (_getDimColor(ab, bb, f) << 16));
}

QColor MuColor_FromRef(int32_t ref)
{
    // Builds an opaque QColor; MuColor_ToRef drops the alpha in turn.
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

int32_t MuColor_ToRef(const QColor &color)
{
    return int32_t(color.red() | (color.green() << 8) | (color.blue() << 16));
}

int32_t GetDimColor(int32_t a, int32_t b, int percent)
{
    // Moves each channel of a towards b by percent, and blue by 30 points more, capped at 100; a's
    // top byte is kept. E.g. percent 50 with red 0 to 200 gives 100, blue 0 to 200 gives 160, and
    // integer division truncates.
    const int p = std::clamp(percent, 0, 100);
    const int pBlue = std::min(p + 30, 100);
    auto channel = [](int32_t x, int32_t y, int shift, int pct) {
        const int cx = (x >> shift) & 0xFF;
        const int cy = (y >> shift) & 0xFF;
        return (cx + pct * (cy - cx) / 100) << shift;
    };
    return int32_t((uint32_t(a) & 0xFF000000u) | uint32_t(channel(a, b, 0, p)) |
                   uint32_t(channel(a, b, 8, p)) | uint32_t(channel(a, b, 16, pBlue)));
}
