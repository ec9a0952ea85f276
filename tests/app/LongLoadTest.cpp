// A large document opened in the real window: its reading and decoding run on
// another thread while the window's events go on, the status bar shows how far
// the load is, and Esc stops it without a trace.
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/TitleListCommands.h"
#include "app/WholeTextWait.h"
#include "core/Mufileinfo.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_ListTitle.h"
#include "platform/TempFolder.h"
#include "services/AppContext.h"
#include "services/BookMark.h"
#include "services/Instance.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/controls/FakeScreens.h"
#include "tests/forms/TitleListTestRules.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// 60 MB of numbered ASCII lines; titled, a numbered "[board]" title line after each
// block of 10,000 lines (about 440 KB: none on the first page); the titles written.
QString writeLargeDocument(const QString &dir, bool titled = false, int *titles = nullptr)
{
    const QString path = dir + QStringLiteral("/large.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block;
    for (int i = 0; i < 10000; ++i)
        block += QByteArray("line of a long document, number ") +
                 QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    int written = 0;
    while (file.size() < qint64(60) << 20) {
        file.write(block);
        if (titled)
            file.write("[board] part " + QByteArray::number(++written) + "\r\n");
    }
    if (titles)
        *titles = written;
    return path;
}

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class LongLoadTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        large = writeLargeDocument(TestEnv::freshDir(QStringLiteral("large")));
        showWindow();
    }

    // Calls tick every 50 ms while open runs; the ticks seen and the longest gap.
    bool openWhileTicking(const std::function<void()> &tick) { return openWhileTicking(large, tick); }

    bool openWhileTicking(const QString &address, const std::function<void()> &tick)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (now - last > longestGapMs)
                gapAtMs = now;
            longestGapMs = std::max(longestGapMs, now - last);
            last = now;
            ++ticks;
            if (window->StatusBar->lblStatus_Progress->isVisible())
                progressShown = true;
            if (tick)
                tick();
        });
        timer.start();
        const bool taken = window->Open(TOpenRequest::of(address));
        const qint64 returnedMs = clock.elapsed();
        EXPECT_TRUE(waitForLoads(*window));
        totalMs = clock.elapsed();
        returnMs = returnedMs;
        return taken && window->DocTabs().TabCount() > 0 && window->State().CurView()->GetTextSize() > 0;
    }

    QString large;
    int ticks = 0;
    qint64 longestGapMs = 0;
    qint64 totalMs = 0;
    qint64 returnMs = 0;
    qint64 gapAtMs = 0;
    bool progressShown = false;

    // Presses Esc at the first tick of a load.
    std::function<void()> escOnce(bool &sent)
    {
        return [this, &sent] {
            if (sent || !window->DocTabs().LoadRunning())
                return;
            sent = true;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window->State().CurView(), &press);
        };
    }
};

TEST_F(LongLoadTest, TheWindowGoesOnWhileALargeDocumentLoads)
{
    const bool opened = openWhileTicking({});
    std::printf("[ figures ] 60 MB load: %lld ms, %d ticks of 50 ms, longest gap %lld ms ending at %lld ms\n",
                static_cast<long long>(totalMs), ticks, static_cast<long long>(longestGapMs),
                static_cast<long long>(gapAtMs));
    ASSERT_TRUE(opened);
    EXPECT_GE(ticks, 3) << "the window's events stopped during the load";
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(window->StatusBar->lblStatus_Progress->isVisible());
    EXPECT_TRUE(window->TabSetFileName->isEnabled());
    EXPECT_TRUE(messageBoxes.isEmpty());

    TMuViewText *view = window->State().CurView();
    ASSERT_EQ(window->DocTabs().TabCount(), 1);
    EXPECT_EQ(view->GetTextSize(), QFile(large).size());
    EXPECT_TRUE(view->GetText().startsWith(QStringLiteral("line of a long document, number 00000000\r\n")));
    // The work of an open is the work of a small document's open, on the window's thread.
    const QString small = TestEnv::freshDir(QStringLiteral("small")) + QStringLiteral("/small.txt");
    TestEnv::writeBytes(small, "a small document\r\n");
    ASSERT_TRUE(window->Open(TOpenRequest::of(small)));
    const TMuViewCounts smallCounts = window->State().CurView()->Counts();
    std::printf("[ figures ] passes of a 60 MB open: %d decodes, %d layouts; of a small one: %d, %d\n",
                view->Counts().decodes, view->Counts().layouts, smallCounts.decodes, smallCounts.layouts);
    EXPECT_EQ(view->Counts().decodes, 1);
    EXPECT_LE(view->Counts().layouts, smallCounts.layouts);
    EXPECT_EQ(view->Counts().layoutsTaken, 1) << "the first layout was made on the load's thread";
}

TEST_F(LongLoadTest, EscStopsTheLoadAndLeavesNothingBehind)
{
    const QString temp = TempFolder::path();
    const QStringList before = listing(temp);
    bool sent = false;
    const bool opened = openWhileTicking(escOnce(sent));
    std::printf("[ figures ] Esc during a 60 MB load: over after %lld ms, longest gap %lld ms\n",
                static_cast<long long>(totalMs), static_cast<long long>(longestGapMs));
    ASSERT_TRUE(sent) << "the load ended before Esc";
    EXPECT_FALSE(opened);
    EXPECT_EQ(window->DocTabs().TabCount(), 0) << "the tab made for the load is closed";
    EXPECT_TRUE(messageBoxes.isEmpty()) << "a stop is no error";
    EXPECT_FALSE(window->StatusBar->lblStatus_Progress->isVisible());
    EXPECT_EQ(listing(temp), before);

    // The window takes the next document as usual.
    EXPECT_TRUE(openAndWait(*window, large));
    EXPECT_EQ(window->DocTabs().TabCount(), 1);
}

// The first page is painted while the rest still loads; its counts show as not final,
// and the rows grow when the rest comes.
TEST_F(LongLoadTest, TheFirstPageIsPaintedBeforeTheRestIsLoaded)
{
    ASSERT_TRUE(window->Open(TOpenRequest::of(large)));
    TMuViewText *view = window->State().CurView();
    int paintedRows = 0;
    bool stillLoading = false;
    QString lineInfo;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (paintedRows == 0 && view->GetLineCount() > 0) {
            paintedRows = view->GetLineCount();
            stillLoading = window->DocTabs().LoadRunning();
            lineInfo = window->StatusBar->btnStatus_LineInfo->text();
        }
    };
    view->viewport()->installEventFilter(&watch);
    ASSERT_TRUE(waitForLoads(*window));
    view->viewport()->removeEventFilter(&watch);
    EXPECT_TRUE(stillLoading) << "the first paint waited for the whole load";
    EXPECT_TRUE(lineInfo.contains(QStringLiteral("1/…"))) << lineInfo.toStdString();
    EXPECT_GT(view->GetLineCount(), paintedRows);
    EXPECT_EQ(view->GetTextSize(), QFile(large).size());
    EXPECT_FALSE(window->StatusBar->btnStatus_LineInfo->text().contains(QStringLiteral("…")));
}

// On the first page, the title list opens at once and says that its titles follow;
// going to a line and adding a bookmark wait for the whole text, saying so. When the
// rest is in, each acts on the whole text; Esc drops what waits, a second Esc the load.
TEST_F(LongLoadTest, CommandsOnTheFirstPageActOnTheWholeText)
{
    TitleListTest::writeRules(ListType_DefaultStore(false),
                              {TitleListTest::rule(ltBoard, QStringLiteral("[board]"), 1)});
    int titleCount = 0;
    const QString titled = writeLargeDocument(TestEnv::freshDir(QStringLiteral("titled")), true, &titleCount);
    window->TitleListCommands().Screens = FakeScreens::panelAtBottom();
    const TBookMarkStore bookMarks = context.BookMarkStore();
    const auto memos = [this](int listIndex) {
        QStringList out;
        for (const QString &entry : window->TitleListCommands().TitleList()->list(listIndex)->entries())
            if (const auto info = getSplit(entry))
                out << info->getMemo();
        return out;
    };
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "whole text");
        BookMark_Clear(bookMarks);
        ASSERT_TRUE(window->Open(TOpenRequest::of(titled)));
        TMuViewText *view = window->State().CurView();
        ASSERT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
        ASSERT_TRUE(view->ShowsFirstPage()) << "the load ended before its first page was seen";

        // The go-to dialog, whenever it comes, is answered at once with what it showed.
        int dialogRows = -1;
        int dialogsShown = 0;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<TfrmMove *>(QApplication::activeModalWidget())) {
                ++dialogsShown;
                dialogRows = dialog->m_nLineCount;
                dialog->reject();
            }
        });
        answer.start();

        // Shown in the first round, it stays shown for the next document.
        if (!window->TitleListCommands().TitleList() ||
            !window->TitleListCommands().TitleList()->isVisible()) {
            ASSERT_TRUE(window->Commands().Run("actListTitle"));
        }
        TfrmTitleList *list = window->TitleListCommands().TitleList();
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_TRUE(memos(TfrmTitleList::liBoard).contains(TfrmTitleList::LoadingCaption()));
        // A key after the dialog's would go to the dialog: the bookmark comes first.
        ASSERT_TRUE(window->Commands().Run("actBookMarkAdd"));
        ASSERT_TRUE(window->Commands().Run("actLineMove"));
        ASSERT_TRUE(window->Commands().Run("actLineMove")) << "asked twice, shown once";
        EXPECT_EQ(dialogsShown, 0);
        EXPECT_EQ(window->StatusBar->lblMsg->text(), TWholeTextWait::Notice());
        EXPECT_TRUE(view->IsLoading()) << "the commands ran after the load";

        if (esc) {
            // The first Esc drops what waits and leaves the load going, saying so; the
            // second stops the load.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            EXPECT_EQ(window->WholeTextWait().Waiting(), 0);
            EXPECT_TRUE(view->IsLoading()) << "the first Esc stopped the load";
            EXPECT_EQ(window->StatusBar->lblMsg->text(), TWholeTextWait::DroppedNotice());
            QApplication::sendEvent(view, &press);
            ASSERT_TRUE(waitForLoads(*window));
            AppTest::flushPosted();
            EXPECT_EQ(dialogsShown, 0);
            EXPECT_TRUE(BookMark_Load(bookMarks).isEmpty());
            EXPECT_EQ(window->DocTabs().TabCount(), 0);
            continue;
        }
        ASSERT_TRUE(waitForLoads(*window));
        ASSERT_TRUE(AppTest::waitFor([&] { return dialogsShown > 0; }, 60000));
        EXPECT_EQ(dialogsShown, 1);
        EXPECT_EQ(dialogRows, view->GetLineCount());
        EXPECT_GT(dialogRows, 1300000);
        const QStringList marks = BookMark_Load(bookMarks);
        ASSERT_EQ(marks.size(), 1);
        const auto mark = getSplit(marks[0]);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->getSize(), view->GetTextSize());
        const QStringList titles = memos(TfrmTitleList::liBoard);
        EXPECT_FALSE(titles.contains(TfrmTitleList::LoadingCaption()));
        EXPECT_EQ(titles.filter(QStringLiteral("[board] part")).size(), titleCount);
        EXPECT_TRUE(messageBoxes.isEmpty());
        ASSERT_TRUE(window->DocTabs().CloseView());
    }
}

// Nothing waits for the load: the open returns at once and a request that comes in
// meanwhile (a hand-over from a second start) is kept and opened after it, in order.
TEST_F(LongLoadTest, RequestsDuringALoadOpenAfterItInOrder)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("requests"));
    QStringList files;
    for (const char *name : {"c.txt", "a.txt", "b.txt"}) {
        files.append(folder + QLatin1Char('/') + QLatin1String(name));
        TestEnv::writeBytes(files.last(), QByteArray("document ") + name + "\r\n");
    }
    Instance_Create(AppTest::uniqueBaseName("handover"));
    Instance_OpenFile();
    ASSERT_TRUE(window->Open(TOpenRequest::of(large)));
    ASSERT_TRUE(window->DocTabs().LoadRunning()) << "the open waited for the load";
    for (const QString &file : files) {
        ASSERT_TRUE(Instance_SaveFile(file));
        bool handled = false;
        window->AppMessage(UM_OPENFILE, 1, 0, handled);
    }
    EXPECT_EQ(window->DocTabs().TabCount(), 1) << "a request ran before the load ended";
    ASSERT_TRUE(waitForLoads(*window));

    ASSERT_EQ(window->DocTabs().TabCount(), 4);
    EXPECT_EQ(window->DocTabs().TabView(0)->GetTextSize(), QFile(large).size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window->DocTabs().TabView(i + 1)->GetFileName().section(QLatin1Char('\t'), 0, 0), files[i]);
    EXPECT_EQ(window->State().CurView(), window->DocTabs().TabView(3));
    EXPECT_TRUE(messageBoxes.isEmpty());
}

// Asking for the document that loads again stops that load and opens it anew, once.
TEST_F(LongLoadTest, OpeningTheLoadingDocumentAgainRestartsIt)
{
    ASSERT_TRUE(window->Open(TOpenRequest::of(large)));
    ASSERT_TRUE(window->DocTabs().LoadRunning());
    EXPECT_TRUE(window->Open(TOpenRequest::of(large)));
    ASSERT_TRUE(waitForLoads(*window));
    ASSERT_EQ(window->DocTabs().TabCount(), 1);
    EXPECT_EQ(window->State().CurView()->GetTextSize(), QFile(large).size());
    EXPECT_TRUE(messageBoxes.isEmpty());
}

// Closing the loading tab, or the whole window, lets the load go without waiting for
// its worker; the worker then leaves nothing behind.
TEST_F(LongLoadTest, ClosingMidLoadReturnsAtOnce)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("closing"));
    const QString zeros = folder + QStringLiteral("/zeros.zip");
    ArchiveFixtures::writeZerosZip(zeros, "zeros.txt", qint64(400) << 20);
    const QString temp = TempFolder::path();
    const QStringList before = ArchiveFixtures::filesUnder(temp);

    ASSERT_TRUE(window->Open(TOpenRequest::of(zeros + QStringLiteral("\tzeros.txt"))));
    ASSERT_TRUE(window->DocTabs().LoadRunning());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(window->DocTabs().CloseView());
    std::printf("[ figures ] a loading tab closed in %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    EXPECT_FALSE(window->DocTabs().LoadRunning());
    EXPECT_FALSE(window->StatusBar->lblStatus_Progress->isVisible());
    EXPECT_TRUE(window->TabSetFileName->isEnabled());
    ASSERT_TRUE(waitForLoads(*window));
    EXPECT_TRUE(messageBoxes.isEmpty());

    // The window goes while a load runs.
    ASSERT_TRUE(window->Open(TOpenRequest::of(zeros + QStringLiteral("\tzeros.txt"))));
    ASSERT_TRUE(window->DocTabs().LoadRunning());
    clock.restart();
    window.reset();
    std::printf("[ figures ] the window closed mid-load in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    QElapsedTimer waited;
    waited.start();
    // The folder must match and stay so for a while: a save's temporary may come and go.
    int settled = 0;
    while (settled < 20 && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        settled = ArchiveFixtures::filesUnder(temp) == before ? settled + 1 : 0;
    }
    EXPECT_EQ(ArchiveFixtures::filesUnder(temp), before) << "the stopped worker left its files";
}

// Extracting a member runs on the load's thread too: Esc stops it, and a member too
// large to open is refused at once, with a message that names it.
TEST_F(LongLoadTest, MembersOfArchivesAreExtractedWithoutHoldingTheWindow)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("archives"));
    const QString zeros = folder + QStringLiteral("/zeros.zip");
    ArchiveFixtures::writeZerosZip(zeros, "zeros.txt", qint64(400) << 20);
    const QString temp = TempFolder::path();
    const QStringList before = ArchiveFixtures::filesUnder(temp);
    bool sent = false;
    const bool opened = openWhileTicking(zeros + QStringLiteral("\tzeros.txt"), escOnce(sent));
    std::printf(
        "[ figures ] Esc while a 400 MB member is extracted: over after %lld ms, longest gap %lld ms\n",
        static_cast<long long>(totalMs), static_cast<long long>(longestGapMs));
    ASSERT_TRUE(sent) << "the load ended before Esc";
    EXPECT_FALSE(opened);
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    EXPECT_TRUE(messageBoxes.isEmpty()) << "a stop is no error";
    EXPECT_EQ(ArchiveFixtures::filesUnder(temp), before);

    const QString huge = folder + QStringLiteral("/huge.zip");
    TestEnv::writeBytes(huge, ArchiveFixtures::patchSize(ArchiveFixtures::zipBytes({ArchiveFixtures::utf8(
                                                             QStringLiteral("huge.txt"), "h")}),
                                                         "huge.txt", 0xC0000000u));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(openAndWait(*window, huge + QStringLiteral("\thuge.txt")));
    std::printf("[ figures ] a 3 GiB member refused after %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    ASSERT_EQ(messageBoxes.size(), 1);
    EXPECT_TRUE(messageBoxes[0].text.contains(QStringLiteral("\"huge.txt\"")))
        << messageBoxes[0].text.toStdString();
    EXPECT_TRUE(messageBoxes[0].text.contains(QStringLiteral("3.0 GB")))
        << messageBoxes[0].text.toStdString();
    EXPECT_EQ(ArchiveFixtures::filesUnder(temp), before);
}

} // namespace
