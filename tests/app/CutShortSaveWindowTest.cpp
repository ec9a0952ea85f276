// A save into a file with a second hard link, killed part way through its copy into the
// file: the next start leaves the two whole texts beside the torn file, and opening the
// file in the real window says so and names them.
#include "app/LoadNotices.h"
#include "app/StatusBar.h"
#include "platform/CutShortNotes.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/FileBirth.h"
#include "tests/support/RunLock.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnv.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kTargetVariable[] = "MARLUNE_CUT_SHORT_WINDOW_TARGET";
constexpr char kTempVariable[] = "MARLUNE_CUT_SHORT_WINDOW_TMPDIR";
constexpr char kStateVariable[] = "MARLUNE_CUT_SHORT_WINDOW_STATE";

QByteArray oldText()
{
    return AppTest::numberedLines(400);
}

QByteArray newText()
{
    return QByteArray("the re-flowed text\n").repeated(50);
}

// Saves the new text into the file and is killed once the first block of it is in.
TEST(CutShortSaveChild, IsKilledPartWayThroughTheCopy)
{
    if (qEnvironmentVariableIsEmpty(kTargetVariable))
        GTEST_SKIP() << "runs only as the child of CutShortSaveWindowTest";
    qputenv("TMPDIR", qgetenv(kTempVariable));
    qputenv("XDG_STATE_HOME", qgetenv(kStateVariable));
    SafeFile::Writer writer(qEnvironmentVariable(kTargetVariable), {.onCopyStep = [](SafeFile::TCopyStep at) {
                                                                        if (at == SafeFile::TCopyStep::Copying)
                                                                            ::raise(SIGKILL);
                                                                    }});
    ASSERT_TRUE(writer.open() && writer.write(newText()));
    writer.commit();
    FAIL() << "the save ended without being killed";
}

// Saves into path in a child process that is killed part way through its copy into
// the file, then does what the next start does. The child runs in this process's
// temporary folder or the one given, where this process does not see its run's lock.
void tearByAKilledSave(const QString &path, const QString &tempFolder = qEnvironmentVariable("TMPDIR"))
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTargetVariable), path);
    environment.insert(QString::fromLatin1(kTempVariable), tempFolder);
    environment.insert(QString::fromLatin1(kStateVariable), qEnvironmentVariable("XDG_STATE_HOME"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CutShortSaveChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
}

class CutShortSaveWindowTest : public SaveTest::SaveWindowTest {
protected:
    // The message panel's text while the window shows the panel (noticeOnScreen), else empty.
    QString notice() const
    {
        // The whole text, as the panel holds it before its label breaks long names.
        return AppTest::noticeOnScreen(*window).isEmpty() ? QString() : window->StatusBar->MessageText();
    }
};

TEST_F(CutShortSaveWindowTest, AnOpenSaysWhereTheWholeTextsOfACutShortSaveAre)
{
    const QString path = file(QStringLiteral("doc.txt"), oldText());
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/link.txt").constData()), 0);
    tearByAKilledSave(path);

    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
    ASSERT_EQ(copies.oldText.size(), 1);
    ASSERT_EQ(copies.newText.size(), 1);
    const QString oldCopy = dir + '/' + copies.oldText.first();
    const QString newCopy = dir + '/' + copies.newText.first();
    ASSERT_EQ(TestEnv::readBytes(oldCopy), oldText());
    ASSERT_EQ(TestEnv::readBytes(newCopy), newText());
    ASSERT_NE(TestEnv::readBytes(path), oldText());
    ASSERT_NE(TestEnv::readBytes(path), newText());

    // The reader may have removed either copy by the time of the open.
    const QString aside = dir + "/aside";
    const struct {
        const char *what;
        const char *language;
        bool oldThere;
        bool newThere;
    } cases[] = {
        {"both copies", "Korean", true, true},
        {"both copies, in English", "English", true, true},
        {"the old text only", "English", true, false},
        {"the new text only", "English", false, true},
        {"neither", "English", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::rename(aside + "-old", oldCopy);
        QFile::rename(aside + "-new", newCopy);
        if (!c.oldThere) {
            ASSERT_TRUE(QFile::rename(oldCopy, aside + "-old"));
        }
        if (!c.newThere) {
            ASSERT_TRUE(QFile::rename(newCopy, aside + "-new"));
        }
        TMarlune &w = showWindowIn(QLatin1String(c.language));
        ASSERT_TRUE(openAndWait(w, path));
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(currentText().toUtf8(), TestEnv::readBytes(path));
        const QString told = notice();
        if (!c.oldThere && !c.newThere) {
            EXPECT_EQ(told, QString());
            continue;
        }
        SafeFile::TCutShortCopies expected;
        if (c.oldThere)
            expected.oldText = copies.oldText;
        if (c.newThere)
            expected.newText = copies.newText;
        EXPECT_EQ(told, LoadNotice_CutShort(QStringLiteral("doc.txt"), expected));
        EXPECT_TRUE(told.contains(QStringLiteral("\"doc.txt\""))) << told.toStdString();
        EXPECT_EQ(told.contains(copies.oldText.first()), c.oldThere) << told.toStdString();
        EXPECT_EQ(told.contains(copies.newText.first()), c.newThere) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("the whole text it had before")),
                  c.oldThere && QLatin1String(c.language) == QLatin1String("English"))
            << told.toStdString();
    }
}

// The torn file opened by a hard link in another folder names the copies and their
// folder; a save through that link that ends removes them.
TEST_F(CutShortSaveWindowTest, AnOpenByAHardLinkInAnotherFolderSaysWhereTheCopiesAre)
{
    const QString path = file(QStringLiteral("doc.txt"), oldText());
    const QString other = dir + "/other";
    ASSERT_TRUE(QDir().mkdir(other));
    const QString link = other + "/link.txt";
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    tearByAKilledSave(path);
    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(link);
    ASSERT_EQ(copies.oldText.size(), 1);
    ASSERT_EQ(copies.newText.size(), 1);

    TMarlune &w = showWindowIn(QStringLiteral("English"));
    const auto scoped = enterToAll();
    ASSERT_TRUE(openAndWait(w, link));
    const QString told = notice();
    EXPECT_EQ(told, LoadNotice_CutShort(QStringLiteral("link.txt"), copies));
    EXPECT_TRUE(told.contains(copies.folder)) << told.toStdString();
    EXPECT_TRUE(told.contains(copies.oldText.first())) << told.toStdString();

    ASSERT_TRUE(reflow());
    ctrlS();
    EXPECT_FALSE(view().GetModified());
    EXPECT_FALSE(QFile::exists(dir + '/' + copies.oldText.first()));
    EXPECT_FALSE(QFile::exists(dir + '/' + copies.newText.first()));
    w.HideMessagePanel();
    ASSERT_TRUE(openAndWait(w, link));
    EXPECT_EQ(notice(), QString());
}

// A save through the file's name in one folder, stopped part way because another program
// removed that name while the text was copied in: the file lives on by one link only, in
// another folder. Opened by it, the notice names the folder and the copies kept there,
// and never speaks of another hard link the file no longer has; nor does it where the
// disk keeps no birth times, and the copies can only be told to may belong to the file.
TEST_F(CutShortSaveWindowTest, TheFileOpenedByItsLastNameAfterTheSavedNameWentIsToldTruly)
{
    const struct {
        const char *language;
        const char *hardLink; // how the language calls one
        bool noBirthTimes;
    } cases[] = {
        {"English", "hard link", false},
        {"Korean", "하드 링크", false},
        {"English", "hard link", true},
        {"Korean", "하드 링크", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.noBirthTimes ? ", no birth times" : ""));
        std::optional<ScratchMount> scratch;
        const QString folder = TestEnv::freshDir(QStringLiteral("leftname"));
        if (c.noBirthTimes) {
            scratch.emplace(folder, "ramfs");
            if (!scratch->mounted()) {
                std::cout << "(not run: no birth times, as mounting a file system needs the right to)\n";
                continue;
            }
        }
        const QString path = folder + "/doc.txt";
        const QString link = folder + "/other/link.txt";
        TestEnv::writeBytes(path, oldText());
        ASSERT_TRUE(QDir().mkpath(folder + "/other"));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        TMarlune &w = showWindowIn(QLatin1String(c.language));
        const auto scoped = enterToAll();
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        bool removed = false;
        {
            const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
                if (at == SafeFile::TCopyStep::Copying && !std::exchange(removed, true)) {
                    ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
                }
            });
            ctrlS();
        }
        ASSERT_TRUE(removed) << "the text was being copied into the file";
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(link).constData(), &st), 0);
        ASSERT_EQ(st.st_nlink, 1U);
        const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(link);
        ASSERT_EQ(copies.oldText.size(), 1);
        ASSERT_EQ(copies.newText.size(), 1);
        ASSERT_FALSE(copies.folder.isEmpty());
        if (c.noBirthTimes) {
            ASSERT_TRUE(copies.mayBelong);
        }

        view().SetModified(false);
        w.HideMessagePanel();
        ASSERT_TRUE(openAndWait(w, link));
        const QString told = notice();
        EXPECT_EQ(told, LoadNotice_CutShort(QStringLiteral("link.txt"), copies));
        EXPECT_TRUE(told.contains(copies.folder)) << told.toStdString();
        EXPECT_TRUE(told.contains(copies.oldText.first())) << told.toStdString();
        EXPECT_TRUE(told.contains(copies.newText.first())) << told.toStdString();
        EXPECT_FALSE(told.contains(QString::fromUtf8(c.hardLink))) << told.toStdString();
        window.reset();
    }
}

// What the notice says stays true: the torn file opened by its other hard link says so
// too; a save of it that ends removes the copies, and no later open names them; a
// folder full of copies gives a notice that names a few.
TEST_F(CutShortSaveWindowTest, TheNoticeOfACutShortSaveStaysTrue)
{
    const QString path = file(QStringLiteral("doc.txt"), oldText());
    const QString link = dir + "/link.txt";
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    tearByAKilledSave(path);
    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
    ASSERT_TRUE(copies.any());

    TMarlune &w = showWindowIn(QStringLiteral("English"));
    const auto scoped = enterToAll();
    ASSERT_TRUE(openAndWait(w, link));
    EXPECT_EQ(notice(), LoadNotice_CutShort(QStringLiteral("link.txt"), copies)) << "by its other link";

    // Re-flowed and saved through the window: the file is whole again.
    ASSERT_TRUE(reflow());
    ctrlS();
    EXPECT_FALSE(view().GetModified());
    EXPECT_EQ(TestEnv::readBytes(path).size(), QFileInfo(link).size());
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(path).any());
    EXPECT_FALSE(QFile::exists(dir + '/' + copies.oldText.first()));
    EXPECT_FALSE(QFile::exists(dir + '/' + copies.newText.first()));
    for (const QString &name : {path, link}) {
        w.HideMessagePanel();
        ASSERT_TRUE(openAndWait(w, name));
        EXPECT_EQ(notice(), QString()) << name.toStdString();
    }

    // Two thousand copies an earlier build left beside a file.
    const QString crowded = file(QStringLiteral("crowded.txt"), "text\n");
    for (int i = 0; i < 2000; ++i)
        TestEnv::writeBytes(
            dir + QStringLiteral("/.crowded.txt.marlune-new-abc-%1").arg(i, 4, 10, QLatin1Char('0')), "x");
    w.HideMessagePanel();
    ASSERT_TRUE(openAndWait(w, crowded));
    const QString told = notice();
    EXPECT_LT(told.size(), 600) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral(".crowded.txt.marlune-new-abc-0000"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("1997 more"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral(".crowded.txt.marlune-new-abc-0003"))) << told.toStdString();
}

// A file torn by a save through its other hard link, both its names removed since, and a
// new file that got its inode number (as ext4 gives a freed number out again at once):
// opened, it is told of nothing, and Ctrl+S leaves the other file's whole texts. Where the
// number does not come back soon, the copies are given the new file's number.
TEST_F(CutShortSaveWindowTest, AFileOnAFreedInodeNumberIsNotToldOfAnotherFilesCopiesNorRemovesThem)
{
    const QString path = file(QStringLiteral("x.txt"), oldText());
    const QString link = dir + "/link.txt";
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const QByteArray key = TestEnv::fileKey(path);
    tearByAKilledSave(path);
    const SafeFile::TCutShortCopies torn = SafeFile::cutShortCopiesBeside(path);
    ASSERT_TRUE(torn.any());
    QStringList copies = torn.oldText + torn.newText;
    ASSERT_TRUE(TestEnv::waitUntilBornAfter(dir + '/' + copies.first()));
    ASSERT_TRUE(QFile::remove(path) && QFile::remove(link));
    QString reused = TestEnv::makeFileOnKey(dir, key, QStringLiteral("y.txt"));
    if (reused.isEmpty()) {
        reused = file(QStringLiteral("y.txt"), "made\n");
        for (QString &copy : copies) {
            const QString renamed = QString(copy).replace(QString::fromLatin1(key),
                                                          QString::fromLatin1(TestEnv::fileKey(reused)));
            ASSERT_TRUE(QFile::rename(dir + '/' + copy, dir + '/' + renamed));
            copy = renamed;
        }
    }

    TMarlune &w = showWindowIn(QStringLiteral("English"));
    const auto scoped = enterToAll();
    ASSERT_TRUE(openAndWait(w, reused));
    EXPECT_EQ(notice(), QString());
    ASSERT_TRUE(reflow());
    ctrlS();
    EXPECT_FALSE(view().GetModified());
    for (const QString &copy : copies)
        EXPECT_TRUE(QFile::exists(dir + '/' + copy)) << copy.toStdString();
}

// Copies that a save leaves are named so, and the notice stays true after Ctrl+S: those
// whose lock is held are of a save still running (in another Marlune, here the test
// holds them); those found by the file's number alone on a file system that does not
// keep when files were made may be another file's.
TEST_F(CutShortSaveWindowTest, TheNoticeSaysWhichCopiesASaveLeavesAndTheSaveLeavesThem)
{
    const TestEnv::RunLock ended(QStringLiteral("endedrun"), false);
    ASSERT_TRUE(ended.ready());
    enum class Kind { SaveRunning, NoBirthTimes };
    const struct {
        const char *what;
        Kind kind;
        const char *told;
    } cases[] = {
        {"a save still running", Kind::SaveRunning, "may still be running"},
        {"copies that may be another file's", Kind::NoBirthTimes, "which may belong to this file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScratchMount> scratch;
        QString folder = TestEnv::freshDir(QStringLiteral("leaves"));
        if (c.kind == Kind::NoBirthTimes) {
            scratch.emplace(folder, "ramfs");
            if (!scratch->mounted()) {
                std::cout << "(not run: " << c.what << ", as mounting a file system needs the right to)\n";
                continue;
            }
        }
        const QString path = folder + "/doc.txt";
        TestEnv::writeBytes(path, oldText());
        ASSERT_EQ(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/link.txt").constData()),
            0);
        // The locks a save holds on its copies while it runs.
        std::vector<std::unique_ptr<QFile>> held;
        if (c.kind == Kind::SaveRunning) {
            tearByAKilledSave(path, TestEnv::freshDir(QStringLiteral("othertmp")));
            const SafeFile::TCutShortCopies torn = SafeFile::cutShortCopiesBeside(path);
            for (const QString &name : torn.oldText + torn.newText) {
                held.push_back(std::make_unique<QFile>(folder + '/' + name));
                ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
                ASSERT_EQ(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
            }
        } else {
            TestEnv::writeBytes(
                folder + "/.gone.txt.marlune-old-endedrun-r1-" + TestEnv::fileKey(path) + "_1", oldText());
        }
        const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
        ASSERT_TRUE(copies.any());
        const QStringList names = copies.oldText + copies.newText;

        TMarlune &w = showWindowIn(QStringLiteral("English"));
        const auto scoped = enterToAll();
        ASSERT_TRUE(openAndWait(w, path));
        const QString told = notice();
        EXPECT_EQ(told, LoadNotice_CutShort(QStringLiteral("doc.txt"), copies));
        EXPECT_TRUE(told.contains(QLatin1String(c.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(names.first())) << told.toStdString();
        ASSERT_TRUE(reflow());
        ctrlS();
        EXPECT_FALSE(view().GetModified());
        for (const QString &name : names)
            EXPECT_TRUE(QFile::exists(folder + '/' + name)) << name.toStdString();
        w.HideMessagePanel();
        ASSERT_TRUE(openAndWait(w, path));
        EXPECT_EQ(notice(), told) << "the notice was true: the copies are still there";
        window.reset();
    }
}

} // namespace

namespace {

// A folder on another file system than path's (one of /dev/shm), removed when this goes;
// empty where there is none.
class FolderOnAnotherDisk {
public:
    explicit FolderOnAnotherDisk(const QString &path)
    {
        struct stat here {};
        struct stat there {};
        QByteArray made = "/dev/shm/marlune-test-XXXXXX";
        if (::stat(QFile::encodeName(path).constData(), &here) != 0 || !::mkdtemp(made.data()))
            return;
        m_made = QFile::decodeName(made);
        if (::stat(made.constData(), &there) == 0 && there.st_dev != here.st_dev)
            m_folder = m_made;
    }
    ~FolderOnAnotherDisk()
    {
        if (!m_made.isEmpty())
            QDir(m_made).removeRecursively();
    }
    FolderOnAnotherDisk(const FolderOnAnotherDisk &) = delete;
    FolderOnAnotherDisk &operator=(const FolderOnAnotherDisk &) = delete;
    const QString &folder() const { return m_folder; }

private:
    QString m_made;
    QString m_folder;
};

} // namespace

// The copies of a torn file on another disk whose key and note name this file's device
// and inode (that disk had this one's device number when it was torn): opening the file
// tells of nothing, and Ctrl+S leaves them and the note that leads to them.
TEST_F(CutShortSaveWindowTest, CopiesOnAnotherDiskAreNotTheFilesOwnThoughTheirKeyIs)
{
    const TestEnv::RunLock ended(QStringLiteral("endedrun"), false);
    ASSERT_TRUE(ended.ready());
    const QString path = file(QStringLiteral("z.txt"), oldText());
    const FolderOnAnotherDisk other(path);
    if (other.folder().isEmpty())
        GTEST_SKIP() << "no /dev/shm on another file system here";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    ASSERT_TRUE(TestEnv::waitUntilBornAfter(path));
    const QString copy = other.folder() + "/.x.txt.marlune-old-endedrun-r1-" + TestEnv::fileKey(path) + "_1";
    TestEnv::writeBytes(copy, oldText());
    const QByteArray note = CutShortNotes::add(st.st_dev, st.st_ino, QFile::encodeName(other.folder()));
    ASSERT_FALSE(note.isEmpty());

    TMarlune &w = showWindowIn(QStringLiteral("English"));
    const auto scoped = enterToAll();
    ASSERT_TRUE(openAndWait(w, path));
    EXPECT_EQ(notice(), QString());
    ASSERT_TRUE(reflow());
    ctrlS();
    EXPECT_FALSE(view().GetModified());
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(note)));
    CutShortNotes::drop(note);
}
