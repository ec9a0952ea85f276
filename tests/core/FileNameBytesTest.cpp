#include "core/FileNameBytes.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileNameBytes, EveryNameGoesBackToItsBytes)
{
    const struct {
        QByteArray bytes;
        bool text;
        const char *shown; // UTF-8
    } cases[] = {
        {"/docs/a b.txt", true, "/docs/a b.txt"},
        {"/docs/\xEC\xB1\x85.txt", true, "/docs/\xEC\xB1\x85.txt"},
        {"/docs/line\nfeed.txt", true, "/docs/line\\nfeed.txt"},
        {"/docs/a\xFF"
         "b.txt",
         false, "/docs/a\\xFFb.txt"},
        // CP949 bytes of a Korean name: a lead byte and its trail byte.
        {"/docs/\xC3\xA5.txt", true, "/docs/\xC3\xA5.txt"},
        {"/docs/\xC7\xD1.txt", false, "/docs/\\xC7\\xD1.txt"},
        // Cut, overlong and surrogate forms are not UTF-8.
        {"/x\xEC\xB1", false, "/x\\xEC\\xB1"},
        {"/x\xC0\xAF", false, "/x\\xC0\\xAF"},
        {"/x\xED\xB2\x80", false, "/x\\xED\\xB2\\x80"},
        {"/x\xF4\x90\x80\x80", false, "/x\\xF4\\x90\\x80\\x80"},
        // U+10080: its second half is the unit an escaped 0x80 would be.
        {"/x\xF0\x90\x82\x80"
         "\x80",
         false, "/x\xF0\x90\x82\x80\\x80"},
        {"/tab\there\x01", true, "/tab\\there\\x01"},
        {QByteArray(), true, ""},
    };
    for (const auto &c : cases) {
        const QString name = FileNameBytes::decode(c.bytes);
        EXPECT_EQ(FileNameBytes::encode(name), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(FileNameBytes::isText(name), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(FileNameBytes::shown(name), QString::fromUtf8(c.shown)) << c.bytes.toHex().constData();
        if (c.text) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.bytes.toHex().constData();
        }
    }
    // Every single byte value, each after a valid character.
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes = QByteArray("\xEA\xB0\x80") + char(b) + "z";
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::decode(bytes)), bytes) << b;
    }
}

// A NUL would end the name where the system reads it, so that the name would reach
// another file: a name holding one reaches none, with or without a byte escape after it.
TEST(FileNameBytes, ANameWithANulReachesNoFile)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("nul"));
    TestEnv::writeBytes(folder + QStringLiteral("/real.txt"), "the other file\n");
    const QString cut = folder + QStringLiteral("/real.txt");
    const QString names[] = {
        cut + QChar(0) + QChar(0xDCFF) + QStringLiteral(".txt"),
        cut + QChar(0) + QStringLiteral(".txt"),
        cut + QChar(0),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(FileNameBytes::shown(name).toStdString());
        EXPECT_TRUE(FileNameBytes::systemName(name).isEmpty());
        EXPECT_TRUE(FileNameBytes::reachable(name).isEmpty());
        EXPECT_EQ(FileNameBytes::encode(name).left(cut.size()), cut.toUtf8()) << "encode keeps every byte";
    }
    // Names without one reach their file, through a link when they are not text.
    EXPECT_EQ(FileNameBytes::systemName(cut), cut.toUtf8());
    EXPECT_EQ(FileNameBytes::reachable(cut), cut);
    const QString linked = FileNameBytes::reachable(folder + QStringLiteral("/a") + QChar(0xDCFF) + ".txt");
    ASSERT_FALSE(linked.isEmpty());
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}

// The bytes of a name reach its file, whatever they are; a pipe, a folder and a name
// holding a NUL open nothing, and the pipe's open does not wait for a writer.
TEST(FileNameBytes, AFileIsOpenedByItsNamesBytesAndOnlyWhenRegular)
{
    const QByteArray folder = QFile::encodeName(TestEnv::freshDir(QStringLiteral("bytes")));
    const QByteArray named = folder + "/a\xFF\xC7\xD1.zip";
    {
        QFile plain(QFile::decodeName(folder + "/plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("12345");
    }
    ASSERT_EQ(::rename((folder + "/plain").constData(), named.constData()), 0);
    ASSERT_EQ(::mkfifo((folder + "/pipe.zip").constData(), 0600), 0);
    const struct {
        const char *what;
        QString name;
        bool regular;
        bool isFolder;
        int64_t size;
    } cases[] = {
        {"regular", FileNameBytes::decode(named), true, false, 5},
        {"folder", FileNameBytes::decode(folder), false, true, 0},
        {"pipe", FileNameBytes::decode(folder + "/pipe.zip"), false, false, 0},
        {"NUL", FileNameBytes::decode(named) + QChar(0) + QStringLiteral("x"), false, false, 0},
        {"missing", FileNameBytes::decode(folder + "/gone.zip"), false, false, 0},
    };
    // The text a temporary file's name is made from keeps a tab and writes out the byte.
    EXPECT_EQ(FileNameBytes::asText(FileNameBytes::decode("a\xFF\tb")), QStringLiteral("a\\xFF\tb"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FileNameBytes::SystemPath path(c.name);
        const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(path);
        EXPECT_EQ(facts.regular, c.regular);
        EXPECT_EQ(facts.folder, c.isFolder);
        EXPECT_EQ(facts.size, c.size);
        const int fd = FileNameBytes::openRegularFile(path);
        EXPECT_EQ(fd >= 0, c.regular);
        if (fd >= 0) {
            char data[8] = {};
            EXPECT_EQ(::read(fd, data, sizeof data), 5);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a plain descriptor again";
            ::close(fd);
        }
    }
}

} // namespace
