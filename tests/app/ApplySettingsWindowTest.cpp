// The settings applied through the real main window.
#include "app/ApplySettings.h"
#include "app/Form_Main.h"
#include "app/Instance.h"
#include "app/MuOption.h"
#include "core/MuConfig.h"
#include "platform/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QStyle>
#include <QTabBar>

#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ApplyWindow : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override
    {
        window.reset();
        Instance_Free();
        resetSettings();
    }

    static void resetSettings()
    {
        QFile::remove(settingsFile());
        g_Config.reset();
        g_slFileList.reset();
        g_slFolderList.reset();
        g_Option = TMuOption();
    }

    static QString settingsFile() { return ProgramFolder::dataFile(QStringLiteral(".ini")); }

    static void writeSettings(const QList<std::array<QString, 3>> &entries)
    {
        TMuConfig config;
        for (const auto &e : entries)
            config.set(e[0], e[1], e[2]);
        ASSERT_EQ(config.SaveToFile(settingsFile()), 1);
    }

    TMarlune &make()
    {
        window = std::make_unique<TMarlune>();
        window->OnEndProcess = [](QObject *, int) {};
        return *window;
    }

    // The tab strip's place in the window's column, relative to the documents.
    int tabStripOffset() const
    {
        auto *column = qobject_cast<QBoxLayout *>(window->pnlTabSetFileName->parentWidget()->layout());
        return column->indexOf(window->pnlTabSetFileName) - column->indexOf(window->pnlMainBack);
    }

    std::unique_ptr<TMarlune> window;
};

TEST_F(ApplyWindow, DarkThemeFromTheSettingsAndTheCommand)
{
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    writeSettings({{{"App", "App.Theme", "1"}}});
    TMarlune &w = make();
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_TRUE(w.actAppTheme->isChecked());
    EXPECT_FALSE(w.pnlToolBarTop->isVisibleTo(&w));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TMuSkinManager::DarkPalette().color(QPalette::Window));
    EXPECT_EQ(w.actAppTheme->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(w.actions().contains(w.actAppTheme));

    w.actAppTheme->trigger();
    EXPECT_EQ(g_Option.AppTheme, 0);
    EXPECT_FALSE(w.actAppTheme->isChecked());
    EXPECT_FALSE(w.sSkinManager->Active());
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);

    // Switching to the state already in place changes nothing.
    w.SetTheme(0);
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));
    w.SetTheme(2);
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_EQ(g_Option.AppTheme, 2);
    w.SetTheme(1);
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_FALSE(w.pnlToolBarTop->isVisibleTo(&w));

    // A window closed in the dark theme leaves the application as it found it.
    window.reset();
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);
}

TEST_F(ApplyWindow, TabStripSideAndVisibility)
{
    TMarlune &w = make();
    EXPECT_EQ(tabStripOffset(), 1) << "below the documents by default";
    EXPECT_EQ(w.TabSetFileName->shape(), QTabBar::RoundedSouth);
    window.reset();
    resetSettings();

    writeSettings({{{"Option", "FileTab.Position", "1"}}});
    make();
    EXPECT_EQ(tabStripOffset(), -1);
    EXPECT_EQ(window->TabSetFileName->shape(), QTabBar::RoundedNorth);

    const struct {
        int type;
        int tabs;
        bool shown;
    } cases[] = {
        {0, 0, false}, {0, 3, false}, {1, 0, true}, {1, 1, true},
        {2, 0, false}, {2, 1, false}, {2, 2, true}, {7, 3, true},
    };
    for (const auto &c : cases) {
        while (window->TabSetFileName->count() > c.tabs)
            window->TabSetFileName->removeTab(0);
        while (window->TabSetFileName->count() < c.tabs)
            window->TabSetFileName->addTab(QStringLiteral("doc"));
        g_Option.FileTabType = c.type;
        window->UpdateTabBar();
        EXPECT_EQ(window->pnlTabSetFileName->isVisibleTo(window.get()), c.shown) << c.type << " " << c.tabs;
    }
}

TEST_F(ApplyWindow, TrayStateWithoutASystemTray)
{
    writeSettings({{{"App", "App.Tray", "1"}, {"App", "App.TaskBar", "1"}}});
    Config_Load();
    LoadEntryOptions(*g_Config, g_Option);
    TMarlune &w = make();
    EXPECT_TRUE(w.TrayState().Enabled);
    EXPECT_TRUE(w.TrayState().TaskBarButton) << "tray icon shown and the task-bar button kept";
    EXPECT_FALSE(w.TrayState().MinimizeToTray);

    g_Option.AppTaskBar = false;
    w.ApplyTray();
    EXPECT_TRUE(w.TrayState().MinimizeToTray);
    EXPECT_FALSE(w.TrayState().TaskBarButton);

    g_Option.AppTray = false;
    w.ApplyTray();
    EXPECT_FALSE(w.TrayIconEnabled());
    EXPECT_FALSE(w.TrayState().MinimizeToTray);
    EXPECT_TRUE(w.TrayState().TaskBarButton);
}

} // namespace
