/*
 * Tests the main window's status bar: the captions of its line, page, encoding, size and
 * reading-mode buttons, the free functions that format percentages, sizes, encoding names and
 * button widths, the centred message panel and its timer, how link addresses are resolved, and how
 * buttons give way in a narrow bar. Most tests build a TMarlune through make(), load a document
 * into the default view, then call Refresh or MuViewDefInfo before reading the captions. Settings
 * written to the file before make() are what the window reads, so koreanInterface must run first
 * in the tests that expect Korean captions. Resizes reach the bar only after layout, so the
 * geometry checks poll with AppTest::waitFor.
 */
#include "app/StatusBar.h"

#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "platform/ProgramFolder.h"
#include "services/Instance.h"
#include "services/MainText.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Shared fixture: make() builds the window at a fixed 700 by 500, so the rows per page in each
// test follow from that size; bar() dereferences the window and must only be called after make().
class StatusBarTest : public AppTest::MainWindowTest {
protected:
    // The designed Korean interface instead of the test system's English one.
    static void koreanInterface()
    {
        // Writes the language choice into the settings file, so it takes effect only for windows
        // made after this call.
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("korean")}});
    }

    TMarlune &make()
    {
        // Assigning to the fixture's pointer destroys any earlier window, so references returned
        // by an earlier make() dangle.
        window = std::make_unique<TMarlune>(context);
        window->resize(700, 500);
        return *window;
    }

    // A text file of the given bytes in a fresh folder.
    static QString writeText(const QByteArray &bytes, const char *name = "doc.txt")
    {
        // Each call asks for a fresh folder, so reusing the default file name does not overwrite
        // an earlier test file.
        const QString path =
            TestEnv::freshDir(QStringLiteral("status")) + QLatin1Char('/') + QLatin1String(name);
        TestEnv::writeBytes(path, bytes);
        return path;
    }

    // Numbered lines "line 1" ... "line n" between CR LF, in UTF-8 with a byte-order mark.
    static QByteArray numberedLines(int n)
    {
        // The mark lets ttAuto detect UTF-8, which the encoding button then names "Utf8".
        QByteArray bytes("\xEF\xBB\xBF");
        for (int i = 1; i <= n; ++i)
            bytes += (i > 1 ? "\r\nline " : "line ") + QByteArray::number(i);
        return bytes;
    }

    TMuStatusBar &bar() { return *window->StatusBar; }
};

TEST_F(StatusBarTest, WithoutADocumentTheBarShowsZerosKsAndNoSize)
{
    koreanInterface();
    TMarlune &w = make();
    ASSERT_FALSE(context.Option().Translate);
    ASSERT_NE(w.StatusBar, nullptr);
    // The bar's widgets are children of the window under these object names, so a lookup by name
    // finds the same objects the bar holds.
    EXPECT_EQ(w.findChild<QToolButton *>(QStringLiteral("btnStatus_Encode")), bar().btnStatus_Encode);
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblStatusBar_Grip")), bar().lblStatusBar_Grip);
    EXPECT_EQ(w.findChild<QTimer *>(QStringLiteral("tmMsg")), bar().tmMsg);
    // No notice has been shown yet, so the message timer is idle.
    EXPECT_FALSE(bar().tmMsg->isActive());
    EXPECT_TRUE(bar().lblStatusBar_Grip->isVisibleTo(w.pnlStatusBar)) << "the sizing grip";

    // The window shows the empty state from the start.
    EXPECT_EQ(bar().btnStatus_LineInfo->text(), QStringLiteral("0/0 줄"));
    EXPECT_EQ(bar().btnStatus_PageInfo->text(), QStringLiteral("0/0 쪽"));
    EXPECT_EQ(bar().btnStatus_Encode->text(), QStringLiteral("KS"));
    EXPECT_EQ(bar().btnStatus_FileSize->text(), QStringLiteral("0 바이트"));
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("漢字"));
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("あ"));

    // The default view's document is not a document tab.
    ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(writeText(numberedLines(5))), ttAuto, -888, -1));
    // MuViewDefInfo is the notification the view would send; for this view the bar keeps its zeros
    // and zero size even with five lines loaded.
    w.MuViewDefInfo(&w);
    EXPECT_EQ(bar().btnStatus_LineInfo->text(), QStringLiteral("0/0 줄"));
    EXPECT_EQ(bar().btnStatus_FileSize->text(), QStringLiteral("0 바이트"));
}

TEST_F(StatusBarTest, LoadedViewShowsLinePagePercentEncodingAndSize)
{
    TMarlune &w = make();
    w.show();
    TMuViewText *view = w.State().ViewDef();
    const int lines = 400;
    const QByteArray bytes = numberedLines(lines);
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(writeText(bytes)), ttAuto, -888, -1));
    ASSERT_EQ(view->GetLineCount(), lines);
    // Rows per page must lie between 1 and the line count, so that row 2*rows exists and the last
    // page lies beyond it.
    const int rows = view->GetPageRows();
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, lines);

    view->SetRow(2 * rows);
    ASSERT_EQ(view->Row(), 2 * rows);
    bar().Refresh(view, false, false);
    const int pages = view->GetPageMax();
    // The percentage counts up to the last row in view.
    const QString percent = QString::asprintf(" (%.1f%%)", double(3 * rows) * 100.0 / lines);
    EXPECT_EQ(bar().btnStatus_LineInfo->text(),
              QStringLiteral("%1/%2 줄").arg(2 * rows + 1).arg(lines) + percent);
    EXPECT_EQ(bar().btnStatus_PageInfo->text(), QStringLiteral("3/%1 쪽").arg(pages) + percent);
    EXPECT_EQ(bar().btnStatus_Encode->text(), QStringLiteral("Utf8"));
    // The size counts every byte, mark and CR LF included, with English digit grouping.
    EXPECT_EQ(bar().btnStatus_FileSize->text(), QLocale(QLocale::English).toString(bytes.size()) + " 바이트");

    // In split screen the percentage counts the rows of both pages.
    view->SetSplitScreen(true);
    ASSERT_TRUE(view->GetSplitScreen());
    view->SetRow(0);
    bar().Refresh(view, false, false);
    // Split screen shows two pages at once, so twice the page rows are in view from row 0.
    const int splitRows = 2 * view->GetPageRows();
    ASSERT_LT(splitRows, lines);
    EXPECT_TRUE(bar().btnStatus_LineInfo->text().endsWith(
        QString::asprintf(" (%.1f%%)", double(splitRows) * 100.0 / lines)))
        << bar().btnStatus_LineInfo->text().toStdString();

    // Once the end is in view it reads 100.
    view->SetSplitScreen(false);
    // Asking for the row at the line count brings the last line into view, so the page caption
    // reads pages/pages.
    view->SetRow(lines);
    bar().Refresh(view, false, false);
    EXPECT_TRUE(bar().btnStatus_LineInfo->text().endsWith(QStringLiteral(" (100%)")))
        << bar().btnStatus_LineInfo->text().toStdString();
    EXPECT_TRUE(bar().btnStatus_PageInfo->text().startsWith(QStringLiteral("%1/%1 쪽").arg(pages)))
        << bar().btnStatus_PageInfo->text().toStdString();
}

TEST_F(StatusBarTest, EncodingButtonNamesTheDetectedEncoding)
{
    TMarlune &w = make();
    const QString hangul = QStringLiteral("한글 문서\r\n");
    const struct {
        QByteArray bytes;
        const char *name;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + hangul.toUtf8(), "Utf8"},
        {QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char *>(hangul.utf16()), hangul.size() * 2),
         "Unicode"},
        {QByteArray("\xC7\xD1\xB1\xDB \xB9\xAE\xBC\xAD\r\n"), "KS"},
    };
    for (const auto &c : cases) {
        // Each case writes a new file and reloads the same default view, letting ttAuto detect its
        // encoding.
        ASSERT_TRUE(w.State().ViewDef()->LoadFromFile(TDocAddress::parse(writeText(c.bytes)), ttAuto, -888, -1)) << c.name;
        bar().Refresh(w.State().ViewDef(), false, false);
        EXPECT_EQ(bar().btnStatus_Encode->text(), QLatin1String(c.name)) << c.name;
    }
    // A document decoded again in another encoding names that one.
    w.State().ViewDef()->SetEncodeType(ttJis);
    bar().Refresh(w.State().ViewDef(), false, false);
    EXPECT_EQ(bar().btnStatus_Encode->text(), QStringLiteral("S-JIS"));
    // The expected table is indexed by the enum value itself, so it relies on ttKeep being 0 and
    // on the enum's order; the first two values and the value one past ttMix give an empty name.
    for (int type = ttKeep; type <= ttMix + 1; ++type) {
        const QString expected[] = {QString(),
                                    QString(),
                                    QStringLiteral("KS"),
                                    QStringLiteral("KSSM"),
                                    QStringLiteral("Ascii"),
                                    QStringLiteral("S-JIS"),
                                    QStringLiteral("EUC-JP"),
                                    QStringLiteral("Utf8"),
                                    QStringLiteral("Unicode"),
                                    QStringLiteral("Unicode(BE)"),
                                    QStringLiteral("Mix"),
                                    QString()};
        EXPECT_EQ(StatusBar_EncodeName(TMuEncodeType(type)), expected[type]) << type;
    }
}

TEST_F(StatusBarTest, FileSizeCyclesThroughBytesKilobytesAndMegabytes)
{
    TMarlune &w = make();
    const QByteArray bytes(1536, 'a');
    ASSERT_TRUE(openAndWait(w, writeText(bytes)));
    EXPECT_EQ(bar().FileSizeMode(), 0);
    EXPECT_EQ(bar().btnStatus_FileSize->text(), QStringLiteral("1,536 바이트"));
    // Each click advances the mode 0, 1, 2, then back to 0: 1536 bytes is 1536/1024 = 1.50 KB, and
    // 1536/1048576 ≈ 0.0015, which shows as 0.00 MB.
    const char *expected[] = {"1.50 KB", "0.00 MB", "1,536 바이트", "1.50 KB"};
    for (int i = 0; i < 4; ++i) {
        bar().btnStatus_FileSize->click();
        EXPECT_EQ(bar().btnStatus_FileSize->text(), QString::fromUtf8(expected[i])) << i;
        // After click i the mode is (i+1) % 3, and it is written into the options at once.
        EXPECT_EQ(context.Option().ShowStatusBarFileSize, (i + 1) % 3) << "the mode is kept in the settings";
    }

    // Byte mode groups digits with commas and takes 64-bit sizes such as 5 GiB; 5242880 is
    // 5×1024×1024, hence 5120.00 KB or 5.00 MB; an unknown mode such as 7 falls back to bytes.
    const struct {
        int64_t size;
        int mode;
        const char *text;
    } sizes[] = {
        {0, 0, "0 바이트"},
        {999, 0, "999 바이트"},
        {1234567, 0, "1,234,567 바이트"},
        {5LL * 1024 * 1024 * 1024, 0, "5,368,709,120 바이트"},
        {5242880, 1, "5120.00 KB"},
        {5242880, 2, "5.00 MB"},
        {1536, 7, "1,536 바이트"},
    };
    for (const auto &s : sizes)
        EXPECT_EQ(StatusBar_FileSizeText(s.size, s.mode), QString::fromUtf8(s.text))
            << s.size << " " << s.mode;
}

TEST_F(StatusBarTest, SettingsChooseTheSizeModeAndThePageButton)
{
    context.Settings().Set(&TMuOption::ShowStatusBarFileSize, 2);
    context.Settings().Set(&TMuOption::ShowStatusBarPageInfo, true);
    TMarlune &w = make();
    // Values set in memory before make() are replaced when the window loads its settings file,
    // which has none of them, so the size mode is 0 and the page option is off.
    EXPECT_EQ(bar().FileSizeMode(), 0) << "loading the settings reads the file, which has none";

    context.Settings().Set(&TMuOption::ShowStatusBarFileSize, 2);
    // ApplyOptions rereads the size mode and rewrites the caption; with no document the size is 0,
    // so mode 2 reads 0.00 MB.
    bar().ApplyOptions();
    EXPECT_EQ(bar().FileSizeMode(), 2);
    EXPECT_EQ(bar().btnStatus_FileSize->text(), QStringLiteral("0.00 MB"));
    // The page option set before make() was lost as well, so the line button shows; the line and
    // page buttons are shown one at a time.
    EXPECT_FALSE(bar().btnStatus_PageInfo->isVisibleTo(w.pnlStatusBar));
    EXPECT_TRUE(bar().btnStatus_LineInfo->isVisibleTo(w.pnlStatusBar));
    context.Settings().Set(&TMuOption::ShowStatusBarPageInfo, true);
    // UpdatePageInfoButton reads the page option and swaps which of the two buttons is visible.
    bar().UpdatePageInfoButton();
    EXPECT_TRUE(bar().btnStatus_PageInfo->isVisibleTo(w.pnlStatusBar));
    EXPECT_FALSE(bar().btnStatus_LineInfo->isVisibleTo(w.pnlStatusBar));
}

TEST_F(StatusBarTest, ButtonWidthsAreMultiplesOfEightAndKeepTheirMinimum)
{
    make();
    const struct {
        int text;
        int minimum;
        int width;
    } cases[] = {{0, 0, 16}, {6, 0, 16}, {7, 0, 24}, {100, 0, 112}, {10, 80, 80}, {100, 80, 112}};
    for (const auto &c : cases)
        EXPECT_EQ(StatusBar_ButtonWidth(c.text, 4, c.minimum), c.width) << c.text << " " << c.minimum;

    // SetStatusButton sizes the button through StatusBar_ButtonWidth, so even a long encoding name
    // lands on a multiple of eight.
    bar().SetStatusButton(bar().btnStatus_Encode, QStringLiteral("Unicode(BE)"));
    EXPECT_EQ(bar().btnStatus_Encode->width() % 8, 0);
    EXPECT_GE(bar().btnStatus_Encode->width(), 80);
    const QString wide(40, QLatin1Char('W'));
    bar().SetStatusButton(bar().btnStatus_LineInfo, wide);
    // The width is measured with the grip label's font, padding 4 and the line button's minimum of
    // 120, which forty W's exceed.
    const int textWidth = QFontMetrics(bar().lblStatusBar_Grip->font()).horizontalAdvance(wide);
    EXPECT_EQ(bar().btnStatus_LineInfo->width(), StatusBar_ButtonWidth(textWidth, 4, 120));
    EXPECT_GT(bar().btnStatus_LineInfo->width(), 120);
}

TEST(StatusBarPercentTest, CountsRowsUpToTheEndOfThePageAndReads100OnlyAtTheEnd)
{
    const struct {
        int row, rows, count;
        const char *text;
    } cases[] = {
        {1, 30, 1000, " (3.0%)"},
        {991, 10, 1000, " (100%)"},
        {990, 10, 1000, " (99.9%)"},
        {1000, 30, 40, " (100%)"},
        {1, 30, 0, ""},
        {1, 0, 1000, " (0.1%)"},
        {2000, 1, 2000, " (100%)"},
        {1999, 1, 2000, " (99.9%)"},
        {1, 40, 40, " (100%)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusBar_PercentText(c.row, c.rows, c.count), QLatin1String(c.text))
            << c.row << " " << c.rows << " " << c.count;
}

// Ctrl+End in a short text shows its end: the bar reads 100, where it once read the top
// row's share of the text.
TEST_F(StatusBarTest, TheEndOfADocumentReads100InTheWindow)
{
    koreanInterface();
    TMarlune &w = showWindow();
    w.resize(700, 500);
    // openAndWait goes through the window's own open path, so the document sits in a tab and the
    // bar follows it.
    ASSERT_TRUE(openAndWait(w, writeText(numberedLines(40))));
    TMuViewText *view = w.State().CurView();
    const int rows = view->GetPageRows();
    ASSERT_LT(rows, view->GetLineCount()) << "the text is longer than a page";
    view->setFocus();
    // Ctrl+End goes to the last line; the bar updates through the window's notifications, so the
    // checks poll instead of reading at once.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(AppTest::waitFor([&] { return view->Row() > 0; }));
    EXPECT_TRUE(AppTest::waitFor([&] {
        return bar().btnStatus_LineInfo->text().endsWith(QStringLiteral(" (100%)"));
    })) << bar().btnStatus_LineInfo->text().toStdString();

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // Back at the top, the share is one page of rows over the line count.
    const QString top = QString::asprintf(" (%.1f%%)", double(rows) * 100.0 / view->GetLineCount());
    EXPECT_TRUE(AppTest::waitFor([&] { return bar().btnStatus_LineInfo->text().endsWith(top); }))
        << bar().btnStatus_LineInfo->text().toStdString() << " / " << top.toStdString();
}

TEST_F(StatusBarTest, ReadingModeTogglesSwitchTheCurrentViewAndTheirButtons)
{
    koreanInterface();
    TMarlune &w = make();
    EXPECT_EQ(w.actChangeHanja->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(w.actChangeJapan->shortcut(), QKeySequence(Qt::Key_F6));
    TMuViewText *view = w.State().CurView();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->GetHanjaMode());
    ASSERT_FALSE(view->GetJapanMode());

    // Triggering the action checks it, sets the current view's mode and flips that button's
    // caption; the other mode is untouched.
    w.actChangeHanja->trigger();
    EXPECT_TRUE(w.actChangeHanja->isChecked());
    EXPECT_TRUE(view->GetHanjaMode());
    EXPECT_FALSE(view->GetJapanMode());
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("한글"));
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("あ"));

    w.actChangeJapan->trigger();
    EXPECT_TRUE(view->GetJapanMode());
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("일"));

    w.actChangeHanja->trigger();
    EXPECT_FALSE(view->GetHanjaMode());
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("漢字"));

    // The English interface names the modes from its language file: the kana button
    // reads "Kana", never the slur the old caption was.
    w.BuildLanguageMenu();
    QAction *english = nullptr;
    for (QAction *item : w.mnuLang->actions()) {
        if (item->text() == QStringLiteral("English"))
            english = item;
    }
    ASSERT_NE(english, nullptr);
    w.actLangKorExecute(english);
    ASSERT_TRUE(context.Option().Translate);
    // Japan mode is still on from the earlier trigger and reads "Kor"; Hanja is off and reads
    // "Hanja".
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("Hanja"));
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("Kor"));
    w.actChangeHanja->trigger();
    w.actChangeJapan->trigger();
    // Hanja, now on, reads "Han"; Japan, now off, reads "Kana".
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("Han"));
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("Kana"));
}

TEST_F(StatusBarTest, ClickingTheReadingModeButtonsTogglesThemAsF7AndF6Do)
{
    koreanInterface();
    TMarlune &w = make();
    TMuViewText *view = w.State().CurView();
    ASSERT_NE(view, nullptr);
    const struct {
        QToolButton *button;
        QAction *action;
        bool (TMuViewText::*mode)() const;
        const char *on;
        const char *off;
    } buttons[] = {
        {bar().btnStatus_Hanja, w.actChangeHanja, &TMuViewText::GetHanjaMode, "한글", "漢字"},
        {bar().btnStatus_Japan, w.actChangeJapan, &TMuViewText::GetJapanMode, "일", "あ"},
    };
    for (const auto &b : buttons) {
        for (const bool on : {true, false}) {
            // Two clicks per button, on then off, check that the action, the view's mode and the
            // caption move together.
            QTest::mouseClick(b.button, Qt::LeftButton);
            EXPECT_EQ(b.action->isChecked(), on) << b.on;
            EXPECT_EQ((view->*b.mode)(), on) << b.on;
            EXPECT_EQ(b.button->text(), QString::fromUtf8(on ? b.on : b.off));
        }
    }
}

TEST_F(StatusBarTest, ReadingModesSurviveARestartThroughTheSettings)
{
    koreanInterface();
    {
        TMarlune &w = make();
        w.actChangeJapan->trigger();
        // SaveOptions writes the checked modes to the settings; the reset destroys the first
        // window before the second one reads them.
        ASSERT_TRUE(w.SaveOptions());
        window.reset();
    }
    // program is built anew, so the second window starts only from what was saved.
    program.emplace();
    TMarlune &w = make();
    EXPECT_FALSE(w.actChangeHanja->isChecked());
    EXPECT_TRUE(w.actChangeJapan->isChecked());
    EXPECT_TRUE(w.State().CurView()->GetJapanMode());
    EXPECT_FALSE(w.State().CurView()->GetHanjaMode());
    EXPECT_EQ(bar().btnStatus_Japan->text(), QStringLiteral("일"));
}

TEST_F(StatusBarTest, ATranslatedInterfaceNamesLinesAndPagesFromTheLanguageFile)
{
    // The language file is written before make() so the window reads it; only these four keys are
    // given, and the checked words, caption and hint come from them.
    TestEnv::writeBytes(
        ProgramFolder::subFolder(QStringLiteral("lang")) + QStringLiteral("English.lng"),
        "\xEF\xBB\xBFMsg.mlLine=line\nMsg.mlPage=page\nbtnStatus_Hanja.Hint=Read Hanja in Hangul\n"
        "String.StatusBarHanja=Hanja\n");
    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("English")}});
    make();
    EXPECT_TRUE(context.Option().Translate);
    EXPECT_EQ(bar().btnStatus_LineInfo->text(), QStringLiteral("0/0 line"));
    EXPECT_EQ(bar().btnStatus_PageInfo->text(), QStringLiteral("0/0 page"));
    EXPECT_EQ(bar().btnStatus_Hanja->text(), QStringLiteral("Hanja"));
    EXPECT_EQ(bar().btnStatus_Hanja->toolTip(), QStringLiteral("Read Hanja in Hangul"));
}

TEST_F(StatusBarTest, MessagePanelShowsCentredAndANewNoticeReplacesTheOld)
{
    TMarlune &w = make();
    w.show();
    QWidget *panel = w.pnlMsg;
    // The panel has its usual size of 425 by 53 and stays hidden until a notice arrives.
    EXPECT_EQ(panel->size(), QSize(425, 53));
    EXPECT_FALSE(panel->isVisible());

    w.ShowMessagePanel(QStringLiteral("첫 알림"), 1000);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(bar().lblMsg->text(), QStringLiteral("첫 알림"));
    const QWidget *parent = panel->parentWidget();
    // Centred in its parent, each half rounded down by integer division.
    EXPECT_EQ(panel->pos(), QPoint((parent->width() - 425) / 2, (parent->height() - 53) / 2));
    EXPECT_TRUE(bar().tmMsg->isActive());
    EXPECT_EQ(bar().tmMsg->interval(), 1000);

    // The second notice replaces the first and runs its own full time.
    w.ShowMessagePanel(QStringLiteral("둘째 알림"), 60000);
    EXPECT_EQ(bar().lblMsg->text(), QStringLiteral("둘째 알림"));
    EXPECT_EQ(bar().tmMsg->interval(), 60000);
    // A remaining time above 50000 shows the timer restarted with the full new interval.
    EXPECT_GT(bar().tmMsg->remainingTime(), 50000);

    // A click on the panel hides it and stops the timer.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Press and release are sent straight to the label, so no real pointer is needed.
    QApplication::sendEvent(bar().lblMsg, &press);
    QApplication::sendEvent(bar().lblMsg, &release);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(bar().tmMsg->isActive());

    // The timer hides a notice once its time is up.
    w.ShowMessagePanel(QStringLiteral("짧은 알림"), 1);
    EXPECT_TRUE(AppTest::waitFor([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(bar().tmMsg->isActive());
}

// A notice longer than the panel's usual width widens it, up to the width of what it lies
// over; beyond that its lines wrap and the panel grows taller. It is read whole and stays
// centred.
TEST_F(StatusBarTest, MessagePanelFitsItsNoticeUpToTheWindowsWidth)
{
    TMarlune &w = make();
    w.show();
    QWidget *panel = w.pnlMsg;
    QLabel *label = bar().lblMsg;
    const QString longNotice = QStringLiteral(
        "나머지 글을 읽는 중입니다. 다 읽으면 이어서 합니다. (Esc: 이 명령 취소, 다시 Esc: 읽기 중지)");
    const struct {
        int windowWidth;
        QString text;
        bool wraps;
    } cases[] = {
        {900, QStringLiteral("짧은 알림"), false},
        {1400, longNotice, false},
        {560, longNotice, true},
        {300, longNotice + longNotice, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowWidth);
        w.resize(c.windowWidth, 500);
        // Letting the resize settle first gives the parent its new width before the panel measures
        // against it.
        QApplication::processEvents();
        const QWidget *parent = panel->parentWidget();
        w.ShowMessagePanel(c.text, 60000);
        // The label's content rectangle less its margin on each side is the room the text has.
        const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                              -label->margin(), -label->margin());
        // Wrapping starts only when the text cannot fit on one line: at 1400 the long notice fits,
        // at 560 it wraps.
        EXPECT_EQ(label->wordWrap(), c.wraps);
        if (c.wraps)
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        else
            EXPECT_GE(contents.width(), label->fontMetrics().horizontalAdvance(c.text));
        // The usual size at least, where the window has room for it, and never past its edges.
        EXPECT_GE(panel->width(), std::min(425, parent->width() - 2 * 12));
        EXPECT_GE(panel->height(), 53);
        // The panel is never wider than its parent, unless the parent is narrower than the usual
        // 425; 12 is the gap kept on each side.
        EXPECT_LE(panel->width(), std::max(425, parent->width()));
        // Centred, but pinned at x = 0 when the panel is as wide as the parent.
        EXPECT_EQ(panel->x(), std::max(0, (parent->width() - panel->width()) / 2));
    }
}

TEST_F(StatusBarTest, LinksOpenOnlyWebAndMailAddresses)
{
    // Web addresses are trimmed and their scheme and host lowercased; a bare host or a host with a
    // port gains the web scheme; a bare mail address gains the mail scheme; other schemes, file
    // paths, a mail scheme without "@", a bare address with a query, embedded line breaks and
    // empty text are all refused.
    const struct {
        const char *address;
        const char *opened; // nullptr: refused
    } cases[] = {
        {"http://example.com/a?b=1", "http://example.com/a?b=1"},
        {"https://example.com/", "https://example.com/"},
        {"HTTPS://Example.com/x", "https://example.com/x"},
        {"  https://example.com/x  ", "https://example.com/x"},
        {"www.example.com/page.html", "http://www.example.com/page.html"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"someone@example.com", "mailto:someone@example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"MAILTO:someone@example.com?subject=Hi", "MAILTO:someone@example.com?subject=Hi"},
        // A link with a scheme stays as it is, "@" or not: no mail to "http://...".
        {"http://user@example.com/", "http://user@example.com/"},
        {"ftp://example.com/file", nullptr},
        {"file:///etc/passwd", nullptr},
        {"file:/etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"javascript:a@b", nullptr},
        {"smb://server/share", nullptr},
        {"/etc/passwd", nullptr},
        {"./run.sh", nullptr},
        {"~/notes.txt", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"http:///etc/passwd", nullptr},
        {"mailto:nobody", nullptr},
        {"someone@example.com?attach=/home/me/.ssh/id_rsa", nullptr},
        {"http://example.com/\nfile:///etc/passwd", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    QList<QUrl> opened;
    // The opener records each address instead of opening it and reports success.
    const TUrlOpener opener = [&](const QUrl &url) {
        opened.append(url);
        return true;
    };
    TMarlune &w = make();
    w.SetUrlOpener(opener);
    for (const auto &c : cases) {
        opened.clear();
        // MuViewDefUrlExecute passes the address through the installed opener; a refused address
        // must never reach it.
        w.MuViewDefUrlExecute(w.State().ViewDef(), QString::fromUtf8(c.address));
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1) << c.address;
            EXPECT_EQ(opened.first(), QUrl(QString::fromUtf8(c.opened))) << c.address;
            // Url_Execute returns true only when the address resolves and the opener succeeds.
            EXPECT_TRUE(Url_Execute(QString::fromUtf8(c.address), opener)) << c.address;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.address;
            // A refused address resolves to an invalid QUrl.
            EXPECT_FALSE(Url_Resolve(QString::fromUtf8(c.address)).isValid()) << c.address;
            EXPECT_FALSE(Url_Execute(QString::fromUtf8(c.address), opener)) << c.address;
        }
    }
    // A failure of the desktop is passed on.
    EXPECT_FALSE(Url_Execute(QStringLiteral("https://example.com/"), [](const QUrl &) { return false; }));
}

} // namespace

namespace {

class StatusBarGeometryTest : public StatusBarTest {};

// The buttons shown, each with its place in the bar.
QList<QRect> shownButtons(TMuStatusBar &bar)
{
    QList<QRect> rects;
    for (QToolButton *button :
         {bar.btnStatus_Encode, bar.btnStatus_Hanja, bar.btnStatus_Japan, bar.btnStatus_LineInfo,
          bar.btnStatus_PageInfo, bar.btnStatus_FileSize, bar.btnStatus_AutoScroll, bar.btnStatus_Home}) {
        if (button->isVisible())
            rects << button->geometry();
    }
    return rects;
}

// Whether the shown buttons lie inside a bar of that width, none over another.
bool sideBySideWithin(const QList<QRect> &rects, int width)
{
    // right() is left + width − 1, so the last pixel of a bar of width w is w − 1; buttons that
    // merely touch do not intersect.
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].left() < 0 || rects[i].right() > width - 1)
            return false;
        for (int j = i + 1; j < rects.size(); ++j) {
            if (rects[i].intersects(rects[j]))
                return false;
        }
    }
    return true;
}

} // namespace

TEST_F(StatusBarGeometryTest, PercentFollowsAResizeAndANarrowBarDropsButtonsWithoutOverlap)
{
    koreanInterface();
    TMarlune &w = make();
    const QString path = writeText(numberedLines(400));
    w.show();
    // kRowTop opens the document at its first row.
    ASSERT_TRUE(w.Open(TOpenRequest::of(path, ttAuto, TDocTabs::kRowTop)));
    TMuViewText *view = w.State().CurView();
    view->SetRow(100);
    w.MuViewDefInfo(&w);
    const QString before = bar().btnStatus_LineInfo->text();
    // The word for lines comes from whichever language table an earlier test left.
    const QString place = QStringLiteral("101/400 ") + Lang_GetMsg(mlLine);
    ASSERT_TRUE(before.startsWith(place + QStringLiteral(" ("))) << before.toStdString();

    // Taller: more rows on the page, a higher percentage at once.
    const int rows = view->GetPageRows();
    // A taller window fits more rows, and the percentage changes without the row moving.
    w.resize(700, 900);
    ASSERT_TRUE(AppTest::waitFor([&] { return view->GetPageRows() > rows; }));
    // Built with the same StatusBar_PercentText and Row()+1 that the bar uses.
    const QString expected =
        place + StatusBar_PercentText(view->Row() + 1, view->GetPageRows(), view->GetLineCount());
    EXPECT_TRUE(AppTest::waitFor([&] { return bar().btnStatus_LineInfo->text() == expected; }))
        << bar().btnStatus_LineInfo->text().toStdString() << " / " << expected.toStdString();
    EXPECT_NE(expected, before);

    // 300 by 200: what shows fits the bar, side by side; the reading place stays.
    w.resize(300, 200);
    // The buttons are fitted once the view has laid out its pages, and placed by the
    // bar's layout after that: the checks below wait for both.
    AppTest::waitFor([&] {
        const QList<QRect> shown = shownButtons(bar());
        return w.width() == 300 && w.pnlStatusBar->width() <= 300 && bar().btnStatus_LineInfo->isVisible() &&
               shown.size() < 7 && sideBySideWithin(shown, w.pnlStatusBar->width());
    });
    EXPECT_EQ(w.width(), 300);
    EXPECT_TRUE(bar().btnStatus_LineInfo->isVisible());
    const QList<QRect> rects = shownButtons(bar());
    ASSERT_FALSE(rects.isEmpty());
    for (int i = 0; i < rects.size(); ++i) {
        EXPECT_GE(rects[i].left(), 0);
        EXPECT_LE(rects[i].right(), w.pnlStatusBar->width() - 1) << i;
        for (int j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
    }
    // The line and page buttons show one at a time, so at most seven of the eight appear; fewer
    // means at least one gave way.
    EXPECT_LT(rects.size(), 7) << "lower-priority buttons give way";

    // Wide again: every button is back.
    w.resize(1000, 500);
    // Seven is the full set with the hidden one of line and page left out.
    EXPECT_TRUE(AppTest::waitFor([&] { return shownButtons(bar()).size() == 7; }));
}
