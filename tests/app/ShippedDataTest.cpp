// What comes with the program (help documents, title-list rules, language files) is
// found beside the executable when the program folder (MARLUNE_HOME) is new and
// empty: each reader through the real window.
#include "app/Form_Main.h"
#include "app/TitleListCommands.h"
#include "core/Mufileinfo.h"
#include "forms/Form_ListEdit.h"
#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "services/MuWindowState.h"
#include "services/TitleListRules.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/controls/FakeScreens.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Points MARLUNE_HOME at a fresh, empty folder for each test and puts the old value back
// afterwards, so that any shipped file the program reads can only come from the executable's
// folder.
class ShippedDataTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, because the base SetUp starts the program and its paths
        // are fixed then.
        qputenv("MARLUNE_HOME", QFile::encodeName(home));
        AppTest::MainWindowTest::SetUp(); // the program's paths are those of its start
        // These preconditions make the tests meaningful: the program folder holds nothing, and it
        // is not the executable's folder, so nothing is found there by accident.
        ASSERT_TRUE(QDir(home).isEmpty());
        ASSERT_NE(QFileInfo(home), QFileInfo(beside));
    }
    void TearDown() override
    {
        // The base TearDown runs first, so the window is gone before the environment is restored
        // and the folder it used is deleted.
        AppTest::MainWindowTest::TearDown();
        qputenv("MARLUNE_HOME", savedHome);
        QDir(home).removeRecursively();
    }

    // The window in the given interface language ("" for the built-in Korean),
    // shown and active so that its shortcuts reach it.
    TMarlune &make(const QString &language = QString())
    {
        // An empty language writes no settings row, which leaves the built-in Korean interface.
        if (!language.isEmpty())
            writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), language}});
        window = std::make_unique<TMarlune>(context);
        TMarlune &w = *window;
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        return w;
    }

    int tabs() const { return window->TabSetFileName->count(); }
    QString currentText() const
    {
        TMuViewText *view = window->State().CurView();
        // Empty while no document is shown or only the default view is current, so a title check
        // keeps waiting until the help tab is in front.
        return view && view != window->State().ViewDef() ? view->GetText() : QString();
    }

    // Member initializers run at construction, before SetUp overwrites MARLUNE_HOME, so this holds
    // the value to restore.
    const QByteArray savedHome = qgetenv("MARLUNE_HOME");
    const QString home = TestEnv::freshDir(QStringLiteral("empty-program-folder"));
    const QString beside = QCoreApplication::applicationDirPath();
};

struct HelpCase {
    int key;
    Qt::KeyboardModifiers mods;
    const char *action;
    QString korean, english; // each document's first line
};

TEST_F(ShippedDataTest, EveryHelpCommandOpensItsDocumentInTheInterfaceLanguage)
{
    // Each case pairs a key with the Help menu item of the same command, plus the first line of
    // its document in both interface languages.
    const HelpCase cases[] = {
        {Qt::Key_F1, Qt::NoModifier, "actMarlune", QStringLiteral("Marlune란?"),
         QStringLiteral("About Marlune")},
        {Qt::Key_F1, Qt::ShiftModifier, "actMuHelp", QStringLiteral("Marlune 도움말"),
         QStringLiteral("Marlune Help")},
        {Qt::Key_F2, Qt::ShiftModifier, "actUpdateText", QStringLiteral("Marlune 업데이트 내용"),
         QStringLiteral("What Changed in Marlune")},
        {Qt::Key_F3, Qt::ShiftModifier, "actUpdateHistory", QStringLiteral("Marlune 역사"),
         QStringLiteral("History of Marlune")},
    };
    // Korean comes first; each pass rebuilds the window and resets settings at the end, so the
    // English pass starts from a clean state.
    for (const QString &language : {QString(), QStringLiteral("English")}) {
        SCOPED_TRACE(language.isEmpty() ? "Korean" : "English");
        TMarlune &w = make(language);
        // Keys and menu items are sent only once smStart is no longer enabled.
        ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled(); }));
        QMenu *helpMenu = w.menuBar()->findChild<QMenu *>(QStringLiteral("mnuHelp"));
        ASSERT_NE(helpMenu, nullptr);
        for (const HelpCase &c : cases) {
            const QString title = language.isEmpty() ? c.korean : c.english;
            // The key, then the same item of the Help menu: each opens a tab of its own.
            for (int way = 0; way < 2; ++way) {
                const int before = tabs();
                if (way == 0) {
                    QTest::keyClick(&w, Qt::Key(c.key), c.mods);
                } else {
                    QAction *item = nullptr;
                    // The item is found by objectName; with duplicate names, the last match wins.
                    for (QAction *a : helpMenu->actions())
                        if (a->objectName() == QLatin1String(c.action))
                            item = a;
                    ASSERT_NE(item, nullptr) << c.action;
                    item->trigger();
                }
                // Requiring exactly one more tab shows that each way opened its own tab rather
                // than reusing one.
                EXPECT_TRUE(AppTest::waitFor([&] { return tabs() == before + 1; }))
                    << c.action << (way ? " from the menu" : " from its key");
                EXPECT_TRUE(AppTest::waitFor([&] { return currentText().startsWith(title); }))
                    << c.action << ": " << currentText().left(40).toStdString();
                // Closed again, so that the next way must open it anew.
                ASSERT_TRUE(w.Commands().Run("actFileClose"));
                EXPECT_TRUE(AppTest::waitFor([&] { return tabs() == before; }));
            }
        }
        // gtest evaluates the streamed message only on failure, so first() is never called on an
        // empty list.
        EXPECT_TRUE(messageBoxes.isEmpty()) << messageBoxes.first().text.toStdString();
        window.reset();
        resetSettings();
    }
}

// The title list of a board capture finds the posts with the shipped rules, and the
// rule editor's store starts from them.
TEST_F(ShippedDataTest, TheTitleListFindsThePostsWithTheShippedRules)
{
    // The default rule file resolves beside the executable, not in the empty program folder.
    EXPECT_EQ(QFileInfo(ListType_DefaultDefFile()), QFileInfo(beside + QStringLiteral("/marlune.lst.def")));
    const QString capture = TestEnv::freshDir(QStringLiteral("captures")) + QStringLiteral("/board.txt");
    const QString text = QStringLiteral("[제 목] 오늘 정모 공지\n본문 한 줄\n\n"
                                        "[번 호] 1234 / 5678   [제 목] 안녕하세요\n본문\n\n"
                                        "[화일명] HANGUL.ZIP\n설명\n");
    // A UTF-8 byte order mark is prepended so the capture is read as UTF-8.
    TestEnv::writeBytes(capture, "\xEF\xBB\xBF" + text.toUtf8());

    TMarlune &w = make();
    // Fake screens give the title list a known work area before it opens.
    w.TitleListCommands().Screens = FakeScreens::panelAtBottom();
    ASSERT_TRUE(w.Open(TOpenRequest::of(capture)));
    ASSERT_TRUE(w.Commands().Run("actListTitle"));
    TfrmTitleList *list = w.TitleListCommands().TitleList();
    ASSERT_NE(list, nullptr);
    // Collects the memo of every entry that getSplit accepts, joined with '|', so contains()
    // matches a memo or a part of one.
    const auto memos = [list](int index) {
        QStringList out;
        for (const QString &entry : list->list(index)->entries())
            if (const auto info = getSplit(entry))
                out << info->getMemo();
        return out.join(u'|');
    };
    EXPECT_TRUE(memos(TfrmTitleList::liBoard).contains(QStringLiteral("[제 목] 오늘 정모 공지")))
        << memos(TfrmTitleList::liBoard).toStdString();
    EXPECT_TRUE(memos(TfrmTitleList::liBoard).contains(QStringLiteral("안녕하세요")));
    EXPECT_TRUE(memos(TfrmTitleList::liDown).contains(QStringLiteral("[화일명] HANGUL.ZIP")))
        << memos(TfrmTitleList::liDown).toStdString();
    // 15 rules are loaded from the shipped file alone.
    EXPECT_EQ(context.TitleList().types.total(), 15);
    // Only reading has happened so far, so the user's rule file must not exist yet.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/marlune.lst"))) << "nothing written by reading";

    // The rule editor's first OK: a new rule joins the defaults in the user's rule file.
    bool edited = false;
    AppTest::whenModal<TfrmTitleListOption>([&edited](TfrmTitleListOption *dialog) {
        edited = true;
        EXPECT_EQ(dialog->lbBoard->count(), 6);
        // This hook replaces the modal editor: it fills the first field, presses OK, and returns
        // the editor's result to the add step.
        dialog->OnShowEditor = [](TfrmTitleListOption *, TfrmTitleListEdit &editor) {
            editor.edData[0]->setText(QStringLiteral("[새 규칙]"));
            editor.btnOkClick();
            return editor.result();
        };
        // Add followed by OK is the first store, which writes the user file.
        dialog->btnAddClick();
        dialog->btnOkClick();
    });
    ASSERT_TRUE(w.Commands().Run("actListTypeEdit"));
    ASSERT_TRUE(edited);
    ASSERT_TRUE(QFileInfo::exists(home + QStringLiteral("/marlune.lst")));
    TTitleListRules stored;
    // The defaults path points to a file that does not exist, so the count comes from the user's
    // file alone: 15 defaults + 1 new rule = 16.
    ListType_Load(
        stored, TListStore{home + QStringLiteral("/marlune.lst"), home + QStringLiteral("/none.def"), false},
        true);
    EXPECT_EQ(stored.types.total(), 16) << "the defaults and the new rule";
}

} // namespace
