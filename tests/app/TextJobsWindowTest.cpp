// Re-flow and reading a large text again run off the window's thread, through the real
// window: while the job runs a key moves the page at once on the text shown, the status
// bar says what runs, Esc brings the document back as it was, and the text shown changes
// once, when the job ends. State keys pressed meanwhile fold into one reading.
#include "app/Form_Main.h"
#include "app/KeyActions.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "app/WholeTextWait.h"
#include "core/JobPool.h"
#include "forms/Form_Option.h"
#include "forms/Form_Text_Arrange.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestGate.h"
#include "view/MuViewText.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// About 6 MB of CP949 lines broken inside their sentences: large enough for a text job,
// and a text a re-flow or another encoding visibly changes.
QString writeLargeKorean(const QString &dir)
{
    const QString path = dir + QStringLiteral("/large.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block;
    for (int i = 0; i < 5000; ++i) {
        block += "line " + QByteArray::number(i).rightJustified(6, '0') +
                 " \xB0\xA1\xB3\xAA\xB4\xD9 \xA1\xB0\xC0\xCE\xBF\xEB\xA1\xB1 broken\r\ninside the sentence.\r\n";
        if (i % 7 == 6)
            block += "\r\n";
    }
    while (file.size() < qint64(6) << 20)
        file.write(block);
    return path;
}

void key(TMuViewText &view, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&view, k, m);
}

class TextJobsWindowTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        large = writeLargeKorean(TestEnv::freshDir(QStringLiteral("textjobs")));
    }

    // The window with the large text loaded whole, its jobs held at their first block of
    // decoding until the test opens the gate.
    TMuViewText &openHeld(TMarlune &w)
    {
        EXPECT_TRUE(w.Open(TOpenRequest::of(large)));
        EXPECT_TRUE(waitForLoads(w));
        TMuViewText *view = w.State().CurView();
        view->model().SetDecodeBlock(1 << 16);
        view->model().SetBlockHook([gate = gate](int64_t) { gate->pass(std::chrono::minutes(2)); });
        return *view;
    }

    bool waitForJob(TMarlune &w)
    {
        const bool ended = waitForLoads(w);
        return AppTest::flushPosted() && ended;
    }

    QString large;
    // Shared with the workers, which may still wait at it after the test's window went.
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
};

struct JobRow {
    const char *id;
    // Starts the job on the window's current document.
    std::function<void(TextJobsWindowTest &, TMarlune &, TMuViewText &)> start;
    const char *progressKey;
    bool modifies;
};

const std::vector<JobRow> &jobRows()
{
    static const std::vector<JobRow> table{
        {"Reflow",
         [](TextJobsWindowTest &, TMarlune &w, TMuViewText &) {
             AppTest::whenModal<TfrmTextArrange>([](TfrmTextArrange *d) { d->accept(); });
             EXPECT_TRUE(w.Commands().Run("actTextArrange"));
             EXPECT_TRUE(AppTest::waitFor([&w] { return w.State().CurView()->TextJobRunning(); }, 120000));
         },
         "ArrangeProgress", true},
        // Each re-flow mode's caption names that mode.
        {"ReflowFixedWidth",
         [](TextJobsWindowTest &, TMarlune &w, TMuViewText &) {
             AppTest::whenModal<TfrmTextArrange>([](TfrmTextArrange *d) { d->btnTextArrangeFix->click(); });
             EXPECT_TRUE(w.Commands().Run("actTextArrange"));
             EXPECT_TRUE(AppTest::waitFor([&w] { return w.State().CurView()->TextJobRunning(); }, 120000));
         },
         "ArrangeFixedWidthProgress", true},
        {"ReflowBlankLines",
         [](TextJobsWindowTest &, TMarlune &w, TMuViewText &) {
             AppTest::whenModal<TfrmTextArrange>([](TfrmTextArrange *d) { d->btnTextArrangeInsertLine->click(); });
             EXPECT_TRUE(w.Commands().Run("actTextArrange"));
             EXPECT_TRUE(AppTest::waitFor([&w] { return w.State().CurView()->TextJobRunning(); }, 120000));
         },
         "ArrangeInsertLineProgress", true},
        {"NextEncoding",
         [](TextJobsWindowTest &, TMarlune &, TMuViewText &view) { key(view, Qt::Key_F2); },
         "RereadProgress", false},
        {"EncodingPanel",
         [](TextJobsWindowTest &, TMarlune &w, TMuViewText &) { w.ViewMode().EncodeButton(ttUtf8)->click(); },
         "RereadProgress", false},
        {"TrimLines",
         [](TextJobsWindowTest &, TMarlune &w, TMuViewText &) { EXPECT_TRUE(w.Commands().Run("actTrimLine")); },
         "RereadProgress", false},
    };
    return table;
}

class TextJobTableTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(TextJobTableTest, KeysMoveAtOnceAndEscKeepsTheDocument)
{
    const JobRow &row = jobRows()[GetParam()];
    TMarlune &w = showWindow();
    TMuViewText &view = openHeld(w);
    const QString before = view.GetText();
    const TMuEncodeType encoding = view.GetEncodeType();
    const int lines = view.GetLineCount();

    // Held: the window answers, a key moves the page on the text shown.
    row.start(*this, w, view);
    ASSERT_TRUE(view.TextJobRunning());
    const QString progress = Lang_GetString(QString::fromLatin1(row.progressKey)).section(u'%', 0, 0);
    EXPECT_FALSE(w.StatusBar->lblStatus_Progress->isHidden());
    EXPECT_TRUE(w.StatusBar->lblStatus_Progress->text().startsWith(progress))
        << w.StatusBar->lblStatus_Progress->text().toStdString();
    const int top = view.Row();
    key(view, Qt::Key_PageDown);
    EXPECT_GT(view.Row(), top) << "the page did not move while the job ran";
    EXPECT_TRUE(view.TextJobRunning());
    EXPECT_EQ(view.GetText(), before);

    // Esc: the job stops, the document is as it was.
    key(view, Qt::Key_Escape);
    EXPECT_FALSE(view.TextJobRunning());
    gate->open();
    ASSERT_TRUE(waitForJob(w));
    EXPECT_EQ(view.GetText(), before);
    EXPECT_EQ(view.GetEncodeType(), encoding);
    EXPECT_EQ(view.GetLineCount(), lines);
    EXPECT_FALSE(view.GetModified());
    EXPECT_TRUE(w.StatusBar->lblStatus_Progress->isHidden());
    EXPECT_EQ(w.StatusBar->lblMsg->text(), TWholeTextWait::TextJobStoppedNotice());

    // Run to its end: the text shown changes once, at the end, where the reader is.
    gate->close();
    int changes = 0;
    QString shown = view.GetText();
    QObject::connect(&view, &TMuViewText::Drawn, &view, [&] {
        if (view.GetText() != shown) {
            ++changes;
            shown = view.GetText();
        }
    });
    row.start(*this, w, view);
    ASSERT_TRUE(view.TextJobRunning());
    key(view, Qt::Key_Down, Qt::NoModifier, 3);
    EXPECT_EQ(view.GetText(), before);
    gate->open();
    ASSERT_TRUE(waitForJob(w));
    EXPECT_NE(view.GetText(), before);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.GetModified(), row.modifies);
    EXPECT_GT(view.Row(), 0) << "the place reached meanwhile was lost";
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, TextJobTableTest, ::testing::Range(size_t(0), jobRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(jobRows()[info.param].id);
                         });

// State keys pressed after the load while a reading runs: they fold into one reading,
// and the document ends as the same keys give when everything runs at once. A key during
// the job stops it, and the next job starts only once the keys pause: a run of keys costs
// the job the first key started at once and one more.
struct FoldRow {
    const char *id;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    int decodes;
    int maxJobs;
};

class TextJobFoldTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {};

const std::vector<FoldRow> &foldRows()
{
    static const std::vector<FoldRow> table{
        {"EncodingTwentyTimes", std::vector(20, std::pair{Qt::Key_F2, Qt::KeyboardModifiers()}), 1, 2},
        {"WrapTwice", std::vector(2, std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::AltModifier)}), 0, 1},
        {"EncodingThenWrap",
         {{Qt::Key_F2, Qt::NoModifier}, {Qt::Key_W, Qt::AltModifier}, {Qt::Key_Plus, Qt::KeypadModifier}},
         1,
         2},
    };
    return table;
}

TEST_P(TextJobFoldTest, StateKeysFoldIntoOneReading)
{
    const FoldRow &row = foldRows()[GetParam()];
    const auto run = [&](bool jobs) {
        window.reset();
        resetSettings();
        TMarlune &w = showWindow();
        TMuViewText &view = openHeld(w);
        if (!jobs) {
            view.SetTextJobUnits(-1);
            gate->open();
        } else {
            gate->close();
        }
        view.ResetCounts();
        // The simple way: the same keys, all run on the window's thread in one batch.
        if (!jobs)
            view.beginUpdate();
        for (const auto &[k, m] : row.keys)
            key(view, k, m);
        if (!jobs)
            view.endUpdate();
        gate->open();
        EXPECT_TRUE(waitForJob(w));
        EXPECT_TRUE(AppTest::waitFor([&] { return w.WholeTextWait().Waiting() == 0; }, 60000));
        struct {
            QString text;
            TMuEncodeType encode;
            bool wrap;
            int lineSpace;
            int lines;
            int decodes;
            int jobs;
        } out{view.GetText(),      view.GetEncodeType(),  view.GetWordWrap(),    view.GetLineSpace(),
              view.GetLineCount(), view.Counts().decodes, view.Counts().textJobs};
        return out;
    };
    const auto simple = run(false);
    const auto folded = run(true);
    EXPECT_TRUE(folded.text == simple.text);
    EXPECT_EQ(int(folded.encode), int(simple.encode));
    EXPECT_EQ(folded.wrap, simple.wrap);
    EXPECT_EQ(folded.lineSpace, simple.lineSpace);
    EXPECT_EQ(folded.lines, simple.lines);
    EXPECT_EQ(folded.decodes, row.decodes);
    EXPECT_EQ(simple.jobs, 0);
    EXPECT_LE(folded.jobs, row.maxJobs) << "keys during the job each started one of their own";
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, TextJobFoldTest, ::testing::Range(size_t(0), foldRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(foldRows()[info.param].id);
                         });

// Esc with a command waiting behind a load or a text job drops the command, says what
// goes on, and leaves the work going; the next Esc stops it.
struct DropRow {
    const char *id;
    // Makes the current document busy (a text job held at the gate; a reload, in a view
    // of its own, is not over before the window's events run).
    std::function<void(TMarlune &, TMuViewText &)> start;
    QString (*dropped)();
};

class TextJobDropTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {};

const std::vector<DropRow> &dropRows()
{
    static const std::vector<DropRow> table{
        {"BehindALoad",
         [](TMarlune &w, TMuViewText &view) {
             key(view, Qt::Key_F5);
             EXPECT_TRUE(w.State().CurView()->IsLoading());
         },
         &TWholeTextWait::DroppedNotice},
        {"BehindAReading", [](TMarlune &, TMuViewText &view) { key(view, Qt::Key_F2); },
         &TWholeTextWait::TextJobDroppedNotice},
        {"BehindAReflow",
         [](TMarlune &w, TMuViewText &) {
             AppTest::whenModal<TfrmTextArrange>([](TfrmTextArrange *d) { d->accept(); });
             EXPECT_TRUE(w.Commands().Run("actTextArrange"));
             EXPECT_TRUE(AppTest::waitFor([&w] { return w.State().CurView()->TextJobRunning(); }, 120000));
         },
         &TWholeTextWait::TextJobDroppedNotice},
    };
    return table;
}

TEST_P(TextJobDropTest, EscDropsTheCommandAndSaysWhatGoesOn)
{
    const DropRow &row = dropRows()[GetParam()];
    TMarlune &w = showWindow();
    row.start(w, openHeld(w));
    TMuViewText &view = *w.State().CurView();
    ASSERT_TRUE(view.IsBusy());
    // Find next: a command that waits for the whole text, not a setting that joins the job.
    EXPECT_TRUE(w.Commands().Run("actTextFindNext"));
    ASSERT_EQ(w.WholeTextWait().Waiting(), 1);

    key(view, Qt::Key_Escape);
    EXPECT_EQ(w.WholeTextWait().Waiting(), 0);
    EXPECT_EQ(w.StatusBar->lblMsg->text(), row.dropped());
    EXPECT_TRUE(view.IsBusy()) << "the first Esc stopped the work";
    // The second stops it (a load once its worker sees the stop; a stopped reload brings
    // back the view it replaced).
    key(view, Qt::Key_Escape);
    gate->open();
    ASSERT_TRUE(waitForJob(w));
    EXPECT_FALSE(w.State().CurView()->IsBusy());
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Waits, TextJobDropTest, ::testing::Range(size_t(0), dropRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(dropRows()[info.param].id);
                         });

// A change made while a job runs, and Esc after it, through the real window: the job's
// end equals the same steps done at once (the simple way), and Esc puts back only what
// the job was for, keeping what the page already shows (the font, the line spacing and
// the changes of the same OK that needed no reading).
using Step = std::function<void(TMarlune &)>;

Step command(const char *name)
{
    return [name](TMarlune &w) { EXPECT_TRUE(w.Commands().Run(name)) << name; };
}

// The settings dialog with the named boxes ticked the other way, closed with OK.
Step settingsDialog(std::vector<const char *> boxes)
{
    return [boxes](TMarlune &w) {
        bool shown = false;
        AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
            shown = true;
            for (const char *name : boxes) {
                auto *box = dialog->findChild<QCheckBox *>(QString::fromLatin1(name));
                ASSERT_TRUE(box) << name;
                box->setChecked(!box->isChecked());
            }
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        EXPECT_TRUE(w.Commands().Run("actOption"));
        EXPECT_TRUE(shown);
    };
}

struct GapRow {
    const char *id;
    // Starts the job, then changes something while it runs.
    Step start;
    const char *progressKey;
    Step during;
    // What stays after Esc, done the simple way on the document as it was.
    Step kept;
    // Whether Esc stops the job: not when it has nothing of the reader's to put back.
    bool escStops = true;
};

const std::vector<GapRow> &gapRows()
{
    static const std::vector<GapRow> table{
        {"QuotesByDialogBesideOtherChanges",
         settingsDialog({"chkReplaceQuot", "chkPageClipping", "chkBookMarkClose"}), "RereadProgress", nullptr,
         settingsDialog({"chkPageClipping", "chkBookMarkClose"})},
        {"TrimByDialog", settingsDialog({"chkTrimLine"}), "RereadProgress", nullptr, nullptr},
        {"FontDuringReading", command("actChangeHangul"), "RereadProgress", command("actFontSizeInc"),
         command("actFontSizeInc")},
        {"LineSpaceDuringReading", command("actChangeHangul"), "RereadProgress", command("actLineSpaceInc"),
         command("actLineSpaceInc")},
        {"FontDuringWrap", command("actWordWrap"), "LayoutProgress", command("actFontSizeInc"),
         command("actFontSizeInc")},
        {"MarginDuringWrap", command("actWordWrap"), "LayoutProgress", command("actViewPosRight"),
         command("actViewPosRight")},
        // Nothing of the reader's to put back: the rows for the new font go on.
        {"FontAlone", command("actFontSizeInc"), "LayoutProgress", nullptr, command("actFontSizeInc"), false},
        {"LineSpaceDuringWrap", command("actWordWrap"), "LayoutProgress", command("actLineSpaceInc"),
         command("actLineSpaceInc")},
        // A layout setting changed by a key while the text is read again stays, in the
        // view and in the record.
        {"WrapDuringReading", command("actChangeHangul"), "RereadProgress", command("actWordWrap"),
         command("actWordWrap")},
    };
    return table;
}

// The document as the window shows it, and the settings that shape it.
struct Shown {
    QString text;
    TMuEncodeType encode;
    std::vector<int> rows;
    int lineSpace;
    int fontPoints;
    bool wrap;
    QMargins margins;
    TMuOption record;

    static Shown of(TMarlune &w)
    {
        TMuViewText &view = *w.State().CurView();
        Shown s{view.GetText(), view.GetEncodeType(), {}, view.GetLineSpace(), view.font().pointSize(),
                view.GetWordWrap(), view.GetViewMargin(), w.Option()};
        s.rows.reserve(size_t(view.GetLineCount()));
        for (int row = 0; row < view.GetLineCount(); ++row)
            s.rows.push_back(view.GetPos(row));
        return s;
    }
};

void expectSame(const Shown &got, const Shown &want)
{
    EXPECT_TRUE(got.text == want.text) << "the text differs";
    EXPECT_EQ(int(got.encode), int(want.encode));
    EXPECT_EQ(got.rows.size(), want.rows.size());
    EXPECT_TRUE(got.rows == want.rows) << "the rows differ";
    EXPECT_EQ(got.lineSpace, want.lineSpace);
    EXPECT_EQ(got.fontPoints, want.fontPoints);
    EXPECT_EQ(got.wrap, want.wrap);
    EXPECT_EQ(got.margins, want.margins);
    // The record, as the settings dialog opens next with it.
    const TMuOption &a = got.record;
    const TMuOption &b = want.record;
    EXPECT_EQ(a.ReplaceQuot, b.ReplaceQuot);
    EXPECT_EQ(a.TrimLine, b.TrimLine);
    EXPECT_EQ(a.PageClipping, b.PageClipping);
    EXPECT_EQ(a.BookMarkClose, b.BookMarkClose);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.SpacingLine, b.SpacingLine);
    EXPECT_EQ(a.WordWrapUse, b.WordWrapUse);
    EXPECT_EQ(a.MarginLeft, b.MarginLeft);
}

class TextJobGapTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {
protected:
    // A fresh window with the large text, its steps run the simple way: no job.
    Shown simple(const std::vector<Step> &steps)
    {
        window.reset();
        resetSettings();
        TMarlune &w = showWindow();
        gate->open();
        TMuViewText &view = openHeld(w);
        view.SetTextJobUnits(-1);
        for (const Step &step : steps)
            if (step)
                step(w);
        EXPECT_TRUE(waitForJob(w));
        return Shown::of(w);
    }

    // A fresh window with the large text, the row's job started and held at the gate,
    // its change made meanwhile.
    TMuViewText &held(const GapRow &row)
    {
        window.reset();
        resetSettings();
        gate->close();
        TMarlune &w = showWindow();
        TMuViewText &view = openHeld(w);
        row.start(w);
        EXPECT_TRUE(view.TextJobRunning());
        const QString progress = Lang_GetString(QString::fromLatin1(row.progressKey)).section(u'%', 0, 0);
        EXPECT_FALSE(progress.isEmpty());
        EXPECT_TRUE(w.StatusBar->lblStatus_Progress->text().startsWith(progress))
            << w.StatusBar->lblStatus_Progress->text().toStdString();
        if (row.during)
            row.during(w);
        EXPECT_TRUE(view.TextJobRunning());
        view.ResetCounts();
        return view;
    }
};

TEST_P(TextJobGapTest, JobEndsAsTheSimpleWay)
{
    const GapRow &row = gapRows()[GetParam()];
    const Shown want = simple({row.start, row.during});
    TMuViewText &view = held(row);
    gate->open();
    ASSERT_TRUE(waitForJob(*window));
    expectSame(Shown::of(*window), want);
    EXPECT_EQ(view.Counts().layouts, view.Counts().layoutsTaken) << "rows were laid out on the window's thread";
    EXPECT_TRUE(messageBoxes.isEmpty());
}

TEST_P(TextJobGapTest, EscKeepsWhatThePageShows)
{
    const GapRow &row = gapRows()[GetParam()];
    const Shown want = simple({row.kept});
    TMuViewText &view = held(row);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(window->StatusBar->lblMsg->text() == TWholeTextWait::TextJobStoppedNotice(), row.escStops);
    gate->open();
    ASSERT_TRUE(waitForJob(*window));
    EXPECT_FALSE(view.TextJobRunning());
    expectSame(Shown::of(*window), want);
    EXPECT_TRUE(window->StatusBar->lblStatus_Progress->isHidden());
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Changes, TextJobGapTest, ::testing::Range(size_t(0), gapRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(gapRows()[info.param].id);
                         });

// The notice of a command waiting for a re-flow goes when the re-flow ends, not when its
// time is up: a save that waited runs and writes the file, a dialog that waited opens
// with no notice behind it, and Esc pressed then, as the notice offered, drops nothing.
TEST_F(TextJobsWindowTest, AWaitingNoticeGoesWhenTheReflowItWaitedForEnds)
{
    // Small enough that the re-flow and the save are over well within the notice's time;
    // no curly quotes, which a save in place would ask about.
    const QString path = TestEnv::freshDir(QStringLiteral("waitnotice")) + QStringLiteral("/small.txt");
    QByteArray lines;
    for (int i = 0; i < 4000; ++i)
        lines +=
            "line " + QByteArray::number(i) + " \xB0\xA1\xB3\xAA\xB4\xD9 broken\r\ninside the sentence.\r\n";
    const struct {
        const char *what;
        const char *command;
    } waits[] = {
        {"a save (Ctrl+S)", "actFileSave"},
        {"a dialog (Go To)", "actLineMove"},
    };
    for (const auto &c : waits) {
        SCOPED_TRACE(c.what);
        window.reset();
        resetSettings();
        TestEnv::writeBytes(path, lines);
        gate->close();
        TMarlune &w = showWindow();
        ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
        ASSERT_TRUE(waitForLoads(w));
        TMuViewText &view = *w.State().CurView();
        view.SetTextJobUnits(1);
        view.model().SetDecodeBlock(1 << 12);
        view.model().SetBlockHook([gate = gate](int64_t) { gate->pass(std::chrono::minutes(2)); });
        jobRows()[0].start(*this, w, view);
        ASSERT_TRUE(view.TextJobRunning());
        const bool opensDialog = c.command == std::string_view("actLineMove");
        // What the window shows at the notice's place once the dialog is up; kept apart
        // from this frame, which the poll may outlive.
        auto behindDialog = std::make_shared<std::optional<QString>>();
        if (opensDialog)
            AppTest::whenModal<QDialog>(
                [&w, behindDialog](QDialog *) { *behindDialog = AppTest::noticeOnScreen(w); });
        const AppTest::WorkEnds ends(w);
        EXPECT_TRUE(w.Commands().Run(c.command));
        EXPECT_EQ(AppTest::noticeOnScreen(w), TWholeTextWait::TextJobNotice());
        gate->open();
        // What waited is through: its save has ended, or its dialog is up. Nothing running
        // is no sign of it: the save is queued once the re-flow ends, and starts later.
        ASSERT_TRUE(AppTest::waitFor(
            [&] { return opensDialog ? behindDialog->has_value() : ends.saves(&view) > 0; }, 120000));
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_NE(AppTest::noticeOnScreen(w), TWholeTextWait::TextJobNotice())
            << "the notice outlived its wait";
        EXPECT_NE(behindDialog->value_or(QString()), TWholeTextWait::TextJobNotice())
            << "the notice stayed behind the dialog";
        const QByteArray onDisk = TestEnv::readBytes(path);
        if (c.command == std::string_view("actFileSave")) {
            EXPECT_NE(onDisk, lines) << "the save that waited did not write";
        }
        // Esc as the notice offered: nothing waits any more, and nothing changes.
        const QString text = view.GetText();
        key(view, Qt::Key_Escape);
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_EQ(view.GetText(), text);
        EXPECT_EQ(TestEnv::readBytes(path), onDisk);
        const QString said = AppTest::noticeOnScreen(w);
        EXPECT_TRUE(said.isEmpty() || said == TWholeTextWait::SaveGoesOnNotice()) << said.toStdString();
        EXPECT_TRUE(messageBoxes.isEmpty());
    }
}

// Esc drops a save that waits for a re-flow and says that the re-flow goes on: that
// notice goes when the re-flow ends, and the file stays as it was.
TEST_F(TextJobsWindowTest, TheNoticeThatAReflowGoesOnGoesWithTheReflow)
{
    TMarlune &w = showWindow();
    ASSERT_TRUE(w.Open(TOpenRequest::of(large)));
    ASSERT_TRUE(waitForLoads(w));
    TMuViewText &view = *w.State().CurView();
    const QByteArray onDisk = TestEnv::readBytes(large);
    gate->close();
    view.SetTextJobUnits(1);
    view.model().SetDecodeBlock(1 << 12);
    view.model().SetBlockHook([gate = gate](int64_t) { gate->pass(std::chrono::minutes(2)); });
    jobRows()[0].start(*this, w, view);
    ASSERT_TRUE(view.TextJobRunning());
    EXPECT_TRUE(w.Commands().Run("actFileSave"));
    key(view, Qt::Key_Escape);
    EXPECT_EQ(AppTest::noticeOnScreen(w), TWholeTextWait::TextJobDroppedNotice());
    gate->open();
    ASSERT_TRUE(AppTest::waitFor([&] { return !view.TextJobRunning(); }, 120000));
    ASSERT_TRUE(AppTest::flushPosted());
    EXPECT_NE(AppTest::noticeOnScreen(w), TWholeTextWait::TextJobDroppedNotice())
        << "the notice outlived the re-flow it spoke of";
    EXPECT_EQ(TestEnv::readBytes(large), onDisk);
}

// Ctrl+S pressed while a re-flow runs, then a key that leaves the document: the save
// asked for comes first, and what leaves comes after it, not in place of it.
TEST_F(TextJobsWindowTest, ASaveAskedDuringAReflowComesBeforeTheDocumentIsLeft)
{
    const struct {
        const char *what;
        const char *command;
    } leaving[] = {
        {"close (Ctrl+F4)", "actFileClose"},
        {"reload (F5)", "actFileReload"},
        {"next file (\".\")", "actFileOpenNext"},
    };
    // Without the curly quotes, which the window may show replaced: a save then asks for
    // a new name instead of writing the file.
    const QByteArray original = TestEnv::readBytes(large).replace("\xA1\xB0", "").replace("\xA1\xB1", "");
    const QString next = QFileInfo(large).absolutePath() + QStringLiteral("/z-next.txt");
    TestEnv::writeBytes(next, "the next file\r\n");
    for (const auto &c : leaving) {
        SCOPED_TRACE(c.what);
        window.reset();
        resetSettings();
        TestEnv::writeBytes(large, original);
        gate->close();
        TMarlune &w = showWindow();
        TMuViewText &view = openHeld(w);
        const AppTest::WorkEnds ends(w);
        jobRows()[0].start(*this, w, view);
        ASSERT_TRUE(view.TextJobRunning());
        EXPECT_TRUE(w.Commands().Run("actFileSave"));
        EXPECT_TRUE(w.Commands().Run(c.command));
        EXPECT_EQ(w.DocTabs().TabCount(), 1) << "the document was left before its save";
        gate->open();
        // The key has acted: the tab is closed, or the document it leads to is loaded. Each
        // step (the save, then the key) is queued behind the end of the one before.
        const auto left = [&] {
            if (c.command == std::string_view("actFileClose"))
                return w.DocTabs().TabCount() == 0;
            return ends.loads(c.command == std::string_view("actFileReload") ? large : next) > 0;
        };
        ASSERT_TRUE(AppTest::waitFor([&] { return left() && !w.DocTabs().Loading(); }, 120000));
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_EQ(ends.saves(&view), 1) << "the save asked for was dropped, or ended after its document went";
        EXPECT_NE(TestEnv::readBytes(large), original) << "the save asked for was dropped";
        const TMuViewText *shown = w.DocTabs().CurrentDocument();
        if (c.command == std::string_view("actFileClose"))
            EXPECT_EQ(shown, nullptr);
        else if (c.command == std::string_view("actFileReload"))
            EXPECT_TRUE(shown && shown->Address().file() == large && !shown->GetModified());
        else
            EXPECT_TRUE(shown && shown->Address().file() == next);
        EXPECT_TRUE(messageBoxes.isEmpty());
    }
}

// F2 on a text whose new reading does not fit memory: the document stays as it was, the
// window goes on answering, and a notice says why nothing changed.
TEST_F(TextJobsWindowTest, AReadingShortOfMemoryKeepsTheDocumentAndSaysWhy)
{
    TMarlune &w = showWindow();
    ASSERT_TRUE(w.Open(TOpenRequest::of(large)));
    ASSERT_TRUE(waitForLoads(w));
    TMuViewText &view = *w.State().CurView();
    const QString before = view.GetText();
    const TMuEncodeType encode = view.GetEncodeType();
    const int lines = view.GetLineCount();
    // The bytes can be read back, their decoded text cannot be had.
    view.model().SetAllocLimit(size_t(QFileInfo(large).size()) + 8192);
    key(view, Qt::Key_F2);
    ASSERT_TRUE(waitForJob(w));
    EXPECT_EQ(view.GetText(), before);
    EXPECT_EQ(view.GetEncodeType(), encode);
    EXPECT_EQ(view.GetLineCount(), lines);
    EXPECT_FALSE(view.GetModified());
    EXPECT_EQ(w.StatusBar->MessageText(), Lang_GetString(QStringLiteral("TextJobNoMemory")));
    // The window still answers: the page moves.
    const int top = view.Row();
    key(view, Qt::Key_PageDown);
    EXPECT_GT(view.Row(), top);
}

// A job the system gives no thread for: it ends at once with its own words, the document
// stays as it was and Esc does what the reader set it to do, in the window that answers.
struct UnrunRow {
    const char *id;
    // Starts the job, the window showing the large text.
    std::function<void(TMarlune &, TMuViewText &)> start;
    // The words' key; they come in a message box, else as the window's notice.
    const char *wordsKey;
    bool inBox;
    // Whether the document was changed before (what a save needs).
    bool changed = false;
};

const std::vector<UnrunRow> &unrunRows()
{
    static const std::vector<UnrunRow> table{
        {"NextEncoding", [](TMarlune &, TMuViewText &view) { key(view, Qt::Key_F2); }, "TextJobNoMemory", false},
        {"Reflow",
         [](TMarlune &w, TMuViewText &) {
             AppTest::whenModal<TfrmTextArrange>([](TfrmTextArrange *d) { d->accept(); });
             EXPECT_TRUE(w.Commands().Run("actTextArrange"));
         },
         "TextJobNoMemory", false},
        {"Load",
         [](TMarlune &w, TMuViewText &view) {
             const QString copy = view.Address().file() + QStringLiteral(".copy.txt");
             EXPECT_TRUE(QFile::exists(copy) || QFile::copy(view.Address().file(), copy));
             w.Open(TOpenRequest::of(copy));
         },
         "LoadNoMemory", true},
        {"Save", [](TMarlune &w, TMuViewText &) { EXPECT_TRUE(w.Commands().Run("actFileSave")); }, "SaveNoMemory",
         true, true},
    };
    return table;
}

class UnrunJobTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(UnrunJobTest, EndsAtOnceWithItsWordsAndKeepsTheDocument)
{
    const UnrunRow &row = unrunRows()[GetParam()];
    // Without the curly quotes, which the window may show replaced: a save then asks for
    // a new name instead of writing the file.
    TestEnv::writeBytes(large, TestEnv::readBytes(large).replace("\xA1\xB0", "").replace("\xA1\xB1", ""));
    TMarlune &w = showWindow();
    settings.Set(&TMuOption::MouseEsc, acHalfPageDown);
    ASSERT_TRUE(w.Open(TOpenRequest::of(large)));
    ASSERT_TRUE(waitForLoads(w));
    TMuViewText &view = *w.State().CurView();
    if (row.changed) {
        unrunRows()[1].start(w, view);
        ASSERT_TRUE(waitForJob(w));
        ASSERT_TRUE(view.GetModified());
    }
    const QByteArray file = TestEnv::readBytes(large);
    const QString before = view.GetText();
    const TMuEncodeType encode = view.GetEncodeType();
    const int tabs = w.DocTabs().TabCount();
    // Every job of the window has ended: no thread is left to take one.
    ASSERT_TRUE(JobPool::waitForDone(180000));
    std::optional<JobPool::ScopedNoThreads> noThreads(std::in_place);

    row.start(w, view);
    ASSERT_TRUE(AppTest::waitFor([&] {
        return !w.DocTabs().Loading() && !AppTest::textJobsRunning(w) && !w.DocTabs().Saver().Running();
    }));
    ASSERT_TRUE(AppTest::flushPosted());
    QString words = Lang_GetString(QString::fromLatin1(row.wordsKey));
    if (words.contains(QStringLiteral("%1")))
        words = words.arg(QFileInfo(large).fileName());
    if (row.inBox) {
        ASSERT_EQ(messageBoxes.size(), 1);
        EXPECT_EQ(messageBoxes[0].text, words);
    } else {
        EXPECT_TRUE(messageBoxes.isEmpty());
        EXPECT_EQ(w.StatusBar->MessageText(), words);
    }
    EXPECT_TRUE(w.StatusBar->lblStatus_Progress->isHidden());
    EXPECT_EQ(w.DocTabs().TabCount(), tabs);
    ASSERT_EQ(w.State().CurView(), &view);
    EXPECT_TRUE(view.GetText() == before) << "the text shown changed";
    EXPECT_EQ(view.GetEncodeType(), encode);
    EXPECT_EQ(view.GetModified(), row.changed);
    EXPECT_EQ(TestEnv::readBytes(large), file);

    // Esc is the reader's: no job holds it.
    view.SetRow(0);
    key(view, Qt::Key_Escape);
    EXPECT_TRUE(AppTest::waitFor([&] { return view.Row() > 0; })) << "Esc did not act";

    // With threads again the same job runs.
    noThreads.reset();
    messageBoxes.clear();
    row.start(w, view);
    ASSERT_TRUE(waitForJob(w) && AppTest::waitForSave(w));
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(NoThread, UnrunJobTest, ::testing::Range(size_t(0), unrunRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(unrunRows()[info.param].id);
                         });

// A key that leaves the document pressed while its re-flow runs: nothing is left unseen.
// The key waits for the re-flow, saying so, and then asks whether to save the change as
// the same key does after the re-flow; Esc meanwhile stops the re-flow, and the key acts
// at once on the document as it was.
struct LeaveRow {
    const char *id;
    std::function<void(TMarlune &, TMuViewText &)> leave;
    // The document shown once the key has acted, when nothing held it back.
    enum class TAfter { SameFile, NextFile, Closed } after;
};

const std::vector<LeaveRow> &leaveRows()
{
    static const std::vector<LeaveRow> table{
        {"NextFile", [](TMarlune &, TMuViewText &view) { key(view, Qt::Key_Period); },
         LeaveRow::TAfter::NextFile},
        {"Reload", [](TMarlune &, TMuViewText &view) { key(view, Qt::Key_F5); }, LeaveRow::TAfter::SameFile},
        {"Exit", [](TMarlune &, TMuViewText &view) { key(view, Qt::Key_X, Qt::AltModifier); },
         LeaveRow::TAfter::Closed},
        // Another start hands a document over; with one tab it takes the document's place.
        {"HandOverToOneTab",
         [](TMarlune &w, TMuViewText &view) {
             w.Open(TOpenRequest::handed(QFileInfo(view.Address().file()).absolutePath() +
                                         QStringLiteral("/z-next.txt")));
         },
         LeaveRow::TAfter::NextFile},
    };
    return table;
}

class ReflowLeaveTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {
protected:
    // The window with the large text and a file after it in its folder, its re-flow
    // held at the gate.
    TMuViewText &startReflow(TMarlune &w)
    {
        next = QFileInfo(large).absolutePath() + QStringLiteral("/z-next.txt");
        TestEnv::writeBytes(next, "the next file\r\n");
        TMuViewText &view = openHeld(w);
        before = view.GetText();
        jobRows()[0].start(*this, w, view);
        EXPECT_TRUE(view.TextJobRunning());
        // The keys go to the window as after the dialog, its shortcuts live.
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        view.setFocus();
        return view;
    }

    QString next;
    QString before;
};

TEST_P(ReflowLeaveTest, TheKeyWaitsForTheReflowAndAsksToSave)
{
    const LeaveRow &row = leaveRows()[GetParam()];
    TMarlune &w = showWindow();
    settings.Set(&TMuOption::FileOpenMulti, false);
    TMuViewText &view = startReflow(w);
    ASSERT_TRUE(view.TextJobRunning());

    row.leave(w, view);
    QApplication::processEvents();
    EXPECT_TRUE(view.TextJobRunning()) << "the re-flow was dropped";
    EXPECT_EQ(w.State().CurView(), &view);
    EXPECT_EQ(view.Address().file(), large);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(messageBoxes.isEmpty());
    EXPECT_EQ(w.StatusBar->MessageText(), TWholeTextWait::ReflowLeaveNotice());

    // The re-flow ends: the key asks, as after a re-flow, about the changed document.
    gate->open();
    ASSERT_TRUE(waitForJob(w));
    ASSERT_TRUE(AppTest::waitFor([&] { return !messageBoxes.isEmpty(); }, 60000));
    ASSERT_EQ(messageBoxes.size(), 1);
    EXPECT_EQ(messageBoxes[0].text, Lang_GetMsg(mlMsgSave));
    // Answered neither yes nor no, as Cancel: the re-flowed document stays.
    ASSERT_TRUE(AppTest::flushPosted());
    ASSERT_EQ(w.State().CurView(), &view);
    EXPECT_EQ(view.Address().file(), large);
    EXPECT_TRUE(view.GetModified());
    EXPECT_NE(view.GetText(), before);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(endCodes.isEmpty());
}

TEST_P(ReflowLeaveTest, EscStopsTheReflowAndTheKeyActs)
{
    const LeaveRow &row = leaveRows()[GetParam()];
    TMarlune &w = showWindow();
    settings.Set(&TMuOption::FileOpenMulti, false);
    TMuViewText &view = startReflow(w);
    ASSERT_TRUE(view.TextJobRunning());

    const AppTest::WorkEnds ends(w);
    row.leave(w, view);
    QApplication::processEvents();
    ASSERT_TRUE(view.TextJobRunning());
    key(view, Qt::Key_Escape);
    gate->open();
    // The key has acted: the window is closed, or the document it leads to is loaded. It
    // follows the stopped re-flow as a posted call, which a moment with nothing running
    // or waiting may still come before.
    const auto acted = [&] {
        switch (row.after) {
        case LeaveRow::TAfter::Closed:
            return !w.isVisible();
        case LeaveRow::TAfter::SameFile:
            return ends.loads(large) > 0 && !w.DocTabs().Loading();
        case LeaveRow::TAfter::NextFile:
            return ends.loads(next) > 0 && !w.DocTabs().Loading();
        }
        return false;
    };
    ASSERT_TRUE(AppTest::waitFor(acted, 120000));
    ASSERT_TRUE(AppTest::flushPosted());
    EXPECT_TRUE(messageBoxes.isEmpty()) << "a question about a change that never happened";
    switch (row.after) {
    case LeaveRow::TAfter::Closed:
        EXPECT_FALSE(w.isVisible());
        break;
    case LeaveRow::TAfter::SameFile:
        ASSERT_TRUE(w.DocTabs().CurrentDocument());
        EXPECT_EQ(w.DocTabs().CurrentDocument()->Address().file(), large);
        EXPECT_FALSE(w.DocTabs().CurrentDocument()->GetModified());
        EXPECT_EQ(w.DocTabs().CurrentDocument()->GetText(), before);
        break;
    case LeaveRow::TAfter::NextFile:
        ASSERT_TRUE(w.DocTabs().CurrentDocument());
        EXPECT_EQ(w.DocTabs().CurrentDocument()->Address().file(), next);
        EXPECT_EQ(w.DocTabs().TabCount(), 1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ReflowLeaveTest, ::testing::Range(size_t(0), leaveRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(leaveRows()[info.param].id);
                         });

} // namespace
