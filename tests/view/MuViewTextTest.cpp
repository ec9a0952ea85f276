/*
 * Tests the text view widget: its default settings, how setters clamp or refuse values, and how
 * settings batches decode and re-lay the text only once. Rows, pages and positions are checked
 * against a fixed 16-dot bitmap cell, so each expected number can be worked out by hand. Most
 * tests share the View fixture, which counts the Changed and Drawn signals so a test can assert
 * how often a change reached the layout or the screen. Other tests load plain files, zip members
 * and EPUB chapters through TDocAddress, check that temporary files and registered font files are
 * deleted, pass focus and gesture events on to the host, and compute dimmed colours.
 */
#include "view/MuViewText.h"

#include "core/Muutil.h"
#include "core/MuutilHtml.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"
#include "tests/view/ViewTestSupport.h"
#include "view/MuViewFonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGestureEvent>
#include <QPointingDevice>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A borderless view measuring with the 16-dot bitmap cells (8 px narrow, 16 px wide
// and high), so that rows and pages are exact numbers.
class View : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Marks left in the process-wide tables by other tests would give every text ruby.
        MuUtils::MuLib_clearRubyData();
        MuUtils::MuLib_clearImgData();
        view = std::make_unique<TMuViewText>();
        prepare(*view);
        // Each Changed and each Drawn signal bumps a counter, so a test can tell whether a setter
        // re-laid or redrew the view, and how many times.
        QObject::connect(view.get(), &TMuViewText::Changed, [this] { ++changes; });
        QObject::connect(view.get(), &TMuViewText::Drawn, [this] { ++draws; });
    }

    // Static, so that it can set up views other than the fixture's own, such as the settings
    // source. Tests also call it again on the fixture view with other sizes to get a known number
    // of rows per page.
    static void prepare(TMuViewText &v, int width = 800, int height = 600)
    {
        v.SetBorderStyle(TMuViewText::bsNone);
        v.SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        v.resize(width, height);
    }

    // Called just before the step being measured, so that signals raised while the test set itself
    // up are not counted.
    void resetCounts() { changes = draws = 0; }

    // Host callbacks such as getPos and gesture are assigned per test, and reach the view only
    // after SetClient(&client).
    ViewTest::Client client;
    std::unique_ptr<TMuViewText> view;
    int changes = 0;
    int draws = 0;
};

QString lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("line %1").arg(i);
    return out.join(u'\n');
}

TEST_F(View, Defaults)
{
    // A fresh view rather than the fixture's, because prepare already changed the border style and
    // the size.
    TMuViewText v;
    EXPECT_EQ(v.GetEncodeType(), ttAuto);
    EXPECT_EQ(v.GetBorderStyle(), TMuViewText::bsSingle);
    EXPECT_TRUE(v.GetCtl3D());
    EXPECT_EQ(v.GetFontType(), ftTTF);
    EXPECT_EQ(v.GetDrawType(), dtAuto);
    EXPECT_EQ(v.GetScrollBars(), ssBoth);
    EXPECT_EQ(v.GetFontSmoothType(), fstDefault);
    EXPECT_EQ(v.GetTabSize(), 4);
    EXPECT_EQ(v.GetLineSpace(), 0);
    EXPECT_EQ(v.GetCharSpace(), 0);
    EXPECT_EQ(v.GetViewMargin(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(v.GetViewMarginFull(), QMargins(3, 3, 3, 3));
    EXPECT_FALSE(v.GetWordWrap());
    EXPECT_EQ(v.GetWordWrapType(), wrWindow);
    EXPECT_EQ(v.GetWordWrapMode(), wtNone);
    EXPECT_EQ(v.GetWordWrapSize(), 0);
    EXPECT_EQ(v.GetSplitMargin(), 100);
    EXPECT_FALSE(v.GetSplitLine());
    EXPECT_EQ(v.GetSplitLineStyle(), Qt::DotLine);
    EXPECT_EQ(v.GetSplitLineThick(), 1);
    EXPECT_EQ(v.GetSplitLineColor(), 0xFFFFFF);
    EXPECT_EQ(v.GetAccelRatio(), 1);
    EXPECT_EQ(v.GetAutoScrollTime(), 50);
    EXPECT_EQ(v.GetAutoScrollType(), smPixel);
    EXPECT_EQ(v.GetAutoScrollThreadPriority(), QThread::NormalPriority);
    EXPECT_EQ(v.GetBlockMode(), bmBlockLine);
    EXPECT_EQ(v.GetDblClickTime(), 300);
    EXPECT_EQ(v.GetIndentSize(), 1);
    EXPECT_FALSE(v.GetIndent());
    EXPECT_TRUE(v.UrlEnable);
    EXPECT_TRUE(v.TurboScroll);
    EXPECT_EQ(v.HanjaColor, 0xFFFF00);
    EXPECT_EQ(v.MouseLeft, mmPageVert);
    EXPECT_EQ(v.MouseRight, mmPopup);
    EXPECT_EQ(v.MouseMiddle, mmFullScreen);
    EXPECT_EQ(v.MouseWheel, wwScroll);
    EXPECT_TRUE(v.isRubyUse());
    EXPECT_TRUE(v.isImgUse());
    // An empty view has no rows yet still reports page 1.
    EXPECT_EQ(v.GetLineCount(), 0);
    EXPECT_EQ(v.GetPage(), 1);
    EXPECT_EQ(v.GetFileSize(), 0);
    EXPECT_GE(v.backBufferBaseWidth(), 4096);
    EXPECT_GE(v.backBufferBaseHeight(), 4096);
}

TEST_F(View, SettersClampAndRefuse)
{
    view->SetTabSize(0);
    EXPECT_EQ(view->GetTabSize(), 1);
    view->SetTabSize(-7);
    EXPECT_EQ(view->GetTabSize(), 1);
    view->SetSplitMargin(150);
    EXPECT_EQ(view->GetSplitMargin(), 100);
    view->SetSplitMargin(-5);
    EXPECT_EQ(view->GetSplitMargin(), 0);
    view->SetAccelRatio(0);
    EXPECT_EQ(view->GetAccelRatio(), 1);
    view->SetAccelRatio(11);
    EXPECT_EQ(view->GetAccelRatio(), 10);
    view->SetIndentSize(-3);
    EXPECT_EQ(view->GetIndentSize(), 0);
    // 0 and 1000 are both refused rather than clamped, so the default 300 stays. The 999 below is
    // taken as given.
    view->SetDblClickTime(0);
    view->SetDblClickTime(1000);
    EXPECT_EQ(view->GetDblClickTime(), 300);
    view->SetDblClickTime(999);
    EXPECT_EQ(view->GetDblClickTime(), 999);

    view->SetFontType(ftBitmap); // no bitmap-font library attached
    EXPECT_EQ(view->GetFontType(), ftTTF);

    // The split-line style doubles as the on/off switch: NoPen turns the line off, and any other
    // style turns it back on.
    view->SetSplitLineStyle(Qt::NoPen);
    EXPECT_FALSE(view->GetSplitLine());
    view->SetSplitLineStyle(Qt::DashLine);
    EXPECT_TRUE(view->GetSplitLine());

    // Only the negative side is raised to 0. The other sides keep their values.
    view->SetViewMargin(QMargins(-4, 7, 3, 3));
    EXPECT_EQ(view->GetViewMargin(), QMargins(0, 7, 3, 3));
}

TEST_F(View, SplitLineThickIsComparedBeforeClamping)
{
    view->SetSplitLineThick(0);
    EXPECT_EQ(view->GetSplitLineThick(), 1);
    resetCounts();
    // 50 is stored clamped to 20, and the change raises Changed once.
    view->SetSplitLineThick(50);
    EXPECT_EQ(view->GetSplitLineThick(), 20);
    EXPECT_EQ(changes, 1);
    view->SetSplitLineThick(50); // 50 is not the stored 20: the batch runs again
    EXPECT_EQ(changes, 2);
    view->SetSplitLineThick(20);
    EXPECT_EQ(changes, 2);
}

TEST_F(View, RowsPagesAndPositions)
{
    prepare(*view, 800, 172); // 166 pixels between the margins: 10 rows of 16
    view->SetText(lines(30));
    // Ten full 16-pixel rows fit in the 166 pixels. Their 160 pixels leave 6 over.
    ASSERT_EQ(view->GetPageRows(), 10);
    ASSERT_EQ(view->GetLineCount(), 30);
    EXPECT_EQ(view->GetPageMax(), 4);
    view->SetPage(2);
    EXPECT_EQ(view->Row(), 10);
    EXPECT_EQ(view->GetPage(), 2);
    // Row 9 already counts as page 2, while row 8 below still counts as page 1.
    view->SetRow(9);
    EXPECT_EQ(view->GetPage(), 2);
    view->SetRow(8);
    EXPECT_EQ(view->GetPage(), 1);
    view->SetRow(29); // the last page starts 10 rows from the end
    EXPECT_EQ(view->Row(), 20);
    EXPECT_EQ(view->GetPage(), 4);

    const int second = int(QStringLiteral("line 0\n").size());
    EXPECT_EQ(view->GetPos(1), second);
    EXPECT_EQ(view->GetRow(second + 2), 1);
    EXPECT_EQ(view->GetRowLine(second + 2), 1);
    EXPECT_EQ(view->GetRow(view->GetTextSize()), 0);

    // Wrapping at 10 columns: "line 0" fits, the page rows stay.
    view->SetWordWrap(true);
    view->SetWordWrapType(wrUser);
    view->SetWordWrapSize(5);
    EXPECT_EQ(view->GetLineCount(), 30);
    // 25 narrow cells at 10 columns make rows of 10, 10 and 5, so row 2 starts at position 20.
    view->SetText(QString(25, u'x'));
    EXPECT_EQ(view->GetLineCount(), 3);
    EXPECT_EQ(view->GetPos(2), 20);
}

TEST_F(View, WrapAtTheWindowWidth)
{
    prepare(*view, 100, 600); // 94 pixels: 11 narrow cells or 5 Hangul syllables
    view->SetWordWrap(true);
    // 26 letters at 11 cells a row make rows of 11, 11 and 4, so 3 rows, with row 1 starting at
    // 11.
    view->SetText(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(view->GetLineCount(), 3);
    EXPECT_EQ(view->GetPos(1), 11);
    view->SetText(QStringLiteral("가나다라마바사아자차카"));
    EXPECT_EQ(view->GetPos(1), 5);
    // The width recorded for the last layout is the widget's full 100 pixels, that is the 94
    // usable ones plus the 6 pixels of margin.
    EXPECT_EQ(view->lastLayoutWidth(), 94 + 6);
}

TEST_F(View, ResizingRewrapsWhenTheWidthChangedEnough)
{
    prepare(*view, 100, 600);
    view->show(); // a hidden widget gets no resize events
    view->SetWordWrap(true);
    view->SetText(QString(40, u'x'));
    ASSERT_EQ(view->lastLayoutWidth(), 100);

    view->resize(99, 600); // narrower by one pixel: new rows
    EXPECT_EQ(view->lastLayoutWidth(), 99);
    view->resize(104, 600); // wider by 5, not above 2/3 of a space (8 / 3 x 2 = 5)
    EXPECT_EQ(view->lastLayoutWidth(), 99);
    // 105 is 6 pixels wider than the 99 last laid out, which is more than the 5-pixel threshold,
    // so the text re-wraps.
    view->resize(105, 600);
    EXPECT_EQ(view->lastLayoutWidth(), 105);
    EXPECT_EQ(view->GetPos(1), 12); // 99 pixels: 12 cells
}

TEST_F(View, BatchesRunOnceAtTheEnd)
{
    view->SetText(QString(200, u'x'));
    ASSERT_EQ(view->GetLineCount(), 1);
    resetCounts();

    view->beginUpdateBuf();
    view->SetWordWrap(true);
    view->SetWordWrapType(wrUser);
    view->SetWordWrapSize(20);
    view->SetLineSpace(10);
    view->SetCharSpace(0);
    // Inside a batch, setters only store their values. Row counts and signals stay as they were
    // until the end call.
    EXPECT_EQ(view->GetLineCount(), 1); // nothing re-wraps inside the batch
    EXPECT_EQ(changes, 0);
    view->endUpdateBuf();
    // 200 narrow cells at 20 columns make 10 rows. One Changed covers all five setters.
    EXPECT_EQ(view->GetLineCount(), 10);
    EXPECT_EQ(changes, 1);
    // With 16-pixel rows, a line space of 10 gives a one-pixel gap between rows.
    EXPECT_EQ(view->layout().rowGap(), 1);

    // Nested batches: only the outermost end works.
    resetCounts();
    view->beginUpdate();
    view->beginUpdateBuf();
    view->SetWordWrapSize(40);
    view->endUpdateBuf();
    // The inner endUpdateBuf does nothing while the outer beginUpdate is still open.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view->GetLineCount(), 10);
    view->endUpdate();
    EXPECT_EQ(changes, 1);
    // Ending the layout batch also draws once. With 40 columns, 200 cells now take 5 rows.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(view->GetLineCount(), 5);

    // An end without a begin does nothing.
    resetCounts();
    view->endUpdate();
    view->endUpdateBuf();
    EXPECT_EQ(changes, 0);
    // Unmatched ends leave the nesting counter at 0 instead of taking it below zero.
    EXPECT_EQ(view->updateCount(), 0);
}

TEST_F(View, TextSettingsDecodeAgainAndWrapSettingsOnlyRewrap)
{
    // A NUL unit ends the decoded text until IgnoreNULL turns it into a space, which
    // happens only when the bytes are decoded again.
    const QString withNul = QString::fromUtf16(u"ab\0cd", 5);
    view->SetText(withNul);
    ASSERT_EQ(view->GetTextSize(), 2);
    view->SetIgnoreNULL(true);
    // Changing IgnoreNULL alone does not decode again, so the text still stops at the NUL.
    EXPECT_EQ(view->GetTextSize(), 2);

    view->beginUpdateBuf();
    view->SetWordWrapSize(20);
    view->endUpdateBuf();
    EXPECT_EQ(view->GetTextSize(), 2); // rows only

    view->SetEncodeType(ttUnicode); // the same type decodes again
    // The NUL is now a space, so all 5 units are kept.
    EXPECT_EQ(view->GetTextSize(), 5);

    view->SetIgnoreNULL(false);
    view->SetText(withNul);
    ASSERT_EQ(view->GetTextSize(), 2);
    view->SetIgnoreNULL(true);
    view->beginUpdateBuf(); // an empty text batch decodes
    view->endUpdateBuf();
    EXPECT_EQ(view->GetTextSize(), 5);

    view->SetIgnoreNULL(false);
    view->SetText(withNul);
    view->SetIgnoreNULL(true);
    view->beginUpdate(); // a text setting inside a layout batch still decodes
    view->SetWordWrapSize(30);
    view->SetTrimLine(true);
    view->endUpdate();
    // The NUL became a space, so the text runs past it. Trimming was applied in the same decode.
    EXPECT_EQ(view->GetText(), QStringLiteral("ab cd\n"));
}

TEST_F(View, BatchKeepsTheReadingPosition)
{
    prepare(*view, 800, 172);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString(30, QChar(u'a' + i % 26)) + u'\n';
    view->SetText(text);
    // The view keeps the text position of its top row across a re-wrap, not the row number.
    view->SetRow(20);
    const int pos = view->GetPos(20);
    view->SetWordWrap(true);
    view->SetWordWrapType(wrUser);
    view->SetWordWrapSize(10); // each line takes 3 rows now
    // Row 20 is the start of the 21st line. With each line now taking 3 rows, that start is row
    // 60.
    EXPECT_EQ(view->Row(), 60);
    EXPECT_EQ(view->GetPos(view->Row()), pos);
}

TEST_F(View, SettingsCarryEveryDisplaySetting)
{
    TMuViewText source;
    prepare(source);
    source.SetLineSpace(20);
    source.SetCharSpace(2);
    source.SetTabSize(8);
    source.SetWordWrap(true);
    source.SetWordWrapType(wrUser);
    source.SetWordWrapMode(wtAll);
    source.SetWordWrapSize(60);
    source.SetWordWrapAlign(true);
    source.SetSplitScreen(true);
    source.SetSplitMargin(40);
    source.SetSplitLineStyle(Qt::DashLine);
    source.SetSplitLine(false);
    source.SetSplitLineThick(3);
    source.SetSplitLineColor(0x123456);
    source.SetSplitLineColorUser(true);
    source.SetHanjaMode(true);
    source.SetHanjaHelp(true);
    source.SetJapanMode(true);
    source.SetJapanHelp(true);
    source.SetReplaceQuot(true);
    source.SetReplaceWideChar(true);
    source.SetTrimLine(true);
    source.SetIndentInfo(true, 2);
    source.SetIgnoreNULL(true);
    source.SetFontSmoothType(fstAntiAlias);
    source.SetTransparent(true);
    source.SetPageClipping(true);
    source.SetPageLastLine(true);
    source.SetShowScrollBar(true);
    source.SetShowScrollBar_Full(true);
    source.SetScrollHorz(true);
    source.SetAccelRatio(4);
    source.SetAutoScrollTime(70);
    source.SetAutoScrollType(smPage);
    source.SetAutoScrollStop(true);
    source.SetAutoScrollThreadPriority(QThread::HighPriority);
    source.SetViewMargin(QMargins(5, 6, 3, 3));
    source.SetViewMarginFull(QMargins(7, 8, 3, 3));
    source.SetEpubFontUse(true);
    source.HanjaColor = 0x00FF00;
    source.UrlEnable = false;
    source.TurboScroll = false;
    source.BlockCopyAuto = source.BlockCopyFree = source.BlockPopup = true;
    source.MouseLeft = mmBlock;
    source.MouseRight = mmPageHorz;
    source.MouseMiddle = mmNone;
    source.MouseWheel = wwPage;
    // Not display settings:
    source.SetDblClickTime(500);
    source.SetBlockMode(bmBlockVert);
    source.SetBorderStyle(TMuViewText::bsSingle);
    source.SetScrollBars(ssNone);
    source.WindowMoveEnabled = true;

    view->SetText(lines(50));
    // The two settings values must differ first, or the checks below would pass without
    // SetSettings doing anything.
    ASSERT_NE(view->Settings(), source.Settings());
    resetCounts();
    view->ResetCounts();
    view->SetSettings(source.Settings());
    // Copying the whole value raises one Changed, however many fields differ.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->Counts().layouts, 1) << "the whole value lays the text out once";
    EXPECT_EQ(view->Settings(), source.Settings());

    EXPECT_EQ(view->GetLineSpace(), 20);
    EXPECT_EQ(view->GetCharSpace(), 2);
    EXPECT_EQ(view->GetTabSize(), 8);
    EXPECT_TRUE(view->GetWordWrap());
    EXPECT_EQ(view->GetWordWrapType(), wrUser);
    EXPECT_EQ(view->GetWordWrapMode(), wtAll);
    EXPECT_EQ(view->GetWordWrapSize(), 60);
    EXPECT_TRUE(view->GetWordWrapAlign());
    EXPECT_TRUE(view->GetSplitScreen());
    EXPECT_EQ(view->GetSplitMargin(), 40);
    EXPECT_EQ(view->GetSplitLineStyle(), Qt::DashLine);
    EXPECT_FALSE(view->GetSplitLine());
    EXPECT_EQ(view->GetSplitLineThick(), 3);
    EXPECT_EQ(view->GetSplitLineColor(), 0x123456);
    EXPECT_TRUE(view->GetSplitLineColorUser());
    EXPECT_TRUE(view->GetHanjaMode());
    EXPECT_TRUE(view->GetHanjaHelp());
    EXPECT_TRUE(view->GetJapanMode());
    EXPECT_TRUE(view->GetJapanHelp());
    EXPECT_TRUE(view->GetReplaceQuot());
    EXPECT_TRUE(view->GetReplaceWideChar());
    EXPECT_TRUE(view->GetTrimLine());
    EXPECT_TRUE(view->GetIndent());
    EXPECT_EQ(view->GetIndentSize(), 2);
    EXPECT_TRUE(view->GetIgnoreNULL());
    EXPECT_EQ(view->GetFontSmoothType(), fstAntiAlias);
    EXPECT_TRUE(view->GetTransparent());
    EXPECT_TRUE(view->GetPageClipping());
    EXPECT_TRUE(view->GetPageLastLine());
    EXPECT_TRUE(view->GetShowScrollBar());
    EXPECT_TRUE(view->GetShowScrollBar_Full());
    EXPECT_TRUE(view->GetScrollHorz());
    EXPECT_EQ(view->GetAccelRatio(), 4);
    EXPECT_EQ(view->GetAutoScrollTime(), 70);
    EXPECT_EQ(view->GetAutoScrollType(), smPage);
    EXPECT_TRUE(view->GetAutoScrollStop());
    EXPECT_EQ(view->GetAutoScrollThreadPriority(), QThread::HighPriority);
    EXPECT_EQ(view->GetViewMargin(), QMargins(5, 6, 3, 3));
    EXPECT_EQ(view->GetViewMarginFull(), QMargins(7, 8, 3, 3));
    EXPECT_TRUE(view->GetEpubFontUse());
    EXPECT_EQ(view->HanjaColor, 0x00FF00);
    EXPECT_FALSE(view->UrlEnable);
    EXPECT_FALSE(view->TurboScroll);
    EXPECT_TRUE(view->BlockCopyAuto && view->BlockCopyFree && view->BlockPopup);
    EXPECT_EQ(view->MouseLeft, mmBlock);
    EXPECT_EQ(view->MouseRight, mmPageHorz);
    EXPECT_EQ(view->MouseMiddle, mmNone);
    EXPECT_EQ(view->MouseWheel, wwPage);

    // The settings marked as not display settings keep the fixture's values. These are the default
    // double-click time, block mode and scroll bars, and the bsNone border set by prepare.
    EXPECT_EQ(view->GetDblClickTime(), 300);
    EXPECT_EQ(view->GetBlockMode(), bmBlockLine);
    EXPECT_EQ(view->GetBorderStyle(), TMuViewText::bsNone);
    EXPECT_EQ(view->GetScrollBars(), ssBoth);
    EXPECT_FALSE(view->WindowMoveEnabled);
    // SetText gave the document the ttUnicode type, and the settings copy leaves that and the text
    // alone.
    EXPECT_EQ(view->GetEncodeType(), ttUnicode);
    EXPECT_GT(view->GetTextSize(), 0); // the document stays

    // The copy took effect: the text was laid out with the new settings.
    EXPECT_TRUE(view->layout().splitInEffect());
    // A line space of 20 gives a gap of one fifth of the row height.
    EXPECT_EQ(view->layout().rowGap(), view->layout().rowHeight() / 5);
}

TEST_F(View, SetSettingsTakesTheWholeValueAndLaysOutOnce)
{
    view->SetText(lines(200));
    TMuViewSettings s = view->Settings();
    resetCounts();
    view->ResetCounts();
    view->SetSettings(s);
    EXPECT_EQ(changes + draws + view->Counts().layouts, 0) << "the same value does nothing";

    // Settings that only draw (the row gap too): no new rows, one Changed.
    s.PageClipping = !s.PageClipping;
    s.MouseLeft = mmBlock;
    s.BlockPopup = true;
    s.LineSpace = 50;
    view->SetSettings(s);
    // Only drawing settings changed, so neither a layout nor a decode is counted.
    EXPECT_EQ(view->Settings(), s);
    EXPECT_EQ(changes, 1);
    EXPECT_GE(draws, 1);
    EXPECT_EQ(view->Counts().layouts, 0);
    EXPECT_EQ(view->Counts().decodes, 0);
    // A line space of 50 gives a gap of half a row.
    EXPECT_EQ(view->layout().rowGap(), view->layout().rowHeight() / 2);

    // Several that shape the rows: one decoding and one layout for all of them.
    resetCounts();
    s.TabSize = 8;
    s.CharSpace = 2;
    s.TrimLine = true;
    s.WordWrap = true;
    s.WordWrapType = wrUser;
    s.WordWrapSize = 20;
    view->SetSettings(s);
    EXPECT_EQ(view->Settings(), s);
    EXPECT_EQ(changes, 1);
    // TrimLine needs a decode and the wrap fields need a layout. Both run once for the whole
    // value.
    EXPECT_EQ(view->Counts().layouts, 1);
    EXPECT_EQ(view->Counts().decodes, 1);
    EXPECT_GT(view->GetLineCount(), 200) << "the rows are wrapped at 20 columns";
}

TEST_F(View, FullScreenSwapsBorderAndMargins)
{
    view->SetBorderStyle(TMuViewText::bsSingle);
    view->SetViewMarginFull(QMargins(20, 30, 0, 0));
    view->SetFullScreen(true);
    EXPECT_EQ(view->GetBorderStyle(), TMuViewText::bsNone);
    // In full screen the border is dropped and the full-screen margins are used in place of the
    // view margins.
    EXPECT_EQ(view->GetMarginLeft(), 20);
    EXPECT_EQ(view->GetMarginTop(), 30);
    view->SetFullScreen(false);
    EXPECT_EQ(view->GetBorderStyle(), TMuViewText::bsSingle);
    // Leaving full screen brings back the single border and the default 3-pixel margin.
    EXPECT_EQ(view->GetMarginLeft(), 3);
}

TEST_F(View, MarginChangeRaisesChange)
{
    resetCounts();
    view->SetViewMargin(QMargins(10, 10, 0, 0));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(view->layout().pageWidth(), 780);
    resetCounts();
    // The same margins a second time are compared and ignored, so Changed is not raised.
    view->SetViewMargin(QMargins(10, 10, 0, 0));
    EXPECT_EQ(changes, 0);
}

TEST_F(View, ViewHtmlOffEmptiesTheMarkTables)
{
    view->SetViewHtml(true);
    // With HTML view on, the ruby markup fills the view's ruby table, so the text counts as ruby
    // text.
    view->SetText(QStringLiteral("<p>a<ruby>漢<rt>かん</rt></ruby>b</p>"));
    EXPECT_TRUE(view->isRubyText());
    view->SetViewHtml(false);
    // Turning HTML view off empties that table as well as clearing the flag.
    EXPECT_FALSE(view->isRubyText());
    EXPECT_EQ(view->model().RubyData().count, 0);
}

TEST_F(View, AwkwardTexts)
{
    view->SetText(QString());
    EXPECT_EQ(view->GetTextSize(), 0);
    // An empty text still lays out as one row on page 1.
    EXPECT_EQ(view->GetLineCount(), 1);
    EXPECT_EQ(view->GetPage(), 1);

    view->SetText(QString(1000, QChar(u'\0')));
    // The first NUL ends the decoded text, so 1000 NULs decode to nothing. With IgnoreNULL and a
    // fresh decode they become 1000 units.
    EXPECT_EQ(view->GetTextSize(), 0);
    view->SetIgnoreNULL(true);
    view->SetEncodeType(ttUnicode);
    EXPECT_EQ(view->GetTextSize(), 1000);

    view->Text_Clear();
    // Text_Clear leaves no rows at all, unlike SetText with an empty string, which gives one.
    // Positions and pages then fall back to 0.
    EXPECT_EQ(view->GetLineCount(), 0);
    EXPECT_EQ(view->GetTextSize(), 0);
    EXPECT_EQ(view->GetPos(3), 0);
    view->SetPage(7);
    EXPECT_EQ(view->Row(), 0);

    // 50 MB of UTF-16 in one line, wrapped at the window width.
    view->SetIgnoreNULL(false);
    view->SetWordWrap(true);
    view->SetText(QString(25 * 1024 * 1024, u'x'));
    // The 794 usable pixels hold 99 narrow cells of 8 pixels. The +98 rounds the division up:
    // 26,214,400 cells make 264,792 rows.
    EXPECT_EQ(view->GetLineCount(), (25 * 1024 * 1024 + 98) / 99);
}

TEST_F(View, LoadsAFileAndGoesToTheAskedPosition)
{
    prepare(*view, 800, 172);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/lines.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines(50).toUtf8());
    f.close();

    int asked = 0;
    view->SetClient(&client);
    client.getPos = [&](TMuViewText *sender, const QString &, int &pos) {
        EXPECT_EQ(sender, view.get());
        asked = pos;
        // The host may replace the asked position. The -999 returned here puts the view at the
        // end, as the row check below shows.
        pos = -999;
    };
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, 7, -1));
    EXPECT_EQ(asked, 7);
    EXPECT_EQ(view->GetLineCount(), 50);
    EXPECT_EQ(view->Row(), 40); // the end, with a full last page
    view->SetClient(nullptr);

    // -888 opens the document at its top.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    EXPECT_EQ(view->Row(), 0);
    // A position 2 units inside row 12 opens the view with row 12 at the top.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, view->GetPos(12) + 2, -1));
    EXPECT_EQ(view->Row(), 12);

    // A failed load leaves the view empty rather than keeping the previous document.
    EXPECT_FALSE(view->LoadFromFile(TDocAddress::parse(dir + QStringLiteral("/missing.txt")), ttAuto, 0, -1));
    EXPECT_EQ(view->GetLineCount(), 0);
    EXPECT_EQ(view->GetTextSize(), 0);
}

TEST_F(View, LoadsMembersOfArchivesAndChaptersOfBooks)
{
    const QString dir = TestEnv::freshDir();
    const QString zip = dir + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip,
                              {ArchiveFixtures::utf8(QStringLiteral("vol1/story.txt"), lines(25).toUtf8())});
    // Zip members are addressed as archive path, "/?", then the member path. The view reports the
    // file name with a tab between the archive and the member.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(zip + QStringLiteral("/?vol1/story.txt")), ttAuto, -888, -1));
    EXPECT_EQ(view->GetLineCount(), 25);
    EXPECT_TRUE(view->GetFileName().startsWith(zip + u'\t')) << view->GetFileName().toStdString();

    const QString book = dir + QStringLiteral("/book.epub");
    TestEnv::writeBytes(book, EpubFixtures::epub2Bytes());
    // An EPUB chapter is addressed as the book path, a tab, then the chapter's path inside the
    // book.
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(book + QStringLiteral("\tOEBPS/text/c2.xhtml")), ttAuto, -888, -1));
    EXPECT_GT(view->GetLineCount(), 0);
    int len = 0;
    // Line_GetData returns a pointer to the row's UTF-16 units and writes the row's length into
    // len.
    const char16_t *row = view->Line_GetData(0, len);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(view->GetText().contains(QStringLiteral("chapter two")));
}

TEST_F(View, TemporaryFilesOfTheView)
{
    const QString dir = MuUtils::getTempPath();
    const QString a = dir + QStringLiteral("view-a.tmp");
    const QString b = dir + QStringLiteral("View-B.tmp");
    for (const QString &p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    view->TempFile_Add(QString());
    view->TempFile_Add(a);
    view->TempFile_Add(a);
    view->TempFile_Add(b);
    // The empty path and the second add of the same file are not listed, leaving two entries.
    EXPECT_EQ(view->tempFiles().size(), 2);
    // Deleting an entry also deletes the file on disk.
    view->TempFile_Del(a);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(view->tempFiles(), QStringList{b});
    view.reset(); // the destructor deletes the rest
    EXPECT_FALSE(QFileInfo::exists(b));
}

TEST_F(View, RubyAndImageTextArePresentUntilADocumentIsReleased)
{
    TMuViewText fresh;
    // A view that has never held a document reports both ruby text and image text as present.
    EXPECT_TRUE(fresh.isRubyText());
    EXPECT_TRUE(fresh.isImgText());
    EXPECT_TRUE(fresh.isRuby());
    EXPECT_TRUE(fresh.isImg());
    fresh.setRubyUse(false);
    EXPECT_FALSE(fresh.isRuby());

    view->SetText(QStringLiteral("plain"));
    // Setting plain text recomputes both flags from the new text.
    EXPECT_FALSE(view->isRubyText());
    EXPECT_FALSE(view->isImgText());
    resetCounts();
    view->setRubyText(true);
    view->setImgText(true);
    EXPECT_TRUE(view->isRuby());
    EXPECT_TRUE(view->isImg());
    // The setters only store the flags. Free then clears them along with the document.
    EXPECT_EQ(changes + draws, 0) << "the flags are stored plainly";
    view->Free(false);
    EXPECT_FALSE(view->isRubyText());
    EXPECT_FALSE(view->isImgText());
}

TEST_F(View, FocusRaisesEnterAndExit)
{
    QStringList seen;
    QObject::connect(view.get(), &TMuViewText::FocusEntered,
                     [&](TMuViewText *sender) { seen << (sender == view.get() ? "enter" : "?"); });
    QObject::connect(view.get(), &TMuViewText::FocusLeft,
                     [&](TMuViewText *sender) { seen << (sender == view.get() ? "exit" : "?"); });
    // The focus events are sent straight to the widget, so the test does not depend on which
    // window the system has active.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(view.get(), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(view.get(), &out);
    EXPECT_EQ(seen, (QStringList{"enter", "exit"}));
}

TEST_F(View, GesturesReachTheHost)
{
    std::vector<TMuGestureInfo> got;
    bool answer = true;
    view->SetClient(&client);
    client.gesture = [&](TMuViewText *sender, const TMuGestureInfo &g) {
        EXPECT_EQ(sender, view.get());
        got.push_back(g);
        return answer;
    };
    // Builds a two-finger native gesture at (40, 30) in viewport coordinates, sends it to the
    // viewport, and returns whether it was accepted.
    auto native = [&](Qt::NativeGestureType type, double value, QPointF delta) {
        const QPointF at(40, 30);
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              view->viewport()->mapToGlobal(at), value, delta);
        QApplication::sendEvent(view->viewport(), &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(native(Qt::ZoomNativeGesture, 0.25, {}));
    EXPECT_TRUE(native(Qt::SwipeNativeGesture, 90, QPointF(0, -1)));
    EXPECT_TRUE(native(Qt::RotateNativeGesture, -15, {}));
    // Begin and end markers are not passed on to the host, so three gestures are recorded, not
    // four.
    native(Qt::BeginNativeGesture, 0, {});
    ASSERT_EQ(got.size(), 3u) << "begin and end markers are not gestures";
    EXPECT_EQ(got[0].Kind, gkZoom);
    // The native zoom value 0.25 is passed on as the factor 1.25.
    EXPECT_DOUBLE_EQ(got[0].Value, 1.25);
    EXPECT_EQ(got[0].Pos, QPoint(40, 30));
    EXPECT_EQ(got[1].Kind, gkSwipe);
    EXPECT_EQ(got[1].Delta, QPointF(0, -1));
    EXPECT_EQ(got[2].Kind, gkRotate);
    EXPECT_DOUBLE_EQ(got[2].Value, -15);

    answer = false;
    // When the host returns false, the event is left unaccepted so that it travels on to the
    // parent.
    EXPECT_FALSE(native(Qt::PanNativeGesture, 0, QPointF(3, 4))) << "unhandled gestures go on to the parent";
    EXPECT_EQ(got.back().Kind, gkPan);

    // The gesture framework's pinch: one zoom step with its factor.
    got.clear();
    answer = true;
    QPinchGesture pinch;
    pinch.setScaleFactor(0.5);
    QGestureEvent event(QList<QGesture *>{&pinch});
    QApplication::sendEvent(view->viewport(), &event); // the viewport grabs them
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Kind, gkZoom);
    // The pinch gesture's scale factor is passed on unchanged, unlike the native zoom value above.
    EXPECT_DOUBLE_EQ(got[0].Value, 0.5);
    EXPECT_TRUE(event.isAccepted(&pinch));
}

TEST(ViewFonts, RegisteredFontFilesAreDeletedWhenRemoved)
{
    MuView_Font_Clear(); // nothing registered yet: nothing happens
    const QString source = QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
    // The test needs a real TrueType file to copy and skips when this one is absent.
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "no font file to copy";
    const QString copy = MuUtils::getTempPath() + QStringLiteral("doc-font.ttf");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(source, copy));
    MuView_Font_Add(copy);
    MuView_Font_Add(copy);
    // After two adds of the same file, one removal already deletes the copy from disk.
    MuView_Font_Del(copy);
    EXPECT_FALSE(QFileInfo::exists(copy));
    MuView_Font_Del(copy); // no longer listed
    MuView_Font_Clear();
}

TEST(ViewColors, GetDimColor)
{
    struct Case {
        int32_t a, b;
        int percent;
        int32_t expected;
    };
    // Red and green move by the percent, with the step truncated. For example, 255 × 50 / 100 =
    // 127 = 0x7F. Blue follows the rate given in each case's comment instead.
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 50, 0xCC7F7F},      // blue moves by 80 %
        {0x0000FF, 0x000000, 50, 0x000080},      // truncated toward zero: 255 - 127
        {0x01000000, 0x00FFFFFF, 0, 0x014C0000}, // blue by 30 % even at 0 {0x000000, 0xFFFFFF, 150,
                                                 // 0xFFFFFF},
        {0x102030, 0x000000, -20, 0x0C2030},
        {0x000000, 0x640000, 10, 0x280000}, // 100 x 40 %
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDimColor(c.a, c.b, c.percent), c.expected) << c.a << " " << c.b << " " << c.percent;
}

} // namespace
