/*
 * Checks the find dialog that DialogFind_Show creates for an owner widget and DialogFind_Of looks
 * up again. The fixture supplies a four-line text view with bitmap glyph metrics and a TFindHost
 * whose callbacks hand out `current` as the view, record each notice shown or hidden, and count
 * closes. Search history is kept in the TMuConfig memo "@SearchText" as newline-separated texts,
 * newest first. TearDown checks that destroying the owner also destroys the dialog.
 */
#include "forms/Form_Dialog_Find.h"

#include "core/MuConfig.h"
#include "services/MuDialogs.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuViewText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<QWidget>();
        view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
        view->resize(800, 172);
        view->SetText(QStringLiteral("Word one\nnothing\nword two\nother"));
        // The view comes from `current`, so a test clears it to search with no document.
        host.OnGetView = [this](TfrmDialogFind *, TMuViewText *&v) { v = current; };
        host.OnNotice = [this](TfrmDialogFind *, bool shown) { notices << shown; };
        host.OnClose = [this](TfrmDialogFind *) { ++closes; };
        current = view.get();
    }
    // The dialog goes with its owner.
    void TearDown() override
    {
        // The QPointer becomes null once the dialog is deleted, which shows that the dialog went
        // down with its owner.
        const QPointer<TfrmDialogFind> dialog = DialogFind_Of(owner.get());
        owner.reset();
        EXPECT_TRUE(dialog.isNull());
    }

    TfrmDialogFind &showDialog()
    {
        DialogFind_Show(owner.get(), host, &store);
        return *DialogFind_Of(owner.get());
    }

    TMuConfig store;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TMuViewText> view;
    TMuViewText *current = nullptr;
    TFindHost host;
    QList<bool> notices;
    int closes = 0;
};

// With no view, find-next returns false and creates no dialog. With a view, it only opens the
// dialog: nothing is selected yet.
TEST_F(FindDialogTest, FindNextBeforeTheDialogExistedOpensIt)
{
    EXPECT_TRUE(DialogFind_GetText(owner.get()).isEmpty());
    EXPECT_FALSE(TextFindNext_Command(owner.get(), nullptr, host, &store));
    EXPECT_EQ(DialogFind_Of(owner.get()), nullptr);
    ASSERT_TRUE(TextFindNext_Command(owner.get(), view.get(), host, &store));
    ASSERT_NE(DialogFind_Of(owner.get()), nullptr);
    EXPECT_TRUE(DialogFind_Of(owner.get())->isVisible());
    EXPECT_LT(view->GetSelStart(), 0) << "nothing searched";
}

TEST_F(FindDialogTest, SearchesOnFromTheMatchAndSaysOnceWhenNothingIsLeft)
{
    // Every message shown must be the nothing-left notice. It is answered OK.
    MuDialogs::ScopedHooks hooks([](const MuDialogs::MessageRequest &r) {
        EXPECT_EQ(r.text, QStringLiteral("더이상 단어를 찾을 수 없습니다."));
        return IDOK;
    });
    TfrmDialogFind &dialog = showDialog();
    dialog.edFindText->setEditText(QStringLiteral("word"));
    // The top row's own match is skipped.
    ASSERT_TRUE(DialogFind_FindNext(owner.get(), host, &store));
    EXPECT_EQ(view->GetSelStart(), view->GetPos(2));
    // The second search finds nothing. The host sees the notice shown and then hidden around the
    // message.
    EXPECT_FALSE(DialogFind_FindNext(owner.get(), host, &store));
    EXPECT_EQ(notices, QList<bool>({true, false}));

    // Up from the first row: the notice comes at once, and only once.
    notices.clear();
    view->SelectNone(false);
    view->SetRow(0);
    // SetDown(false) searches upward, and from row 0 there is nothing above.
    dialog.SetDown(false);
    EXPECT_FALSE(dialog.btnFindClick());
    EXPECT_EQ(notices, QList<bool>({true, false}));

    // Case matters when asked for.
    dialog.SetDown(true);
    // With case matching on, "WORD" matches none of the lowercase "word" lines, so the search
    // fails and the notice again comes and goes.
    dialog.chkFind_MatchCase->setChecked(true);
    dialog.edFindText->setEditText(QStringLiteral("WORD"));
    notices.clear();
    EXPECT_FALSE(dialog.btnFindClick());
    EXPECT_EQ(notices.size(), 2);
}

// The history starts as "word" and "other". Searching for "Word" drops the entry that differs only
// in case and puts the typed spelling on top.
TEST_F(FindDialogTest, HistoryTakesTheTextOnTopOnce)
{
    store.setMemo(QStringLiteral("@SearchText"), QStringLiteral("word\nother"));
    TfrmDialogFind &dialog = showDialog();
    ASSERT_EQ(dialog.edFindText->count(), 2);
    dialog.edFindText->setEditText(QStringLiteral("Word"));
    EXPECT_TRUE(dialog.btnFind->isEnabled());
    dialog.btnFindClick();
    QStringList items;
    for (int i = 0; i < dialog.edFindText->count(); ++i)
        items << dialog.edFindText->itemText(i);
    EXPECT_EQ(items, QStringList({"Word", "other"}));
    EXPECT_EQ(store.getMemo(QStringLiteral("@SearchText")), QStringLiteral("Word\nother"));

    dialog.edFindText->setEditText(QString());
    // The button is disabled while the text is empty.
    EXPECT_FALSE(dialog.btnFind->isEnabled());
    // Without a document the history is still saved, and nothing is searched.
    current = nullptr;
    dialog.edFindText->setEditText(QStringLiteral("new"));
    EXPECT_FALSE(dialog.btnFindClick());
    EXPECT_EQ(store.getMemo(QStringLiteral("@SearchText")), QStringLiteral("new\nWord\nother"));
    EXPECT_TRUE(notices.isEmpty());
}

// Each typed text replaces the history entry that equals it when case is ignored, and keeps the
// spelling as typed. For example, "wORD TWO" replaces "word two" and lands on top of "WORD".
TEST_F(FindDialogTest, TypedTextKeepsItsSpellingAgainstTheHistory)
{
    // Typed key by key, as a user does, with entries of another case in the history;
    // then searched with Enter or with a click on the button, which takes the focus
    // from the box.
    const struct {
        const char *typed;
        bool click;
        const char *memoAfter;
    } cases[] = {
        {"Word", false, "Word\nword two\nother"},
        {"WORD", true, "WORD\nword two\nother"},
        {"wORD TWO", true, "wORD TWO\nWORD\nother"},
    };
    store.setMemo(QStringLiteral("@SearchText"), QStringLiteral("word\nword two\nother"));
    TfrmDialogFind &dialog = showDialog();
    // The dialog must be the active window, or the key clicks would not reach the edit box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 60000));
    MuDialogs::ScopedHooks hooks([](const MuDialogs::MessageRequest &) { return IDOK; });
    for (const auto &c : cases) {
        dialog.edFindText->setFocus();
        dialog.edFindText->setEditText(QString());
        QTest::keyClicks(dialog.edFindText->lineEdit(), QLatin1String(c.typed));
        EXPECT_EQ(dialog.edFindText->currentText(), QLatin1String(c.typed)) << "as typed";
        if (c.click)
            QTest::mouseClick(dialog.btnFind, Qt::LeftButton);
        else
            QTest::keyClick(dialog.edFindText->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog.edFindText->currentText(), QLatin1String(c.typed)) << c.typed;
        EXPECT_EQ(store.getMemo(QStringLiteral("@SearchText")), QLatin1String(c.memoAfter)) << c.typed;
    }
}

// Escape hides the dialog and counts one close. The same object is shown again, still holding its
// text and direction.
TEST_F(FindDialogTest, EscapeOnlyHidesAndKeepsTheSettings)
{
    TfrmDialogFind &dialog = showDialog();
    dialog.edFindText->setEditText(QStringLiteral("two"));
    dialog.SetDown(false);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(DialogFind_GetText(owner.get()), QStringLiteral("two"));
    TfrmDialogFind &again = showDialog();
    EXPECT_EQ(&again, &dialog);
    EXPECT_FALSE(again.Down());
    EXPECT_FALSE(again.chkFind_WholeWord->isEnabled());
}

} // namespace
