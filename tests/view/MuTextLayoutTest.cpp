#include "view/MuTextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A system-font stand-in with chosen numbers: every glyph is `width` wide.
class FixedMetrics final : public TMuGlyphMetrics {
public:
    FixedMetrics(int width, int height, int ruby) : m_width(width), m_height(height), m_ruby(ruby) {}
    int textWidth(QStringView text, bool) const override { return int(text.size()) * m_width; }
    int textHeight(QStringView) const override { return m_height; }
    int rubyHeight() const override { return m_ruby; }

private:
    int m_width;
    int m_height;
    int m_ruby;
};

// A layout over its own text with the 16-dot bitmap cells (8 px narrow, 16 px wide and
// high) in an 800 x 600 client with the default margins of 3.
class Layout : public ::testing::Test {
protected:
    void SetUp() override { layout.setClientSize(800, 600); }

    void lay(const std::u16string &t)
    {
        text = t;
        layout.Line_Calc(text.data(), int(text.size()));
    }

    std::vector<int> starts() const
    {
        std::vector<int> out;
        for (int r = 0; r < layout.GetLineCount(); ++r)
            out.push_back(layout.rowStart(r));
        return out;
    }

    std::u16string row(int r) const
    {
        int len = 0;
        const char16_t *p = layout.Line_GetData(r, len);
        return p ? std::u16string(p, size_t(len)) : u"<none>";
    }

    void wrapUser(int size, TWordWrapMode mode = wtNone)
    {
        layout.options().WordWrap = true;
        layout.options().WordWrapType = wrUser;
        layout.options().WordWrapSize = size;
        layout.options().WordWrapMode = mode;
    }

    TMuTextLayout layout;
    std::u16string text;
};

TEST_F(Layout, PageMetricsOfTheBitmapFont)
{
    layout.SetPageInfo();
    EXPECT_EQ(layout.pageWidth(), 794);
    EXPECT_EQ(layout.pageHeight(), 594);
    EXPECT_EQ(layout.pitch(), 8);
    EXPECT_EQ(layout.rowHeight(), 16);
    EXPECT_EQ(layout.rowGap(), 0);
    EXPECT_EQ(layout.GetPageRows(), 37);
    EXPECT_EQ(layout.visibleCols(), 99);
    EXPECT_EQ(layout.imageBoxWidth(), 794);
    EXPECT_EQ(layout.imageBoxHeight(), 576); // capped at 36 rows
    EXPECT_EQ(layout.imageRows(), 18);       // a 300-pixel band at most
    EXPECT_EQ(layout.GetPageCols(), 80);     // before the first layout

    layout.setMetrics(std::make_shared<TMuBitmapGlyphMetrics>(24));
    layout.options().CharSpace = 2;
    layout.SetPageInfo();
    EXPECT_EQ(layout.pitch(), 14);
    EXPECT_EQ(layout.rowHeight(), 24);
    EXPECT_EQ(layout.GetPageRows(), 24);
    EXPECT_EQ(layout.FontCache_Get(u'a'), 14);
    EXPECT_EQ(layout.FontCache_Get(u'가'), 26);
}

TEST_F(Layout, RowGapRubyAndFullScreenMargins)
{
    layout.options().LineSpace = 20;
    layout.SetPageInfo();
    EXPECT_EQ(layout.rowGap(), 3); // 16 x 20 % = 3.2
    EXPECT_EQ(layout.GetPageRows(), (594 + 3) / 19);

    layout.setRubyShown(true);
    layout.SetPageInfo();
    EXPECT_EQ(layout.rubyHeight(), 16);
    EXPECT_EQ(layout.rowHeight(), 32);
    EXPECT_EQ(layout.rowGap(), 6);

    layout.options().FullScreen = true;
    layout.options().ViewMarginFull = QMargins(10, 20, 99, 99);
    layout.SetPageInfo();
    EXPECT_EQ(layout.GetMarginLeft(), 10);
    EXPECT_EQ(layout.GetMarginTop(), 20);
    EXPECT_EQ(layout.GetMarginBottom(), 20);
    EXPECT_EQ(layout.pageWidth(), 780);
    EXPECT_EQ(layout.pageHeight(), 560);
}

TEST_F(Layout, ImageRowsVanishWhenOneRowIsTallerThanTheBand)
{
    layout.setMetrics(std::make_shared<FixedMetrics>(10, 301, 0));
    layout.setClientSize(800, 2000);
    layout.SetPageInfo();
    EXPECT_EQ(layout.imageRows(), 0);
}

TEST_F(Layout, StrongNegativeLineSpaceKeepsRowsApart)
{
    layout.options().LineSpace = -100;
    lay(u"a\nb\nc");
    EXPECT_EQ(layout.rowHeight() + layout.rowGap(), 1);
    EXPECT_GT(layout.GetPageRows(), 0);
    EXPECT_GE(layout.GetPage(1), 1);
}

TEST_F(Layout, WrapWidths)
{
    struct Case {
        const char *name;
        int clientWidth;
        TWordWrapType type;
        int size;
        std::u16string text;
        std::vector<int> rows;
    };
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
    const std::u16string hangul = u"가나다라마바사아자차카";
    const std::vector<Case> cases = {
        // 94 pixels between the margins: 11 narrow cells or 5 wide ones.
        {"window narrow", 100, wrWindow, 0, letters, {0, 11, 22}},
        {"window wide", 100, wrWindow, 0, hangul, {0, 5, 10}},
        {"user 15", 800, wrUser, 15, letters, {0, 15}},
        {"user 5 is 10", 800, wrUser, 5, letters, {0, 10, 20}},
        {"user counts columns", 800, wrUser, 10, hangul, {0, 5, 10}},
        {"line ends", 800, wrWindow, 0, u"ab\ncd\n\nef", {0, 3, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layout.setClientSize(c.clientWidth, 600);
        layout.options().WordWrap = true;
        layout.options().WordWrapType = c.type;
        layout.options().WordWrapSize = c.size;
        lay(c.text);
        EXPECT_EQ(starts(), c.rows);
        EXPECT_EQ(layout.wrapTypeInEffect(), c.type);
    }
}

TEST_F(Layout, WordWrapSizeZeroBecomesEighty)
{
    wrapUser(0);
    lay(std::u16string(200, u'x'));
    EXPECT_EQ(layout.options().WordWrapSize, 80);
    EXPECT_EQ(starts(), (std::vector<int>{0, 80, 160}));
    EXPECT_EQ(layout.GetPageCols(), 80);
}

TEST_F(Layout, NoRowPassesFiveHundredTwelveColumnsWithoutWrapping)
{
    layout.setBackBufferBaseWidth(10000);
    lay(std::u16string(1200, u'x'));
    EXPECT_FALSE(layout.wrapInEffect());
    EXPECT_EQ(layout.wrapTypeInEffect(), wrNone);
    EXPECT_EQ(starts(), (std::vector<int>{0, 512, 1024}));
    EXPECT_EQ(layout.GetPageCols(), 512);
    EXPECT_EQ(layout.widestRowWidth(), 4096);

    // With the smallest back buffer the pixel limit comes first: 4,090 / 8 cells.
    layout.setBackBufferBaseWidth(0);
    lay(std::u16string(1200, u'x'));
    EXPECT_EQ(layout.rowStart(1), 511);
}

TEST_F(Layout, BreakRules)
{
    struct Case {
        const char *name;
        TWordWrapMode mode;
        std::u16string text;
        std::vector<int> rows;
    };
    const std::vector<Case> cases = {
        // 10 columns a row.
        {"none cuts words", wtNone, u"hello world", {0, 10}},
        {"eng moves the word with its blank", wtEng, u"hello world", {0, 5}},
        {"eng cuts a word longer than a row", wtEng, u"abcdefghijklmnop", {0, 10}},
        {"eng sign before the word", wtEng, u"abc,defghij", {0, 3}},
        {"eng lets hangul start a row", wtEng, u"가나 다라마바사", {0, 5}},
        {"all moves a hangul run", wtAll, u"가나 다라마바사", {0, 2, 7}},
        {"all moves kana", wtAll, u"ab かなかなかな", {0, 2, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wrapUser(10, c.mode);
        lay(c.text);
        EXPECT_EQ(starts(), c.rows);
    }
    wrapUser(10, wtEng);
    lay(u"hello world");
    EXPECT_EQ(row(1), u" world");
    EXPECT_EQ(layout.GetPageCols(), 5); // the moved word is not counted in the first row
}

TEST_F(Layout, TabStops)
{
    EXPECT_EQ(layout.Tab_Calc(0), 4);
    EXPECT_EQ(layout.Tab_Calc(5), 3);
    layout.options().TabSize = 0; // read as 1
    EXPECT_EQ(layout.Tab_Calc(7), 1);
    layout.options().TabSize = -3;
    EXPECT_EQ(layout.Tab_Calc(7), 1);
    layout.options().TabSize = 4;

    int cols = 0, width = 0, space = 0;
    const char16_t tab = u'\t';
    EXPECT_EQ(layout.GetCharInfo(&tab, 2, cols, width, space), 1);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(width, 16);

    // A tab that does not fit stays at the end of its row.
    wrapUser(10);
    lay(u"abcdefghi\txyz");
    EXPECT_EQ(starts(), (std::vector<int>{0, 10}));
    EXPECT_EQ(row(0), u"abcdefghi\t");

    layout.setSingleByte(true); // a TAB is an ordinary glyph
    EXPECT_EQ(layout.GetCharInfo(&tab, 2, cols, width, space), 0);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(layout.Tab_Calc(5), 1);
}

TEST_F(Layout, CharacterClasses)
{
    struct Case {
        char16_t ch;
        bool singleByte;
        int kind;
        int cols;
        int width;
    };
    const Case cases[] = {
        {u'a', false, 0, 1, 8},  {0xE9, false, 0, 2, 16}, {0xE9, true, 0, 1, 8},
        {0x100, true, 0, 2, 8},  {0xFF, false, 0, 2, 8},  {u'\n', false, 2, 1, 8},
        {u'\r', false, 3, 1, 8}, {0, false, 3, 1, 8},     {u'한', false, 0, 2, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.ch));
        layout.setSingleByte(c.singleByte);
        int cols = 0, width = 0, space = 0;
        EXPECT_EQ(layout.GetCharInfo(&c.ch, 0, cols, width, space), c.kind);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(width, c.width);
    }
}

TEST_F(Layout, GlyphCacheSharesSlotsOfHangulAndHanja)
{
    // Every glyph measures differently, so a shared slot shows as the sample's width.
    class ByCode final : public TMuGlyphMetrics {
    public:
        int textWidth(QStringView t, bool) const override
        {
            return t.isEmpty() ? 0 : t[0].unicode() % 97 + 1;
        }
        int textHeight(QStringView) const override { return 10; }
        int rubyHeight() const override { return 5; }
    };
    layout.setMetrics(std::make_shared<ByCode>());
    const int han = 0xD55C % 97 + 1;
    const int kai = 0x958B % 97 + 1;
    EXPECT_EQ(layout.FontCache_Get(u'가'), han);
    EXPECT_EQ(layout.FontCache_Get(u'힣'), han);
    EXPECT_EQ(layout.FontCache_Get(u'一'), kai);
    EXPECT_EQ(layout.FontCache_Get(0xF900), kai);
    EXPECT_EQ(layout.FontCache_Get(u'a'), u'a' % 97 + 1);
    layout.setSingleByte(true);
    EXPECT_EQ(layout.FontCache_Get(0x3161), 0x61 % 97 + 1); // the low byte's slot
}

TEST_F(Layout, LineEndStyleIsDecidedByTheFirstCr)
{
    // CR-only: every CR ends a row, also one later followed by LF.
    lay(u"a\rb\r\nc");
    EXPECT_TRUE(layout.crOnly());
    EXPECT_EQ(starts(), (std::vector<int>{0, 2, 4, 5}));
    EXPECT_EQ(layout.GetPosLine(1), 2);
    int cols = 0, width = 0, space = 0;
    EXPECT_EQ(layout.GetCharInfo(text.data() + 1, 1, cols, width, space), 2);

    // CR LF: a lone CR later takes no room.
    lay(u"a\r\nb\rc");
    EXPECT_FALSE(layout.crOnly());
    EXPECT_EQ(starts(), (std::vector<int>{0, 3}));
    EXPECT_EQ(layout.GetCharInfo(text.data() + 4, 1, cols, width, space), 3);
}

TEST_F(Layout, MarksTakeNoRoom)
{
    wrapUser(10);
    // A ruby mark before each of ten letters: still one row.
    std::u16string t;
    for (int i = 0; i < 10; ++i)
        t += u"\x7f"
             u"00001" +
             std::u16string(1, char16_t(u'a' + i));
    lay(t + u"k");
    EXPECT_EQ(layout.GetLineCount(), 2);
    EXPECT_EQ(layout.rowStart(1), 70);
}

TEST_F(Layout, ImageMarkRows)
{
    const std::u16string t = u"\n\n}00001\nabc";
    lay(t);
    ASSERT_EQ(layout.imageRows(), 18);
    EXPECT_EQ(layout.GetLineCount(), 3 + 18);
    EXPECT_EQ(layout.rowStart(2), 2);
    EXPECT_EQ(layout.rowStart(3), 9);
    EXPECT_EQ(layout.rowStart(20), 9);
    EXPECT_EQ(row(19), u"");
    EXPECT_EQ(row(20), u"abc");

    layout.setImagesInline(false); // the line feed is swallowed with the mark
    lay(t);
    EXPECT_EQ(starts(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(row(2), u"}00001\nabc");
}

TEST_F(Layout, SplitScreen)
{
    layout.options().SplitScreen = true;
    lay(std::u16string(100, u'x'));
    EXPECT_TRUE(layout.splitInEffect());
    EXPECT_TRUE(layout.wrapInEffect());
    EXPECT_EQ(layout.wrapTypeInEffect(), wrWindow);
    // half = 400 - 3 - 3 (gutter = margin x 100 %)
    EXPECT_EQ(layout.wrapWidth(), 394);
    EXPECT_EQ(layout.pageWidth(), 394);
    EXPECT_EQ(layout.rowStart(1), 49);

    layout.options().SplitMargin = 50;
    layout.options().SplitLine = true; // the line takes a pixel of the margin
    lay(std::u16string(100, u'x'));
    EXPECT_EQ(layout.GetMarginLeft(), 4);
    EXPECT_EQ(layout.splitGutter(), 2);
    EXPECT_EQ(layout.wrapWidth(), 400 - 4 - 2);

    // Fewer than three Hangul syllables on a half page: a single page.
    layout.setClientSize(100, 600);
    lay(u"abc");
    EXPECT_FALSE(layout.splitInEffect());
    EXPECT_FALSE(layout.wrapInEffect());
    EXPECT_EQ(layout.pageWidth(), 94);
}

TEST_F(Layout, Justification)
{
    layout.setClientSize(100, 600); // 94 pixels
    layout.options().WordWrap = true;
    layout.options().WordWrapAlign = true;
    lay(u"aaaaaaaaaaab c");
    ASSERT_EQ(starts(), (std::vector<int>{0, 11}));
    EXPECT_EQ(layout.widestRowWidth(), 88);
    // "b c": 24 pixels, 64 to spare: 10 per glyph, 44 for the blank.
    EXPECT_EQ(layout.GetWordWrapAlignSize(1), 44);
    EXPECT_EQ(layout.perGlyphExtra(), 10);
    EXPECT_EQ(layout.GetWordWrapAlignSize(0), 0); // already the widest

    lay(u"aaaaaaaaaaab c\nd");
    EXPECT_EQ(layout.GetWordWrapAlignSize(1), 0); // ends a line
    EXPECT_EQ(layout.perGlyphExtra(), 0);

    layout.options().WordWrapAlign = false;
    lay(u"aaaaaaaaaaab c");
    EXPECT_EQ(layout.GetWordWrapAlignSize(1), 0);
}

TEST_F(Layout, TrimmedRowData)
{
    layout.options().TrimLine = true;
    wrapUser(10);
    lay(u"  ab  \n   cdefghijklmn  ");
    EXPECT_EQ(row(0), u"ab  \n");  // a row with a line end keeps its trailing blanks
    EXPECT_EQ(row(1), u"cdefghi"); // 10 columns from the line start
    EXPECT_EQ(row(2), u"jklmn");
    EXPECT_EQ(row(-5), row(0));
    EXPECT_EQ(row(3), u"<none>");

    layout.options().Indent = true; // a paragraph keeps its indent, a continued row not
    lay(u"  abcdefgh  ijkl");
    EXPECT_EQ(row(0), u"  abcdefgh");
    EXPECT_EQ(row(1), u"ijkl");
}

TEST_F(Layout, PositionsAndRows)
{
    wrapUser(10);
    lay(u"abcdefghijklmno\npq");
    ASSERT_EQ(starts(), (std::vector<int>{0, 10, 16}));
    EXPECT_EQ(layout.GetRow(0), 0);
    EXPECT_EQ(layout.GetRow(9), 0);
    EXPECT_EQ(layout.GetRow(10), 1);
    EXPECT_EQ(layout.GetRow(15), 1); // the LF belongs to its row
    EXPECT_EQ(layout.GetRow(17), 2);
    EXPECT_EQ(layout.GetRow(18), 0); // the end of the text
    EXPECT_EQ(layout.GetRow(-4), 0);
    EXPECT_EQ(layout.GetRow(999), 0);
    EXPECT_EQ(layout.GetPos(1), 10);
    EXPECT_EQ(layout.GetPos(2), 16);
    EXPECT_EQ(layout.GetPos(3), 0);
    EXPECT_EQ(layout.GetPos(text.data() + 12), 12);
    EXPECT_EQ(layout.GetPos(static_cast<const char16_t *>(nullptr)), 0);

    // Reading anchors: the paragraph start, or after a sentence sign 10+ units back.
    EXPECT_EQ(layout.GetPosLine(1), 0);
    EXPECT_EQ(layout.GetPosLine(2), 16);
    EXPECT_EQ(layout.GetRowLine(12), 0);
    EXPECT_EQ(layout.GetRowLine(17), 2);
}

TEST_F(Layout, AnchorsSurviveARewrap)
{
    std::u16string para;
    for (int i = 0; i < 30; ++i)
        para += u"word ";
    const std::u16string t = para + u"\n" + para + u"\n" + para;
    wrapUser(20, wtEng);
    lay(t);
    const int top = layout.GetRow(int(para.size()) + 1 + 42); // inside the second paragraph
    const int anchor = layout.GetPosLine(top);
    EXPECT_EQ(anchor, int(para.size()) + 1);

    wrapUser(40, wtEng);
    lay(t);
    EXPECT_EQ(layout.GetPos(layout.GetRowLine(anchor)), anchor);

    // An empty line is its own anchor.
    lay(u"ab\n\ncd");
    EXPECT_EQ(layout.GetPosLine(1), 3);
    EXPECT_EQ(layout.GetRowLine(3), 1);

    // A comma ten units back starts a sentence part; a nearer one does not.
    std::u16string s = u"xxxxx,yyyyyyyyyyyyyyyyyyyy";
    wrapUser(10);
    lay(s);
    EXPECT_EQ(layout.GetPosLine(2), 6); // row 2 starts at 20, the comma is 15 back
    EXPECT_EQ(layout.GetPosLine(1), 0); // row 1 starts at 10, the comma is 4 back
}

TEST_F(Layout, PageNumbers)
{
    layout.setClientSize(800, 172); // 166 pixels: 10 rows
    std::u16string t;
    for (int i = 0; i < 29; ++i)
        t += u"a\n";
    lay(t + u"a");
    ASSERT_EQ(layout.GetPageRows(), 10);
    ASSERT_EQ(layout.GetLineCount(), 30);
    EXPECT_EQ(layout.GetPage(9), 2);
    EXPECT_EQ(layout.GetPage(8), 1);
    EXPECT_EQ(layout.GetPage(0), 1);
    EXPECT_EQ(layout.GetPage(20), layout.GetPageMax());

    lay(t.substr(0, 38) + u"a"); // 20 rows
    ASSERT_EQ(layout.GetLineCount(), 20);
    EXPECT_EQ(layout.GetPageMax(), 3);

    layout.Line_Clear();
    EXPECT_EQ(layout.GetPageMax(), 1);
    layout.setClientSize(0, 0);
    layout.SetPageInfo();
    EXPECT_EQ(layout.GetPageRows(), 0);
    EXPECT_EQ(layout.GetPage(5), 1);
}

TEST_F(Layout, NarrowWindowFallsBackToTenColumns)
{
    layout.setClientSize(20, 600); // 14 pixels: less than a Hangul syllable
    layout.options().WordWrap = true;
    lay(std::u16string(25, u'x'));
    EXPECT_EQ(layout.wrapTypeInEffect(), wrUser);
    EXPECT_EQ(starts(), (std::vector<int>{0, 10, 20}));
}

TEST_F(Layout, SurrogatePairsStayTogether)
{
    wrapUser(10);
    // Four columns each: the second pair would pass 10 columns after "abc".
    lay(u"abc\U0001F600\U0001F600");
    EXPECT_EQ(starts(), (std::vector<int>{0, 5}));
}

TEST_F(Layout, AwkwardTexts)
{
    lay(u"");
    EXPECT_EQ(layout.GetLineCount(), 1);
    EXPECT_EQ(row(0), u"");
    EXPECT_EQ(layout.GetRow(0), 0);

    lay(std::u16string(u"ab\0cd\nef", 8)); // the rows end at the first NUL
    EXPECT_EQ(layout.GetLineCount(), 1);
    EXPECT_EQ(layout.textLength(), 2);
    EXPECT_EQ(row(0), u"ab");

    lay(u"}0"); // a mark cut short by the end
    lay(u"ab\x7f"
        u"1");
    EXPECT_EQ(layout.GetLineCount(), 1);

    layout.Line_Calc(nullptr, 10);
    EXPECT_EQ(layout.GetLineCount(), 0);
    int len = -1;
    EXPECT_EQ(layout.Line_GetData(0, len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(layout.GetRowLine(5), 0);
    EXPECT_EQ(layout.GetPosLine(3), 0);
}

TEST_F(Layout, AHugeLineWithoutBreakLaysOutInOnePass)
{
    // 50 MB of UTF-16 without a line end.
    std::u16string t(25 * 1024 * 1024, u'x');
    for (size_t i = 7; i < t.size(); i += 13)
        t[i] = u' ';
    text = std::move(t);
    wrapUser(70, wtEng);
    layout.Line_Calc(text.data(), int(text.size()));
    EXPECT_GT(layout.GetLineCount(), int(text.size() / 70));
    EXPECT_LT(layout.GetLineCount(), int(text.size() / 50));
    const int last = layout.GetLineCount() - 1;
    EXPECT_EQ(layout.GetRow(layout.rowStart(last)), last);
}

} // namespace
