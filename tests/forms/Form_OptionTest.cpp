/*
 * Tests the options dialog by building it over a fresh settings folder for each test, with the
 * file associations replaced by an in-memory fake and the message and file-picker hooks answering
 * at once instead of opening windows. Each test sets values through the settings, builds a dialog
 * with makeDialog, drives its controls by object name or through its page objects, then presses
 * Apply, OK, Escape or the close box. It then reads the result back from the context, the
 * settings, the ini file on disk or the signals the settings emit. The save callback counts saves,
 * so a test can check how often the dialog saved. TearDown returns the shared storage mode to file
 * mode for the next test.
 */
#include "forms/Form_Option.h"

#include "controls/MuListView.h"
#include "core/DocAddress.h"
#include "core/MuConfig.h"
#include "core/MulibHotKey.h"
#include "forms/FileAssoc.h"
#include "forms/HotKeyEdit.h"
#include "platform/ProgramFolder.h"
#include "services/FileList.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/TitleListRules.h"
#include "tests/support/TestEnv.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// Associations kept in memory: what the page asked for.
class FakeAssoc : public TFileAssoc {
public:
    // Extensions the fake reports as already associated; the shell page test expects txt and c to
    // show as ticked because of this list.
    QStringList registered{"txt", "c"};
    // Every call the dialog made, in order, as "reg a,b", "unreg a,b", "menu" or "menu del", so
    // one comparison checks both what was asked for and the order.
    QStringList calls;
    // When set, every call is still recorded but reports failure and fills the error text with
    // "/nowhere", which the shell test then looks for in the message shown.
    bool fail = false;

    // Answers only from the list and records nothing, so looking up an extension never shows up in
    // calls.
    bool IsFileExtReg(const QString &ext) const override { return registered.contains(ext); }
    bool Register(const QStringList &exts, QString &error) override
    {
        return record("reg " + exts.join(','), error);
    }
    bool Unregister(const QStringList &exts, QString &error) override
    {
        return record("unreg " + exts.join(','), error);
    }
    bool ShellMenuReg(QString &error) override { return record("menu", error); }
    bool ShellMenuDel(QString &error) override { return record("menu del", error); }

private:
    // The call is appended before the failure check, so a failed request is still counted, and the
    // error text is touched only when failing.
    bool record(const QString &call, QString &error)
    {
        calls << call;
        if (fail)
            error = "/nowhere";
        return !fail;
    }
};

// Fixture shared by every test in this file: a throwaway folder, a program context pointed at it,
// a window state, and hooks that record message texts.
class OptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new folder for each test, so no ini file or font file is carried over from one test to
        // the next.
        dir = TestEnv::freshDir("option");
        // The font folder is moved into the test folder, so the only bitmap fonts the dialog finds
        // are the files a test writes there.
        TAppPaths paths = TAppPaths::OfProgramFolder();
        paths.Font = dir + "/font/";
        // The context is rebuilt in the optional's storage with the changed paths; context and
        // settings were bound to that storage when the members were first built.
        program.emplace(paths);
        // Settings are read from, and later saved to, this folder's marlune.ini, which the OK test
        // loads again from disk.
        context.LoadConfig(dir + "/marlune.ini");
        window = TMuOptionWindow();
        // Every message box is answered with IDOK and its text is kept, so tests count messages to
        // tell whether an input was refused.
        hooks = std::make_unique<MuDialogs::ScopedHooks>([this](const MuDialogs::MessageRequest &r) {
            messages << r.text;
            return IDOK;
        });
    }

    void TearDown() override
    {
        // The hooks go first, so nothing later reaches a recorder that refers to this fixture.
        hooks.reset();
        // The storage mode lives outside the test's folder: the next test starts in file mode.
        TMuConfig fileMode;
        // A default config with regSave cleared is saved only to switch the mode back; no test
        // here reads file-mode.ini.
        fileMode.regSave = false;
        fileMode.SaveToFile(dir + "/file-mode.ini");
    }

    // Builds a dialog over the fixture's context and window with a new fake. assoc is pointed at
    // that fake and stays valid only while the returned dialog owns it, so each call redirects
    // assoc to the newest dialog.
    std::unique_ptr<TfrmOption> makeDialog()
    {
        auto fake = std::make_unique<FakeAssoc>();
        assoc = fake.get();
        auto dialog = std::make_unique<TfrmOption>(nullptr, context, window, std::move(fake));
        // The save callback counts each call and saves through the context, reporting whether the
        // save worked.
        dialog->OnSaveOptions = [this](TfrmOption *, bool &saved) {
            ++saves;
            saved = context.SaveOptions(window);
        };
        return dialog;
    }

    // The "@UserHotKey" memo of the settings file on disk.
    QString savedHotKeys()
    {
        // A separate config loaded from disk, so the memo shows what was really saved rather than
        // what is held in memory.
        TMuConfig stored;
        stored.LoadFromFile(dir + "/marlune.ini");
        return stored.getMemo("@UserHotKey");
    }

    QString dir;
    std::optional<TAppContext> program{std::in_place};
    TAppContext &context = *program;
    TMuSettings &settings = context.Settings();
    TMuOptionWindow window;
    FakeAssoc *assoc = nullptr;
    QStringList messages;
    int saves = 0;
    std::unique_ptr<MuDialogs::ScopedHooks> hooks;
};

// Two values for a binding that differ from each other, each valid for its control.
std::pair<int, int> twoValues(const TOptionBinding &b)
{
    switch (b.kind) {
    case TBindKind::Check: {
        const int first = b.get(TMuOption()) != 0 ? 0 : 1;
        return {first, 1 - first};
    }
    case TBindKind::Combo:
        return {int(b.items.size()) - 1, 1};
    case TBindKind::Radio:
        return {b.values.back(), b.values.front()};
    case TBindKind::Spin:
        return {b.min + b.step, b.max};
    case TBindKind::Track:
        return {b.max, b.min};
    case TBindKind::ComboNumber:
        return {b.items[1].toInt(), b.items.last().toInt()};
    case TBindKind::Color:
        return {0x123456, 0x654321};
    default:
        return {0, 0};
    }
}

// Reads a control back in the binding's own terms. A combo gives its index, except ComboNumber,
// which gives the number in its text. A radio group maps the position of the ticked button onto
// b.values and gives -1 when none is ticked. Any other widget is read from its muColor property.
int shownValue(QWidget *w, const TOptionBinding &b)
{
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->isChecked() ? 1 : 0;
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return b.kind == TBindKind::ComboNumber ? combo->currentText().toInt() : combo->currentIndex();
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        // Button order from findChildren is taken to match the order of b.values, both here and in
        // setShown.
        const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return b.values[size_t(i)];
        return -1;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return spin->value();
    if (auto *slider = qobject_cast<QSlider *>(w))
        return slider->value();
    return w->property("muColor").toInt();
}

// The inverse of shownValue. A ComboNumber combo is set by finding the item whose text is the
// number. A radio button is clicked, so the dialog gets the same signal a user would give. A
// colour button is clicked while a temporary chooser hook answers the wanted colour.
void setShown(QWidget *w, const TOptionBinding &b, int value)
{
    if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(value != 0);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentIndex(b.kind == TBindKind::ComboNumber ? combo->findText(QString::number(value))
                                                                : value);
    else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (b.values[size_t(i)] == value)
                buttons[i]->click();
    } else if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->setValue(value);
    else if (auto *slider = qobject_cast<QSlider *>(w))
        slider->setValue(value);
    else if (auto *button = qobject_cast<QPushButton *>(w)) {
        // The third hook is the colour chooser. It reports success with the wanted value and is
        // removed when this scope ends, after the click.
        const MuDialogs::ScopedHooks chooser(nullptr, nullptr, [value](QWidget *, int &color) {
            color = value;
            return true;
        });
        button->click();
    }
}

// Goes through every entry of OptionBindings: the value set beforehand must show in the named
// control, and a second value set in the control must come back after Apply.
TEST_F(OptionDialogTest, EveryBoundControlShowsItsSettingAndWritesItBack)
{
    const QStringList families = QFontDatabase::families().mid(0, 2);
    for (const TOptionBinding &b : OptionBindings()) {
        SCOPED_TRACE(b.name.toStdString());
        // A binding with no row would point into no setting, so the rest of its checks would mean
        // nothing.
        ASSERT_NE(b.row, nullptr) << "a control bound to no setting of the table";
        // Each pass starts from default settings, so values left by the previous binding cannot
        // make the shown value match by chance.
        settings.Commit(settings.Get(), TMuOption());
        if (b.kind == TBindKind::Text || b.kind == TBindKind::FontName) {
            // A font-name control needs two installed families to tell the two values apart; with
            // fewer it is skipped rather than failed.
            if (b.kind == TBindKind::FontName && families.size() < 2)
                continue;
            const QString first = b.kind == TBindKind::Text ? "/opt/ed one" : families[0];
            const QString second = b.kind == TBindKind::Text ? "/opt/ed two" : families[1];
            settings.Set(b.text, first);
            // The dialog reads the settings when it is built, which is why it is made only after
            // the first value is set.
            auto dialog = makeDialog();
            QWidget *w = dialog->findChild<QWidget *>(b.name);
            ASSERT_NE(w, nullptr);
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                EXPECT_EQ(edit->text(), first);
                edit->setText(second);
            } else {
                auto *fonts = qobject_cast<QComboBox *>(w);
                EXPECT_EQ(fonts->currentText(), first);
                fonts->setCurrentIndex(1);
            }
            dialog->btnApplyClick();
            // b.text is a member pointer into TMuOption, so the same binding reads the stored
            // text.
            EXPECT_EQ(context.Option().*b.text, second);
            continue;
        }
        const auto [first, second] = twoValues(b);
        // Only this binding's field differs from the defaults, so a mismatch points at this one
        // control.
        TMuOption edited = settings.Get();
        b.set(edited, first);
        settings.Commit(settings.Get(), edited);
        auto dialog = makeDialog();
        QWidget *w = dialog->findChild<QWidget *>(b.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(shownValue(w, b), first);
        setShown(w, b, second);
        dialog->btnApplyClick();
        EXPECT_EQ(b.get(settings.Get()), second);
    }
}

// A change applied with "적용" and undone before "확인" is undone: after an apply,
// "changed" is measured against what was applied, for every bound control (tick, 적용,
// untick, 확인 leaves the setting as it was, and the next dialog shows it so).
TEST_F(OptionDialogTest, AChangeAppliedAndUndoneBeforeOkIsUndone)
{
    const QStringList families = QFontDatabase::families().mid(0, 2);
    const auto click = [](TfrmOption &dialog, const char *button) {
        dialog.findChild<QPushButton *>(QLatin1String(button))->click();
    };
    for (const TOptionBinding &b : OptionBindings()) {
        SCOPED_TRACE(b.name.toStdString());
        settings.Commit(settings.Get(), TMuOption());
        if (b.kind == TBindKind::Text || b.kind == TBindKind::FontName) {
            if (b.kind == TBindKind::FontName && families.size() < 2)
                continue;
            const QString first = b.kind == TBindKind::Text ? "/opt/ed one" : families[0];
            const QString second = b.kind == TBindKind::Text ? "/opt/ed two" : families[1];
            settings.Set(b.text, first);
            auto dialog = makeDialog();
            dialog->show();
            QWidget *w = dialog->findChild<QWidget *>(b.name);
            auto *edit = qobject_cast<QLineEdit *>(w);
            auto *fonts = qobject_cast<QComboBox *>(w);
            // The same edit for both text kinds: a line edit takes the text directly, and a font
            // combo selects the item with that family name.
            const auto show = [&](const QString &text) {
                if (edit)
                    edit->setText(text);
                else
                    fonts->setCurrentIndex(fonts->findText(text));
            };
            show(second);
            click(*dialog, "btnApply");
            ASSERT_EQ(context.Option().*b.text, second);
            show(first);
            click(*dialog, "btnOk");
            EXPECT_EQ(context.Option().*b.text, first);
            continue;
        }
        const auto [first, second] = twoValues(b);
        TMuOption edited = settings.Get();
        b.set(edited, first);
        settings.Commit(settings.Get(), edited);
        auto dialog = makeDialog();
        dialog->show();
        QWidget *w = dialog->findChild<QWidget *>(b.name);
        ASSERT_NE(w, nullptr);
        setShown(w, b, second);
        click(*dialog, "btnApply");
        ASSERT_EQ(b.get(settings.Get()), second);
        setShown(w, b, first);
        click(*dialog, "btnOk");
        EXPECT_EQ(b.get(settings.Get()), first);
        // A second dialog built from the stored settings must show the first value again, which
        // proves the undo reached storage and not just the open dialog.
        EXPECT_EQ(shownValue(makeDialog()->findChild<QWidget *>(b.name), b), first);
    }
}

// The same for the lists the dialog edits: hot keys, user extensions, favourites and
// bitmap fonts, and for the theme the way a reader meets it.
TEST_F(OptionDialogTest, AListChangeAppliedAndUndoneBeforeOkIsUndone)
{
    // Automatic folder adding is cleared before the folder list is filled, as the favourites test
    // also does.
    context.Settings().Set(&TMuOption::FolderAddAuto, false);
    // One existing hot key, so the list is not empty; the undo step then deletes the last row,
    // which is the one just added.
    settings.Set(&TMuOption::UserHotKey, "F5=3\n");
    settings.Set(&TMuOption::FileExtUser, "md");
    FolderList_Add(context.Lists(), "/b/");
    FolderList_Add(context.Lists(), "/a/");
    // A .han file in the font folder gives the Hangul bitmap combo an item 1 besides the built-in
    // one.
    TestEnv::writeBytes(context.Paths().Font + "b.han", "x");
    const struct {
        const char *what;
        std::function<void(TfrmOption &)> change, undo;
        std::function<QString()> stored;
    } cases[] = {
        {"hot keys",
         [](TfrmOption &d) {
             // Ctrl+A with function item 2, added to the list; the undo removes it again by
             // deleting the last row.
             d.ButtonsPage().edUserHotKey->SetHotKey(HOTKEY_CTRL | 'A');
             d.ButtonsPage().cboUserHotKeyFunc->setCurrentIndex(2);
             d.ButtonsPage().btnUserHotKey_AddClick();
         },
         [](TfrmOption &d) {
             TMuListView *list = d.ButtonsPage().lvUserHotKey;
             list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
             d.ButtonsPage().btnUserHotKey_DelClick();
         },
         [this] { return context.Option().UserHotKey; }},
        {"user extensions",
         [](TfrmOption &d) {
             d.ShellPage().edFileExt_User->setText("log");
             d.ShellPage().btnFileExt_User_AddClick();
         },
         [](TfrmOption &d) {
             // Removal goes by the text typed in the box, so the undo types the same extension
             // again.
             d.ShellPage().edFileExt_User->setText("log");
             d.ShellPage().btnFileExt_User_DelClick();
         },
         [this] { return context.Option().FileExtUser; }},
        {"favourites",
         [](TfrmOption &d) {
             // Moving row 1 to the top swaps the two folders, so doing the same move again puts
             // them back in their first order.
             d.ListsPage().lbHisFolder->setCurrentRow(1);
             d.ListsPage().FavorMove(0);
         },
         [](TfrmOption &d) {
             d.ListsPage().lbHisFolder->setCurrentRow(1);
             d.ListsPage().FavorMove(0);
         },
         [this] { return context.Lists().Folders.join(u'|'); }},
        {"bitmap fonts", [](TfrmOption &d) { d.FontPage().BitmapCombos[0]->setCurrentIndex(1); },
         [](TfrmOption &d) { d.FontPage().BitmapCombos[0]->setCurrentIndex(0); },
         [this] { return context.Option().BitmapFontHan; }},
        {"theme",
         [](TfrmOption &d) { d.findChild<QComboBox *>("cboAppTheme")->setCurrentIndex(1); },
         [](TfrmOption &d) { d.findChild<QComboBox *>("cboAppTheme")->setCurrentIndex(0); },
         [this] { return QString::number(context.Option().AppTheme); }},
    };
    // Each case runs in a dialog of its own. The ASSERT_NE makes sure the change really reached
    // storage on Apply, so the final equality shows that OK undid it, not that nothing happened.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.stored();
        auto dialog = makeDialog();
        dialog->show();
        c.change(*dialog);
        dialog->findChild<QPushButton *>("btnApply")->click();
        ASSERT_NE(c.stored(), before) << "the change was applied";
        c.undo(*dialog);
        dialog->findChild<QPushButton *>("btnOk")->click();
        EXPECT_EQ(c.stored(), before);
    }
}

// The font size box shows the stored size, and every size can be chosen: from the list
// or typed, 9 included (the preview's own size before the dialog was filled in).
TEST_F(OptionDialogTest, FontSizeBoxShowsTheStoredSizeAndTakesEverySize)
{
    settings.Set(&TMuOption::FontSize, 22);
    const struct {
        int shown;
        int chosen;
        bool typed;
    } cases[] = {{22, 9, false}, {9, 24, true}, {24, 22, false}, {22, 9, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        auto dialog = makeDialog();
        dialog->show();
        auto *box = dialog->findChild<QComboBox *>("cboFontSize");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), QString::number(c.shown));
        EXPECT_EQ(dialog->MuView->font().pointSize(), c.shown);
        if (c.typed) {
            // All the text is selected first, so the typed digits replace the shown size instead
            // of being added to it.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), QString::number(c.chosen));
        } else {
            box->setCurrentIndex(box->findText(QString::number(c.chosen)));
        }
        EXPECT_EQ(dialog->MuView->font().pointSize(), c.chosen) << "the preview follows";
        dialog->findChild<QPushButton *>("btnOk")->click();
        EXPECT_EQ(context.Option().FontSize, c.chosen);
    }
}

TEST_F(OptionDialogTest, OutOfRangeValuesShowTheFirstItemOrKeepTheirValue)
{
    // 7 is beyond the combo's items, so the combo shows item 0, while the stored value must stay 7
    // until the user picks something else.
    context.Settings().Set(&TMuOption::FileTabType, 7); // falls back to item 0
    context.Settings().Set(&TMuOption::MouseLeft,
                           static_cast<TMouseButtonMode>(40)); // taken without a fallback
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->findChild<QComboBox *>("cboFileTabType")->currentIndex(), 0);
    dialog->btnApplyClick();
    EXPECT_EQ(context.Option().FileTabType, 7) << "shown as item 0, but untouched";
    EXPECT_EQ(int(context.Option().MouseLeft), 40);
    // Moving away and back to the shown item counts as no change, because a change is measured
    // against what the control showed; only a real new choice, item 1, writes 1.
    dialog->findChild<QComboBox *>("cboFileTabType")->setCurrentIndex(1);
    dialog->findChild<QComboBox *>("cboFileTabType")->setCurrentIndex(0);
    dialog->btnApplyClick();
    EXPECT_EQ(context.Option().FileTabType, 7) << "changed back to what it showed";
    dialog->findChild<QComboBox *>("cboFileTabType")->setCurrentIndex(1);
    dialog->btnApplyClick();
    EXPECT_EQ(context.Option().FileTabType, 1);
}

TEST_F(OptionDialogTest, CancelLeavesTheSettingsAndCopyApartAndEmptyTextsKeepTheirValue)
{
    // The whole option record is compared later, so any field the dialog touched on closing would
    // make the test fail.
    const TMuOption before = context.Option();
    auto dialog = makeDialog();
    dialog->findChild<QCheckBox *>("chkTrayMode")->setChecked(true);
    dialog->findChild<QComboBox *>("cboMouseWheel")->setCurrentIndex(3);
    EXPECT_EQ(dialog->Option().MouseMouseWheel, wwHalfPage); // the mouse combos write the copy at once
    dialog->show();
    // Closing without Apply or OK must leave the settings as they were, even though the mouse
    // combo already changed the dialog's copy, and must not save.
    dialog->close();
    EXPECT_EQ(context.Option(), before);
    EXPECT_EQ(saves, 0);

    // This dialog is built before the settings change, and the text field is then cleared in its
    // copy. Apply must keep the stored "English", because an empty text does not overwrite a
    // stored one.
    auto second = makeDialog();
    context.Settings().Set(&TMuOption::FontName, "Kept");
    context.Settings().Set(&TMuOption::AppLang, "English");
    second->Option().AppLang.clear();
    second->btnApplyClick();
    EXPECT_EQ(context.Option().AppLang, "English");
}

TEST_F(OptionDialogTest, OkAppliesOnceMovingTheStorageAndSavingTheHotKeys)
{
    int moves = 0;
    int closeAll = 0;
    auto dialog = makeDialog();
    // Ticking chkRegSave must move the stored data once, from file storage (false) to the other
    // storage (true).
    dialog->OnMoveBookMarks = [&](TfrmOption *, bool from, bool to) {
        ++moves;
        EXPECT_FALSE(from);
        EXPECT_TRUE(to);
    };
    dialog->OnCloseAllDocuments = [&](TfrmOption *) { ++closeAll; };
    QSignalSpy changed(&settings, &TMuSettings::Changed);
    QSignalSpy hotKeys(&settings, &TMuSettings::HotKeysChanged);
    QSignalSpy views(&settings, &TMuSettings::ViewChanged);
    dialog->findChild<QCheckBox *>("chkRegSave")->setChecked(true);
    dialog->findChild<QCheckBox *>("chkMultiWin")->setChecked(false);
    auto *quotes = dialog->findChild<QCheckBox *>("chkReplaceQuot");
    // The tick is flipped from whatever the dialog shows, so there is a change whatever the
    // default is.
    quotes->setChecked(!quotes->isChecked());
    dialog->ButtonsPage().edUserHotKey->SetHotKey(HOTKEY_CTRL | 'A');
    dialog->ButtonsPage().cboUserHotKeyFunc->setCurrentIndex(2);
    dialog->ButtonsPage().btnUserHotKey_AddClick();

    dialog->show();
    dialog->findChild<QPushButton *>("btnOk")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // A single OK gives exactly one save and exactly one of each signal, even with settings, view
    // options and hot keys all changed at once.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(views.size(), 1);
    EXPECT_EQ(hotKeys.size(), 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(closeAll, 1);
    EXPECT_EQ(context.Option().UserHotKey, "Ctrl+A=2\n");
    EXPECT_TRUE(context.Config().regSave);
    TMuConfig stored;
    // The loader is put into the same storage mode the dialog has just switched to, so it reads
    // from where the save went.
    stored.regSave = true;
    stored.LoadFromFile(dir + "/marlune.ini");
    // The memo on disk has no trailing newline, while the value held in memory ends with one.
    EXPECT_EQ(stored.getMemo("@UserHotKey"), "Ctrl+A=2");

    // Apply saves what it committed at once; with nothing new it commits nothing.
    auto again = makeDialog();
    // A fresh dialog with no edits still saves when Apply is pressed, but it commits nothing, so
    // Changed stays at one.
    again->btnApplyClick();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(OptionDialogTest, StorageMoveCarriesTheTitleListRules)
{
    // Rules saved in file storage with a value that is not the default, so it can be recognised
    // after the move.
    context.TitleList().option.posMode = 4;
    context.TitleList().loaded = true;
    ASSERT_TRUE(ListType_Save(context.TitleList(), ListType_DefaultStore(false)));
    auto dialog = makeDialog();
    dialog->findChild<QCheckBox *>("chkRegSave")->setChecked(true);
    dialog->btnApplyClick();
    // The value held in memory is cleared before loading from the new storage, so a 4 can only
    // come from what the move copied there.
    context.TitleList().option.posMode = 0;
    ListType_Load(context.TitleList(), ListType_DefaultStore(true), true);
    EXPECT_EQ(context.TitleList().option.posMode, 4);
}

TEST_F(OptionDialogTest, HotKeyListAddsReplacesAndDeletes)
{
    // Three entries, but Ctrl+B maps to function 0, so only two rows are listed.
    settings.Set(&TMuOption::UserHotKey, "Ctrl+B=0\nF5=3\nShift+F2=13\n");
    auto dialog = makeDialog();
    TOptionButtonsPage &hotKeys = dialog->ButtonsPage();
    TMuListView *list = hotKeys.lvUserHotKey;
    ASSERT_EQ(list->topLevelItemCount(), 2); // a function 0 is no hot key
    EXPECT_EQ(list->topLevelItem(1)->text(1), "최대화");

    hotKeys.edUserHotKey->SetHotKey(HOTKEY_CTRL | 'A');
    hotKeys.cboUserHotKeyFunc->setCurrentIndex(0); // "사용안함" adds nothing
    hotKeys.btnUserHotKey_AddClick();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // Combo indexes are not function numbers here: index 2 stores 2, but index 11 stores 13, and
    // F5's function 3 shows as index 3.
    hotKeys.cboUserHotKeyFunc->setCurrentIndex(2);
    hotKeys.btnUserHotKey_AddClick();
    hotKeys.cboUserHotKeyFunc->setCurrentIndex(11); // "최대화": minimise or maximise
    // Adding a key already in the list replaces its function in place (Ctrl+A goes from 2 to 13)
    // instead of adding a second row.
    hotKeys.btnUserHotKey_AddClick();
    EXPECT_EQ(hotKeys.UserHotKeyMemo(), "F5=3\nShift+F2=13\nCtrl+A=13\n");

    list->setCurrentItem(list->topLevelItem(2));
    // After deleting the last row, the row above it becomes current.
    hotKeys.btnUserHotKey_DelClick();
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    // Selecting a row loads its key and function back into the editors.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(hotKeys.edUserHotKey->text(), "F5");
    EXPECT_EQ(hotKeys.cboUserHotKeyFunc->currentIndex(), 3);
}

TEST_F(OptionDialogTest, HotKeyEditTakesTheKeyPressed)
{
    THotKeyEdit edit;
    // The edit records key code 116 for F5 together with the Ctrl and Shift bits.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(edit.text(), "Ctrl+Shift+F5");
    EXPECT_EQ(edit.HotKey(), HOTKEY_CTRL | HOTKEY_SHIFT | 116);
    // A modifier pressed alone is ignored, so the key recorded before stays.
    QKeyEvent shiftAlone(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&edit, &shiftAlone);
    EXPECT_EQ(edit.text(), "Ctrl+Shift+F5");
}

TEST_F(OptionDialogTest, BitmapFontsFoundByTheirOwnNameAndPreviewedApart)
{
    // Files are found by extension whatever its case; .han files feed the Hangul combo and .eng
    // files the other one.
    TestEnv::writeBytes(context.Paths().Font + "myfont.han", "x");
    // Only this file has real content, and it is the one the preview is later asked to load.
    TestEnv::writeBytes(context.Paths().Font + "b.HAN", QByteArray(11520, '\x55')); // a 8x4x4 Hangul font
    TestEnv::writeBytes(context.Paths().Font + "other.eng", "x");
    // The stored name differs in case from the file; the combo must still select that file and
    // report the file's own name.
    settings.Set(&TMuOption::BitmapFontHan, "MyFont.han");
    QSignalSpy fonts(&settings, &TMuSettings::BitmapFontsChanged);
    auto dialog = makeDialog();
    QComboBox *han = dialog->FontPage().BitmapCombos[0];
    ASSERT_EQ(han->count(), 3);
    EXPECT_EQ(han->itemData(0).toString(), "Default");
    // Item texts are the file names in upper case, with the built-in item first, holding "Default"
    // as its data.
    EXPECT_EQ(han->itemText(1), "B.HAN");
    EXPECT_EQ(han->currentText(), "MYFONT.HAN");
    EXPECT_EQ(TOptionFontPage::BitmapFontName(han), "myfont.han");
    // The second combo lists the built-in item and other.eng only.
    EXPECT_EQ(dialog->FontPage().BitmapCombos[1]->count(), 2);

    // The preview loads the choice into its own library; closing commits nothing.
    han->setCurrentIndex(1);
    // Picking a font loads it into the preview's own library at once, before any Apply.
    ASSERT_NE(dialog->MuView->GetHanLib(), nullptr);
    EXPECT_TRUE(dialog->MuView->GetHanLib()->HanFontName().endsWith("b.HAN"));
    dialog->show();
    dialog->close(); // the window's close box
    EXPECT_EQ(context.Option().BitmapFontHan, "MyFont.han");
    EXPECT_EQ(fonts.size(), 0);

    auto applied = makeDialog();
    // Each dialog has its own preview library, so one dialog's preview never shares the other's
    // fonts.
    EXPECT_NE(applied->MuView->GetHanLib(), dialog->MuView->GetHanLib());
    applied->FontPage().BitmapCombos[0]->setCurrentIndex(1);
    applied->btnApplyClick();
    // What is stored is the file's own name, "b.HAN", not the upper-case item text.
    EXPECT_EQ(context.Option().BitmapFontHan, "b.HAN");
    EXPECT_EQ(fonts.size(), 1);
    applied->show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape hides the dialog and commits nothing more than the Apply before it did.
    QApplication::sendEvent(applied.get(), &esc);
    EXPECT_FALSE(applied->isVisible());
    EXPECT_EQ(context.Option().BitmapFontHan, "b.HAN");
    EXPECT_EQ(fonts.size(), 1);
}

TEST_F(OptionDialogTest, FormIsMaximisedOnASmallScreen)
{
    auto dialog = makeDialog();
    // The test relies on the test screen being narrower than 945 and checks that first, so a wider
    // screen fails here and not at the maximise check.
    ASSERT_LT(dialog->screen()->availableGeometry().width(), 945);
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMaximized);
}

TEST_F(OptionDialogTest, FavouritesPageEditsTheFolderAndRecentLists)
{
    context.Settings().Set(&TMuOption::FolderAddAuto, false);
    FolderList_Add(context.Lists(), "/b/");
    FolderList_Add(context.Lists(), "/a/");
    FileList_Add(context.Lists(), TDocAddress::parse("/docs/one.txt"));
    FileList_Add(context.Lists(), TDocAddress::parse("/docs/two.txt"));
    const QString chosen = TestEnv::freshDir("chosen");
    QString startedIn;
    hooks.reset();
    // The file picker records the folder it was opened in and always answers with the new folder.
    hooks = std::make_unique<MuDialogs::ScopedHooks>(nullptr, [&](const MuDialogs::FileRequest &r) {
        startedIn = r.directory;
        return MuDialogs::FileAnswer{true, {chosen}, 1};
    });
    auto dialog = makeDialog();
    TOptionListsPage &lists = dialog->ListsPage();
    dialog->SelectPage(opFavor);
    EXPECT_EQ(dialog->ActivePage(), opFavor);
    EXPECT_TRUE(dialog->PageButton(opFavor)->isChecked());
    QListWidget *folders = lists.lbHisFolder;
    ASSERT_EQ(folders->count(), 2);

    // Row 0 is current, so moving it up leaves the order as it was.
    lists.FavorMove(-1); // the first one cannot go higher
    EXPECT_EQ(folders->item(0)->text(), "/a/");
    lists.btnFolderAddClick();
    // Adding starts the picker in the current folder.
    EXPECT_EQ(startedIn, "/a/");
    ASSERT_EQ(folders->count(), 3);
    // The picked folder is added at the end with a trailing slash; a second pick of the same
    // folder is not added again.
    EXPECT_EQ(folders->item(2)->text(), chosen + "/");
    lists.btnFolderAddClick(); // already listed
    EXPECT_EQ(folders->count(), 3);
    // After an add the new row is current, so this moves the picked folder to the top.
    lists.FavorMove(0);
    EXPECT_EQ(folders->item(0)->text(), chosen + "/");
    folders->setCurrentRow(1);
    // After deleting row 1 the current row stays at 1, which is now the folder that was below it.
    lists.btnFolderDelClick();
    EXPECT_EQ(folders->currentRow(), 1);

    lists.lbHisFile->setCurrentRow(0);
    lists.btnHistoryDelClick();
    dialog->btnApplyClick();
    // Apply writes both edited lists. Folder /a/ was deleted and the picked folder sits first; of
    // the two files, row 0 held two.txt, so one.txt remains.
    EXPECT_EQ(context.Lists().Folders, QStringList({chosen + "/", "/b/"}));
    ASSERT_EQ(context.Lists().Files.size(), 1);
    // The stored entry holds more than the path, so only its start is compared.
    EXPECT_TRUE(context.Lists().Files.first().startsWith("/docs/one.txt"));
}

TEST_F(OptionDialogTest, SelectFolderAnswersTheChosenFolderWithItsSlash)
{
    const QString chosen = TestEnv::freshDir("picked");
    const struct {
        QString start;
        MuDialogs::FileAnswer answer;
        bool result;
        QString pathAfter;
        int errors;
    } cases[] = {
        {"/start/", {true, {chosen}, 1}, true, chosen + "/", 0},
        {"/start/", {true, {chosen + "/"}, 1}, true, chosen + "/", 0},
        {"/start/", {false, {}, 0}, false, "/start/", 0},
        {"/start/", {true, {dir + "/gone"}, 1}, false, "/start/", 1},
    };
    for (const auto &c : cases) {
        QString startedIn;
        hooks.reset();
        messages.clear();
        hooks = std::make_unique<MuDialogs::ScopedHooks>(
            [this](const MuDialogs::MessageRequest &r) {
                messages << r.text;
                return IDOK;
            },
            [&](const MuDialogs::FileRequest &r) {
                startedIn = r.directory;
                return c.answer;
            });
        QString path = c.start;
        EXPECT_EQ(SelectFolder(nullptr, path), c.result) << c.pathAfter.toStdString();
        EXPECT_EQ(startedIn, c.start);
        EXPECT_EQ(path, c.pathAfter);
        EXPECT_EQ(messages.size(), c.errors);
    }
}

TEST_F(OptionDialogTest, BasicPageHasItsSectionsAndTurboScrollIsAControlOnly)
{
    auto dialog = makeDialog();
    // The first form row is the bold "Marlune" label, and the chkSaveSize box sits right under it.
    QWidget *basic = dialog->findChild<QWidget *>(QStringLiteral("tsOption"));
    auto *marlune = basic->findChild<QLabel *>(QStringLiteral("grpMarlune"));
    ASSERT_TRUE(marlune);
    auto *form = qobject_cast<QFormLayout *>(marlune->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    const auto rowOf = [form](QWidget *widget) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(widget, &row, &role);
        return row;
    };
    EXPECT_EQ(marlune->text(), QStringLiteral("Marlune"));
    EXPECT_EQ(rowOf(marlune), 0);
    EXPECT_EQ(rowOf(marlune) + 1, rowOf(dialog->findChild<QCheckBox *>(QStringLiteral("chkSaveSize"))));

    // Every caption heads something: no caption stands right above another one or
    // last on its page (the first page once had "기타 설정" right above "문서열기").
    for (QFormLayout *page : dialog->findChildren<QFormLayout *>()) {
        // A caption is taken to be a bold label that spans the whole row of a form layout. The
        // loop then checks that no caption is last on its page and none sits right above another
        // caption.
        const auto captionAt = [page](int row) -> QLabel * {
            QLayoutItem *item = page->itemAt(row, QFormLayout::SpanningRole);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            return label && label->font().bold() ? label : nullptr;
        };
        for (int row = 0; row < page->rowCount(); ++row) {
            if (QLabel *caption = captionAt(row)) {
                EXPECT_LT(row + 1, page->rowCount()) << caption->text().toStdString() << " ends its page";
                EXPECT_EQ(captionAt(row + 1), nullptr)
                    << caption->text().toStdString() << " stands right above another caption";
            }
        }
    }

    // Turbo scroll is a box on the buttons page, but ticking it and applying leaves the
    // TurboScroll setting false.
    QCheckBox *turbo = dialog->ButtonsPage().chkTurboScroll;
    ASSERT_NE(turbo, nullptr);
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("tsOpt_Button"))->isAncestorOf(turbo));
    EXPECT_EQ(turbo->text(), QStringLiteral("페이지 Up/Down시 터보스크롤 사용"));
    EXPECT_FALSE(turbo->isChecked());
    turbo->setChecked(true);
    dialog->btnApplyClick();
    EXPECT_FALSE(context.Option().TurboScroll);
}

TEST_F(OptionDialogTest, EachPageUnitBuildsIntoItsOwnPage)
{
    auto dialog = makeDialog();
    // Each widget, reached through its page object or by object name, must sit inside the page
    // widget with the given name.
    const struct {
        const char *page;
        QWidget *widget;
    } cases[] = {
        {"tsOpt_Font", dialog->MuView},
        {"tsOpt_Font", dialog->FontPage().BitmapCombos[3]},
        {"tsOpt_Font", dialog->findChild<QWidget *>("btnResetColor")},
        {"tsOpt_Button", dialog->ButtonsPage().lvUserHotKey},
        {"tsOpt_Button", dialog->ButtonsPage().cboUserHotKeyFunc},
        {"tsOpt_Favor", dialog->ListsPage().lbHisFolder},
        {"tsOpt_Favor", dialog->ListsPage().lbHisFile},
        {"tsOpt_Shell", dialog->ShellPage().chkFileExt_Src},
        {"tsOpt_Shell", dialog->ShellPage().lbFileExt_User},
        {"tsOpt_Shell", dialog->findChild<QWidget *>("OpenFileButton")},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.page;
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_TRUE(dialog->findChild<QWidget *>(c.page)->isAncestorOf(c.widget)) << c.page;
    }
}

TEST_F(OptionDialogTest, ExecuteOpensOnTheRequestedPage)
{
    int page = -1;
    // A zero-delay timer runs only once the modal loop of OptionDialog_Execute has started. It
    // then finds the visible dialog, records its page and rejects it.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<TfrmOption *>(w); dialog && dialog->isVisible()) {
                page = dialog->ActivePage();
                dialog->reject();
            }
    });
    // The setup callback clears the save callback before the dialog runs.
    const int result = OptionDialog_Execute(nullptr, opFavor, context, window,
                                            [](TfrmOption &dialog) { dialog.OnSaveOptions = nullptr; });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(page, opFavor);
}

TEST_F(OptionDialogTest, ShellPageAssociatesTheListedExtensions)
{
    // The stored list is trimmed and lowered on reading: " MD,log " becomes md and log.
    context.Settings().Set(&TMuOption::FileExtUser, " MD,log ");
    auto dialog = makeDialog();
    TOptionShellPage &shell = dialog->ShellPage();
    EXPECT_EQ(shell.chkFileExt_Text->item(0)->checkState(), Qt::Checked); // txt
    EXPECT_EQ(shell.chkFileExt_Text->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(shell.chkFileExt_Src->item(0)->checkState(), Qt::Checked); // c

    // A typed extension loses its spaces, leading dot, trailing comma and upper case before it is
    // added, and the box shows the cleaned text "nfo2".
    shell.edFileExt_User->setText(" .Nfo2, ");
    shell.btnFileExt_User_AddClick();
    EXPECT_EQ(shell.edFileExt_User->text(), "nfo2");
    // An extension holding path characters is refused with one message, leaving three user
    // extensions.
    shell.edFileExt_User->setText("../etc");
    shell.btnFileExt_User_AddClick();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(shell.lbFileExt_User->count(), 3);

    shell.btnExtRegClick();
    shell.btnExtRegDelClick();
    shell.btnShellMenuRegClick();
    // The association calls cover the ticked text and source extensions (txt, c) followed by the
    // user list in sorted order, and the shell menu call is recorded once.
    EXPECT_EQ(assoc->calls, QStringList({"reg txt,c,log,md,nfo2", "unreg txt,c,log,md,nfo2", "menu"}));

    assoc->fail = true;
    // A failed association shows one message carrying the error text the fake returned.
    shell.btnExtRegClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().contains("/nowhere"));

    shell.edFileExt_User->setText("md");
    shell.btnFileExt_User_DelClick();
    dialog->btnApplyClick();
    // Removing md and applying stores the rest, joined with commas and without spaces.
    EXPECT_EQ(context.Option().FileExtUser, "log,nfo2");
}

TEST_F(OptionDialogTest, EditorMustBeAProgram)
{
    const QString plain = dir + "/notes.txt";
    const QString program = dir + "/editor";
    TestEnv::writeBytes(plain, "x");
    TestEnv::writeBytes(program, "#!/bin/sh\n");
    // Only the script gets the owner's execute bit, so it is the only answer accepted as an
    // editor.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString answer = plain;
    hooks.reset();
    hooks = std::make_unique<MuDialogs::ScopedHooks>(
        [this](const MuDialogs::MessageRequest &r) {
            messages << r.text;
            return IDOK;
        },
        [&](const MuDialogs::FileRequest &) {
            return MuDialogs::FileAnswer{true, {answer}, 1};
        });
    auto dialog = makeDialog();
    TOptionShellPage &shell = dialog->ShellPage();
    const QString before = shell.edEditor->text();
    // A plain file is refused with a message and the editor path is left unchanged; the executable
    // is taken as given.
    shell.OpenFileButtonClick();
    EXPECT_EQ(shell.edEditor->text(), before);
    EXPECT_EQ(messages.size(), 1);
    answer = program;
    shell.OpenFileButtonClick();
    EXPECT_EQ(shell.edEditor->text(), program);
}

} // namespace

namespace {

TEST_F(OptionDialogTest, EnglishLanguageFileTranslatesTheDialog)
{
    // Read from the source tree, since the test needs the shipped English file.
    const QByteArray english =
        TestEnv::readBytes(QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../../data/lang/English.lng");
    ASSERT_FALSE(english.isEmpty());
    // The private program folder's own lang/, never the shipped one beside the test.
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    QDir().mkpath(lang);
    // The file is written to the private program folder, which Lang_Folder must report, so the
    // dialog can load it from there.
    TestEnv::writeBytes(lang + "English.lng", english);
    ASSERT_EQ(Lang_Folder(), lang);
    context.Settings().Set(&TMuOption::AppLang, "English");
    context.Settings().Set(&TMuOption::FileTabType, 1);
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->findChild<QPushButton *>("btnOk")->text(), "OK");
    EXPECT_EQ(dialog->findChild<QCheckBox *>("chkMultiWin")->text(), "Open documents in several tabs");
    auto *tabs = dialog->findChild<QComboBox *>("cboFileTabType");
    EXPECT_EQ(tabs->itemText(0), "Always hidden");
    // Translation changes the item texts but leaves the selected index at the stored 1.
    EXPECT_EQ(tabs->currentIndex(), 1);
    auto *wrap = dialog->findChild<QRadioButton *>("chkWordWrapType_User");
    EXPECT_EQ(wrap->text(), "Own width");
    // The language folder is removed so that later tests are not affected by this file.
    QDir(lang).removeRecursively();
}

} // namespace

namespace {

// Dialogs made next speak a shipped language: its file copied into the private program
// folder.
void useLanguage(TAppContext &context, const QString &language)
{
    // Read from the shipped data beside the sources; an empty read is reported with the language
    // name, but the helper goes on.
    const QByteArray file =
        TestEnv::readBytes(QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../../data/lang/" + language + ".lng");
    EXPECT_FALSE(file.isEmpty()) << language.toStdString();
    const QString lang = ProgramFolder::subFolder(QStringLiteral("lang"));
    QDir().mkpath(lang);
    TestEnv::writeBytes(lang + language + ".lng", file);
    context.Settings().Set(&TMuOption::AppLang, language);
}

struct SectionCase {
    const char *name;    // the label
    const char *next;    // the control right under it
    const char *korean;  // its text in Korean
    const char *english; // and in English
};

// Section labels stand above their group, hints right under their field.
const SectionCase kSections[] = {
    {"lblOpenSection", "chkEncodeMix", "문서열기", "Opening documents"},
    {"lblEtcSection", "chkBookMarkClose", "기타", "Other"},
    {"lblHelperSection", "chkHanjaHelp", "도우미", "Reading help"},
    {"lblFileDeleteSection", "chkDelFileType", "파일삭제", "Deleting files"},
    {"lblSplitSection", "chkSplitScreen", "분할모드", "Split screen"},
    {"lblMouseSection", "lbl_cboMouseLeft", "마우스", "Mouse"},
    {"lblFontSection", "lblPreview", "폰트/색상", "Font and colour"},
    {"lblColorSection", "btnFontColor", "색상", "Colours"},
};

const SectionCase kHints[] = {
    {"lblAutoScrollTimeHint", "edAutoScrollTime", "(/*키)", "(/ * keys)"},
    {"lblTabSizeHint", "edTabSize", "(숫자키 0~9)", "(digit keys 0-9)"},
    {"lblLineSpaceHint", "edLineSpace", "(+-키,Shift+휠)", "(+ - keys, Shift+wheel)"},
    {"lblCharSpaceHint", "edCharSpace", "(Ctrl+Shift+휠)", "(Ctrl+Shift+wheel)"},
    {"lblIndentSizeHint", "edIndentSize", "(Ctrl+숫자키)", "(Ctrl+digit key)"},
    {"lblLeftGapHint", "edLeftGap", "(Ctrl+좌우키)", "(Ctrl+Left/Right)"},
    {"lblTopGapHint", "edTopGap", "(Ctrl+상하키)", "(Ctrl+Up/Down)"},
    {"lblLeftGapFullHint", "edLeftGap_FullScreen", "(Ctrl+좌우키)", "(Ctrl+Left/Right)"},
    {"lblTopGapFullHint", "edTopGap_FullScreen", "(Ctrl+상하키)", "(Ctrl+Up/Down)"},
    {"lblAccelRatioHint", "edAccelRatio", "마우스로 드래깅하여 화면을 이동할때 이동속도 설정",
     "How fast the page moves when dragged with the mouse"},
};

// The row of a widget in the form layout of its page.
int formRow(QWidget *widget)
{
    // Gives -1 when the parent's layout is not a form or does not hold the widget. Then label + 1
    // == next cannot pass by accident: -1 + 1 is 0, never -1.
    auto *form = qobject_cast<QFormLayout *>(widget->parentWidget()->layout());
    int row = -1;
    QFormLayout::ItemRole role;
    if (form)
        form->getWidgetPosition(widget, &row, &role);
    return row;
}

} // namespace

TEST_F(OptionDialogTest, SectionLabelsHintsAndFilledInTextsSpeakTheDialogsLanguage)
{
    // Both languages run on the same context. Each pass writes its language file and sets AppLang
    // before the dialog is built, because the dialog takes its texts when it is made.
    for (const bool korean : {true, false}) {
        SCOPED_TRACE(korean ? "Korean" : "English");
        useLanguage(context, korean ? QStringLiteral("Korean") : QStringLiteral("English"));
        auto dialog = makeDialog();
        for (const SectionCase &c : kSections) {
            auto *label = dialog->findChild<QLabel *>(c.name);
            QWidget *next = dialog->findChild<QWidget *>(c.next);
            ASSERT_TRUE(label && next) << c.name;
            EXPECT_EQ(label->text(), QString::fromUtf8(korean ? c.korean : c.english)) << c.name;
            EXPECT_TRUE(label->font().bold()) << c.name;
            // Section labels must be bold and sit in the row right above their first control.
            EXPECT_EQ(formRow(label) + 1, formRow(next)) << c.name << " stands above " << c.next;
        }
        for (const SectionCase &c : kHints) {
            auto *hint = dialog->findChild<QLabel *>(c.name);
            QWidget *field = dialog->findChild<QWidget *>(c.next);
            ASSERT_TRUE(hint && field) << c.name;
            EXPECT_EQ(hint->text(), QString::fromUtf8(korean ? c.korean : c.english)) << c.name;
            // Hints go the other way: the field comes first and its hint sits in the next row.
            EXPECT_EQ(formRow(field) + 1, formRow(hint)) << c.name << " stands under " << c.next;
        }
        // Texts the dialog fills in itself: the preview's sentence, the bitmap fonts'
        // built-in item, the hot-key list's headers, the spacing units.
        const QString preview = dialog->MuView->GetTextLines().value(0);
        EXPECT_EQ(preview, korean
                               ? QStringLiteral("Marlune 글꼴/색상을 설정합니다.")
                               : QStringLiteral("Marlune: the font and colours you choose look like this."));
        for (QComboBox *box : dialog->FontPage().BitmapCombos) {
            EXPECT_EQ(box->itemText(0), korean ? QStringLiteral("기본") : QStringLiteral("Built-in"));
            // Whatever the built-in item is called on screen, the name stored for it stays
            // "Default".
            EXPECT_EQ(TOptionFontPage::BitmapFontName(box), QStringLiteral("Default"))
                << "the stored name stays";
        }
        auto *head = dialog->ButtonsPage().lvUserHotKey->headerItem();
        EXPECT_EQ(head->text(0), korean ? QStringLiteral("단축키") : QStringLiteral("Key"));
        EXPECT_EQ(head->text(1), korean ? QStringLiteral("기능") : QStringLiteral("Function"));
        EXPECT_EQ(dialog->findChild<QLabel *>("lbl_edLineSpace")->text(),
                  korean ? QStringLiteral("줄간격 (픽셀)") : QStringLiteral("Line spacing (pixels)"));
    }
    // Removes the language files both passes wrote into the private program folder.
    QDir(ProgramFolder::subFolder(QStringLiteral("lang"))).removeRecursively();
}

TEST_F(OptionDialogTest, EditorPathIsCutTo4095Characters)
{
    // 5001 characters, more than the limit, go in: a slash followed by 5000 letters.
    const QString longPath = QLatin1Char('/') + QString(5000, QLatin1Char('e'));
    context.Settings().Set(&TMuOption::Editor, longPath);
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->ShellPage().edEditor->text().size(), 4095);
    dialog->ShellPage().edEditor->setText(QLatin1Char('/') + QString(4200, QLatin1Char('f')));
    dialog->btnApplyClick();
    // Text typed past the limit is also cut on Apply: the slash plus 4094 letters make 4095
    // characters.
    EXPECT_EQ(context.Option().Editor, QLatin1Char('/') + QString(4094, QLatin1Char('f')));
}
