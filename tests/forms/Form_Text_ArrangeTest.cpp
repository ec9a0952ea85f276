/*
 * Tests the re-flow dialog's starting values and how TextArrange_Execute reports each way out of
 * it. Each of the three action buttons makes the call return true, with that button's mode and the
 * current spin box and check box values. The Close button, Esc and the window frame make it return
 * false and leave the caller's variables alone. Each modal case first queues its steps with
 * whileShown, so they run once TextArrange_Execute enters the dialog's modal loop, and the outputs
 * are checked after it returns.
 */
#include "forms/Form_Text_Arrange.h"
#include "tests/support/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs step on the re-flow dialog once its modal loop runs.
constexpr auto whileShown = &TestEnv::whileModal<TfrmTextArrange>;

} // namespace

TEST(TextArrangeDialog, StartsWithToleranceOneAndNoQuoteCheck)
{
    TfrmTextArrange dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("줄바꿈 정리"));
    // The spin box starts at 1 within 0..2000, and Tolerance mirrors it; ArrangeMode starts as
    // paragraph mode.
    EXPECT_EQ(dialog.edMarginSize->value(), 1);
    EXPECT_EQ(dialog.edMarginSize->minimum(), 0);
    EXPECT_EQ(dialog.edMarginSize->maximum(), 2000);
    EXPECT_FALSE(dialog.chkQuotArrange->isChecked());
    EXPECT_EQ(dialog.ArrangeMode, TfrmTextArrange::tmParagraph);
    EXPECT_EQ(dialog.Tolerance, 1);
    EXPECT_FALSE(dialog.QuoteCheck);
    // Only the presence of each named button is checked here; what each one does is covered by the
    // next two tests.
    for (const char *name : {"btnTextArrange", "btnTextArrangeFix", "btnTextArrangeInsertLine", "btnClose"})
        EXPECT_NE(dialog.findChild<QPushButton *>(QLatin1String(name)), nullptr) << name;
}

TEST(TextArrangeDialog, EachActionButtonTakesItsModeWithToleranceAndQuoteCheck)
{
    // Pointers to members let one loop click a different button on each fresh dialog and expect
    // that button's mode.
    const struct {
        QPushButton *TfrmTextArrange::*button;
        int mode;
    } cases[] = {
        {&TfrmTextArrange::btnTextArrange, TfrmTextArrange::tmParagraph},
        {&TfrmTextArrange::btnTextArrangeFix, TfrmTextArrange::tmFixedWidth},
        {&TfrmTextArrange::btnTextArrangeInsertLine, TfrmTextArrange::tmInsertLine},
    };
    for (const auto &c : cases) {
        whileShown([&c](TfrmTextArrange *dialog) {
            // Seven and a checked box differ from the defaults 1 and false, so the outputs prove
            // each button reads both controls.
            dialog->edMarginSize->setValue(7);
            dialog->chkQuotArrange->setChecked(true);
            (dialog->*c.button)->click();
        });
        // Start values that no button produces, so a result left unwritten would fail the checks
        // below.
        int mode = -1;
        int tolerance = -1;
        bool quote = false;
        EXPECT_TRUE(TextArrange_Execute(nullptr, mode, tolerance, quote)) << c.mode;
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(tolerance, 7) << "every button reads the tolerance";
        EXPECT_TRUE(quote) << "every button reads the quote check";
    }
}

TEST(TextArrangeDialog, CloseEscAndTheFrameLeaveTheValuesUntouched)
{
    const std::function<void(TfrmTextArrange *)> closers[] = {
        [](TfrmTextArrange *dialog) { dialog->btnClose->click(); },
        [](TfrmTextArrange *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](TfrmTextArrange *dialog) { dialog->close(); },
    };
    for (const auto &closer : closers) {
        whileShown([&closer](TfrmTextArrange *dialog) {
            // Changing the tolerance before closing shows that an edit is discarded rather than
            // returned when the dialog is dismissed.
            dialog->edMarginSize->setValue(9);
            closer(dialog);
            EXPECT_FALSE(dialog->isVisible());
        });
        // Sentinels that the dialog never produces; they must survive unchanged when the call
        // returns false.
        int mode = 5;
        int tolerance = 6;
        bool quote = true;
        EXPECT_FALSE(TextArrange_Execute(nullptr, mode, tolerance, quote));
        EXPECT_EQ(mode, 5);
        EXPECT_EQ(tolerance, 6);
        EXPECT_TRUE(quote);
    }
}
