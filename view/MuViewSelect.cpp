/*
 * Maps mouse points to text positions, keeps a stream or column selection built from them, and
 * builds the text it selects or leaves behind. walkRow is the shared pass over a row: it skips
 * six-unit marks, adds each glyph's width and justification extra, and hands each unit to a
 * callback that hit testing, Block_Calc, selectedText and textWithoutSelection use. beginAt and
 * extendTo set the anchors from hit tests, while SetSelStart and SetSelEnd set them from
 * positions. orderAnchors keeps m_start at or below m_end, and Block_Calc derives the column
 * rectangle from the glyphs at both ends. The Find functions grow runs of matching units outward
 * from the unit under the mouse.
 */
#include "view/MuViewSelect.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t kRubyMark = 0x7F;
constexpr char16_t kImageMark = u'}';
// A mark and its five-digit key; the LF that ends an image line is ordinary text.
constexpr int kMarkUnits = 6;
// Painted as a blank, never copied.
constexpr char16_t kHiddenBlank = 0xFF;

bool isMark(char16_t ch)
{
    return ch == kRubyMark || ch == kImageMark;
}

// Blanks take the per-blank justification extra; every other glyph takes the per-glyph extra.
bool isBlankGlyph(char16_t ch)
{
    return ch == u' ' || ch == 0x3000;
}

// One unit of a row as the mouse and the column block see it.
struct RowUnit {
    // pos is the unit's offset into the whole text, cls the class GetCharInfo returned, x the
    // running page x where the unit starts, and advance its width plus its justification extra.
    int pos;
    int cls;
    int x;
    int advance;
};

// Walks the trimmed data of a row with a running x from 0 and the row's justification
// extras; marks take no room. visit returns false to stop. Returns the running x after the
// last unit walked, or -1 for a row without data.
template <typename Visit> int walkRow(TMuTextLayout &layout, int row, Visit visit)
{
    int len = 0;
    const char16_t *data = layout.Line_GetData(row, len);
    if (!data)
        return -1;
    const char16_t *text = layout.text();
    // Computed for this row before the per-blank and per-glyph extras are read below.
    layout.GetWordWrapAlignSize(data, len);
    const int blankExtra = layout.perBlankExtra();
    const int glyphExtra = layout.perGlyphExtra();
    int x = 0;
    int col = 0;
    for (int i = 0; i < len;) {
        const char16_t ch = data[i];
        if (isMark(ch)) {
            // A mark and its key move i by six without touching x or col, so they take no pixels;
            // a mark within the row's last five units steps past len and ends the loop.
            i += kMarkUnits;
            continue;
        }
        int cols = 0;
        int width = 0;
        int space = 0;
        const int cls = layout.GetCharInfo(data + i, col, cols, width, space);
        // Example: a 10-pixel blank with blankExtra 2 advances 12.
        const int advance = width + (isBlankGlyph(ch) ? blankExtra : glyphExtra);
        // The row pointer is turned into an offset into the whole text, not into the row.
        if (!visit(RowUnit{int(data + i - text), cls, x, advance}))
            return x;
        x += advance;
        col += cols;
        ++i;
    }
    return x;
}

// The position after a row: the start of the next row, or the end of the text.
int positionAfterRow(const TMuTextLayout &layout, int row)
{
    // On the last row there is no next start, so the text length stands for the position after it.
    return row + 1 < layout.GetLineCount() ? layout.rowStart(row + 1) : layout.textLength();
}

// The start of the mark whose key holds pos, or pos when it lies in none.
int markStartAt(const char16_t *text, int pos)
{
    // Looks back at most five units, the length of a key. Example: with a mark at 10, pos 13
    // returns 10, and pos 16 looks back only to 11 and returns 16.
    for (int back = 1; back < kMarkUnits && pos - back >= 0; ++back) {
        if (isMark(text[pos - back]))
            return pos - back;
    }
    return pos;
}

// The last unit of the mark that holds pos (the mark unit or its key), or pos.
int markEndAt(const char16_t *text, int length, int pos)
{
    // Example: a mark at 10 gives 15 for any pos from 10 to 15; the end is cut to the last unit
    // when the text ends inside a key.
    const int start = isMark(text[pos]) ? pos : markStartAt(text, pos);
    if (start == pos && !isMark(text[pos]))
        return pos;
    return std::min(start + kMarkUnits - 1, length - 1);
}

// text[from .. to) without marks (and without U+00FF when asked).
QString withoutMarks(const char16_t *text, int from, int to, bool dropHiddenBlank)
{
    QString out;
    out.reserve(std::max(0, to - from));
    for (int i = from; i < to;) {
        const char16_t ch = text[i];
        if (isMark(ch)) {
            // A mark's six units go as one, so a range that starts on a mark drops its key too.
            i += kMarkUnits;
            continue;
        }
        // U+00FF is dropped only for the clipboard; SelectAll keeps it.
        if (!(dropHiddenBlank && ch == kHiddenBlank))
            out += QChar(ch);
        ++i;
    }
    return out;
}

bool isNumberText(QStringView s)
{
    // A leading minus is allowed, and a lone '-' or an empty string counts as number text, since
    // all_of holds over nothing.
    if (s.startsWith(u'-'))
        s = s.mid(1);
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isDottedIPv4(QStringView host)
{
    const auto parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](QStringView part) {
        return !part.isEmpty() && part.size() <= 3 && isNumberText(part) && !part.startsWith(u'-');
    });
}

bool isUrlUnit(char16_t ch)
{
    return MuCheckUrlStr(ch, true, true, true, false);
}

} // namespace

// ---- Hit test ------------------------------------------------------------------------------

TMuHitTest MuSelect_HitTest(TMuTextLayout &layout, QPoint point, int topRow, int col)
{
    // A default hit has pos -1, so every early return means no unit.
    TMuHitTest hit;
    if (!layout.text() || layout.GetLineCount() == 0)
        return hit;
    const int clientWidth = layout.clientWidth();
    const int top = layout.GetMarginTop();
    const int band = std::max(1, layout.rowHeight() + layout.rowGap());
    // In split screen, points in the client's right half belong to the second page.
    const bool rightPage = layout.splitInEffect() && point.x() >= clientWidth / 2;

    // The scrolled columns times pitch are added back and the left margin removed. Example: x 100,
    // col 2, pitch 8, margin 20 gives 96.
    int pageX = point.x() + layout.pitch() * col - layout.GetMarginLeft();
    if (rightPage)
        pageX = point.x() + layout.pitch() * col - layout.splitGutter() - clientWidth / 2;
    const int pageY = point.y() - top;
    // Above the top margin, or below the height less twice the top margin, nothing is hit.
    if (pageY < 0 || pageY > layout.clientHeight() - 2 * top)
        return hit;
    // Example: a band of 20 (row height plus gap) and pageY 45 give k 2.
    const int k = pageY / band;
    // In split screen a row below the left page would be the right page's first row.
    if (layout.splitInEffect() && k >= layout.GetPageRows())
        return hit;
    int row = topRow + k;
    // The right page's rows follow the left page's rows.
    if (rightPage)
        row += layout.GetPageRows();
    if (row < 0 || row >= layout.GetLineCount())
        return hit;

    int found = -1;
    const int end = walkRow(layout, row, [&](const RowUnit &unit) {
        // A negative pageX takes the first unit; otherwise the unit whose pixels x .. x+advance-1
        // hold pageX wins. A unit with advance 0 never matches by x.
        if (pageX < 0 || (pageX >= unit.x && pageX <= unit.x + unit.advance - 1)) {
            found = unit.pos;
            return false;
        }
        return true;
    });
    hit.row = row;
    hit.x = pageX;
    // A point at least one pixel past the row's end goes after the row; pageX equal to the end x,
    // or a row without data, leaves pos -1.
    if (found >= 0)
        hit.pos = found;
    else if (end >= 0 && pageX >= end + 1)
        hit.pos = positionAfterRow(layout, row);
    return hit;
}

QString MuSelect_ClipboardText(QStringView text)
{
    // The whole text goes through withoutMarks with hidden blanks dropped, unlike the copy that
    // SelectAll keeps.
    return withoutMarks(text.utf16(), 0, int(text.size()), true);
}

// ---- Selection state -----------------------------------------------------------------------

void TMuViewSelect::Block_Init()
{
    Active = false;
    Armed = false;
    SelectText.clear();
    // -1 marks each part as unset; BlockMode, Dragging and the hover ranges are kept.
    BlockFirstRow = BlockLastRow = BlockLeft = BlockRight = -1;
    m_anchorStart = m_anchorEnd = m_start = m_end = -1;
    m_pressRow = m_pressX = -1;
    m_startLeft = m_startRight = m_endLeft = m_endRight = -1;
}

void TMuViewSelect::clearRanges()
{
    Url.clear();
    Hanja.clear();
    Kana.clear();
}

int TMuViewSelect::GetSelStart(int textLength) const
{
    // With no text or an unset anchor the result is -1; otherwise it is the ordered end, not the
    // anchor.
    return textLength <= 0 || m_anchorStart < 0 ? -1 : m_start;
}

int TMuViewSelect::GetSelEnd(int textLength) const
{
    return textLength <= 0 || m_anchorEnd < 0 ? -1 : m_end;
}

void TMuViewSelect::orderAnchors()
{
    // The anchors keep the order they were set in, while m_start and m_end are sorted: a drag from
    // 50 back to 20 gives 20 .. 50.
    m_start = std::min(m_anchorStart, m_anchorEnd);
    m_end = std::max(m_anchorStart, m_anchorEnd);
}

bool TMuViewSelect::beginAt(const TMuHitTest &hit)
{
    if (!hit.found()) {
        Block_Init();
        return false;
    }
    Active = true;
    m_anchorStart = m_start = hit.pos;
    // Only the start anchor is set; the end stays -1 until extendTo, so BlockCheck is false after
    // a bare press.
    m_anchorEnd = m_end = -1;
    // The press row and x become the block's fixed corner for later extendTo calls.
    BlockFirstRow = BlockLastRow = m_pressRow = hit.row;
    BlockLeft = BlockRight = m_pressX = hit.x;
    return true;
}

bool TMuViewSelect::extendTo(const TMuHitTest &hit)
{
    if (!hit.found() || m_anchorStart < 0)
        return false;
    Active = true;
    m_anchorEnd = hit.pos;
    orderAnchors();
    // The press point stays the block's fixed corner, wherever the drag went before.
    BlockFirstRow = std::min(m_pressRow, hit.row);
    BlockLastRow = std::max(m_pressRow, hit.row);
    BlockLeft = std::min(m_pressX, hit.x);
    BlockRight = std::max(m_pressX, hit.x);
    return true;
}

TMuViewSelect::Change TMuViewSelect::setAnchor(TMuTextLayout &layout, int pos, int textLength, bool isEnd)
{
    if (pos < 0) {
        Block_Init();
        return Change::Redraw;
    }
    // pos equal to textLength is accepted: it is the end of the text.
    if (pos > textLength)
        return Change::None;
    int &anchor = isEnd ? m_anchorEnd : m_anchorStart;
    const int other = isEnd ? m_anchorStart : m_anchorEnd;
    anchor = pos;
    // While the other anchor is unset only this end is stored, and Active is not set.
    if (other < 0) {
        (isEnd ? m_end : m_start) = pos;
        return Change::Stored;
    }
    Dragging = true;
    Active = true;
    orderAnchors();
    // Block bounds are recomputed from the glyphs at both ordered ends, replacing any corner from
    // a press.
    Block_Calc(layout);
    return Change::Redraw;
}

TMuViewSelect::Change TMuViewSelect::SetSelStart(TMuTextLayout &layout, int pos, int textLength)
{
    return setAnchor(layout, pos, textLength, false);
}

TMuViewSelect::Change TMuViewSelect::SetSelEnd(TMuTextLayout &layout, int pos, int textLength)
{
    return setAnchor(layout, pos, textLength, true);
}

bool TMuViewSelect::SelectAll(const char16_t *text, int textLength)
{
    if (!text || textLength <= 0)
        return false;
    Dragging = true;
    Active = true;
    // Select all always switches to stream mode.
    BlockMode = bmBlockLine;
    m_anchorStart = m_start = 0;
    // The end is textLength, one past the last unit; selectedText clamps it to length-1.
    m_anchorEnd = m_end = textLength;
    SelectText = withoutMarks(text, 0, textLength, false);
    return true;
}

void TMuViewSelect::Block_Calc(TMuTextLayout &layout)
{
    // Both anchors must be set; each ordered end sets its own row and glyph span.
    if (m_anchorStart < 0 || m_anchorEnd < 0)
        return;
    Block_Calc(layout, m_start, false);
    Block_Calc(layout, m_end, true);
}

// The block reaches from the left edge of the leftmost end's glyph to the right edge of
// the rightmost one, so it covers the characters at both ends.
void TMuViewSelect::Block_Calc(TMuTextLayout &layout, int pos, bool isEnd)
{
    const int rows = layout.GetLineCount();
    if (!layout.text() || rows == 0 || pos < 0)
        return;
    // The end of the text belongs to no row; it stands after the last one.
    const bool pastEnd = pos >= layout.textLength();
    // Example: with text length 500, pos 500 takes the last row.
    const int row = pastEnd ? rows - 1 : layout.GetRow(pos);
    int left = -1;
    int right = -1;
    const int end = walkRow(layout, row, [&](const RowUnit &unit) {
        // Units before pos are passed over; the first unit at or after pos gives the span, at
        // least one pixel wide.
        if (unit.pos < pos)
            return true;
        left = unit.x;
        right = unit.x + std::max(1, unit.advance) - 1;
        return false;
    });
    // When no unit is found, as at the end of the text, the span collapses to the row's end x, or
    // to 0 for a row without data.
    if (left < 0)
        left = right = std::max(0, end);
    (isEnd ? BlockLastRow : BlockFirstRow) = row;
    (isEnd ? m_endLeft : m_startLeft) = left;
    (isEnd ? m_endRight : m_startRight) = right;
    // The block's horizontal bounds are the union of both ends' spans; an end still at -1 is left
    // out.
    const int lefts[] = {m_startLeft, m_endLeft};
    const int rights[] = {m_startRight, m_endRight};
    BlockLeft = -1;
    BlockRight = -1;
    for (int i = 0; i < 2; ++i) {
        if (lefts[i] < 0)
            continue;
        BlockLeft = BlockLeft < 0 ? lefts[i] : std::min(BlockLeft, lefts[i]);
        BlockRight = std::max(BlockRight, rights[i]);
    }
}

// ---- Text of the selection -----------------------------------------------------------------

bool TMuViewSelect::columnHolds(int row, int x, int advance) const
{
    // The unit's pixels x .. x+advance-1 only need to touch the block's columns on a block row.
    // Example: a block of 40 .. 80 holds a unit at x 78 with advance 10.
    return row >= BlockFirstRow && row <= BlockLastRow && x + advance - 1 >= BlockLeft && BlockRight >= x;
}

QString TMuViewSelect::selectedText(TMuTextLayout &layout) const
{
    const char16_t *text = layout.text();
    const int length = layout.textLength();
    if (!text || length <= 0 || m_anchorStart < 0 || m_anchorEnd < 0)
        return QString();
    if (BlockMode == bmBlockLine) {
        // Both ends are clamped into the text and widened to whole marks, and the end is included,
        // so the unit at m_end is copied.
        const int from = markStartAt(text, std::min(m_start, length - 1));
        const int to = markEndAt(text, length, std::min(m_end, length - 1));
        return withoutMarks(text, from, to + 1, false);
    }
    QString out;
    for (int row = std::max(0, BlockFirstRow); row <= BlockLastRow && row < layout.GetLineCount(); ++row) {
        const int walked = walkRow(layout, row, [&](const RowUnit &unit) {
            // Only units whose class is 0 or 1 are taken.
            if ((unit.cls == 0 || unit.cls == 1) && columnHolds(row, unit.x, unit.advance))
                out += QChar(text[unit.pos]);
            return true;
        });
        // Each row with data ends in a newline, the last row included.
        if (walked >= 0)
            out += u'\n';
    }
    return out;
}

QString TMuViewSelect::textWithoutSelection(TMuTextLayout &layout, bool &ok) const
{
    ok = false;
    const char16_t *text = layout.text();
    const int length = layout.textLength();
    // Needs a shown selection with both anchors, as BlockCheck tests.
    if (!BlockCheck() || !text || length <= 0)
        return QString();
    ok = true;
    if (BlockMode == bmBlockLine) {
        // A mark that the range cuts goes whole: its key alone would turn into text.
        const int from = markStartAt(text, std::min(m_start, length - 1));
        const int to = markEndAt(text, length, std::min(m_end, length - 1));
        QString out;
        // from .. to is removed inclusively, whole marks included.
        out.reserve(length - (to + 1 - from));
        out.append(QStringView(text, from));
        out.append(QStringView(text + to + 1, length - to - 1));
        return out;
    }
    // One flag per unit; walkRow never visits marks, so marks inside the block stay in the text.
    std::vector<bool> removed(size_t(length), false);
    for (int row = std::max(0, BlockFirstRow); row <= BlockLastRow && row < layout.GetLineCount(); ++row) {
        walkRow(layout, row, [&](const RowUnit &unit) {
            if ((unit.cls == 0 || unit.cls == 1) && columnHolds(row, unit.x, unit.advance))
                removed[size_t(unit.pos)] = true;
            return true;
        });
    }
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        if (!removed[size_t(i)])
            out += QChar(text[i]);
    }
    return out;
}

bool TMuViewSelect::isSelected(int row, int pos, int pageX, int advance) const
{
    // Stream mode includes both ends; in column mode the unit must also sit at or after the
    // ordered start.
    if (m_anchorStart >= 0 && m_anchorEnd >= 0) {
        if (BlockMode == bmBlockLine) {
            if (pos >= m_start && pos <= m_end)
                return true;
        } else if (pos >= m_start && columnHolds(row, pageX, advance)) {
            return true;
        }
    }
    // The URL under the mouse paints as selected, with or without a selection.
    return Url.contains(pos);
}

// ---- Runs under the mouse ------------------------------------------------------------------

bool MuSelect_FindUrl(const char16_t *text, int textLength, int pos, TMuUrlInfo &range)
{
    range.clear();
    // The run grows in both directions from pos while units pass isUrlUnit.
    if (!text || pos < 0 || pos >= textLength || !isUrlUnit(text[pos]))
        return false;
    int start = pos;
    while (start > 0 && isUrlUnit(text[start - 1]))
        --start;
    int end = pos + 1;
    while (end < textLength && isUrlUnit(text[end]))
        ++end;
    const QStringView run(text + start, end - start);
    // Example: "ab.cd" passes with 5 units, a dot at 2 and suffix "cd"; "a.b" is too short, and a
    // run that starts with "." fails the dot test.
    if (run.size() < 5)
        return false;
    if (run.indexOf(u'.') <= 0)
        return false;
    const QStringView suffix = run.mid(run.lastIndexOf(u'.') + 1);
    // A numeric last part means an address: the part after "://", or the whole run without a
    // scheme, must be four dotted parts.
    if (isNumberText(suffix)) {
        const qsizetype scheme = run.indexOf(u"://");
        const QStringView host = scheme >= 0 ? run.mid(scheme + 3) : run;
        if (!isDottedIPv4(host))
            return false;
    } else if (suffix.size() < 2) {
        return false;
    }
    range.Start = start;
    range.End = end;
    return true;
}

bool MuSelect_FindRun(const char16_t *text, int textLength, int pos, int rowStart,
                      const std::function<bool(char16_t)> &pred, TMuUrlInfo &range)
{
    range.clear();
    if (!text || pos < 0 || pos >= textLength || !pred || !pred(text[pos]))
        return false;
    int start = pos;
    while (start > 0 && pred(text[start - 1]))
        --start;
    // A run that reaches back to the text's start begins at rowStart instead, clamped into 0 ..
    // pos.
    if (start == 0)
        start = std::clamp(rowStart, 0, pos);
    int end = pos + 1;
    while (end < textLength && pred(text[end]))
        ++end;
    range.Start = start;
    range.End = end;
    return true;
}
