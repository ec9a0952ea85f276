/*
 * Runs TitleList_ScanAll and TitleList_Scan over small texts against six rules that the fixture
 * adds in SetUp, and checks each hit's kind, title, line, target line and position. Each rule
 * matches a marker at the start of a line, and its show value moves the hit's target line. The
 * tests cover trimming and tabs, target lines kept inside the text, short lines, how CR and LF end
 * lines, box-drawing characters, the book and archive chapter modes, the title cap and empty
 * input. The last two tests check the TitleList_TrimSpace and TitleList_MakeItem helpers on their
 * own.
 */
#include "services/TitleListScan.h"

#include "core/Mufileinfo.h"
#include "services/TitleListRules.h"

#include <gtest/gtest.h>

namespace {

// Builds a rule with one condition, text matched at cond[0].pos, whose show value moves the target
// line of its hits; the tests below trace show 1, -3 and 99.
TListType rule(int type, const QString &text, int pos, int show = 0)
{
    TListType r;
    r.type = type;
    r.use = 1;
    r.show = show;
    r.cond[0].setText(text);
    r.cond[0].pos = pos;
    return r;
}

class TitleListScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        types.add(rule(1, "[제 목]", 1));
        types.add(rule(2, "[화일명]", 1));
        types.add(rule(3, "보낸이:", 1));
        types.add(rule(1, "[번 호]", 1, 1)); // the entry jumps to the line below
        // HEAD points three lines back and TAIL 99 lines on, both past the text's edges, so that
        // TargetLinesStayInsideTheText can see the clamping.
        types.add(rule(1, "HEAD", 1, -3));
        types.add(rule(1, "TAIL", 1, 99));
    }

    std::vector<TitleScanHit> scan(const QString &text, TitleScanOptions options = {})
    {
        return TitleList_ScanAll(text, types, options);
    }

    TListTypes types;
};

TEST_F(TitleListScan, FindsKindsTitlesAndLineStarts)
{
    const QString text = "본문\n  [제 목]  첫   글\r\nab\n\t[화일명] A.ZIP \r\n\n보낸이:kim\n";
    const auto hits = scan(text);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].kind, 1);
    // Trimming drops the leading blanks, the CR of the CR LF and collapses runs of blanks, while
    // pos still points at the line start with its blanks.
    EXPECT_EQ(hits[0].title, "[제 목] 첫 글");
    EXPECT_EQ(hits[0].pos, 3);
    EXPECT_EQ(hits[1].kind, 2);
    EXPECT_EQ(hits[1].title, "[화일명] A.ZIP");
    // The position is the start of the line, the tab included, and not the marker's.
    EXPECT_EQ(hits[1].pos, text.indexOf("\t[화일명]"));
    EXPECT_EQ(hits[2].kind, 3);
    EXPECT_EQ(hits[2].line, 5);
    EXPECT_EQ(hits[2].pos, text.indexOf("보낸이"));

    TitleScanOptions untrimmed;
    untrimmed.trimSpace = false;
    // Without trimming the inner runs stay, while the leading blanks and the CR still do not reach
    // the title.
    EXPECT_EQ(scan(text, untrimmed)[0].title, "[제 목]  첫   글");
}

TEST_F(TitleListScan, TabsBecomeBlanksEvenWithoutTrimming)
{
    TitleScanOptions untrimmed;
    untrimmed.trimSpace = false;
    // Each tab becomes one blank: "\t\t" gives two blanks and "\t" gives one.
    const auto hits = scan("[제 목]\t\t글\t제목\n", untrimmed);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "[제 목]  글 제목");
}

TEST_F(TitleListScan, ShowOffsetAndTheSkipOfTheLineItPointsAt)
{
    // "[번 호]" points at the next line, which matches too: only one entry.
    const QString text = "[번 호] 12\n[제 목] 둘째 줄\n[제 목] 셋째 줄\n";
    const auto hits = scan(text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].title, "[번 호] 12");
    EXPECT_EQ(hits[0].targetLine, 1);
    EXPECT_EQ(hits[0].pos, text.indexOf("[제 목] 둘째"));
    EXPECT_EQ(hits[1].line, 2);
}

TEST_F(TitleListScan, TargetLinesStayInsideTheText)
{
    const QString text = "xyz\nHEAD one\nabc\nTAIL two\nlast";
    const auto hits = scan(text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].targetLine, 0);
    EXPECT_EQ(hits[0].pos, 0);
    EXPECT_EQ(hits[1].targetLine, 4);
    EXPECT_EQ(hits[1].pos, text.indexOf("last"));

    // The trailing LF adds no line to clamp to.
    const auto ended = scan("TAIL\n");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].pos, 0);
}

TEST_F(TitleListScan, ShortLinesAreSkipped)
{
    types.add(rule(1, "ab", 1));
    const auto hits = scan("ab\nab\r\nab\n  ab");
    ASSERT_EQ(hits.size(), 2u) << "a line needs 3 units, CR and blanks included";
    EXPECT_EQ(hits[0].line, 1);
    EXPECT_EQ(hits[1].line, 3);
}

// Lines end where the view's rows end: at LF, and at CR too in a text whose first CR
// has no LF after it; a CR of a CR LF text is no line end of its own.
TEST_F(TitleListScan, CrAloneEndsLinesWhenTheFirstCrHasNoLfAfterIt)
{
    const struct {
        const char *name;
        QString text;
        QStringList titles;
        QList<int> lines;
    } cases[] = {
        {"CR alone",
         "본문\r[제 목] 첫 글\r내용\r\r[번 호] 7\r[제 목] 둘째\r",
         {"[제 목] 첫 글", "[번 호] 7"},
         {1, 4}},
        {"CR alone, LF later", "[제 목] 하나\r둘\n[제 목] 셋\r", {"[제 목] 하나", "[제 목] 셋"}, {0, 2}},
        {"CR LF with a stray CR",
         "[제 목] 하나\r\n[제 목] 둘\r[제 목] 셋\r\n",
         {"[제 목] 하나", "[제 목] 둘\r[제 목] 셋"},
         {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Untrimmed, so that a CR left inside a title shows in the compared text.
        TitleScanOptions untrimmed;
        untrimmed.trimSpace = false;
        const auto hits = scan(c.text, untrimmed);
        QStringList titles;
        QList<int> lines;
        for (const auto &hit : hits) {
            titles << hit.title;
            lines << hit.line;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(lines, c.lines);
    }
    // The "[번 호]" entry goes to the start of the line after it.
    const QString text = cases[0].text;
    const auto hits = scan(text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].pos, text.indexOf("[제 목] 첫"));
    EXPECT_EQ(hits[1].pos, text.indexOf("[제 목] 둘째"));
}

TEST_F(TitleListScan, OnlyTheFirstBoxDrawingCharacterStays)
{
    // The first │ stays; the later │, ▩ and ─ go while ▪ stays, and the blanks around each removed
    // character are not collapsed again.
    const auto hits = scan("[제 목] \u2502 가 \u2502 나 \u2502 \u25A9\u25AA\u2500\n");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "[제 목] \u2502 가  나  \u25AA");
}

TEST_F(TitleListScan, BookAndArchiveModesByTheChapterMark)
{
    const QString text = "\u00FF 제1장 시작\n[제 목] 글\n  \u00FF제2장\n\u00FF\n";
    TitleScanOptions book;
    book.mode = TitleScanMode::Book;
    auto hits = scan(text, book);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].title, "제1장 시작");
    EXPECT_EQ(hits[1].title, "제2장");

    TitleScanOptions archive;
    archive.mode = TitleScanMode::Archive;
    hits = scan(text, archive);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[1].title, "[제 목] 글");

    EXPECT_EQ(scan(text).size(), 1u) << "plain text knows no chapter mark";
    // The numbers map to modes: 6 is book, 7 is archive and 1 is plain.
    EXPECT_EQ(TitleList_ScanModeOf(6), TitleScanMode::Book);
    EXPECT_EQ(TitleList_ScanModeOf(7), TitleScanMode::Archive);
    EXPECT_EQ(TitleList_ScanModeOf(1), TitleScanMode::Plain);
}

TEST_F(TitleListScan, StopsAt5000Titles)
{
    QString text;
    for (int i = 0; i < 5200; ++i)
        text += QStringLiteral("[제 목] %1\n").arg(i);
    int calls = 0;
    // The callback form reports each hit and returns the count; 5200 matching lines stop at 5000.
    EXPECT_EQ(TitleList_Scan(text, types, {}, [&calls](const TitleScanHit &) { ++calls; }), 5000);
    EXPECT_EQ(calls, 5000);

    TitleScanOptions few;
    // maxTitles lowers the cap, here to 3.
    few.maxTitles = 3;
    EXPECT_EQ(scan(text, few).size(), 3u);
}

TEST_F(TitleListScan, EmptyAndUnmatchedTexts)
{
    EXPECT_TRUE(scan(QString()).empty());
    EXPECT_TRUE(scan("\n\n\n").empty());
    // A single line of 100000 units with no marker.
    EXPECT_TRUE(scan(QString(100000, u'x')).empty());
    TListTypes none;
    EXPECT_TRUE(TitleList_ScanAll(QStringLiteral("[제 목] x\n"), none, {}).empty());
}

TEST(TitleListTrimSpace, InPlace)
{
    // Leading blanks and tabs go, runs inside become one blank, one trailing blank stays and the
    // ideographic space U+3000 is not a blank here.
    const std::pair<QString, QString> cases[] = {
        {"  a  b\t\tc ", "a b c "}, {"\t", ""}, {"", ""}, {"a\t b", "a b"}, {"\u3000a", "\u3000a"},
    };
    for (const auto &[in, out] : cases) {
        // The copy takes the terminating zero too (size + 1), since the in-place form works on a
        // zero-ended buffer and returns the new length.
        std::vector<char16_t> buffer(in.utf16(), in.utf16() + in.size() + 1);
        EXPECT_EQ(TitleList_TrimSpace(buffer.data()), out.size()) << in.toStdString();
        EXPECT_EQ(QString::fromUtf16(buffer.data()), out);
        EXPECT_EQ(TitleList_TrimSpace(in), out);
    }
}

TEST(TitleListMakeItem, TheDocumentLineWithPositionAndTitle)
{
    // An empty file name gives an empty item.
    EXPECT_TRUE(TitleList_MakeItem(QString(), "title", 5).isEmpty());
    const QString item = TitleList_MakeItem("/home/u/board.txt", "[제 목]\t글", 1234);
    // getSplit reads the item back; the tab of the title comes back as a blank.
    const std::unique_ptr<TMuFileInfo> info = getSplit(item);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getFile(), "/home/u/board.txt");
    EXPECT_EQ(info->getPos(), 1234);
    EXPECT_EQ(info->getMemo(), "[제 목] 글");
}

} // namespace
