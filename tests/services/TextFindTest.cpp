/*
 * Checks the text search and the clipboard commands. TextFind_InRow is compared case by case with
 * StrFindN, and TextFind_Next and TextFind_Search then run on real views loaded from freshly
 * written UTF-8 files. The fixture fixes the glyph metrics and the widget size so that a page
 * holds 10 rows, and the tests rely on that. TextFind_Next starts below the selection or the top
 * row and selects what it finds. The clipboard tests clear the application clipboard before each
 * check.
 */
#include "services/TextFind.h"

#include "services/ClipboardCommands.h"
#include "services/MainText.h"
#include "tests/support/TestEnv.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The row finder gives StrFindN's answers.
TEST(TextFindInRow, AnswersAsStrFindN)
{
    // count is how many units the search may look at, which can be less than the text length:
    // "xxabc" with 4 hides the match at the end.
    struct Case {
        QString text;
        int count;
        QString pattern;
        bool matchCase;
    };
    // The cases cover case folding, fullwidth and Hangul letters, a NUL inside the text, an empty
    // pattern, the ASCII characters just beside the letter ranges ('[', '@', '`', '{') and a
    // newline.
    const Case cases[] = {
        {"xABCx", 5, "abc", false},
        {"xABCx", 5, "abc", true},
        {"abc", 3, "abc", true},
        {"xxabc", 5, "abc", true},
        {"xxabc", 4, "abc", true},
        {"ab", 2, "abc", false},
        {"가나다", 3, "나다", false},
        {"ＡＢ", 2, "ａｂ", false},
        {QString::fromUtf16(u"ab\0cd", 5), 5, "cd", true},
        {"aAaAb", 5, "aab", false},
        {"zzz", 3, "", true},
        {"[a]", 3, "[A]", false},
        {"@`{", 3, "@`{", false},
        {"a\nb", 3, "\nb", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.pattern.toStdString());
        // utf16() points at the string's own units, valid while c lives; both functions get the
        // same pointers.
        const char16_t *text = reinterpret_cast<const char16_t *>(c.text.utf16());
        const char16_t *pattern = reinterpret_cast<const char16_t *>(c.pattern.utf16());
        // Equality is the only check, so whatever StrFindN answers, even for the empty pattern, is
        // taken as right.
        EXPECT_EQ(TextFind_InRow(text, c.count, c.pattern, c.matchCase),
                  StrFindN(text, c.count, pattern, c.matchCase, int(c.pattern.size())));
    }
}

class TextFindViewTest : public ::testing::Test {
protected:
    // A view of 10 rows per page over the text, at its top.
    std::unique_ptr<TMuViewText> viewOf(const QString &text)
    {
        const QString path = TestEnv::freshDir(QStringLiteral("find")) + QStringLiteral("/doc.txt");
        TestEnv::writeBytes(path, text.toUtf8());
        auto view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        // Fixed bitmap metrics of size 16 keep row height away from system fonts; with the
        // 172-pixel height the next checks expect 10 page rows.
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(800, 172);
        EXPECT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttUtf8, -888, -1));
        EXPECT_EQ(view->GetPageRows(), 10);
        return view;
    }

    // The selection end is inclusive, hence the +1: start 0 and end 3 give the four units "word";
    // a negative start means no selection.
    static QString selected(const TMuViewText &view)
    {
        if (view.GetSelStart() < 0)
            return QString();
        return view.GetText().mid(view.GetSelStart(), view.GetSelEnd() - view.GetSelStart() + 1);
    }

    // lines(3) gives "row0\nrow1\nrow2", with no line end after the last row.
    static QString lines(int count, const QString &prefix = QStringLiteral("row"))
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << prefix + QString::number(i);
        return out.join(u'\n');
    }
};

TEST_F(TextFindViewTest, DownSkipsTheTopRowAndContinuesAfterTheMatchRow)
{
    auto view = viewOf(QStringLiteral("word here\nnothing\nword word\nmore\nword again"));
    // With no selection the search starts below row 0, so the "word" on row 0 is passed over;
    // "WORD" still finds "word" on row 2.
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("WORD"), true, false));
    EXPECT_EQ(view->GetSelStart(), view->GetPos(2));
    EXPECT_EQ(selected(*view), QStringLiteral("word"));
    // The second match in row 2 is skipped: the next search starts a row lower.
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("word"), true, true));
    // Row 4 is found; the second "word" on row 2 was skipped.
    EXPECT_EQ(view->GetSelStart(), view->GetPos(4));
    EXPECT_FALSE(TextFind_Next(*view, QStringLiteral("word"), true, true));
    EXPECT_EQ(view->GetSelStart(), view->GetPos(4)) << "a failed search changes nothing";
    // Back up from the selection.
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("word"), false, true));
    EXPECT_EQ(view->GetSelStart(), view->GetPos(2));
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("word"), false, true));
    // Searching up from row 2 reaches row 0 at position 0; one more search up finds nothing.
    EXPECT_EQ(view->GetSelStart(), 0);
    EXPECT_FALSE(TextFind_Next(*view, QStringLiteral("word"), false, true));
}

TEST_F(TextFindViewTest, AMatchEndingAtTheLastUnitIsFound)
{
    // Forty rows and then "the end" with no line end after it, so the match ends on the text's
    // last unit.
    auto view = viewOf(lines(40) + QStringLiteral("\nthe end"));
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("end"), true, false));
    EXPECT_EQ(view->GetSelEnd(), view->GetTextSize() - 1);
    // The row is brought to the top as far as the last page allows.
    EXPECT_EQ(view->Row(), view->GetLineCount() - view->GetPageRows());
    // The found row is shown from its first column.
    EXPECT_EQ(view->Col(), 0);
}

TEST_F(TextFindViewTest, UpFromTheFirstRowAndDownFromTheLastFindNothing)
{
    auto view = viewOf(lines(5));
    // Down from the top skips row 0, which holds the only "row0", and up from the top has nowhere
    // to go; an empty pattern finds nothing.
    EXPECT_FALSE(TextFind_Next(*view, QStringLiteral("row0"), false, false));
    EXPECT_FALSE(TextFind_Next(*view, QStringLiteral("row0"), true, false));
    EXPECT_FALSE(TextFind_Next(*view, QString(), true, false));
    int position = 0;
    // The start row itself is searched: from row 4 the match on row 4 is returned, while row 5
    // lies past the last row and gives -1.
    EXPECT_EQ(TextFind_Search(*view, 4, true, u"row4", true, position), 4);
    EXPECT_EQ(TextFind_Search(*view, 5, true, u"row4", true, position), -1);
    EXPECT_EQ(TextFind_Search(*view, -1, false, u"row0", true, position), -1);
    // A failed search leaves position at -1.
    EXPECT_EQ(position, -1);
}

TEST_F(TextFindViewTest, HangulIsComparedExactly)
{
    // The Hangul words must match exactly, and fullwidth "ＡＢＣ" must not match "ａｂｃ", so fullwidth
    // letters are not case-folded.
    auto view = viewOf(QStringLiteral("첫 줄\n둘째 줄에 한글\nＡＢＣ abc"));
    ASSERT_TRUE(TextFind_Next(*view, QStringLiteral("한글"), true, false));
    EXPECT_EQ(selected(*view), QStringLiteral("한글"));
    EXPECT_FALSE(TextFind_Next(*view, QStringLiteral("ａｂｃ"), true, false));
}

// ---- The clipboard commands ------------------------------------------------------------------

TEST_F(TextFindViewTest, CopyAllLeavesNoSelection)
{
    auto view = viewOf(QStringLiteral("alpha\nbeta"));
    QApplication::clipboard()->clear();
    // A null view fails and leaves the cleared clipboard empty.
    EXPECT_FALSE(CopyAll_Execute(nullptr));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    ASSERT_TRUE(CopyAll_Execute(view.get()));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
    // A negative selection start: copying all selects nothing.
    EXPECT_LT(view->GetSelStart(), 0);
}

TEST_F(TextFindViewTest, BlockCopyAndDeleteWorkOnTheSelection)
{
    auto view = viewOf(QStringLiteral("alpha\nbeta"));
    QApplication::clipboard()->clear();
    // With no selection both commands fail, and the text stays unmodified.
    EXPECT_FALSE(BlockCopy_Execute(view.get()));
    EXPECT_FALSE(BlockDel_Execute(view.get()));
    EXPECT_FALSE(view->GetModified());

    view->SelectAll(false);
    ASSERT_TRUE(BlockCopy_Execute(view.get()));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
    view->SelectNone(false);
    // Selection 1 to 3 is inclusive and covers "lph", leaving "aa\nbeta".
    view->SetSelStart(1);
    view->SetSelEnd(3);
    ASSERT_TRUE(BlockDel_Execute(view.get()));
    EXPECT_EQ(view->GetText(), QStringLiteral("aa\nbeta"));
    EXPECT_TRUE(view->GetModified());
    EXPECT_FALSE(BlockDel_Execute(nullptr));
}

} // namespace
