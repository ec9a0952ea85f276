// Re-flow and reading a large text again run off the window's thread, through the real
// window: while the job runs a key moves the page at once on the text shown, the status
// bar says what runs, Esc brings the document back as it was, and the text shown changes
// once, when the job ends. State keys pressed meanwhile fold into one reading.
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "app/WholeTextWait.h"
#include "forms/Form_Text_Arrange.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestGate.h"
#include "view/MuViewText.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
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
// and the document ends as the same keys give when everything runs at once.
struct FoldRow {
    const char *id;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    int decodes;
};

class TextJobFoldTest : public TextJobsWindowTest, public ::testing::WithParamInterface<size_t> {};

const std::vector<FoldRow> &foldRows()
{
    static const std::vector<FoldRow> table{
        {"EncodingTwentyTimes", std::vector(20, std::pair{Qt::Key_F2, Qt::KeyboardModifiers()}), 1},
        {"WrapTwice", std::vector(2, std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::AltModifier)}), 0},
        {"EncodingThenWrap",
         {{Qt::Key_F2, Qt::NoModifier}, {Qt::Key_W, Qt::AltModifier}, {Qt::Key_Plus, Qt::KeypadModifier}},
         1},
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
        } out{view.GetText(),     view.GetEncodeType(),  view.GetWordWrap(),
              view.GetLineSpace(), view.GetLineCount(), view.Counts().decodes};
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
    EXPECT_TRUE(messageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, TextJobFoldTest, ::testing::Range(size_t(0), foldRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(foldRows()[info.param].id);
                         });

} // namespace
