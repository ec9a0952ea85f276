// Saves that do not fit on the disk: the settings file, a document and the
// registry store each keep their old bytes. The test runs itself again under
// unshare(1) in a private mount namespace, where it mounts a 64 KiB tmpfs.
#include "core/MuConfig.h"
#include "core/MulibTextFile.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Environment variable that marks the re-run child process; when it is set, the test body works on
// the small disk instead of starting unshare.
constexpr char kChildVariable[] = "MARLUNE_FULL_DISK_CHILD";

// Lists every entry of dir, hidden names included, and sorts the list so that two listings taken
// before and after a save compare equal whatever order the directory returns.
QStringList entries(const QString &dir)
{
    QStringList list = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    list.sort();
    return list;
}

// Fills the file system of dir with a file until no byte is left, then gives
// back `leave` bytes.
void fillLeaving(const QString &dir, qint64 leave)
{
    // Writes 4096-byte blocks until write returns 0 or -1, then shortens the file by `leave`
    // bytes. For example, 61440 bytes written with leave 4096 are cut to 57344; std::max keeps the
    // length at 0 when fewer than `leave` bytes fit.
    const QByteArray path = QFile::encodeName(dir + "/filler");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        if (n <= 0)
            break;
        size += n;
    }
    ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, size - leave)), 0);
    ::close(fd);
}

// Appends numbered lines until the text reaches `units` UTF-16 units, so the result can run past
// `units` by up to one line.
QString bigText(int units)
{
    QString text;
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("line %1 of a long text\n").arg(i);
    return text;
}

// Snapshots the three files and the directory listing, tries three saves of about `bytes` each,
// and expects each save to report failure with every old byte and the listing unchanged.
void saveTooMuch(const QString &dir, int bytes)
{
    const QString ini = dir + "/marlune.ini";
    const QString doc = dir + "/doc.txt";
    const QString store = dir + "/registry.ini";
    const QByteArray oldIni = TestEnv::readBytes(ini);
    const QByteArray oldDoc = TestEnv::readBytes(doc);
    const QByteArray oldStore = TestEnv::readBytes(store);
    const QStringList before = entries(dir);

    TMuConfig config;
    // Each entry adds one line of the form File85=/home/reader/books/85.txt, so the entry count
    // grows with `bytes`: 6000 gives 85 entries and 60000 gives 857.
    for (int i = 0; i < bytes / 70; ++i)
        config.set("Recent", QStringLiteral("File%1").arg(i),
                   QStringLiteral("/home/reader/books/%1.txt").arg(i));
    EXPECT_EQ(config.SaveToFile(ini), 0);

    const QByteArray document = bigText(bytes).toUtf8();
    EXPECT_FALSE(SaveFile(doc, document.constData(), document.size()));

    RegistryStore registry(store);
    // The key already holds "old value" from runOnSmallDisk, so it must open here.
    ASSERT_TRUE(registry.openKey("SoftWare/marlune/App", false));
    EXPECT_FALSE(registry.writeString("Data", bigText(bytes)));

    EXPECT_EQ(TestEnv::readBytes(ini), oldIni);
    EXPECT_EQ(TestEnv::readBytes(doc), oldDoc);
    EXPECT_EQ(TestEnv::readBytes(store), oldStore);
    EXPECT_EQ(entries(dir), before); // no temporary file left behind
}

// Runs inside the private mount namespace.
void runOnSmallDisk()
{
    const QString dir = TestEnv::freshDir("tmpfs");
    const QByteArray mountPoint = QFile::encodeName(dir);
    // If the mount fails, the child skips; the parent sees "[  SKIPPED ]" in the child's output
    // and skips as well.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // The detached unmount runs on every way out of this function, fatal ASSERTs included, even
    // while files on the tmpfs are still open.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    // Seeds three old files that fit on the disk: 60 recent entries, a 3000-unit document and a
    // registry value. Each failed save later must keep these bytes.
    TMuConfig config;
    for (int i = 0; i < 60; ++i)
        config.set("Recent", QStringLiteral("File%1").arg(i), QStringLiteral("/home/reader/%1.txt").arg(i));
    ASSERT_EQ(config.SaveToFile(dir + "/marlune.ini"), 1);
    const QByteArray doc = bigText(3000).toUtf8();
    ASSERT_TRUE(SaveFile(dir + "/doc.txt", doc.constData(), doc.size()));
    RegistryStore registry(dir + "/registry.ini");
    ASSERT_TRUE(registry.openKey("SoftWare/marlune/App", true));
    ASSERT_TRUE(registry.writeString("Data", "old value"));
    // Closing the key here lets saveTooMuch open the same store afresh with its own RegistryStore.
    registry.closeKey();

    // Small saves stay in a write buffer until the commit; large ones hit the
    // disk while being written.
    for (const qint64 free : {qint64(0), qint64(4096)}) {
        for (const int bytes : {6000, 60000}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes free, %2 to write").arg(free).arg(bytes).toStdString());
            // Four runs: 0 or 4096 bytes free, each with a 6000- or 60000-byte save. Removing the
            // filler after each run lets the next fill start again from the seeded files.
            fillLeaving(dir, free);
            saveTooMuch(dir, bytes);
            QFile::remove(dir + "/filler");
        }
    }
}

TEST(FullDisk, OldFilesSurviveASaveThatDoesNotFit)
{
    if (!qEnvironmentVariableIsEmpty(kChildVariable)) {
        runOnSmallDisk();
        return;
    }
    // mount needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare(1) is not installed";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // --propagation private keeps the tmpfs mount inside the child's namespace, and the filter
    // runs only this test there, which takes the child branch.
    child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=FullDisk.OldFilesSurviveASaveThatDoesNotFit")});
    // Waits up to 120 s, so a hung child fails the test instead of blocking it.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    // "unshare failed" comes from unshare itself and "[  SKIPPED ]" from the child's GTEST_SKIP;
    // both mean the environment cannot run the check, so the parent skips with the output
    // attached.
    if (output.contains(QStringLiteral("unshare failed")) || output.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << "no private mount namespace here:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // A zero exit code means every expectation in the child passed.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

} // namespace
