/*
 * Tests the bookmark row texts and the TfrmBookMark window. The window reads and writes a
 * TBookMarkStore from a TAppContext whose bookmark file lies in a fresh test folder. It reaches
 * the rest of the program only through TBookMarkHost callbacks, which here record opened lines,
 * positions and focus calls. MuDialogs::ScopedHooks replaces message boxes and file choosers
 * during each test: questions are recorded and answered with answer, and a chooser returns
 * chosenFile or is cancelled when that is empty. Tests drive the window through click handlers and
 * key presses, then check the list, the store and the files on disk.
 */
#include "forms/Form_BookMark.h"

#include "core/Mufileinfo.h"
#include "core/MulibDate.h"
#include "platform/RegistryStore.h"
#include "services/AppContext.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a stored line through BookMark_MakeLine. The memo is padded with blanks, which the row
// texts trim.
QString lineOf(const QString &path, int pos, int size = 1000, const QString &date = "20240517210309")
{
    TBookMarkPlace place;
    place.spec = path;
    place.position = pos;
    place.size = size;
    place.memo = QStringLiteral("  memo of %1 ").arg(pos);
    place.date = date;
    return BookMark_MakeLine(place);
}

TEST(BookMarkRowTexts, PercentagesAndDates)
{
    struct Case {
        int pos, size;
        const char *percent;
    };
    // Column 2 shows position over size with one decimal, right-aligned in six characters: 50 of
    // 1000 gives "  5.0%". A size of 0 gives "  0.0%". Column 0 keeps the spec, column 1 the
    // trimmed memo, and column 3 the date in two-digit fields.
    for (const Case c : {Case{50, 1000, "  5.0%"}, Case{500, 1000, " 50.0%"}, Case{1000, 1000, "100.0%"},
                         Case{50, 0, "  0.0%"}}) {
        const QStringList texts = BookMark_RowTexts(lineOf(QStringLiteral("/a.zip\tb/c.txt"), c.pos, c.size));
        EXPECT_EQ(texts.value(2), QString::fromUtf8(c.percent)) << c.pos << "/" << c.size;
        EXPECT_EQ(texts.value(0), QStringLiteral("/a.zip\tb/c.txt"));
        EXPECT_EQ(texts.value(1), QStringLiteral("memo of %1").arg(c.pos));
        EXPECT_EQ(texts.value(3), QStringLiteral("24-05-17 21:03"));
    }
}

// The file column names each level by its own bytes: a byte that is not UTF-8 and a
// control character as the tab and the messages show them, "\\" kept in a disk name.
TEST(BookMarkRowTexts, FileNamesAsTheyAreShown)
{
    const struct {
        QStringList levels;
        const char *shown; // UTF-8
    } cases[] = {
        {{QStringLiteral("/d/caf") + QChar(0xDCE9) + QStringLiteral(".txt")}, "/d/caf\\xE9.txt"},
        {{QStringLiteral("/d/a\\b.txt")}, "/d/a\\b.txt"},
        {{QStringLiteral("/d/t\tb.zip"), QStringLiteral("m.txt")}, "/d/t\\tb.zip\tm.txt"},
    };
    // toString joins the levels with a real tab, while a tab inside a level name is shown escaped.
    for (const auto &c : cases) {
        TMuFileInfo info;
        for (int i = 0; i < c.levels.size(); ++i)
            info.set(i, c.levels.at(i));
        EXPECT_EQ(BookMark_RowTexts(info.toString()).value(0), QString::fromUtf8(c.shown)) << c.shown;
    }
}

class BookMarkWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::freshDir(QStringLiteral("bmkwin"));
        // The bookmark file is moved into the test folder, so the program's own store is never
        // touched. OnOpen reports success as openWorks says.
        TAppPaths paths = TAppPaths::OfProgramFolder();
        paths.BookMarkFile = dir + QStringLiteral("/marlune.bmk");
        context = std::make_unique<TAppContext>(paths);
        host.Settings = &context->Settings();
        host.OnOpen = [this](QObject *, const QString &line, int pos, bool &ok) {
            opened << line;
            openedAt << pos;
            ok = openWorks;
        };
        host.OnFocusView = [this](QObject *) { ++focused; };
        messageHook = std::make_unique<MuDialogs::ScopedHooks>(
            [this](const MuDialogs::MessageRequest &r) {
                questions << r.text;
                return answer;
            },
            [this](const MuDialogs::FileRequest &r) {
                chooserKinds << r.kind;
                MuDialogs::FileAnswer a;
                a.accepted = !chosenFile.isEmpty();
                a.files = {chosenFile};
                return a;
            });
    }
    void TearDown() override { messageHook.reset(); }

    void writeStore(const QString &path, const QStringList &lines)
    {
        // An ASSERT inside a void helper ends only the helper, not the calling test.
        ASSERT_TRUE(BookMark_Save(TBookMarkStore::File(path), lines));
    }
    // Tests write the store before calling this, and the list reflects it right after
    // construction.
    std::unique_ptr<TfrmBookMark> window()
    {
        return std::make_unique<TfrmBookMark>(nullptr, context->BookMarkStore(), host);
    }

    QString dir;
    std::unique_ptr<TAppContext> context;
    TBookMarkHost host;
    std::unique_ptr<MuDialogs::ScopedHooks> messageHook;
    QStringList opened;
    QList<int> openedAt;
    bool openWorks = true;
    int focused = 0;
    // Every question is declined unless a test sets another answer.
    int answer = IDNO;
    QStringList questions;
    QString chosenFile;
    QList<MuDialogs::FileDialogKind> chooserKinds;
};

TEST_F(BookMarkWindowTest, ListsTheStoreAndGoesToTheSelectedPlace)
{
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/a.txt", 10), lineOf("/d/b.txt", 20)});
    auto w = window();
    ASSERT_EQ(w->List().size(), 2);
    EXPECT_EQ(w->SelectedIndex(), 0);
    EXPECT_EQ(w->lvBookMark->model()->rowCount(), 2);
    // The double-click opens the selected row, so OnOpen gets the second row's position 20, focus
    // is asked once and no question appears.
    w->SelectRow(1);
    w->lvBookMarkDblClick();
    EXPECT_EQ(openedAt, QList<int>{20});
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(BookMarkWindowTest, ASamePlaceTwiceInAFileShowsOnce)
{
    const QString other = dir + QStringLiteral("/other.bmk");
    // "/D/A.txt" is another file: its place is one of its own.
    writeStore(other, {lineOf("/d/a.txt", 10), lineOf("/d/a.txt", 10), lineOf("/D/A.txt", 10),
                       lineOf("/d/a.txt", 11)});
    auto w = window();
    chosenFile = other;
    w->btnBookMark_OpenClick();
    // Two identical lines collapse into one, while "/D/A.txt" (case) and position 11 stay separate
    // rows, leaving three.
    EXPECT_EQ(w->List().size(), 3);
}

// Delete after opening another file changes that file, never the program's store.
TEST_F(BookMarkWindowTest, DeleteWritesBackToTheFileTheListCameFrom)
{
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/own.txt", 1)});
    const QByteArray ownBefore = TestEnv::readBytes(context->Paths().BookMarkFile);
    const QString other = dir + QStringLiteral("/other.bmk");
    writeStore(other, {lineOf("/d/x.txt", 1), lineOf("/d/y.txt", 2)});

    auto w = window();
    chosenFile = other;
    // The O key opens the chooser like the open button, and the Delete key deletes the selected
    // row.
    QTest::keyClick(w->lvBookMark, Qt::Key_O);
    ASSERT_EQ(w->List().size(), 2);
    w->SelectRow(0);
    // The deletion is written to other.bmk, and the program's store stays byte for byte as it was.
    QTest::keyClick(w->lvBookMark, Qt::Key_Delete);
    EXPECT_EQ(BookMark_Load(TBookMarkStore::File(other)).size(), 1);
    EXPECT_EQ(TestEnv::readBytes(context->Paths().BookMarkFile), ownBefore);

    // Deleting the last one empties the chosen file but keeps it.
    w->btnBookMark_DelClick();
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(BookMark_Load(TBookMarkStore::File(other)).isEmpty());
    EXPECT_EQ(TestEnv::readBytes(context->Paths().BookMarkFile), ownBefore);
}

TEST_F(BookMarkWindowTest, DeletingTheLastOwnBookmarkRemovesTheStoreFile)
{
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/own.txt", 1)});
    auto w = window();
    // Unlike a chosen file, the program's own store file is removed once its last bookmark is
    // deleted.
    w->btnBookMark_DelClick();
    EXPECT_TRUE(w->List().isEmpty());
    EXPECT_FALSE(QFile::exists(context->Paths().BookMarkFile));
}

TEST_F(BookMarkWindowTest, SavingAnEmptyListWritesAnEmptyFile)
{
    auto w = window();
    ASSERT_TRUE(w->List().isEmpty());
    chosenFile = dir + QStringLiteral("/empty.bmk");
    // The file is given old content first, so the check shows that saving an empty list overwrites
    // it with an empty file.
    TestEnv::writeBytes(chosenFile, "old\r\n");
    QTest::keyClick(w->lvBookMark, Qt::Key_S);
    ASSERT_EQ(chooserKinds, QList<MuDialogs::FileDialogKind>{MuDialogs::FileDialogKind::SaveFile});
    EXPECT_TRUE(QFile::exists(chosenFile));
    EXPECT_TRUE(BookMark_Load(TBookMarkStore::File(chosenFile)).isEmpty());
}

// In registry mode the files chosen are still files.
TEST_F(BookMarkWindowTest, ChosenFilesAreFilesInRegistryMode)
{
    // With RegSave on and a registry attached, regStore reads and writes the ini-backed registry.
    // Choosing files to open or save still uses files, and the registry keeps its one line.
    context->Settings().Set(&TMuOption::RegSave, true);
    RegistryStore registry(dir + QStringLiteral("/registry.ini"));
    TBookMarkStore regStore = context->BookMarkStore();
    regStore.registry = &registry;
    ASSERT_TRUE(BookMark_Save(regStore, {lineOf("/d/reg.txt", 5)}));

    const QString other = dir + QStringLiteral("/other.bmk");
    writeStore(other, {lineOf("/d/x.txt", 1)});
    TfrmBookMark w(nullptr, regStore, host);
    ASSERT_EQ(w.List().size(), 1);
    EXPECT_TRUE(w.List().at(0).contains(QStringLiteral("reg.txt")));
    chosenFile = other;
    w.btnBookMark_OpenClick();
    ASSERT_EQ(w.List().size(), 1);
    EXPECT_TRUE(w.List().at(0).contains(QStringLiteral("x.txt")));

    chosenFile = dir + QStringLiteral("/saved.bmk");
    w.btnBookMark_SaveClick();
    EXPECT_EQ(BookMark_Load(TBookMarkStore::File(chosenFile)), w.List());
    EXPECT_EQ(BookMark_Load(regStore).size(), 1);
    EXPECT_TRUE(BookMark_Load(regStore).at(0).contains(QStringLiteral("reg.txt")));
}

TEST_F(BookMarkWindowTest, AFailedGoRemovesTheBookmarkOnlyWhenTheUserAgrees)
{
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/gone.txt", 1), lineOf("/d/b.txt", 2)});
    auto w = window();
    // OnOpen now fails, so a go asks one question. IDNO keeps both rows in the list and in the
    // store, and IDYES removes the failed row from both.
    openWorks = false;
    answer = IDNO;
    w->lvBookMarkDblClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(w->List().size(), 2);
    EXPECT_EQ(BookMark_Load(context->BookMarkStore()).size(), 2);

    answer = IDYES;
    w->lvBookMarkDblClick();
    EXPECT_EQ(w->List().size(), 1);
    EXPECT_EQ(BookMark_Load(context->BookMarkStore()).size(), 1);
}

TEST_F(BookMarkWindowTest, AddReplacesTheRowInPlaceAndMovesItFirstInTheStore)
{
    // The view is loaded from doc, and the store's second line names the same file, so Add must
    // find and replace that row.
    const QString doc = dir + QStringLiteral("/doc.txt");
    TestEnv::writeBytes(doc, "text\n");
    TMuViewText view;
    ASSERT_TRUE(view.LoadFromFile(TDocAddress::parse(doc), ttUtf8, -888, -1));
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/a.txt", 1), lineOf(view.GetFileName(), 0)});
    TMuViewText *current = &view;
    host.OnGetView = [&current](QObject *, TMuViewText *&v) { v = current; };

    auto w = window();
    ASSERT_EQ(w->List().size(), 2);
    // The list keeps the row at index 1, while the store writes the new line first.
    w->btnBookMark_AddClick();
    ASSERT_EQ(w->List().size(), 2);
    EXPECT_TRUE(w->List().at(1).contains(QStringLiteral("doc.txt")));
    const QStringList stored = BookMark_Load(context->BookMarkStore());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(0).contains(QStringLiteral("doc.txt")));

    // With OnGetView giving no view, Add changes nothing.
    current = nullptr;
    w->btnBookMark_AddClick();
    EXPECT_EQ(w->List().size(), 2);
}

TEST_F(BookMarkWindowTest, CloseAfterGoWhenSoSet)
{
    writeStore(context->Paths().BookMarkFile, {lineOf("/d/a.txt", 1)});
    auto w = window();
    w->show();
    w->lvBookMarkDblClick();
    EXPECT_TRUE(w->isVisible()) << "stays open by default";

    // With BookMarkClose set, a go hides the window at once and tmClose fires later, at least 150
    // ms after the double-click. 20000 ms is only the wait limit.
    context->Settings().Set(&TMuOption::BookMarkClose, true);
    bool closed = false;
    QObject::connect(w->tmClose, &QTimer::timeout, [&closed] { closed = true; });
    QElapsedTimer clock;
    clock.start();
    w->lvBookMarkDblClick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 20000));
    EXPECT_GE(clock.elapsed(), 150);
}

} // namespace
