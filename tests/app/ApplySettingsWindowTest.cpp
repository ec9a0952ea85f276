// The settings applied through the real main window.
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/TitleListCommands.h"
#include "controls/MuIndicatorStyle.h"
#include "controls/MuSpeedButtonS.h"
#include "core/MuConfig.h"
#include "forms/Form_Option.h"
#include "platform/ProgramFolder.h"
#include "services/ApplySettings.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Fixture on the main-window fixture: window, make, writeSettings, resetSettings, program, context
// and settings all come from it. Its helpers read where the tab strip sits in the window's layout
// and add document views without opening a file.
class ApplyWindow : public AppTest::MainWindowTest {
protected:
    // The tab strip's place in the window's column, relative to the documents.
    int tabStripOffset() const
    {
        // The tab strip and the document panel sit in one box layout, so the difference of their
        // indexes gives the side. For example, 1 means the strip comes right after the documents
        // (below them) and -1 means right before them (above).
        auto *column = qobject_cast<QBoxLayout *>(window->pnlTabSetFileName->parentWidget()->layout());
        return column->indexOf(window->pnlTabSetFileName) - column->indexOf(window->pnlMainBack);
    }

    // A document view shown in a tab, as opening a document makes one.
    TMuViewText *openDocumentView()
    {
        // The view is parented to the document panel and given the window's font library, then a
        // tab is added and the view made current. The tests below then expect settings to reach it
        // as they reach the default view.
        auto *view = new TMuViewText(window->pnlMainBack);
        view->SetHanLib(window->State().HanLib());
        window->TabSetFileName->addTab(QStringLiteral("doc"));
        window->State().SetCurView(view);
        return view;
    }

    // Fills size bytes with seed + i*5, wrapping as char: seed 7 gives 7, 12, 17 and so on.
    // Different seeds give different files, so comparing a loaded font with the written bytes
    // shows which file was read.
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
    // The image starts fully transparent, so any pixel the viewport does not paint keeps alpha 0.
    // The centre pixel's alpha is 255 for an opaque background and 0 for a see-through one.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.viewport()->render(&image);
    return qAlpha(image.pixel(image.width() / 2, image.height() / 2));
}

// Starts in the dark theme from the settings file, then switches with Ctrl+K and SetTheme. It
// saves the application's style and palette first, to show that closing the window restores them.
TEST_F(ApplyWindow, DarkThemeFromTheSettingsAndTheCommand)
{
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    // The light theme is the style found with readable indicators and selection.
    const QPalette lightPalette = TMuIndicatorStyle::ReadableSelection(paletteBefore);
    // Each triple is section, key and value, written to the settings file before make() builds the
    // window and reads it.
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

    // From dark, the command stores AppTheme 0 and turns off the skin manager. The palette becomes
    // the readable-selection form of the starting palette, not the starting palette itself.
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
    // Theme 2 also counts as dark: the skin manager stays on and the option keeps 2. Then
    // SetTheme(1) leaves it dark with the tool bar shown.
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
    // The window owned the theme change, so destroying it puts back the style name and palette
    // read before make().
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);
}

TEST_F(ApplyWindow, SwitchingOnTheDarkThemeTranslatesTheWindowOnce)
{
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    // A language file named Test in the program's lang folder. App.Lang selects it, and it names
    // the action by its object name.
    TestEnv::writeBytes(lang + QStringLiteral("Test.lng"), QByteArray("\xEF\xBB\xBF"
                                                                      "actExit=Quit\n"));
    writeSettings({{{"App", "App.Lang", "Test"}}});
    TMarlune &w = make();
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Quit"));

    // The text is overwritten by hand so that a translation pass shows. After the first
    // SetTheme(1) it reads "Quit" again, so switching to dark translated the window. The second
    // call finds the window already dark and leaves "changed".
    w.actExit->setText(QStringLiteral("changed"));
    w.SetTheme(1);
    EXPECT_EQ(w.actExit->text(), QStringLiteral("Quit"));
    w.actExit->setText(QStringLiteral("changed"));
    w.SetTheme(1);
    EXPECT_EQ(w.actExit->text(), QStringLiteral("changed")) << "already dark: nothing happens";
    // The language file is removed so later tests do not pick up the Test language.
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
    // The title-list window is found by its object name, which is also the key the language file
    // uses for its caption.
    auto *list = w.findChild<QWidget *>(QStringLiteral("frmTitleList"));
    ASSERT_NE(list, nullptr);
    // These preconditions prove that the caption and the page-info setting start different, so the
    // checks after the commit show a change.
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
    // Turning page info on shows the page button and hides the line-info button.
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
    // The window and the settings are reset so the next make() reads only the FileTab.Position
    // value written below.
    window.reset();
    resetSettings();

    writeSettings({{{"Option", "FileTab.Position", "1"}}});
    make();
    EXPECT_EQ(tabStripOffset(), -1);
    EXPECT_EQ(window->TabSetFileName->shape(), QTabBar::RoundedNorth);

    // Each case gives FileTabType, a tab count and whether the strip shows. Type 0 hides it with 0
    // or 3 tabs and type 1 shows it with 0 or 1. Type 2 shows it only with 2 of the counts tried
    // (0, 1, 2), and type 7 shows it with 3.
    const struct {
        int type;
        int tabs;
        bool shown;
    } cases[] = {
        {0, 0, false}, {0, 3, false}, {1, 0, true}, {1, 1, true},
        {2, 0, false}, {2, 1, false}, {2, 2, true}, {7, 3, true},
    };
    for (const auto &c : cases) {
        // The tab count is brought to c.tabs before the type is set, and only then is UpdateTabBar
        // called, so visibility is judged on the final count.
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
    // The tray is reported available, and the entry options are read again after the file is
    // written and before the window is made.
    context.Desktop().TrayAvailable = [] { return true; };
    writeSettings({{{"App", "App.Tray", "1"}, {"App", "App.TaskBar", "1"}}});
    context.LoadEntryOptions();
    TMarlune &w = make();
    EXPECT_TRUE(w.TrayState().Enabled);
    EXPECT_TRUE(w.TrayState().TaskBarButton) << "tray icon shown and the task-bar button kept";
    EXPECT_FALSE(w.TrayState().MinimizeToTray);

    // Task bar off with the tray on: the window minimizes to the tray and has no task-bar button.
    context.Settings().Set(&TMuOption::AppTaskBar, false);
    w.ApplyTray();
    EXPECT_TRUE(w.TrayState().MinimizeToTray);
    EXPECT_FALSE(w.TrayState().TaskBarButton);

    // Tray off: the icon and minimize-to-tray go away and the task-bar button comes back, even
    // though AppTaskBar is still false.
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
    // Japan mode comes from the menu action's check, not from a setting, and the views are
    // expected to follow it as well.
    w.actChangeJapan->setChecked(true);
    // A copy taken before ApplyOptions, so the check below can show that applying read nothing
    // back from the views into the settings.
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
        // The view's font family and size are checked against the document panel's font.
        EXPECT_EQ(v->font().family(), w.pnlMainBack->font().family());
        EXPECT_EQ(v->font().pointSize(), w.pnlMainBack->font().pointSize());
        EXPECT_EQ(v->GetColor(), context.Option().MemoColor);
        EXPECT_EQ(v->GetFontColor(), context.Option().FontColor);
    }
    EXPECT_TRUE(doc->isEnabled());
    EXPECT_EQ(context.Option(), applied) << "reading the views back changes no setting";

    // Nothing reads a view back: the settings and the other view keep what they hold.
    doc->SetLineSpace(30);
    // The default view is made current before it is edited, so both a current view and a
    // background view are changed without touching the settings.
    w.State().SetCurView(w.State().ViewDef());
    w.State().ViewDef()->SetLineSpace(17);
    EXPECT_EQ(context.Option().SpacingLine, 21);
    EXPECT_EQ(doc->GetLineSpace(), 30);
}

TEST_F(ApplyWindow, TopWindowKeepsTheWindowOnTop)
{
    for (const bool top : {false, true}) {
        writeSettings({{{"App", "TopWindow", top ? "1" : "0"}}});
        TMarlune &w = make();
        EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), top);
        EXPECT_EQ(w.OptionWindow().TopWindow, top);
        // The window is destroyed and the program state rebuilt, so the next round's make() reads
        // the newly written TopWindow value.
        window.reset();
        program.emplace();
    }
}

TEST_F(ApplyWindow, SettingsFileReachesTheViewsAndTheBitmapFonts)
{
    const QString fonts = ProgramFolder::subFolder(QStringLiteral("font"));
    // The Eng font's bytes are kept so the test can check the loaded font holds exactly these
    // bytes, not only the file name.
    const QByteArray eng = fontBytes(4096, 7);
    TestEnv::writeBytes(fonts + QStringLiteral("MINE.HAN"), fontBytes(11520, 1));
    TestEnv::writeBytes(fonts + QStringLiteral("MINE.ENG"), eng);
    // BitmapFont.Eng carries a folder part, but the name read back is the font folder plus
    // MINE.ENG, so only the file name is used. The Kgr file does not exist.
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
    // The file sets no Spc font, so its name stays empty like the missing Kgr font's.
    EXPECT_TRUE(lib.SpcFontName().isEmpty());
    EXPECT_EQ(v.GetHanLib(), &lib);
}

// Sets options, applies and saves them, then builds a new program and window, which must get every
// value back from the saved file alone.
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

    // program.emplace() drops the old in-memory settings, so what follows comes from the file.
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
    // The stored line style 4 is shown by the view as Qt::DashDotDotLine.
    EXPECT_EQ(v.GetSplitLineStyle(), Qt::DashDotDotLine);
    EXPECT_TRUE(v.GetIndent());
    EXPECT_EQ(v.GetIndentSize(), 2);
    EXPECT_EQ(v.MouseWheel, wwPage);
    EXPECT_EQ(v.HanjaColor, 0x00FF00);
    // FileTabPosition 1 puts the tab strip above the documents after the reload, offset -1.
    EXPECT_EQ(tabStripOffset(), -1);
    EXPECT_TRUE(again.sSkinManager->Active());
    // FontSize was not set here; it must survive the save and reload unchanged.
    EXPECT_EQ(context.Option().FontSize, saved.FontSize);
}

TEST_F(ApplyWindow, SeeThroughModeFollowsTheViewColour)
{
    TMarlune &w = make();
    w.resize(400, 300);
    w.show();
    TMuViewText &v = *w.State().ViewDef();
    // Ctrl+F12 toggles the see-through mode, which starts off with the view painting an opaque
    // background.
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
    // A render of the whole window: the view's centre is fully transparent while the status bar's
    // centre stays opaque.
    EXPECT_EQ(qAlpha(whole.pixel(v.viewport()->mapTo(&w, v.viewport()->rect().center()))), 0);
    EXPECT_EQ(qAlpha(whole.pixel(w.pnlStatusBar->mapTo(&w, w.pnlStatusBar->rect().center()))), 255)
        << "only the view's background turns transparent";

    // Applying the settings keeps the mode; a new panel colour becomes the transparent one.
    w.ApplyOptions();
    EXPECT_TRUE(v.GetTransparent());
    QPalette palette = w.pnlMainBack->palette();
    palette.setColor(QPalette::Base, QColor(0x11, 0x22, 0x33));
    w.pnlMainBack->setPalette(palette);
    // The panel's Base colour 0x11, 0x22, 0x33 becomes 0x332211, with red in the lowest byte.
    EXPECT_EQ(w.TransparentColorValue, 0x332211);

    w.actAppTransparent->trigger();
    EXPECT_FALSE(context.Option().AppTransparent);
    EXPECT_FALSE(w.TransparentColor);
    EXPECT_FALSE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(v.GetTransparent());
    EXPECT_FALSE(w.centralWidget()->autoFillBackground());
    EXPECT_EQ(backgroundAlpha(v), 255);
}

// The settings as the window saved them last.
std::unique_ptr<TMuConfig> savedSettings()
{
    auto stored = std::make_unique<TMuConfig>();
    // The file is read fresh on each call, so the result shows what was written to disk, not the
    // in-memory settings.
    stored->LoadFromFile(ProgramFolder::dataFile(QStringLiteral(".ini")));
    return stored;
}

int savedNumber(const TMuConfig &stored, const TSettingRow &row)
{
    // INT_MIN is returned for a missing key, so an absent entry never equals a value a test
    // expects.
    return stored.getInt(row.Section(), row.Key(), INT_MIN);
}

// The settings dialog over a window with a document open: what the dialog, the keys and
// the menus change is kept in the settings, saved, and shown by every document's view.
class SettingsFlowWindow : public AppTest::DocumentWindowTest {
protected:
    // The window shown with two documents, the second in front; the text's colour is
    // one the system's is not, so that the system colours show.
    TMarlune &shownWithTwoDocuments()
    {
        // 0x0000FF has red in the lowest byte, so the text shows red unless system colours are on,
        // as expectViewsFollowTheSettings checks.
        writeSettings({{{"Font", "FontColor", QString::number(0x0000FF)}}});
        program.emplace();
        TMarlune &w = make();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        EXPECT_TRUE(openAndWait(w, file(QStringLiteral("first.txt"), AppTest::numberedLines(300))));
        // The first document's view is kept; once the second document opens it is the tab behind.
        background = w.State().CurView();
        EXPECT_TRUE(openAndWait(w, file(QStringLiteral("second.txt"), AppTest::numberedLines(300))));
        EXPECT_NE(background, w.State().CurView());
        return w;
    }

    // Runs step on the settings dialog the command opens; false when none came up.
    bool inSettingsDialog(const std::function<void(TfrmOption *)> &step)
    {
        bool shown = false;
        // The handler is registered before the command is triggered. shown records whether a
        // dialog came up, so a command that opens none returns false.
        AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
            shown = true;
            step(dialog);
        });
        window->Commands().Find(QStringLiteral("actOption"))->trigger();
        return shown;
    }

    // Every document's view shows the settings as they are now.
    void expectViewsFollowTheSettings()
    {
        for (TMuViewText *v : {window->State().CurView(), background}) {
            SCOPED_TRACE(v == background ? "the tab behind" : "the tab in front");
            // ViewSettingsFor builds the view settings from the current options, on top of the
            // view's own. Equality means no view setting lags behind the options.
            EXPECT_TRUE(v->Settings() == ViewSettingsFor(settings.Get(), {}, v->Settings()));
            EXPECT_EQ(v->font().pointSize(), settings.Get().FontSize);
            EXPECT_EQ(v->font().bold(), settings.Get().FontStyle != 0);
            // With system colours the text follows the application palette; otherwise it is the
            // red written by shownWithTwoDocuments.
            const QColor text = settings.Get().SystemColor ? QApplication::palette().color(QPalette::Text)
                                                           : QColor(Qt::red);
            EXPECT_EQ(v->palette().color(QPalette::Text), text);
        }
    }

    void expectEveryDisplayChangeKeptBeside(const char *look, const char *button);

    TMuViewText *background = nullptr;
};

// Sets the control of a binding to another value it can show.
void showAnotherValue(QWidget *control, const TOptionBinding &b)
{
    // One step up unless that passes the maximum, then one step down. For example, value 10 with
    // step 1 and maximum 10 gives 9.
    const auto step = [](int value, int singleStep, int max) {
        return value + singleStep <= max ? value + singleStep : value - singleStep;
    };
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(!check->isChecked());
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        // The radio button after the checked one is clicked, wrapping to the first. With no button
        // checked nothing changes.
        const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) {
                buttons[(i + 1) % buttons.size()]->click();
                break;
            }
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        spin->setValue(step(spin->value(), spin->singleStep(), spin->maximum()));
    } else if (auto *slider = qobject_cast<QSlider *>(control)) {
        slider->setValue(step(slider->value(), slider->singleStep(), slider->maximum()));
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        // A colour button keeps its colour in the property muColor. The hooks answer IDOK to any
        // message and hand the colour chooser next, alternating two colours so each call changes
        // the value.
        const int next = control->property("muColor").toInt() == 0x123456 ? 0x654321 : 0x123456;
        const MuDialogs::ScopedHooks chooser([](const MuDialogs::MessageRequest &) { return IDOK; }, nullptr,
                                             [next](QWidget *, int &color) {
                                                 color = next;
                                                 return true;
                                             });
        button->click();
    } else {
        ADD_FAILURE() << "no way to change " << b.name.toStdString();
    }
}

// A font or colour change (look: its check box) beside any other display change, the
// dialog closed with button: the settings, the saved file and both documents' views hold
// both changes.
void SettingsFlowWindow::expectEveryDisplayChangeKeptBeside(const char *look, const char *button)
{
    shownWithTwoDocuments();
    // The look's setting row: FontStyle for the bold box, SystemColor for the system-colour box.
    const TSettingRow &lookRow = *SettingRowOf(QString::fromLatin1(look) == QLatin1String("chkFontBold")
                                                   ? TSettingField(&TMuOption::FontStyle)
                                                   : TSettingField(&TMuOption::SystemColor));
    int pairs = 0;
    for (const TOptionBinding &b : OptionBindings()) {
        if (b.row->group != TSettingGroup::View)
            continue;
        SCOPED_TRACE(b.name.toStdString());
        // Both values are read before the dialog opens, so each pass compares against what the
        // previous pass left.
        const int lookBefore = SettingNumber(settings.Get(), lookRow);
        const int fieldBefore = SettingNumber(settings.Get(), *b.row);
        ASSERT_TRUE(inSettingsDialog([&](TfrmOption *dialog) {
            auto *lookBox = dialog->findChild<QCheckBox *>(QLatin1String(look));
            // The look box and the other control change in the same dialog visit, so one change
            // must not undo the other on closing.
            lookBox->setChecked(!lookBox->isChecked());
            showAnotherValue(dialog->findChild<QWidget *>(b.name), b);
            dialog->findChild<QPushButton *>(QLatin1String(button))->click();
        }));
        const std::unique_ptr<TMuConfig> saved = savedSettings();
        for (const TSettingRow *row : {&lookRow, b.row}) {
            SCOPED_TRACE(row->Key().toStdString());
            const int now = SettingNumber(settings.Get(), *row);
            // Both settings must differ from before and match the saved file.
            EXPECT_NE(now, row == &lookRow ? lookBefore : fieldBefore);
            EXPECT_EQ(savedNumber(*saved, *row), now);
        }
        expectViewsFollowTheSettings();
        ++pairs;
    }
    EXPECT_GT(pairs, 30) << "every display setting of the dialog";
}

// The four tests pair each look box with each closing button.
TEST_F(SettingsFlowWindow, EveryDisplayChangeIsKeptBesideBoldThroughOk)
{
    expectEveryDisplayChangeKeptBeside("chkFontBold", "btnOk");
}

TEST_F(SettingsFlowWindow, EveryDisplayChangeIsKeptBesideBoldThroughApply)
{
    expectEveryDisplayChangeKeptBeside("chkFontBold", "btnApply");
}

TEST_F(SettingsFlowWindow, EveryDisplayChangeIsKeptBesideSystemColoursThroughOk)
{
    expectEveryDisplayChangeKeptBeside("chkUseSystemColor", "btnOk");
}

TEST_F(SettingsFlowWindow, EveryDisplayChangeIsKeptBesideSystemColoursThroughApply)
{
    expectEveryDisplayChangeKeptBeside("chkUseSystemColor", "btnApply");
}

// Ctrl+M; 줄간격 14, 글자간격 3, 탭크기 6, 좌우여백 33, "2단 분할모드 사용", and 굵게 or
// "시스템 색상 사용"; 확인 or 적용: every one of them is kept.
TEST_F(SettingsFlowWindow, SpacingMarginsAndSplitScreenStayWithBoldOrSystemColours)
{
    TMarlune &w = shownWithTwoDocuments();
    const struct {
        const char *look;
        const char *button;
    } cases[] = {{"chkFontBold", "btnOk"}, {"chkUseSystemColor", "btnApply"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.look);
        bool shown = false;
        AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
            shown = true;
            const auto spin = [dialog](const char *name, int value) {
                dialog->findChild<QSpinBox *>(QLatin1String(name))->setValue(value);
            };
            spin("edLineSpace", 14);
            spin("edCharSpace", 3);
            spin("edTabSize", 6);
            spin("edLeftGap", 33);
            dialog->findChild<QCheckBox *>(QStringLiteral("chkSplitScreen"))->setChecked(true);
            dialog->findChild<QCheckBox *>(QLatin1String(c.look))->setChecked(true);
            dialog->findChild<QPushButton *>(QLatin1String(c.button))->click();
        });
        // The window must be active for Ctrl+M to reach it.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(shown);

        const std::unique_ptr<TMuConfig> saved = savedSettings();
        const struct {
            int TMuOption::*field;
            int value;
        } kept[] = {{&TMuOption::SpacingLine, 14},
                    {&TMuOption::SpacingChar, 3},
                    {&TMuOption::TextTabSize, 6},
                    {&TMuOption::MarginLeft, 33}};
        for (const auto &k : kept) {
            const TSettingRow &row = *SettingRowOf(k.field);
            EXPECT_EQ(settings.Get().*k.field, k.value) << row.Key().toStdString();
            EXPECT_EQ(savedNumber(*saved, row), k.value) << row.Key().toStdString();
        }
        EXPECT_TRUE(settings.Get().SplitScreenUse);
        EXPECT_EQ(savedNumber(*saved, *SettingRowOf(&TMuOption::SplitScreenUse)), 1);
        EXPECT_EQ(view().GetLineSpace(), 14);
        EXPECT_EQ(view().GetCharSpace(), 3);
        EXPECT_EQ(view().GetTabSize(), 6);
        EXPECT_EQ(view().GetViewMargin().left(), 33);
        EXPECT_TRUE(view().GetSplitScreen());
        expectViewsFollowTheSettings();
        // The next case starts from the file's first values again.
        TMuOption first = settings.Get();
        first.SpacingLine = 5;
        first.SpacingChar = 0;
        first.TextTabSize = 4;
        first.MarginLeft = 30;
        first.SplitScreenUse = false;
        // The spacing, tab, margin and split values are committed back to other values so the next
        // case changes them again. Bold and system colours are left set, which the last check
        // relies on.
        settings.Commit(settings.Get(), first);
    }
    EXPECT_TRUE(settings.Get().FontStyle != 0 && settings.Get().SystemColor);
}

// The keys, the menu commands and the quick menu change the settings, which reach every
// document's view and the saved file.
TEST_F(SettingsFlowWindow, KeysMenusAndTheQuickMenuChangeTheSettingsOfEveryView)
{
    TMarlune &w = shownWithTwoDocuments();
    // Sends a press and a release to the front document's view.
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers shift) {
        return [this, k, shift] {
            QTest::keyPress(&view(), k, shift);
            QTest::keyRelease(&view(), k, shift);
        };
    };
    const auto command = [&w](const char *name) {
        return [&w, name] { w.Commands().Find(QLatin1String(name))->trigger(); };
    };
    const auto quickButton = [&w](const char *name) {
        return [&w, name] {
            auto *button = w.pnlQuickMenu->findChild<TsMuSpeedButton *>(QLatin1String(name));
            // Calls the button's click handler directly, with the button as sender.
            button->OnClick(button);
        };
    };
    // start is read first so the digit-7 case expects the change 7 - start.TextTabSize; a tab size
    // of 4 gives 3.
    const TMuOption start = settings.Get();
    const struct {
        const char *what;
        std::function<void()> press;
        int TMuOption::*field;
        int change;
    } cases[] = {
        {"Num+", key(Qt::Key_Plus, Qt::KeypadModifier), &TMuOption::SpacingLine, 5},
        {"Ctrl+Num+", key(Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier), &TMuOption::SpacingChar, 1},
        {"font size larger", command("actFontSizeInc"), &TMuOption::FontSize, 1},
        {"digit 7", key(Qt::Key_7, Qt::NoModifier), &TMuOption::TextTabSize, 7 - start.TextTabSize},
        {"Ctrl+Right", key(Qt::Key_Right, Qt::ControlModifier), &TMuOption::MarginLeft, 10},
        {"Ctrl+Shift+Down", key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier), &TMuOption::MarginTop, 1},
        {"font size smaller", command("actFontSizeDec"), &TMuOption::FontSize, -1},
        {"line spacing smaller", command("actLineSpaceDec"), &TMuOption::SpacingLine, -5},
        {"letter spacing larger", command("actCharSpaceInc"), &TMuOption::SpacingChar, 1},
        {"quick menu line spacing +1", quickButton("btnLineSpaceInc1"), &TMuOption::SpacingLine, 1},
        {"quick menu font size +", quickButton("btnFontSizeInc"), &TMuOption::FontSize, 1},
        {"quick menu letter spacing -", quickButton("btnCharSpaceDec"), &TMuOption::SpacingChar, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = settings.Get().*c.field;
        c.press();
        // The wait needs the field to reach the exact value before + change.
        ASSERT_TRUE(AppTest::waitFor([&] { return settings.Get().*c.field == before + c.change; }));
        expectViewsFollowTheSettings();
    }

    const struct {
        const char *what;
        std::function<void()> press;
        bool TMuOption::*field;
    } toggles[] = {
        {"Alt+1", [&w] { QTest::keyClick(&w, Qt::Key_1, Qt::AltModifier); }, &TMuOption::SplitScreenUse},
        {"split screen from the menu", command("actSplitScreen"), &TMuOption::SplitScreenUse},
        {"W", key(Qt::Key_W, Qt::NoModifier), &TMuOption::WordWrapUse},
    };
    // Alt+1 goes to the window itself, so it is made active first.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    for (const auto &t : toggles) {
        SCOPED_TRACE(t.what);
        const bool before = settings.Get().*t.field;
        t.press();
        // Toggles only need the value to flip.
        ASSERT_TRUE(AppTest::waitFor([&] { return settings.Get().*t.field != before; }));
        expectViewsFollowTheSettings();
    }

    // The font kind flips in the settings, and every view draws with it.
    const TMuFontType kind = settings.Get().BitmapFontUse;
    // command() returns a function, which is called right away.
    command("actChangeFontType")();
    EXPECT_NE(settings.Get().BitmapFontUse, kind);
    expectViewsFollowTheSettings();

    ASSERT_TRUE(w.SaveOptions());
    const std::unique_ptr<TMuConfig> saved = savedSettings();
    for (const TSettingRow &row : SettingRows()) {
        // Every view-group row with a key, other than Memo and Place rows, must hold the same
        // number in the saved file as in the settings.
        if (row.key && !(row.flags & (TSettingRow::Memo | TSettingRow::Place)) && row.group == TSettingGroup::View) {
            EXPECT_EQ(savedNumber(*saved, row), SettingNumber(settings.Get(), row)) << row.Key().toStdString();
        }
    }
}

} // namespace
