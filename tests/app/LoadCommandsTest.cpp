// Every command that changes the text or how it reads, run through the real window
// while a large document shows its first page: once the load is over, the document is
// what running the command after the load gives. Along with it, what each command of
// the table does during a load is a decision on record, and Esc at a waiting command
// drops the command, not the load.
#include "app/CommandTable.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/LoadPolicy.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "app/WholeTextWait.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_Option.h"
#include "forms/Form_Text_Arrange.h"
#include "services/MuDialogs.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// About 16 MB of CP949 lines with Hangul, curly quotes and full-width letters: a load
// long enough to act on its first page, and a text that a wrong decoding, a lost
// replacement or a re-flow of the first page alone would show.
QString writeLargeKorean(const QString &dir)
{
    const QString path = dir + QStringLiteral("/m-large.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block;
    for (int i = 0; i < 10000; ++i) {
        block +=
            "line " + QByteArray::number(i).rightJustified(8, '0') +
            " \xB0\xA1\xB3\xAA\xB4\xD9 \xA1\xB0\xC0\xCE\xBF\xEB\xA1\xB1 \xA3\xC1\xA3\xC2 of the story\r\n";
        if (i % 7 == 6)
            block += "\r\n";
    }
    while (file.size() < qint64(16) << 20)
        file.write(block);
    return path;
}

// What a reader sees of the current document once everything is over.
struct Outcome {
    int tabs = 0;
    QString file;
    QString text;
    TMuEncodeType encode = ttAuto;
    bool modified = false;
    int lines = 0;
    int fontSize = 0;
    int lineSpace = 0;
    int charSpace = 0;
    bool wrap = false;
    bool indent = false;
    bool trim = false;
    bool quotes = false;
    bool html = false;
    bool hanja = false;
    bool kana = false;
    QByteArray saved;
    // The place: the top row and the position in the text it starts at.
    int top = 0;
    int place = 0;
};

void expectSame(const Outcome &during, const Outcome &after)
{
    EXPECT_EQ(during.tabs, after.tabs);
    EXPECT_EQ(during.file, after.file);
    EXPECT_TRUE(during.text == after.text)
        << "text of " << during.text.size() << " units against " << after.text.size()
        << "; first 60 now: " << during.text.left(60).toStdString()
        << " | after: " << after.text.left(60).toStdString();
    EXPECT_EQ(int(during.encode), int(after.encode));
    EXPECT_EQ(during.modified, after.modified);
    EXPECT_EQ(during.lines, after.lines);
    EXPECT_EQ(during.fontSize, after.fontSize);
    EXPECT_EQ(during.lineSpace, after.lineSpace);
    EXPECT_EQ(during.charSpace, after.charSpace);
    EXPECT_EQ(during.wrap, after.wrap);
    EXPECT_EQ(during.indent, after.indent);
    EXPECT_EQ(during.trim, after.trim);
    EXPECT_EQ(during.quotes, after.quotes);
    EXPECT_EQ(during.html, after.html);
    EXPECT_EQ(during.hanja, after.hanja);
    EXPECT_EQ(during.kana, after.kana);
    EXPECT_TRUE(during.saved == after.saved)
        << during.saved.size() << " bytes saved against " << after.saved.size();
}

class LoadCommandsTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        folder = TestEnv::freshDir(QStringLiteral("loadcommands"));
        large = writeLargeKorean(folder);
        TestEnv::writeBytes(folder + QStringLiteral("/a-before.txt"), "the document before\r\n");
        TestEnv::writeBytes(folder + QStringLiteral("/z-after.txt"), "the document after\r\n");
    }

    // Opens the large document in a fresh window and runs act on its first page (during)
    // or once it is loaded; what the window shows after both.
    Outcome run(const std::function<void(TMarlune &)> &act, bool during)
    {
        window.reset();
        resetSettings();
        savedPath = TestEnv::freshDir(QStringLiteral("saved")) + QStringLiteral("/saved.txt");
        TMarlune &w = showWindow();
        EXPECT_TRUE(w.Open(TOpenRequest::of(large)));
        TMuViewText *view = w.State().CurView();
        if (during) {
            EXPECT_TRUE(
                AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
            EXPECT_TRUE(view->ShowsFirstPage()) << "the load ended before its first page was seen";
        } else {
            EXPECT_TRUE(waitForLoads(w));
        }
        actedWhileLoading = view->IsLoading();
        act(w);
        // A save runs on the pool after the load, and what waited runs after both: the
        // outcome is read only once nothing loads, saves or waits, twice over, since the
        // end of one may start another.
        const auto settled = [&] {
            return !w.DocTabs().Loading() && !AppTest::textJobsRunning(w) && !w.DocTabs().Saver().Running() &&
                   w.WholeTextWait().Waiting() == 0;
        };
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(AppTest::waitFor(settled, 120000));
            EXPECT_TRUE(AppTest::flushPosted());
        }
        EXPECT_TRUE(settled());

        Outcome out;
        out.tabs = w.DocTabs().TabCount();
        TMuViewText *shown = w.DocTabs().CurrentDocument();
        if (shown) {
            out.file = shown->Address().file();
            out.text = shown->GetText();
            out.encode = shown->GetEncodeType();
            out.modified = shown->GetModified();
            out.lines = shown->GetLineCount();
            out.fontSize =
                shown->font().pointSize() > 0 ? shown->font().pointSize() : shown->font().pixelSize();
            out.lineSpace = shown->GetLineSpace();
            out.charSpace = shown->GetCharSpace();
            out.wrap = shown->GetWordWrap();
            out.indent = shown->GetIndent();
            out.trim = shown->GetTrimLine();
            out.quotes = shown->GetReplaceQuot();
            out.html = shown->GetViewHtml();
            out.hanja = shown->GetHanjaMode();
            out.kana = shown->GetJapanMode();
            out.top = shown->Row();
            out.place = shown->GetPos(shown->Row());
        }
        QFile saved(savedPath);
        if (saved.open(QIODevice::ReadOnly))
            out.saved = saved.readAll();
        return out;
    }

    QString folder;
    QString large;
    QString savedPath;
    bool actedWhileLoading = false;
    // The save dialog names the file of the run.
    MuDialogs::ScopedHooks saveHook{[this](const MuDialogs::MessageRequest &request) {
                                        messageBoxes.append(request);
                                        return IDOK;
                                    },
                                    [this](const MuDialogs::FileRequest &) {
                                        MuDialogs::FileAnswer answer;
                                        answer.accepted = true;
                                        answer.files = {savedPath};
                                        return answer;
                                    }};
};

using Act = std::function<void(TMarlune &)>;

Act command(const char *name)
{
    return [name](TMarlune &w) { EXPECT_TRUE(w.Commands().Run(name)) << name; };
}

template <class Dialog> Act dialogCommand(const char *name, std::function<void(Dialog *)> answer)
{
    return [name, answer](TMarlune &w) {
        bool answered = false;
        AppTest::whenModal<Dialog>([&](Dialog *dialog) {
            answered = true;
            answer(dialog);
        });
        EXPECT_TRUE(w.Commands().Run(name)) << name;
        EXPECT_TRUE(AppTest::waitFor([&] { return answered; }, 60000)) << name << " showed no dialog";
    };
}

// One command of the table: its name in the test's name, what it is, how it is run.
struct Row {
    const char *id;
    const char *what;
    Act act;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> table{
        {"Reflow", "re-flow (Alt+L)",
         dialogCommand<TfrmTextArrange>("actTextArrange", [](TfrmTextArrange *d) { d->accept(); })},
        {"NextEncoding", "next encoding (F2)", command("actChangeHangul")},
        {"EncodingPanel", "encoding panel: UTF-8",
         [](TMarlune &w) { w.ViewMode().EncodeButton(ttUtf8)->click(); }},
        {"FontSize", "larger font", command("actFontSizeInc")},
        {"LineSpacing", "wider line spacing", command("actLineSpaceInc")},
        {"CharacterSpacing", "wider character spacing", command("actCharSpaceInc")},
        {"WordWrap", "word wrap", command("actWordWrap")},
        {"Indent", "indent", command("actIndent")},
        {"TrimLines", "trim lines", command("actTrimLine")},
        {"Replacement", "quote and full-width replacement", command("actReplaceQuot")},
        {"HtmlView", "HTML view", command("actViewHtml")},
        {"HanjaKey", "Hanja in Hangul (F7)", command("actChangeHanja")},
        {"KanaKey", "kana in Hangul (F6)", command("actChangeJapan")},
        {"HanjaButton", "Hanja in Hangul, status bar",
         [](TMarlune &w) { w.StatusBar->btnStatus_Hanja->click(); }},
        {"FontType", "bitmap or outline font", command("actChangeFontType")},
        {"SettingsOk", "settings dialog OK",
         dialogCommand<TfrmOption>("actOption",
                                   [](TfrmOption *d) {
                                       d->Option().ReplaceQuot = true;
                                       d->Option().ReplaceWideChar = true;
                                       d->btnOkClick();
                                   })},
        {"Save", "save", command("actFileSave")},
        {"SaveAs", "save as", command("actFileSaveAs")},
        {"SaveWrapped", "save as wrapped", command("actFileSaveWordWrap")},
        {"Reload", "reload", command("actFileReload")},
        {"Close", "close", command("actFileClose")},
        {"Previous", "previous document", command("actFileOpenPrev")},
        {"Next", "next document", command("actFileOpenNext")},
    };
    return table;
}

class LoadCommandTableTest : public LoadCommandsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LoadCommandTableTest, ACommandOnTheFirstPageEndsAsItWouldAfterTheLoad)
{
    const Row &row = rows()[GetParam()];
    SCOPED_TRACE(row.what);
    const Outcome after = run(row.act, false);
    const Outcome during = run(row.act, true);
    EXPECT_TRUE(actedWhileLoading) << "the load ended before the command";
    expectSame(during, after);
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, LoadCommandTableTest, ::testing::Range(size_t(0), rows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(rows()[info.param].id);
                         });

// Keys pressed through the window on the first page, each counted in the order
// pressed: the text, its encoding, wrapping, spacing and the place end as the same keys
// give after the load. Moves past the first page's end go where they go in the whole text.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int times = 1;
};

// The first page holds some 6,000 rows: this many rows lie well past its end, and well
// before the end of the whole text.
constexpr int kRowsPastFirstPage = 12000;

Act keys(std::vector<Press> presses)
{
    return [presses = std::move(presses)](TMarlune &w) {
        TMuViewText *view = w.State().CurView();
        for (const Press &press : presses) {
            for (int i = 0; i < press.times; ++i)
                QTest::keyClick(view, press.key, press.modifiers);
        }
    };
}

// Presses key as often as it takes to go kRowsPastFirstPage rows in the whole text, at
// pagesPerPress pages a press: the count comes from the window's page, alike in both runs.
Act keysPastFirstPage(Qt::Key key, double pagesPerPress)
{
    return [key, pagesPerPress](TMarlune &w) {
        TMuViewText *view = w.State().CurView();
        const int presses = int(kRowsPastFirstPage / (pagesPerPress * std::max(1, view->GetPageRows()))) + 1;
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(view, key);
    };
}

Act then(Act first, Act second)
{
    return [first = std::move(first), second = std::move(second)](TMarlune &w) {
        first(w);
        second(w);
    };
}

// Presses opener, which shows a dialog, then the keys after it, and Esc at the dialog
// once it shows. Shown at once, the dialog takes the keys after the opener; shown after
// the load, it finds them pressed already.
template <class Dialog> Act dialogThenKeys(Press opener, std::vector<Press> after)
{
    return [opener, after = std::move(after)](TMarlune &w) {
        TMuViewText *view = w.State().CurView();
        auto pending = std::make_shared<std::vector<Press>>(after);
        auto answered = std::make_shared<bool>(false);
        const auto press = [](QWidget *target, const Press &p) {
            for (int i = 0; i < p.times; ++i)
                QTest::keyClick(target, p.key, p.modifiers);
        };
        AppTest::whenModal<Dialog>(
            [pending, answered, press](Dialog *dialog) {
                QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                for (const Press &p : *pending)
                    press(focus, p);
                pending->clear();
                QTest::keyClick(focus, Qt::Key_Escape);
                *answered = true;
            },
            120000);
        QTest::keyClick(view, opener.key, opener.modifiers);
        for (const Press &p : *pending)
            press(view, p);
        pending->clear();
        EXPECT_TRUE(AppTest::waitFor([&] { return *answered; }, 120000)) << "no dialog showed";
    };
}

void expectSamePlace(const Outcome &during, const Outcome &after)
{
    expectSame(during, after);
    EXPECT_EQ(during.top, after.top);
    EXPECT_EQ(during.place, after.place);
}

const std::vector<Row> &keyRows()
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    static const std::vector<Row> table{
        {"EncodingTwice", "F2 twice", keys({{Qt::Key_F2, Qt::NoModifier, 2}})},
        {"EncodingThrice", "F2 three times", keys({{Qt::Key_F2, Qt::NoModifier, 3}})},
        {"WrapTwice", "Alt+W twice", keys({{Qt::Key_W, Qt::AltModifier, 2}})},
        {"WrapThrice", "Alt+W three times", keys({{Qt::Key_W, Qt::AltModifier, 3}})},
        {"EncodingAndWrapInterleaved", "F2, Alt+W, F2, Alt+W twice",
         keys({{Qt::Key_F2}, {Qt::Key_W, Qt::AltModifier}, {Qt::Key_F2}, {Qt::Key_W, Qt::AltModifier, 2}})},
        {"LineSpacingThrice", "+ three times", keys({{Qt::Key_Plus, Qt::KeypadModifier, 3}})},
        {"CharSpacingThrice", "Ctrl++ three times", keys({{Qt::Key_Plus, Qt::ControlModifier, 3}})},
        {"FontSizeUpAndDown", "Ctrl+Shift++ twice, Ctrl+Shift+- once",
         keys({{Qt::Key_Plus, ctrlShift, 2}, {Qt::Key_Minus, ctrlShift, 1}})},
        {"HanjaTwice", "F7 twice", keys({{Qt::Key_F7, Qt::NoModifier, 2}})},
        {"CtrlEnd", "Ctrl+End", keys({{Qt::Key_End, Qt::ControlModifier}})},
        {"CtrlEndThenUp", "Ctrl+End, Up three times",
         keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, Qt::NoModifier, 3}})},
        {"EndPastTheFirstPage", "End past the first page", keysPastFirstPage(Qt::Key_End, 0.5)},
        {"PageDownPastTheFirstPage", "Page Down past the first page", keysPastFirstPage(Qt::Key_PageDown, 1)},
        {"SpacingThenPages", "+ three times, then Page Down twice",
         keys({{Qt::Key_Plus, Qt::KeypadModifier, 3}, {Qt::Key_PageDown, Qt::NoModifier, 2}})},
        {"MovesThenReflow", "Page Down three times, Ctrl+End, Up twice, then re-flow",
         then(keys({{Qt::Key_PageDown, Qt::NoModifier, 3},
                    {Qt::Key_End, Qt::ControlModifier},
                    {Qt::Key_Up, Qt::NoModifier, 2}}),
              dialogCommand<TfrmTextArrange>("actTextArrange", [](TfrmTextArrange *d) { d->accept(); }))},
        {"GoToLineThenEncoding", "Ctrl+G, F2, then Esc at the dialog",
         dialogThenKeys<TfrmMove>({Qt::Key_G, Qt::ControlModifier}, {{Qt::Key_F2}})},
        {"ReflowThenPageDown", "Alt+L, Page Down, then Esc at the dialog",
         dialogThenKeys<TfrmTextArrange>({Qt::Key_L, Qt::AltModifier}, {{Qt::Key_PageDown}})},
    };
    return table;
}

class LoadKeysTableTest : public LoadCommandsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LoadKeysTableTest, KeysOnTheFirstPageEndAsTheyWouldAfterTheLoad)
{
    const Row &row = keyRows()[GetParam()];
    SCOPED_TRACE(row.what);
    const Outcome after = run(row.act, false);
    const Outcome during = run(row.act, true);
    EXPECT_TRUE(actedWhileLoading) << "the load ended before the keys";
    expectSamePlace(during, after);
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, LoadKeysTableTest, ::testing::Range(size_t(0), keyRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(keyRows()[info.param].id);
                         });

// What the whole text cost once the load ended, and what the keys left.
struct StateCost {
    int decodes = 0;
    int layouts = 0;
    TMuEncodeType loadedAs = ttAuto;
    TMuEncodeType encode = ttAuto;
    bool wrap = false;
};

// Keys that only set how the text reads, pressed on the first page, cost the whole text
// one decoding and one layout together, as one such key does; a toggle pressed twice
// costs nothing. The encoding is the one the presses step to from the loaded one.
TEST_F(LoadCommandsTest, StateKeysOnTheFirstPageCostOneLayout)
{
    const auto cost = [this](const std::vector<Press> &presses) {
        window.reset();
        resetSettings();
        TMarlune &w = showWindow();
        StateCost out;
        EXPECT_TRUE(w.Open(TOpenRequest::of(large)));
        TMuViewText *view = w.State().CurView();
        EXPECT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
        EXPECT_TRUE(view->ShowsFirstPage()) << "the load ended before its first page was seen";
        QObject::connect(view, &TMuViewText::LoadFinished, view, [&out, view] {
            view->ResetCounts();
            out.loadedAs = view->GetEncodeType();
        });
        keys(presses)(w);
        EXPECT_TRUE(waitForLoads(w));
        EXPECT_TRUE(AppTest::waitFor([&] { return w.WholeTextWait().Waiting() == 0; }, 60000));
        EXPECT_TRUE(AppTest::flushPosted());
        out.decodes = view->Counts().decodes;
        out.layouts = view->Counts().layouts;
        out.encode = view->GetEncodeType();
        out.wrap = view->GetWordWrap();
        return out;
    };
    const auto stepped = [](TMuEncodeType from, int steps) {
        for (int i = 0; i < steps; ++i)
            from = ViewMode_NextEncoding(from);
        return from;
    };
    const StateCost none = cost({});
    const StateCost one = cost({{Qt::Key_F2}, {Qt::Key_W, Qt::AltModifier}});
    EXPECT_EQ(one.encode, stepped(one.loadedAs, 1));
    EXPECT_NE(one.wrap, none.wrap);

    const StateCost many = cost({{Qt::Key_F2, Qt::NoModifier, 100}, {Qt::Key_W, Qt::AltModifier, 3}});
    EXPECT_EQ(many.decodes, one.decodes);
    EXPECT_EQ(many.layouts, one.layouts);
    EXPECT_EQ(many.encode, stepped(many.loadedAs, 100));
    EXPECT_EQ(many.wrap, one.wrap);

    const StateCost wrapTwice = cost({{Qt::Key_W, Qt::AltModifier, 2}});
    EXPECT_EQ(wrapTwice.decodes, none.decodes);
    EXPECT_EQ(wrapTwice.layouts, none.layouts);
    EXPECT_EQ(wrapTwice.wrap, none.wrap);
    EXPECT_TRUE(messageBoxes.isEmpty());
}

// Esc at a waiting command drops the command and leaves the load going, saying so; the
// next Esc stops the load. A command left waiting for a document that is no longer the
// current one is dropped with a word; the end of the first page offers no next document.
TEST_F(LoadCommandsTest, EscDropsTheWaitingCommandAndASecondEscTheLoad)
{
    TMarlune &w = showWindow();
    ASSERT_TRUE(w.Open(TOpenRequest::of(large)));
    TMuViewText *view = w.State().CurView();
    ASSERT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
    ASSERT_TRUE(view->ShowsFirstPage());
    const TMuEncodeType before = view->GetEncodeType();
    // Paging past the first page's end is not the document's end: no neighbour is offered.
    settings.Set(&TMuOption::FileOpenNext, 2);
    w.MuViewDefFileLast(view);
    ASSERT_TRUE(w.Commands().Run("actChangeHangul"));
    EXPECT_EQ(w.WholeTextWait().Waiting(), 1);
    EXPECT_EQ(w.StatusBar->lblMsg->text(), TWholeTextWait::Notice());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    EXPECT_EQ(w.WholeTextWait().Waiting(), 0);
    EXPECT_TRUE(view->IsLoading());
    EXPECT_TRUE(w.pnlMsg->isVisible());
    EXPECT_EQ(w.StatusBar->lblMsg->text(), TWholeTextWait::DroppedNotice());
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_TRUE(AppTest::flushPosted());
    EXPECT_EQ(w.DocTabs().TabCount(), 1) << "the load went on";
    EXPECT_EQ(view->Address().file(), large);
    EXPECT_EQ(view->GetEncodeType(), before) << "the dropped command ran";
    EXPECT_FALSE(view->GetModified());

    // Another tab in front when the load ends: the command is dropped, saying so.
    ASSERT_TRUE(openAndWait(w, folder + QStringLiteral("/z-after.txt")));
    ASSERT_EQ(w.DocTabs().TabCount(), 2);
    ASSERT_TRUE(w.Commands().Run("actTabPrev"));
    ASSERT_EQ(w.State().CurView(), view);
    ASSERT_TRUE(w.Commands().Run("actFileReload"));
    ASSERT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
    ASSERT_TRUE(view->ShowsFirstPage());
    ASSERT_TRUE(w.Commands().Run("actChangeHangul"));
    ASSERT_TRUE(w.Commands().Run("actTabNext"));
    EXPECT_NE(w.State().CurView(), view);
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_TRUE(AppTest::waitFor([&] { return w.WholeTextWait().Waiting() == 0; }));
    ASSERT_TRUE(AppTest::flushPosted());
    EXPECT_EQ(w.StatusBar->lblMsg->text(), TWholeTextWait::LeftNotice());
    EXPECT_EQ(view->GetEncodeType(), before);

    // The second Esc stops the load, which closes its tab.
    ASSERT_TRUE(w.Commands().Run("actTabPrev"));
    ASSERT_EQ(w.State().CurView(), view);
    ASSERT_TRUE(w.Commands().Run("actFileReload"));
    ASSERT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
    ASSERT_TRUE(view->ShowsFirstPage());
    ASSERT_TRUE(w.Commands().Run("actLineMove"));
    QApplication::sendEvent(view, &esc);
    EXPECT_TRUE(view->IsLoading()) << "the first Esc stopped the load";
    QApplication::sendEvent(view, &esc);
    ASSERT_TRUE(waitForLoads(w));
    EXPECT_EQ(w.DocTabs().TabCount(), 1);
    EXPECT_TRUE(messageBoxes.isEmpty());
}

// Each command of the table has its policy on record: a new command says what it does
// while a document loads.
TEST_F(LoadCommandsTest, EveryCommandHasALoadPolicy)
{
    TMarlune &w = showWindow();
    QStringList missing;
    for (const QString &name : w.Commands().Names()) {
        if (!CommandLoadPolicy(name))
            missing << name;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

} // namespace
