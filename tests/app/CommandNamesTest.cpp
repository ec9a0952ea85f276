// What the window calls its commands and choices, in both languages: one name for a
// command wherever it shows (menu, tool bar, status bar, its dialog's title), and the
// current language and encoding marked where the reader picks them.

#include "app/CommandTable.h"
#include "app/Form_Main.h"
#include "app/MenuMnemonics.h"
#include "app/StatusBar.h"
#include "core/MuConfig.h"
#include "forms/Form_Text_Arrange.h"
#include "platform/ProgramFolder.h"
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
    TMarlune &start(const char *language)
    {
        window.reset();
        TMuConfig config;
        config.set(QStringLiteral("App"), QStringLiteral("App.Lang"), QLatin1String(language));
        EXPECT_EQ(config.SaveToFile(ProgramFolder::dataFile(QStringLiteral(".ini"))), 1);
        program.emplace();
        return showWindow();
    }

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

QStringList checkedButtons(const QWidget *panel)
{
    QStringList names;
    for (const QToolButton *button : panel->findChildren<QToolButton *>()) {
        if (button->isChecked())
            names << button->objectName();
    }
    return names;
}

} // namespace

TEST_F(CommandNamesTest, ACommandHasOneNameInItsMenuItemToolButtonStatusButtonAndDialog)
{
    // The buttons that run a command, with it.
    const struct {
        const char *button;
        const char *command;
    } buttons[] = {
        {"btnFileOpen", "actFileOpen"},         {"btnFileOpenHistory", "actFileOpenHistory"},
        {"btnFolderOpen", "actFolderOpen"},     {"btnFileClose", "actFileClose"},
        {"btnBlockCopy", "actBlockCopy"},       {"btnTextFind", "actTextFind"},
        {"btnLineMove", "actLineMove"},         {"btnBookMarkAdd", "actBookMarkAdd"},
        {"btnBookMarkList", "actBookMarkView"}, {"btnListTitle", "actListTitle"},
        {"btnSplitScreen", "actSplitScreen"},   {"btnAutoScroll", "actAutoScroll"},
        {"btnFullScreen", "actFullScreen"},     {"btnOption", "actOption"},
        {"btnStatus_Hanja", "actChangeHanja"},  {"btnStatus_Japan", "actChangeJapan"},
        {"btnStatus_LineInfo", "actLineMove"},  {"btnStatus_AutoScroll", "actAutoScroll"},
        {"btnStatus_Home", "actUpdate"},
    };
    for (const char *language : {"Korean", "English"}) {
        SCOPED_TRACE(language);
        TMarlune &w = start(language);
        for (const auto &b : buttons) {
            auto *button = w.findChild<QToolButton *>(QLatin1String(b.button));
            QAction *command = w.Commands().Find(QLatin1String(b.command));
            ASSERT_TRUE(button && command) << b.button;
            EXPECT_EQ(hintName(button->toolTip()), commandName(command)) << b.button;
        }

        // The re-flow dialog is titled as its menu item.
        ASSERT_TRUE(openAndWait(w, writeText(30)));
        QString title;
        AppTest::whenModal<TfrmTextArrange>([&](TfrmTextArrange *dialog) { title = dialog->windowTitle(); });
        ASSERT_TRUE(w.Commands().Run("actTextArrange"));
        EXPECT_EQ(title, commandName(w.Commands().Find(QStringLiteral("actTextArrange"))));
    }
}

TEST_F(CommandNamesTest, TheLanguageMenuChecksTheLanguageShown)
{
    TMarlune &w = start("English");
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

TEST_F(CommandNamesTest, TheEncodingPanelChecksTheDocumentsEncoding)
{
    TMarlune &w = start("Korean");
    ASSERT_TRUE(openAndWait(w, writeText(30)));
    TMuViewText *view = w.State().CurView();
    const struct {
        TMuEncodeType type;
        const char *button;
    } encodings[] = {{ttUtf8, "btnEncode_Utf8"}, {ttKssm, "btnEncode_Kssm"}};
    for (const auto &e : encodings) {
        if (view->GetEncodeType() != e.type) {
            QTest::mouseClick(w.StatusBar->btnStatus_Encode, Qt::LeftButton);
            ASSERT_TRUE(w.pnlEncodeTypeMenu->isVisible());
            auto *button = w.pnlEncodeTypeMenu->findChild<QToolButton *>(QLatin1String(e.button));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(AppTest::waitFor([&] { return w.State().CurView()->GetEncodeType() == e.type; }));
            view = w.State().CurView();
        }
        QTest::mouseClick(w.StatusBar->btnStatus_Encode, Qt::LeftButton);
        ASSERT_TRUE(w.pnlEncodeTypeMenu->isVisible());
        EXPECT_EQ(checkedButtons(w.pnlEncodeTypeMenu), QStringList{QLatin1String(e.button)});
        QTest::mouseClick(w.StatusBar->btnStatus_Encode, Qt::LeftButton);
        EXPECT_FALSE(w.pnlEncodeTypeMenu->isVisible());
    }
}
