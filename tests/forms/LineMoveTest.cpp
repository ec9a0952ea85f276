/*
 * Checks the go-to-line dialog TfrmMove and its helpers through Qt widgets. Tests either build a
 * shown dialog with its fields set directly and drive its edits, track bars and kind selector, or
 * call LineMove_Execute and answer the modal dialog from a callback registered before the call,
 * because Execute blocks until the dialog closes. The kind index picks the page of the stacked
 * widget: 0 for lines, 1 for pages, 2 for a percentage. LineMove_Apply and LineMove_Command are
 * checked against a real text view of 300 rows, and Command also against settings that remember
 * the kind.
 */
#include "forms/Form_LineMove.h"

#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "tests/support/ModalDialog.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Holds the two ways of getting a dialog that the tests share; it keeps no state of its own.
class LineMoveTest : public ::testing::Test {
protected:
    // A dialog over a document of rowCount rows, shown at a 1-based top line with a kind
    // preselected.
    static std::unique_ptr<TfrmMove> shown(int line, int rowCount, int pageRows, int kind = 0)
    {
        // The fields are set before show(), and the tests read the labels right after, so they
        // rely on this order; the returned pointer owns the window and deletes it when the test
        // drops it.
        auto dialog = std::make_unique<TfrmMove>();
        dialog->m_nKind = kind;
        dialog->m_nLine = line;
        dialog->m_nLineCount = rowCount;
        dialog->m_nPageRows = pageRows;
        dialog->show();
        return dialog;
    }

    // Runs LineMove_Execute and answers the dialog with act once it is up.
    static bool execute(const std::function<void(TfrmMove &)> &act, int &kind, int &target, int pageRows,
                        int rowCount, int topRow)
    {
        // The hook has to be registered first, because LineMove_Execute runs the dialog modally
        // and only returns once act has closed it.
        TestEnv::whileModal<TfrmMove>([act](TfrmMove *dialog) { act(*dialog); });
        return LineMove_Execute(nullptr, kind, target, pageRows, rowCount, topRow);
    }
};

TEST_F(LineMoveTest, OpensWithTheLinePageAndPercentageOfTheTopRow)
{
    auto dialog = shown(1, 1000, 30);
    // 1000 rows at 30 a page make 34 pages, the last one partly filled (1000 / 30 = 33.3, rounded
    // up).
    EXPECT_EQ(dialog->lblLineInfo->text(), QStringLiteral("(1/1000)"));
    EXPECT_EQ(dialog->lblPageInfo->text(), QStringLiteral("(1/34)"));
    EXPECT_EQ(dialog->lblPerInfo->text(), QStringLiteral("(3.0/100%)"));
    EXPECT_EQ(dialog->edLineNo->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->ItemIndex(), 0);

    EXPECT_EQ(shown(991, 1000, 10)->edPerNo->text(), QStringLiteral("100"));
    EXPECT_EQ(shown(990, 1000, 10)->edPerNo->text(), QStringLiteral("99.9"));
    auto page = shown(65, 1000, 30);
    EXPECT_EQ(page->tbPageNo->value(), 3);
}

TEST_F(LineMoveTest, PercentageTargetsAndLimits)
{
    struct Case {
        const char *typed;
        int line;
        const char *shownAfterExit;
    };
    const Case cases[] = {{"50", 500, "50"},     {"50%", 500, "50%"}, {"12.5", 125, "12.5"},
                          {"0", 0, "0"},         {"250", 1000, "100"}, {"250%", 1000, "250%"},
                          {"-3", 0, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = shown(1, 1000, 30, 2);
        ASSERT_EQ(dialog->ItemIndex(), 2);
        dialog->edPerNo->setText(QString::fromUtf8(c.typed));
        // Calling the OK handler directly accepts without a modal loop, so result() and m_nLine
        // can be read at once.
        dialog->btnOkClick();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->m_nLine, c.line);
        EXPECT_EQ(dialog->edPerNo->text(), QString::fromUtf8(c.shownAfterExit));
    }
}

// A percentage typed on any page is read as one ("50%" on the line page goes to the
// middle, not to line 1); text that names no place leaves the place as it is, says why
// in the interface's language and keeps the dialog open.
TEST_F(LineMoveTest, APercentTypedOnAnyPageIsReadAsOneAndOtherTextIsRefused)
{
    QStringList messages;
    // Each message box request is captured instead of shown and answered with IDOK, so a refusal
    // does not block the test and its text can be compared.
    const MuDialogs::ScopedHooks hooks([&](const MuDialogs::MessageRequest &r) {
        messages << r.text;
        return IDOK;
    });
    const struct {
        int kind;
        const char *typed;
        bool accepted;
        int target;
    } cases[] = {{0, "50%", true, 500}, {1, "50%", true, 50},   {2, "50 %", true, 500},
                 {0, "abc", false, -1}, {1, "3x", false, -1},   {2, "half", false, -1},
                 {0, "%", false, -1},   {0, "12.5", false, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        int kind = c.kind, target = -1;
        bool openAfterEnter = false;
        const bool accepted = execute(
            [&](TfrmMove &d) {
                // Keys go to whatever edit has the focus, so the test first waits until the dialog
                // is the active window; the timeout only bounds a slow start.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 60000));
                QWidget *box = QApplication::focusWidget();
                ASSERT_NE(box, nullptr);
                QTest::keyClicks(box, QLatin1String(c.typed));
                QTest::keyClick(box, Qt::Key_Return);
                // This is read before Execute returns: a refused entry must leave the dialog
                // visible after Enter.
                openAfterEnter = d.isVisible();
            },
            kind, target, 10, 1000, 99);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(openAfterEnter, !c.accepted);
        EXPECT_EQ(kind, c.kind) << "the kind chosen stays";
        EXPECT_EQ(target, c.target);
        // A refusal shows exactly one message, the localized GotoNotANumber text.
        EXPECT_EQ(messages, c.accepted ? QStringList() : QStringList{Lang_GetString("GotoNotANumber")});
    }
}

TEST_F(LineMoveTest, EditAndTrackBarKeepInStep)
{
    auto dialog = shown(1, 1000, 30);
    dialog->edLineNo->setText(QStringLiteral("5"));
    // Setting the text moves the track bar, and moving the bar rewrites the text.
    EXPECT_EQ(dialog->tbLineNo->value(), 5);
    dialog->tbLineNo->setValue(7);
    EXPECT_EQ(dialog->edLineNo->text(), QStringLiteral("7"));
    dialog->edPageNo->setText(QStringLiteral("x"));
    EXPECT_EQ(dialog->tbPageNo->value(), 1) << "anything but a number is 0, the track bar's least is 1";
}

TEST_F(LineMoveTest, KindIsRememberedAndAHandEditedOneIsTheLineKind)
{
    // Kind 7 lies outside the three pages, and the dialog is expected to fall back to the line
    // kind and its page.
    auto dialog = shown(1, 100, 10, 7);
    EXPECT_EQ(dialog->ItemIndex(), 0);
    EXPECT_EQ(dialog->nbPage->currentIndex(), 0);
    dialog->SetItemIndex(1);
    // The click handler is called after SetItemIndex, as a user's click would be, and m_nKind is
    // then expected to follow the selection.
    dialog->rgLineMoveTypeClick();
    EXPECT_EQ(dialog->m_nKind, 1);
    // A new dialog given the remembered kind opens on that kind's page.
    EXPECT_EQ(shown(1, 100, 10, dialog->m_nKind)->nbPage->currentIndex(), 1);
}

TEST_F(LineMoveTest, ExecuteAnswersKindAndTarget)
{
    int kind = -1, target = -1;
    // With no rows there is nowhere to go: Execute is expected to return false, and no hook is
    // registered to answer a dialog.
    EXPECT_FALSE(LineMove_Execute(nullptr, kind, target, 30, 0, 0));

    ASSERT_TRUE(execute(
        [](TfrmMove &d) {
            d.SetItemIndex(1);
            d.rgLineMoveTypeClick();
            // Page 3 is reported as a page number, not turned into a line.
            d.tbPageNo->setValue(3);
            d.btnOk->click();
        },
        kind, target, 30, 1000, 0));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(target, 3);

    // Enter in an edit accepts the kind shown; Escape cancels.
    ASSERT_TRUE(execute(
        [](TfrmMove &d) {
            d.SetItemIndex(0);
            d.rgLineMoveTypeClick();
            d.edLineNo->setText(QStringLiteral("42"));
            QTest::keyClick(d.edLineNo, Qt::Key_Return);
        },
        kind, target, 30, 1000, 0));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(target, 42);
    // Escape in an edit closes the dialog with a false result.
    EXPECT_FALSE(
        execute([](TfrmMove &d) { QTest::keyClick(d.edPerNo, Qt::Key_Escape); }, kind, target, 30, 1000, 0));
}

TEST_F(LineMoveTest, ANumberTypedAtOnceReplacesTheOneShownInTheChosenKind)
{
    const struct {
        int kind;
        const char *typed;
        int target;
    } cases[] = {{0, "250", 250}, {1, "3", 3}, {2, "50", 500}};
    for (const auto &c : cases) {
        int kind = c.kind, target = -1;
        QString focused;
        ASSERT_TRUE(execute(
            [&](TfrmMove &d) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 60000));
                QWidget *box = QApplication::focusWidget();
                ASSERT_NE(box, nullptr);
                focused = box->objectName();
                // Typed to whatever has the focus, as a user types.
                QTest::keyClicks(box, QLatin1String(c.typed));
                // The focus widget is looked up again for Enter, so the key goes wherever the
                // focus is after typing.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            },
            kind, target, 10, 1000, 99));
        const char *boxes[3] = {"edLineNo", "edPageNo", "edPerNo"};
        // The chosen kind decides which edit has the focus when the dialog opens.
        EXPECT_EQ(focused, QLatin1String(boxes[c.kind])) << c.kind;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(target, c.target) << c.kind;
    }
}

// A view of 30 rows per page over 300 numbered rows.
std::unique_ptr<TMuViewText> viewOf300()
{
    auto view = std::make_unique<TMuViewText>();
    view->SetBorderStyle(TMuViewText::bsNone);
    // The glyph metrics override with 16 is set so that the height below gives 30 page rows, which
    // ApplyMovesTheView asserts before relying on it.
    view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
    view->resize(800, 6 + 30 * 16);
    QStringList lines;
    // Each row holds its own 0-based index, 300 rows in all.
    for (int i = 0; i < 300; ++i)
        lines << QString::number(i);
    view->SetText(lines.join(u'\n'));
    return view;
}

TEST_F(LineMoveTest, ApplyMovesTheView)
{
    auto view = viewOf300();
    ASSERT_EQ(view->GetPageRows(), 30);
    // Page 3 of 30-row pages starts at 0-based row (3 - 1) * 30 = 60.
    LineMove_Apply(view.get(), 1, 3);
    EXPECT_EQ(view->Row(), 60);

    struct Case {
        int top, line, row;
    };
    for (const Case c : {Case{5, 1, 0}, Case{5, 5, 4}, Case{5, 6, 5}, Case{5, 0, 0}}) {
        view->SetRow(c.top);
        LineMove_Apply(view.get(), 0, c.line);
        EXPECT_EQ(view->Row(), c.row) << "line " << c.line;
    }
    // A null view must be accepted without a crash; there is nothing to check after it.
    LineMove_Apply(nullptr, 0, 1);
}

TEST_F(LineMoveTest, CommandAsksAndMoves)
{
    auto view = viewOf300();
    // A zero-delay timer fires once the modal dialog's event loop runs, so the answer is queued
    // before LineMove_Command blocks.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmMove *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->lblLineInfo->text(), QStringLiteral("(1/300)"));
        d->SetItemIndex(2);
        d->rgLineMoveTypeClick();
        d->edPerNo->setText(QStringLiteral("50"));
        d->btnOk->click();
    });
    TMuOption record;
    TMuSettings settings(record);
    EXPECT_TRUE(LineMove_Command(nullptr, view.get(), settings));
    EXPECT_EQ(view->Row(), 149);
    EXPECT_EQ(settings.Get().GotoType, 2) << "the kind chosen is kept for the next time";

    // A cancelled dialog keeps the kind chosen last too.
    TestEnv::whileModal<TfrmMove>([](TfrmMove *d) {
        EXPECT_EQ(d->ItemIndex(), 2) << "preselected from the settings";
        d->SetItemIndex(1);
        d->rgLineMoveTypeClick();
        d->btnCancel->click();
    });
    EXPECT_FALSE(LineMove_Command(nullptr, view.get(), settings));
    EXPECT_EQ(settings.Get().GotoType, 1);

    TMuViewText empty;
    // A view with no text and no view at all both return false, with no dialog to answer.
    EXPECT_FALSE(LineMove_Command(nullptr, &empty, settings));
    EXPECT_FALSE(LineMove_Command(nullptr, nullptr, settings));
}

} // namespace
