/*
 * Tests the text helpers with gtest. It covers unit widths, natural sort keys and sorting, reading
 * percentages, input method switching, container paths, combo box history, and trimming, testing
 * and searching of counted strings. Most tests loop over a table of cases under SCOPED_TRACE, so a
 * failure names its input. The view, input method and history tests build real Qt widgets, so they
 * need a running application. The history test shares one TMuConfig store across several boxes,
 * and its later steps rely on what the earlier saves stored.
 */
#include "services/MainText.h"

#include "core/MuConfig.h"
#include "services/MuOption.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <memory>

// Lets gtest print QString values in failure messages as quoted UTF-8 text rather than raw bytes.
// gtest finds this overload by argument-dependent lookup on the QString argument.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Copies a buffer only up to its first NUL. That lets a comparison see where a helper cut the
// text, even though the std::u16string holding the buffer keeps its old size.
std::u16string units(const char16_t *text)
{
    return text;
}

// Each case gives the expected width and the unit count written through the out parameter. The
// count starts at -1 so that a call that never writes it fails.
TEST(MainText, StrWidthCountsWideUnitsTwice)
{
    struct Case {
        const char16_t *text;
        int width;
        int count;
    };
    // U+4E00 and U+7FFF count once while U+8000 counts twice, which fixes the boundary at U+8000:
    // the third case gives 1 + 2 = 3 with a count of 2.
    const Case cases[] = {
        {u"\uAC00a", 3, 2}, // a Hangul syllable is wide
        {u"\u4E00a", 2, 2}, // an ideograph below U+8000 is not
        {u"\u7FFF\u8000", 3, 2}, {u"abc", 3, 3}, {u"", 0, 0},
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(GetStrWidth(c.text, count), c.width);
        EXPECT_EQ(count, c.count);
    }
    // A null text gives width 0 and still sets the count to 0.
    int count = -1;
    EXPECT_EQ(GetStrWidth(nullptr, count), 0);
    EXPECT_EQ(count, 0);
}

TEST(MainText, NaturalSortKeyPadsTheDigitsOfTheFileName)
{
    struct Case {
        QString path;
        int width;
        bool ai;
        QString key;
    };
    // The width is the number of digits each run is padded to, so Vol12 at width 16 becomes
    // fourteen zeros then 12. Padding touches only the file name after the last separator and only
    // when the flag is set. Runs already that long or longer, widths of zero or below, and empty
    // paths come back only lower-cased, including non-ASCII letters such as the one in the Ä12
    // case.
    const Case cases[] = {
        {"C:\\Books\\Vol12.TXT", 16, true, "c:\\books\\vol0000000000000012.txt"},
        {"C:\\Books\\Vol12.TXT", 16, false, "c:\\books\\vol12.txt"},
        {"/Books2/Vol 3 - 12.txt", 4, true, "/books2/vol 0003 - 0012.txt"}, // the folder keeps its digits
        {"/a/x12345.txt", 3, true, "/a/x12345.txt"},                        // a longer run is kept whole
        {"/a/x007", 5, true, "/a/x00007"},
        {"/a/x7", 0, true, "/a/x7"},
        {"/a/x7", -3, true, "/a/x7"},
        {"Ä12", 3, true, "ä012"},
        {"", 16, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(NaturalSortKey(c.path, c.width, c.ai), c.key);
    }
    // With padding, v2 sorts before V10, although plain text order would put the 1 of 10 before
    // the 2.
    EXPECT_LT(NaturalSortKey("/d/v2.txt", 16, true), NaturalSortKey("/d/V10.txt", 16, true));
}

// Paths that share a key are all kept, each once, in the order of their own texts; the
// order does not depend on the order handed in.
TEST(MainText, NaturalSortedKeepsEveryPathWhoseKeyIsShared)
{
    // Twins differ only in case or in leading zeros, so their keys are equal and ties fall back to
    // the raw text. Uppercase A (0x41) comes before lowercase a (0x61), and a01 before a1 because
    // '0' precedes '1'. Both copies of a repeated path stay.
    const struct {
        const char *what;
        bool natural;
        QStringList paths;
        QStringList sorted;
    } cases[] = {
        {"case twins", true, {"/d/b.txt", "/d/a.txt", "/d/A.txt"}, {"/d/A.txt", "/d/a.txt", "/d/b.txt"}},
        {"case twins, plain order",
         false,
         {"/d/a.txt", "/d/b.txt", "/d/A.txt"},
         {"/d/A.txt", "/d/a.txt", "/d/b.txt"}},
        {"leading zeros",
         true,
         {"/d/a1.txt", "/d/a01.txt", "/d/a2.txt"},
         {"/d/a01.txt", "/d/a1.txt", "/d/a2.txt"}},
        {"leading zeros, plain order",
         false,
         {"/d/a1.txt", "/d/a01.txt", "/d/a2.txt"},
         {"/d/a01.txt", "/d/a1.txt", "/d/a2.txt"}},
        {"natural digits",
         true,
         {"/d/V10.txt", "/d/v2.txt", "/d/v10.txt"},
         {"/d/v2.txt", "/d/V10.txt", "/d/v10.txt"}},
        {"full-width twins", true, {"/d/\uFF41.txt", "/d/\uFF21.txt"}, {"/d/\uFF21.txt", "/d/\uFF41.txt"}},
        {"the same path twice", true, {"/d/a.txt", "/d/a.txt"}, {"/d/a.txt", "/d/a.txt"}},
        {"none", true, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NaturalSorted(c.paths, 16, c.natural), c.sorted);
        // Sorting the reversed list as well catches a sort that merely kept the input order of
        // equal keys.
        QStringList reversed = c.paths;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(NaturalSorted(reversed, 16, c.natural), c.sorted);
    }
}

TEST(MainText, ReadingPercentNumber)
{
    struct Case {
        int64_t position, size;
        const char *text;
    };
    // The percent is position over size, cut to one decimal: 2 of 3 is 66.66…, shown as 66.6, so
    // 100.0 appears only when the position equals the size. Positions past the size, negative
    // positions and sizes of zero or below give 0.0. The last case keeps 99.9 for values at the
    // top of the 32-bit range.
    const Case cases[] = {
        {0, 1000, "0.0"},      {30, 1000, "3.0"},   {1, 3, "33.3"},    {2, 3, "66.6"}, // cut, not rounded
        {9999, 10000, "99.9"},                      // only the very end reads 100
        {1000, 1000, "100.0"}, {1001, 1000, "0.0"}, // a place past the text does not fit it
        {5, 0, "0.0"},         {5, -1, "0.0"},      {-5, 1000, "0.0"}, {INT32_MAX - 1, INT32_MAX, "99.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "/" << c.size);
        EXPECT_EQ(ReadingPercentNumber(c.position, c.size), QLatin1String(c.text));
    }
}

TEST(MainText, ViewPercentIsTheShareOfTheTextBeforeTheReadingPlace)
{
    EXPECT_EQ(GetViewPercent(nullptr), "");
    TMuViewText view;
    // A view with nothing set yields an empty string, just as a null view does.
    EXPECT_EQ(GetViewPercent(&view), ""); // no document
    view.SetBorderStyle(TMuViewText::bsNone);
    // Fixed glyph metrics and a fixed size give the ten-row page and fifty lines asserted next,
    // which the expected positions depend on.
    view.SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
    view.resize(800, 172);
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    lines[20].clear(); // a blank row reads at the next row with text, as a bookmark does
    view.SetText(lines.join(u'\n'));
    ASSERT_EQ(view.GetPageRows(), 10);
    ASSERT_EQ(view.GetLineCount(), 50);
    const int size = view.GetTextSize();
    EXPECT_EQ(GetViewPercent(&view), " (0.0%)") << "the first line, however short the text";
    view.SetRow(10);
    // At row 10 the percent is that row's text offset over the whole size, formatted by
    // ReadingPercentNumber and wrapped in " (" and "%)".
    EXPECT_EQ(GetViewPercent(&view), " (" + ReadingPercentNumber(view.GetPos(10), size) + "%)");
    view.SetRow(20);
    // Row 20 was cleared, so the offset comes from row 21, the next row with text.
    EXPECT_EQ(GetViewPercent(&view), " (" + ReadingPercentNumber(view.GetPos(21), size) + "%)");
    view.SetRow(40);
    EXPECT_EQ(GetViewPercent(&view), " (" + ReadingPercentNumber(view.GetPos(40), size) + "%)");
    // Row 40 is the top of the last ten-row page, so the percent stays below 100 even though the
    // last line is on screen.
    EXPECT_NE(GetViewPercent(&view), " (100.0%)") << "the top row of the last page is not the end";
}

TEST(MainText, ImeModeSwitchesTheViewsInputMethod)
{
    QWidget view;
    view.setAttribute(Qt::WA_InputMethodEnabled, false);
    struct Step {
        int mode;
        int result;
        bool on;
    };
    // Modes 1 and 2 force the input method off and on, and 0 toggles it. The return is 1 whenever
    // the attribute changes, and otherwise the current state as 0 or 1: mode 7 with the method on
    // gives 1, and mode -1 with it off gives 0.
    const Step steps[] = {
        {1, 0, false}, // already off: its state
        {2, 1, true},  // switched on
        {2, 1, true},  // already on: its state
        {7, 1, true},  // unknown modes change nothing
        {1, 1, false}, // switched off
        {0, 1, true},  // toggled
        {0, 1, false}, {-1, 0, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.mode);
        EXPECT_EQ(SetImeMode(&view, s.mode), s.result);
        EXPECT_EQ(view.testAttribute(Qt::WA_InputMethodEnabled), s.on);
    }
    // A null widget gives 0.
    EXPECT_EQ(SetImeMode(nullptr, 0), 0);
}

TEST(MainText, ZipLikeContainers)
{
    struct Case {
        QString spec;
        QString file;
        bool zip;
    };
    // For a container, the expected file is the spec cut right after its extension, dropping a
    // tab-separated tail or a slash with an inner path. Other specs come back whole. The zip flag
    // holds for EPUB, ZIP and CBZ in any case, and not for rar, a bare folder named zip or a name
    // ending in .zip.txt.
    const Case cases[] = {
        {"C:/a/b.EPUB\t\u00010\t0\t", "C:/a/b.EPUB", true},
        {"C:\\a\\b.rar", "C:\\a\\b.rar", false},
        {"/books/x.zip/", "/books/x.zip", true},
        {"/books/x.cbz/?p01.jpg", "/books/x.cbz", true},
        {"/books/x.Zip\ta.txt\t", "/books/x.Zip", true},
        {"/books.zip/readme", "/books.zip/readme", false}, // the dot is in a folder name
        {"/books/zip", "/books/zip", false},
        {"/books/x.zip.txt", "/books/x.zip.txt", false},
        {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec.toStdString());
        EXPECT_EQ(GetSpecFile(c.spec), c.file);
        EXPECT_EQ(IsZipFile(c.spec), c.zip);
    }
}

// Reads a combo's item texts in index order, so whole lists can be compared.
QStringList itemsOf(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Builds an editable combo whose tooltip holds the history name. The store key becomes that name
// with '@' in front, as the memo check after the first save shows.
std::unique_ptr<QComboBox> historyBox(const QString &hint)
{
    auto combo = std::make_unique<QComboBox>();
    combo->setEditable(true);
    combo->setToolTip(hint);
    return combo;
}

TEST(MainText, ComboHistoryKeepsOneItemPerTextIgnoringCase)
{
    TMuConfig store(64);
    auto combo = historyBox(QStringLiteral("FindHistory"));
    combo->addItems({"word", "other"});
    combo->setEditText("Word");
    // Saving puts the edit text on top, drops the item equal to it ignoring case (so word gives
    // way to Word), and writes the items one per line.
    ASSERT_TRUE(ComboHistory_Save(&store, combo.get()));
    EXPECT_EQ(itemsOf(*combo), QStringList({"Word", "other"}));
    EXPECT_EQ(combo->currentText(), "Word");
    EXPECT_EQ(store.getMemo("@FindHistory"), "Word\nother");

    // Another box of the same name starts from the stored history, its own text on top.
    auto next = historyBox(QStringLiteral("FindHistory"));
    next->setEditText("OTHER");
    // Loading keeps the box's own edit text OTHER on top and drops the stored other, which matches
    // it ignoring case.
    ASSERT_TRUE(ComboHistory_Load(&store, next.get()));
    EXPECT_EQ(itemsOf(*next), QStringList({"OTHER", "Word"}));
    EXPECT_EQ(next->currentText(), "OTHER");

    // Without an edit text the history is loaded as it is.
    auto blank = historyBox(QStringLiteral("FindHistory"));
    ASSERT_TRUE(ComboHistory_Load(&store, blank.get()));
    EXPECT_EQ(itemsOf(*blank), QStringList({"Word", "other"}));
    EXPECT_EQ(blank->currentText(), "");
    // Push with an empty edit text adds nothing and returns false.
    EXPECT_FALSE(ComboHistory_Push(blank.get()));

    // The memo has no length limit and keeps its lines in order.
    for (int i = 0; i < 40; ++i) {
        next->setEditText(QStringLiteral("w%1").arg(i));
        ASSERT_TRUE(ComboHistory_Save(&store, next.get()));
    }
    // Forty new texts plus OTHER and Word make 42, so the box is not trimmed either.
    EXPECT_EQ(next->count(), 42);
    EXPECT_TRUE(store.getMemo("@FindHistory").startsWith("w39\nw38\n"));

    // A null store or a null combo makes each call return false.
    EXPECT_FALSE(ComboHistory_Save(nullptr, combo.get()));
    EXPECT_FALSE(ComboHistory_Load(nullptr, combo.get()));
    EXPECT_FALSE(ComboHistory_Save(&store, nullptr));
    EXPECT_FALSE(ComboHistory_Push(nullptr));
}

TEST(MainText, CutTailSpaces)
{
    struct Case {
        std::u16string text;
        int length;
        int result;
        std::u16string left;
    };
    // The result is the length left after trimming, and the buffer is cut in place with a NUL.
    // Spaces, CR and LF are trimmed, but a tab or U+3000 ends the cut. A length of -1 means the
    // whole NUL-terminated text.
    const Case cases[] = {
        {u"ab \r\n", -1, 2, u"ab"},
        {u"ab\t", -1, 3, u"ab\t"},         // a TAB stops the cut
        {u"ab\u3000", -1, 3, u"ab\u3000"}, // so does the ideographic blank
        {u" \r\n ", -1, 0, u""},
        {u"ab  x", 3, 2, u"ab"}, // only the counted units are looked at
        {u"", -1, 0, u""},
    };
    for (const Case &c : cases) {
        std::u16string buffer = c.text;
        EXPECT_EQ(StrCutTailSpc(buffer.data(), c.length), c.result);
        EXPECT_EQ(units(buffer.c_str()), c.left);
    }
    // With a count of 3 only "ab " is examined, so the x at index 4 stays in the buffer untouched.
    std::u16string counted = u"ab  x";
    StrCutTailSpc(counted.data(), 3);
    EXPECT_EQ(counted[4], u'x');
    // A null buffer gives 0.
    EXPECT_EQ(StrCutTailSpc(nullptr, -1), 0);
}

TEST(MainText, HasText)
{
    // Only the given count of units is examined: the a at index 3 counts with a count of 4 but not
    // with 3. U+3000 counts as text, matching the trimming above, which stops at it.
    EXPECT_FALSE(StrHasText(u" \t\r\n", 4));
    EXPECT_TRUE(StrHasText(u" \t a", 4));
    EXPECT_FALSE(StrHasText(u" \t a", 3));
    EXPECT_TRUE(StrHasText(u"\u3000", 1));
    EXPECT_FALSE(StrHasText(u"abc", 0));
    EXPECT_FALSE(StrHasText(nullptr, 3));
}

TEST(MainText, FindInCountedText)
{
    struct Case {
        const char *name;
        std::u16string text;
        int count;
        std::u16string pattern;
        bool matchCase;
        int at; // -1: not found
    };
    // at is the offset of the match within text. Only ASCII letters fold when matchCase is false.
    // The search stops at a NUL inside the count, never reads past the count, returns the first
    // match, and finds nothing for an empty pattern.
    const Case cases[] = {
        {"ends at the last unit", u"xxabc", 5, u"abc", true, 2},
        {"the whole text", u"abc", 3, u"abc", true, 0},
        {"the whole text differs", u"abd", 3, u"abc", true, -1},
        {"ASCII folded", u"xABCx", 5, u"abc", false, 1},
        {"exact case", u"xABCx", 5, u"abc", true, -1},
        {"Hangul is not folded", u"x\uAC00", 2, u"\uAC01", false, -1},
        {"fullwidth is not folded", u"\uFF21\uFF22", 2, u"\uFF41\uFF42", false, -1},
        {"count below the pattern", u"ab", 2, u"abc", false, -1},
        {"stops at a NUL", std::u16string(u"ab\0abc", 6), 6, u"abc", false, -1},
        {"units past the count are not read", u"xxabc", 4, u"abc", false, -1},
        {"first of several", u"abab", 4, u"ab", true, 0},
        {"empty pattern", u"abc", 3, u"", true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern length is passed separately from the text count, and the result is compared
        // as a pointer into the text's own buffer.
        const char16_t *found =
            StrFindN(c.text.c_str(), c.count, c.pattern.c_str(), c.matchCase, int(c.pattern.size()));
        if (c.at < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, c.text.c_str() + c.at);
    }
    // A null text or a null pattern gives null.
    EXPECT_EQ(StrFindN(nullptr, 3, u"a", true, 1), nullptr);
    EXPECT_EQ(StrFindN(u"abc", 3, nullptr, true, 1), nullptr);
}

} // namespace
