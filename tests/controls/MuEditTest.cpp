/*
 * Tests TMuEdit, whose EditType picks a display form, such as dashes, thousands separators or a
 * date pattern, and a raw form given by Data. DataShow and DataGet are checked directly. The focus
 * tests use FocusForm: entering shows the raw form selected and yellow, and leaving shows the
 * display form with the earlier colour. Return and the arrows can move focus like the combo box,
 * but unlike it the edit box still passes the keys to its handlers.
 */
#include "controls/MuEdit.h"
#include "tests/controls/FocusForm.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

namespace {

using EditForm = FocusForm<TMuEdit>;

} // namespace

TEST(MuEditTest, DisplayAndRawFormsByType)
{
    struct Case {
        TMuEditType type;
        QString text;
        QString show;
        QString get;
    };
    // Phone numbers are grouped by their leading code: 02 gives 2-4-4, 010 gives 3-4-4 and 0501
    // gives 4-4-4. 031 with ten digits gives 3-3-4, eight digits give 4-4, and shorter or
    // bracketed text is left as it is. Amounts show 0 for empty or non-numeric text but keep the
    // raw text, keep leading zeros in the raw form ("007") and group twenty digits without
    // overflow. A date that is too short shows as empty. etNumber drops every non-digit except a
    // leading minus. Licence numbers keep their dashes in the raw form.
    const Case cases[] = {
        {etNone, " a-b,c ", " a-b,c ", "a-b,c"},
        {etTel, "0212345678", "02-1234-5678", "0212345678"},
        {etTel, "01012345678", "010-1234-5678", "01012345678"},
        {etTel, "050123456789", "0501-2345-6789", "050123456789"},
        {etTel, "0311234567", "031-123-4567", "0311234567"},
        {etTel, "12345678", "1234-5678", "12345678"},
        {etTel, "1234", "1234", "1234"},
        {etTel, "02-1234-5678", "02-1234-5678", "0212345678"},
        {etTel, "(02) 1234", "(02) 1234", "(02) 1234"},
        {etJuminNo, "8001011234567", "800101-1234567", "8001011234567"},
        {etJuminNo, "800101", "800101", "800101"},
        {etJuminNo, "800101-1234567", "800101-1234567", "8001011234567"},
        {etMoney, "1234567", "1,234,567", "1234567"},
        {etMoney, "1,234,567", "1,234,567", "1234567"},
        {etMoney, "-1234567", "-1,234,567", "-1234567"},
        {etMoney, "", "0", ""},
        {etMoney, "abc", "0", "abc"},
        {etMoney, " 007", "7", "007"},
        {etMoney, "12345678901234567890", "12,345,678,901,234,567,890", "12345678901234567890"},
        {etDate, "20200120", "2020-01-20", "20200120"},
        {etDate, "2020-01-20", "2020-01-20", "20200120"},
        {etDate, "2020", "", "2020"},
        {etRegNo, "1234567890", "123-45-67890", "1234567890"},
        {etRegNo, "12", "12", "12"},
        {etZipCode, "1234567", "123-456", "1234567"},
        {etZipCode, "123-456", "123-456", "123456"},
        {etNumber, "a1b2-3", "123", "123"},
        {etNumber, "-12", "-12", "-12"},
        {etLicNo, "1234567890", "12-345678-90", "12-345678-90"},
        {etLicNo, "서울 12-345678-90", "서울12-345678-90", "서울12-345678-90"},
        {etBankNo, "12345678901234", "123-456-7890-1234", "12345678901234"},
        {etBankNo, "1234", "123-4", "1234"},
    };
    TMuEdit edit;
    // One edit serves every case, with only EditType changed between them.
    for (const Case &c : cases) {
        edit.EditType = c.type;
        EXPECT_EQ(edit.DataShow(c.text), c.show) << c.type << " " << c.text.toStdString();
        EXPECT_EQ(edit.DataGet(c.text), c.get) << c.type << " " << c.text.toStdString();
    }
}

TEST(MuEditTest, DateFormatIsTrimmedAndDefaultsWhenEmpty)
{
    TMuEdit edit;
    edit.EditType = etDate;
    edit.setText("20200120");
    EXPECT_EQ(edit.text(), "2020-01-20");
    // SetDateFormat trims the pattern, and the shown text is not reformatted until new text is
    // set. A blank pattern goes back to YYYY-MM-DD.
    edit.SetDateFormat("  YYYY/MM/DD ");
    EXPECT_EQ(edit.DateFormat(), "YYYY/MM/DD");
    EXPECT_EQ(edit.text(), "2020-01-20") << "the shown text keeps its form";
    EXPECT_EQ(edit.DataShow("20200120"), "2020/01/20");
    edit.SetDateFormat("   ");
    EXPECT_EQ(edit.DateFormat(), "YYYY-MM-DD");
}

TEST(MuEditTest, ValueReadsAndShowsNumbers)
{
    TMuEdit edit;
    edit.EditType = etMoney;
    edit.SetValue(-1234567);
    EXPECT_EQ(edit.text(), "-1,234,567");
    EXPECT_EQ(edit.Value(), -1234567);
    EXPECT_EQ(edit.Data(), "-1234567");

    edit.setText("99,999,999,999");
    // Values beyond int are clamped: 99,999,999,999 reads as INT_MAX.
    EXPECT_EQ(edit.Value(), INT_MAX);
    edit.setText("-2147483648");
    EXPECT_EQ(edit.Value(), INT_MIN);

    edit.EditType = etDate;
    edit.setText("20200120");
    // SetValue is ignored for etDate, so the date text stays.
    edit.SetValue(5);
    EXPECT_EQ(edit.text(), "2020-01-20") << "only amounts and numbers take a value";
}

TEST(MuEditTest, TextSetWhileLeftShowsItsDisplayForm)
{
    TMuEdit edit;
    edit.EditType = etMoney;
    QStringList seen;
    // OnChange gets the edit itself as sender.
    edit.OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, &edit);
        seen << edit.text();
    };
    edit.setText("1234567");
    EXPECT_EQ(edit.text(), "1,234,567");
    // The reformatting inside the program's change, then the program's change.
    EXPECT_EQ(seen, QStringList({"1,234,567", "1,234,567"}));
    int changes = 0;
    edit.OnChange = [&](QObject *) { ++changes; };

    changes = 0;
    // SetData compares with the shown text and with its display form. Both calls match
    // "1,234,567", so neither fires OnChange.
    edit.SetData("1,234,567"); // the text already shown
    edit.SetData("1234567");   // its display form is already shown
    EXPECT_EQ(changes, 0);
    edit.SetData("7654321");
    EXPECT_EQ(edit.text(), "7,654,321");
    EXPECT_GT(changes, 0);
}

TEST_F(EditForm, EnteringShowsTheRawFormAndLeavingTheDisplayForm)
{
    box->EditType = etTel;
    box->setText("0212345678");
    EXPECT_EQ(box->text(), "02-1234-5678");
    const QColor before = box->Color();

    int changes = 0;
    int enters = 0;
    int exits = 0;
    box->OnChange = [&](QObject *) { ++changes; };
    box->OnEnter = [&](QObject *) {
        EXPECT_EQ(box->text(), "0212345678");
        ++enters;
    };
    QString textAtExit;
    box->OnExit = [&](QObject *) {
        textAtExit = box->text();
        ++exits;
    };

    // On entry the raw form is shown and selected, and OnEnter already sees the raw form.
    focus(box);
    EXPECT_EQ(box->text(), "0212345678");
    EXPECT_EQ(box->selectedText(), "0212345678");
    EXPECT_EQ(box->Color(), kYellow);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(changes, 0) << "entering does not report its own change";

    box->clear();
    // Typed digits stay unformatted until focus leaves.
    QTest::keyClicks(box, "01012345678");
    EXPECT_EQ(box->text(), "01012345678") << "no reformatting while typing";
    changes = 0;
    focus(last);
    EXPECT_EQ(box->text(), "010-1234-5678");
    EXPECT_EQ(box->Data(), "01012345678");
    EXPECT_EQ(box->Color(), before);
    // Leaving restores the colour by removing the box's own palette, not by setting the old colour
    // again.
    EXPECT_FALSE(box->testAttribute(Qt::WA_SetPalette)) << "the inherited palette comes back";
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(textAtExit, "010-1234-5678");
    EXPECT_EQ(changes, 0) << "leaving does not report its own change";
}

TEST_F(EditForm, AnEmptyAmountShowsZeroAfterLeaving)
{
    box->EditType = etMoney;
    focus(box);
    EXPECT_EQ(box->text(), "");
    // An empty amount shows "0" once focus leaves, as DataShow("") gives.
    focus(last);
    EXPECT_EQ(box->text(), "0");
}

TEST_F(EditForm, LeavingRestoresTheColourAtEntry)
{
    box->SetColor(Qt::red);
    // ColorFocused replaces yellow as the colour shown while focused.
    box->ColorFocused = Qt::cyan;
    focus(box);
    EXPECT_EQ(box->Color(), QColor(Qt::cyan));
    focus(first);
    EXPECT_EQ(box->Color(), QColor(Qt::red));
}

TEST_F(EditForm, ReturnMovesOnAndStillReachesTheBox)
{
    int presses = 0;
    box->OnKeyPress = [&](QObject *, QChar &key) { presses += key == u'\r'; };
    focus(box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(focused(), box) << "off by default";
    EXPECT_EQ(presses, 1);

    box->UseReturnKey = true;
    // With UseReturnKey set, Return moves on and still reaches OnKeyPress, so presses becomes 2.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(focused(), last);
    EXPECT_EQ(presses, 2);

    // The window's own wrap-around: from the last box back to the first control.
    auto *tail = new TMuEdit(&form);
    form.layout()->addWidget(tail);
    tail->UseReturnKey = true;
    tail->show();
    focus(tail);
    // Keypad Enter counts as Return. Moving on from the last control wraps around to first.
    QTest::keyClick(tail, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(focused(), first);
}

TEST_F(EditForm, ArrowsMoveToThePreviousAndNextControl)
{
    int downs = 0;
    box->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { downs += key == Qt::Key_Up; };
    focus(box);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(focused(), box);

    box->UseUpDownKey = true;
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(focused(), first);
    // Up reaches OnKeyDown both when it is ignored and when it moves focus.
    EXPECT_EQ(downs, 2) << "the edit box passes the key on";
    focus(box);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(focused(), last);
}

TEST_F(EditForm, KeyHandlersCanSwallowOrReplaceCharacters)
{
    // Setting key to a null QChar drops the character, and changing it replaces what is typed:
    // "axc" gives "bc".
    box->OnKeyPress = [](QObject *, QChar &key) {
        if (key == u'x')
            key = QChar();
        else if (key == u'a')
            key = u'b';
    };
    focus(box);
    QTest::keyClicks(box, "axc");
    EXPECT_EQ(box->text(), "bc");
}

TEST_F(EditForm, APopupOverTheBoxDoesNotLeaveIt)
{
    box->EditType = etMoney;
    focus(box);
    QTest::keyClicks(box, "1234");
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    // A focus-out with PopupFocusReason does not count as leaving, so the raw text and the focus
    // colour stay.
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->text(), "1234");
    EXPECT_EQ(box->Color(), kYellow);
}
