// The wait of a long load on its own: whichever way a load ends, its end is announced
// once, from the event loop, the progress is taken down and the frozen widget comes
// back, and the requests kept meanwhile run after the end, in order.
#include "app/LoadWait.h"

#include "core/DocAddress.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One way a started load can end: what the test does to it right after Start, and the result the
// Ended signal must then carry.
struct EndCase {
    const char *name;
    // What happens to the load right after it started.
    std::function<void(TLoadWait &wait, std::unique_ptr<TMuViewText> &view)> act;
    TLoadWait::Result expected;
};

TEST(LoadWaitTest, EveryLoadEndsOnceAndTheRequestsKeptMeanwhileRunAfterIt)
{
    const QString path = TestEnv::freshDir(QStringLiteral("wait")) + QStringLiteral("/doc.txt");
    TestEnv::writeBytes(path, QByteArray("a document\r\n").repeated(2000));
    // A load left alone ends Loaded; destroying its view or abandoning the wait both end it as
    // Gone.
    const EndCase cases[] = {
        {"loaded", [](TLoadWait &, std::unique_ptr<TMuViewText> &) {}, TLoadWait::Result::Loaded},
        {"view destroyed", [](TLoadWait &, std::unique_ptr<TMuViewText> &view) { view.reset(); },
         TLoadWait::Result::Gone},
        {"abandoned", [](TLoadWait &wait, std::unique_ptr<TMuViewText> &) { wait.Abandon(); },
         TLoadWait::Result::Gone},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget frozen;
        TLoadWait wait(&frozen);
        auto view = std::make_unique<TMuViewText>();
        QStringList events;
        QList<int> progress;
        // Checks inside the handler that the frozen widget is enabled again by the time the end is
        // announced, not only afterwards.
        QObject::connect(&wait, &TLoadWait::Ended, [&](TLoadWait::Result result) {
            events << QStringLiteral("ended %1").arg(int(result));
            EXPECT_TRUE(frozen.isEnabled());
        });
        QObject::connect(&wait, &TLoadWait::ProgressChanged, [&](int percent) { progress << percent; });

        ASSERT_TRUE(wait.Start(view.get(), TDocAddress::parse(path), ttAuto, 0));
        EXPECT_FALSE(frozen.isEnabled());
        EXPECT_TRUE(wait.MustDefer());
        // A second Start while the first load runs is refused, so only one load is in flight per
        // wait.
        EXPECT_FALSE(wait.Start(view.get(), TDocAddress::parse(path), ttAuto, 0)) << "one load at a time";
        // Both requests are kept while MustDefer holds; the expected event list checks they run
        // after Ended and in the order given.
        wait.Defer([&] { events << QStringLiteral("first request"); });
        wait.Defer([&] { events << QStringLiteral("second request"); });
        c.act(wait, view);

        // The end is announced from the event loop, so the posted events are flushed before the
        // events list is compared.
        ASSERT_TRUE(AppTest::waitFor([&] { return !wait.Busy(); }));
        AppTest::flushPosted();
        EXPECT_EQ(events, QStringList({QStringLiteral("ended %1").arg(int(c.expected)),
                                       QStringLiteral("first request"), QStringLiteral("second request")}));
        ASSERT_FALSE(progress.isEmpty());
        // -1 is the value that takes the progress down; it must come exactly once and last.
        EXPECT_EQ(progress.last(), -1);
        EXPECT_EQ(progress.count(-1), 1);
        EXPECT_TRUE(frozen.isEnabled());
        EXPECT_EQ(wait.View(), nullptr);
    }
}

TEST(LoadWaitTest, ASmallFileEndsAtOnceAndALargeOneOnThePool)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("waitkinds"));
    const QString small = dir + QStringLiteral("/small.txt");
    TestEnv::writeBytes(small, QByteArray("a document\r\n").repeated(20));
    const QString large = dir + QStringLiteral("/large.txt");
    // Each line is 12 bytes, so kThreadBytes / 12 + 1 lines is just over kThreadBytes: with
    // kThreadBytes at 1200, 101 lines give 1212 bytes.
    TestEnv::writeBytes(large, QByteArray("a document\r\n").repeated(TLoadWait::kThreadBytes / 12 + 1));
    QWidget frozen;
    TLoadWait wait(&frozen);
    auto view = std::make_unique<TMuViewText>();
    int ended = 0;
    QObject::connect(&wait, &TLoadWait::Ended, [&](TLoadWait::Result) { ++ended; });

    // Below that size Load finishes inside the call and returns its result directly; a missing
    // file comes back as Failed the same way.
    EXPECT_EQ(wait.Load(view.get(), TDocAddress::parse(small), ttAuto, 0), TLoadWait::Result::Loaded);
    EXPECT_GE(view->GetLineCount(), 20);
    EXPECT_EQ(wait.Load(view.get(), TDocAddress::parse(dir + QStringLiteral("/none.txt")), ttAuto, 0),
              TLoadWait::Result::Failed);
    EXPECT_FALSE(wait.Busy());
    EXPECT_TRUE(frozen.isEnabled());

    // An empty result means the load went to the pool and its result arrives later through Ended.
    EXPECT_EQ(wait.Load(view.get(), TDocAddress::parse(large), ttAuto, 0), std::nullopt);
    EXPECT_TRUE(wait.Running());
    ASSERT_TRUE(AppTest::waitFor([&] { return !wait.Busy(); }));
    AppTest::flushPosted();
    // The two loads that finished inside the call never emitted Ended, so the count is 1.
    EXPECT_EQ(ended, 1) << "only the load on the pool ends later";
    EXPECT_GT(view->GetLineCount(), 20);
}

} // namespace
