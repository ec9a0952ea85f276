// Scrolling and auto scroll of the text view, through its members; the auto-scroll
// timer runs on a clock that the test moves.

#include "view/MuViewText.h"

#include "core/MuutilHtml.h"
#include "tests/view/ViewTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A clock that stands still until the test moves it.
class FakeClock final : public TMuTimerClock {
public:
    // Time changes only through advance, so the auto-scroll timer never fires on its own. The
    // value is atomic so that reads and advances from different threads do not race.
    int64_t now() override { return m_now.load(); }
    void advance(int64_t ms) { m_now += ms; }

    void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadline,
              const std::function<bool()> &ready) override
    {
        // A negative deadline means waiting only for ready. advance never notifies the condition
        // variable, so the wait is cut into 1 ms slices that recheck the fake time.
        while (!ready() && !(deadline >= 0 && now() >= deadline))
            cv.wait_for(lock, 1ms);
    }

private:
    std::atomic<int64_t> m_now{0};
};

QString lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("line %1 가나다").arg(i);
    return out.join(u'\n');
}

// Ten rows of 16 pixels on a page (8 x 16 cells, margins 3).
class ScrollView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height is two 3-pixel margins plus ten 16-pixel rows, which the asserts confirm as
        // 10 page rows.
        view = ViewTest::bitmapView(400, 6 + 10 * 16);
        view->SetText(lines(100));
        ASSERT_EQ(view->GetPageRows(), 10);
        ASSERT_EQ(view->GetLineCount(), 100);
        // Counts every Drawn emission so a test can check for exactly one redraw per scroll step.
        QObject::connect(view.get(), &TMuViewText::Drawn, [this] { ++draws; });
    }

    ViewTest::Client client;
    std::unique_ptr<TMuViewText> view;
    int draws = 0;
};

TEST_F(ScrollView, SetRowGoesExactlyToTheRowAskedFor)
{
    view->SetPageLastLine(true);
    view->SetAccelRatio(10);
    // With ratio 10, one page down leaves a bonus above 1. The exact rows below show that SetRow
    // ignores both that bonus and PageLastLine.
    view->Text_PageDown(); // gives TurboScroll a bonus
    ASSERT_GT(view->GetTurboScrollBonus(), 1);
    view->SetRow(0);
    for (int target : {10, 20, 21, 20, 45, 35, 0}) {
        view->SetRow(target);
        EXPECT_EQ(view->Row(), target);
    }
    // With 100 lines at 10 per page, a larger target clamps to 100 - 10 = 90 and a negative one
    // clamps to 0.
    view->SetRow(1000);
    EXPECT_EQ(view->Row(), 90) << "the last page";
    view->SetRow(-5);
    EXPECT_EQ(view->Row(), 0);

    // The reading position comes back exactly, also one page away.
    view->SetRow(10);
    view->ViewPos_Save(7);
    view->SetRow(0);
    view->ViewPos_Restore(7);
    EXPECT_EQ(view->Row(), 10);
    // Pages count from 1, so page 3 starts at (3 - 1) * 10 = 20.
    view->SetPage(3);
    EXPECT_EQ(view->Row(), 20);
}

TEST_F(ScrollView, TurboScrollGrowsWithPageJumpsUntilReset)
{
    view->SetAccelRatio(2);
    int moved[3];
    for (int &m : moved) {
        const int before = view->Row();
        ASSERT_TRUE(view->Text_PageDown());
        m = view->Row() - before;
    }
    EXPECT_EQ(moved[0], 10);
    EXPECT_EQ(moved[1], 11);
    EXPECT_EQ(moved[2], 12);
    view->ResetTurboScroll(); // a key or button release
    const int before = view->Row();
    view->Text_PageDown();
    EXPECT_EQ(view->Row() - before, 10);

    // With TurboScroll off, five page downs land on exactly 5 * 10 = 50 while the bonus keeps
    // growing unused.
    view->TurboScroll = false;
    view->SetRow(0);
    for (int i = 0; i < 5; ++i)
        view->Text_PageDown();
    EXPECT_EQ(view->Row(), 50) << "the bonus grows but is not used";
    EXPECT_GT(view->GetTurboScrollBonus(), 0);
}

TEST_F(ScrollView, PageStepsAndTheirEnds)
{
    view->TurboScroll = false;
    // At row 0 both upward steps report no move by returning false. Half of a 10-row page is 5.
    EXPECT_FALSE(view->Text_PageUp());
    EXPECT_FALSE(view->Text_HalfPageUp());
    EXPECT_TRUE(view->Text_HalfPageDown());
    EXPECT_EQ(view->Row(), 5);
    EXPECT_TRUE(view->Text_HalfPageUp());
    EXPECT_EQ(view->Row(), 0);

    // With PageLastLine, a page down moves 10 - 1 = 9 rows, so the old bottom row becomes the new
    // top.
    view->SetPageLastLine(true);
    EXPECT_TRUE(view->Text_PageDown());
    EXPECT_EQ(view->Row(), 9) << "the last row of the page stays on screen";
    EXPECT_TRUE(view->Text_PageUp());
    EXPECT_EQ(view->Row(), 0);
    view->SetPageLastLine(false);

    // Row 90 is the last page top, so every downward step after it returns false.
    EXPECT_TRUE(view->VScrollBarScroll(scBottom, 0));
    EXPECT_EQ(view->Row(), 90);
    EXPECT_FALSE(view->Text_PageDown());
    EXPECT_FALSE(view->Text_HalfPageDown());
    EXPECT_FALSE(view->VScrollBarScroll(scLineDown, 0));
    EXPECT_TRUE(view->VScrollBarScroll(scTop, 0));
    EXPECT_EQ(view->Row(), 0);

    draws = 0;
    EXPECT_TRUE(view->VScrollBarScroll(scLineDown, 0));
    EXPECT_EQ(view->Row(), 1);
    EXPECT_EQ(draws, 1);
}

TEST_F(ScrollView, SplitScreenPagesTwoPages)
{
    // Doubling the width lets the split take effect while the row height stays the same.
    view->resize(800, 6 + 10 * 16);
    view->SetSplitScreen(true);
    ASSERT_TRUE(view->layout().splitInEffect());
    const int r = view->GetPageRows();
    view->TurboScroll = false;
    EXPECT_TRUE(view->Text_PageDown());
    // In split mode a page step moves both pages, 2 * r rows, and a half-page step moves one whole
    // page, which reaches 3 * r.
    EXPECT_EQ(view->Row(), 2 * r);
    EXPECT_TRUE(view->Text_HalfPageDown());
    EXPECT_EQ(view->Row(), 3 * r);
    EXPECT_TRUE(view->VScrollBarScroll(scBottom, 0));
    // The bottom leaves two pages of rows on screen, so even a single-row scroll then fails.
    EXPECT_EQ(view->Row(), view->GetLineCount() - 2 * r);
    EXPECT_FALSE(view->Text_ScrollDown());
}

TEST_F(ScrollView, ScrollBarMessages)
{
    // scThumbPosition is ignored, while scThumbTrack sets the row directly, clamped at 90.
    view->WMVScroll(scThumbPosition, 50);
    EXPECT_EQ(view->Row(), 0) << "letting go of the thumb does nothing";
    view->WMVScroll(scThumbTrack, 50);
    EXPECT_EQ(view->Row(), 50);
    view->WMVScroll(scThumbTrack, 5000);
    EXPECT_EQ(view->Row(), 90);

    view->SetShowScrollBar(true);
    QScrollBar *bar = view->verticalScrollBar();
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The bar's maximum is the last page top, 90. Its value follows the row, which the clamp above
    // left at 90. A page step back then moves both the row and the bar to 80.
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->value(), 90);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view->Row(), 80);
    EXPECT_EQ(bar->value(), 80);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->Row(), 0);
    view->SetShowScrollBar(false);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ScrollView, HorizontalScrolling)
{
    // The 200-column line makes the page 200 columns wide.
    view->SetText(QString(200, u'x') + QStringLiteral("\nshort"));
    const int visible = view->layout().visibleCols();
    ASSERT_EQ(view->GetPageCols(), 200);
    EXPECT_FALSE(view->Text_ScrollLeft());
    draws = 0;
    EXPECT_TRUE(view->Text_ScrollRight());
    EXPECT_EQ(view->Col(), 1);
    EXPECT_EQ(draws, 1);
    // From column 1 a page step moves 8 columns, to 9. The bottom is the page width minus the
    // visible columns.
    EXPECT_TRUE(view->HScrollBarScroll(scPageDown, 0));
    EXPECT_EQ(view->Col(), 9);
    EXPECT_TRUE(view->HScrollBarScroll(scBottom, 0));
    EXPECT_EQ(view->Col(), 200 - visible);
    EXPECT_FALSE(view->HScrollBarScroll(9, 0));
    view->SetCol(4);
    EXPECT_EQ(view->Col(), 4);

    // Locked at column 0 while wrapping at the window width.
    view->SetWordWrap(true);
    EXPECT_EQ(view->Col(), 0);
    view->SetCol(5);
    EXPECT_EQ(view->Col(), 0);
    EXPECT_FALSE(view->Text_ScrollRight());
}

// A one-row scroll moves the rendered rows; the result must equal a full render.
TEST(ScrollViewBuffer, OneRowScrollsMatchAFullRender)
{
    MuUtils::MuLib_clearRubyData();
    TMuViewText view;
    view.SetBorderStyle(TMuViewText::bsNone);
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(15);
    view.setFont(font);
    view.resize(300, 200);
    view.SetLineSpace(20);
    QStringList text;
    for (int i = 0; i < 60; ++i)
        text << QStringLiteral("%1 本《ほん》を読む 한글 %1").arg(i);
    view.SetText(text.join(u'\n'));
    ASSERT_TRUE(view.isRuby());
    // The compared area covers the top margin plus two bands more than the page rows, where a band
    // is the row height plus the row gap.
    const int band = view.layout().rowHeight() + view.layout().rowGap();
    const QRect page(0, 0, view.textBuffer().width(), view.GetMarginTop() + (view.GetPageRows() + 2) * band);

    for (bool down : {true, true, true, false, false}) {
        ASSERT_TRUE(down ? view.Text_ScrollDown() : view.Text_ScrollUp());
        // Both copies are taken before DrawTextA and Paint, because those calls redraw into the
        // same buffers the copies are compared with.
        const QImage moved = view.textBuffer().copy(page);
        const QImage composite = view.compositeBuffer().copy();
        view.DrawTextA();
        EXPECT_EQ(moved, view.textBuffer().copy(page)) << "row " << view.Row();
        view.Paint();
        EXPECT_EQ(composite, view.compositeBuffer());
    }
}

TEST_F(ScrollView, PixelAutoScrollShiftsThePageThenMovesARow)
{
    // The fake clock never moves in this test, so the timer cannot fire and each direct
    // AutoScrollTimer call is exactly one tick.
    view->SetAutoScrollClock(std::make_shared<FakeClock>());
    view->SetPageClipping(true);
    int painted = 0;
    view->SetClient(&client);
    client.paintOver = [&](TMuViewText *, QPainter *) { ++painted; };
    view->SetAutoScrollType(smPixel);
    view->SetAutoScroll(true);
    ASSERT_TRUE(view->autoScrollTimer()->Enabled());

    painted = 0;
    for (int i = 0; i < 5; ++i)
        view->AutoScrollTimer();
    EXPECT_EQ(view->GetPixelCounter(), 5);
    EXPECT_EQ(painted, 0) << "no overlay while the page stands between rows";
    const QImage &buffer = view->textBuffer();
    const QImage &composite = view->compositeBuffer();
    // After five ticks the composite equals the text buffer shifted up five pixels, and page
    // clipping has not cut anything off.
    EXPECT_EQ(composite, buffer.copy(0, 5, composite.width(), composite.height()))
        << "shifted up and not clipped";

    for (int i = 5; i < 16; ++i)
        view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 0);
    // The first 16 ticks only shift the page. The 17th moves to row 1 and resets the counter, and
    // the overlay is then painted.
    view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 1);
    EXPECT_EQ(view->GetPixelCounter(), 0);
    EXPECT_GT(painted, 0);

    // At the end the last row is brought fully into view, then auto scroll stops.
    view->SetRow(89);
    for (int i = 0; i < 17 && view->GetAutoScroll(); ++i)
        view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 90);
    for (int i = 0; i < 17 && view->GetAutoScroll(); ++i)
        view->AutoScrollTimer();
    EXPECT_FALSE(view->GetAutoScroll());
    EXPECT_EQ(view->GetPixelCounter(), 0);
}

TEST_F(ScrollView, PageAutoScrollStopsAtTheEnd)
{
    // 30 lines at 10 per page give a last page top of 20. Two ticks reach it, and the third finds
    // no move and stops auto scroll.
    view->SetText(lines(30));
    view->SetAutoScrollClock(std::make_shared<FakeClock>());
    int starts = 0, stops = 0, switches = 0;
    QObject::connect(view.get(), &TMuViewText::AutoScrollSwitched, [&] { ++switches; });
    QObject::connect(view.get(), &TMuViewText::AutoScrollStarted, [&] { ++starts; });
    QObject::connect(view.get(), &TMuViewText::AutoScrollStopped, [&] { ++stops; });
    view->SetAutoScrollType(smPage);
    view->SetAutoScroll(true);
    EXPECT_EQ(starts, 1);
    view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 10);
    view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 20);
    EXPECT_TRUE(view->GetAutoScroll());
    view->AutoScrollTimer();
    EXPECT_FALSE(view->GetAutoScroll());
    EXPECT_EQ(stops, 1);
    // The switch signal fires for both the start and the stop.
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(view->autoScrollTimer()->Enabled());
    // The timer is disabled, but the handler is still called directly to show that a late tick
    // changes nothing.
    view->AutoScrollTimer();
    EXPECT_EQ(view->Row(), 20) << "a tick of a stopped timer does nothing";
}

TEST_F(ScrollView, AutoScrollStopFollowsItsSetting)
{
    view->SetAutoScrollClock(std::make_shared<FakeClock>());
    view->SetAutoScroll(true);
    // Draw(true) stops auto scroll only while AutoScrollStop is on, and Draw(false) leaves it
    // running either way.
    view->Draw(true);
    EXPECT_TRUE(view->GetAutoScroll()) << "AutoScrollStop is off";
    view->SetAutoScrollStop(true);
    view->Draw(false);
    EXPECT_TRUE(view->GetAutoScroll());
    view->Draw(true);
    EXPECT_FALSE(view->GetAutoScroll());

    view->SetAutoScroll(true);
    view->ReDraw();
    EXPECT_FALSE(view->GetAutoScroll()) << "ReDraw always stops";
}

TEST_F(ScrollView, AutoScrollSettings)
{
    int changes = 0;
    QObject::connect(view.get(), &TMuViewText::Changed, [&] { ++changes; });
    // Setting the interval applies it without starting the timer. Repeating the same time or type
    // emits no Changed signal, so the three changes counted are time, type and priority.
    view->SetAutoScrollTime(120);
    EXPECT_EQ(view->autoScrollTimer()->GetInterval(), 120);
    EXPECT_FALSE(view->autoScrollTimer()->Enabled());
    view->SetAutoScrollTime(120);
    view->SetAutoScrollType(smLine);
    view->SetAutoScrollType(smLine);
    view->SetAutoScrollThreadPriority(QThread::HighPriority);
    EXPECT_EQ(view->autoScrollTimer()->GetThreadPriority(), QThread::HighPriority);
    EXPECT_EQ(changes, 3);
}

TEST_F(ScrollView, AutoScrollTicksArriveOnTheMainThread)
{
    auto clock = std::make_shared<FakeClock>();
    view->SetAutoScrollClock(clock);
    view->SetAutoScrollType(smLine);
    view->SetAutoScrollTime(50);
    // Set by the slot if any Drawn emission happens on a thread other than the application's main
    // thread.
    std::atomic<bool> offMainThread{false};
    // Direct: the slot runs on the thread that emits.
    QObject::connect(
        view.get(), &TMuViewText::Drawn, view.get(),
        [&] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMainThread = true;
        },
        Qt::DirectConnection);
    view->SetAutoScroll(true);
    // Each pass delivers queued events and moves the fake clock 10 ms. The 20-second real deadline
    // keeps the loop from hanging if rows never advance.
    QDeadlineTimer limit(20s);
    while (view->Row() < 5 && !limit.hasExpired()) {
        QCoreApplication::processEvents();
        clock->advance(10);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(view->Row(), 5);
    EXPECT_FALSE(offMainThread);
    view->SetAutoScroll(false);
    const int stopped = view->Row();
    // After stopping, 500 ms more of fake time plus event processing must leave the row where it
    // was.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        clock->advance(10);
    }
    EXPECT_EQ(view->Row(), stopped);
}

} // namespace
