// The reading commands through the real window, offscreen: adding a bookmark, copying
// the whole text, going to a line (also from the status bar) and the settings dialog.

#include "app/ReadingCommands.h"
#include "app/DocFiles.h"
#include "app/KeyActions.h"
#include "app/StatusBar.h"
#include "core/MuConfig.h"
#include "forms/Form_Dialog_Find.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_Option.h"
#include "platform/ProgramFolder.h"
#include "services/BookMark.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/TestEnv.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Unlike the reader path tests, this fixture builds its own window without showing it, and opens a
// document only when a test asks for one.
class ReadingCommandsTest : public AppTest::MainWindowTest {
protected:
    // The window with a document of 300 numbered lines open.
    TMarlune &withDocument()
    {
        window = std::make_unique<TMarlune>(context);
        path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/a.txt");
        for (int i = 0; i < 300; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        TestEnv::writeBytes(path, text);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_TRUE(window->Open(TOpenRequest::of(path)));
        EXPECT_TRUE(window->HasView());
        return *window;
    }

    // Dereferenced without a check, so it is only called after withDocument has opened a view.
    TMuViewText &view() { return *window->State().CurView(); }
    bool run(const char *name) { return window->Commands().Run(name); }
    // True only when the action exists and one of its shortcuts is the key; the tests run commands
    // by name, so this is what checks the key binding.
    bool hasKey(const char *name, const QKeySequence &key)
    {
        QAction *action = window->Commands().Find(QLatin1String(name));
        return action && action->shortcuts().contains(key);
    }

    // Answers the next go-to dialog with a percentage.
    static void answerLineMove(const QString &percent)
    {
        // Registered before the command that opens the dialog, because the dialog's modal loop
        // blocks until the handler presses OK.
        TestEnv::whileModal<TfrmMove>([percent](TfrmMove *d) {
            d->SetItemIndex(2);
            // Setting the index does not switch the page by itself, so the click handler is called
            // as a click would call it.
            d->rgLineMoveTypeClick();
            d->edPerNo->setText(percent);
            d->btnOk->click();
        });
    }

    QString path;
    QByteArray text;
};

} // namespace

TEST_F(ReadingCommandsTest, AltZAddsTheCurrentPlaceToTheProgramsBookMarks)
{
    withDocument();
    ASSERT_TRUE(hasKey("actBookMarkAdd", QKeySequence(Qt::ALT | Qt::Key_Z)));
    view().SetRow(120);
    ASSERT_TRUE(run("actBookMarkAdd"));

    const QStringList list = BookMark_Load(context.BookMarkStore());
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first().contains(QStringLiteral("a.txt"))) << list.first().toStdString();
    EXPECT_TRUE(list.first().contains(QStringLiteral("line 120"))) << list.first().toStdString();

    // The tool bar's add button and the file menu run the same command.
    view().SetRow(200);
    // The button is found by its object name and clicked without a check, so a missing button ends
    // the test with a crash.
    window->findChild<QToolButton *>(QStringLiteral("btnBookMarkAdd"))->click();
    EXPECT_EQ(BookMark_Load(context.BookMarkStore()).size(), 2);
    const QList<QAction *> items = window->mnuFile->actions();
    for (const char *name : {"actBookMarkAdd", "actBookMarkView"})
        EXPECT_TRUE(items.contains(window->Commands().Find(QLatin1String(name)))) << name;
}

TEST_F(ReadingCommandsTest, CopyAllPutsTheWholeTextOnTheClipboard)
{
    withDocument();
    ASSERT_TRUE(hasKey("actCopyAll", QKeySequence(Qt::CTRL | Qt::Key_A)));
    ASSERT_TRUE(hasKey("actBlockCopy", QKeySequence(Qt::CTRL | Qt::Key_C)));
    // Cleared first, so that the comparison cannot pass on something an earlier test left there.
    QApplication::clipboard()->clear();
    run("actCopyAll");
    // The clipboard may carry CR LF line ends where the file has LF, so CRs are removed before
    // comparing.
    EXPECT_EQ(QApplication::clipboard()->text().remove(u'\r'), QString::fromUtf8(text));
    // Copy all leaves no selection, so a copy afterwards keeps the clipboard as it is.
    run("actBlockCopy");
    EXPECT_EQ(QApplication::clipboard()->text().remove(u'\r'), QString::fromUtf8(text));
}

TEST_F(ReadingCommandsTest, GoToMovesTheViewFromTheShortcutAndTheStatusBar)
{
    TMarlune &w = withDocument();
    ASSERT_TRUE(hasKey("actLineMove", QKeySequence(Qt::CTRL | Qt::Key_G)));
    answerLineMove(QStringLiteral("50"));
    run("actLineMove");
    // 50 percent of 300 lines lands on row 149, counting rows from 0.
    EXPECT_EQ(view().Row(), 149);

    answerLineMove(QStringLiteral("0"));
    // The status bar's line button opens the same dialog; the answer 0 goes back to row 0.
    w.StatusBar->btnStatus_LineInfo->click();
    EXPECT_EQ(view().Row(), 0);
}

// Ctrl+G with "50%" typed on the line page goes to the middle of the document; a word
// there leaves the reader where they were and says why.
TEST_F(ReadingCommandsTest, GoToReadsAPercentOnTheLinePageAndKeepsThePlaceForAWord)
{
    withDocument();
    const auto answerOnTheLinePage = [](const QString &typed) {
        TestEnv::whileModal<TfrmMove>([typed](TfrmMove *d) {
            // Page 0 takes a line number, yet "50%" typed there is read as a percentage.
            d->SetItemIndex(0);
            d->rgLineMoveTypeClick();
            d->edLineNo->setText(typed);
            d->btnOk->click();
        });
    };
    answerOnTheLinePage(QStringLiteral("50%"));
    run("actLineMove");
    EXPECT_EQ(view().Row(), 149);
    EXPECT_TRUE(messageBoxes.isEmpty());

    // The row stays at 149 from the step before, and the single message is the one for a word that
    // is not a number.
    answerOnTheLinePage(QStringLiteral("middle"));
    run("actLineMove");
    EXPECT_EQ(view().Row(), 149);
    ASSERT_EQ(messageBoxes.size(), 1);
    EXPECT_EQ(messageBoxes.first().text, Lang_GetString(QStringLiteral("GotoNotANumber")));
}

TEST_F(ReadingCommandsTest, SettingsOpenOnTheBasicPageAndCancelChangesNothing)
{
    // No document is needed; the dialog opens from an empty window.
    window = std::make_unique<TMarlune>(context);
    ASSERT_TRUE(hasKey("actOption", QKeySequence(Qt::CTRL | Qt::Key_M)));
    const int titleType = context.Option().AppTitleType;
    const QString title = window->windowTitle();
    int page = -1;
    bool wired = false;
    // A zero timer fires once the dialog's modal loop runs, so the lambda finds the dialog among
    // the visible top-level widgets.
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<TfrmOption *>(widget); dialog && dialog->isVisible()) {
                page = dialog->ActivePage();
                // The three callbacks must be set before the dialog is shown.
                wired = dialog->OnSaveOptions && dialog->OnMoveBookMarks && dialog->OnCloseAllDocuments;
                // Switching to a value other than the current one (2 becomes 1, anything else
                // becomes 2) means that a change leaking past the cancel would show in the options
                // or in the window title.
                dialog->Option().AppTitleType = titleType == 2 ? 1 : 2;
                dialog->reject();
            }
    });
    run("actOption");
    EXPECT_EQ(page, opBasic);
    EXPECT_TRUE(wired);
    EXPECT_EQ(context.Option().AppTitleType, titleType);
    EXPECT_EQ(window->windowTitle(), title);
}

TEST_F(ReadingCommandsTest, OkInTheSettingsAppliesAndSavesOnce)
{
    TMarlune &w = withDocument();
    const bool quotes = context.Option().ReplaceQuot;
    int saves = 0;
    // The lambda ignores its bool argument; it only counts how often a save is requested.
    QObject::connect(&w.Reading(), &TReadingCommands::SaveRequested, &w, [&](bool &) { ++saves; });
    // One OK must notify each of Changed and ViewChanged exactly once.
    QSignalSpy changed(&context.Settings(), &TMuSettings::Changed);
    QSignalSpy views(&context.Settings(), &TMuSettings::ViewChanged);
    bool shown = false;
    AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
        shown = true;
        // The check box is flipped so that OK has a real change to apply.
        dialog->findChild<QCheckBox *>("chkReplaceQuot")->setChecked(!quotes);
        dialog->findChild<QPushButton *>("btnOk")->click();
    });
    run("actOption");
    ASSERT_TRUE(shown);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(views.size(), 1);
    EXPECT_EQ(context.Option().ReplaceQuot, !quotes);
    EXPECT_EQ(view().GetReplaceQuot(), !quotes);
}

TEST_F(ReadingCommandsTest, ABitmapFontTriedInTheSettingsAndCancelledLeavesTheViewsFontsAlone)
{
    TMarlune &w = withDocument();
    // A Hangul font of the 8x4x4 layout.
    TestEnv::writeBytes(context.Paths().Font + QStringLiteral("Tried.han"), QByteArray(11520, '\x55'));
    TMuHanLib *fonts = view().GetHanLib();
    ASSERT_NE(fonts, nullptr);
    // The view and the window share one font library, so a preview that wrote into it would change
    // what the open view draws.
    ASSERT_EQ(fonts, w.State().HanLib());
    const QString nameBefore = fonts->HanFontName();
    // A copy of the glyph bytes, compared after the dialog closes.
    const std::vector<uint8_t> glyphsBefore(fonts->InitialFont().begin(), fonts->InitialFont().end());
    QString previewed;
    QString shownMeanwhile;
    AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
        QComboBox *han = dialog->FontPage().BitmapCombos[0];
        han->setCurrentIndex(han->findData(QStringLiteral("Tried.han")));
        // The dialog's preview view reports the tried font while the shared library still reports
        // the old one.
        previewed = dialog->MuView->GetHanLib()->HanFontName();
        shownMeanwhile = fonts->HanFontName();
        dialog->findChild<QPushButton *>("btnClose")->click();
    });
    run("actOption");
    EXPECT_TRUE(previewed.endsWith(QStringLiteral("Tried.han"))) << previewed.toStdString();
    EXPECT_EQ(shownMeanwhile, nameBefore) << "the open view drew with the font on trial";
    EXPECT_EQ(view().GetHanLib(), fonts);
    EXPECT_EQ(fonts->HanFontName(), nameBefore);
    EXPECT_EQ(std::vector<uint8_t>(fonts->InitialFont().begin(), fonts->InitialFont().end()), glyphsBefore);
    EXPECT_EQ(context.Option().BitmapFontHan, QStringLiteral("Default"));
}

// The lines of a settings file (UTF-16 with its mark, CR LF line ends).
QStringList settingsLines()
{
    // The settings file must start with the UTF-16 little-endian mark FF FE; any other file gives
    // an empty list, so the size checks that follow fail.
    const QByteArray bytes = TestEnv::readBytes(ProgramFolder::dataFile(QStringLiteral(".ini")));
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    // The two mark bytes are skipped, and the rest holds (size - 2) / 2 UTF-16 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2)
        .split(QStringLiteral("\r\n"));
}

TEST_F(ReadingCommandsTest, OkWritesOnlyTheSettingChangedAndKeepsAFontThatIsNotInstalled)
{
    const QString missing = QStringLiteral("Marlune Missing Serif");
    ASSERT_FALSE(QFontDatabase::families().contains(missing));
    // The tab strip's type is beyond the list's items.
    writeSettings({
        {QStringLiteral("Font"), QStringLiteral("FontName"), missing},
        {QStringLiteral("Option"), QStringLiteral("FileTab.Type"), QStringLiteral("7")},
        {QStringLiteral("Option"), QStringLiteral("Goto.Type"), QStringLiteral("5")},
        {QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("korean")},
    });
    // Built after the settings are written, so it reads the uninstalled family and the
    // out-of-range values.
    window = std::make_unique<TMarlune>(context);
    // Saved once before the dialog, so that `before` shows the file as the program itself writes
    // it.
    ASSERT_TRUE(window->SaveOptions());
    const QStringList before = settingsLines();
    ASSERT_TRUE(before.contains(QStringLiteral("FontName=") + missing));

    QString shownFamily;
    TestEnv::whileModal<QDialog>([&](QDialog *d) {
        shownFamily = d->findChild<QComboBox *>(QStringLiteral("cboFontName"))->currentText();
        d->findChild<QComboBox *>(QStringLiteral("cboAppTitleType"))->setCurrentIndex(1);
        d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    run("actOption");
    EXPECT_EQ(shownFamily, missing);

    const QStringList after = settingsLines();
    // Compared line by line, so every other line, including the out-of-range values and the
    // missing family, must come back as it was.
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed << before[i] + QStringLiteral(" -> ") + after[i];
    EXPECT_EQ(changed, QStringList(QStringLiteral("App.Title.Type=0 -> App.Title.Type=1")));
    EXPECT_EQ(settings.Get().FontName, missing);
    // The panel asks for the family; the system draws it with its substitute.
    EXPECT_EQ(window->pnlMainBack->font().family(), missing);
    // QFontInfo reports the family actually used, which is a substitute because the requested one
    // is not installed.
    EXPECT_NE(QFontInfo(window->State().ViewDef()->font()).family(), missing);
}

TEST_F(ReadingCommandsTest, ThemeChosenInTheSettingsAppliesAtOnce)
{
    window = std::make_unique<TMarlune>(context);
    ASSERT_FALSE(window->sSkinManager->Active());
    TestEnv::whileModal<QDialog>([](QDialog *d) {
        auto *theme = d->findChild<QComboBox *>(QStringLiteral("cboAppTheme"));
        // An ASSERT here returns only from the lambda, so the OK click is skipped.
        ASSERT_NE(theme, nullptr);
        theme->setCurrentIndex(1);
        d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    run("actOption");
    EXPECT_EQ(context.Option().AppTheme, 1);
    EXPECT_TRUE(window->sSkinManager->Active());
    EXPECT_TRUE(window->actAppTheme->isChecked());
    // The window is destroyed inside the test while the theme is still active.
    window.reset();
}

TEST_F(ReadingCommandsTest, SettingsCommandHidesTheOverlaysKeepsOnTopAndSwitchesTheInputMethodBack)
{
    withDocument();
    const struct {
        bool onTop;
        bool imeChange;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &c : cases) {
        // actTopWindow toggles the flag, so it runs only when the window is not already in the
        // case's state.
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != c.onTop) {
            ASSERT_TRUE(run("actTopWindow"));
        }
        ASSERT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        context.Settings().Set(&TMuOption::IMEChange, c.imeChange);
        // The overlays are shown first, so the dialog handler can see whether opening the settings
        // hid them.
        window->pnlQuickMenu->show();
        window->pnlEncodeTypeMenu->show();
        view().setAttribute(Qt::WA_InputMethodEnabled, true);
        bool overlaysHidden = false;
        // Starts opposite to the expected value, so a dialog handler that never ran cannot pass
        // the check.
        bool dialogOnTop = !c.onTop;
        TestEnv::whileModal<QDialog>([&](QDialog *d) {
            overlaysHidden = !window->pnlQuickMenu->isVisible() && !window->pnlEncodeTypeMenu->isVisible();
            dialogOnTop = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            d->reject();
        });
        run("actOption");
        EXPECT_TRUE(overlaysHidden) << c.onTop;
        EXPECT_EQ(dialogOnTop, c.onTop);
        // With IMEChange on, the input method is switched off in the view after the dialog closes;
        // with it off, the view keeps the input method.
        EXPECT_EQ(view().testAttribute(Qt::WA_InputMethodEnabled), !c.imeChange) << c.imeChange;
    }
}

TEST_F(ReadingCommandsTest, TheFavouritesActionOpensTheSettingsOnTheirPage)
{
    window = std::make_unique<TMarlune>(context);
    ASSERT_TRUE(hasKey("actFolderEdit", QKeySequence(Qt::ALT | Qt::Key_QuoteLeft)));
    int page = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<TfrmOption *>(widget); dialog && dialog->isVisible()) {
                page = dialog->ActivePage();
                dialog->reject();
            }
    });
    run("actFolderEdit");
    EXPECT_EQ(page, opFavor);
}

TEST_F(ReadingCommandsTest, TheFindDialogsNoticeAndActivationReachTheWindow)
{
    TMarlune &w = withDocument();
    w.show();
    w.activateWindow();
    // Offscreen, activation can be slow, so the wait is long.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    ASSERT_TRUE(w.KeyActions().KeyPreview());
    ASSERT_TRUE(run("actTextFind"));
    TfrmDialogFind *const find = DialogFind_Of(&w);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(find, 60000));
    // Key preview turns off while the find dialog, not the window, is active.
    EXPECT_TRUE(AppTest::waitFor([&] { return !w.KeyActions().KeyPreview(); })) << "the dialog is active";

    // While the not-found notice is up the window knows it.
    QList<bool> upDuringNotice;
    {
        // The hook stands in for the message box until the end of the block, records whether the
        // window knows a box is up, and answers OK.
        MuDialogs::ScopedHooks hook([&](const MuDialogs::MessageRequest &) {
            upDuringNotice << w.DocFiles().MsgBoxUp();
            return IDOK;
        });
        find->edFindText->setEditText(QStringLiteral("no such words"));
        // A search that finds nothing returns false and raises the notice once.
        EXPECT_FALSE(find->btnFindClick());
    }
    EXPECT_EQ(upDuringNotice, QList<bool>{true});
    EXPECT_FALSE(w.DocFiles().MsgBoxUp());

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    // Activating the window again turns key preview back on.
    EXPECT_TRUE(AppTest::waitFor([&] { return w.KeyActions().KeyPreview(); }));
}
