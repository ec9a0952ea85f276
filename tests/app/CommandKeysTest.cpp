// The keys of the main window's commands, pressed in the real window: each shortcut of
// the command table runs its command, whatever the menu titles' mnemonics, in both
// languages.

#include "app/CommandTable.h"
#include "app/Form_Main.h"
#include "app/MenuMnemonics.h"
#include "core/MuThreadTimer.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps the warnings Qt prints while it lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::take);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    static QStringList taken(const QString &part) { return s_warnings.filter(part); }
    static void clear() { s_warnings.clear(); }

private:
    static void take(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_warnings << message;
    }
    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
};

// The window started in either language, as the command names' tests start it.
using CommandKeysTest = AppTest::MainWindowTest;

} // namespace

TEST(MenuMnemonicsTest, ATitleLosesItsMnemonicAndKeepsItsWords)
{
    const struct {
        const char *title;
        const char *plain;
    } cases[] = {
        {"&Window", "Window"},
        {"창(&W)", "창"},
        {"보기 (&V)", "보기"},
        {"Save &As", "Save As"},
        {"Q&&A", "Q&&A"},
        {"Q&&A &View", "Q&&A View"},
        {"언어(Language)", "언어(Language)"},
        {"Trailing&", "Trailing&"},
        {"(&W) first", "first"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MenuMnemonics_Without(QString::fromUtf8(c.title)), QString::fromUtf8(c.plain)) << c.title;
}

// Alt+W wraps and Alt+V saves under a new name although the Window and View menus'
// titles once took those keys; every other shortcut runs its command too.
TEST_F(CommandKeysTest, EveryShortcutOfTheCommandTableRunsItsCommandInBothLanguages)
{
    for (const char *language : {"Korean", "English"}) {
        SCOPED_TRACE(language);
        TMarlune &w = showWindowIn(QLatin1String(language));
        ASSERT_TRUE(w.MainMenu->isVisible()) << "the menu bar's mnemonics are live only while it shows";
        auto *viewMenu = w.MainMenu->findChild<QMenu *>(QStringLiteral("mnuView"));
        auto *windowMenu = w.MainMenu->findChild<QMenu *>(QStringLiteral("mnuWindow"));
        ASSERT_TRUE(viewMenu && windowMenu);
        EXPECT_FALSE(viewMenu->title().isEmpty());
        EXPECT_FALSE(windowMenu->title().isEmpty());

        // Only which command ran counts here: what each does is tested with it.
        const TMuCommandTable &table = w.Commands();
        QStringList ran;
        recordCommandRuns(w, ran);

        WarningCatcher warnings;
        int pressed = 0;
        for (const QString &name : table.Names()) {
            for (const QKeySequence &key : table.Find(name)->shortcuts()) {
                ran.clear();
                w.State().CurView()->setFocus();
                QTest::keySequence(w.State().CurView(), key);
                QApplication::processEvents();
                EXPECT_EQ(ran, QStringList{name}) << key.toString().toStdString();
                ++pressed;
            }
        }
        EXPECT_GT(pressed, 50) << "the table's shortcuts were not found";
        EXPECT_TRUE(WarningCatcher::taken(QStringLiteral("mbiguous")).isEmpty())
            << WarningCatcher::taken(QStringLiteral("mbiguous")).join(u'\n').toStdString();
    }
}

// The menus show the keys the reader's text names: "," and "." for the neighbouring
// documents, and a title that gave its mnemonic way keeps its words in either language.
TEST_F(CommandKeysTest, TheFileMenuShowsTheNeighbourKeysAndTheMenuTitlesKeepTheirWords)
{
    const struct {
        const char *language;
        const char *view;
        const char *window;
    } cases[] = {{"Korean", "보기", "창"}, {"English", "View", "Window"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        TMarlune &w = showWindowIn(QLatin1String(c.language));
        EXPECT_EQ(w.actFileOpenPrev->shortcut(), QKeySequence(Qt::Key_Comma));
        EXPECT_TRUE(w.actFileOpenPrev->shortcuts().contains(QKeySequence(Qt::Key_Less)));
        EXPECT_EQ(w.actFileOpenNext->shortcut(), QKeySequence(Qt::Key_Period));
        EXPECT_TRUE(w.mnuFile->actions().contains(w.actFileOpenPrev));
        EXPECT_TRUE(w.mnuFile->actions().contains(w.actFileOpenNext));
        EXPECT_EQ(w.MainMenu->findChild<QMenu *>(QStringLiteral("mnuView"))->title(),
                  QString::fromUtf8(c.view));
        EXPECT_EQ(w.MainMenu->findChild<QMenu *>(QStringLiteral("mnuWindow"))->title(),
                  QString::fromUtf8(c.window));
        // A menu whose mnemonic no command takes keeps it.
        EXPECT_EQ(QKeySequence::mnemonic(w.mnuFile->title()), QKeySequence(Qt::ALT | Qt::Key_F));
    }
}

// "<" opens the previous document of the folder, as "," does, pressed on the text.
TEST_F(CommandKeysTest, LessThanOpensThePreviousDocumentOfTheFolder)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("less"));
    TestEnv::writeBytes(folder + QStringLiteral("/a.txt"), "first text");
    TestEnv::writeBytes(folder + QStringLiteral("/b.txt"), "second text");
    TMarlune &w = showWindowIn(QStringLiteral("Korean"));
    ASSERT_TRUE(openAndWait(w, folder + QStringLiteral("/b.txt")));
    TMuViewText *view = w.State().CurView();
    view->setFocus();
    QTest::keyClick(view, '<');
    ASSERT_TRUE(waitForLoads(w));
    EXPECT_EQ(w.State().CurView()->GetText(), QStringLiteral("first text"));
    EXPECT_EQ(w.TabSetFileName->count(), 1) << "the previous document takes the tab";
}
