// A copy into a file with another hard link, while another program works on the file:
// whatever that program does, the copy never writes where the name no longer leads, never
// waits on what stands at the name, and when the file changed under it the copy stops and
// both whole texts stay beside the file for the reader.
#include "platform/CutShortNotes.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/FileBirth.h"
#include "tests/support/RunLock.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using SafeFile::TCopyStep;
using SafeFile::TWriteFailure;

// A copy goes into the file in blocks of this many bytes.
constexpr qsizetype kBlock = 4 * 1024 * 1024;

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// size bytes of numbered lines of word, so that a block out of place shows.
QByteArray textOf(const char *word, qsizetype size)
{
    QByteArray text;
    text.reserve(size + 32);
    for (int line = 0; text.size() < size; ++line)
        text += word + QByteArray::number(line).rightJustified(8, '0') + '\n';
    text.truncate(size);
    return text;
}

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

void linkTo(const QString &path, const QString &link)
{
    ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(link).constData()), 0);
}

// Commits on a thread of its own and waits for the end, a minute at most: a commit that
// opens a pipe at the file's name waits for a reader for ever. Past the minute the test
// fails, and opening the name for reading frees such a wait so that it can end.
bool commitWithin(SafeFile::Writer &writer, const QString &path)
{
    std::future<bool> done = std::async(std::launch::async, [&writer] { return writer.commit(); });
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
        return done.get();
    ADD_FAILURE() << "the commit waits on what stands at the file's name";
    const int reader = ::open(bytesOf(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool committed = done.get();
    if (reader >= 0)
        ::close(reader);
    return committed;
}

// What another program does to the file at its first block, and what that leaves.
struct TInterference {
    const char *what;
    std::function<void(const QString &path, const QString &other)> act;
    // The file's bytes afterwards, given what the first block left (torn) and the new text.
    std::function<QByteArray(const QByteArray &torn, const QByteArray &fresh)> fileAfter;
    bool replaced; // the name leads to the other file now
};

const QByteArray kAppended = "a line another program appended\n";
const QByteArray kChanged = "CHANGED";
constexpr qsizetype kChangedAt = 10;
const QByteArray kOtherText = "another file, which no copy may touch\n";

std::vector<TInterference> interferences()
{
    return {
        {"empties it",
         [](const QString &path, const QString &) { ASSERT_EQ(::truncate(bytesOf(path).constData(), 0), 0); },
         [](const QByteArray &, const QByteArray &) { return QByteArray(); }, false},
        {"appends a line",
         [](const QString &path, const QString &) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(kAppended), kAppended.size());
         },
         [](const QByteArray &torn, const QByteArray &) { return torn + kAppended; }, false},
        {"renames another file over the name",
         [](const QString &path, const QString &other) {
             ASSERT_EQ(::rename(bytesOf(other).constData(), bytesOf(path).constData()), 0);
         },
         [](const QByteArray &torn, const QByteArray &) { return torn; }, true},
        {"puts a symbolic link to another file at the name",
         [](const QString &path, const QString &other) {
             ASSERT_EQ(::unlink(bytesOf(path).constData()), 0);
             ASSERT_EQ(::symlink(bytesOf(other).constData(), bytesOf(path).constData()), 0);
         },
         [](const QByteArray &torn, const QByteArray &) { return torn; }, true},
        // The same size: only reading the file back tells.
        {"changes a few bytes the copy wrote",
         [](const QString &path, const QString &) {
             const int fd = ::open(bytesOf(path).constData(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::pwrite(fd, kChanged.constData(), size_t(kChanged.size()), kChangedAt),
                       ssize_t(kChanged.size()));
             ::close(fd);
         },
         [](const QByteArray &, const QByteArray &fresh) {
             return QByteArray(fresh).replace(kChangedAt, kChanged.size(), kChanged);
         },
         false},
    };
}

// Saves fresh over old in a file with a second hard link while another program does what c
// does at the first block of the copy into the file, and checks what is left.
void saveWhileAnotherProgramWorks(const TInterference &c, const QByteArray &old, const QByteArray &fresh)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("watched"));
    const QString path = dir + "/doc.txt";
    const QString link = dir + "/link.txt";
    const QString other = TestEnv::freshDir(QStringLiteral("other")) + "/other.txt";
    TestEnv::writeBytes(path, old);
    TestEnv::writeBytes(other, kOtherText);
    linkTo(path, link);
    const qsizetype firstBlock = std::min(kBlock, fresh.size());
    const QByteArray torn = fresh.left(firstBlock) + old.mid(firstBlock);

    QString keptOld;
    QString keptNew;
    {
        int blocks = 0;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at == TCopyStep::Copying && blocks++ == 0)
                                        c.act(path, other);
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(fresh));
        EXPECT_FALSE(writer.commit());
        EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
        EXPECT_FALSE(writer.targetChanged());
        keptOld = QFile::decodeName(writer.keptOldText());
        keptNew = QFile::decodeName(writer.keptNewText());
    }
    ASSERT_FALSE(keptOld.isEmpty());
    ASSERT_FALSE(keptNew.isEmpty());
    EXPECT_EQ(QFileInfo(keptOld).dir(), QDir(dir));
    EXPECT_EQ(QFileInfo(keptNew).dir(), QDir(dir));
    EXPECT_TRUE(TestEnv::readBytes(keptOld) == old) << "the whole old text";
    EXPECT_TRUE(TestEnv::readBytes(keptNew) == fresh) << "the whole new text";

    // What the other program did stays; the other file is as it was.
    const QByteArray file = c.fileAfter(torn, fresh);
    EXPECT_TRUE(TestEnv::readBytes(link) == file) << "the file, by its other link";
    EXPECT_TRUE(TestEnv::readBytes(path) == (c.replaced ? kOtherText : file)) << "what the name leads to";
    QStringList expected{"doc.txt", "link.txt", QFileInfo(keptOld).fileName(), QFileInfo(keptNew).fileName()};
    expected.sort();
    EXPECT_EQ(entries(dir), expected);

    // The open of the file finds them, by its other link and by the name they were made
    // for while that still leads to the file; another file put at the name has none.
    const SafeFile::TCutShortCopies byLink = SafeFile::cutShortCopiesBeside(link);
    EXPECT_EQ(byLink.oldText, QStringList{QFileInfo(keptOld).fileName()});
    EXPECT_EQ(byLink.newText, QStringList{QFileInfo(keptNew).fileName()});
    const SafeFile::TCutShortCopies byName = SafeFile::cutShortCopiesBeside(path);
    if (c.replaced) {
        EXPECT_FALSE(byName.any());
    } else {
        EXPECT_EQ(byName.oldText, byLink.oldText);
        EXPECT_EQ(byName.newText, byLink.newText);
    }
}

TEST(SafeFileCopyWatch, AFileChangedDuringTheCopyKeepsBothWholeTextsBesideIt)
{
    const struct {
        const char *what;
        QByteArray old;
        QByteArray fresh;
    } sizes[] = {
        // More than one block, the new text longer: the file is looked at with more to come.
        {"more than one block", textOf("old ", 5 * 1024 * 1024 + 321),
         textOf("new ", 5 * 1024 * 1024 + 4000)},
        // One block, the new text shorter: the file is cut after the block.
        {"one block", textOf("old ", 2000), textOf("new ", 1300)},
    };
    for (const auto &size : sizes) {
        for (const TInterference &c : interferences()) {
            SCOPED_TRACE(std::string(size.what) + ", another program " + c.what);
            saveWhileAnotherProgramWorks(c, size.old, size.fresh);
        }
    }
}

// A pipe or a folder put at the name just before the copy into the file: the commit
// fails at once, writes nothing anywhere and leaves nothing beside the file.
TEST(SafeFileCopyWatch, NoCopyGoesIntoWhatIsNoFile)
{
    const struct {
        const char *what;
        std::function<bool(const QByteArray &)> make;
    } cases[] = {
        {"a pipe", [](const QByteArray &name) { return ::mkfifo(name.constData(), 0600) == 0; }},
        {"a folder", [](const QByteArray &name) { return ::mkdir(name.constData(), 0700) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("nofile"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "old text\n");
        linkTo(path, dir + "/link.txt");
        bool made = false;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at != TCopyStep::BeforeBackup)
                                        return;
                                    made = ::rename(bytesOf(path).constData(),
                                                    bytesOf(dir + "/moved.txt").constData()) == 0 &&
                                           c.make(bytesOf(path));
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("new text\n"));
        EXPECT_FALSE(commitWithin(writer, path));
        ASSERT_TRUE(made);
        EXPECT_EQ(writer.failure(), TWriteFailure::NotAFile);
        EXPECT_FALSE(writer.targetChanged());
        EXPECT_TRUE(writer.keptOldText().isEmpty());
        EXPECT_EQ(TestEnv::readBytes(dir + "/moved.txt"), "old text\n");
        EXPECT_EQ(TestEnv::readBytes(dir + "/link.txt"), "old text\n");
        EXPECT_EQ(entries(dir), (QStringList{"doc.txt", "link.txt", "moved.txt"}));
    }
}

// The file's name gone, or a pipe there, once the old text is copied: the new text is not
// copied into the file reachable by its other link alone, and waits whole for a name.
TEST(SafeFileCopyWatch, ANameThatLeftTheFileAtTheLastLookKeepsTheNewTextAside)
{
    const struct {
        const char *what;
        bool pipe;
    } cases[] = {
        {"the name removed", false},
        {"a pipe at the name", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("left"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "old text\n");
        linkTo(path, dir + "/link.txt");
        bool done = false;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at != TCopyStep::AfterBackup)
                                        return;
                                    done = ::unlink(bytesOf(path).constData()) == 0 &&
                                           (!c.pipe || ::mkfifo(bytesOf(path).constData(), 0600) == 0);
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("new text\n"));
        EXPECT_FALSE(commitWithin(writer, path));
        ASSERT_TRUE(done);
        EXPECT_TRUE(writer.targetChanged());
        EXPECT_EQ(TestEnv::readBytes(dir + "/link.txt"), "old text\n");
        EXPECT_TRUE(writer.keepAs(bytesOf(dir + "/kept.txt")));
        EXPECT_EQ(TestEnv::readBytes(dir + "/kept.txt"), "new text\n");
        QStringList expected{"kept.txt", "link.txt"};
        if (c.pipe)
            expected.prepend("doc.txt");
        EXPECT_EQ(entries(dir), expected) << "no copy is left";
    }
}

// A fresh folder on another file system than folder: a private tmpfs where this process
// may mount one, else one in /dev/shm; empty when neither is.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const QString &folder)
    {
        struct stat here {};
        if (::stat(bytesOf(folder).constData(), &here) != 0)
            return;
        const auto elsewhere = [&](const QString &there) {
            struct stat st {};
            return ::stat(bytesOf(there).constData(), &st) == 0 && st.st_dev != here.st_dev;
        };
        m_mount.emplace(TestEnv::freshDir(QStringLiteral("mount")));
        if (m_mount->mounted() && elsewhere(m_mount->folder())) {
            m_folder = m_mount->folder();
            return;
        }
        m_mount.reset();
        QByteArray shm = "/dev/shm/marlune-test-XXXXXX";
        if (::mkdtemp(shm.data())) {
            m_made = QFile::decodeName(shm);
            if (elsewhere(m_made))
                m_folder = m_made;
        }
    }
    ~OtherFileSystem()
    {
        if (!m_made.isEmpty())
            QDir(m_made).removeRecursively();
    }
    OtherFileSystem(const OtherFileSystem &) = delete;
    OtherFileSystem &operator=(const OtherFileSystem &) = delete;

    const QString &folder() const { return m_folder; }

private:
    std::optional<ScratchMount> m_mount;
    QString m_made;
    QString m_folder;
};

// Copies are made beside their file, so a copy keyed with the file's device and inode that
// sits on another device was made for a file of that other disk: the open of the file does
// not name it, and a save of the file neither removes it nor drops the note that leads to
// it. The same copy on the file's own device, in the folder the note names, is the file's
// own.
TEST(SafeFileCopyWatch, ACopyOnAnotherDeviceIsNotTheFilesOwn)
{
    const QString endedRun = QStringLiteral("endedrun");
    const TestEnv::RunLock ended(endedRun, false);
    ASSERT_TRUE(ended.ready());
    const OtherFileSystem otherDevice(TestEnv::root());
    if (otherDevice.folder().isEmpty())
        GTEST_SKIP() << "no second file system here (no right to mount, no /dev/shm)";
    const struct {
        const char *what;
        QString copies;
        bool own;
    } cases[] = {
        {"on another device", otherDevice.folder() + "/copies", false},
        {"on the file's device", TestEnv::freshDir(QStringLiteral("copies")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(c.copies));
        const QString path = TestEnv::freshDir(QStringLiteral("file")) + "/doc.txt";
        TestEnv::writeBytes(path, "the file\n");
        ASSERT_TRUE(TestEnv::waitUntilBornAfter(path)) << "the file system keeps when files were made";
        struct stat st {};
        ASSERT_EQ(::stat(bytesOf(path).constData(), &st), 0);
        // Found in another folder by the file's key, the copy's own name hash does not count.
        const QString copy = QStringLiteral(".doc.txt.marlune-old-%1-r1-%2_1")
                                 .arg(endedRun, QString::fromLatin1(TestEnv::fileKey(path)));
        TestEnv::writeBytes(c.copies + '/' + copy, "an old text\n");
        const QByteArray note = CutShortNotes::add(st.st_dev, st.st_ino, bytesOf(c.copies));
        ASSERT_FALSE(note.isEmpty());

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
        EXPECT_EQ(found.any(), c.own);
        if (c.own) {
            EXPECT_EQ(found.oldText, QStringList{copy});
            EXPECT_EQ(QFileInfo(found.folder), QFileInfo(c.copies));
            EXPECT_FALSE(found.mayBelong);
        }
        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(QFile::exists(c.copies + '/' + copy), !c.own);
        EXPECT_EQ(QFile::exists(QFile::decodeName(note)), !c.own);
        CutShortNotes::drop(note);
    }
}

} // namespace

namespace {

// Another program appends to the file just before the copy writes the first block that
// reaches past the file's old end: the new bytes go after the appended line, never over
// it, so the copy sees a size it did not make and stops, and the line stays in the file.
TEST(SafeFileCopyWatch, AnAppendJustBeforeTheCopyPassesTheOldEndIsNeverWrittenOver)
{
    const struct {
        const char *what;
        QByteArray old;
        QByteArray fresh;
    } sizes[] = {
        {"the first block passes the old end", textOf("old ", 2000), textOf("new ", 5 * 1024 * 1024)},
        {"the second block passes it", textOf("old ", 5 * 1024 * 1024 + 321), textOf("new ", 9 * 1024 * 1024)},
    };
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("append"));
        const QString path = dir + "/doc.txt";
        const QString link = dir + "/link.txt";
        TestEnv::writeBytes(path, size.old);
        linkTo(path, link);
        const qsizetype passing = size.old.size() / kBlock;
        qsizetype blocks = 0;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at != TCopyStep::NextBlock || blocks++ != passing)
                                        return;
                                    QFile file(path);
                                    ASSERT_TRUE(file.open(QIODevice::Append));
                                    ASSERT_EQ(file.write(kAppended), kAppended.size());
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(size.fresh));
        EXPECT_FALSE(writer.commit());
        EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
        // What the copy had written within the old text, the line, then the rest of the
        // block after it.
        const qsizetype blockEnd = std::min((passing + 1) * kBlock, size.fresh.size());
        const QByteArray expected = size.fresh.left(size.old.size()) + kAppended +
                                    size.fresh.mid(size.old.size(), blockEnd - size.old.size());
        EXPECT_TRUE(TestEnv::readBytes(link) == expected) << "the appended line is in the file, in its place";
        EXPECT_TRUE(TestEnv::readBytes(QFile::decodeName(writer.keptOldText())) == size.old);
        EXPECT_TRUE(TestEnv::readBytes(QFile::decodeName(writer.keptNewText())) == size.fresh);
    }
}

// Stops a copy into path (which has another hard link) by an append at its first block;
// the two copies it keeps.
QStringList stoppedCopy(const QString &path)
{
    int blocks = 0;
    SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                if (at == TCopyStep::Copying && blocks++ == 0) {
                                    QFile file(path);
                                    EXPECT_TRUE(file.open(QIODevice::Append));
                                    file.write(kAppended);
                                }
                            }});
    EXPECT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("the new text\n"));
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
    return {QFile::decodeName(writer.keptOldText()), QFile::decodeName(writer.keptNewText())};
}

// A copy stopped by another program's change has ended when its writer returns, whatever
// becomes of the run that made it: the open of the file names its copies as those of a
// save that did not end, and the next save of the file removes them. Only a copy whose
// save still runs, holding its lock, stays.
TEST(SafeFileCopyWatch, TheCopiesOfAStoppedCopyGoWithTheNextSaveWhateverBecameOfItsRun)
{
    const struct {
        const char *what;
        // The run the copies are of: its lock file, held or not, or none.
        std::optional<bool> runLive;
        bool saveRuns;
    } cases[] = {
        {"its run ended and its lock file went", std::nullopt, false},
        {"its run still runs", true, false},
        {"its run was killed, its lock file left", false, false},
        {"its save still runs", true, true},
    };
    const QByteArray ownRun = TempFolder::instanceId().toLatin1();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("ended"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the old text\n");
        linkTo(path, dir + "/link.txt");
        const QStringList kept = stoppedCopy(path);
        ASSERT_EQ(kept.size(), 2);
        // The copies as another run made them.
        const QString otherRun = QStringLiteral("otherrun");
        std::optional<TestEnv::RunLock> run;
        if (c.runLive) {
            run.emplace(otherRun, *c.runLive);
            ASSERT_TRUE(run->ready());
        }
        QStringList copies;
        std::vector<int> locks;
        for (const QString &copy : kept) {
            QString moved = copy;
            moved.replace("-" + QString::fromLatin1(ownRun) + "-", "-" + otherRun + "-");
            ASSERT_NE(moved, copy);
            ASSERT_EQ(::rename(bytesOf(copy).constData(), bytesOf(moved).constData()), 0);
            copies << moved;
            if (c.saveRuns) {
                locks.push_back(::open(bytesOf(moved).constData(), O_RDONLY | O_CLOEXEC));
                ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
            }
        }

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
        EXPECT_TRUE(found.any());
        EXPECT_EQ(found.saveLeavesSome, c.saveRuns);
        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(TestEnv::readBytes(dir + "/link.txt"), "saved\n");
        for (const QString &copy : copies)
            EXPECT_EQ(QFile::exists(copy), c.saveRuns) << copy.toStdString();
        for (const int lock : locks)
            ::close(lock);
    }
}

// The file's name removed, or another file put at it, while the text is copied in: the
// copies are the file's, reachable now by its other link alone, and a save that makes a
// new file at the name, or writes over the other file there, leaves them. The file's own
// next save, by its other link, removes them.
TEST(SafeFileCopyWatch, CopiesStayWithTheirFileWhenAnotherTakesItsName)
{
    const struct {
        const char *what;
        bool renameOver;
    } cases[] = {
        {"the name removed", false},
        {"another file renamed over the name", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("leftname"));
        const QString path = dir + "/doc.txt";
        const QString link = TestEnv::freshDir(QStringLiteral("e")) + "/link.txt";
        const QString other = dir + "/other.txt";
        TestEnv::writeBytes(path, "the old text\n");
        TestEnv::writeBytes(other, kOtherText);
        linkTo(path, link);
        QStringList kept;
        {
            int blocks = 0;
            SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                        if (at != TCopyStep::Copying || blocks++ != 0)
                                            return;
                                        const int done = c.renameOver
                                                             ? ::rename(bytesOf(other).constData(), bytesOf(path).constData())
                                                             : ::unlink(bytesOf(path).constData());
                                        ASSERT_EQ(done, 0);
                                    }});
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.write("the new text, longer than the old\n"));
            EXPECT_FALSE(writer.commit());
            EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
            kept = {QFile::decodeName(writer.keptOldText()), QFile::decodeName(writer.keptNewText())};
        }
        ASSERT_TRUE(SafeFile::writeWhole(path, "a file of the name's own\n"));
        for (const QString &copy : kept)
            EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
        EXPECT_FALSE(SafeFile::cutShortCopiesBeside(path).any()) << "another file's copies";
        const SafeFile::TCutShortCopies byLink = SafeFile::cutShortCopiesBeside(link);
        EXPECT_EQ(byLink.oldText, QStringList{QFileInfo(kept[0]).fileName()});
        EXPECT_FALSE(byLink.mayBelong);
        EXPECT_FALSE(byLink.saveLeavesSome);

        ASSERT_TRUE(SafeFile::writeWhole(link, "the file whole again\n"));
        for (const QString &copy : kept)
            EXPECT_FALSE(QFile::exists(copy)) << copy.toStdString();
        EXPECT_EQ(TestEnv::readBytes(path), "a file of the name's own\n");
    }
}

// Anything but a regular file at the name when the new text is about to take its place is
// a change the caller asked to keep (the text waits for keepAs), on the rename road as on
// the copy into a file; one standing there when the write begins is no file to write.
TEST(SafeFileCopyWatch, WhatIsNoFileAtTheLastLookIsAChange)
{
    const struct {
        const char *what;
        std::function<bool(const QByteArray &)> make;
    } cases[] = {
        {"a pipe", [](const QByteArray &name) { return ::mkfifo(name.constData(), 0600) == 0; }},
        {"a link to itself", [](const QByteArray &name) { return ::symlink(name.constData(), name.constData()) == 0; }},
    };
    for (const auto &c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (linked ? ", a hard-linked file" : ", a file of one link"));
            const QString dir = TestEnv::freshDir(QStringLiteral("lastlook"));
            const QString path = dir + "/doc.txt";
            TestEnv::writeBytes(path, "old text\n");
            if (linked)
                linkTo(path, dir + "/link.txt");
            bool made = false;
            SafeFile::Writer writer(path, {.targetUnchanged = [&] {
                                        made = ::unlink(bytesOf(path).constData()) == 0 && c.make(bytesOf(path));
                                        return true;
                                    }});
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.write("new text\n"));
            EXPECT_FALSE(commitWithin(writer, path));
            ASSERT_TRUE(made);
            EXPECT_TRUE(writer.targetChanged());
            EXPECT_TRUE(writer.keepAs(bytesOf(dir + "/kept.txt")));
            EXPECT_EQ(TestEnv::readBytes(dir + "/kept.txt"), "new text\n");
            struct stat st {};
            ASSERT_EQ(::lstat(bytesOf(path).constData(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode)) << "what stood at the name stays";

            // A write that begins with a pipe at the name says so at once.
            if (S_ISFIFO(st.st_mode)) {
                SafeFile::Writer next(path);
                EXPECT_FALSE(next.open());
                EXPECT_EQ(next.failure(), TWriteFailure::NotAFile);
            }
        }
    }
}

} // namespace
