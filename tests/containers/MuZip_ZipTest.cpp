/*
 * Tests TMuZip_Zip, the minizip-based zip reader, and TMuZipBase::cleanMemberName. A fixture
 * archive mixes UTF-8 and code page 949 names, a folder entry, an empty member, two members with
 * one file name in different folders, an .mp4 the listing hides, and a nested zip. Tests check
 * listing, case-insensitive lookup with and without the file-name rule, extraction to files and
 * memory, refusal of outside destinations, damaged data, dishonest header sizes, zip64 size fields
 * and broken archives. Later tests check that duplicate names resolve as the name dictionaries
 * say, that a first lookup agrees with repeated ones, and that archives written to disk or memory
 * read back.
 */
#include "containers/MuZip_Zip.h"
#include "core/MuHash.h"
#include "core/Mubufansi.h"
#include "core/Muutil.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

#include <sys/stat.h>

namespace {

using namespace ArchiveFixtures;

QString tempDest(const QString &name)
{
    return TempFolder::path() + u'/' + name;
}

class ZipReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestEnv::freshDir(QStringLiteral("zip")) + QStringLiteral("/book.zip");
        // Entry numbers follow this order: 0 Page01, 1 the code page 949 name, 2 the Japanese
        // name, 3 the folder, 4 empty.txt, 5 a/x.txt, 6 b/x.txt, 7 movie.mp4, 8 inner.zip; later
        // tests rely on these numbers.
        writeZip(path,
                 {
                     utf8(QStringLiteral("dir/Sub/Page01.TXT"), "page one"),
                     cp949(QStringLiteral("한글/설명.txt"), "cp949 named"),
                     utf8(QStringLiteral("日本/読む.txt"), "utf8 named"),
                     folder("dir/"),
                     utf8(QStringLiteral("empty.txt"), QByteArray()),
                     utf8(QStringLiteral("a/x.txt"), "ax"),
                     utf8(QStringLiteral("b/x.txt"), "bx"),
                     utf8(QStringLiteral("movie.mp4"), "hidden kind"),
                     utf8(QStringLiteral("inner.zip"), zipBytes({utf8(QStringLiteral("in.txt"), "inside")})),
                 });
        // Opening in SetUp gives every test a reader with the fixture already listed.
        ASSERT_TRUE(zip.Open(path, QString(), true));
    }

    QString path;
    TMuZip_Zip zip;
};

TEST_F(ZipReader, ListsSupportedMembersWithBackslashPaths)
{
    const QStringList expected{
        QStringLiteral("dir\\Sub\\Page01.TXT"),
        QStringLiteral("한글\\설명.txt"),
        QStringLiteral("日本\\読む.txt"),
        QStringLiteral("empty.txt"),
        QStringLiteral("a\\x.txt"),
        QStringLiteral("b\\x.txt"),
        QStringLiteral("inner.zip"),
    };
    // The listing drops the folder and the .mp4 but keeps stored order and case, with slashes
    // turned to backslashes; the code page 949 name decodes to the same Hangul text as a UTF-8
    // one.
    EXPECT_EQ(*zip.getFileList(), expected);
    EXPECT_TRUE(zip.isOpened());
    EXPECT_EQ(zip.getOpenPath(), path);
    // entry numbers count the folder and the hidden member too
    EXPECT_EQ(zip.GetFileName(4), QStringLiteral("empty.txt"));
    // Entry 3 is the folder and entry 7 the hidden .mp4; neither has a name, and the folder's size
    // is -1.
    EXPECT_EQ(zip.GetFileName(3), QString());
    EXPECT_EQ(zip.GetFileSize(3), -1);
    EXPECT_EQ(zip.GetFileName(7), QString());
    // inner.zip keeps entry number 8 although it is seventh in the listing.
    EXPECT_EQ(zip.GetFileIndex(QStringLiteral("inner.zip")), 8);
}

TEST_F(ZipReader, LooksMembersUpByPathThenByFileName)
{
    struct Case {
        QString name;
        bool openLike;
        int index;
    };
    // Exact paths match whatever their case and slash style. With the file-name rule on, an
    // unmatched path falls back to its file name and takes the first match in lower-cased key
    // order, so c/x.txt finds a\x.txt, while an exact match such as b/x.txt beats that rule.
    // Hidden kinds and an empty name are never found.
    const Case cases[] = {
        {QStringLiteral("dir/sub/page01.txt"), false, 0},
        {QStringLiteral("DIR\\SUB\\PAGE01.TXT"), false, 0},
        {QStringLiteral("page01.txt"), false, -1},
        {QStringLiteral("other/PAGE01.txt"), true, 0},
        {QStringLiteral("c/x.txt"), true, 5}, // first in key order: a\x.txt
        {QStringLiteral("b/x.txt"), true, 6}, // the same folder wins over the name rule
        {QStringLiteral("한글/설명.TXT"), false, 1},
        {QStringLiteral("movie.mp4"), true, -1},
        {QString(), true, -1},
    };
    for (const Case &c : cases) {
        zip.setOpenLike(c.openLike);
        EXPECT_EQ(zip.GetFileIndex(c.name), c.index) << c.name.toStdString();
    }
    zip.setOpenLike(false);
    // 8 is the length of "page one", and the size by path and by entry number must agree.
    EXPECT_EQ(zip.GetFileSize(QStringLiteral("dir/sub/page01.txt")), 8);
    EXPECT_EQ(zip.GetFileSize(0), 8);
    EXPECT_EQ(zip.GetFileSize(QStringLiteral("empty.txt")), 0);
}

TEST_F(ZipReader, ExtractsIntoPrivateFilesWithTheEntryTime)
{
    const QString dest = tempDest(QStringLiteral("zipreader/sub/page.txt"));
    ASSERT_TRUE(zip.Unzip(dest, QStringLiteral("dir/Sub/Page01.TXT")));
    EXPECT_EQ(TestEnv::readBytes(dest), "page one");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dest).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file's modification time is taken from the entry's stored time.
    EXPECT_EQ(QFileInfo(dest).lastModified(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)));
    // a second extraction replaces the file
    ASSERT_TRUE(zip.Unzip(dest, QStringLiteral("a/x.txt")));
    EXPECT_EQ(TestEnv::readBytes(dest), "ax");
    // an empty member makes an empty file
    const QString empty = tempDest(QStringLiteral("zipreader/empty.txt"));
    ASSERT_TRUE(zip.Unzip(empty, QStringLiteral("empty.txt")));
    EXPECT_TRUE(QFileInfo(empty).isFile());
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    // Only the two destinations exist: extracting again over sub/page.txt replaced it in place and
    // left no sibling file.
    EXPECT_EQ(filesUnder(tempDest(QStringLiteral("zipreader"))),
              (QStringList{QStringLiteral("empty.txt"), QStringLiteral("sub/page.txt")}));
}

TEST_F(ZipReader, RefusesDestinationsOutsideTheTemporaryFolder)
{
    const QString outside = TestEnv::freshDir(QStringLiteral("outside"));
    // These are refused: a folder outside, .. escapes that still start with the temporary folder,
    // the temporary folder itself, and a relative path.
    const QString dests[] = {
        outside + QStringLiteral("/a.txt"),
        tempDest(QStringLiteral("../escape.txt")),
        tempDest(QStringLiteral("x/../../escape.txt")),
        TempFolder::path(),
        QStringLiteral("relative.txt"),
    };
    for (const QString &dest : dests)
        EXPECT_FALSE(zip.Unzip(dest, QStringLiteral("a/x.txt"))) << dest.toStdString();
    EXPECT_TRUE(filesUnder(outside).isEmpty());
    // Nothing lands in the temporary folder's parent, where the .. paths pointed.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(TempFolder::path()).path() + QStringLiteral("/escape.txt")));
    // A missing member fails before any file is created.
    EXPECT_FALSE(zip.Unzip(tempDest(QStringLiteral("missing.txt")), QStringLiteral("no/such.txt")));
    EXPECT_FALSE(QFileInfo::exists(tempDest(QStringLiteral("missing.txt"))));
}

TEST_F(ZipReader, ReadsMembersIntoMemory)
{
    int64_t size = 0;
    QByteArray data = zip.Unzip(QStringLiteral("日本/読む.txt"), size);
    EXPECT_EQ(data, "utf8 named");
    // 10 is the byte length of "utf8 named", and the NUL after it lets callers treat the data as a
    // C string.
    EXPECT_EQ(size, 10);
    EXPECT_EQ(data.constData()[size], '\0');

    data = zip.Unzip(QStringLiteral("empty.txt"), size);
    // Both an empty and a missing member return a null array, and only size (0 or -1) tells them
    // apart.
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(size, 0);

    data = zip.Unzip(QStringLiteral("nothing.txt"), size);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(size, -1);

    TMuBufAnsi buf;
    // MemUnzip by entry number: entry 1 is the code page 949 member, entry 4 the empty one, which
    // succeeds with size 0, and entry 3 the folder, which fails.
    ASSERT_TRUE(zip.MemUnzip(buf, 1));
    EXPECT_EQ(QByteArray(buf.get(), buf.size()), "cp949 named");
    ASSERT_TRUE(zip.MemUnzip(buf, 4));
    EXPECT_EQ(buf.size(), 0);
    EXPECT_FALSE(zip.MemUnzip(buf, 3));

    char small[4];
    // The fixed-buffer form fails when the 11-byte member does not fit in 4 bytes.
    EXPECT_FALSE(zip.MemUnzip(1, small, sizeof small));
    char room[32] = {};
    // room is zero-filled, so EXPECT_STREQ finds a terminator after the 11 bytes.
    EXPECT_TRUE(zip.MemUnzip(1, room, sizeof room));
    EXPECT_STREQ(room, "cp949 named");
}

TEST_F(ZipReader, NestedZipMemberOpensFromItsExtractedFile)
{
    const QString inner = tempDest(QStringLiteral("nested/inner.zip"));
    // The nested archive is copied out byte for byte, and it opens as an archive of its own.
    ASSERT_TRUE(zip.Unzip(inner, QStringLiteral("inner.zip")));
    TMuZip_Zip second;
    ASSERT_TRUE(second.Open(inner, QString(), true));
    int64_t size = 0;
    EXPECT_EQ(second.Unzip(QStringLiteral("in.txt"), size), "inside");
}

TEST_F(ZipReader, CloseForgetsEverything)
{
    // After Close, the list is empty rather than null, lookups give -1 and extraction fails.
    ASSERT_TRUE(zip.Close());
    EXPECT_FALSE(zip.isOpened());
    EXPECT_TRUE(zip.getFileList()->isEmpty());
    EXPECT_EQ(zip.GetFileIndex(QStringLiteral("a/x.txt")), -1);
    EXPECT_EQ(zip.GetFileSize(QStringLiteral("a/x.txt")), -1);
    EXPECT_FALSE(zip.Unzip(tempDest(QStringLiteral("closed.txt")), QStringLiteral("a/x.txt")));
}

TEST(ZipReaderNames, HostileNamesStayInsideAFolder)
{
    struct Case {
        const char *stored;
        const char *listed;
    };
    // cleanMemberName drops . and empty segments, lets .. remove the segment before it and
    // discards .. with nothing to remove, strips a leading slash and a drive prefix, and joins
    // with backslashes; keep/../mid/../end.txt becomes end.txt, and a bare .. cleans to an empty
    // name.
    const Case cases[] = {
        {"../../evil.txt", "evil.txt"},
        {"..\\..\\evil2.txt", "evil2.txt"},
        {"/etc/passwd.txt", "etc\\passwd.txt"},
        {"c:\\windows\\win.txt", "windows\\win.txt"},
        {"a/./b//c.txt", "a\\b\\c.txt"},
        {"keep/../mid/../end.txt", "end.txt"},
        {"..", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMuZipBase::cleanMemberName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.listed))
            << c.stored;
    // A 300-character name is kept whole, and an embedded NUL is removed without cutting the name.
    EXPECT_EQ(TMuZipBase::cleanMemberName(QString(300, u'x')), QString(300, u'x'));
    EXPECT_EQ(TMuZipBase::cleanMemberName(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.txt")),
              QStringLiteral("ab.txt"));

    const QString path = TestEnv::freshDir(QStringLiteral("hostile")) + QStringLiteral("/h.zip");
    std::vector<ZipEntry> entries;
    for (const Case &c : cases)
        entries.push_back(utf8(QString::fromUtf8(c.stored), "x"));
    writeZip(path, entries);
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(path, QString(), true));
    // Seven entries are stored, but the one whose name cleans to empty is not listed, leaving 6.
    EXPECT_EQ(zip.getFileList()->size(), 6);
    // evil.txt is entry 0, the cleaned form of ../../evil.txt.
    EXPECT_EQ(zip.GetFileIndex(QStringLiteral("evil.txt")), 0);
    const QString dest = tempDest(QStringLiteral("hostile/evil.txt"));
    ASSERT_TRUE(zip.Unzip(dest, QStringLiteral("evil.txt")));
    // The extracted file stays in the chosen folder, and no file appears where the stored ..
    // segments point.
    EXPECT_EQ(filesUnder(tempDest(QStringLiteral("hostile"))), QStringList{QStringLiteral("evil.txt")});
}

TEST(ZipReaderFaults, DamagedDataFailsAndLeavesNoFile)
{
    QByteArray bytes =
        zipBytes({utf8(QStringLiteral("big.txt"), QByteArray(20000, 'a') + QByteArray(20000, 'b'))});
    // spoil the compressed data after the local header
    for (int i = 60; i < 80; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    const QString path = TestEnv::freshDir(QStringLiteral("damaged")) + QStringLiteral("/d.zip");
    TestEnv::writeBytes(path, bytes);
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(path, QString(), true));
    const QString folder = tempDest(QStringLiteral("damaged"));
    TestEnv::writeBytes(folder + QStringLiteral("/old.txt"), "old");
    // A failed extraction creates no new file and does not replace an existing one.
    EXPECT_FALSE(zip.Unzip(folder + QStringLiteral("/big.txt"), QStringLiteral("big.txt")));
    EXPECT_FALSE(zip.Unzip(folder + QStringLiteral("/old.txt"), QStringLiteral("big.txt")));
    EXPECT_EQ(filesUnder(folder), QStringList{QStringLiteral("old.txt")});
    EXPECT_EQ(TestEnv::readBytes(folder + QStringLiteral("/old.txt")), "old");
    int64_t size = 0;
    EXPECT_TRUE(zip.Unzip(QStringLiteral("big.txt"), size).isNull());
}

TEST(ZipReaderFaults, HeaderSizesAreCheckedAgainstTheData)
{
    const QByteArray good = zipBytes({utf8(QStringLiteral("a.txt"), "0123456789")});
    const QString folder = TestEnv::freshDir(QStringLiteral("sizes"));
    struct Case {
        quint32 claimed;
        int64_t listed;
    };
    // patchSize rewrites the stored size of a.txt while its data stays ten bytes. The 3000000000
    // claim is listed as given, 20 and 4 disagree with the data, and every read must fail without
    // creating a file.
    const Case cases[] = {{3000000000u, 3000000000LL}, {20, 20}, {4, 4}};
    for (const Case &c : cases) {
        const QString path = folder + QStringLiteral("/s%1.zip").arg(c.claimed);
        TestEnv::writeBytes(path, patchSize(good, "a.txt", c.claimed));
        TMuZip_Zip zip;
        ASSERT_TRUE(zip.Open(path, QString(), true));
        EXPECT_EQ(zip.GetFileSize(QStringLiteral("a.txt")), c.listed);
        int64_t size = 0;
        EXPECT_TRUE(zip.Unzip(QStringLiteral("a.txt"), size).isNull()) << c.claimed;
        EXPECT_FALSE(zip.Unzip(tempDest(QStringLiteral("sizes.txt")), QStringLiteral("a.txt")));
        EXPECT_FALSE(QFileInfo::exists(tempDest(QStringLiteral("sizes.txt"))));
    }
}

// One deflated entry whose 32-bit sizes are the zip64 marker in both headers, the real
// sizes in zip64 fields, as writers that always write zip64 leave them; usize is what
// the central field claims.
QByteArray forcedZip64(const QByteArray &name, const QByteArray &data, quint64 usize)
{
    // compressBound plus 64 bytes leaves room for the whole deflate output, so one Z_FINISH call
    // completes the stream.
    QByteArray packed(int(compressBound(uLong(data.size()))) + 64, '\0');
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header, which is what zip method 8
    // stores.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    // This trims the buffer to the bytes actually produced.
    packed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));

    QByteArray out;
    // Little-endian writers appending 2, 4 and 8 bytes to out.
    const auto u16 = [&out](quint32 v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&](quint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    const auto u64 = [&](quint64 v) { u32(quint32(v)), u32(quint32(v >> 32)); };
    // Zip64 extra field: id 1, 16 data bytes, the claimed uncompressed size usize, then the real
    // compressed size; 2 + 2 + 16 = 20 is the extra length that common writes.
    const auto zip64Field = [&] { u16(1), u16(16), u64(usize), u64(quint64(packed.size())); };
    const auto common = [&] {
        // These fields are shared by both headers: version 45, no flags, method 8, fixed time and
        // date, the CRC, both 32-bit sizes set to the zip64 marker 0xFFFFFFFF, the name length and
        // a 20-byte extra field.
        u16(45), u16(0), u16(8), u16(0), u16(0x21), u32(crc), u32(0xFFFFFFFFu), u32(0xFFFFFFFFu);
        u16(quint32(name.size())), u16(20);
    };
    // Local file header, followed by name, zip64 field and data.
    u32(0x04034b50);
    common();
    out += name;
    zip64Field();
    out += packed;
    // Offset of the central directory, kept for the end record.
    const quint32 directory = quint32(out.size());
    u32(0x02014b50), u16(45);
    common();
    // Comment length, disk number, internal attributes, external attributes, and the local
    // header's offset 0.
    u16(0), u16(0), u16(0), u32(0), u32(0);
    out += name;
    zip64Field();
    const quint32 directorySize = quint32(out.size()) - directory;
    // End of central directory: one entry on this disk and in total, the directory's size and
    // offset, and no comment.
    u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(directorySize), u32(directory), u16(0);
    return out;
}

// Sizes in zip64 fields count: the listing gives them, and a member that claims 5 GiB
// there is refused for its real claim. (Reading such a member is minizip's: the
// installed one does not take sizes from these fields and fails the read.)
TEST(ZipReaderFaults, SizesInZip64FieldsAreTheSizes)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("zip64"));
    const QByteArray text = QByteArray("zip64 member text, ").repeated(50);
    const QString small = folder + QStringLiteral("/small.zip");
    TestEnv::writeBytes(small, forcedZip64("a.txt", text, quint64(text.size())));
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(small, QString(), true));
    // With an honest zip64 field, the listed size is the real 19 * 50 = 950 bytes.
    EXPECT_EQ(zip.GetFileSize(QStringLiteral("a.txt")), text.size());

    const QString huge = folder + QStringLiteral("/huge.zip");
    TestEnv::writeBytes(huge, forcedZip64("a.txt", text, quint64(5) << 30));
    TMuZip_Zip claims;
    ASSERT_TRUE(claims.Open(huge, QString(), true));
    // 5 << 30 is 5368709120, listed from the zip64 field rather than from the 0xFFFFFFFF marker.
    EXPECT_EQ(claims.GetFileSize(QStringLiteral("a.txt")), int64_t(5) << 30);
    // Extraction is refused for that claim with ExtractTooLarge, whose second argument is the
    // claimed size formatted as 5.0 GB.
    EXPECT_FALSE(claims.Unzip(tempDest(QStringLiteral("zip64.txt")), QStringLiteral("a.txt")));
    EXPECT_EQ(claims.lastErrorInfo().key, QStringLiteral("ExtractTooLarge"));
    EXPECT_EQ(claims.lastErrorInfo().args.value(1), QStringLiteral("5.0 GB"));
}

TEST(ZipReaderFaults, BrokenArchivesDoNotOpen)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("broken"));
    const QByteArray good = zipBytes({utf8(QStringLiteral("a.txt"), QByteArray(5000, 'z'))});
    // The fixed seed 5 keeps the noise the same on every run.
    std::mt19937 rng(5);
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = static_cast<char>(rng());
    const std::pair<const char *, QByteArray> files[] = {
        {"truncated.zip", good.left(good.size() / 2)},
        {"noise.zip", noise},
        {"empty.zip", QByteArray()},
    };
    for (const auto &[name, bytes] : files) {
        const QString path = folder + u'/' + QString::fromUtf8(name);
        TestEnv::writeBytes(path, bytes);
        TMuZip_Zip zip;
        // Half a valid zip, random noise and an empty file all fail, and a failed Open leaves the
        // reader closed.
        EXPECT_FALSE(zip.Open(path, QString(), true)) << name;
        EXPECT_FALSE(zip.isOpened());
    }
    TMuZip_Zip zip;
    EXPECT_FALSE(zip.Open(folder + QStringLiteral("/missing.zip"), QString(), true));
    // A missing file and a folder path also fail.
    EXPECT_FALSE(zip.Open(folder, QString(), true));
}

TEST(ZipReaderFaults, FoldersAndHiddenKindsOnlyOpenEmpty)
{
    const QString path = TestEnv::freshDir(QStringLiteral("onlydirs")) + QStringLiteral("/o.zip");
    writeZip(path, {folder("a/"), utf8(QStringLiteral("a/song.mp3"), "x")});
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(path, QString(), true));
    // A zip holding only a folder and a hidden kind opens with an empty listing rather than
    // failing.
    EXPECT_TRUE(zip.getFileList()->isEmpty());
}

TEST(ZipReaderNames, ALaterDuplicateNameWinsTheMaps)
{
    const QString path = TestEnv::freshDir(QStringLiteral("dups")) + QStringLiteral("/d.zip");
    writeZip(path, {utf8(QStringLiteral("Dup.txt"), "first"), utf8(QStringLiteral("z.txt"), "z"),
                    utf8(QStringLiteral("dup.TXT"), "second!")});
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(path, QString(), true));
    // Dup.txt and dup.TXT share the lower-case key dup.txt, so the listing keeps all three while
    // the name dictionary holds 2 keys and the index dictionary 3.
    EXPECT_EQ(zip.getFileList()->size(), 3);
    // The later duplicate, entry 2, owns the key, so lookup finds it and the size is 7, the length
    // of "second!".
    EXPECT_EQ(zip.GetFileIndex(QStringLiteral("DUP.txt")), 2);
    EXPECT_EQ(zip.GetFileSize(QStringLiteral("dup.txt")), 7);
    EXPECT_EQ(zip.getFileNameList()->count, 2);
    EXPECT_EQ(zip.getFileIndexList()->count, 3);
    // Entry 0's name comes back as the lower-cased key.
    EXPECT_EQ(zip.GetFileName(0), QStringLiteral("dup.txt"));
}

TEST(ZipReaderNames, LookupsAnswerAsTheListingsDictionaries)
{
    // Paths whose lower case differs in length or only in some letters, duplicates that
    // differ in case, and names that sort around one another.
    const QStringList stored{
        QStringLiteral("İstanbul/Ödev.txt"), QStringLiteral("straße.txt"), QStringLiteral("STRASSE.txt"),
        QStringLiteral("a/B.txt"),           QStringLiteral("A/b.TXT"),    QStringLiteral("a/b.txt.txt"),
        QStringLiteral("Ω/σ.txt"),           QStringLiteral("z.txt"),      QStringLiteral("a.txt"),
    };
    std::vector<ZipEntry> members;
    for (const QString &name : stored)
        members.push_back(utf8(name, name.toUtf8()));
    const QString path = TestEnv::freshDir(QStringLiteral("lookups")) + QStringLiteral("/l.zip");
    writeZip(path, members);
    TMuZip_Zip zip;
    ASSERT_TRUE(zip.Open(path, QString(), true));
    const QStringList listed = *zip.getFileList();
    // listedCount must equal the listing's size, since listedPath is checked position by position
    // below.
    ASSERT_EQ(listed.size(), zip.listedCount());
    TMuHash *byName = zip.getFileNameList();
    TMuHash *bySize = zip.getFileSizeList();
    TMuHash *byIndex = zip.getFileIndexList();
    for (int i = 0; i < listed.size(); ++i) {
        const QString &name = listed[i];
        EXPECT_EQ(zip.listedPath(i), name);
        const QString key = name.toLower();
        // its own path finds the member itself, also beside a twin that differs in case
        const int index = zip.GetFileIndex(name);
        EXPECT_EQ(index, i) << name.toStdString();
        // Each member's content is its own name in UTF-8, so its size is the name's byte length.
        EXPECT_EQ(zip.GetFileSize(name), name.toUtf8().size()) << name.toStdString();
        EXPECT_EQ(zip.GetFileName(index), QString::fromUtf16(byIndex->get(QString::number(index))));
        // a path written in another case finds what the dictionaries say
        if (!listed.contains(key)) {
            EXPECT_EQ(zip.GetFileIndex(key), QString::fromUtf16(byName->get(key)).toInt()) << name.toStdString();
            EXPECT_EQ(zip.GetFileSize(key), QString::fromUtf16(bySize->get(key)).toLongLong());
        }
    }
    // A position past the end, or a negative one, gives an empty path.
    EXPECT_EQ(zip.listedPath(listed.size()), QString());
    EXPECT_EQ(zip.listedPath(-1), QString());
}

// One lookup walks the listing; lookups that repeat sort it or index its file names.
// Both answer alike for every name, in every case, with and without the file-name rule.
TEST(ZipReaderNames, AFirstLookupAnswersAsRepeatedOnes)
{
    // The names include case twins, one file name in several folders, an exact duplicate of
    // dup.txt, and letters whose case mapping is irregular.
    const QStringList stored{
        QStringLiteral("a/x.txt"),  QStringLiteral("A/X.txt"),   QStringLiteral("b/x.txt"), QStringLiteral("B/x.TXT"),
        QStringLiteral("dup.txt"),  QStringLiteral("c/dup.txt"), QStringLiteral("dup.txt"), QStringLiteral("z/Dup.txt"),
        QStringLiteral("İ/ı.txt"), QStringLiteral("STRASSE.txt"), QStringLiteral("straße.txt"),
    };
    std::vector<ZipEntry> members;
    for (const QString &name : stored)
        members.push_back(utf8(name, name.toUtf8()));
    const QString path = TestEnv::freshDir(QStringLiteral("firstlookup")) + QStringLiteral("/f.zip");
    writeZip(path, members);
    QStringList asked;
    // Each name is asked as stored, in lower case, in upper case, and as its file name under an
    // unrelated folder in both cases, which exercises the file-name rule.
    for (const QString &name : stored)
        asked << name << name.toLower() << name.toUpper() << QStringLiteral("elsewhere/") + name.section(u'/', -1)
              << QStringLiteral("ELSEWHERE/") + name.section(u'/', -1).toUpper();
    TMuZip_Zip repeated;
    ASSERT_TRUE(repeated.Open(path, QString(), true));
    // repeated keeps one reader across all lookups and both rounds, while first is reopened for
    // each name so its lookup is always its first, and the two must agree.
    for (int round = 0; round < 2; ++round) {
        for (const bool openLike : {false, true}) {
            for (const QString &name : asked) {
                TMuZip_Zip first;
                ASSERT_TRUE(first.Open(path, QString(), true));
                first.setOpenLike(openLike);
                repeated.setOpenLike(openLike);
                EXPECT_EQ(repeated.GetFileIndex(name), first.GetFileIndex(name))
                    << name.toStdString() << (openLike ? " open-like" : "");
            }
        }
    }
}

TEST(ZipWriting, CreatedAndInMemoryArchivesReadBack)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("writing"));
    TestEnv::writeBytes(folder + QStringLiteral("/src.txt"), "source text");
    TMuZip_Zip writer;
    ASSERT_TRUE(writer.Create(folder + QStringLiteral("/w.zip"), QString()));
    // A member name with a backslash and Korean text is stored and listed as given.
    ASSERT_TRUE(writer.Zip(QStringLiteral("d\\문서.txt"), folder + QStringLiteral("/src.txt")));
    // An empty member name takes the source file's name, src.txt.
    ASSERT_TRUE(writer.Zip(QString(), folder + QStringLiteral("/src.txt")));
    ASSERT_TRUE(writer.Close());

    TMuZip_Zip reader;
    ASSERT_TRUE(reader.Open(folder + QStringLiteral("/w.zip"), QString(), true));
    EXPECT_EQ(*reader.getFileList(), (QStringList{QStringLiteral("d\\문서.txt"), QStringLiteral("src.txt")}));

    TMuBufAnsi archive;
    // MemZip builds a whole archive in the buffer from 9 bytes of data.
    ASSERT_TRUE(reader.MemZip(archive, "in memory", 9, QString()));
    const QByteArray copy(archive.get(), archive.size());
    TMuZip_Zip memory;
    ASSERT_TRUE(memory.MemOpen(copy.constData(), copy.size(), QString()));
    // An archive opened from memory does not report itself as opened.
    EXPECT_FALSE(memory.isOpened());
    // ".dat" is a kind the program never offers: the entry is not listed
    EXPECT_TRUE(memory.getFileList()->isEmpty());
    char room[16] = {};
    // Entry 0 is read by number even though it is not listed.
    ASSERT_TRUE(memory.MemUnzip(0, room, sizeof room));
    EXPECT_STREQ(room, "in memory");
    // A buffer cut to 10 bytes is not a readable archive.
    EXPECT_FALSE(memory.MemOpen(copy.constData(), 10, QString()));
}

} // namespace
