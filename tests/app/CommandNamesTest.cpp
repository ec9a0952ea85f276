// What the window calls its commands and choices, in both languages: one name for a
// command wherever it shows (menu, tool bar, status bar, its dialog's title), each
// command button running the command it names, and the current language marked where
// the reader picks it (the encoding's mark: ViewModeCommandsTest).

#include "app/CommandTable.h"
#include "app/Form_Main.h"
#include "app/MenuMnemonics.h"
#include "app/StatusBar.h"
#include "forms/Form_Text_Arrange.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A command's name as its menu item shows it, without the key after the tab, the
// mnemonic or a closing "...".
QString commandName(const QAction *action)
{
    QString name = MenuMnemonics_Without(action->text().section(u'\t', 0, 0)).trimmed();
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return name;
}

// A hint's name without the key it may name at its end: "Hanja in Hangul (F7)".
QString hintName(const QString &hint)
{
    static const QRegularExpression key(QStringLiteral("\\s*\\((F\\d+|Ctrl\\+[^)]*|Alt\\+[^)]*)\\)$"));
    return QString(hint).remove(key).trimmed();
}

class CommandNamesTest : public AppTest::MainWindowTest {
protected:
    QString writeText(int lines)
    {
        const QString path = TestEnv::freshDir(QStringLiteral("names")) + QStringLiteral("/doc.txt");
        AppTest::writeNumberedText(path, lines);
        return path;
    }
};

QStringList checkedItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *item : menu->actions()) {
        if (item->isChecked())
            items << item->text();
    }
    return items;
}

// The buttons that run a command, with it: the tool bar's, the status bar's and the
// quick menus'. Where a button shows a hint, the hint names its command (the quick
// menus' buttons show none); a click on it triggers the command's action, but for the
// status bar's buttons, which reach their commands through the status bar's own
// handlers.
const struct CommandButton {
    const char *button;
    const char *command;
    bool hinted;
    bool triggersAction;
} kCommandButtons[] = {
    {"btnFileOpen", "actFileOpen", true, true},
    {"btnFileOpenHistory", "actFileOpenHistory", true, true},
    {"btnFolderOpen", "actFolderOpen", true, true},
    {"btnFileClose", "actFileClose", true, true},
    {"btnBlockCopy", "actBlockCopy", true, true},
    {"btnTextFind", "actTextFind", true, true},
    {"btnLineMove", "actLineMove", true, true},
    {"btnBookMarkAdd", "actBookMarkAdd", true, true},
    {"btnBookMarkList", "actBookMarkView", true, true},
    {"btnListTitle", "actListTitle", true, true},
    {"btnSplitScreen", "actSplitScreen", true, true},
    {"btnAutoScroll", "actAutoScroll", true, true},
    {"btnFullScreen", "actFullScreen", true, true},
    {"btnOption", "actOption", true, true},
    {"btnStatus_Hanja", "actChangeHanja", true, false},
    {"btnStatus_Japan", "actChangeJapan", true, false},
    {"btnStatus_LineInfo", "actLineMove", true, false},
    {"btnStatus_AutoScroll", "actAutoScroll", true, false},
    {"btnStatus_Home", "actUpdate", true, false},
    {"btnQuickAutoScroll", "actAutoScroll", false, true},
    {"btnQuickFileOpen", "actFileOpen", false, true},
    {"btnQuickMenu_Find", "actTextFind", false, true},
    {"btnQuickFullScreen", "actFullScreen", false, true},
    {"btnQuickLineMove", "actLineMove", false, true},
    {"btnQuickOption", "actOption", false, true},
    {"btnQuickImageOpen", "actFileOpen", false, true},
    {"btnQuickImageFullScreen", "actFullScreen", false, true},
    {"btnQuickImagePrev", "actFileOpenPrev", false, true},
    {"btnQuickImageNext", "actFileOpenNext", false, true},
    {"btnQuickImageOption", "actOption", false, true},
};

} // namespace

TEST_F(CommandNamesTest, ACommandHasOneNameInItsMenuItemToolButtonStatusButtonAndDialog)
{
    for (const char *language : {"Korean", "English"}) {
        SCOPED_TRACE(language);
        TMarlune &w = showWindowIn(QLatin1String(language));
        for (const CommandButton &b : kCommandButtons) {
            auto *button = w.findChild<QToolButton *>(QLatin1String(b.button));
            QAction *command = w.Commands().Find(QLatin1String(b.command));
            ASSERT_TRUE(button && command) << b.button;
            if (b.hinted) {
                EXPECT_EQ(hintName(button->toolTip()), commandName(command)) << b.button;
            }
        }

        // The re-flow dialog is titled as its menu item.
        ASSERT_TRUE(openAndWait(w, writeText(30)));
        QString title;
        AppTest::whenModal<TfrmTextArrange>([&](TfrmTextArrange *dialog) { title = dialog->windowTitle(); });
        ASSERT_TRUE(w.Commands().Run("actTextArrange"));
        EXPECT_EQ(title, commandName(w.Commands().Find(QStringLiteral("actTextArrange"))));
    }
}

TEST_F(CommandNamesTest, EveryCommandButtonRunsTheActionItNames)
{
    TMarlune &w = make();
    QStringList ran;
    recordCommandRuns(w, ran);
    auto *copy = w.findChild<QToolButton *>(QStringLiteral("btnBlockCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected";
    copy->setEnabled(true);
    for (const CommandButton &b : kCommandButtons) {
        if (!b.triggersAction)
            continue;
        SCOPED_TRACE(b.button);
        auto *button = w.findChild<QToolButton *>(QLatin1String(b.button));
        ASSERT_NE(button, nullptr);
        ran.clear();
        button->click();
        EXPECT_EQ(ran, QStringList{QLatin1String(b.command)});
    }
}

TEST_F(CommandNamesTest, TheLanguageMenuChecksTheLanguageShown)
{
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    EXPECT_EQ(checkedItems(w.mnuLang), QStringList{QStringLiteral("English")});
    QAction *korean = nullptr;
    for (QAction *item : w.mnuLang->actions()) {
        if (item->text() == QStringLiteral("Korean"))
            korean = item;
    }
    ASSERT_NE(korean, nullptr);
    korean->trigger();
    EXPECT_EQ(w.actFileOpen->text(), QStringLiteral("파일 열기"));
    EXPECT_EQ(checkedItems(w.mnuLang), QStringList{QStringLiteral("Korean")});

    // A language chosen elsewhere (the settings dialog) is marked when the menu opens.
    TMuOption chosen = context.Option();
    chosen.AppLang = QStringLiteral("English");
    settings.Commit(context.Option(), chosen);
    emit w.mnuLang->aboutToShow();
    EXPECT_EQ(checkedItems(w.mnuLang), QStringList{QStringLiteral("English")});
}
