/*
 * Checks how a TNodeMan tree answers to a TMuWorkControl. A stop set before or during extraction
 * should make set() return false, set no error text and leave the temp folder as it was. A full
 * run should bring Total and Done to the member's size, and swapTree should move a resolved tree
 * while each control stays with its own tree. Each test writes archives or books into a fresh
 * folder and resolves a tab-joined address through set(). It then compares the temp folder's file
 * listing from before and after.
 */
#include "containers/MuZip_7z.h"
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/MuWorkControl.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ArchiveFixtures;

// Joins the outer file and its nested members with tabs, as set() takes them; {zip, "docs/b.txt"}
// becomes zip, a tab, then "docs/b.txt".
QString chain(const QStringList &parts)
{
    return parts.join(u'\t');
}

// Sets the control's stop as soon as the work has reported its first bytes, from
// another thread, as the window does when Esc is pressed.
class StopOnFirstBytes {
public:
    // The thread spins until Done is above zero, so the stop lands only after some bytes were
    // written; m_over also ends the loop if the work finishes without reporting any bytes.
    explicit StopOnFirstBytes(TMuWorkControl &control)
        : m_thread([this, &control] {
              while (!m_over.load() && control.Done.load() == 0)
                  std::this_thread::yield();
              control.Cancel.store(true);
          })
    {
    }
    // Raises m_over before the join so the thread ends even when Done stayed zero; without it the
    // join would wait forever.
    ~StopOnFirstBytes()
    {
        m_over.store(true);
        m_thread.join();
    }

private:
    // Declared before m_thread so it exists before the thread starts reading it, since members are
    // built in declaration order.
    std::atomic<bool> m_over{false};
    std::thread m_thread;
};

class WorkControl : public ::testing::Test {
protected:
    void SetUp() override { folder = TestEnv::freshDir(QStringLiteral("work")); }

    QString file(const QString &name) const { return folder + u'/' + name; }

    // Listing the temp folder before and after a stopped resolve shows whether a half-written
    // extraction was left behind.
    static QStringList tempListing() { return filesUnder(TempFolder::path()); }

    // Resolves the address while another thread stops the work at its first bytes;
    // checks that the stop left nothing and no error behind.
    void expectStoppedMidway(const QStringList &address, int64_t declared)
    {
        const QStringList before = tempListing();
        TMuWorkControl control;
        TNodeMan tree;
        tree.setWorkControl(&control);
        // The stopper lives only in the inner scope, so its thread is joined before the results
        // are checked.
        bool resolved = true;
        {
            StopOnFirstBytes stopper(control);
            resolved = tree.set(nullptr, chain(address), -1);
        }
        EXPECT_FALSE(resolved);
        EXPECT_TRUE(control.Cancelled());
        // Done strictly between zero and the declared size shows the stop came midway, neither
        // before the start nor after the end.
        EXPECT_EQ(control.Total.load(), declared);
        EXPECT_GT(control.Done.load(), 0);
        EXPECT_LT(control.Done.load(), declared) << "the extraction ran to its end";
        EXPECT_EQ(tree.getLastError(), QString());
        EXPECT_EQ(tempListing(), before);

        // the stopped member is extracted again, whole
        tree.setWorkControl(nullptr);
        // Without a control the same address must resolve again and give a file of the full
        // declared size, so the stopped run left no partial member behind to be reused.
        ASSERT_TRUE(tree.set(nullptr, chain(address), -1));
        const QString temp = tree.getTempFile(nullptr);
        EXPECT_EQ(QFileInfo(temp).size(), declared);
        // Removes the whole extraction so it does not stay in the temp folder.
        QFile::remove(temp);
    }

    QString folder;
};

TEST_F(WorkControl, AStopEndsALargeZipMemberMidwayAndLeavesNothing)
{
    // 200 << 20 is 200 MiB of zeros, large enough that the stopper thread sees the first bytes
    // well before the end.
    constexpr int64_t kSize = int64_t{200} << 20;
    const QString zip = file(QStringLiteral("large.zip"));
    writeZerosZip(zip, "zeros.txt", kSize);
    expectStoppedMidway({zip, QStringLiteral("zeros.txt")}, kSize);
}

TEST_F(WorkControl, AStopEndsALarge7zMemberMidwayAndLeavesNothing)
{
    if (!have7zCommand())
        GTEST_SKIP() << "the 7z command is not installed";
    const TMuZip_7z probe; // the library is looked for when the first reader is made
    if (!TMuZip_7z::isLoadDll())
        GTEST_SKIP() << "the 7-Zip library is not installed";
    // 40 MiB here; -mx1 is 7-Zip's fastest compression level, which keeps writing the fixture
    // quick.
    constexpr int64_t kSize = int64_t{40} << 20;
    const QString archive = file(QStringLiteral("large.7z"));
    ASSERT_TRUE(
        write7z(archive, {{QStringLiteral("zeros.txt"), QByteArray(kSize, '\0')}}, {QStringLiteral("-mx1")}));
    expectStoppedMidway({archive, QStringLiteral("zeros.txt")}, kSize);
}

// A stop asked for before the work starts resolves nothing and takes nothing away.
TEST_F(WorkControl, AStopBeforeTheStartResolvesNothing)
{
    const QString zip = file(QStringLiteral("small.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "member a"), utf8(QStringLiteral("b.txt"), "member b")});
    TNodeMan tree;
    // Resolved without a control, so this first member has a temp file that the stopped resolve
    // below must leave untouched.
    ASSERT_TRUE(tree.set(nullptr, chain({zip, QStringLiteral("a.txt")}), -1));
    const QString first = tree.getTempFile(nullptr);
    const QStringList before = tempListing();

    TMuWorkControl control;
    // Cancel is raised before set() starts, so no bytes can be reported.
    control.Cancel = true;
    tree.setWorkControl(&control);
    EXPECT_FALSE(tree.set(nullptr, chain({zip, QStringLiteral("b.txt")}), -1));
    EXPECT_EQ(tree.getLastError(), QString());
    EXPECT_EQ(tempListing(), before);
    // The earlier member's temp file still holds its bytes, so the stopped resolve neither removed
    // nor overwrote it.
    EXPECT_EQ(TestEnv::readBytes(first), "member a");

    tree.setWorkControl(nullptr);
    ASSERT_TRUE(tree.set(nullptr, chain({zip, QStringLiteral("b.txt")}), -1));
    EXPECT_EQ(TestEnv::readBytes(tree.getTempFile(nullptr)), "member b");
}

TEST_F(WorkControl, AStoppedBookWritesNoChapter)
{
    const QString book = file(QStringLiteral("book.epub"));
    TestEnv::writeBytes(book, EpubFixtures::epub2Bytes());
    TMuWorkControl control;
    // Cancel stays raised for the whole test; detaching the control is the only thing that lets
    // the middle resolve run.
    control.Cancel = true;

    // stopped while the book is listed
    QStringList before = tempListing();
    TNodeMan tree;
    tree.setWorkControl(&control);
    // The tree has not listed the book yet, so here the stop falls on the listing.
    EXPECT_FALSE(tree.set(nullptr, chain({book, QStringLiteral("OEBPS/text/c2.xhtml")}), -1));
    EXPECT_EQ(tree.getLastError(), QString());
    EXPECT_EQ(tempListing(), before);

    // stopped while a chapter of a listed book is converted
    tree.setWorkControl(nullptr);
    // Resolving c1 without a control lists the book, so the next stopped resolve reaches only the
    // chapter conversion.
    ASSERT_TRUE(tree.set(nullptr, chain({book, QStringLiteral("OEBPS/text/c1.xhtml")}), -1));
    before = tempListing();
    tree.setWorkControl(&control);
    EXPECT_FALSE(tree.set(nullptr, chain({book, QStringLiteral("OEBPS/text/c3.xhtml")}), -1));
    EXPECT_EQ(tree.getLastError(), QString());
    EXPECT_EQ(tempListing(), before);
}

TEST_F(WorkControl, ProgressFollowsEachMember)
{
    const QString zip = file(QStringLiteral("progress.zip"));
    // 300000 bytes of 'a'; after a full run both counters should equal that uncompressed size.
    writeZip(zip, {utf8(QStringLiteral("a.txt"), QByteArray(300000, 'a'))});
    TMuWorkControl control;
    TNodeMan tree;
    tree.setWorkControl(&control);
    ASSERT_TRUE(tree.set(nullptr, chain({zip, QStringLiteral("a.txt")}), -1));
    EXPECT_EQ(control.Total.load(), 300000);
    EXPECT_EQ(control.Done.load(), 300000);
}

TEST_F(WorkControl, SwappedTreesChangeHandsWholeAndKeepTheirControls)
{
    const QString zip = file(QStringLiteral("swap.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a"), utf8(QStringLiteral("docs/b.txt"), "b"),
                   utf8(QStringLiteral("c.txt"), "c")});
    const QString address = chain({zip, QStringLiteral("docs/b.txt")});
    TMuWorkControl control;
    TNodeMan worker;
    worker.setWorkControl(&control);
    // A non-default limit on the worker shows whether the limit moves along with the tree.
    worker.setExtractLimit(1000);
    ASSERT_TRUE(worker.set(nullptr, address, -1));
    const QString name = worker.getFileName(nullptr);
    const QString temp = worker.getTempFile(nullptr);
    const int count = worker.count();
    const int pos = worker.getPos();

    TNodeMan view;
    // The view takes the worker's name, temp file, count, position and limit; the worker is left
    // empty, with no last node and the default limit.
    view.swapTree(worker);
    EXPECT_EQ(view.getFileName(nullptr), name);
    EXPECT_EQ(view.getTempFile(nullptr), temp);
    EXPECT_EQ(view.count(), count);
    EXPECT_EQ(view.getPos(), pos);
    EXPECT_EQ(view.getExtractLimit(), 1000);
    EXPECT_EQ(TestEnv::readBytes(view.getTempFile(nullptr)), "b");
    EXPECT_EQ(worker.getNodeLast(), nullptr);
    EXPECT_EQ(worker.getFileName(nullptr), QString());
    EXPECT_EQ(worker.count(), 0);
    EXPECT_EQ(worker.getExtractLimit(), TNode::kDefaultExtractLimit);

    // the view's tree does not answer to the worker's control
    control.Cancel = true;
    // Cancel is raised after the swap: the view has no control and still resolves, while the
    // worker keeps the control and refuses.
    EXPECT_TRUE(view.set(nullptr, chain({zip, QStringLiteral("c.txt")}), -1));
    EXPECT_EQ(TestEnv::readBytes(view.getTempFile(nullptr)), "c");
    EXPECT_FALSE(worker.set(nullptr, address, -1));
}

// Two trees resolving at once on two threads, books included: what they share is
// locked (run under the address sanitizer, a race shows as a crash or a mix-up).
TEST_F(WorkControl, TwoTreesResolveOnTwoThreadsAtOnce)
{
    const QByteArray book = EpubFixtures::epub2Bytes();
    QString archives[2];
    // The two archives differ only in their tag, so a mix-up between threads shows up as the other
    // thread's bytes.
    for (int k = 0; k < 2; ++k) {
        const QByteArray tag = k == 0 ? "first" : "second";
        archives[k] = file(QStringLiteral("archive%1.zip").arg(k));
        writeZip(archives[k],
                 {utf8(QStringLiteral("a.txt"), tag + " a"),
                  utf8(QStringLiteral("inner.zip"), zipBytes({utf8(QStringLiteral("x.txt"), tag + " x")})),
                  utf8(QStringLiteral("book.epub"), book)});
    }
    // Failures are counted in atomics and checked only after both threads have joined.
    std::atomic<int> wrong[2] = {0, 0};
    auto work = [&](int k) {
        const QByteArray tag = k == 0 ? "first" : "second";
        TNodeMan tree;
        TMuWorkControl control;
        tree.setWorkControl(&control);
        const std::pair<QStringList, QByteArray> cases[] = {
            {{archives[k], QStringLiteral("a.txt")}, tag + " a"},
            {{archives[k], QStringLiteral("inner.zip"), QStringLiteral("x.txt")}, tag + " x"},
        };
        // Each round resolves a plain member, a member of a nested zip and a book chapter in turn,
        // so every set() replaces a tree of a different depth.
        for (int round = 0; round < 10; ++round) {
            for (const auto &[address, expected] : cases) {
                if (!tree.set(nullptr, chain(address), -1) ||
                    TestEnv::readBytes(tree.getTempFile(nullptr)) != expected)
                    ++wrong[k];
            }
            if (!tree.set(
                    nullptr,
                    chain({archives[k], QStringLiteral("book.epub"), QStringLiteral("OEBPS/text/c2.xhtml")}),
                    -1) ||
                EpubFixtures::chapterFileText(tree.getTempFile(nullptr)) != QStringLiteral("chapter two"))
                ++wrong[k];
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0].load(), 0);
    EXPECT_EQ(wrong[1].load(), 0);
}

} // namespace
