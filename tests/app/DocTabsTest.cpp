#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "core/MuConfig.h"
#include "core/MuThreadTimer.h"
#include "core/Mufileinfo.h"
#include "platform/KeyCodes.h"
#include "platform/ProgramFolder.h"
#include "services/FileList.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/SaveFailure.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/LoadGate.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kBase = QStringLiteral("Marlune 3.3.0 redi3");

// The main window with its documents, every message box and file chooser answered
// by the test.
class DocTabsTest : public AppTest::DocumentWindowTest {
protected:
    // A neighbour whose load outlasts its first blocks, and the 400 lines read before it.
    static QByteArray largeNeighbour()
    {
        QByteArray large;
        while (large.size() < (5 << 20))
            large += "a line of the large neighbour, long enough to fill the first blocks\n";
        return large;
    }
    static QByteArray documentRead()
    {
        QByteArray read;
        for (int i = 0; i < 400; ++i)
            read += "line " + QByteArray::number(i) + " of the document read before\n";
        return read;
    }

    // After a stopped load: the document read (b.txt) is shown again at its row, named
    // by the tab and the title, with no box.
    void expectBroughtBack(TMarlune &w, const QString &read, int row)
    {
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_TRUE(AppTest::waitFor([&] { return view().GetTextSize() > 0 && !tabs().Loading(); }))
            << "the view is left empty";
        EXPECT_EQ(view().Address().file(), read);
        EXPECT_EQ(view().Row(), row);
        EXPECT_EQ(captions(), QStringList{QStringLiteral("b.txt")});
        EXPECT_EQ(w.windowTitle(), read + QStringLiteral(" - ") + kBase);
        EXPECT_TRUE(messages.isEmpty());
    }

    TDocTabs &tabs() { return window->DocTabs(); }
    QTabBar &strip() { return *window->TabSetFileName; }

    QStringList captions()
    {
        QStringList out;
        for (int i = 0; i < strip().count(); ++i)
            out << strip().tabText(i);
        return out;
    }
};

TEST_F(DocTabsTest, EachDocumentGetsATabWithItsCaptionAndTheWindowTitle)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "first document");
    const QString b = file(QStringLiteral("b&c.txt"), "second document");
    EXPECT_TRUE(w.Open(TOpenRequest::of(a)));
    EXPECT_TRUE(w.Open(TOpenRequest::of(b)));
    EXPECT_TRUE(messages.isEmpty());

    ASSERT_EQ(strip().count(), 2);
    EXPECT_EQ(captions(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b&&c.txt")}))
        << "an ampersand is shown as itself";
    EXPECT_EQ(strip().currentIndex(), 1);
    EXPECT_EQ(w.State().CurTab(), 1);
    EXPECT_EQ(w.State().CurView(), tabs().TabView(1));
    EXPECT_NE(w.State().CurView(), w.State().ViewDef());
    EXPECT_EQ(currentText(), QStringLiteral("second document"));
    EXPECT_EQ(w.windowTitle(), b + QStringLiteral(" - ") + kBase);
    EXPECT_EQ(w.m_sAppTitle, QStringLiteral("b&c.txt - ") + kBase);

    // Picking the other tab makes its document current.
    strip().setCurrentIndex(0);
    EXPECT_EQ(w.State().CurView(), tabs().TabView(0));
    EXPECT_EQ(currentText(), QStringLiteral("first document"));
    EXPECT_EQ(w.windowTitle(), a + QStringLiteral(" - ") + kBase);
    EXPECT_EQ(w.TrayHint(), QStringLiteral("a.txt - ") + kBase);

    // The previous and next tab commands wrap around.
    w.actTabPrevExecute();
    EXPECT_EQ(w.State().CurView(), tabs().TabView(1));
    w.actTabNextExecute();
    EXPECT_EQ(w.State().CurView(), tabs().TabView(0));

    // The title types.
    const struct {
        int type;
        QString caption;
        QString appTitle;
    } titles[] = {
        {1, QStringLiteral("a.txt - ") + kBase, QStringLiteral("a.txt - ") + kBase},
        {2, kBase, kBase},
        {0, a + QStringLiteral(" - ") + kBase, QStringLiteral("a.txt - ") + kBase},
    };
    for (const auto &t : titles) {
        context.Settings().Set(&TMuOption::AppTitleType, t.type);
        tabs().UpdateTitle(w.State().CurView()->Address());
        EXPECT_EQ(w.windowTitle(), t.caption) << t.type;
        EXPECT_EQ(w.m_sAppTitle, t.appTitle) << t.type;
    }
}

// A large neighbour opened with "," or a large document opened in a new tab: the tab
// and the title name it from the moment its load starts, held here at its first block,
// and still when it is in.
TEST_F(DocTabsTest, TheTabAndTitleNameTheDocumentBeingOpenedFromTheStartOfItsLoad)
{
    TMarlune &w = make();
    w.show();
    QByteArray large;
    while (large.size() < (5 << 20))
        large += "a line of the large neighbour, long enough to fill the first blocks\n";
    const QString first = file(QStringLiteral("a.txt"), large);
    const QString second = file(QStringLiteral("b.txt"), "the document read before");
    const QString third = file(QStringLiteral("c.txt"), large);

    const struct {
        const char *road;
        std::function<void()> open;
        QString loads;
        QStringList tabs;
    } cases[] = {
        {",", [&] { QTest::keyClick(&view(), Qt::Key_Comma); }, first, {QStringLiteral("a.txt")}},
        {"new tab",
         [&] { w.Open(TOpenRequest::of(third)); },
         third,
         {QStringLiteral("b.txt"), QStringLiteral("c.txt")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        tabs().CloseAll();
        context.Settings().Set(&TMuOption::FileOpenMulti, true);
        ASSERT_TRUE(openAndWait(w, second));
        view().setFocus();
        // Each load is held at its first block until the test has looked.
        const TLoadGate gate;
        const TMuTextModel::BlockHook hold = gate.hook();
        view().model().SetBlockHook(hold);
        const QMetaObject::Connection created =
            QObject::connect(&tabs(), &TDocTabs::ViewCreated, &w,
                             [hold](TMuViewText *made) { made->model().SetBlockHook(hold); });
        const auto release = qScopeGuard([&] {
            gate.open();
            waitForLoads(w);
            QObject::disconnect(created);
            for (int i = 0; i < tabs().TabCount(); ++i)
                tabs().TabView(i)->model().SetBlockHook({});
        });

        c.open();
        ASSERT_TRUE(AppTest::waitFor([&] { return gate.reached(); }));
        EXPECT_EQ(captions(), c.tabs) << "while it loads";
        EXPECT_EQ(w.windowTitle(), c.loads + QStringLiteral(" - ") + kBase) << "while it loads";

        gate.open();
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(captions(), c.tabs);
        EXPECT_EQ(w.windowTitle(), c.loads + QStringLiteral(" - ") + kBase);
        EXPECT_EQ(view().Address().file(), c.loads);
    }
}

// Esc while a neighbour loads in place of the document read, on each road that loads
// one there: the document read comes back at the row it was left at, under its own
// name in the tab and the title, as after a failed load; the view is never left empty,
// and a stop needs no word about it. The neighbour's first page is on screen by then:
// a stopped load takes it away with the rest, as Esc on a load into a new tab does.
TEST_F(DocTabsTest, AStoppedNeighbourLoadBringsBackTheDocumentReadAtItsRow)
{
    TMarlune &w = make();
    w.show();
    const QByteArray large = largeNeighbour();
    const QByteArray read = documentRead();
    file(QStringLiteral("a.txt"), large);
    const QString second = file(QStringLiteral("b.txt"), read);
    const QString third = file(QStringLiteral("c.txt"), large);
    context.Settings().Set(&TMuOption::FileOpenNext, 2);

    const auto comma = [&] { QTest::keyClick(&view(), Qt::Key_Comma); };
    // Places saved in the recent files are not read: the row left is kept all the same.
    // With one document at a time, another document opened takes the only tab's place.
    const struct {
        const char *road;
        bool atEnd;
        bool readPos;
        bool oneTab;
        std::function<void()> open;
    } cases[] = {
        {",", false, true, false, comma},
        {".", false, true, false, [&] { QTest::keyClick(&view(), Qt::Key_Period); }},
        {"paging past the end", true, true, false,
         [&] {
             int key = KeyCodes::VkNext;
             view().KeyDown(key, Qt::NoModifier);
         }},
        {", without saved places", false, false, false, comma},
        {"another document in the only tab", false, true, true, [&] { w.Open(TOpenRequest::of(third)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        tabs().CloseAll();
        context.Settings().Set(&TMuOption::FileReadPos, c.readPos);
        context.Settings().Set(&TMuOption::FileOpenMulti, !c.oneTab);
        ASSERT_TRUE(openAndWait(w, second));
        view().setFocus();
        view().SetRow(c.atEnd ? view().GetLineCount() - view().GetPageRows() : 120);
        const int row = view().Row();
        ASSERT_GT(row, 0);
        const TLoadGate gate;
        view().model().SetBlockHook(gate.hook());
        const auto release = qScopeGuard([&] {
            gate.open();
            waitForLoads(w);
            view().model().SetBlockHook({});
        });

        c.open();
        ASSERT_TRUE(AppTest::waitFor([&] { return gate.reached(); }));
        ASSERT_NE(view().Address().file(), second) << "the neighbour loads";
        ASSERT_TRUE(AppTest::waitFor([&] { return view().ShowsFirstPage(); }));
        QTest::keyClick(&view(), Qt::Key_Escape);
        gate.open();
        expectBroughtBack(w, second, row);
    }
}

// "." pressed again while the first neighbour loads stops that load for the next one:
// Esc on the next one still brings back the document read, which neither of them
// replaced on screen.
TEST_F(DocTabsTest, AStopAfterANeighbourGaveWayStillBringsBackTheDocumentRead)
{
    TMarlune &w = make();
    w.show();
    const QByteArray large = largeNeighbour();
    const QByteArray read = documentRead();
    const QString second = file(QStringLiteral("b.txt"), read);
    const QString third = file(QStringLiteral("c.txt"), large);
    const QString fourth = file(QStringLiteral("d.txt"), large);
    ASSERT_TRUE(openAndWait(w, second));
    view().setFocus();
    view().SetRow(120);
    const int row = view().Row();
    // Each load takes the hook the model holds when it starts: one gate each.
    const TLoadGate first;
    const TLoadGate next;
    view().model().SetBlockHook(first.hook());
    const auto release = qScopeGuard([&] {
        first.open();
        next.open();
        waitForLoads(w);
        view().model().SetBlockHook({});
    });

    QTest::keyClick(&view(), Qt::Key_Period);
    ASSERT_TRUE(AppTest::waitFor([&] { return first.reached(); }));
    ASSERT_EQ(view().Address().file(), third);
    view().model().SetBlockHook(next.hook());
    QTest::keyClick(&view(), Qt::Key_Period);
    first.open();
    ASSERT_TRUE(AppTest::waitFor([&] { return next.reached(); }));
    ASSERT_EQ(view().Address().file(), fourth);
    QTest::keyClick(&view(), Qt::Key_Escape);
    next.open();
    expectBroughtBack(w, second, row);
}

TEST_F(DocTabsTest, OpeningAnOpenDocumentAgainSwitchesToItsTab)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "aaa");
    const QString b = file(QStringLiteral("b.txt"), "bbb");
    w.Open(TOpenRequest::of(a));
    w.Open(TOpenRequest::of(b));
    TMuViewText *first = tabs().TabView(0);
    EXPECT_TRUE(w.Open(TOpenRequest::of(a)));
    EXPECT_EQ(strip().count(), 2);
    EXPECT_EQ(strip().currentIndex(), 0);
    EXPECT_EQ(w.State().CurView(), first);
    EXPECT_EQ(currentText(), QStringLiteral("aaa"));
    EXPECT_EQ(w.windowTitle(), a + QStringLiteral(" - ") + kBase);

    // The disk file decides, by its very name: one in other case is another file.
    EXPECT_EQ(tabs().FindTab(TDocAddress::parse(b)), 1);
    EXPECT_EQ(tabs().FindTab(TDocAddress::parse(dir + QStringLiteral("/B.txt"))), -1);
    EXPECT_EQ(tabs().FindTab(TDocAddress::parse(dir + QStringLiteral("/c.txt"))), -1);

    // With one document at a time, the first tab shows each new one.
    context.Settings().Set(&TMuOption::FileOpenMulti, false);
    const QString c = file(QStringLiteral("c.txt"), "ccc");
    strip().setCurrentIndex(1);
    w.actFileCloseExecute();
    ASSERT_EQ(strip().count(), 1);
    EXPECT_TRUE(w.Open(TOpenRequest::of(c)));
    EXPECT_EQ(strip().count(), 1);
    EXPECT_EQ(captions(), QStringList(QStringLiteral("c.txt")));
    EXPECT_EQ(currentText(), QStringLiteral("ccc"));
}

TEST_F(DocTabsTest, ClosingTheLastTabShowsTheDefaultView)
{
    TMarlune &w = make();
    w.Open(TOpenRequest::of(file(QStringLiteral("a.txt"), "aaa")));
    w.Open(TOpenRequest::of(file(QStringLiteral("b.txt"), "bbb")));
    strip().setCurrentIndex(0);
    w.actFileCloseExecute();
    EXPECT_EQ(captions(), QStringList(QStringLiteral("b.txt")));
    EXPECT_EQ(w.State().CurView(), tabs().TabView(0));
    EXPECT_EQ(currentText(), QStringLiteral("bbb"));
    w.actTabNextExecute(); // one tab: nothing to do
    EXPECT_EQ(strip().currentIndex(), 0);

    w.actFileCloseExecute();
    EXPECT_FALSE(w.HasView());
    EXPECT_EQ(w.State().CurView(), w.State().ViewDef());
    EXPECT_EQ(w.windowTitle(), kBase);
    EXPECT_EQ(w.TrayHint(), kBase);
    EXPECT_TRUE(w.State().ViewDef()->isEnabled());
    EXPECT_FALSE(tabs().CloseView()) << "nothing left to close";
    // The closed views go once control is back in the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.findChildren<TMuViewText *>().size(), 1);
}

TEST_F(DocTabsTest, ADocumentReopensWhereReadingStopped)
{
    QByteArray lines;
    for (int i = 1; i <= 400; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    const QString doc = file(QStringLiteral("long.txt"), lines);
    TMarlune &w = make();
    w.resize(700, 500);
    ASSERT_TRUE(w.Open(TOpenRequest::of(doc)));
    ASSERT_EQ(w.State().CurView()->Row(), 0);
    w.State().CurView()->SetRow(100);
    ASSERT_EQ(w.State().CurView()->Row(), 100);
    w.actFileCloseExecute();
    ASSERT_FALSE(context.Lists().Files.isEmpty());

    ASSERT_TRUE(w.Open(TOpenRequest::of(doc)));
    EXPECT_EQ(w.State().CurView()->Row(), 100);
    EXPECT_TRUE(w.Open(TOpenRequest::of(doc, ttAuto, TDocTabs::kRowTop, true)));
    EXPECT_EQ(w.State().CurView()->Row(), 0) << "the top, when asked for";

    // Without "File.ReadPos" every document starts at the top.
    w.State().CurView()->SetRow(50);
    w.actFileCloseExecute();
    context.Settings().Set(&TMuOption::FileReadPos, false);
    ASSERT_TRUE(w.Open(TOpenRequest::of(doc)));
    EXPECT_EQ(w.State().CurView()->Row(), 0);
}

TEST_F(DocTabsTest, ClosingTheWindowListsTheCurrentDocumentFirstAndTheNextStartSelectsIt)
{
    const QString a = file(QStringLiteral("a.txt"), "aaa");
    const QString b = file(QStringLiteral("b.txt"), "bbb");
    TMarlune &w = make();
    w.Open(TOpenRequest::of(a));
    w.Open(TOpenRequest::of(b));
    strip().setCurrentIndex(0);
    EXPECT_TRUE(w.close());
    TMuFileInfo first;
    first.split(context.Lists().Files.value(0));
    EXPECT_EQ(first.getFile(), a);

    window.reset();
    program.emplace();
    TMarlune &again = make();
    ASSERT_TRUE(AppTest::waitFor([&] { return !again.smStart->Enabled(); }));
    EXPECT_EQ(captions(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(strip().currentIndex(), 0);
    EXPECT_EQ(currentText(), QStringLiteral("aaa"));
}

TEST_F(DocTabsTest, PackageExpandsOnYesAndShowsItselfOnNo)
{
    const QString sub = dir + QStringLiteral("/sub");
    file(QStringLiteral("a.txt"), "document a");
    file(QStringLiteral("sub/b.txt"), "document b");
    // A byte-order mark in front of the first line, which names a file beside the package.
    const QString package = file(QStringLiteral("list.QUEN"), QByteArray("\xEF\xBB\xBF") + "a.txt\r\n\r\n  " +
                                                                  sub.toUtf8() + "/b.txt  \n");
    TMarlune &w = make();

    answers = {IDCANCEL};
    EXPECT_FALSE(w.Open(TOpenRequest::of(package)));
    EXPECT_FALSE(w.HasView());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("주의"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Quen 꾸러미 형식입니다.\n꾸러미형식으로 열겠습니까?"));
    EXPECT_EQ(messages[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);

    answers = {IDYES};
    EXPECT_TRUE(w.Open(TOpenRequest::of(package)));
    EXPECT_EQ(captions(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(messages.size(), 2) << "no document failed";
    strip().setCurrentIndex(0);
    EXPECT_EQ(currentText(), QStringLiteral("document a"));

    answers = {IDNO};
    EXPECT_TRUE(w.Open(TOpenRequest::of(package)));
    EXPECT_EQ(strip().count(), 3);
    EXPECT_EQ(strip().tabText(2), QStringLiteral("list.QUEN"));
    EXPECT_TRUE(currentText().contains(QStringLiteral("a.txt"))) << "the package shown as text";

    // An address from the tabs or the recent-file list is never asked about.
    const QString shown = w.State().CurView()->GetFileName();
    EXPECT_TRUE(w.Open(TOpenRequest::of(shown)));
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(DocTabsTest, MembersOfArchivesAndChaptersOfBooksOpenInTabsAndReopenAsThemselves)
{
    const QString zip = dir + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("vol1/story.txt"), "story text"),
                                    ArchiveFixtures::utf8(QStringLiteral("other.txt"), "other text")});
    const QString book = file(QStringLiteral("book.epub"), EpubFixtures::epub2Bytes());
    TMarlune &w = make();

    ASSERT_TRUE(openAndWait(w, zip + QStringLiteral("\tvol1/story.txt")));
    EXPECT_EQ(currentText(), QStringLiteral("story text"));
    EXPECT_EQ(captions(), QStringList(QStringLiteral("set.zip#story.txt")));
    EXPECT_EQ(w.windowTitle(), zip + QStringLiteral("#vol1/story.txt - ") + kBase);

    // Another member of the same archive takes the same tab.
    ASSERT_TRUE(openAndWait(w, zip + QStringLiteral("/?other.txt")));
    EXPECT_EQ(strip().count(), 1);
    EXPECT_EQ(currentText(), QStringLiteral("other text"));
    EXPECT_EQ(captions(), QStringList(QStringLiteral("set.zip#other.txt")));

    ASSERT_TRUE(openAndWait(w, book + QStringLiteral("\tOEBPS/text/c2.xhtml")));
    EXPECT_EQ(strip().count(), 2);
    // The chapter's tab becomes current once its text is in; on a busy machine that
    // may come an event later than the end of the wait.
    EXPECT_TRUE(AppTest::waitFor([&] { return currentText().contains(QStringLiteral("chapter two")); }))
        << currentText().toStdString();
    EXPECT_EQ(strip().tabText(1), QStringLiteral("book.epub"));

    // Closing saves the tabs at their whole address; the next start reopens them so.
    EXPECT_TRUE(w.close());
    window.reset();
    program.emplace();
    TMarlune &again = make();
    ASSERT_TRUE(AppTest::waitFor(
        [&] { return !again.smStart->Enabled() && strip().count() == 2 && !again.DocTabs().Loading(); }));
    strip().setCurrentIndex(0);
    EXPECT_EQ(currentText(), QStringLiteral("other text"));
    strip().setCurrentIndex(1);
    EXPECT_TRUE(currentText().contains(QStringLiteral("chapter two")));
    EXPECT_TRUE(messages.isEmpty());
}

// The start picks the tab of the most recent document. When its turn comes in the moment
// between a load's end and that document taking its tab, the document the reader opened
// last still stays in front.
TEST_F(DocTabsTest, TheStartLeavesTheDocumentOpenedJustBeforeItInFront)
{
    const QString plain = file(QStringLiteral("a.txt"), "plain text");
    const QString book = file(QStringLiteral("book.epub"), EpubFixtures::epub2Bytes());
    TMarlune &w = make();
    ASSERT_TRUE(openAndWait(w, plain));

    bool startRan = false;
    QObject::connect(&tabs(), &TDocTabs::ViewCreated, &w, [&](TMuViewText *view) {
        // Queued: it runs after the load wait took the end, before the tab takes the text.
        QObject::connect(
            view, &TMuViewText::LoadFinished, &w,
            [&] {
                if (!std::exchange(startRan, true))
                    w.smStartTimer(w.smStart);
            },
            Qt::QueuedConnection);
    });
    ASSERT_TRUE(openAndWait(w, book + QStringLiteral("\tOEBPS/text/c2.xhtml")));
    ASSERT_TRUE(startRan);
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled() && !tabs().Loading(); }));
    QApplication::processEvents();
    EXPECT_EQ(strip().currentIndex(), 1);
    EXPECT_TRUE(currentText().contains(QStringLiteral("chapter two"))) << currentText().toStdString();
}

TEST_F(DocTabsTest, FailedLoadSaysWhyUnderTheFileNameAndLeavesNoTab)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "kept");
    const QString b = file(QStringLiteral("b.txt"), "last tab");
    w.Open(TOpenRequest::of(a));
    w.Open(TOpenRequest::of(b));
    strip().setCurrentIndex(0);
    const struct {
        QString path;
        QString caption;
        QString text;
    } cases[] = {
        {dir + QStringLiteral("/missing.txt"), QStringLiteral("missing.txt"),
         QStringLiteral("파일을 열 수 없습니다. 그런 파일이 없습니다.")},
        {file(QStringLiteral("song.mp3"), "ID3"), QStringLiteral("song.mp3"),
         QStringLiteral("지원가능한 형식의 파일이 아닙니다.1")},
    };
    for (const auto &c : cases) {
        messages.clear();
        EXPECT_FALSE(w.Open(TOpenRequest::of(c.path))) << c.caption.toStdString();
        ASSERT_EQ(messages.size(), 1) << c.caption.toStdString();
        EXPECT_EQ(messages[0].caption, c.caption) << messages[0].caption.toStdString();
        EXPECT_EQ(messages[0].text, c.text) << messages[0].text.toStdString();
        EXPECT_EQ(messages[0].flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(captions(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}))
            << c.caption.toStdString();
        EXPECT_EQ(w.State().CurView(), tabs().TabView(0)) << "the document shown before comes back";
        EXPECT_EQ(w.windowTitle(), a + QStringLiteral(" - ") + kBase);
    }

    // A reload that fails closes the document's own tab.
    QFile::remove(a);
    messages.clear();
    EXPECT_FALSE(w.Open(TOpenRequest::of(a, ttAuto, -1, true)));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(captions(), QStringList(QStringLiteral("b.txt")));
    EXPECT_EQ(w.windowTitle(), b + QStringLiteral(" - ") + kBase);
}

// A file handed over by a second start opens while the error box of a failed open is
// up: the failed open closes its own tab, not the one that is current by then.
TEST_F(DocTabsTest, FailedOpenClosesItsOwnTabWhenAHandOverArrivesDuringItsErrorBox)
{
    Instance_Create(AppTest::uniqueBaseName("fail"));
    Instance_OpenFile();
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "handed over");
    const QString folder = dir + QStringLiteral("/some-folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    MuDialogs::ScopedHooks handOver([&](const MuDialogs::MessageRequest &request) {
        messages.append(request);
        if (messages.size() == 1) {
            EXPECT_TRUE(Instance_SaveFile(a));
            bool handled = false;
            w.AppMessage(UM_OPENFILE, 1, 0, handled);
        }
        return IDOK;
    });

    EXPECT_FALSE(w.Open(TOpenRequest::of(folder)));
    ASSERT_EQ(messages.size(), 1) << "only the failed open says something";
    EXPECT_EQ(captions(), QStringList(QStringLiteral("a.txt")));
    EXPECT_EQ(w.State().CurView(), tabs().TabView(0));
    EXPECT_EQ(w.State().CurTab(), 0);
    EXPECT_EQ(currentText(), QStringLiteral("handed over"));
    EXPECT_EQ(w.windowTitle(), a + QStringLiteral(" - ") + kBase);
}

TEST_F(DocTabsTest, DroppedFilesOpenInOrder)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "aaa");
    const QString b = file(QStringLiteral("b.txt"), "bbb");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(captions(), QStringList({QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(currentText(), QStringLiteral("aaa"));
}

TEST_F(DocTabsTest, AskSaveAnswers)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "original a");
    const QString b = file(QStringLiteral("b.txt"), "original b");
    w.Open(TOpenRequest::of(a));
    w.Open(TOpenRequest::of(b));
    const auto change = [&](int tab, const QString &text) {
        strip().setCurrentIndex(tab);
        w.State().CurView()->SetText(text);
        w.State().CurView()->SetModified(true);
    };
    change(0, QStringLiteral("changed a"));
    change(1, QStringLiteral("changed b"));

    // Cancel keeps the document and stops closing them all.
    answers = {IDCANCEL};
    w.actFileCloseAllExecute();
    EXPECT_EQ(strip().count(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("b.txt"));
    EXPECT_EQ(messages[0].text, QStringLiteral("변경된 내용을 저장하시겠습니까?"));
    EXPECT_EQ(messages[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_FALSE(tabs().CloseAllRunning());

    // Yes with the save dialog cancelled keeps it too.
    answers = {IDYES};
    fileAnswer = {};
    EXPECT_FALSE(tabs().CloseView());
    EXPECT_EQ(strip().count(), 2);
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].kind, MuDialogs::FileDialogKind::SaveFile);
    EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("b.txt"));
    EXPECT_EQ(fileRequests[0].directory, dir + QLatin1Char('/'));

    // Yes writes the whole text where and how the dialog says; the tab closes once
    // it is written.
    const QString saved = dir + QStringLiteral("/saved.txt");
    answers = {IDYES};
    fileAnswer = {true, {saved}, 3};
    EXPECT_FALSE(tabs().CloseView());
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(TestEnv::readBytes(saved), QByteArray("\xEF\xBB\xBF"
                                                    "changed b"));
    EXPECT_EQ(TestEnv::readBytes(b), QByteArray("original b"));
    EXPECT_EQ(captions(), QStringList(QStringLiteral("a.txt")));

    // Onto an existing file: No appends.
    answers = {IDYES, IDNO};
    EXPECT_FALSE(w.State().CurView()->GetFileName().isEmpty());
    EXPECT_FALSE(tabs().CloseView());
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(TestEnv::readBytes(saved), QByteArray("\xEF\xBB\xBF"
                                                    "changed bchanged a"));
    EXPECT_FALSE(w.HasView());

    // No closes without saving.
    w.Open(TOpenRequest::of(a));
    change(0, QStringLiteral("thrown away"));
    answers = {IDNO};
    EXPECT_TRUE(tabs().CloseView());
    EXPECT_FALSE(w.HasView());
    EXPECT_EQ(TestEnv::readBytes(a), QByteArray("original a"));

    // Loading a changed document again asks first; Cancel keeps the changes.
    w.Open(TOpenRequest::of(a));
    change(0, QStringLiteral("edited"));
    answers = {IDCANCEL};
    messages.clear();
    EXPECT_FALSE(w.Open(TOpenRequest::of(a, ttAuto, -1, true)));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(currentText(), QStringLiteral("edited"));
    EXPECT_TRUE(w.State().CurView()->GetModified());
    answers = {IDNO};
    EXPECT_TRUE(w.Open(TOpenRequest::of(a, ttAuto, -1, true)));
    EXPECT_EQ(currentText(), QStringLiteral("original a"));
    w.actFileCloseExecute();

    // A write that fails keeps the document and says so.
    w.Open(TOpenRequest::of(a));
    change(0, QStringLiteral("kept"));
    answers = {IDYES};
    fileAnswer = {true, {dir + QStringLiteral("/no/such/folder/x.txt")}, 1};
    messages.clear();
    EXPECT_FALSE(tabs().CloseView());
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(w.HasView());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, SaveFailure_Message(QStringLiteral("x.txt"), SafeFile::TWriteFailure::Gone));
}

// Closing them all goes on after a document said yes to is written: the next one is
// asked about in turn.
TEST_F(DocTabsTest, CloseAllGoesOnOnceTheDocumentSaidYesToIsWritten)
{
    TMarlune &w = make();
    const QString a = file(QStringLiteral("a.txt"), "original a");
    const QString b = file(QStringLiteral("b.txt"), "original b");
    w.Open(TOpenRequest::of(a));
    w.Open(TOpenRequest::of(b));
    for (int tab : {0, 1}) {
        strip().setCurrentIndex(tab);
        w.State().CurView()->SetText(QStringLiteral("changed"));
        w.State().CurView()->SetModified(true);
    }
    const QString saved = dir + QStringLiteral("/saved.txt");
    answers = {IDYES, IDNO};
    fileAnswer = {true, {saved}, 3};
    w.actFileCloseAllExecute();
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(AppTest::waitFor([&] { return strip().count() == 0; }, 30000));
    EXPECT_EQ(TestEnv::readBytes(saved), QByteArray("\xEF\xBB\xBF"
                                                    "changed"));
    EXPECT_EQ(messages.size(), 2) << "each changed document asked about once";
    EXPECT_EQ(TestEnv::readBytes(a), QByteArray("original a"));
}

TEST_F(DocTabsTest, SaveAsProposesTheDocumentsOwnNameWithATextExtension)
{
    const QString zip = dir + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("vol1/read.me"), "text")});
    TMarlune &w = make();
    const struct {
        QString address;
        QString proposed;
    } cases[] = {
        {file(QStringLiteral("read.me"), "x"), QStringLiteral("read.txt")},
        {file(QStringLiteral("notes.NFO"), "x"), QStringLiteral("notes.NFO")},
        {file(QStringLiteral("plain"), "x"), QStringLiteral("plain.txt")},
        // A member is never proposed to be written over its archive.
        {zip + QStringLiteral("\tvol1/read.me"), QStringLiteral("read.txt")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(openAndWait(w, c.address)) << c.proposed.toStdString();
        fileRequests.clear();
        fileAnswer = {};
        EXPECT_FALSE(tabs().Saver().SaveAs(&view()));
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, c.proposed);
        EXPECT_EQ(fileRequests[0].directory, dir + QLatin1Char('/'));
        EXPECT_EQ(fileRequests[0].filterIndex, 1) << "plain ASCII is written as KS, the same bytes";
        EXPECT_EQ(fileRequests[0].caption, QStringLiteral("새이름으로 저장"));
    }
}

} // namespace

TEST_F(DocTabsTest, AnOpenRequestReadsItsAddressOnce)
{
    TMarlune &w = make();
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled() && !tabs().Loading(); }));
    const QString zip = dir + QStringLiteral("/box.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("inner.txt"), "inner text")});
    const struct {
        QString address;
        QString text;
    } cases[] = {
        {file(QStringLiteral("plain.txt"), "plain text"), QStringLiteral("plain text")},
        // A member loads on the thread pool, through the long-load wait.
        {zip + QStringLiteral("/?inner.txt"), QStringLiteral("inner text")},
    };
    for (const auto &c : cases) {
        // The recent-file list is read entry by entry; an empty one leaves only the request.
        FileList_Clear(context.Lists());
        const int before = FileInfo_ParseCount();
        ASSERT_TRUE(w.Open(TOpenRequest::of(c.address))) << c.address.toStdString();
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(FileInfo_ParseCount() - before, 1) << c.address.toStdString();
        EXPECT_EQ(currentText(), c.text);
    }
}
