// How much work a view does to show a document: decoding, layouts and full renders
// counted from the view's own counters, up to and through the first paint.

#include "view/MuViewText.h"

#include "core/JobPool.h"
#include "platform/AnsiCodePage.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/support/TestEnv.h"
#include "tests/view/ViewTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// A CP949 document of numbered lines that wraps at the window width.
class LoadPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("%1 한글 문서의 줄입니다 and some words to wrap at the window").arg(i);
        path = TestEnv::freshDir() + QStringLiteral("/doc.txt");
        TestEnv::writeBytes(path, AnsiCodePage::toAnsi(lines.join(QStringLiteral("\r\n"))));
        view = ViewTest::bitmapView(400, 300);
        view->SetWordWrap(true);
        view->SetWordWrapType(wrWindow);
    }

    // Shows the view and lets it paint the way the window system would.
    void paint()
    {
        if (!view->isVisible())
            view->show();
        QApplication::processEvents();
        view->grab();
        QApplication::processEvents();
    }

    QString path;
    std::unique_ptr<TMuViewText> view;
};

TEST_F(LoadPass, LoadInsideAnOuterBatchIsOnePass)
{
    view->ResetCounts();
    view->beginUpdateBuf();
    view->SetLineSpace(10); // settings copied from a template before the load
    view->SetIndent(true);
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    EXPECT_EQ(view->updateCount(), 1) << "loading keeps the outer batch open";
    view->endUpdateBuf();
    ViewTest::expectCounts(*view, {1, 1, 0}, "before the first paint");
    EXPECT_TRUE(view->GetText().startsWith(u' ')) << "the load saw the indent set before it";

    paint();
    ViewTest::expectCounts(*view, {1, 1, 1}, "after the first paint");
    paint();
    ViewTest::expectCounts(*view, {1, 1, 1}, "a paint with nothing new renders nothing");
}

// With its own frame and a system font, as the window makes it: polishing the widget
// when it is first shown must not lay the text out again.
TEST_F(LoadPass, ADefaultViewShownAfterTheLoadIsOnePass)
{
    TMuViewText plain;
    plain.resize(400, 300);
    plain.SetWordWrap(true);
    plain.SetWordWrapMode(wtAll);
    plain.ResetCounts();
    plain.beginUpdateBuf();
    ASSERT_TRUE(plain.LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    plain.endUpdateBuf();
    plain.show();
    QApplication::processEvents();
    plain.grab();
    ViewTest::expectCounts(plain, {1, 1, 1}, "after the first paint");
}

TEST_F(LoadPass, LoadWithoutABatchIsOnePass)
{
    paint(); // the empty view is on screen already
    view->ResetCounts();
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    ViewTest::expectCounts(*view, {1, 1, 0}, "before the paint");
    paint();
    ViewTest::expectCounts(*view, {1, 1, 1}, "after the paint");
}

TEST_F(LoadPass, AHiddenViewRendersNothing)
{
    view->ResetCounts();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
        view->Draw(true);
        view->SetColor(0x102030);
    }
    EXPECT_EQ(view->Counts().renders, 0);
    paint();
    EXPECT_EQ(view->Counts().renders, 1);
}

TEST_F(LoadPass, SettingsInsideABatchAreOnePass)
{
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    paint();
    view->ResetCounts();
    view->beginUpdateBuf();
    view->SetTrimLine(true);
    view->SetTabSize(8);
    view->SetLineSpace(20);
    view->SetWordWrapSize(30);
    view->SetWordWrapType(wrUser);
    view->SetFontColor(0x0000FF);
    view->endUpdateBuf();
    paint();
    ViewTest::expectCounts(*view, {1, 1, 1}, "one batch of settings");
}

TEST_F(LoadPass, FreeAndLoadKeepAnOuterBatchAndItsReadingPosition)
{
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    const int row = 30;
    const int pos = view->GetPos(row);

    view->beginUpdate();
    view->Free(false);
    EXPECT_EQ(view->updateCount(), 1);
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    view->endUpdate();
    EXPECT_EQ(view->updateCount(), 0);
    EXPECT_EQ(view->Row(), row);

    // A failed load inside a batch leaves an empty view and the batch still open.
    view->beginUpdateBuf();
    EXPECT_FALSE(view->LoadFromFile(TDocAddress::parse(path + QStringLiteral(".missing")), ttAuto, 0, -1));
    EXPECT_EQ(view->updateCount(), 1);
    view->endUpdateBuf();
    EXPECT_EQ(view->GetLineCount(), 0);
    EXPECT_EQ(view->Row(), 0);
}

TEST_F(LoadPass, OneRowScrollsShiftTheDrawnRows)
{
    ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    paint();
    view->ResetCounts();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(view->Text_ScrollDown());
    ASSERT_TRUE(view->Text_ScrollUp());
    paint();
    EXPECT_EQ(view->Counts().renders, 0) << "the rows were shifted, not rendered again";
    EXPECT_EQ(view->Row(), 2);

    // A page waiting to be rendered is not shifted: it is rendered once, for the new row.
    view->SetFontColor(0xFF0000);
    ASSERT_TRUE(view->Text_ScrollDown());
    paint();
    EXPECT_EQ(view->Counts().renders, 1);
    view->ResetCounts();
    ASSERT_TRUE(view->VScrollBarScroll(scPageDown, 0));
    paint();
    EXPECT_EQ(view->Counts().renders, 1) << "a page jump renders at the paint";
}

} // namespace

// The same load with its reading and decoding on another thread.
class AsyncLoad : public LoadPass {
protected:
    static void waitUntil(const bool &flag)
    {
        const QDeadlineTimer deadline(30000);
        while (!flag && !deadline.hasExpired()) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
    }

    // Starts the load and keeps events going until its done comes; the result.
    bool loadAsync(const QString &file, int *doneCalls = nullptr)
    {
        bool finished = false;
        bool ok = false;
        const bool started =
            view->LoadFromFileAsync(TDocAddress::parse(file), ttAuto, -888, -1, [&](TMuViewText *sender, bool r) {
                EXPECT_EQ(sender, view.get());
                finished = true;
                ok = r;
                if (doneCalls)
                    ++*doneCalls;
            });
        if (!started)
            return false;
        EXPECT_TRUE(view->IsLoading());
        waitUntil(finished);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(view->IsLoading());
        return ok;
    }
};

TEST_F(AsyncLoad, ShowsTheSameDocumentInOnePass)
{
    TMuViewText same;
    ASSERT_TRUE(same.LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
    view->ResetCounts();
    ASSERT_TRUE(loadAsync(path));
    EXPECT_EQ(view->GetText(), same.GetText());
    EXPECT_TRUE(view->GetFileName().startsWith(path)) << view->GetFileName().toStdString();
    EXPECT_EQ(view->GetEncodeType(), same.GetEncodeType());
    ViewTest::expectCounts(*view, {1, 1, 0}, "before the paint");
    paint();
    ViewTest::expectCounts(*view, {1, 1, 1}, "after the paint");
}

TEST_F(AsyncLoad, FailuresEndAtOnceAndAStopLeavesTheViewEmpty)
{
    // A file that is not there fails as the load on this thread does.
    EXPECT_FALSE(loadAsync(TestEnv::freshDir() + QStringLiteral("/missing.txt")));
    EXPECT_EQ(view->GetTextSize(), 0);
    EXPECT_FALSE(view->LoadCancelled());

    // Cancelled before the worker could finish: done says no, and nothing is shown.
    bool ok = true;
    bool finished = false;
    ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(path), ttAuto, -888, -1, [&](TMuViewText *, bool r) {
        ok = r;
        finished = true;
    }));
    view->CancelLoad();
    waitUntil(finished);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(view->LoadCancelled());
    EXPECT_EQ(view->GetTextSize(), 0);
    EXPECT_TRUE(view->LoadError().isEmpty());

    // A later load ends the one running as cancelled, at once; each done comes once.
    int firstDone = 0;
    bool firstOk = true;
    ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(path), ttAuto, -888, -1, [&](TMuViewText *, bool r) {
        ++firstDone;
        firstOk = r;
    }));
    int secondDone = 0;
    EXPECT_TRUE(loadAsync(path, &secondDone));
    QApplication::processEvents();
    EXPECT_EQ(firstDone, 1);
    EXPECT_FALSE(firstOk);
    EXPECT_EQ(secondDone, 1);
    EXPECT_FALSE(view->LoadCancelled());
}

TEST_F(AsyncLoad, AViewDestroyedWhileItLoadsTakesItsLoadAlong)
{
    bool called = false;
    ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(path), ttAuto, -888, -1, [&](TMuViewText *, bool) { called = true; }));
    view.reset();
    QApplication::processEvents();
    EXPECT_FALSE(called);
}

// The rows of the view's layout as row starts.
static std::vector<int> rowStarts(const TMuViewText &view)
{
    std::vector<int> starts;
    for (int row = 0; row < view.GetLineCount(); ++row)
        starts.push_back(view.layout().rowStart(row));
    return starts;
}

// The first layout is made on the worker with metrics of its own; the rows it brings
// are the rows this thread makes of the same text.
TEST_F(AsyncLoad, RowsWrappedThereAreTheRowsWrappedHere)
{
    const struct {
        const char *name;
        std::shared_ptr<const TMuGlyphMetrics> metrics; // null: the view's own font
    } cases[] = {
        {"16-dot cells", std::make_shared<TMuBitmapGlyphMetrics>(16)},
        {"24-dot cells", std::make_shared<TMuBitmapGlyphMetrics>(24)},
        {"system font", nullptr},
    };
    view->resize(160, 300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->SetGlyphMetricsOverride(c.metrics);
        view->ResetCounts();
        ASSERT_TRUE(loadAsync(path));
        EXPECT_EQ(view->Counts().layoutsTaken, 1);
        const std::vector<int> there = rowStarts(*view);
        ASSERT_GT(there.size(), 200u) << "the lines wrap";
        view->Line_Calc(-1);
        EXPECT_EQ(there, rowStarts(*view));
    }
}

// Rows made for the size the view had when the load began are not taken for another.
TEST_F(AsyncLoad, AViewResizedWhileItLoadsIsWrappedForItsNewSize)
{
    bool finished = false;
    ASSERT_TRUE(
        view->LoadFromFileAsync(TDocAddress::parse(path), ttAuto, -888, -1, [&](TMuViewText *, bool) { finished = true; }));
    view->resize(250, 300);
    waitUntil(finished);
    ASSERT_TRUE(finished);
    EXPECT_EQ(view->Counts().layoutsTaken, 0);
    const std::vector<int> shown = rowStarts(*view);
    view->Line_Calc(-1);
    EXPECT_EQ(shown, rowStarts(*view));
    EXPECT_EQ(view->layout().clientWidth(), view->maximumViewportSize().width());
}

// A member of an archive is extracted on the worker; the container tree comes back
// to the view with the document, and a stop leaves no file behind.
TEST_F(AsyncLoad, AnArchiveMemberIsExtractedThereAndItsTreeComesBack)
{
    const QString zip = TestEnv::freshDir(QStringLiteral("zip")) + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("a.txt"), "first"),
                                    ArchiveFixtures::utf8(QStringLiteral("b.txt"), "second")});
    ASSERT_TRUE(loadAsync(zip + QStringLiteral("\tb.txt")));
    EXPECT_EQ(view->GetText(), QStringLiteral("second"));
    EXPECT_EQ(view->NodeMan().count(), 2);
    EXPECT_EQ(view->NodeMan().getPos(), 1);

    const QString big = TestEnv::freshDir(QStringLiteral("big")) + QStringLiteral("/big.zip");
    ArchiveFixtures::writeZerosZip(big, "zeros.txt", qint64(200) << 20);
    const QString temp = TempFolder::path();
    const QStringList before = ArchiveFixtures::filesUnder(temp);
    bool ok = true;
    bool finished = false;
    ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(big + QStringLiteral("\tzeros.txt")), ttAuto, -888, -1,
                                        [&](TMuViewText *, bool r) {
                                            ok = r;
                                            finished = true;
                                        }));
    const QDeadlineTimer started(30000);
    while (view->LoadProgress() <= 0 && !finished && !started.hasExpired())
        QThread::msleep(1);
    view->CancelLoad();
    waitUntil(finished);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(view->LoadCancelled());
    EXPECT_TRUE(view->LoadError().isEmpty());
    EXPECT_EQ(ArchiveFixtures::filesUnder(temp), before);

    // The tree is the view's again: the next member of the first archive loads.
    ASSERT_TRUE(loadAsync(zip + QStringLiteral("\ta.txt")));
    EXPECT_EQ(view->GetText(), QStringLiteral("first"));
}

// A stop asked in any step of a load on another thread ends it there: reading,
// decoding (with the HTML conversion and the transforms) and the first layout all look
// at it between bounded blocks. The view stays empty, and the next load works.
TEST_F(AsyncLoad, AStopInEveryStepEndsTheLoad)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("steps"));
    QByteArray block;
    for (int i = 0; i < 2000; ++i)
        block += AnsiCodePage::toAnsi(
            QStringLiteral("%1 한글 문서의 줄입니다 and words to wrap, “quoted”\r\n").arg(i));
    const QString text = folder + QStringLiteral("/large.txt");
    QByteArray large;
    while (large.size() < (24 << 20))
        large += block;
    TestEnv::writeBytes(text, large);
    const QString html = folder + QStringLiteral("/large.html");
    QByteArray page = "<html><body>";
    while (page.size() < (12 << 20))
        page += "<p>a paragraph of a long page with <b>marks</b> and <ruby>漢<rt>かん</rt></ruby></p>\n";
    TestEnv::writeBytes(html, page + "</body></html>");

    const struct {
        const char *name;
        QString file;
        TMuLoadStep step;
    } cases[] = {
        {"read", text, TMuLoadStep::Read},
        {"decode and transforms", text, TMuLoadStep::Decode},
        {"HTML conversion", html, TMuLoadStep::Decode},
        {"layout", text, TMuLoadStep::Layout},
    };
    view->SetReplaceQuot(true);
    const QString temp = TempFolder::path();
    const QStringList before = ArchiveFixtures::filesUnder(temp);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool finished = false;
        bool ok = true;
        ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(c.file), ttAuto, -888, -1, [&](TMuViewText *, bool r) {
            ok = r;
            finished = true;
        }));
        // The worker's step is watched here without events, so its end cannot come first.
        const QDeadlineTimer deadline(30000);
        while (view->LoadStep() < c.step && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        view->CancelLoad();
        waitUntil(finished);
        ASSERT_TRUE(finished);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(view->LoadCancelled());
        EXPECT_EQ(view->GetTextSize(), 0);
        EXPECT_EQ(view->GetLineCount(), 0);
        EXPECT_TRUE(view->LoadError().isEmpty());
    }
    EXPECT_EQ(ArchiveFixtures::filesUnder(temp), before);
    ASSERT_TRUE(loadAsync(path));
    EXPECT_GT(view->GetLineCount(), 0);
}

// A large plain file shows its first screenful before the rest is read: the rows of
// that page are the first rows of the whole text, the row count grows when the rest
// comes, and the reader's place on the first page is where the whole text opens. What
// would take a part for the whole (saving, cutting text out, the move to the next file
// at the end) is refused meanwhile, and a stop leaves nothing.
TEST_F(AsyncLoad, TheFirstPageShowsBeforeTheRest)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("first"));
    QByteArray large;
    for (int i = 0; large.size() < (3 << 20); ++i)
        large += AnsiCodePage::toAnsi(QStringLiteral("%1 한글 문서의 줄입니다 and words to wrap\r\n").arg(i));
    const QString text = folder + QStringLiteral("/large.txt");
    TestEnv::writeBytes(text, large);
    const QString html = folder + QStringLiteral("/large.html");
    TestEnv::writeBytes(html, "<html><body>" + large + "</body></html>");
    TMuViewText whole;
    ASSERT_TRUE(whole.LoadFromFile(TDocAddress::parse(text), ttAuto, -888, -1));

    enum Act { Nothing, Scroll, Stop };
    const struct {
        const char *name;
        QString file;
        int pos;
        Act act;
        bool firstPage;
    } cases[] = {
        {"from the top", text, -888, Nothing, true},
        {"from a position", text, 200000, Nothing, true},
        {"the reader moves on it", text, 200000, Scroll, true},
        {"stopped while it shows", text, -888, Stop, true},
        {"a position far into the file", text, 2000000, Nothing, false},
        {"HTML reads the whole", html, -888, Nothing, false},
        {"a small file", path, -888, Nothing, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        bool finished = false;
        bool ok = false;
        int firstRows = 0;
        int placeOnFirstPage = -1;
        std::vector<int> firstStarts;
        const QMetaObject::Connection watch = QObject::connect(view.get(), &TMuViewText::FirstPageShown, [&] {
            shown = true;
            EXPECT_TRUE(view->IsLoading());
            EXPECT_TRUE(view->ShowsFirstPage());
            firstRows = view->GetLineCount();
            firstStarts = rowStarts(*view);
            EXPECT_FALSE(view->SaveToFile(folder + QStringLiteral("/saved.txt"), ttKs));
            view->SelectAll(false);
            EXPECT_FALSE(view->ClearSelection());
            view->SelectNone(false);
            if (c.pos > 0) {
                EXPECT_EQ(view->Row(), view->GetRow(c.pos));
            }
            if (c.act == Scroll) {
                view->SetRow(view->Row() + 7);
                placeOnFirstPage = view->GetPos(view->Row());
            }
            if (c.act == Stop)
                view->CancelLoad();
        });
        ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(c.file), ttAuto, c.pos, -1, [&](TMuViewText *, bool r) {
            ok = r;
            finished = true;
        }));
        waitUntil(finished);
        QObject::disconnect(watch);
        ASSERT_TRUE(finished);
        EXPECT_EQ(shown, c.firstPage);
        EXPECT_FALSE(view->ShowsFirstPage());
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/saved.txt")));
        if (c.act == Stop) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(view->GetTextSize(), 0);
            EXPECT_EQ(view->GetLineCount(), 0);
            continue;
        }
        ASSERT_TRUE(ok);
        if (c.file == text) {
            EXPECT_EQ(view->GetText(), whole.GetText());
        }
        if (!shown)
            continue;
        EXPECT_GT(firstRows, 0);
        EXPECT_GT(view->GetLineCount(), firstRows) << "the rows grow when the rest comes";
        std::vector<int> starts = rowStarts(*view);
        starts.resize(firstStarts.size() - 1);
        firstStarts.pop_back(); // the first page's last row may end where its part was cut
        EXPECT_EQ(starts, firstStarts);
        EXPECT_EQ(view->MovedWhileLoading(), c.act == Scroll);
        if (c.act == Scroll) {
            EXPECT_EQ(view->GetPos(view->Row()), placeOnFirstPage);
        } else if (c.pos > 0) {
            EXPECT_EQ(view->Row(), view->GetRow(c.pos));
        }
    }
}

// Whatever changes the text or how it reads while a load runs, before its first page
// or on it, ends as running it after the load would: a text of its own (set, emptied,
// another load) ends the load as cancelled at once, with its done and its signal, and
// the load's end never comes over it; a setting that decodes again (the encoding, the
// quote replacement) is followed by the whole text when it comes.
TEST_F(AsyncLoad, ChangesDuringALoadEndAsAfterIt)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("changes"));
    QByteArray large;
    for (int i = 0; large.size() < (3 << 20); ++i)
        large += AnsiCodePage::toAnsi(QStringLiteral("%1 한글 “문서의” 줄입니다 and words\r\n").arg(i));
    const QString text = folder + QStringLiteral("/large.txt");
    TestEnv::writeBytes(text, large);

    const struct {
        const char *name;
        std::function<void(TMuViewText &)> act;
        bool endsLoad;
    } cases[] = {
        {"a text set", [](TMuViewText &v) { v.SetText(QStringLiteral("a text of its own\r\n")); }, true},
        {"lines set", [](TMuViewText &v) { v.SetTextLines({QStringLiteral("one"), QStringLiteral("two")}); },
         true},
        {"emptied", [](TMuViewText &v) { v.Text_Clear(); }, true},
        {"freed", [](TMuViewText &v) { v.Free(true); }, true},
        {"another load", [this](TMuViewText &v) { v.LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1); }, true},
        {"an encoding chosen", [](TMuViewText &v) { v.SetEncodeType(ttUtf8); }, false},
        {"quotes replaced", [](TMuViewText &v) { v.SetReplaceQuot(true); }, false},
    };
    for (const auto &c : cases) {
        for (const bool onFirstPage : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (onFirstPage ? ", on the first page" : ", before it"));
            TMuViewText after;
            ASSERT_TRUE(after.LoadFromFile(TDocAddress::parse(text), ttAuto, -888, -1));
            c.act(after);

            view = ViewTest::bitmapView(400, 300);
            int dones = 0;
            int finishes = 0;
            bool ok = true;
            bool cancelled = false;
            bool acted = false;
            QObject::connect(view.get(), &TMuViewText::LoadFinished, [&](TMuViewText *, bool) { ++finishes; });
            if (onFirstPage) {
                QObject::connect(view.get(), &TMuViewText::FirstPageShown, [&] {
                    acted = true;
                    c.act(*view);
                });
            }
            ASSERT_TRUE(view->LoadFromFileAsync(TDocAddress::parse(text), ttAuto, -888, -1, [&](TMuViewText *, bool r) {
                ++dones;
                ok = r;
                cancelled = view->LoadCancelled();
            }));
            if (!onFirstPage) {
                acted = true;
                c.act(*view);
            }
            // The checks below say what is missing when the ceiling passes.
            (void)QTest::qWaitFor([&] { return dones != 0 && !view->IsLoading(); }, 60000);
            // The worker let go of its load: whatever it did, nothing of it comes now.
            ASSERT_TRUE(JobPool::waitForDone(60000));
            QApplication::processEvents();
            ASSERT_TRUE(acted) << "no first page was shown";
            EXPECT_EQ(dones, 1);
            EXPECT_EQ(finishes, 1);
            EXPECT_FALSE(view->IsLoading());
            EXPECT_EQ(ok, !c.endsLoad);
            EXPECT_EQ(cancelled, c.endsLoad);
            EXPECT_EQ(view->GetTextSize(), after.GetTextSize());
            EXPECT_TRUE(view->GetText() == after.GetText());
            // A text set keeps the encoding its document was read in; one set before
            // anything of the file was read has none but its own.
            const bool setBeforeRead = !onFirstPage && QByteArray(c.name).endsWith("set");
            if (after.GetTextSize() > 0) {
                EXPECT_EQ(view->GetEncodeType(), setBeforeRead ? ttUnicode : after.GetEncodeType());
            }
            EXPECT_EQ(view->GetModified(), after.GetModified());
        }
    }
}

// The first layout ends where it is once its stop flag is set.
TEST(LayoutStop, AStoppedWrapEndsEarly)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    auto view = ViewTest::bitmapView(400, 300);
    std::atomic<bool> stop{true};
    auto copy = view->layout().copyInputs(std::make_shared<TMuBitmapGlyphMetrics>(16));
    copy->setStopFlag(&stop);
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    copy->Line_Calc(units, int(text.size()));
    EXPECT_LE(copy->GetLineCount(), 4096);
    stop = false;
    copy->Line_Calc(units, int(text.size()));
    EXPECT_GT(copy->GetLineCount(), 100000);
}
