#include "core/TextArrange.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

// Readable failure messages, line feeds shown as "\n".
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << QString(s).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString() << '"';
}

namespace {

struct Case {
    const char *name;
    QString text;
    QString result;
};

TEST(TextArrangeTest, PreparationFoldsQuotesAndDropsCarriageReturns)
{
    EXPECT_EQ(TextArrange_Prepare(u"\u2018\u2019\u2032\uFF07|\u201C\u201D\u2033\uFF02|\uFF01\uFF1F\r\n"),
              "''''|\"\"\"\"|!?\n");
    EXPECT_EQ(TextArrange_Paragraph(u"one\r\ntwo", false), "one two");
}

TEST(TextArrangeTest, ParagraphWithoutQuoteCheck)
{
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
    EXPECT_EQ(TextArrange_Paragraph("\"" + longRun + ". b", true), "\n\"" + longRun + ".\nb");
}

TEST(TextArrangeTest, OutputGrowsBeyondItsFirstRoom)
{
    // Each pair of quotes writes five units: line feed, quote, quote, two line feeds.
    const int pairs = 1'000'000;
    const QString result = TextArrange_Paragraph(QStringLiteral("\"\"").repeated(pairs), true);
    ASSERT_EQ(result.size(), 5 * pairs);
    EXPECT_EQ(result.left(10), "\n\"\"\n\n\n\"\"\n\n");
    EXPECT_TRUE(result.endsWith("\"\"\n\n"));
}

TEST(TextArrangeTest, FixedWidth)
{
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
    EXPECT_EQ(TextArrange_Width(u"\uAC00a"), 3);
    EXPECT_EQ(TextArrange_Width(u"\u4E00a"), 2);
    EXPECT_EQ(TextArrange_Width(u""), 0);
}

TEST(TextArrangeTest, InsertLine)
{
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
