/*
 * Tests whole-file reading, saving, splitting and joining on real files in fresh folders from
 * TestEnv. ReadFileBuf returns the units and reports the byte length and a form code through its
 * reference arguments. ReadFile returns the same text as a QString, and LoadFromFile splits it
 * into lines. Saving writes through a temporary file, so a failed write leaves the old file in
 * place.
 */
#include "core/MulibTextFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each int is narrowed to char, so values from 0x80 up give the raw bytes these cases need.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QString unitsText(const char16_t *p)
{
    // A null buffer shows as "<null>" in a failure message instead of being dereferenced.
    return p ? QStringView(p).toString() : QStringLiteral("<null>");
}

TEST(MulibTextFile, ReadsEachFormKeepingTheMark)
{
    // The byte-order mark stays at the front of the text. A lone byte after UTF-16 units fills the
    // low half of a final unit for little-endian and the high half for big-endian. Text ends at
    // the first NUL unit or byte, while the length still counts every byte.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
        int form;
    } cases[] = {
        {"empty", QByteArray(), "", kFormAnsi},
        {"utf16le", bytesOf({0xFF, 0xFE, 0x41, 0x00}), u"\ufeffA"_qs, kFormUtf16LE},
        {"utf16be", bytesOf({0xFE, 0xFF, 0x00, 0x41}), u"\ufeffA"_qs, kFormUtf16BE},
        {"utf8", bytesOf({0xEF, 0xBB, 0xBF, 0x41}), u"\ufeffA"_qs, kFormUtf8},
        {"plain", bytesOf({0x41}), "A", kFormAnsi},
        {"cp949", bytesOf({0xC7, 0xD1, 0xB1, 0xDB}), u"\ud55c\uae00"_qs, kFormAnsi},
        {"utf16be-odd", bytesOf({0xFE, 0xFF, 0x00, 0x41, 0x42}), u"\ufeffA\u4200"_qs, kFormUtf16BE},
        {"utf16le-odd", bytesOf({0xFF, 0xFE, 0x41, 0x00, 0x42}), u"\ufeffAB"_qs, kFormUtf16LE},
        {"utf16-nul", bytesOf({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), u"\ufeffA"_qs, kFormUtf16LE},
        {"ansi-nul", bytesOf({0x41, 0x00, 0x42}), "A", kFormAnsi},
    };
    const QString dir = TestEnv::freshDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        TestEnv::writeBytes(path, c.bytes);

        // -5 is no value these functions report, so each check proves the argument was written.
        int64_t length = -5;
        int form = -5;
        const auto buf = ReadFileBuf(path, length, form);
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(unitsText(buf.get()), c.text);
        EXPECT_EQ(length, c.bytes.size());
        EXPECT_EQ(form, c.form);

        int64_t readLength = -5;
        EXPECT_EQ(ReadFile(path, readLength), c.text);
        EXPECT_EQ(readLength, c.bytes.size());
    }
}

TEST(MulibTextFile, MissingOrUnreadableFile)
{
    const QString dir = TestEnv::freshDir();
    // A folder exists but cannot be read as a file, so it must fail the same way as a missing
    // path.
    for (const QString &path : {dir + "/missing", dir}) {
        SCOPED_TRACE(path.toStdString());
        int64_t length = 0;
        int form = 0;
        EXPECT_EQ(ReadFileBuf(path, length, form), nullptr);
        EXPECT_EQ(length, -1);
        EXPECT_EQ(form, kFormNotRead);
        length = 0;
        EXPECT_EQ(ReadFile(path, length), "");
        EXPECT_EQ(length, -1);
        EXPECT_EQ(LoadFromFile(path), nullptr);
    }
}

TEST(MulibTextFile, FileTooLargeIsRefusedWithItsSize)
{
    const QString path = TestEnv::freshDir() + "/huge";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const int64_t size = kMaxWholeFileBytes + 4096; // sparse: takes no disk space
    ASSERT_TRUE(file.resize(size));
    file.close();

    int64_t length = 0;
    int form = 0;
    EXPECT_EQ(ReadFileBuf(path, length, form), nullptr);
    // The length still reports the real size, so a caller can tell an oversized file from a
    // missing one.
    EXPECT_EQ(length, size);
    EXPECT_EQ(form, kFormTooLarge);
    EXPECT_EQ(ReadFile(path, length), "");
    EXPECT_EQ(length, size);
    EXPECT_EQ(LoadFromFile(path), nullptr);
}

TEST(MulibTextFile, FileReportingSizeZeroIsReadToItsEnd)
{
    // Files under /proc report a size of 0 but hold text.
    int64_t length = 0;
    // The length counts what was read, not the 0 the file system reports. For this ASCII text,
    // bytes and units agree.
    const QString text = ReadFile("/proc/self/status", length);
    EXPECT_TRUE(text.startsWith("Name:"));
    EXPECT_EQ(length, text.size());
}

TEST(MulibTextFile, SaveUnicodeWritesOneMark)
{
    const QString dir = TestEnv::freshDir();
    // Units are written little-endian after an FF FE mark, which is added only when the data does
    // not already begin with U+FEFF. A count of 0 writes an empty file with no mark.
    const char16_t marked[] = {0xFEFF, u'A'};
    const char16_t plain[] = {u'A', 0x4E00};
    ASSERT_TRUE(SaveFile_Unicode(dir + "/marked", marked, 2));
    EXPECT_EQ(TestEnv::readBytes(dir + "/marked"), bytesOf({0xFF, 0xFE, 0x41, 0x00}));
    ASSERT_TRUE(SaveFile_Unicode(dir + "/plain", plain, 2));
    EXPECT_EQ(TestEnv::readBytes(dir + "/plain"), bytesOf({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x4E}));
    ASSERT_TRUE(SaveFile_Unicode(dir + "/empty", plain, 0));
    EXPECT_TRUE(QFileInfo::exists(dir + "/empty"));
    EXPECT_EQ(QFileInfo(dir + "/empty").size(), 0);

    EXPECT_EQ(ReadFile(dir + "/plain"), u"\ufeffA\u4e00"_qs);
}

TEST(MulibTextFile, SaveRefusesBadArgumentsAndKeepsTheOldFileOnFailure)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/keep";
    TestEnv::writeBytes(path, "old");
    const char data[] = "new";
    // An empty path, null data or a negative length is refused without touching the old file.
    EXPECT_FALSE(SaveFile("", data, 3));
    EXPECT_FALSE(SaveFile(path, nullptr, 3));
    EXPECT_FALSE(SaveFile(path, data, -1));
    EXPECT_FALSE(SaveFile_Unicode(path, nullptr, 1));
    EXPECT_EQ(TestEnv::readBytes(path), "old");

    if (geteuid() != 0) { // the superuser writes into any folder
        // The folder refuses the temporary file: the write fails and the old file stays.
        ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(SaveFile(path, data, 3));
        EXPECT_FALSE(SaveFile_Unicode(path, u"new", 3));
        // Write access is restored before the later saves, which need to write into this folder
        // again.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(TestEnv::readBytes(path), "old");
    }

    ASSERT_TRUE(SaveFile(path, data, 3));
    EXPECT_EQ(TestEnv::readBytes(path), "new");
    ASSERT_TRUE(SaveFile(path, data, 0));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(MulibTextFile, PartialWriteFailsAndKeepsTheOldFile)
{
    const QString dir = TestEnv::freshDir();
    const QByteArray big(64 * 1024, 'n');
    const std::u16string bigUnits(64 * 1024, u'n');
    TestEnv::writeBytes(dir + "/bytes", "old");
    TestEnv::writeBytes(dir + "/units", "old");
    TestEnv::writeBytes(dir + "/book.001", big);
    bool saved = true, savedUnicode = true, attached = true;
    {
        // The limit lasts only for this block, so the checks below run without it. 4096 bytes is
        // far below the 64 KiB each call must write.
        TestEnv::FileSizeLimit limit(4096);
        saved = SaveFile(dir + "/bytes", big.constData(), big.size());
        savedUnicode = SaveFile_Unicode(dir + "/units", bigUnits.data(), int64_t(bigUnits.size()));
        attached = FileAttach(dir + "/book.001");
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedUnicode);
    EXPECT_FALSE(attached);
    EXPECT_EQ(TestEnv::readBytes(dir + "/bytes"), "old");
    EXPECT_EQ(TestEnv::readBytes(dir + "/units"), "old");
    // The joined output, named without the .001 suffix, must not survive the failed attach.
    EXPECT_FALSE(QFileInfo::exists(dir + "/book"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3); // no temporary file left behind
}

TEST(MulibTextFile, SplitAndAttachPieces)
{
    const QString dir = TestEnv::freshDir();
    const QString path = dir + "/book.bin";
    QByteArray content;
    // i * 7 varies the bytes, so a piece joined out of order would not match.
    for (int i = 0; i < 2500; ++i)
        content.append(char(i * 7));
    TestEnv::writeBytes(path, content);

    // A piece size of 1024 is refused and writes nothing, while 1025 splits 2500 bytes as 1025 +
    // 1025 + 450.
    EXPECT_FALSE(FileSplit(path, 1024));
    EXPECT_FALSE(QFileInfo::exists(path + ".001"));

    ASSERT_TRUE(FileSplit(path, 1025));
    EXPECT_EQ(QFileInfo(path + ".001").size(), 1025);
    EXPECT_EQ(QFileInfo(path + ".002").size(), 1025);
    EXPECT_EQ(QFileInfo(path + ".003").size(), 450);
    EXPECT_FALSE(QFileInfo::exists(path + ".004"));

    ASSERT_TRUE(QFile::remove(path));
    // Attaching starts at .001 and recreates the path without that suffix, which was removed first
    // so the join must build it.
    ASSERT_TRUE(FileAttach(path + ".001"));
    EXPECT_EQ(TestEnv::readBytes(path), content);
}

TEST(MulibTextFile, SplitAndAttachRefusals)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/empty", QByteArray());
    EXPECT_FALSE(FileSplit(dir + "/empty", 2048));
    EXPECT_FALSE(FileSplit(dir + "/missing", 2048));
    EXPECT_FALSE(FileSplit("", 2048));

    TestEnv::writeBytes(dir + "/x.002", "piece");
    // A name ending in .002, or with text after .001, starts no join.
    EXPECT_FALSE(FileAttach(dir + "/x.002"));
    EXPECT_FALSE(FileAttach(dir + "/x.001.bak"));

    // No first piece: an existing file under the output name is left alone.
    TestEnv::writeBytes(dir + "/kept", "precious");
    EXPECT_FALSE(FileAttach(dir + "/kept.001"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/kept"), "precious");
}

TEST(MulibTextFile, LoadLinesLikeAStringList)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"mixed-ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"trailing-end", "a\r\n", {"a"}},
        {"blank-lines", "\n\nx\n", {"", "", "x"}},
        {"empty", "", {}},
        {"utf8-mark", bytesOf({0xEF, 0xBB, 0xBF, 'k', '=', 'v', '\n'}), {"k=v"}},
        {"utf16le-mark", bytesOf({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}), {"a", "b"}},
        {"cp949", bytesOf({0xC7, 0xD1, '\n', 0xB1, 0xDB}), {u"\ud55c"_qs, u"\uae00"_qs}},
    };
    const QString dir = TestEnv::freshDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        TestEnv::writeBytes(path, c.bytes);
        const auto list = LoadFromFile(path);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, c.lines);
    }
}

} // namespace
