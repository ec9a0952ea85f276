/*
 * Tests TMuComboBox in FocusForm's window, where first, box and last follow each other in tab
 * order. By default the arrows step through the items and Return reaches OnKeyPress. With
 * UseUpDownKey or UseReturnKey set, those keys move focus to the previous or next control and are
 * consumed. Focus shows yellow, and leaving brings back the colour held at entry.
 */
#include "controls/MuComboBox.h"
#include "tests/controls/FocusForm.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using ComboForm = FocusForm<TMuComboBox>;

} // namespace

TEST_F(ComboForm, ArrowsStepThroughItemsUnlessTheyMoveTheFocus)
{
    box->addItems({"one", "two", "three"});
    focus(box);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(focused(), box);

    int downs = 0;
    box->OnKeyDown = [&](QObject *, int &, Qt::KeyboardModifiers) { ++downs; };
    box->UseUpDownKey = true;
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(focused(), last);
    // When an arrow moves focus, the item stays at 1 and OnKeyDown never runs, so downs stays 0.
    EXPECT_EQ(box->currentIndex(), 1) << "the arrow is consumed";
    focus(box);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(focused(), first);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(downs, 0);
}

TEST_F(ComboForm, ReturnMovesOnAndIsConsumed)
{
    int presses = 0;
    box->OnKeyPress = [&](QObject *, QChar &key) { presses += key == u'\r'; };
    focus(box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(focused(), box);
    EXPECT_EQ(presses, 1);

    box->UseReturnKey = true;
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(focused(), last);
    // Once UseReturnKey is on, Return moves on without reaching OnKeyPress, so presses stays 1.
    EXPECT_EQ(presses, 1);
}

TEST_F(ComboForm, FocusColourAndItsRestoring)
{
    box->SetColor(Qt::green);
    int enters = 0;
    int exits = 0;
    box->OnEnter = [&](QObject *) { ++enters; };
    box->OnExit = [&](QObject *) { ++exits; };
    focus(box);
    EXPECT_EQ(box->Color(), kYellow);
    box->SetColor(Qt::blue); // changed while focused: leaving brings back the colour at entry
    focus(last);
    EXPECT_EQ(box->Color(), QColor(Qt::green));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

TEST(MuComboBoxTest, ReturnOnABoxWithoutAWindowIsConsumedAndMovesNothing)
{
    TMuComboBox box;
    box.UseReturnKey = true;
    box.UseUpDownKey = true;
    box.addItems({"one", "two"});
    int presses = 0;
    box.OnKeyPress = [&](QObject *, QChar &) { ++presses; };
    // With no window to move in, Return is still consumed and never reaches OnKeyPress.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(presses, 0);
    QTest::keyClick(&box, Qt::Key_Down); // no window to move in: the list steps
    EXPECT_EQ(box.currentIndex(), 1);
}
