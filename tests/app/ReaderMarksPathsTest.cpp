// Bookmarks and the language menu as a reader meets them in the real main window: Alt+Z
// with the bookmark window open, a list file on disk that cannot be read, and a switch
// of language with a document and its title list.

#include "app/Form_Main.h"
#include "app/TitleListCommands.h"
#include "forms/Form_ListTitle.h"
#include "services/MuLang.h"
#include "core/MulibTextFile.h"
#include "forms/Form_BookMark.h"
#include "services/BookMark.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ReaderMarksPathsTest : public AppTest::DocumentWindowTest {
protected:
    // The program's bookmarks are the test's own.
    void TearDown() override
    {
        if (window)
            BookMark_Clear(context.BookMarkStore());
        AppTest::DocumentWindowTest::TearDown();
    }

    // The window shown, through its start, without bookmarks, reading a long text.
    TMarlune &showWithText()
    {
        TMarlune &w = showWindow();
        BookMark_Clear(context.BookMarkStore());
        const QString path = dir + QStringLiteral("/long.txt");
        AppTest::writeNumberedText(path, 3000);
        EXPECT_TRUE(openAndWait(w, path));
        return w;
    }

    void focusView()
    {
        window->activateWindow();
        view().setFocus();
        ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
    }

    void keyOnView(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        focusView();
        QTest::keyClick(&view(), key, modifiers);
    }

    TfrmBookMark *openBookMarks()
    {
        keyOnView(Qt::Key_Z);
        TfrmBookMark *found = nullptr;
        EXPECT_TRUE(AppTest::waitFor([&] {
            found = window->findChild<TfrmBookMark *>();
            return found && found->isVisible();
        }));
        return found;
    }

    QString storeFile() { return context.BookMarkStore().filePath(); }
};

// The bookmark window stays open while the reader goes on; a bookmark added meanwhile
// with Alt+Z is listed there, and deleting another one in the window keeps it on disk.
TEST_F(ReaderMarksPathsTest, AltZWithTheBookmarkWindowOpenSurvivesADeleteInTheWindow)
{
    showWithText();
    keyOnView(Qt::Key_Z, Qt::AltModifier);
    const QStringList first = BookMark_Load(context.BookMarkStore());
    ASSERT_EQ(first.size(), 1);

    TfrmBookMark *bookMarks = openBookMarks();
    ASSERT_NE(bookMarks, nullptr);
    ASSERT_EQ(bookMarks->List().size(), 1);

    keyOnView(Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(view().Row(), 0);
    keyOnView(Qt::Key_Z, Qt::AltModifier);
    const QStringList both = BookMark_Load(context.BookMarkStore());
    ASSERT_EQ(both.size(), 2);
    const QString added = both.first();

    EXPECT_EQ(bookMarks->List().size(), 2) << "the open window does not list the bookmark just added";
    const int older = BookMark_Find(bookMarks->List(), first.first());
    ASSERT_GE(older, 0);
    bookMarks->SelectRow(older);
    bookMarks->btnBookMark_DelClick();

    const QStringList kept = BookMark_Load(context.BookMarkStore());
    ASSERT_EQ(kept.size(), 1) << "the delete in the window dropped the bookmark added with Alt+Z";
    EXPECT_EQ(BookMark_Find(kept, added), 0);
    bookMarks->close();
}

// A list file too large to read (as one that cannot be opened) is not written over with
// a list of only the new bookmark: Alt+Z says it failed and the file stays as it was.
TEST_F(ReaderMarksPathsTest, AListFileThatCannotBeReadIsNotWrittenOverByAltZ)
{
    showWithText();
    const QString path = storeFile();
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("\xEF\xBB\xBF");
        // Sparse: no disk space is taken.
        ASSERT_TRUE(big.resize(kMaxWholeFileBytes + 1));
    }
    keyOnView(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(QFileInfo(path).size(), kMaxWholeFileBytes + 1);
    QFile::remove(path);
}

// The language menu with a document open: the title list switches whether it is shown
// at the moment or hidden and shown again afterwards.
TEST_F(ReaderMarksPathsTest, TheLanguageMenuSwitchesTheTitleListShownOrHidden)
{
    window.reset();
    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("English")}});
    program.emplace();
    TMarlune &w = showWithText();
    w.BuildLanguageMenu();
    const auto choose = [&w](const QString &language) {
        for (QAction *item : w.mnuLang->actions()) {
            if (Lang_NameOf(item).compare(language, Qt::CaseInsensitive) == 0) {
                w.actLangKorExecute(item);
                return true;
            }
        }
        return false;
    };
    TTitleListCommands &titles = w.TitleListCommands();
    titles.ShowTitleList();
    TfrmTitleList *list = titles.TitleList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Title List"));

    struct Case {
        const char *language;
        bool shown;
        const char16_t *title;
        const char16_t *openCaption;
    };
    for (const Case &c : {Case{"Korean", true, u"제목 리스트", u"파일 열기"},
                          Case{"English", false, u"Title List", u"Open File"},
                          Case{"Korean", false, u"제목 리스트", u"파일 열기"}}) {
        if (!c.shown)
            titles.ToggleTitleList();
        ASSERT_EQ(list->isVisible(), c.shown);
        ASSERT_TRUE(choose(QString::fromLatin1(c.language)));
        if (!c.shown)
            titles.ShowTitleList();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->windowTitle(), QString::fromUtf16(c.title)) << c.language << (c.shown ? " shown" : " hidden");
        EXPECT_EQ(w.actFileOpen->text(), QString::fromUtf16(c.openCaption)) << c.language;
    }
}

} // namespace
