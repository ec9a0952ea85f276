// The busy wait on its own, for what the window owes a document being saved: what waits
// is told how the save ended, a command that ends the document comes after the rest, and
// one owed under a name runs once however often it was asked for.
#include "app/WholeTextWait.h"

#include "tests/services/AppTestSupport.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A view being saved, as the saver tells the wait, until its save ends.
struct SavedView {
    TMuViewText view;
    const TMuViewText *saving = &view;
    TWholeTextWait wait{[this] { return &view; }};

    SavedView()
    {
        wait.SetSaving([this] { return saving; });
    }
    void end(const TSaveResult &result)
    {
        saving = nullptr;
        wait.SaveEnded(&view, result);
    }
};

struct EndCase {
    const char *name;
    TSaveResult result;
    TBusyEnd::THow how;
};

TSaveResult resultOf(bool written, bool stopped, bool fits)
{
    TSaveResult result;
    result.written = written;
    result.stopped = stopped;
    result.fits = fits;
    return result;
}

TEST(WholeTextWaitTest, WhatFollowsASaveIsToldHowItEndedAndOnlyAWrittenOneIsSaved)
{
    using THow = TBusyEnd::THow;
    const EndCase cases[] = {
        {"written", resultOf(true, false, true), THow::Done},
        {"failed", resultOf(false, false, true), THow::Failed},
        {"did not fit", resultOf(false, false, false), THow::Failed},
        {"stopped", resultOf(false, true, true), THow::Stopped},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        SavedView saved;
        std::optional<TBusyEnd> told;
        int closes = 0;
        EXPECT_FALSE(saved.wait.After(&saved.view, [&](const TBusyEnd &end) { told = end; }));
        EXPECT_FALSE(saved.wait.AfterSave(&saved.view, [&] { ++closes; }));
        saved.end(c.result);
        ASSERT_TRUE(AppTest::waitFor([&] { return told.has_value() && closes > 0; }, 30000));
        EXPECT_EQ(told->job, TBusyEnd::TJob::Save);
        EXPECT_EQ(told->how, c.how);
        EXPECT_EQ(told->Saved(), c.how == THow::Done);
        EXPECT_EQ(closes, 1) << "a close asked during the save follows it however it ended";
    }
}

TEST(WholeTextWaitTest, AFreeViewRunsAtOnceAndNothingIsKept)
{
    SavedView saved;
    saved.saving = nullptr;
    EXPECT_TRUE(saved.wait.After(&saved.view, [] { FAIL() << "kept for a free view"; }));
    EXPECT_TRUE(saved.wait.After(&saved.view, [](const TBusyEnd &) { FAIL() << "kept for a free view"; }));
    EXPECT_TRUE(saved.wait.AfterSave(&saved.view, [] { FAIL() << "kept for a free view"; }));
    EXPECT_EQ(saved.wait.Waiting(), 0);
}

// The end of the program asked for several times during a save runs once after it; the
// reader's command that waited runs before the close asked after it, which would end
// the document it was meant for.
TEST(WholeTextWaitTest, OwedCommandsRunOnceAndWhatEndsTheDocumentComesLast)
{
    SavedView saved;
    QStringList ran;
    EXPECT_FALSE(saved.wait.AfterSave(&saved.view, [&] { ran << QStringLiteral("close"); }));
    EXPECT_FALSE(saved.wait.Ready(&saved.view, "actWordWrap", [&] { ran << QStringLiteral("wrap"); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(saved.wait.After(&saved.view, [&] { ran << QStringLiteral("exit"); }, "exit"));
    saved.end(resultOf(true, false, true));
    ASSERT_TRUE(AppTest::waitFor([&] { return ran.size() >= 3; }, 30000));
    AppTest::flushPosted();
    EXPECT_EQ(ran, QStringList({QStringLiteral("wrap"), QStringLiteral("exit"), QStringLiteral("close")}));
    EXPECT_EQ(saved.wait.Waiting(), 0);
}

// The notice of a command waiting for a save lasts as long as its wait: it goes when Esc
// drops the command or when the save ends, before the command runs. Esc acts on what
// the notice says: it drops the command, and once nothing waits it says that the save
// goes on; with nothing busy it is the reader's key again.
TEST(WholeTextWaitTest, AWaitingNoticeLastsAsLongAsItsWaitAndEscActsOnWhatItSays)
{
    SavedView saved;
    QStringList said;
    QStringList ended;
    QObject::connect(&saved.wait, &TWholeTextWait::MessageRequested, [&](const QString &text, int ms) {
        said << text;
        if (text == TWholeTextWait::SaveWaitNotice()) {
            EXPECT_EQ(ms, TWholeTextWait::kWaitNoticeMs) << "a waiting notice with a time of its own";
        }
    });
    QObject::connect(&saved.wait, &TWholeTextWait::NoticeEnded, [&](const QString &text) { ended << text; });
    // Whether the wait took the key, as a press anywhere in the program.
    const auto esc = [] {
        QWidget target;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
        return press.isAccepted();
    };
    int ran = 0;
    EXPECT_FALSE(saved.wait.Ready(&saved.view, "actLineMove", [&] { ++ran; }));
    EXPECT_EQ(said.last(), TWholeTextWait::SaveWaitNotice());

    EXPECT_TRUE(esc());
    EXPECT_EQ(said.last(), TWholeTextWait::SaveDroppedNotice());
    EXPECT_EQ(ended, QStringList{TWholeTextWait::SaveWaitNotice()});
    EXPECT_EQ(saved.wait.Waiting(), 0);
    EXPECT_TRUE(esc());
    EXPECT_EQ(said.last(), TWholeTextWait::SaveGoesOnNotice());

    ended.clear();
    EXPECT_FALSE(saved.wait.Ready(&saved.view, "actLineMove", [&] { ++ran; }));
    saved.end(resultOf(true, false, true));
    // What the save's end ends: the notice that it goes on, and the wait for it.
    EXPECT_EQ(ended, QStringList({TWholeTextWait::SaveGoesOnNotice(), TWholeTextWait::SaveWaitNotice()}));
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return ran == 1; }, 30000));
    said.clear();
    EXPECT_FALSE(esc());
    EXPECT_TRUE(said.isEmpty());
}

} // namespace
