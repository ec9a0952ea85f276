// A save killed part way, for real: a child process saves and is killed at a step of the
// write, then this process does what the next start does (it sweeps the ended run) and
// what the next open does (it looks beside the file). The old text or the new text is
// whole somewhere every time, what is left beside the file is what the open names, and
// nothing else stays.
#include "platform/CutShortNotes.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/FileBirth.h"
#include "tests/support/RunLock.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kStepVariable[] = "MARLUNE_CUT_SHORT_STEP";
constexpr char kTargetVariable[] = "MARLUNE_CUT_SHORT_TARGET";
constexpr char kTempVariable[] = "MARLUNE_CUT_SHORT_TMPDIR";
constexpr char kStateVariable[] = "MARLUNE_CUT_SHORT_STATE";
// A normal save (a rename) killed after its bytes were written, before its commit.
constexpr int kBeforeCommit = -1;

using SafeFile::TCopyStep;

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray oldText()
{
    return QByteArray("the old text, longer than the new one, line after line\n").repeated(40);
}

QByteArray newText()
{
    return QByteArray("the new text\n").repeated(20);
}

// Runs the child below with the given step and target, in this process's temporary
// folder or the one given (where this process does not see its run's lock), and waits
// for its end.
void saveInAChildKilledAt(int step, const QString &target,
                          const QString &tempFolder = qEnvironmentVariable("TMPDIR"))
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kStepVariable), QString::number(step));
    environment.insert(QString::fromLatin1(kTargetVariable), target);
    environment.insert(QString::fromLatin1(kTempVariable), tempFolder);
    environment.insert(QString::fromLatin1(kStateVariable), qEnvironmentVariable("XDG_STATE_HOME"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SafeFileCutShortChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
}

// Saves the new text over the target and kills itself at the step it is given.
TEST(SafeFileCutShortChild, SavesAndIsKilled)
{
    if (qEnvironmentVariableIsEmpty(kStepVariable))
        GTEST_SKIP() << "runs only as the child of SafeFileCutShort";
    qputenv("TMPDIR", qgetenv(kTempVariable));
    qputenv("XDG_STATE_HOME", qgetenv(kStateVariable));
    const int step = qEnvironmentVariableIntValue(kStepVariable);
    SafeFile::Writer writer(qEnvironmentVariable(kTargetVariable), {.onCopyStep = [step](TCopyStep at) {
                                                                      if (int(at) == step)
                                                                          ::raise(SIGKILL);
                                                                  }});
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(newText()));
    if (step == kBeforeCommit)
        ::raise(SIGKILL);
    writer.commit();
    FAIL() << "the save ended without being killed";
}

TEST(SafeFileCutShort, AKilledSaveLeavesAWholeTextAndTheNextStartClearsTheRest)
{
    const QByteArray torn = newText() + oldText().mid(newText().size());
    const struct {
        const char *what;
        int step;
        bool linked; // a second hard link: the bytes go into the file itself
        QByteArray file;
        bool oldKept;
        bool newKept;
    } cases[] = {
        {"a normal save, before its rename", kBeforeCommit, false, oldText(), false, false},
        {"before the old text is copied", int(TCopyStep::BeforeBackup), true, oldText(), false, false},
        {"once the old text is copied", int(TCopyStep::AfterBackup), true, oldText(), false, false},
        {"part way through the copy", int(TCopyStep::Copying), true, torn, true, true},
        {"once the new text is in", int(TCopyStep::Copied), true, newText(), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("killed"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, oldText());
        if (c.linked) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/link.txt").constData()),
                      0);
        }
        saveInAChildKilledAt(c.step, path);
        EXPECT_GT(entries(dir).size(), c.linked ? 2 : 1) << "the kill left its copies";

        TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
        EXPECT_EQ(TestEnv::readBytes(path), c.file);
        const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
        ASSERT_EQ(copies.oldText.size(), c.oldKept ? 1 : 0);
        ASSERT_EQ(copies.newText.size(), c.newKept ? 1 : 0);
        QStringList expected{"doc.txt"};
        if (c.linked)
            expected << "link.txt";
        expected << copies.oldText << copies.newText;
        expected.sort();
        EXPECT_EQ(entries(dir), expected);
        if (c.oldKept) {
            EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies.oldText.first()), oldText());
        }
        if (c.newKept) {
            EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies.newText.first()), newText());
        }
        // The copies are what the reader is told of, and no later start removes them.
        TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
        EXPECT_EQ(entries(dir), expected);
    }
}

// A note names only what its run wrote: a planted note of an ended run removes nothing
// that is not that run's own temporary file, and nothing outside the files it names.
TEST(SafeFileCutShort, ANoteRemovesOnlyItsRunsOwnTemporary)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("noted"));
    const QString run = QStringLiteral("deadrun9");
    const struct {
        const char *name;
        bool removed;
    } cases[] = {
        {".doc.txt.marlune-tmp-deadrun9-abc1", true},
        {".doc.txt.marlune-old-deadrun9-abc2", true},
        {".doc.txt.marlune-new-deadrun9-abc3", true},
        {".doc.txt.marlune-new-deadrun9-abc3-1e_2f_3g", true}, // named with its file's key
        {".doc.txt.marlune-tmp-otherrun-abc4", false}, // another run's
        {"doc.txt", false},                            // the document itself
        {".doc.txt.tmp-deadrun9-abc5", false},         // not the program's mark
        {"doc.txt.marlune-tmp-deadrun9-abc6", false},  // not hidden
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + '/' + c.name;
        TestEnv::writeBytes(path, "text");
        SafeFile::removeNotedTemporary(run, QFile::encodeName(path));
        EXPECT_EQ(QFile::exists(path), !c.removed);
    }
    // A folder of that name is no temporary file.
    ASSERT_TRUE(QDir().mkdir(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
    SafeFile::removeNotedTemporary(run, QFile::encodeName(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/.a.txt.marlune-tmp-deadrun9-abc7"));
}

// The file's key in the names of its copies and notes: "<device>_<inode>" in base 36.
QByteArray keyOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev), 36) + '_' + QByteArray::number(quint64(st.st_ino), 36);
}

// The notes of the file at path that lead to its copies.
QStringList notesOf(const QString &path)
{
    return entries(QFile::decodeName(CutShortNotes::folder(false)))
        .filter(QRegularExpression(QStringLiteral("^%1_").arg(QString::fromLatin1(keyOf(path)))));
}

void linkTo(const QString &path, const QString &link)
{
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
}

// Two files whose names of 250 bytes share their first 200, each with a second hard link
// and torn by a save killed part way through its copy into the file: each is named its
// own copies, by its name or by its other link, and a save of it that ends removes them.
TEST(SafeFileCutShort, TheCopiesNamedAreTheFilesOwnAndGoWithTheNextSaveThatEnds)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("twins"));
    const QString start(200, QLatin1Char('n'));
    const QString files[] = {dir + '/' + start + QString(46, QLatin1Char('a')) + ".txt",
                             dir + '/' + start + QString(46, QLatin1Char('b')) + ".txt"};
    const QString links[] = {dir + "/link-a.txt", dir + "/link-b.txt"};
    SafeFile::TCutShortCopies copies[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(QFile::encodeName(files[i]).size() - dir.size() - 1, 250);
        TestEnv::writeBytes(files[i], oldText());
        linkTo(files[i], links[i]);
        saveInAChildKilledAt(int(TCopyStep::Copying), files[i]);
    }
    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        copies[i] = SafeFile::cutShortCopiesBeside(files[i]);
        ASSERT_EQ(copies[i].oldText.size(), 1);
        ASSERT_EQ(copies[i].newText.size(), 1);
        EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies[i].oldText.first()), oldText());
        EXPECT_EQ(TestEnv::readBytes(dir + '/' + copies[i].newText.first()), newText());
        const SafeFile::TCutShortCopies byLink = SafeFile::cutShortCopiesBeside(links[i]);
        EXPECT_EQ(byLink.oldText, copies[i].oldText) << "the file by its other link";
        EXPECT_EQ(byLink.newText, copies[i].newText);
    }
    EXPECT_NE(copies[0].oldText, copies[1].oldText);
    EXPECT_NE(copies[0].newText, copies[1].newText);

    // A save that ends, through the other link: the file is whole, its copies go and
    // its twin's stay.
    ASSERT_TRUE(SafeFile::writeWhole(links[0], "mended\n"));
    EXPECT_EQ(TestEnv::readBytes(files[0]), "mended\n");
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(files[0]).any());
    EXPECT_EQ(SafeFile::cutShortCopiesBeside(files[1]).oldText, copies[1].oldText);
    QStringList expected{QFileInfo(files[0]).fileName(), QFileInfo(files[1]).fileName(), "link-a.txt",
                         "link-b.txt"};
    QStringList withTwins = expected + copies[1].oldText + copies[1].newText;
    withTwins.sort();
    EXPECT_EQ(entries(dir), withTwins);
    // By its own name.
    ASSERT_TRUE(SafeFile::writeWhole(files[1], "mended too\n"));
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(links[1]).any());
    expected.sort();
    EXPECT_EQ(entries(dir), expected);
}

// A file with a second hard link in another folder, torn by a save through one name
// killed part way through its copy into the file: opened by the other link, its copies
// are named with their folder; a save through that link that ends removes them and the
// note that led to them.
TEST(SafeFileCutShort, TheCopiesAreFoundByAHardLinkInAnotherFolder)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("saved"));
    const QString other = TestEnv::freshDir(QStringLiteral("elsewhere"));
    const QString path = dir + "/doc.txt";
    const QString link = other + "/link.txt";
    TestEnv::writeBytes(path, oldText());
    linkTo(path, link);
    saveInAChildKilledAt(int(TCopyStep::Copying), path);
    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);

    const SafeFile::TCutShortCopies beside = SafeFile::cutShortCopiesBeside(path);
    ASSERT_EQ(beside.oldText.size(), 1);
    ASSERT_EQ(beside.newText.size(), 1);
    EXPECT_EQ(beside.folder, QString());
    const SafeFile::TCutShortCopies byLink = SafeFile::cutShortCopiesBeside(link);
    ASSERT_EQ(byLink.oldText, beside.oldText);
    ASSERT_EQ(byLink.newText, beside.newText);
    EXPECT_EQ(QFileInfo(byLink.folder), QFileInfo(dir));
    EXPECT_EQ(TestEnv::readBytes(byLink.folder + '/' + byLink.oldText.first()), oldText());
    EXPECT_EQ(entries(other), QStringList{"link.txt"});
    EXPECT_EQ(notesOf(path).size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(CutShortNotes::folder(false).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A save that ends, through the other link: the file is whole and nothing is left.
    ASSERT_TRUE(SafeFile::writeWhole(link, "mended\n"));
    EXPECT_EQ(TestEnv::readBytes(path), "mended\n");
    EXPECT_EQ(entries(dir), QStringList{"doc.txt"});
    EXPECT_EQ(entries(other), QStringList{"link.txt"});
    EXPECT_EQ(notesOf(path), QStringList());
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(link).any());
}

// A note leads only to the file's own copies: one that is not a note of the file is
// ignored and stays; one whose folder or copies are gone goes quietly.
TEST(SafeFileCutShort, ANoteThatIsNotTheFilesOwnIsIgnored)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("copies"));
    const QString other = TestEnv::freshDir(QStringLiteral("link"));
    const QString empty = TestEnv::freshDir(QStringLiteral("empty"));
    const QString path = dir + "/doc.txt";
    const QString link = other + "/link.txt";
    TestEnv::writeBytes(path, "the file\n");
    linkTo(path, link);
    const QByteArray key = keyOf(path);
    const QString copy = ".doc.txt.marlune-old-abc-def-" + QString::fromLatin1(key) + "_1";
    TestEnv::writeBytes(dir + '/' + copy, "old text\n");
    const QByteArray copies = QFile::encodeName(dir);
    const QByteArray notes = CutShortNotes::folder(true);
    ASSERT_FALSE(notes.isEmpty());
    const QByteArray note = notes + '/' + key + "_planted";
    enum class Kind { File, Link, Folder, OtherOwner };
    const struct {
        const char *what;
        QByteArray content;
        Kind kind;
        bool named;
        bool stays;
    } cases[] = {
        {"the file's note", key + '\n' + copies, Kind::File, true, true},
        {"garbage", QByteArray("\xff\0garbage\n\n", 11), Kind::File, false, true},
        {"another file's key", "1_2\n" + copies, Kind::File, false, true},
        {"a relative folder", key + "\nwork", Kind::File, false, true},
        {"a folder with a NUL", key + '\n' + copies + '\0' + "x", Kind::File, false, true},
        {"a huge one", key + "\n/" + QByteArray(1 << 20, 'a'), Kind::File, false, true},
        {"a link to the file's note", key + '\n' + copies, Kind::Link, false, true},
        {"a folder", {}, Kind::Folder, false, true},
        {"another user's", key + '\n' + copies, Kind::OtherOwner, false, true},
        {"a folder without copies", key + '\n' + QFile::encodeName(empty), Kind::File, false, false},
        {"a folder gone", key + '\n' + copies + "/gone", Kind::File, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QFile::decodeName(notes)).removeRecursively();
        ASSERT_EQ(CutShortNotes::folder(true), notes);
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkdir(QFile::decodeName(note)));
            break;
        case Kind::Link:
            TestEnv::writeBytes(QFile::decodeName(notes) + "/aside", c.content);
            ASSERT_TRUE(QFile::link(QFile::decodeName(notes) + "/aside", QFile::decodeName(note)));
            break;
        case Kind::OtherOwner: {
            const passwd *nobody = ::getpwnam("nobody");
            if (::geteuid() != 0 || !nobody) {
                std::cout << "(not run: " << c.what << ", as only root gives a file to another user)\n";
                continue;
            }
            TestEnv::writeBytes(QFile::decodeName(note), c.content);
            ASSERT_EQ(::chown(note.constData(), nobody->pw_uid, nobody->pw_gid), 0);
            break;
        }
        case Kind::File:
            TestEnv::writeBytes(QFile::decodeName(note), c.content);
            break;
        }
        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(link);
        EXPECT_EQ(found.any(), c.named);
        if (c.named) {
            EXPECT_EQ(found.oldText, QStringList{copy});
            EXPECT_EQ(QFileInfo(found.folder), QFileInfo(dir));
        }
        struct stat there {};
        EXPECT_EQ(::lstat(note.constData(), &there) == 0, c.stays);
        EXPECT_TRUE(QFile::exists(dir + '/' + copy));
    }
}

// The hash of a whole file name that ends a copy's key (FNV-1a), as copies keep it.
uint64_t nameHash(QByteArrayView name)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// A run that ended: its lock file is here and free.
const QString kEndedRun = QStringLiteral("endedrun");

// A copy into a file named for a file called "x.txt" by an ended run, keyed with the key
// given ("<device>_<inode>").
QString copyFor(const QByteArray &key, const char *mark)
{
    return QStringLiteral(".x.txt.marlune-%1-%2-r1-%3_1")
        .arg(QLatin1String(mark), kEndedRun, QString::fromLatin1(key));
}

void plantNote(const QString &file, const QString &folder)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    ASSERT_FALSE(CutShortNotes::add(st.st_dev, st.st_ino, QFile::encodeName(folder)).isEmpty());
}

// Copies keyed with a file's device and inode but not named for it are its own only when
// the file is the one that had that number when they were made: a file made after them
// got the number of a removed file (as ext4 gives a freed inode number out again at
// once), and is neither told of them nor does its save remove them. A file made before
// them, whose other hard link they were made through, is told of them and its save
// removes them, also when that link is gone and the save replaces the file.
TEST(SafeFileCutShort, CopiesFoundByNumberAreTheFilesOwnOnlyWhenItIsNoLaterThanThey)
{
    const TestEnv::RunLock ended(kEndedRun, false);
    ASSERT_TRUE(ended.ready());
    const struct {
        const char *what;
        bool fileFirst;
        bool beside; // else in another folder, found through the note
    } cases[] = {
        {"a file made after the copies, beside them", false, true},
        {"a file made after the copies, in another folder", false, false},
        {"the file they were made of, beside them", true, true},
        {"the file they were made of, in another folder", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString copies = TestEnv::freshDir(QStringLiteral("copies"));
        const QString path = (c.beside ? copies : TestEnv::freshDir(QStringLiteral("file"))) + "/y.txt";
        const QString copyName[] = {copies + "/pending-old", copies + "/pending-new"};
        if (c.fileFirst) {
            TestEnv::writeBytes(path, oldText());
            ASSERT_TRUE(TestEnv::waitUntilBornAfter(path)) << "the file system keeps when files were made";
        }
        for (const QString &name : copyName)
            TestEnv::writeBytes(name, oldText());
        if (!c.fileFirst) {
            ASSERT_TRUE(TestEnv::waitUntilBornAfter(copyName[1]))
                << "the file system keeps when files were made";
            TestEnv::writeBytes(path, oldText());
        }
        const QStringList keyed{copyFor(keyOf(path), "old"), copyFor(keyOf(path), "new")};
        ASSERT_TRUE(QFile::rename(copyName[0], copies + '/' + keyed[0]));
        ASSERT_TRUE(QFile::rename(copyName[1], copies + '/' + keyed[1]));
        if (!c.beside)
            plantNote(path, copies);

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
        EXPECT_EQ(found.any(), c.fileFirst);
        if (c.fileFirst) {
            EXPECT_EQ(found.oldText + found.newText, keyed);
            EXPECT_FALSE(found.mayBelong);
            EXPECT_FALSE(found.saveLeavesSome);
        }
        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(entries(copies).contains(keyed[0]), !c.fileFirst);
        EXPECT_EQ(entries(copies).contains(keyed[1]), !c.fileFirst);
    }
}

// The same for real: a file torn by a save through its other hard link, both its names
// removed, and new files made until one gets its inode number back, beside its copies or
// in the folder of its other link. Where the number does not come back soon, the copies
// are given the new file's number, as though it had.
TEST(SafeFileCutShort, AFileOnAFreedInodeNumberIsNotToldOfTheCopiesOfTheFileThatHadIt)
{
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside the copies" : "in the folder of its other link");
        const QString dir = TestEnv::freshDir(QStringLiteral("torn"));
        const QString other = TestEnv::freshDir(QStringLiteral("other"));
        const QString path = dir + "/x.txt";
        TestEnv::writeBytes(path, oldText());
        linkTo(path, other + "/link.txt");
        const QByteArray key = keyOf(path);
        saveInAChildKilledAt(int(TCopyStep::Copying), path);
        TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
        const SafeFile::TCutShortCopies torn = SafeFile::cutShortCopiesBeside(path);
        ASSERT_EQ(torn.oldText.size(), 1);
        ASSERT_EQ(torn.newText.size(), 1);
        const QStringList copies = torn.oldText + torn.newText;
        ASSERT_TRUE(TestEnv::waitUntilBornAfter(dir + '/' + copies[0]));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::remove(other + "/link.txt"));

        const QString folder = beside ? dir : other;
        QString y = TestEnv::makeFileOnKey(folder, key, QStringLiteral("y.txt"));
        QStringList named = copies;
        if (y.isEmpty()) {
            std::cout << "(the inode number did not come back: the copies take the new file's)\n";
            y = folder + "/y.txt";
            TestEnv::writeBytes(y, "made\n");
            for (QString &copy : named) {
                const QString renamed =
                    QString(copy).replace(QString::fromLatin1(key), QString::fromLatin1(keyOf(y)));
                ASSERT_TRUE(QFile::rename(dir + '/' + copy, dir + '/' + renamed));
                copy = renamed;
            }
        }
        EXPECT_FALSE(SafeFile::cutShortCopiesBeside(y).any());
        ASSERT_TRUE(SafeFile::writeWhole(y, "the new file, saved\n"));
        for (const QString &copy : named)
            EXPECT_TRUE(QFile::exists(dir + '/' + copy)) << copy.toStdString();
    }
}

// Where the file system does not keep when files were made, copies found by the file's
// number alone may be another file's: they are named as such and no save removes them.
// Copies made through a hard link of the file that still names it are surely its own.
TEST(SafeFileCutShort, CopiesFoundByNumberAloneWithoutBirthTimesMayBelongAndStay)
{
    const TestEnv::RunLock ended(kEndedRun, false);
    ASSERT_TRUE(ended.ready());
    const struct {
        const char *what;
        const char *madeFor; // the name the copies were made through
        bool beside;
        bool sure;
    } cases[] = {
        {"made through a name that is gone, beside the file", "x.txt", true, false},
        {"made through a name that is gone, in another folder", "x.txt", false, false},
        {"made through its other hard link", "link.txt", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchMount scratch(TestEnv::freshDir(QStringLiteral("nobirth")), "ramfs");
        if (!scratch.mounted())
            GTEST_SKIP() << "mounting a file system without birth times needs the right to mount";
        const QString copies = scratch.folder() + "/copies";
        const QString path = (c.beside ? copies : scratch.folder() + "/file") + "/doc.txt";
        TestEnv::writeBytes(path, oldText());
        ASSERT_EQ(TestEnv::bornAt(path), std::nullopt);
        ASSERT_TRUE(QDir().mkpath(copies));
        linkTo(path, copies + "/link.txt");
        const QString name = QStringLiteral(".%1.marlune-old-%2-r1-%3_%4")
                                 .arg(QLatin1String(c.madeFor), kEndedRun, QString::fromLatin1(keyOf(path)),
                                      QString::number(nameHash(c.madeFor), 36));
        TestEnv::writeBytes(copies + '/' + name, oldText());
        if (!c.beside)
            plantNote(path, copies);

        const SafeFile::TCutShortCopies found = SafeFile::cutShortCopiesBeside(path);
        EXPECT_EQ(found.oldText, QStringList{name});
        EXPECT_EQ(found.mayBelong, !c.sure);
        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(QFile::exists(copies + '/' + name), !c.sure);
        EXPECT_EQ(SafeFile::cutShortCopiesBeside(path).any(), !c.sure);
    }
}

// A save killed part way has ended with its process, wherever its run kept its lock (here,
// or in another temporary folder this run cannot see): the copies' own locks are free, so
// the open says a save removes them, and a save does. Copies whose lock is held are of a
// save still running: the open says a save leaves them, and a save leaves them.
TEST(SafeFileCutShort, TheCopiesOfAKilledSaveGoWithTheNextSaveWhereverItsRunWas)
{
    const struct {
        const char *what;
        bool outOfSight;
        bool stillRunning;
    } cases[] = {
        {"its lock here", false, false},
        {"its lock in another temporary folder", true, false},
        {"its copies locked by a save still running", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("run"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, oldText());
        linkTo(path, dir + "/link.txt");
        const QString tempFolder =
            c.outOfSight ? TestEnv::freshDir(QStringLiteral("othertmp")) : qEnvironmentVariable("TMPDIR");
        saveInAChildKilledAt(int(TCopyStep::Copying), path, tempFolder);
        const SafeFile::TCutShortCopies torn = SafeFile::cutShortCopiesBeside(path);
        ASSERT_EQ(torn.oldText.size(), 1);
        ASSERT_EQ(torn.newText.size(), 1);
        std::vector<std::unique_ptr<QFile>> held;
        if (c.stillRunning) {
            for (const QString &name : torn.oldText + torn.newText) {
                held.push_back(std::make_unique<QFile>(dir + '/' + name));
                ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
                ASSERT_EQ(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
            }
        }
        EXPECT_EQ(SafeFile::cutShortCopiesBeside(path).saveLeavesSome, c.stillRunning);

        ASSERT_TRUE(SafeFile::writeWhole(path, "saved\n"));
        EXPECT_EQ(QFile::exists(dir + '/' + torn.oldText.first()), c.stillRunning);
        EXPECT_EQ(QFile::exists(dir + '/' + torn.newText.first()), c.stillRunning);
        EXPECT_EQ(SafeFile::cutShortCopiesBeside(path).any(), c.stillRunning);
    }
}

// What is named beside a file is only what the program's runs left for that file: a
// regular file of this user with the program's name for it. Copies of earlier builds,
// which kept 200 bytes of the name and no key, are still named where those tell.
TEST(SafeFileCutShort, AnOpenNamesNoCopyThatIsNotTheFilesOwn)
{
    const QString start(200, QLatin1Char('m'));
    enum class Kind { File, Folder, Link, OtherOwner };
    const struct {
        const char *what;
        QString file;
        QString twin; // another file beside it, when any
        QString planted;
        Kind kind;
        bool named;
    } cases[] = {
        {"an earlier build's copy", "notes.txt", {}, ".notes.txt.marlune-new-abc-def", Kind::File, true},
        {"another user's", "notes.txt", {}, ".notes.txt.marlune-new-abc-def", Kind::OtherOwner, false},
        {"a folder", "notes.txt", {}, ".notes.txt.marlune-new-abc-def", Kind::Folder, false},
        {"a symbolic link", "notes.txt", {}, ".notes.txt.marlune-new-abc-def", Kind::Link, false},
        {"another file's", "notes.txt", "notes.txt2", ".notes.txt2.marlune-new-abc-def", Kind::File, false},
        {"no run's name", "notes.txt", {}, ".notes.txt.marlune-new-ABC-def", Kind::File, false},
        {"a key that is none", "notes.txt", {}, ".notes.txt.marlune-new-abc-def-12_3x", Kind::File, false},
        {"another name's key", "notes.txt", {}, ".notes.txt.marlune-new-abc-def-1_2_3", Kind::File, false},
        {"an earlier build's copy of a long name", start + "a.txt", {}, '.' + start + ".marlune-old-abc-def",
         Kind::File, true},
        {"the same when another name shares its start", start + "a.txt", start + "b.txt",
         '.' + start + ".marlune-old-abc-def", Kind::File, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("planted"));
        const QString path = dir + '/' + c.file;
        TestEnv::writeBytes(path, "the file\n");
        if (!c.twin.isEmpty())
            TestEnv::writeBytes(dir + '/' + c.twin, "its twin\n");
        const QString planted = dir + '/' + c.planted;
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkdir(planted));
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(path, planted));
            break;
        case Kind::OtherOwner: {
            const passwd *nobody = ::getpwnam("nobody");
            if (::geteuid() != 0 || !nobody) {
                std::cout << "(not run: " << c.what << ", as only root gives a file to another user)\n";
                continue;
            }
            TestEnv::writeBytes(planted, "planted\n");
            ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), nobody->pw_uid, nobody->pw_gid), 0);
            break;
        }
        case Kind::File:
            TestEnv::writeBytes(planted, "planted\n");
            break;
        }
        const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
        EXPECT_EQ(copies.any(), c.named);
        if (c.named) {
            EXPECT_EQ(copies.oldText + copies.newText, QStringList{c.planted});
        }
    }
}

} // namespace
