/*
 * Wraps a UTF-16 text into display rows by recording the offset where each row starts, measures
 * the page those rows fill, and maps positions to rows, reading anchors and pages. Line_Calc
 * clears the old rows, computes the page metrics through SetPageInfo, then walks the text once. It
 * places each unit through GetCharInfo and the glyph-width caches, and goes back to the last noted
 * break when a word must move to the next row. Line_GetData, GetRow and the anchor methods all
 * read the row offsets Line_Calc left, so the text it wrapped must still be alive. Changing the
 * metrics or single-byte reading empties both width caches, because the cached widths belong to
 * one font and one slot mapping.
 */
#include "view/MuTextLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr char16_t kRubyMark = 0x7F;
constexpr char16_t kImageMark = u'}';
constexpr char16_t kHangulSample = 0xD55C; // 한
constexpr char16_t kHanjaSample = 0x958B;  // 開
// One slot per char16_t value, so a unit indexes the width caches and the class table directly.
constexpr int kGlyphSlots = 65536;
// GetPosLine looks back at most 99 units.
constexpr int kAnchorWalk = 100;
// A comma or full stop closer than this before the position is passed over as an anchor.
constexpr int kSentenceMinBack = 10;
// Caps the pixels that image rows take: m_imageRows is at most 300 / band.
constexpr int kImageBandLimit = 300;

bool isHangulSyllable(char16_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

bool isCjkIdeograph(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9F9C) || (c >= 0xF900 && c <= 0xFA0B);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == 0x3000 || c == u'\t';
}

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isAsciiWordUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isCjkWordUnit(char16_t c)
{
    return (c >= 0x3041 && c <= 0x30F6) || isHangulSyllable(c) || isCjkIdeograph(c);
}

// What the wrap needs to know of every unit value, looked up instead of tested.
enum : uint8_t {
    kOrdinaryUnit = 1, // a glyph: no control unit, mark, U+00FF or surrogate
    kAsciiWordUnit = 2,
    kCjkWordUnit = 4,
};

const std::array<uint8_t, kGlyphSlots> &unitClasses()
{
    // Built once on first use (a function-local static); each entry ORs together the class bits of
    // one unit value.
    static const std::array<uint8_t, kGlyphSlots> classes = [] {
        std::array<uint8_t, kGlyphSlots> t{};
        for (int i = 0; i < kGlyphSlots; ++i) {
            const auto c = char16_t(i);
            // U+00FF is left out because GetCharInfo measures it as a blank; control units, marks
            // and surrogates all need the loop's slow way.
            const bool ordinary =
                c >= u' ' && c != kImageMark && c != kRubyMark && c != 0xFF && !isSurrogate(c);
            t[size_t(i)] =
                uint8_t((ordinary ? kOrdinaryUnit : 0) | (isAsciiWordUnit(c) ? kAsciiWordUnit : 0) |
                        (isCjkWordUnit(c) ? kCjkWordUnit : 0));
        }
        return t;
    }();
    return classes;
}

} // namespace

bool MuCheckUrlStr(char16_t ch, bool digits, bool letters, bool urlMarks, bool cjk)
{
    if (digits && ch >= u'0' && ch <= u'9')
        return true;
    if (letters && ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')))
        return true;
    if (urlMarks && ch < 0x80 && std::u16string_view(u"-_:/?&%;~@.=").find(ch) != std::u16string_view::npos)
        return true;
    if (cjk && isCjkWordUnit(ch))
        return true;
    return false;
}

// Each width cache holds 65536 ints; FontCache_Clear fills both with -1.
TMuTextLayout::TMuTextLayout()
    : m_metrics(std::make_shared<TMuBitmapGlyphMetrics>(16)), m_glyphWidths(new int[kGlyphSlots]),
      m_unitWidths(new int[kGlyphSlots])
{
    FontCache_Clear();
}

TMuTextLayout::~TMuTextLayout() = default;

void TMuTextLayout::setMetrics(std::shared_ptr<const TMuGlyphMetrics> metrics)
{
    // A null argument falls back to the same 16-dot cells the constructor uses.
    if (!metrics)
        metrics = std::make_shared<TMuBitmapGlyphMetrics>(16);
    m_metrics = std::move(metrics);
    FontCache_Clear();
}

void TMuTextLayout::setClientSize(int width, int height)
{
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
}

void TMuTextLayout::setBackBufferBaseWidth(int width)
{
    m_baseWidth = std::max(4096, width);
}

void TMuTextLayout::setSingleByte(bool on)
{
    if (m_singleByte == on)
        return;
    m_singleByte = on; // the glyph slots mean other units now
    FontCache_Clear();
}

int TMuTextLayout::backBufferBaseWidthFor(int sumOfScreenWidths, int screenWidth)
{
    // Example: screens of 1920 and 1280 with a 1920 primary give max(3712, 2432, 4096) = 4096.
    return std::max({sumOfScreenWidths + 512, screenWidth + 512, 4096});
}

// --- Page metrics -------------------------------------------------------------------------

const QMargins &TMuTextLayout::marginsInUse() const
{
    return m_opt.FullScreen ? m_opt.ViewMarginFull : m_opt.ViewMargin;
}

int TMuTextLayout::marginLeftFor(bool splitActive) const
{
    // When the split line is drawn, the left margin grows by one pixel.
    return marginsInUse().left() + (splitActive && m_opt.SplitLine ? 1 : 0);
}

int TMuTextLayout::GetMarginLeft() const
{
    return marginLeftFor(m_splitInEffect);
}

int TMuTextLayout::GetMarginTop() const
{
    return marginsInUse().top();
}

int TMuTextLayout::GetMarginBottom() const
{
    return marginsInUse().top();
}

int TMuTextLayout::gutterFor(bool splitRequested, int margin) const
{
    if (!splitRequested || margin <= 0)
        return margin;
    // Example: margin 20 and SplitMargin 50 give 10; the clamp keeps percentages outside 0..100
    // within 0..margin.
    return std::clamp(margin * m_opt.SplitMargin / 100, 0, margin);
}

int TMuTextLayout::splitGutter() const
{
    return gutterFor(m_opt.SplitScreen, GetMarginLeft());
}

void TMuTextLayout::SetPageInfo(bool keepImageRows)
{
    const int margin = GetMarginLeft();
    const int top = GetMarginTop();
    m_pageWidth = m_clientWidth - 2 * margin;
    // The top margin is taken off twice for the height.
    m_pageHeight = m_clientHeight - 2 * top;
    if (m_splitInEffect)
        m_pageWidth = m_clientWidth / 2 - margin - splitGutter();

    // At least 1, so the visibleCols division below never divides by zero.
    m_pitch = std::max(1, TextWidth(u"W") + m_opt.CharSpace);
    m_rowHeight = TextHeight(u"Yy");
    m_rubyHeight = m_rubyShown ? m_metrics->rubyHeight() : 0;
    m_rowHeight += m_rubyHeight;
    // Example: row height 20 and LineSpace 50 give a gap of 10; with LineSpace -150 the gap is
    // -30, the band is clamped to 1 and the gap becomes -19.
    m_rowGap = int(std::trunc(m_rowHeight * m_opt.LineSpace * 0.01));
    // A strongly negative line space would make rows overlap or divide by zero.
    const int band = std::max(1, m_rowHeight + m_rowGap);
    m_rowGap = band - m_rowHeight;

    // The last row needs no gap after it: height 300, row 20 and gap 10 give 310 / 30 = 10 rows.
    m_pageRows = std::max(0, (m_pageHeight + m_rowGap) / band);
    m_visibleCols = m_pageWidth / m_pitch;

    m_imageBoxWidth = m_pageWidth;
    // The image box is at most three quarters of the page width and fits within one row less than
    // a page; the 50-pixel floor below overrides both limits.
    m_imageBoxHeight = std::min(m_pageWidth * 75 / 100, m_pageHeight);
    if (m_imageBoxHeight > band * (m_pageRows - 1))
        m_imageBoxHeight = band * (m_pageRows - 1);
    if (m_imageBoxHeight < 50)
        m_imageBoxHeight = 50;

    if (!keepImageRows) {
        // Rows an image takes, rounded up: row 20, box 200 and band 30 give 219 / 30 = 7, under
        // the cap of 300 / 30 = 10.
        m_imageRows = std::max(1, (m_rowHeight + m_imageBoxHeight - 1) / band);
        if (m_imageRows > kImageBandLimit / band)
            m_imageRows = kImageBandLimit / band;
    }
}

int TMuTextLayout::GetPageWidth() const
{
    return std::min(m_baseWidth, m_pageWidth);
}

// --- Glyphs -------------------------------------------------------------------------------

int TMuTextLayout::TextWidth(QStringView text) const
{
    return m_metrics->textWidth(text, m_singleByte);
}

int TMuTextLayout::TextWidth(const char16_t *text, int n) const
{
    if (!text || n <= 0)
        return 0;
    return TextWidth(QStringView(text, n));
}

int TMuTextLayout::TextHeight(QStringView text) const
{
    return m_metrics->textHeight(text);
}

void TMuTextLayout::FontCache_Clear()
{
    std::fill_n(m_glyphWidths.get(), kGlyphSlots, -1);
    std::fill_n(m_unitWidths.get(), kGlyphSlots, -1);
}

int TMuTextLayout::FontCache_Get(char16_t ch)
{
    // Every Hangul syllable shares one slot, and every CJK ideograph another; each is measured
    // once, from its sample glyph.
    const char16_t slot = glyphSlot(ch);
    const char16_t sample = slot == 0xAC00 && !m_singleByte   ? kHangulSample
                            : slot == 0x4E00 && !m_singleByte ? kHanjaSample
                                                              : slot;
    // A reference, so the measurement is stored in the cache.
    int &width = m_glyphWidths[slot];
    if (width < 0) {
        int measured = textWidthOf(sample);
        // In single-byte reading a byte with no width is given the width of "i".
        if (m_singleByte && measured <= 0)
            measured = textWidthOf(u'i');
        width = std::max(0, measured);
    }
    // The cache holds bare widths; CharSpace is added on every read.
    return width + m_opt.CharSpace;
}

int TMuTextLayout::Tab_Calc(int col) const
{
    if (m_singleByte)
        return 1;
    const int tab = std::max(1, m_opt.TabSize);
    // Example: tab 4 at column 6 gives 4 - 2 = 2. The double modulo keeps the result within 1..tab
    // for a negative column: column -1 gives 4 - 3 = 1.
    return tab - ((col % tab) + tab) % tab;
}

int TMuTextLayout::GetCharInfo(const char16_t *p, int col, int &cols, int &width, int &space)
{
    const char16_t ch = *p;
    space = m_opt.CharSpace;
    cols = 1;
    // NUL, and CR in a CRLF text, are class 3 with a blank's width; the wrap steps over them
    // without using room.
    if (ch == 0 || (ch == u'\r' && !m_crOnly)) {
        width = FontCache_Get(u' ');
        return 3;
    }
    if (ch == u'\n' || ch == u'\r') {
        width = FontCache_Get(u' ');
        return 2;
    }
    if (ch == u'\t' && !m_singleByte) {
        cols = Tab_Calc(col);
        width = cols * FontCache_Get(u' ');
        space = cols * m_opt.CharSpace;
        return 1;
    }
    // Two columns from 128, or from 256 in single-byte reading, matching the wrap's wideFrom.
    cols = ch >= (m_singleByte ? 256 : 128) ? 2 : 1;
    // U+00FF is measured as a blank.
    width = FontCache_Get(ch == 0xFF ? u' ' : ch);
    return 0;
}

// --- Wrap ---------------------------------------------------------------------------------

void TMuTextLayout::Line_Clear()
{
    m_rows.clear();
    // Also releases the memory of a large row vector.
    m_rows.shrink_to_fit();
    m_text = nullptr;
    m_length = 0;
    m_crOnly = false;
}

std::unique_ptr<TMuTextLayout> TMuTextLayout::copyInputs(std::shared_ptr<const TMuGlyphMetrics> metrics) const
{
    auto copy = std::make_unique<TMuTextLayout>();
    copy->m_opt = m_opt;
    // Clears the copy's caches again, because the copy measures with the given metrics.
    copy->setMetrics(std::move(metrics));
    copy->setClientSize(m_clientWidth, m_clientHeight);
    copy->m_baseWidth = m_baseWidth;
    copy->m_singleByte = m_singleByte;
    copy->m_rubyShown = m_rubyShown;
    copy->m_imagesInline = m_imagesInline;
    return copy;
}

bool TMuTextLayout::sameInputs(const TMuTextLayout &other) const
{
    // A layout stores the column count it read an unset one as.
    const auto read = [](TMuLayoutOptions opt) {
        if (opt.WordWrapSize <= 0)
            opt.WordWrapSize = 80;
        return opt;
    };
    return read(m_opt) == read(other.m_opt) && m_clientWidth == other.m_clientWidth &&
           m_clientHeight == other.m_clientHeight && m_baseWidth == other.m_baseWidth &&
           m_singleByte == other.m_singleByte && m_rubyShown == other.m_rubyShown &&
           m_imagesInline == other.m_imagesInline;
}

void TMuTextLayout::takeRows(TMuTextLayout &from)
{
    // Line_Calc on from may have stored 80 into its WordWrapSize.
    m_opt.WordWrapSize = from.m_opt.WordWrapSize;
    m_wrapInEffect = from.m_wrapInEffect;
    m_splitInEffect = from.m_splitInEffect;
    m_wrapType = from.m_wrapType;
    m_wrapWidth = from.m_wrapWidth;
    m_text = from.m_text;
    m_length = from.m_length;
    m_crOnly = from.m_crOnly;
    m_rows = std::move(from.m_rows);
    m_pageCols = from.m_pageCols;
    m_widestRow = from.m_widestRow;
    // from keeps no rows and no text pointer; SetPageInfo then recomputes this layout's page for
    // the split state just taken.
    from.Line_Clear();
    SetPageInfo();
}

bool TMuTextLayout::isRowEnd(char16_t ch) const
{
    return ch == u'\n' || (ch == u'\r' && m_crOnly);
}

bool TMuTextLayout::isWordUnit(char16_t ch) const
{
    // ASCII digits and letters, plus CJK in wtAll mode; this matches the short way's wordMask.
    return MuCheckUrlStr(ch, true, true, false, m_opt.WordWrapMode == wtAll);
}

void TMuTextLayout::Line_Calc(const char16_t *text, int length, int split)
{
    // Read before Line_Clear; the split below can still turn wrapping on.
    m_wrapInEffect = m_opt.WordWrap;
    Line_Clear();
    const bool splitRequested = split < 0 ? m_opt.SplitScreen : split > 0;
    m_splitInEffect = false;
    // The first page metrics are for a single page; they are recomputed if the split is granted.
    SetPageInfo();
    // A null text or a negative length leaves no rows, so GetLineCount is 0.
    if (!text || length < 0)
        return;

    // Stored into the options, which sameInputs and takeRows rely on.
    if (m_opt.WordWrapSize <= 0)
        m_opt.WordWrapSize = 80;
    TWordWrapType wrap = m_wrapInEffect ? m_opt.WordWrapType : wrNone;
    int columnLimit = m_opt.WordWrapSize;
    const int han = FontCache_Get(kHangulSample);

    int available = std::min(m_clientWidth - 2 * marginLeftFor(false), m_baseWidth);
    if (splitRequested) {
        const int margin = marginLeftFor(true);
        const int half = m_clientWidth / 2 - margin - gutterFor(true, margin);
        // Split screen is granted only if a half holds three Hangul glyphs, and then it forces
        // window wrap.
        if (3 * han <= half) {
            m_splitInEffect = true;
            available = half;
            m_wrapInEffect = true;
            wrap = wrWindow;
        }
        SetPageInfo();
    }
    // A width narrower than one Hangul glyph switches to user wrap by columns.
    if (available < han) {
        wrap = wrUser;
        columnLimit = 1;
    }
    m_wrapType = wrap;
    m_wrapWidth = available;
    // Window wrap uses the available width; the other types wrap only at the back-buffer width
    // less the margin and gutter.
    const int rowLimit = wrap == wrWindow
                             ? available
                             : m_baseWidth - GetMarginLeft() - gutterFor(splitRequested, GetMarginLeft());
    if (columnLimit <= 0)
        columnLimit = 80;
    // At least 10 columns, including after the narrow case above set 1.
    columnLimit = std::max(columnLimit, 10);

    m_text = text;
    // The rows end at the first NUL unit: nothing after it is shown.
    int end = length;
    // A mark is skipped whole, but never past a NUL unit.
    auto skipMark = [&](int p, int units) {
        // Returns the offset after the mark (a ruby mark at 5 gives 11), or the NUL inside it, so
        // that the loop's NUL test still ends the rows there.
        const int stop = std::min(end, p + units);
        for (int i = p + 1; i < stop; ++i) {
            if (text[i] == 0)
                return i;
        }
        return stop;
    };
    // Guesses one row per 32 units, capped at about four million entries.
    m_rows.reserve(size_t(std::min(end / 32 + 16, 1 << 22)));
    // Row 0 always starts at offset 0, even for an empty text.
    m_rows.push_back(0);

    int rowStart = 0;
    int cols = 0;
    int width = 0;
    int maxCols = 0;
    int maxWidth = 0;
    bool crSeen = false;
    // The last unit of the current row (not its first) where a word may be broken before,
    // with the row's columns and width up to it.
    int breakAt = -1;
    int breakCols = 0;
    int breakWidth = 0;

    auto startRow = [&](int next, int rowCols, int rowWidth) {
        maxCols = std::max(maxCols, rowCols);
        maxWidth = std::max(maxWidth, rowWidth);
        m_rows.push_back(next);
        rowStart = next;
        cols = width = 0;
        breakAt = -1;
        // A stop ends the wrap at this row's start: every branch that starts a row
        // leaves the loop's index at or before it.
        if ((m_rows.size() & 4095) == 0 && m_stop && m_stop->load(std::memory_order_relaxed))
            end = next;
    };
    auto noteBreak = [&](int p) {
        // A break at the row's first unit would leave an empty row, so it is not noted.
        if (p > rowStart) {
            breakAt = p;
            breakCols = cols;
            breakWidth = width;
        }
    };

    // The common case, an ordinary glyph whose width is known that fits into the row,
    // takes a short way through the loop.
    const bool fastWay = rowLimit >= han;
    const int fastColumns = wrap == wrUser ? std::min(MaxRowColumns, columnLimit) : MaxRowColumns;
    const char16_t wideFrom = m_singleByte ? 256 : 128;
    const uint8_t wordMask = kAsciiWordUnit | (m_opt.WordWrapMode == wtAll ? kCjkWordUnit : 0);
    const int charSpace = m_opt.CharSpace;
    const uint8_t *classes = unitClasses().data();
    int *unitWidths = m_unitWidths.get();

    int p = 0;
    while (p < end) {
        char16_t ch = text[p];
        const uint8_t unitClass = classes[ch];
        if (fastWay && (unitClass & kOrdinaryUnit)) {
            int bare = unitWidths[ch];
            // Stored per unit value, so later reads skip the slot mapping.
            if (bare < 0)
                bare = unitWidths[ch] = FontCache_Get(ch) - charSpace;
            const int unitCols = ch >= wideFrom ? 2 : 1;
            const int unitWidth = bare + charSpace;
            // A unit that does not fit falls through to the slow way, which decides on the word
            // break.
            if (cols + unitCols <= fastColumns && width + unitWidth <= rowLimit) {
                // A break may come before any unit that is not a word unit, such as a blank or a
                // sign.
                if (!(unitClass & wordMask))
                    noteBreak(p);
                cols += unitCols;
                width += unitWidth;
                ++p;
                continue;
            }
        }
        if (ch == 0) {
            end = p;
            break;
        }
        if (ch == kRubyMark) {
            noteBreak(p);
            p = skipMark(p, RubyMarkUnits);
            continue;
        }
        if (ch == kImageMark) {
            noteBreak(p);
            p = skipMark(p, ImageMarkUnits);
            // The mark ends the row, and m_imageRows empty rows all start right after it; with 3
            // image rows, p is pushed three times, so the offsets stay non-decreasing.
            if (m_imagesInline && m_imageRows > 0) {
                maxCols = std::max(maxCols, cols);
                maxWidth = std::max(maxWidth, width);
                m_rows.insert(m_rows.end(), size_t(m_imageRows), p);
                rowStart = p;
                cols = width = 0;
                breakAt = -1;
            }
            continue;
        }
        if (ch == u'\r' && !crSeen) {
            crSeen = true;
            // The first CR decides for the whole text, before GetCharInfo reads m_crOnly.
            m_crOnly = p + 1 >= end || text[p + 1] != u'\n';
        }
        // Each unit, line ends included, starts a row of its own without being measured.
        if (rowLimit < han) {
            if (p > 0)
                startRow(p, 0, 0);
            ++p;
            continue;
        }

        int unitCols = 0;
        int unitWidth = 0;
        int space = 0;
        const int kind = GetCharInfo(text + p, cols, unitCols, unitWidth, space);
        if (kind == 3) {
            noteBreak(p);
            ++p;
            continue;
        }
        if (kind == 2) {
            // The line end stays in the row it ends.
            startRow(p + 1, cols, width);
            ++p;
            continue;
        }
        // A surrogate pair is placed as one piece so that no row starts inside it.
        int units = 1;
        // The low surrogate is measured at the column after the high one.
        if (kind == 0 && isHighSurrogate(ch) && p + 1 < end && isLowSurrogate(text[p + 1])) {
            int lowCols = 0;
            int lowWidth = 0;
            GetCharInfo(text + p + 1, cols + unitCols, lowCols, lowWidth, space);
            unitCols += lowCols;
            unitWidth += lowWidth;
            units = 2;
        }
        const bool fits = cols + unitCols <= MaxRowColumns && width + unitWidth <= rowLimit &&
                          (wrap != wrUser || cols + unitCols <= columnLimit);
        // A row takes at least one glyph, however wide, so that the wrap always moves on.
        if (fits || (kind == 0 && cols == 0)) {
            if (!isWordUnit(ch))
                noteBreak(p);
            cols += unitCols;
            width += unitWidth;
            p += units;
            continue;
        }
        if (kind == 1) {
            // The TAB stays at the end of the row it does not fit into.
            startRow(p + 1, cols, width);
            ++p;
            continue;
        }
        // The row starts at this unit and p stays, so the unit is tried again at column 0, where
        // it is always placed.
        if (m_opt.WordWrapMode == wtNone || !isWordUnit(ch) || breakAt < 0) {
            startRow(p, cols, width);
            continue;
        }
        // Move the word to the next row, starting with the blank or sign before it.
        p = breakAt;
        startRow(breakAt, breakCols, breakWidth);
    }

    // After a NUL or a stop, end is where the rows end.
    m_length = std::min(p, end);
    m_pageCols = maxCols;
    m_widestRow = maxWidth;
}

int TMuTextLayout::rowStart(int row) const
{
    if (row < 0 || row >= GetLineCount())
        return -1;
    return m_rows[size_t(row)];
}

const char16_t *TMuTextLayout::Line_GetData(int row, int &len) const
{
    len = 0;
    if (!m_text || m_rows.empty())
        return nullptr;
    if (row < 0)
        row = 0;
    if (row >= GetLineCount())
        return nullptr;
    const int start = m_rows[size_t(row)];
    // The last row ends at m_length.
    const int next = row + 1 < GetLineCount() ? m_rows[size_t(row) + 1] : m_length;
    const char16_t *p = m_text + start;
    len = std::max(0, next - start);
    if (!m_opt.TrimLine || len <= 0)
        return p;
    // With Indent the indent of a paragraph's first row stays; a continued row loses it.
    const bool trimLead = !m_opt.Indent || (row > 0 && start > 0 && isBlank(p[0]) && !isLineEnd(p[-1]));
    if (trimLead) {
        while (len > 0 && isBlank(*p)) {
            ++p;
            --len;
        }
    }
    // Trailing trimming stops at a line end, because a line end is not a blank.
    while (len > 0 && isBlank(p[len - 1]))
        --len;
    return p;
}

// --- Justification ------------------------------------------------------------------------

int TMuTextLayout::GetWordWrapAlignSize(const char16_t *row, int len)
{
    m_blankExtra = 0;
    m_glyphExtra = 0;
    if (!m_opt.WordWrapAlign || m_wrapType == wrNone || !row || len <= 0)
        return 0;
    // A row ending a line keeps its natural spacing.
    if (isLineEnd(row[len - 1]))
        return 0;
    int sum = 0;
    int blanks = 0;
    int glyphs = 0;
    int col = 0;
    // Units of class 2 or 3 are not counted; a TAB counts as a glyph.
    for (int i = 0; i < len;) {
        const char16_t ch = row[i];
        // Marks take no room in the row, as in the wrap.
        if (ch == kRubyMark) {
            i += RubyMarkUnits;
            continue;
        }
        if (ch == kImageMark) {
            i += ImageMarkUnits;
            continue;
        }
        int cols = 0;
        int width = 0;
        int space = 0;
        if (GetCharInfo(row + i, col, cols, width, space) <= 1) {
            sum += width;
            col += cols;
            if (ch == u' ' || ch == 0x3000)
                ++blanks;
            else
                ++glyphs;
        }
        ++i;
    }
    if (sum >= m_widestRow || sum >= m_wrapWidth)
        return 0;
    const int spare = std::min(m_widestRow, m_wrapWidth) - sum;
    // A blank weighs four glyphs. Example: a spare of 30 with 2 blanks and 10 glyphs gives 30 / 18
    // = 1 per glyph, and (30 - 10) / 2 = 10 per blank.
    if (4 * blanks + glyphs > 0)
        m_glyphExtra = spare / (4 * blanks + glyphs);
    if (blanks > 0)
        m_blankExtra = (spare - m_glyphExtra * glyphs) / blanks;
    return m_blankExtra;
}

int TMuTextLayout::GetWordWrapAlignSize(int row)
{
    int len = 0;
    const char16_t *p = Line_GetData(row, len);
    return GetWordWrapAlignSize(p, len);
}

// --- Positions, rows and pages ------------------------------------------------------------

int TMuTextLayout::GetRow(const char16_t *p) const
{
    // p may equal the text end; any other pointer outside the text gives row 0.
    if (!m_text || m_rows.empty() || !p || p < m_text || p > m_text + m_length)
        return 0;
    const int pos = int(p - m_text);
    // Rows do not overlap: only the last row starting at or before pos can hold it.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), pos);
    const int row = int(it - m_rows.begin()) - 1;
    if (row < 0)
        return 0;
    int len = 0;
    const char16_t *start = Line_GetData(row, len);
    // A position inside trimmed blanks belongs to no row and gives 0.
    return start && p >= start && p < start + len ? row : 0;
}

int TMuTextLayout::GetRow(int pos) const
{
    if (!m_text)
        return 0;
    return GetRow(m_text + std::clamp(pos, 0, m_length));
}

int TMuTextLayout::GetPos(const char16_t *p) const
{
    if (!m_text || !p || p < m_text || p > m_text + m_length)
        return 0;
    return int(p - m_text);
}

int TMuTextLayout::GetPos(int row) const
{
    int len = 0;
    return GetPos(Line_GetData(row, len));
}

int TMuTextLayout::GetPosLine(const char16_t *p) const
{
    const int pos = GetPos(p);
    if (!m_text)
        return 0;
    // The unit at pos itself is not looked at: a row that starts with a line end (an
    // empty line) is its own paragraph start, not the one after it. The text start is a
    // paragraph start like the unit after a LF.
    for (int back = 1; back < kAnchorWalk; ++back) {
        if (pos - back < 0)
            return 0;
        const char16_t ch = m_text[pos - back];
        if (isRowEnd(ch))
            return pos - back + 1;
        if (back >= kSentenceMinBack && (ch == u',' || ch == u'.'))
            return pos - back + 1;
    }
    // If nothing is found within 99 units, pos itself is the anchor.
    return pos;
}

int TMuTextLayout::GetPosLine(int row) const
{
    int len = 0;
    return GetPosLine(Line_GetData(row, len));
}

int TMuTextLayout::GetRowLine(const char16_t *p) const
{
    int len = 0;
    // The row of p, then its trimmed start, then that start's anchor, then the row holding the
    // anchor.
    const char16_t *start = Line_GetData(GetRow(p), len);
    return GetRow(GetPosLine(start));
}

int TMuTextLayout::GetRowLine(int pos) const
{
    if (!m_text)
        return 0;
    return GetRowLine(m_text + std::clamp(pos, 0, m_length));
}

int TMuTextLayout::GetPageMax()
{
    // Zero page rows are recomputed once, leaving the image rows as they are.
    if (m_pageRows <= 0)
        SetPageInfo(true);
    const int rows = GetLineCount();
    if (m_pageRows <= 0 || rows <= 0)
        return 1;
    // Example: 23 rows at 10 per page give 34 / 10 = 3.
    return (rows + m_pageRows + 1) / m_pageRows;
}

int TMuTextLayout::GetPage(int topRow)
{
    if (m_pageRows <= 0)
        SetPageInfo(true);
    if (m_pageRows <= 0)
        return 1;
    // Example: at 10 rows per page, top row 0 gives 11 / 10 = 1 and top row 9 gives 20 / 10 = 2.
    int page = (m_pageRows + topRow + 1) / m_pageRows;
    // A top row within the last page's worth of rows reports the last page.
    if (topRow >= GetLineCount() - m_pageRows)
        page = GetPageMax();
    return std::max(1, page);
}
