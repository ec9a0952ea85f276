/*
 * Tests the TextArrange re-flow functions. First come the three simple walks, Paragraph,
 * FixedWidth and InsertLine, with the preparation step and the width count. Then TextArrange_Run
 * and TextArrange_RunAsking, which read the text in blocks, must give exactly the simple walk's
 * output for every option set and every block size. The run tests also check progress: percentages
 * rise from 0 to 100, a callback answering false ends the run without a result and is not asked
 * again, and a stop flag set in advance stops the run.
 */
#include "core/TextArrange.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

// Readable failure messages, line feeds shown as "\n".
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << QString(s).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString() << '"';
}

namespace {

// name labels the row in failure output, text is the input and result the expected output.
struct Case {
    const char *name;
    QString text;
    QString result;
};

TEST(TextArrangeTest, PreparationFoldsQuotesAndDropsCarriageReturns)
{
    // Typographic and full-width single quotes, double quotes and primes fold to ASCII ' and ",
    // full-width "!" and "?" fold to ASCII, and "\r" is dropped while "\n" stays. The second call
    // shows that "\r\n" then joins lines just as "\n" does.
    EXPECT_EQ(TextArrange_Prepare(u"\u2018\u2019\u2032\uFF07|\u201C\u201D\u2033\uFF02|\uFF01\uFF1F\r\n"),
              "''''|\"\"\"\"|!?\n");
    EXPECT_EQ(TextArrange_Paragraph(u"one\r\ntwo", false), "one two");
}

TEST(TextArrangeTest, ParagraphWithoutQuoteCheck)
{
    // A lone line feed turns into a blank. A full stop followed by a blank or by the end of the
    // text starts a new line, and an ellipsis breaks only after its last stop. The full stop's own
    // line feed is kept after the added one, leaving an empty line. A line ending in a quote, a
    // line of "=" and a hyphen at a line end keep their breaks. Quotes are folded but never moved.
    const Case cases[] = {
        {"lines joined with a blank", "Hello\nworld", "Hello world"},
        {"a closing full stop ends the line", "Hello world.", "Hello world.\n"},
        {"each sentence on its own line", "One. Two.", "One.\nTwo.\n"},
        {"an ellipsis breaks after its last stop", "Wait... Go", "Wait...\nGo"},
        {"a full stop and its line feed leave an empty line", "One.\nTwo", "One.\n\nTwo"},
        {"blank line after a sentence", "One.\n\nTwo", "One.\n\n Two"},
        {"blank line after an open paragraph joins", "One\n\nTwo", "One  Two"},
        {"a line ending in a quote keeps its break", "say \"hi\"\nnext", "say \"hi\"\nnext"},
        {"separator lines stay", "====\nTitle\nab-\ncd", "====\nTitle ab-\ncd"},
        {"blanks after a break dropped, once", "A.  \t B  C", "A.\nB  C"},
        {"leading blank lines and blanks skipped", "\n \t\u3000\nText", "Text"},
        {"quotes copied as they are", "a 'b' \u201Cc\u201D.", "a 'b' \"c\".\n"},
        {"only blanks", " \n\t", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextArrange_Paragraph(c.text, false), c.result) << c.name;
}

TEST(TextArrangeTest, ParagraphWithQuoteCheck)
{
    // Quote check puts each quotation on its own line: one line feed before it and two after, as
    // in "He said \n\"Go now\"\n\n". Full stops inside a quotation break nothing, a single quote
    // inside double quotes is plain text, and a full stop's own line feed is dropped instead of
    // kept.
    const Case cases[] = {
        {"a full stop's own line feed is dropped", "One.\nTwo", "One.\nTwo"},
        {"blank line after a sentence", "One.\n\nTwo", "One.\n\n Two"},
        {"typographic quotes stand on their own line", "He said \u201CGo now\u201D and left.",
         "He said \n\"Go now\"\n\nand left.\n"},
        {"blanks after an opening quote dropped", "\" \n a\"\nb", "\n\"a\"\nb"},
        {"single quotes like double ones", "a 'b' c", "a \n'b'\n\nc"},
        {"a single quote inside double quotes is copied", "\"It's fine\"", "\n\"It's fine\"\n\n"},
        {"no sentence break inside a quotation", "\"Stop. Go.\" Done.", "\n\"Stop. Go.\"\n\nDone.\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextArrange_Paragraph(c.text, true), c.result) << c.name;
}

TEST(TextArrangeTest, UnclosedQuotationIsForgotten)
{
    const QString shortRun(100, QLatin1Char('a'));
    EXPECT_EQ(TextArrange_Paragraph("\"" + shortRun + ". b", true), "\n\"" + shortRun + ". b");
    // 255 ordinary characters close the quotation, so the full stop ends the sentence.
    const QString longRun(300, QLatin1Char('a'));
    // Row of 100: the quote stays open, so ". b" stays on its line. Row of 300: the quote counts
    // as closed after 255 characters, so the full stop breaks the line before "b".
    EXPECT_EQ(TextArrange_Paragraph("\"" + longRun + ". b", true), "\n\"" + longRun + ".\nb");
}

TEST(TextArrangeTest, OutputGrowsBeyondItsFirstRoom)
{
    // Each pair of quotes writes five units: line feed, quote, quote, two line feeds.
    const int pairs = 1'000'000;
    // A million pairs make five million units of output, which checks that no unit is lost or
    // shifted as the output outgrows its first capacity.
    const QString result = TextArrange_Paragraph(QStringLiteral("\"\"").repeated(pairs), true);
    ASSERT_EQ(result.size(), 5 * pairs);
    EXPECT_EQ(result.left(10), "\n\"\"\n\n\n\"\"\n\n");
    EXPECT_TRUE(result.endsWith("\"\"\n\n"));
}

TEST(TextArrangeTest, FixedWidth)
{
    // Lines at least as wide as the widest line minus the tolerance join the next line, and
    // narrower lines end with a line feed. Example: widths 4, 4, 2, 4, 3 with tolerance 1 join
    // every line of width 3 or more. "cc" ends the first output line, and "eee" qualifies too, so
    // the text ends without a line feed. With tolerance 0 it does not, and a line feed follows
    // "eee". Hangul counts two per character, and a line ending in a quote always ends.
    const struct {
        const char *name;
        QString text;
        bool blank;
        int tolerance;
        QString result;
    } cases[] = {
        {"tolerance 1", "aaaa\nbbbb\ncc\ndddd\neee", false, 1, "aaaabbbbcc\nddddeee"},
        {"tolerance 0 joins only the widest", "aaaa\nbbbb\ncc\ndddd\neee", false, 0, "aaaabbbbcc\nddddeee\n"},
        {"empty lines stay", "aa\n\nbbbb\n", false, 1, "aa\n\nbbbb"},
        {"tolerance of the width joins everything", "aa\n\nbbbb\n", false, 4, "aabbbb"},
        {"tolerance beyond the width", "aa\nbbbb", false, 2000, "aabbbb"},
        {"Hangul counts two", "\uAC00\uB098\nabcd\nab", false, 0, "\uAC00\uB098abcdab\n"},
        {"Han below U+8000 counts one", "\u4E00\u4E8C\nabcd\nab", false, 0, "\u4E00\u4E8C\nabcdab\n"},
        {"a line opening with a quote joins directly", "aaaa\n\"bbb", true, 0, "aaaa\"bbb"},
        {"a line after a quote starts anew", "aaa\"\nbbbb", true, 0, "aaa\"\nbbbb"},
        {"blank between joined lines", "aaaa\nbbbb\ncc\ndddd\neee", true, 1, "aaaa bbbb cc\ndddd eee"},
        {"folded quotes count as quotes", "aaa\u201D\nbbbb", false, 0, "aaa\"\nbbbb"},
        {"empty", "", false, 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextArrange_FixedWidth(c.text, c.blank, c.tolerance), c.result) << c.name;
}

TEST(TextArrangeTest, WidthCountsUnits)
{
    // Hangul counts two units, Han below U+8000 and ASCII one each, and an empty text 0.
    EXPECT_EQ(TextArrange_Width(u"\uAC00a"), 3);
    EXPECT_EQ(TextArrange_Width(u"\u4E00a"), 2);
    EXPECT_EQ(TextArrange_Width(u""), 0);
}

TEST(TextArrangeTest, InsertLine)
{
    // Every single line break becomes a blank line and a run of blank lines shrinks to two.
    // Trailing blanks, "\r" and trailing blank lines are cut, and the result ends in one "\n". A
    // tab is not a blank: it stops the cut and makes a line non-empty.
    const Case cases[] = {
        {"no blank line becomes one", "a\nb", "a\n\nb\n"},
        {"one stays one", "a\n\nb", "a\n\nb\n"},
        {"many become two", "a\n\n\n\nb", "a\n\n\nb\n"},
        {"trailing blanks and blank lines cut", "a  \r\nb\n\n\n", "a\n\nb\n"},
        {"a line of spaces is blank", "a\n   \nb", "a\n\nb\n"},
        {"a tab line is not blank", "a\n\t\nb", "a\n\n\t\n\nb\n"},
        {"a tab stops the cut", "a\t \nb", "a\t\n\nb\n"},
        {"one leading blank line vanishes", " \na", "a\n"},
        {"two leading blank lines leave one line feed", "\n\na", "\na\n"},
        {"only blank lines", "\n \n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextArrange_InsertLine(c.text), c.result) << c.name;
}

} // namespace

// The job's one-read re-flow against the three walks above, on the same texts.
namespace {

// Paragraph breaks out of the switch, so the final return also covers any mode value the cases do
// not name.
QString simpleReflow(QStringView text, const TTextArrangeOptions &options)
{
    switch (options.mode) {
    case TTextArrangeMode::FixedWidth:
        return TextArrange_FixedWidth(text, options.joinWithBlank, options.tolerance);
    case TTextArrangeMode::InsertLine:
        return TextArrange_InsertLine(text);
    case TTextArrangeMode::Paragraph:
        break;
    }
    return TextArrange_Paragraph(text, options.quoteCheck);
}

// Covers each mode, with both flag settings and tolerances of 1, 0, a negative value and 2000, far
// beyond any line width here.
const TTextArrangeOptions kEveryWay[] = {
    {TTextArrangeMode::Paragraph, false, false, 1},   {TTextArrangeMode::Paragraph, true, false, 1},
    {TTextArrangeMode::FixedWidth, false, false, 1},  {TTextArrangeMode::FixedWidth, false, true, 0},
    {TTextArrangeMode::FixedWidth, false, false, -3}, {TTextArrangeMode::FixedWidth, false, true, 2000},
    {TTextArrangeMode::InsertLine, false, false, 1},
};

std::string wayName(const TTextArrangeOptions &o)
{
    // Names are indexed by the mode's integer value, so their order must follow TTextArrangeMode's
    // order.
    const char *modes[] = {"paragraph", "fixed width", "blank lines"};
    return std::string(modes[int(o.mode)]) + (o.quoteCheck ? " quotes" : "") +
           (o.joinWithBlank ? " blank" : "") + " tolerance " + std::to_string(o.tolerance);
}

struct Awkward {
    const char *name;
    QString text;
};

std::vector<Awkward> awkwardTexts()
{
    // Each text aims at something a block reader could get wrong: carriage returns alone or split
    // across block ends, folded quotes that change widths, quotes left open past the limit, lines
    // of 100000 units, surrogate pairs, NUL units and every count of blank lines.
    const QString longLine(100'000, QLatin1Char('a'));
    const QString longHangul(70'000, QChar(0xAC00));
    return {
        {"empty", u""_s},
        {"only blanks", u" \t\u3000\n \r\n  "_s},
        {"only carriage returns", u"\r\r\r"_s},
        {"CRLF", u"one\r\ntwo.\r\n\r\nthree\r\n"_s},
        {"lone CR", u"a\rb\r\r.\r\"x\r\"\r next.\r"_s},
        {"carriage returns around quotes", u"\"hi\"\r\n\r\nnext \r'q'\r\r\n.\r'"_s},
        {"carriage returns before the first character", u"\r\r \r\n\tText\r\n"_s},
        {"carriage returns after the last line feed", u"aaaa\nbb\n\r\r"_s},
        {"every folded quote",
         u"\u2018a\u2019 \u201Cb\u201D \u2032c\u2033 \uFF07d\uFF02 e\uFF01 f\uFF1F.\n\u201Cg.\u201D"_s},
        {"folded full-width units narrow the line",
         u"\uFF01\uFF01\uFF1F\nab\nabcd\n\uFF02\n\uFF07\uFF07\uFF07\n"_s},
        {"unclosed quote past the limit", u"\""_s + QString(300, QLatin1Char('a')) + u". b. \"c"_s},
        {"carriage returns do not count toward the quote limit",
         u"\u201C"_s + u"a\r"_s.repeated(200) + u". b\u201D. c."_s},
        {"single quotes inside double quotes", u"\"It's 'a' test.\" 'and\r\n' it's.\n"_s},
        {"separator lines", u"====\r\nTitle\nab-\ncd\n--\r\n=\r\r\nx-"_s},
        {"full stops beside quotes", u"a.\"b\". 'c'.\r\n'd'...\n\n\"e\"\n\n\n"_s},
        {"very long lines", longLine + u"\nshort\n"_s + longHangul + u"\r\n"_s + longLine},
        {"surrogate pairs", u"\U0001F600\U0001F600\nab\n\U00020000.\n\U0001F600\r\n"_s},
        {"ruby and picture marks", u"\x7F}00012\x7Fruby}00003 text.\n\x7F}12345\n\x7F\n}99999"_s},
        {"NUL units", QString::fromUtf16(u"a\0b.\0\n\0\"\0\"\r\0", 12)},
        {"hard-broken Korean prose",
         u"그는 말했다. \u201C이제\r\n가자.\u201D 그리고\r\n떠났다.\r\n\r\n다음 날\r\n"_s},
        {"blank lines of every count", u"\n\na \n\nb\t \n\n\n\nc\r\n \n"_s},
    };
}

TEST(TextArrangeRunTest, EqualsTheSimpleWalksOnAwkwardTexts)
{
    // Each text runs whole and in blocks of 1, 3 and 1000 units under every option set. The
    // callback always continues, and every output must equal simpleReflow's.
    for (const Awkward &a : awkwardTexts()) {
        for (const TTextArrangeOptions &way : kEveryWay) {
            const QString expected = simpleReflow(a.text, way);
            EXPECT_EQ(TextArrange_Run(a.text, way), expected) << a.name << ", " << wayName(way);
            // Small blocks put block ends everywhere, also inside runs of carriage returns.
            for (const qsizetype block : {1, 3, 1000}) {
                EXPECT_EQ(TextArrange_RunAsking(
                              a.text, way, [](int) { return true; }, block),
                          expected)
                    << a.name << ", " << wayName(way) << ", blocks of " << block;
            }
        }
    }
}

TEST(TextArrangeRunTest, EqualsTheSimpleWalksOverManyBlocks)
{
    QString text;
    for (const Awkward &a : awkwardTexts())
        text += a.text + u'\n';
    // The joined texts are repeated three times, so quotes, widths and blank-line counts must
    // carry across many blocks.
    text = text.repeated(3);
    for (const TTextArrangeOptions &way : kEveryWay)
        EXPECT_EQ(TextArrange_Run(text, way), simpleReflow(text, way)) << wayName(way);
}

TEST(TextArrangeRunTest, StopsAtEveryQuestion)
{
    // 400 repeats span several 1000-unit blocks. before is compared at the end to show that no run
    // changes its input.
    const QString text = (u"\u201CQuoted\r\n text.\u201D plain\r\nline.\r\n\r\n"_s).repeated(400);
    const QString before = text;
    for (const TTextArrangeOptions &way : kEveryWay) {
        std::vector<int> seen;
        // The first pass answers yes to every question and records each percentage offered.
        const auto whole = TextArrange_RunAsking(
            text, way,
            [&](int percent) {
                seen.push_back(percent);
                return true;
            },
            1000);
        ASSERT_TRUE(whole) << wayName(way);
        ASSERT_GE(seen.size(), 3u) << wayName(way);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << wayName(way);
        EXPECT_EQ(seen.front(), 0) << wayName(way);
        EXPECT_EQ(seen.back(), 100) << wayName(way);
        // For each question index stopAt, the callback says yes to the first stopAt questions and
        // no to the next. The run must then return no result and ask exactly stopAt + 1 questions,
        // none after the refusal.
        for (size_t stopAt = 0; stopAt < seen.size(); ++stopAt) {
            size_t asked = 0;
            const auto stopped = TextArrange_RunAsking(
                text, way, [&](int) { return asked++ < stopAt; }, 1000);
            EXPECT_FALSE(stopped) << wayName(way) << ", stopped at question " << stopAt;
            EXPECT_EQ(asked, stopAt + 1) << wayName(way) << ": asked again after a stop";
        }
    }
    EXPECT_EQ(text, before);
}

TEST(TextArrangeRunTest, StopFlagAndPercent)
{
    // Default options are expected to give Paragraph output without quote check. A flag already
    // set stops the run with no result, and once cleared the run completes with percent left at
    // 100. The last call shows flag and percent may be omitted.
    const QString text = u"one\ntwo.\n"_s.repeated(50'000);
    std::atomic_bool stop = true;
    std::atomic_int percent = -1;
    EXPECT_FALSE(TextArrange_Run(text, {}, &stop, &percent));
    stop = false;
    const auto result = TextArrange_Run(text, {}, &stop, &percent);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, TextArrange_Paragraph(text, false));
    EXPECT_EQ(percent.load(), 100);
    EXPECT_TRUE(TextArrange_Run(text, {}));
}

} // namespace
