// The fingerprint a save builds from the blocks it writes is the one a load takes from
// the whole bytes it read, however the bytes came in pieces; and it tells a file changed
// by another program from the one it was taken of, however the change hides.

#include "core/FileFingerprint.h"
#include "core/FileNameBytes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileFingerprintTest, BuiltInPiecesIsTheFingerprintOfTheWhole)
{
    const qsizetype block = qsizetype(kFingerprintBlock);
    const struct {
        qsizetype size;
        qsizetype piece;
    } cases[] = {
        {0, 1},
        {1, 1},
        {block - 1, 7},
        {block, block},
        {block + 1, 3},
        {3 * block + 5, 1000},
        {5 * block, 1 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes in pieces of " << c.piece);
        QByteArray bytes(c.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < c.size; ++i)
            bytes[i] = char(i * 131 % 251);
        TFileFingerprintBuilder builder;
        for (qsizetype at = 0; at < c.size; at += c.piece)
            builder.feed(bytes.constData() + at, size_t(std::min(c.piece, c.size - at)));
        FileNameBytes::FileFacts facts{.exists = true,
                                       .regular = true,
                                       .size = c.size,
                                       .mtimeNs = 42,
                                       .ctimeNs = 43,
                                       .device = 7,
                                       .inode = 11};
        const TFileFingerprint whole = FileFingerprint_Of(bytes.constData(), c.size, facts);
        EXPECT_TRUE(whole.taken());
        EXPECT_EQ(builder.finish(facts), whole);
        facts.size += 1;
        EXPECT_FALSE(builder.finish(facts).taken()) << "a file of another size is not what was written";
    }
}

namespace {

QByteArray middleText()
{
    QByteArray text;
    while (text.size() < 4 * kFingerprintBlock)
        text += "a line of the text, long enough to pass both end blocks\n";
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives the file at path the modification time of the file at from, as touch -r does.
void timeFrom(const QString &path, const struct stat &from)
{
    const timespec times[2] = {from.st_atim, from.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Waits until the clock the system stamps files with has passed time, so that a change
// now gets a later change time.
void waitPast(const timespec &time)
{
    const auto before = [&time] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return now.tv_sec < time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec <= time.tv_nsec);
    };
    while (before()) {
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

// What another program does to the file after the fingerprint was taken, and what the
// comparison says: a change in the middle with the time put back, and a file of the same
// size and time renamed into its place, are changes too. A link to another file put at the
// name is told as that, not by the other file's size.
TEST(FileFingerprintTest, TellsEveryChangeFromNone)
{
    const QByteArray text = middleText();
    const struct {
        const char *name;
        std::function<void(const QString &path, const struct stat &read)> change;
        TFileChange::Kind kind;
    } cases[] = {
        {"nothing", [](const QString &, const struct stat &) {}, TFileChange::Kind::None},
        {"a line appended",
         [](const QString &path, const struct stat &) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more\n");
         },
         TFileChange::Kind::Grew},
        {"a byte in the middle changed, the time put back",
         [&](const QString &path, const struct stat &read) {
             QByteArray changed = text;
             changed[changed.size() / 2] = '#';
             {
                 QFile file(path);
                 ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                 ASSERT_TRUE(file.seek(changed.size() / 2));
                 ASSERT_EQ(file.write("#", 1), 1);
             }
             timeFrom(path, read);
         },
         TFileChange::Kind::Changed},
        {"another file of the same size and time renamed into its place",
         [&](const QString &path, const struct stat &read) {
             QByteArray other = text;
             other[other.size() / 2] = '#';
             const QString beside = path + QStringLiteral(".new");
             writeFile(beside, other);
             timeFrom(beside, read);
             ASSERT_EQ(
                 std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
         },
         TFileChange::Kind::Changed},
        {"another, longer file renamed into its place",
         [&](const QString &path, const struct stat &) {
             const QString beside = path + QStringLiteral(".new");
             writeFile(beside, text + "more\n");
             ASSERT_EQ(
                 std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
         },
         TFileChange::Kind::Grew},
        {"a link to another, shorter file put at its name",
         [](const QString &path, const struct stat &) {
             writeFile(path + QStringLiteral(".other"), "short\n");
             ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
             ASSERT_EQ(::symlink("doc.txt.other", QFile::encodeName(path).constData()), 0);
         },
         TFileChange::Kind::LinksElsewhere},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeFile(path, text);
        struct stat read {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &read), 0);
        const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(FileNameBytes::SystemPath(path));
        TFileFingerprint print = FileFingerprint_Of(text.constData(), text.size(), facts);
        FileFingerprint_NoteName(print, path);
        waitPast(read.st_ctim);
        c.change(path, read);
        EXPECT_EQ(FileFingerprint_Compare(path, print).kind, c.kind);
    }
}

// A document whose file's bytes could not be told matches no file: any file at its name is
// a possible change, and no file is none. Without one, nothing is compared.
TEST(FileFingerprintTest, OneThatMatchesNoFileTellsEveryFileAsUnknown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    EXPECT_EQ(FileFingerprint_Compare(path, FileFingerprint_MatchingNone()).kind, TFileChange::Kind::None)
        << "no file";
    writeFile(path, "text\n");
    EXPECT_EQ(FileFingerprint_Compare(path, FileFingerprint_MatchingNone()).kind, TFileChange::Kind::Unknown);
    EXPECT_EQ(FileFingerprint_Compare(path, TFileFingerprint()).kind, TFileChange::Kind::None);
}

namespace {

// The fingerprint of the file at name as a load takes it.
TFileFingerprint readAt(const QString &name, const QByteArray &bytes)
{
    TFileFingerprint print =
        FileFingerprint_Of(bytes.constData(), bytes.size(), FileNameBytes::factsOf(FileNameBytes::SystemPath(name)));
    FileFingerprint_NoteName(print, name);
    return print;
}

} // namespace

// A document read through a link: the file an editor that saves by rename puts where the
// link leads is told by its size, the link itself being the one read through. The link
// put in the place of that one, to another file, is told as such; one that leads to no
// file leaves nothing to keep.
TEST(FileFingerprintTest, TellsALinkPutAtTheNameFromTheLinkReadThrough)
{
    const QByteArray text = middleText();
    const auto linkAt = [](const QString &link, const char *to) {
        ASSERT_EQ(::unlink(QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::symlink(to, QFile::encodeName(link).constData()), 0);
    };
    const struct {
        const char *name;
        std::function<void(const QString &link, const QString &file)> change;
        TFileChange::Kind kind;
    } cases[] = {
        {"nothing", [](const QString &, const QString &) {}, TFileChange::Kind::None},
        {"the file saved by rename, a line longer",
         [&](const QString &, const QString &file) {
             writeFile(file + QStringLiteral(".new"), text + "more\n");
             ASSERT_EQ(std::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(),
                                   QFile::encodeName(file).constData()),
                       0);
         },
         TFileChange::Kind::Grew},
        {"the link put back, leading to another file",
         [&](const QString &link, const QString &) { linkAt(link, "other.txt"); }, TFileChange::Kind::LinksElsewhere},
        {"the link put back, leading to itself",
         [&](const QString &link, const QString &) { linkAt(link, "link.txt"); }, TFileChange::Kind::None},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("doc.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    writeFile(dir.filePath(QStringLiteral("other.txt")), "another file\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, text);
        ::unlink(QFile::encodeName(link).constData());
        ASSERT_EQ(::symlink("doc.txt", QFile::encodeName(link).constData()), 0);
        const TFileFingerprint print = readAt(link, text);
        struct stat read {};
        ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &read), 0);
        // A link made in the place of the one read may get its inode number: its change
        // time tells it.
        waitPast(read.st_ctim);
        c.change(link, file);
        EXPECT_EQ(FileFingerprint_Compare(link, print).kind, c.kind);
    }
}

// After a save into the file stopped part way, the file is told as holding part of it,
// however it changed since; another file put at its name cannot be told, and no file is
// nothing to keep.
TEST(FileFingerprintTest, OneOfASaveStoppedInTheFileTellsThatFile)
{
    const QByteArray text = middleText();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    writeFile(path, text);
    const TFileFingerprint stopped = FileFingerprint_StoppedPartWay(readAt(path, text));
    EXPECT_EQ(FileFingerprint_Compare(path, stopped).kind, TFileChange::Kind::StoppedPartWay);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("appended by another program\n");
    }
    EXPECT_EQ(FileFingerprint_Compare(path, stopped).kind, TFileChange::Kind::StoppedPartWay) << "appended";
    writeFile(path + QStringLiteral(".new"), text);
    ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                          QFile::encodeName(path).constData()),
              0);
    EXPECT_EQ(FileFingerprint_Compare(path, stopped).kind, TFileChange::Kind::Unknown) << "another file";
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(FileFingerprint_Compare(path, stopped).kind, TFileChange::Kind::None) << "no file";
}
