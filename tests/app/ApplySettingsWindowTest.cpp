// The settings applied through the real main window.
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/TitleListCommands.h"
#include "controls/MuIndicatorStyle.h"
#include "platform/ProgramFolder.h"
#include "services/ApplySettings.h"
#include "services/Instance.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QImage>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

class ApplyWindow : public AppTest::MainWindowTest {
protected:
    // The tab strip's place in the window's column, relative to the documents.
    int tabStripOffset() const
    {
        auto *column = qobject_cast<QBoxLayout *>(window->pnlTabSetFileName->parentWidget()->layout());
        return column->indexOf(window->pnlTabSetFileName) - column->indexOf(window->pnlMainBack);
    }

    // A document view shown in a tab, as opening a document makes one.
    TMuViewText *openDocumentView()
    {
        auto *view = new TMuViewText(window->pnlMainBack);
        view->SetHanLib(window->State().HanLib());
        window->TabSetFileName->addTab(QStringLiteral("doc"));
        window->State().SetCurView(view);
        return view;
    }

    static QByteArray fontBytes(int size, char seed)
    {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 5);
        return bytes;
    }
};

// The alpha of the middle of a view's background as it paints it.
int backgroundAlpha(TMuViewText &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.viewport()->render(&image);
    return qAlpha(image.pixel(image.width() / 2, image.height() / 2));
}

TEST_F(ApplyWindow, DarkThemeFromTheSettingsAndTheCommand)
{
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    // The light theme is the style found with readable indicators and selection.
    const QPalette lightPalette = TMuIndicatorStyle::ReadableSelection(paletteBefore);
    writeSettings({{{"App", "App.Theme", "1"}}});
    TMarlune &w = make();
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_TRUE(w.actAppTheme->isChecked());
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w)) << "the dark theme keeps the tool bar";
    EXPECT_EQ(TMuIndicatorStyle::CurrentName().toLower(), QStringLiteral("fusion"));
    EXPECT_NE(qobject_cast<TMuIndicatorStyle *>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TMuSkinManager::DarkPalette().color(QPalette::Window));
    EXPECT_EQ(w.actAppTheme->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(w.actions().contains(w.actAppTheme));

    w.actAppTheme->trigger();
    EXPECT_EQ(context.Option().AppTheme, 0);
    EXPECT_FALSE(w.actAppTheme->isChecked());
    EXPECT_FALSE(w.sSkinManager->Active());
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));
    EXPECT_EQ(TMuIndicatorStyle::CurrentName(), styleBefore);
    EXPECT_EQ(QApplication::palette(), lightPalette);

    // Switching to the state already in place changes nothing.
    w.SetTheme(0);
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));
    w.SetTheme(2);
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_EQ(context.Option().AppTheme, 2);
    w.SetTheme(1);
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));

    // Ctrl+K leaves a tool bar the user hid hidden, and a shown one shown.
    w.pnlToolBarTop->hide();
    w.actAppTheme->trigger();
    EXPECT_FALSE(w.sSkinManager->Active());
    EXPECT_FALSE(w.pnlToolBarTop->isVisibleTo(&w));
    w.pnlToolBarTop->show();
    w.actAppTheme->trigger();
    EXPECT_TRUE(w.sSkinManager->Active());
    EXPECT_TRUE(w.pnlToolBarTop->isVisibleTo(&w));

    // A window closed in the dark theme leaves the application as it found it.
    window.reset();
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);
}

TEST_F(ApplyWindow, SwitchingOnTheDarkThemeTranslatesTheWindowOnce)
{
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    TestEnv::writeBytes(lang + QStringLiteral("Test.lng"), QByteArray("\xEF\xBB\xBF"
                                                                      "actExit=Quit\n"));
    writeSettings({{{"App", "App.Lang", "Test"}}});
    TMarlune &w = make();
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Quit"));

    w.actExit->setText(QStringLiteral("changed"));
    w.SetTheme(1);
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Quit"));
    w.actExit->setText(QStringLiteral("changed"));
    w.SetTheme(1);
    EXPECT_EQ(w.actExit->text(), QStringLiteral("changed")) << "already dark: nothing happens";
    QFile::remove(lang + QStringLiteral("Test.lng"));
}

TEST_F(ApplyWindow, AChangeThroughTheSettingsReachesEveryViewTheStatusBarAndTheTitleList)
{
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    TestEnv::writeBytes(lang + QStringLiteral("Test.lng"), QByteArray("\xEF\xBB\xBF"
                                                                      "actExit=Quit\nfrmTitleList=Titles\n"));
    TMarlune &w = make();
    TMuViewText *first = openDocumentView();
    TMuViewText *second = openDocumentView();
    w.TitleListCommands().ShowTitleList();
    auto *list = w.findChild<QWidget *>(QStringLiteral("frmTitleList"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->windowTitle(), QStringLiteral("Titles"));
    ASSERT_FALSE(context.Option().ShowStatusBarPageInfo);

    TMuOption edited = settings.Get();
    edited.SpacingLine = 21;
    edited.ShowStatusBarPageInfo = true;
    edited.AppLang = QStringLiteral("Test");
    settings.Commit(settings.Get(), edited);

    for (TMuViewText *view : {w.State().ViewDef(), first, second})
        EXPECT_EQ(view->GetLineSpace(), 21);
    EXPECT_TRUE(w.StatusBar->btnStatus_PageInfo->isVisibleTo(&w));
    EXPECT_FALSE(w.StatusBar->btnStatus_LineInfo->isVisibleTo(&w));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Titles"));
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Quit"));
    EXPECT_TRUE(context.Option().Translate);
    QFile::remove(lang + QStringLiteral("Test.lng"));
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
        context.Settings().Set(&TMuOption::FileTabType, c.type);
        window->UpdateTabBar();
        EXPECT_EQ(window->pnlTabSetFileName->isVisibleTo(window.get()), c.shown) << c.type << " " << c.tabs;
    }
}

TEST_F(ApplyWindow, TrayStateFollowsTheSwitches)
{
    context.Desktop().TrayAvailable = [] { return true; };
    writeSettings({{{"App", "App.Tray", "1"}, {"App", "App.TaskBar", "1"}}});
    context.LoadEntryOptions();
    TMarlune &w = make();
    EXPECT_TRUE(w.TrayState().Enabled);
    EXPECT_TRUE(w.TrayState().TaskBarButton) << "tray icon shown and the task-bar button kept";
    EXPECT_FALSE(w.TrayState().MinimizeToTray);

    context.Settings().Set(&TMuOption::AppTaskBar, false);
    w.ApplyTray();
    EXPECT_TRUE(w.TrayState().MinimizeToTray);
    EXPECT_FALSE(w.TrayState().TaskBarButton);

    context.Settings().Set(&TMuOption::AppTray, false);
    w.ApplyTray();
    EXPECT_FALSE(w.TrayIconEnabled());
    EXPECT_FALSE(w.TrayState().MinimizeToTray);
    EXPECT_TRUE(w.TrayState().TaskBarButton);
}

TEST_F(ApplyWindow, ChangedSettingsReachTheDefaultViewAndTheOpenView)
{
    TMarlune &w = make();
    TMuViewText *doc = openDocumentView();
    context.Settings().Set(&TMuOption::SpacingLine, 21);
    context.Settings().Set(&TMuOption::SpacingChar, 3);
    context.Settings().Set(&TMuOption::WordWrapUse, true);
    context.Settings().Set(&TMuOption::WordWrapType, wrUser);
    context.Settings().Set(&TMuOption::WordWrapSize, 40);
    context.Settings().Set(&TMuOption::MarginLeft, 9);
    context.Settings().Set(&TMuOption::TextTabSize, 2);
    context.Settings().Set(&TMuOption::MouseLeft, mmBlock);
    context.Settings().Set(&TMuOption::BitmapFontUse, ftBitmap);
    context.Settings().Set(&TMuOption::ReplaceQuot, false);
    w.actChangeJapan->setChecked(true);
    const TMuOption applied = context.Option();

    w.ApplyOptions();

    for (TMuViewText *v : {w.State().ViewDef(), doc}) {
        SCOPED_TRACE(v == doc ? "document view" : "default view");
        EXPECT_EQ(v->GetLineSpace(), 21);
        EXPECT_EQ(v->GetCharSpace(), 3);
        EXPECT_TRUE(v->GetWordWrap());
        EXPECT_EQ(v->GetWordWrapType(), wrUser);
        EXPECT_EQ(v->GetWordWrapSize(), 40);
        EXPECT_EQ(v->GetViewMargin().left(), 9);
        EXPECT_EQ(v->GetTabSize(), 2);
        EXPECT_EQ(v->MouseLeft, mmBlock);
        EXPECT_EQ(v->GetFontType(), ftBitmap);
        EXPECT_FALSE(v->GetReplaceQuot());
        EXPECT_TRUE(v->GetJapanMode());
        EXPECT_FALSE(v->TurboScroll);
        EXPECT_EQ(v->font().family(), w.pnlMainBack->font().family());
        EXPECT_EQ(v->font().pointSize(), w.pnlMainBack->font().pointSize());
        EXPECT_EQ(v->GetColor(), context.Option().MemoColor);
        EXPECT_EQ(v->GetFontColor(), context.Option().FontColor);
    }
    EXPECT_TRUE(doc->isEnabled());
    EXPECT_EQ(context.Option(), applied) << "reading the views back changes no setting";

    // A setting changed in the document view goes back into the record and the default view.
    doc->SetLineSpace(30);
    EXPECT_EQ(context.Option().SpacingLine, 30);
    EXPECT_EQ(w.State().ViewDef()->GetLineSpace(), 30);

    // Without a document the default view's own change goes the same way.
    w.State().SetCurView(w.State().ViewDef());
    w.State().ViewDef()->SetLineSpace(17);
    EXPECT_EQ(context.Option().SpacingLine, 17);
    EXPECT_EQ(doc->GetLineSpace(), 30) << "the record reaches a document view only when applied";
}

TEST_F(ApplyWindow, TopWindowKeepsTheWindowOnTop)
{
    for (const bool top : {false, true}) {
        writeSettings({{{"App", "TopWindow", top ? "1" : "0"}}});
        TMarlune &w = make();
        EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), top);
        EXPECT_EQ(w.OptionWindow().TopWindow, top);
        window.reset();
        program.emplace();
    }
}

TEST_F(ApplyWindow, SettingsFileReachesTheViewsAndTheBitmapFonts)
{
    const QString fonts = ProgramFolder::subFolder(QStringLiteral("font"));
    const QByteArray eng = fontBytes(4096, 7);
    TestEnv::writeBytes(fonts + QStringLiteral("MINE.HAN"), fontBytes(11520, 1));
    TestEnv::writeBytes(fonts + QStringLiteral("MINE.ENG"), eng);
    writeSettings({{{"Option", "Spacing.Line", "12"},
                    {"Option", "WordWrap.Use", "1"},
                    {"Option", "Margin.Left", "44"},
                    {"Option", "Scroll.Time", "77"},
                    {"Font", "MemoColor", QString::number(0x102030)},
                    {"Font", "FontColor", QString::number(0x0000FF)},
                    {"Font", "BitmapFont.Use", "1"},
                    {"Font", "BitmapFont.Han", "MINE.HAN"},
                    {"Font", "BitmapFont.Eng", "old/folder/MINE.ENG"},
                    {"Font", "BitmapFont.Kgr", "MISSING.KSG"}}});
    TMarlune &w = make();
    TMuViewText &v = *w.State().ViewDef();
    EXPECT_EQ(v.GetLineSpace(), 12);
    EXPECT_TRUE(v.GetWordWrap());
    EXPECT_EQ(v.GetViewMargin().left(), 44);
    EXPECT_EQ(v.GetAutoScrollTime(), 77);
    EXPECT_EQ(v.GetFontType(), ftBitmap);
    EXPECT_EQ(v.GetColor(), 0x102030);
    EXPECT_EQ(v.GetFontColor(), 0x0000FF);

    const TMuHanLib &lib = *w.State().HanLib();
    EXPECT_EQ(lib.HanFontName(), fonts + QStringLiteral("MINE.HAN"));
    EXPECT_EQ(lib.EngFontName(), fonts + QStringLiteral("MINE.ENG"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(lib.EngFont().data()), int(lib.EngFont().size())),
              eng);
    EXPECT_TRUE(lib.KsgFontName().isEmpty()) << "a missing file gives the built-in font";
    EXPECT_TRUE(lib.SpcFontName().isEmpty());
    EXPECT_EQ(v.GetHanLib(), &lib);
}

TEST_F(ApplyWindow, SettingsSurviveSavingAndLoadingThroughTheWindow)
{
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::SpacingChar, 3);
    context.Settings().Set(&TMuOption::ReplaceQuot, false);
    context.Settings().Set(&TMuOption::ScrollTime, 55);
    context.Settings().Set(&TMuOption::SplitScreenLineStyle, 4);
    context.Settings().Set(&TMuOption::IndentUse, true);
    context.Settings().Set(&TMuOption::IndentSize, 2);
    context.Settings().Set(&TMuOption::MouseMouseWheel, wwPage);
    context.Settings().Set(&TMuOption::HanjaColor, 0x00FF00);
    context.Settings().Set(&TMuOption::FileTabPosition, 1);
    context.Settings().Set(&TMuOption::AppTheme, 1);
    context.Settings().Set(&TMuOption::BitmapFontSpc, QStringLiteral("Other.SPC"));
    w.ApplyOptions();
    const TMuOption saved = context.Option();
    ASSERT_TRUE(w.SaveOptions());
    window.reset();

    program.emplace();
    TMarlune &again = make();
    EXPECT_EQ(context.Option().SpacingChar, 3);
    EXPECT_FALSE(context.Option().ReplaceQuot);
    EXPECT_EQ(context.Option().ScrollTime, 55);
    EXPECT_EQ(context.Option().SplitScreenLineStyle, 4);
    EXPECT_EQ(context.Option().HanjaColor, 0x00FF00);
    EXPECT_EQ(context.Option().BitmapFontSpc, QStringLiteral("Other.SPC"));
    TMuViewText &v = *again.State().ViewDef();
    EXPECT_EQ(v.GetCharSpace(), 3);
    EXPECT_FALSE(v.GetReplaceQuot());
    EXPECT_EQ(v.GetAutoScrollTime(), 55);
    EXPECT_EQ(v.GetSplitLineStyle(), Qt::DashDotDotLine);
    EXPECT_TRUE(v.GetIndent());
    EXPECT_EQ(v.GetIndentSize(), 2);
    EXPECT_EQ(v.MouseWheel, wwPage);
    EXPECT_EQ(v.HanjaColor, 0x00FF00);
    EXPECT_EQ(tabStripOffset(), -1);
    EXPECT_TRUE(again.sSkinManager->Active());
    EXPECT_EQ(context.Option().FontSize, saved.FontSize);
}

TEST_F(ApplyWindow, SeeThroughModeFollowsTheViewColour)
{
    TMarlune &w = make();
    w.resize(400, 300);
    w.show();
    TMuViewText &v = *w.State().ViewDef();
    EXPECT_EQ(w.actAppTransparent->shortcut(), QKeySequence(QStringLiteral("Ctrl+F12")));
    EXPECT_FALSE(w.TransparentColor);
    EXPECT_EQ(backgroundAlpha(v), 255);

    w.actAppTransparent->trigger();
    EXPECT_TRUE(context.Option().AppTransparent);
    EXPECT_TRUE(w.actAppTransparent->isChecked());
    EXPECT_TRUE(w.TransparentColor);
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(v.GetTransparent());
    EXPECT_TRUE(w.centralWidget()->autoFillBackground());
    EXPECT_EQ(w.TransparentColorValue, v.GetColor());
    EXPECT_EQ(backgroundAlpha(v), 0);
    QImage whole(w.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    w.render(&whole);
    EXPECT_EQ(qAlpha(whole.pixel(v.viewport()->mapTo(&w, v.viewport()->rect().center()))), 0);
    EXPECT_EQ(qAlpha(whole.pixel(w.pnlStatusBar->mapTo(&w, w.pnlStatusBar->rect().center()))), 255)
        << "only the view's background turns transparent";

    // Applying the settings keeps the mode; a new panel colour becomes the transparent one.
    w.ApplyOptions();
    EXPECT_TRUE(v.GetTransparent());
    QPalette palette = w.pnlMainBack->palette();
    palette.setColor(QPalette::Base, QColor(0x11, 0x22, 0x33));
    w.pnlMainBack->setPalette(palette);
    EXPECT_EQ(w.TransparentColorValue, 0x332211);

    w.actAppTransparent->trigger();
    EXPECT_FALSE(context.Option().AppTransparent);
    EXPECT_FALSE(w.TransparentColor);
    EXPECT_FALSE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(v.GetTransparent());
    EXPECT_FALSE(w.centralWidget()->autoFillBackground());
    EXPECT_EQ(backgroundAlpha(v), 255);
}

} // namespace
