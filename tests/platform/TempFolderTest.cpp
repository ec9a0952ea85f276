#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/RunLock.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TmpDirGuard {
    QByteArray saved = qgetenv("TMPDIR");
    ~TmpDirGuard() { qputenv("TMPDIR", saved); }
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

TEST(TempFolder, IsAPrivateFolderUnderTmpdir)
{
    TmpDirGuard guard;
    const QString base = TestEnv::freshDir("tmp");
    qputenv("TMPDIR", QFile::encodeName(base + "/"));
    const QString expected = base + "/marlune-" + QString::number(::geteuid());
    EXPECT_EQ(TempFolder::path(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(modeOf(expected), 0700u);

    // An existing folder of ours with a loose mode is tightened.
    ::chmod(QFile::encodeName(expected).constData(), 0755);
    EXPECT_EQ(TempFolder::path(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
}

TEST(TempFolder, RefusesASymbolicLinkInItsPlace)
{
    TmpDirGuard guard;
    const QString base = TestEnv::freshDir("tmp");
    const QString elsewhere = TestEnv::freshDir("elsewhere");
    qputenv("TMPDIR", QFile::encodeName(base));
    const QString usual = base + "/marlune-" + QString::number(::geteuid());
    ASSERT_TRUE(QFile::link(elsewhere, usual));

    const QString used = TempFolder::path();
    EXPECT_NE(used, usual);
    EXPECT_TRUE(used.startsWith(usual + "-")) << used.toStdString();
    EXPECT_EQ(modeOf(used), 0700u);
    EXPECT_EQ(TempFolder::path(), used); // the same fallback for the rest of the run
}

TEST(TempFolder, SafeNamesStayInsideTheFolder)
{
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"", "_"},
        {".", "_"},
        {"..", "._"},
        {"../../etc/passwd", ".__.__etc_passwd"},
        {"a/b", "a_b"},
        {QStringView(u"a\0b", 3).toString(), "a_b"},
        {"한글 이름.txt", "한글 이름.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TempFolder::safeName(c.name), c.safe) << c.name.toStdString();
}

TEST(TempFolder, LongNamesAreCutWithAHashAndKeepTheirExtension)
{
    const QString a = QString(300, QChar(u'가')) + ".txt";  // 3 bytes a character
    const QString b = QString(300, QChar(u'가')) + "x.txt"; // same prefix, other name
    const QString safeA = TempFolder::safeName(a);
    const QString safeB = TempFolder::safeName(b);
    EXPECT_LE(safeA.toUtf8().size(), 255);
    EXPECT_GE(safeA.toUtf8().size(), 250);
    EXPECT_TRUE(safeA.endsWith(".txt"));
    EXPECT_TRUE(safeA.startsWith(QString(50, QChar(u'가'))));
    EXPECT_NE(safeA, safeB);
    EXPECT_EQ(TempFolder::safeName(a), safeA);

    // A surrogate pair is never split.
    const QString emoji = QString::fromUtf16(u"\U0001F600").repeated(100);
    const QString safeEmoji = TempFolder::safeName(emoji);
    EXPECT_LE(safeEmoji.toUtf8().size(), 255);
    EXPECT_EQ(safeEmoji.toUtf8().toStdString().find("\xef\xbf\xbd"), std::string::npos);
    EXPECT_EQ(QString::fromUtf8(safeEmoji.toUtf8()), safeEmoji);
}

TEST(TempFolder, CreatesFilesOnlyWhenNew)
{
    const QString dir = TempFolder::path();
    ASSERT_FALSE(dir.isEmpty());
    const QString path = dir + "/" + TempFolder::safeName("member.txt");
    QFile::remove(path);
    auto file = TempFolder::createExclusive(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("data"), 4);
    file.reset();
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("data"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(TempFolder::createExclusive(path), nullptr);

    // A planted link is not followed.
    const QString target = TestEnv::freshDir() + "/target";
    const QString link = dir + "/planted-link";
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(TempFolder::createExclusive(link), nullptr);
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile::remove(link);
    QFile::remove(path);
}

// What runs that died left: their run folders (the members they took out of archives)
// go at once, and so do those of runs that ended and took their locks with them;
// the locks of dead runs go once they are older than the grace; a live run's folder
// and lock stay, and so does this run's folder.
TEST(TempFolder, DeadRunsFoldersAndOldLocksAreRemoved)
{
    const QString temp = TempFolder::path();
    const QString own = TempFolder::runFolder();
    ASSERT_EQ(QFileInfo(own).path(), temp);
    const TestEnv::RunLock live(QStringLiteral("liverun7"), true);
    const TestEnv::RunLock deadOld(QStringLiteral("deadold7"), false);
    const TestEnv::RunLock deadNew(QStringLiteral("deadnew7"), false);
    ASSERT_TRUE(live.ready() && deadOld.ready() && deadNew.ready());
    const auto lockOf = [](const char *id) { return TempFolder::instanceLockPath(QLatin1String(id)); };
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 8 * 24 * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lockOf("deadold7")).constData(), longAgo, 0), 0);
    const struct {
        QString member;
        bool stays;
    } members[] = {
        {own + "/mine.txt", true},
        {temp + "/run-liverun7/big.txt", true},
        {temp + "/run-nolock7/ended.txt", false},
        {temp + "/run-deadold7/killed.txt", false},
        {temp + "/run-deadnew7/sub/killed.txt", false},
    };
    for (const auto &m : members)
        TestEnv::writeBytes(m.member, "an extracted member");

    TempFolder::removeDeadRuns();
    for (const auto &m : members) {
        EXPECT_EQ(QFileInfo::exists(m.member), m.stays) << m.member.toStdString();
        EXPECT_EQ(QFileInfo::exists(QFileInfo(m.member).path()), m.stays) << m.member.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(lockOf("liverun7")));
    EXPECT_FALSE(QFileInfo::exists(lockOf("deadold7")));
    EXPECT_TRUE(QFileInfo::exists(lockOf("deadnew7"))) << "a fresh lock still tells its run's copies";
}

// Run as a child of the test below: takes the temporary folder under the base it
// is given, twice, and ends; the folder it had to make must go with it.
TEST(TempFolderChild, UsesTheFolderTwiceAndEnds)
{
    const QByteArray base = qgetenv("MARLUNE_TEST_TEMP_BASE");
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of TakenByAnotherUser";
    qputenv("TMPDIR", base);
    const QString first = TempFolder::path();
    EXPECT_EQ(TempFolder::path(), first);
    EXPECT_TRUE(QFileInfo(first).isDir());
    std::printf("folder=%s\n", QFile::encodeName(first).constData());
}

TEST(TempFolder, TakenByAnotherUserIsReportedOnceAndTheStandInGoesAtExit)
{
    const QString base = TestEnv::freshDir("taken");
    const QString usual = base + "/marlune-" + QString::number(::geteuid());
    ASSERT_TRUE(QDir().mkdir(usual));
    if (::chown(QFile::encodeName(usual).constData(), 54321, 54321) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLUNE_TEST_TEMP_BASE", base);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TempFolderChild.UsesTheFolderTwiceAndEnds"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();

    EXPECT_TRUE(out.contains("folder=" + usual + "-")) << out.toStdString();
    EXPECT_EQ(err.count("belongs to another user"), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(usual)) << err.toStdString();
    // Only the other user's folder is left, untouched.
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(usual).fileName()});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(usual).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 54321u);
}

// Run as a child of the test below: a running reader with a member taken out of an
// archive and a save under way beside a document, until its input ends.
TEST(TempFolderChild, HoldsItsFilesUntilItsInputEnds)
{
    const QByteArray base = qgetenv("MARLUNE_TEST_LIVE_RUN_TEMP");
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of ALiveRunKeepsItsFilesWithoutItsLockFile";
    qputenv("TMPDIR", base);
    const QString member = TempFolder::runFolder() + "/member.txt";
    TestEnv::writeBytes(member, "an extracted member");
    SafeFile::Writer save(qEnvironmentVariable("MARLUNE_TEST_LIVE_RUN_DOC"));
    ASSERT_TRUE(save.open() && save.write("the text being saved"));
    std::printf("member=%s\n", QFile::encodeName(member).constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

// A cleaner removed a running reader's lock file: a later start still tells the run is
// alive by the lock on its folder, and keeps its members and the temporary of its save;
// once the run has ended, the next start clears its folder.
TEST(TempFolder, ALiveRunKeepsItsFilesWithoutItsLockFile)
{
    const QString docs = TestEnv::freshDir(QStringLiteral("docs"));
    TestEnv::writeBytes(docs + "/doc.txt", "the old text");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLUNE_TEST_LIVE_RUN_TEMP", qEnvironmentVariable("TMPDIR"));
    env.insert("MARLUNE_TEST_LIVE_RUN_DOC", docs + "/doc.txt");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TempFolderChild.HoldsItsFilesUntilItsInputEnds"});
    QString out;
    const QDeadlineTimer deadline(120000);
    const auto told = [&out] { return out.section("member=", 1).contains('\n'); };
    while (!told() && !deadline.hasExpired() && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        out += QString::fromLocal8Bit(child.readAllStandardOutput());
    }
    const qsizetype at = out.indexOf("member=");
    ASSERT_GE(at, 0) << out.toStdString() << child.readAllStandardError().toStdString();
    const QString member = out.mid(at + 7).section('\n', 0, 0);
    const QString runFolder = QFileInfo(member).path();
    const QString id = QFileInfo(runFolder).fileName().mid(4);
    ASSERT_TRUE(QFileInfo::exists(member));
    ASSERT_TRUE(QFile::remove(TempFolder::instanceLockPath(id)));
    ASSERT_EQ(QDir(docs).entryList(QDir::Files | QDir::Hidden).size(), 2);

    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
    EXPECT_TRUE(QFileInfo::exists(member));
    EXPECT_EQ(QDir(docs).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the save's temporary stays";

    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
    EXPECT_FALSE(QFileInfo::exists(runFolder));
}

} // namespace
