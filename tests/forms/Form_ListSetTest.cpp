/*
 * Checks the single-rule editor TfrmTitleListEdit, and the rule list dialog TfrmTitleListOption
 * that edits a TTitleListRules table saved through a TListStore. Messages records the text of each
 * dialog message and answers OK, so validation and save errors are checked without a user. The
 * RuleList fixture writes two board rules and one download rule to a fresh file, and keeps that
 * file's bytes to compare after a cancel. `answer` replaces OnShowEditor, so Add and Edit fill in
 * the single-rule editor and press OK, or cancel it.
 */
#include "forms/Form_ListSet.h"
#include "forms/Form_ListEdit.h"

#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "tests/forms/TitleListTestRules.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using TitleListTest::rule;

// Collects the messages shown and answers OK.
class Messages {
public:
    Messages()
        : m_hooks([this](const MuDialogs::MessageRequest &request) {
              texts << request.text;
              return IDOK;
          })
    {
    }
    QStringList texts;

private:
    MuDialogs::ScopedHooks m_hooks;
};

// Each case fills up to four condition texts and columns plus the show-line text. A message of -1
// means the rule is accepted.
TEST(RuleEditor, OkChecksTheInputBeforeItKeepsTheRule)
{
    struct Case {
        const char *name;
        QString texts[4];
        int pos[4];
        QString show;
        int message; // -1: accepted
        int expectedShow;
    } cases[] = {
        {"plain",
         {QStringLiteral("[게시판]"), QStringLiteral("작성자")},
         {1, -1, 0, 0},
         QStringLiteral("2"),
         -1,
         2},
        {"signed offset", {QStringLiteral("a")}, {1, 0, 0, 0}, QStringLiteral("+3"), -1, 3},
        {"negative offset", {QStringLiteral("a")}, {-1, 0, 0, 0}, QStringLiteral("-5"), -1, -5},
        {"no number", {QStringLiteral("a")}, {1, 0, 0, 0}, QStringLiteral("x1"), -1, 0},
        {"empty base text", {QString()}, {1, 0, 0, 0}, QStringLiteral("0"), -1, 0},
        {"comma in a later condition",
         {QStringLiteral("a"), QString(), QStringLiteral("b,c")},
         {1, 0, 0, 0},
         QStringLiteral("0"),
         mlTitleListComma,
         0},
        {"base at column 0", {QStringLiteral("a")}, {0, 0, 0, 0}, QStringLiteral("0"), mlTitleListPos, 0},
    };
    // A refused rule shows exactly one message and leaves the dialog not accepted. Result keeps an
    // empty first condition, and the input stays in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Messages messages;
        TfrmTitleListEdit editor;
        for (int k = 0; k < 4; ++k) {
            editor.edData[k]->setText(c.texts[k]);
            editor.edPos[k]->setValue(c.pos[k]);
        }
        editor.cboShowLine->setCurrentText(c.show);
        // Unchecking Use must come through as use 0.
        editor.chkTitleList_Use->setChecked(false);
        editor.btnOkClick();
        if (c.message >= 0) {
            EXPECT_EQ(messages.texts, QStringList{Lang_GetMsg(c.message)});
            EXPECT_NE(editor.result(), QDialog::Accepted);
            EXPECT_EQ(editor.Result.cond[0].len, 0) << "nothing is kept";
            EXPECT_EQ(editor.edData[2]->text(), c.texts[2]) << "the input stays for correcting";
            continue;
        }
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(editor.Result.cond[k].getText(), c.texts[k]);
            EXPECT_EQ(editor.Result.cond[k].pos, c.pos[k]);
        }
        EXPECT_EQ(editor.Result.show, c.expectedShow);
        EXPECT_EQ(editor.Result.use, 0);
        EXPECT_EQ(editor.Result.type, 0);
    }
}

// The column boxes clamp to the range -1..256, so 300 becomes 256 and -7 becomes -1. A
// 250-character base text is cut to TListTypeCond::MaxText in Result.
TEST(RuleEditor, ColumnsAndTextsStayInTheirRange)
{
    TfrmTitleListEdit editor;
    editor.edPos[1]->setValue(300);
    editor.edPos[2]->setValue(-7);
    EXPECT_EQ(editor.edPos[1]->value(), 256);
    EXPECT_EQ(editor.edPos[2]->value(), -1);
    editor.edData[0]->setText(QString(250, u'가'));
    editor.btnOkClick();
    EXPECT_EQ(editor.Result.cond[0].len, TListTypeCond::MaxText);
}

// setRule loads every field into the editor, including the delete length and the Use box. On OK,
// however, Result's delete length is 0.
TEST(RuleEditor, EditingShowsTheRule)
{
    TListType r = rule(ltMail, QStringLiteral("From:"), 1, QStringLiteral("@"), -1, 1);
    r.dellen = 4;
    r.use = 0;
    TfrmTitleListEdit editor;
    editor.setRule(r);
    EXPECT_EQ(editor.edData[1]->text(), QStringLiteral("@"));
    EXPECT_EQ(editor.edPos[1]->value(), -1);
    EXPECT_EQ(editor.cboShowLine->currentText(), QStringLiteral("1"));
    EXPECT_EQ(editor.EditDelLen->text(), QStringLiteral("4"));
    EXPECT_FALSE(editor.chkTitleList_Use->isChecked());
    editor.btnOkClick();
    EXPECT_EQ(editor.Result.dellen, 0) << "the editor never keeps a delete length";
}

class RuleList : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = TestEnv::freshDir(QStringLiteral("rulelist"));
        store = TListStore{dir + QStringLiteral("/rules.lst"), dir + QStringLiteral("/rules.lst.def"), false};
        TitleListTest::writeRules(store, {rule(ltBoard, QStringLiteral("one"), 1, QStringLiteral("two"), -1),
                                          rule(ltBoard, QStringLiteral("three"), -1),
                                          rule(ltDownload, QStringLiteral("down"), 1)});
        // The file's bytes are kept so the cancel test can check that nothing was written.
        saved = TestEnv::readBytes(store.file);
    }

    // The base texts of the table's rules of a kind.
    QStringList table(int kind) const
    {
        QStringList out;
        for (const TListType &r : rules.types.kind(kind))
            out << r.cond[0].getText();
        return out;
    }

    // Answers the single-rule dialog with a base text, or cancels it.
    static void answer(TfrmTitleListOption &dialog, const QString &text, int *shown = nullptr)
    {
        dialog.OnShowEditor = [text, shown](TfrmTitleListOption *, TfrmTitleListEdit &editor) {
            if (shown)
                ++*shown;
            if (text.isNull())
                return int(QDialog::Rejected);
            editor.edData[0]->setText(text);
            editor.btnOkClick();
            return editor.result();
        };
    }

    TListStore store;
    TTitleListRules rules;
    QByteArray saved;
};

// A rule in use shows as "[O] " followed by its conditions joined with " | ". An unused rule gets
// four spaces in place of the marker, so "m" shows as "    m". The board page and its first row
// are current on opening.
TEST_F(RuleList, OpeningListsTheRulesOfEachKind)
{
    TfrmTitleListOption dialog(nullptr, rules, store);
    ASSERT_EQ(dialog.lbBoard->count(), 2);
    EXPECT_EQ(dialog.lbBoard->item(0)->text(), QStringLiteral("[O] one | two"));
    EXPECT_EQ(dialog.lbBoard->currentRow(), 0);
    EXPECT_EQ(dialog.lbDown->count(), 1);
    EXPECT_EQ(dialog.lbMail->count(), 0);
    EXPECT_EQ(dialog.currentList(), dialog.lbBoard);

    TListType unused = rule(ltMail, QStringLiteral("m"), 1);
    unused.use = 0;
    EXPECT_EQ(TitleListSet_ShownText(ListType_ToString(unused)), QStringLiteral("    m"));
}

// The dialog edits a copy of the rules. After reject, both the shared table and the file are
// unchanged, even though the dialog's own board list had dropped to one rule.
TEST_F(RuleList, DeleteThenCancelLeavesTableAndFileAsTheyWere)
{
    {
        TfrmTitleListOption dialog(nullptr, rules, store);
        dialog.btnDelClick();
        EXPECT_EQ(dialog.rules(ltBoard).size(), 1);
        EXPECT_EQ(table(ltBoard), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
        dialog.reject();
    }
    EXPECT_EQ(table(ltBoard), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
    EXPECT_EQ(TestEnv::readBytes(store.file), saved);
}

// Deleting row 1, the last row, moves the selection to row 0. OK then saves the table, and
// reloading the store shows the change.
TEST_F(RuleList, DeleteThenOkRebuildsAndSavesTheTable)
{
    TfrmTitleListOption dialog(nullptr, rules, store);
    dialog.lbBoard->setCurrentRow(1);
    dialog.btnDelClick();
    EXPECT_EQ(dialog.lbBoard->currentRow(), 0) << "the last row removed, the one before it is chosen";
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ListType_Load(rules, store, true);
    EXPECT_EQ(table(ltBoard), QStringList{QStringLiteral("one")});
    EXPECT_EQ(table(ltDownload), QStringList{QStringLiteral("down")});
}

// The rule added on the download page goes to that page after "down". The board edit replaces only
// the base text, and the cancelled edit leaves row 1 as it was.
TEST_F(RuleList, AddAndEditKeepTheKindOfTheirPage)
{
    TfrmTitleListOption dialog(nullptr, rules, store);
    dialog.showKind(ltDownload);
    answer(dialog, QStringLiteral("added"));
    dialog.btnAddClick();
    EXPECT_EQ(dialog.lbDown->currentRow(), 1);

    dialog.showKind(ltBoard);
    dialog.lbBoard->setCurrentRow(0);
    answer(dialog, QStringLiteral("edited"));
    dialog.btnEditClick();
    answer(dialog, QString());
    dialog.lbBoard->setCurrentRow(1);
    dialog.btnEditClick(); // cancelled: nothing changes

    dialog.btnOkClick();
    ListType_Load(rules, store, true);
    EXPECT_EQ(table(ltBoard), (QStringList{QStringLiteral("edited"), QStringLiteral("three")}));
    EXPECT_EQ(table(ltDownload), (QStringList{QStringLiteral("down"), QStringLiteral("added")}));
    ASSERT_EQ(rules.types.kind(ltBoard).size(), 2u);
    EXPECT_EQ(rules.types.kind(ltBoard)[0].cond[1].getText(), QStringLiteral("two"))
        << "what the editor did not change stays";
}

// The mail page is filled to TListTypes::PerKind rules. Add then neither opens the editor nor adds
// a row.
TEST_F(RuleList, AddDoesNothingOnAFullPage)
{
    ListType_Clear(rules);
    for (int i = 0; i < TListTypes::PerKind; ++i)
        ListType_Add(rules, rule(ltMail, QStringLiteral("m%1").arg(i), 1));
    ListType_Save(rules, store);
    TfrmTitleListOption dialog(nullptr, rules, store);
    dialog.showKind(ltMail);
    int shown = 0;
    answer(dialog, QStringLiteral("more"), &shown);
    dialog.btnAddClick();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(dialog.lbMail->count(), TListTypes::PerKind);
}

TEST_F(RuleList, AFailedSaveIsReportedAndTheDialogStaysOpen)
{
    // A rule file whose folder is a file cannot be written.
    const QString blocker = TestEnv::freshDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    TestEnv::writeBytes(blocker, "x");
    // The store's file path runs through a file, so the save fails.
    const TListStore broken{blocker + QStringLiteral("/rules.lst"), store.file, false};
    Messages messages;
    TfrmTitleListOption dialog(nullptr, rules, broken);
    dialog.btnDelClick();
    dialog.btnOkClick();
    // The failure shows the save-error message and the dialog stays unaccepted. The shared table
    // keeps the stored rules rather than the deletion.
    EXPECT_EQ(messages.texts, QStringList{Lang_GetMsg(mlMsgErrorSave)});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(table(ltBoard), (QStringList{QStringLiteral("one"), QStringLiteral("three")}))
        << "the table holds what the store holds";
}

} // namespace
