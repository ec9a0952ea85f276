/*
 * Tests the re-flow command bound to Alt+L: the action found in the command table opens the
 * TfrmTextArrange dialog, and the button clicked there picks how the current view's text is
 * rewritten in memory while the file on disk stays as it was. The dialog runs a modal loop, so
 * each test registers its answer through answer before triggering the action. The fixture writes a
 * two-line CR LF file but opens it only where a test asks.
 */
#include "app/TextArrangeCommands.h"

#include "app/CommandTable.h"
#include "app/Form_Main.h"
#include "forms/Form_Text_Arrange.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the re-flow dialog once its modal loop runs.
constexpr auto answer = &TestEnv::whileModal<TfrmTextArrange>;

class TextArrangeCommandsTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        window = std::make_unique<TMarlune>(context);
        path = TestEnv::freshDir(QStringLiteral("arrange")) + QStringLiteral("/doc.txt");
        TestEnv::writeBytes(path, "one\r\ntwo.\r\n");
    }

    TMuViewText &view() { return *window->State().CurView(); }
    // The command is looked up by its name in the command table and is null if it is not
    // registered, which the first test asserts.
    QAction *action() { return window->Commands().Find(QStringLiteral("actTextArrange")); }

    QString path;
};

} // namespace

TEST_F(TextArrangeCommandsTest, TheChosenWayRewritesTheCurrentDocumentAndMarksItModified)
{
    ASSERT_NE(action(), nullptr);
    EXPECT_EQ(action()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_L));
    ASSERT_TRUE(window->Open(TOpenRequest::of(path)));
    ASSERT_FALSE(view().GetModified());

    // Paragraph mode joins the two lines into one paragraph, "one two.", with LF endings.
    answer([](TfrmTextArrange *dialog) { dialog->btnTextArrange->click(); });
    action()->trigger();
    EXPECT_EQ(view().GetText(), QStringLiteral("one two.\n\n"));
    EXPECT_TRUE(view().GetModified()) << "saving writes the new text";
    EXPECT_TRUE(view().GetFileName().startsWith(path)) << "still the document's address";
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("one\r\ntwo.\r\n")) << "the file is not touched";

    // Each run starts from the view's present text.
    answer([](TfrmTextArrange *dialog) { dialog->btnTextArrangeInsertLine->click(); });
    action()->trigger();
    EXPECT_EQ(view().GetText(), QStringLiteral("one two.\n"));

    answer([](TfrmTextArrange *dialog) {
        // With a margin of 0 the fixed width is the widest line, so the text becomes one line
        // without a break.
        dialog->edMarginSize->setValue(0);
        dialog->btnTextArrangeFix->click();
    });
    action()->trigger();
    EXPECT_EQ(view().GetText(), QStringLiteral("one two.")) << "the widest line is joined";
}

TEST_F(TextArrangeCommandsTest, CancelAndNoDocumentChangeNothing)
{
    // Without a document the dialog is not even asked.
    action()->trigger();
    // Called directly with no document, Arrange reports false.
    EXPECT_FALSE(window->TextArrangeCommands().Arrange(TfrmTextArrange::tmParagraph, 1, false));
    // No dialog was opened, so no modal widget remains.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_TRUE(window->Open(TOpenRequest::of(path)));
    const QString before = view().GetText();
    answer([](TfrmTextArrange *dialog) { dialog->btnClose->click(); });
    action()->trigger();
    // Closing the dialog leaves the text and the modified flag as they were.
    EXPECT_EQ(view().GetText(), before);
    EXPECT_FALSE(view().GetModified());
}
