/*
 * Checks that every command name the key tables or the language files use has an action in the
 * main window's command table, and that the table's actions are the window's own named children,
 * runnable by name. Names come from KeyActions_CommandNames first; language-file names are then
 * added once each, skipping those the title list window owns itself. A name on the waiting list is
 * excused while it has no action, and the test fails once it gets one, so the list can only
 * shrink.
 */
#include "app/CommandTable.h"
#include "app/KeyActions.h"
#include "forms/Form_ListTitle.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Commands named by the key tables or the language files whose actions arrive with
// windows and view commands not built yet. A name leaves this list when its action
// joins the command table.
const QStringList kWaitingForTheirActions = {};

// The component names of the language files' "name=caption" and "name.Property=text"
// lines that name actions.
QStringList languageFileActionNames()
{
    QStringList names;
    const QDir folder(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../data/lang"));
    const QStringList files = folder.entryList({QStringLiteral("*.lng")}, QDir::Files);
    EXPECT_FALSE(files.isEmpty()) << "no language files in " << folder.path().toStdString();
    // An optional byte-order mark may open a file's first line; the name before "." or "=" is
    // captured, so "actFileOpen.Hint=Open" gives actFileOpen.
    const QRegularExpression actionLine(QStringLiteral("^\\x{FEFF}?(act\\w+)[.=]"));
    for (const QString &file : files) {
        QFile in(folder.filePath(file));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const QString &line : QString::fromUtf8(in.readAll()).split(u'\n')) {
            const QRegularExpressionMatch match = actionLine.match(line);
            // A name in several files is kept once, in the order it first appears.
            if (match.hasMatch() && !names.contains(match.captured(1)))
                names << match.captured(1);
        }
    }
    return names;
}

// Actions of the side windows: the language files name them too, but they are the
// side windows' own and never rows of the main window's table.
QStringList sideWindowActionNames(QWidget *mainWindow)
{
    QStringList names;
    // A fresh context builds a title list window only to read the names of its actions; actions
    // with no name are skipped.
    TAppContext context;
    TfrmTitleList titleList(mainWindow, context.TitleList(), context.Settings());
    for (const QAction *action : titleList.findChildren<QAction *>()) {
        if (!action->objectName().isEmpty())
            names << action->objectName();
    }
    return names;
}

class CommandTableTest : public AppTest::MainWindowTest {};

} // namespace

TEST_F(CommandTableTest, EveryCommandNamedByTheKeyTablesOrTheLanguageFilesHasAnAction)
{
    window = std::make_unique<TMarlune>(context);
    const TMuCommandTable &table = window->Commands();

    QStringList named = KeyActions_CommandNames();
    const QStringList sideWindows = sideWindowActionNames(window.get());
    for (const QString &name : languageFileActionNames()) {
        if (!named.contains(name) && !sideWindows.contains(name))
            named << name;
    }
    // Without this check, reading no names at all would leave missing empty and pass.
    ASSERT_TRUE(named.contains(QStringLiteral("actFileOpen"))) << "the names were not read";

    QStringList missing;
    for (const QString &name : named) {
        if (!table.Find(name) && !kWaitingForTheirActions.contains(name))
            missing << name;
    }
    EXPECT_TRUE(missing.isEmpty()) << "named but without an action: " << missing.join(u' ').toStdString();

    // A waiting name that now has an action fails the test here, so the list never excuses a name
    // that no longer needs it.
    QStringList arrived;
    for (const QString &name : kWaitingForTheirActions) {
        if (table.Find(name))
            arrived << name;
    }
    EXPECT_TRUE(arrived.isEmpty()) << "have their actions now, take them off the waiting list: "
                                   << arrived.join(u' ').toStdString();
}

TEST_F(CommandTableTest, ActionsAreTheWindowsNamedChildrenAndRunByName)
{
    window = std::make_unique<TMarlune>(context);
    TMarlune &w = *window;
    const TMuCommandTable &table = w.Commands();
    ASSERT_FALSE(table.Names().isEmpty());
    for (const QString &name : table.Names()) {
        QAction *action = table.Find(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        // Only direct children count, so an action owned by a nested widget under the same name
        // fails.
        EXPECT_EQ(w.findChild<QAction *>(name, Qt::FindDirectChildrenOnly), action) << name.toStdString();
        // Being among the window's actions lets its shortcut work with no menu showing it.
        EXPECT_TRUE(w.actions().contains(action)) << name.toStdString() << " works without a menu";
    }
    EXPECT_TRUE(table.Find(QStringLiteral("actChangeHanja"))->isCheckable());
    EXPECT_FALSE(table.Find(QStringLiteral("actFileOpen"))->isCheckable());

    // Running the toggle twice puts the theme back where it started.
    const bool before = w.actAppTheme->isChecked();
    EXPECT_TRUE(table.Run("actAppTheme"));
    EXPECT_NE(w.actAppTheme->isChecked(), before);
    EXPECT_TRUE(table.Run("actAppTheme"));
    EXPECT_EQ(w.actAppTheme->isChecked(), before);
    EXPECT_FALSE(table.Run("actAppThem")) << "a misspelt name runs nothing";
}
