// The moment a save lands and the moments around it: what another program, or a program
// the reader starts, does then never passes for the save's own work.
#include "platform/SafeFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SafeFile::TCopyStep;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// What the descriptors of a program started now lead to, as it lists them itself.
QString descriptorsOfAChild()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$$/fd")});
    if (!child.waitForFinished(60000))
        return {};
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

// A program the reader starts while a copy into a file runs (a web page opened from it)
// holds none of the save's files: a copy's lock held there would keep its save running in
// the eyes of every later save, for as long as that program lives.
TEST(SafeFileLanding, AProgramStartedDuringACopyHoldsNoneOfItsFiles)
{
    for (const TCopyStep step : {TCopyStep::AfterBackup, TCopyStep::Copying, TCopyStep::Copied}) {
        SCOPED_TRACE(int(step));
        const QString dir = TestEnv::freshDir(QStringLiteral("child"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the old text\n");
        ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(dir + "/link.txt").constData()), 0);
        QString held;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at == step && held.isEmpty())
                                        held = descriptorsOfAChild();
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("the new text\n"));
        ASSERT_TRUE(writer.commit());
        ASSERT_FALSE(held.isEmpty());
        EXPECT_FALSE(held.contains(QStringLiteral(".marlune-"))) << held.toStdString();
        EXPECT_FALSE(held.contains(dir)) << held.toStdString();
    }
}

// Writes a byte in the middle of the file at path in place, the size kept, as another
// program that reacts to the save's file landing at the name would.
void changeAByteInPlace(const QString &path)
{
    const int fd = ::open(bytesOf(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(::pwrite(fd, "X", 1, st.st_size / 2), 1);
    ::close(fd);
}

// Writes a byte in the middle of the file at path in place and puts its modification time
// back, as a program that hides its write would.
void changeAByteAndPutTheTimeBack(const QString &path)
{
    struct stat before {};
    ASSERT_EQ(::stat(bytesOf(path).constData(), &before), 0);
    changeAByteInPlace(path);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, bytesOf(path).constData(), times, 0), 0);
}

// Another program's write just after the save's own, same size, is never taken for the
// save's: on the rename road the save keeps no facts of the file (the next save asks), and
// on the copy into a file it is a change while copying, both whole texts kept beside it;
// there even a write that puts the time back shows. What only changes the file's links
// leaves the save done, with the facts of the file as it is.
TEST(SafeFileLanding, AWriteJustAfterTheSavesOwnIsNeverTakenForIt)
{
    const struct {
        const char *what;
        bool linked; // a second hard link: the text is copied into the file
        TCopyStep at;
        std::function<void(const QString &path, const QString &link)> act;
        bool changed;
    } cases[] = {
        {"the rename road, left alone", false, TCopyStep::Landed, nullptr, false},
        {"the rename road, a byte changed as the new file lands", false, TCopyStep::Landed,
         [](const QString &path, const QString &) { changeAByteInPlace(path); }, true},
        {"the copy into the file, left alone", true, TCopyStep::Copied, nullptr, false},
        {"the copy into the file, a byte changed after its read-back", true, TCopyStep::Copied,
         [](const QString &path, const QString &) { changeAByteInPlace(path); }, true},
        {"the copy into the file, a byte changed and the time put back", true, TCopyStep::Copied,
         [](const QString &path, const QString &) { changeAByteAndPutTheTimeBack(path); }, true},
        {"the copy into the file, its other link removed", true, TCopyStep::Copied,
         [](const QString &, const QString &link) { ASSERT_EQ(::unlink(bytesOf(link).constData()), 0); },
         false},
    };
    const QByteArray fresh = QByteArray("the new text, line after line\n").repeated(2000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("landing"));
        const QString path = dir + "/doc.txt";
        const QString link = dir + "/link.txt";
        TestEnv::writeBytes(path, "the old text\n");
        if (c.linked) {
            ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(link).constData()), 0);
        }
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at == c.at && c.act)
                                        c.act(path, link);
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(fresh));
        const bool committed = writer.commit();
        struct stat now {};
        ASSERT_EQ(::stat(bytesOf(path).constData(), &now), 0);
        if (!c.changed) {
            EXPECT_TRUE(committed);
            ASSERT_TRUE(writer.writtenFile().has_value());
            EXPECT_EQ(writer.writtenFile()->st_mtim.tv_nsec, now.st_mtim.tv_nsec);
            EXPECT_EQ(writer.writtenFile()->st_ctim.tv_nsec, now.st_ctim.tv_nsec);
            continue;
        }
        EXPECT_FALSE(writer.writtenFile().has_value()) << "the changed file's facts taken for the save's";
        EXPECT_EQ(committed, !c.linked);
        if (c.linked) {
            EXPECT_EQ(writer.failure(), SafeFile::TWriteFailure::ChangedWhileCopying);
            EXPECT_EQ(TestEnv::readBytes(QFile::decodeName(writer.keptOldText())), "the old text\n");
            EXPECT_TRUE(TestEnv::readBytes(QFile::decodeName(writer.keptNewText())) == fresh);
        }
    }
}

// The names in dir that hold mark (a temporary's or a copy's).
QStringList namesWith(const QString &dir, const QString &mark)
{
    return QDir(dir).entryList({QStringLiteral(".*") + mark + QStringLiteral("*")},
                               QDir::Files | QDir::Hidden | QDir::System);
}

// Another program renames files of its own over the names of what a save keeps beside
// the file while the save runs (its temporary, the copies of a copy into the file): when
// the save ends, and removes what it made, those files stay.
TEST(SafeFileLanding, AFileAnotherProgramPutsAtACopysNameStays)
{
    const struct {
        const char *what;
        bool linked;
        QStringList marks;
    } cases[] = {
        {"the copies of a copy into the file", true, {".marlune-old-", ".marlune-new-"}},
        {"the temporary of a save whose text is left waiting", false, {".marlune-tmp-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("ownname"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the old text\n");
        if (c.linked) {
            ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(dir + "/link.txt").constData()), 0);
        }
        QStringList taken;
        const auto takeTheNames = [&] {
            for (const QString &mark : c.marks) {
                for (const QString &name : namesWith(dir, mark)) {
                    const QString other = dir + "/other" + QString::number(taken.size());
                    TestEnv::writeBytes(other, "another program's file\n");
                    ASSERT_EQ(::rename(bytesOf(other).constData(), bytesOf(dir + '/' + name).constData()), 0);
                    taken << dir + '/' + name;
                }
            }
        };
        {
            SafeFile::Options options{.onCopyStep = [&](TCopyStep at) {
                if (at == TCopyStep::Copying)
                    takeTheNames();
            }};
            if (!c.linked)
                options.targetUnchanged = [&] {
                    takeTheNames();
                    return false;
                };
            SafeFile::Writer writer(path, options);
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.write("the new text\n"));
            EXPECT_EQ(writer.commit(), c.linked);
        }
        ASSERT_EQ(taken.size(), c.marks.size());
        for (const QString &name : taken)
            EXPECT_EQ(TestEnv::readBytes(name), "another program's file\n") << name.toStdString();
    }
}

} // namespace
