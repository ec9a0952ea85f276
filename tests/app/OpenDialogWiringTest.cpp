/*
 * Checks how the main window drives the tablet-style open dialog: which folder it lists, which
 * files it opens, and what settings keep of it. Each test makes a window with two text files in
 * one fresh folder and one in another, turns on the tablet dialog option and creates the dialog
 * for that window. A test arms whileShown before the command that shows the modal dialog, so its
 * step runs inside the dialog's loop. TearDown frees the dialog before the fixture drops the
 * window.
 */
#include "app/Form_Main.h"
#include "core/MuConfig.h"
#include "forms/Form_Dialog_Open.h"
#include "forms/Frame_FilePanel.h"
#include "services/FileList.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs step inside the open dialog's modal loop once it shows; the dialog is cancelled
// should the step leave it open.
void whileShown(const std::function<void(TfrmDialogOpen *)> &step)
{
    // A zero-delay shot first runs once the dialog's modal loop is spinning, so the active modal
    // widget is the dialog the command just showed.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<TfrmDialogOpen *>(QApplication::activeModalWidget());
        // A failed assert returns only from this lambda; the test then reads its unset results.
        ASSERT_NE(dialog, nullptr);
        step(dialog);
        if (dialog->isVisible())
            QTimer::singleShot(0, dialog, [dialog] { dialog->btnCancelClick(); });
    });
}

class OpenDialogWiringTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        dir = TestEnv::freshDir(QStringLiteral("tablet"));
        other = TestEnv::freshDir(QStringLiteral("tablet-favourite"));
        for (const char *name : {"a.txt", "b.txt"})
            TestEnv::writeBytes(dir + u'/' + QLatin1String(name), name);
        TestEnv::writeBytes(other + QStringLiteral("/c.txt"), "c.txt");
        window = std::make_unique<TMarlune>(context);
        // The option is set before the dialog is created, so this test's dialog is the tablet one.
        context.Settings().Set(&TMuOption::DialogOpenTablet, true);
        createDialog();
    }

    void createDialog()
    {
        // The volume list holds only the root, so the dialog lists no real drives.
        DialogOpen_Create(window.get(),
                          [] {
                              return QList<TVolume>{{QStringLiteral("/"), QStringLiteral("/")}};
                          },
                          {&context.Config(), &context.Lists(), TAppPaths::OpenFilter()});
    }

    void TearDown() override
    {
        // Freed here, before the fixture's TearDown drops the window the dialog was made for.
        DialogOpen_Free(window.get());
        AppTest::MainWindowTest::TearDown();
    }

    QString dir;
    QString other;
};

} // namespace

TEST_F(OpenDialogWiringTest, OpenCommandStartsInTheRecentFolderAndOpensEveryFileChosen)
{
    const QString a = dir + QStringLiteral("/a.txt");
    ASSERT_TRUE(window->Open(TOpenRequest::of(a)));
    // Opening a.txt and then closing every tab leaves its folder as the recent one while no tab is
    // open.
    window->actFileCloseAllExecute();
    ASSERT_EQ(window->TabSetFileName->count(), 0);

    QString listed;
    whileShown([&](TfrmDialogOpen *dialog) {
        listed = dialog->fraFile->m_sCurPath;
        // Row 0 is the parent entry, so rows 1 and 2 pick both files.
        dialog->fraFile->SelectRows({1, 2}); // "..", a.txt, b.txt
        dialog->btnOkClick();
    });
    window->actFileOpen->trigger();
    EXPECT_EQ(listed, dir);
    ASSERT_EQ(window->TabSetFileName->count(), 2);
    // The files open in row order, so the last one, b.txt, is the current tab.
    EXPECT_EQ(window->State().CurView()->GetText(), QStringLiteral("b.txt")) << "opened in order";

    // Cancel opens nothing.
    whileShown([](TfrmDialogOpen *dialog) { dialog->btnCancelClick(); });
    window->actFileOpen->trigger();
    EXPECT_EQ(window->TabSetFileName->count(), 2);
}

TEST_F(OpenDialogWiringTest, FavouriteFolderOpensTheDialogThereEvenAfterItWasShown)
{
    whileShown([](TfrmDialogOpen *dialog) { dialog->btnCancelClick(); });
    window->actFileOpen->trigger();
    ASSERT_TRUE(DialogOpen_IsShown(window.get()));

    FolderList_Add(context.Lists(), other);
    // Emitting aboutToShow fills the menu from the folder list, and the folder just added is its
    // last entry.
    emit window->pmFolder->aboutToShow();
    QAction *favourite = window->pmFolder->actions().last();
    QString listed;
    whileShown([&](TfrmDialogOpen *dialog) {
        listed = dialog->fraFile->m_sCurPath;
        dialog->fraFile->SelectRows({1});
        dialog->btnOkClick();
    });
    favourite->trigger();
    EXPECT_EQ(listed, other);
    ASSERT_EQ(window->TabSetFileName->count(), 1);
    EXPECT_EQ(window->State().CurView()->GetText(), QStringLiteral("c.txt"));
}

TEST_F(OpenDialogWiringTest, SettingsKeepTheDialogsSizeAndTheProgramEndFreesIt)
{
    // Freed first, so the first save runs with no dialog whose size it could keep.
    DialogOpen_Free(window.get());
    ASSERT_TRUE(window->SaveOptions());
    EXPECT_EQ(
        context.Config().getInt(QStringLiteral("Option"), QStringLiteral("Dialog.Open.Tablet.Width"), -1), -1)
        << "no dialog: nothing to keep";
    createDialog();

    whileShown([](TfrmDialogOpen *dialog) {
        dialog->resize(700, 500);
        dialog->btnCancelClick();
    });
    window->actFileOpen->trigger();
    int width = 0, height = 0, preview = 0;
    ASSERT_TRUE(DialogOpen_GetSize(window.get(), width, height, preview));
    ASSERT_TRUE(window->SaveOptions());
    EXPECT_EQ(
        context.Config().getInt(QStringLiteral("Option"), QStringLiteral("Dialog.Open.Tablet.Width"), -1),
        width);
    EXPECT_EQ(
        context.Config().getInt(QStringLiteral("Option"), QStringLiteral("Dialog.Open.Tablet.Height"), -1),
        height);

    // Closing the form ends the program's run, which also frees the dialog.
    window->FormClose();
    EXPECT_EQ(DialogOpen_Instance(window.get()), nullptr);
}
