/*
 * Tests TMuZip_7z, the reader backed by a dynamically loaded 7-Zip library, both directly and
 * through the TMuZipLib front end. A suite-wide setup uses the 7z command to build 7z, tar,
 * encrypted and gzip archives from one member set, and each test is skipped when the command or
 * the library is missing. The tests cover format detection by extension and listing that hides
 * folders and unsupported kinds. They also cover extraction to files inside the temporary folder
 * and to memory, refusal of encrypted, damaged and broken archives, and cleaning of hostile member
 * names. The last ones cover fallback from the zip reader and unloading and reloading the library.
 */
#include "containers/MuZip_7z.h"
#include "containers/MuZipLib.h"
#include "containers/MuZip_Zip.h"
#include "core/Mubufansi.h"
#include "core/Muutil.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ArchiveFixtures;

QString tempDest(const QString &name)
{
    // Destinations are built under TempFolder::path() because Unzip refuses any path outside it.
    return TempFolder::path() + u'/' + name;
}

QByteArray pattern(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return out;
}

// A tar archive written by hand, so member names can be anything.
QByteArray tarBytes(const std::vector<std::pair<QByteArray, QByteArray>> &members)
{
    QByteArray out;
    // Each member becomes a 512-byte ustar header followed by its data, padded to the next
    // 512-byte boundary.
    for (const auto &[name, data] : members) {
        QByteArray header(512, '\0');
        // The name is copied raw, so hostile names such as ../../evil.txt reach the archive
        // unchanged; the rest of the header stays zero.
        header.replace(0, name.size(), name);
        // Numeric fields are octal, zero-padded to width - 1 digits, and the last byte of each
        // field keeps the NUL from the zero-filled header; a size of 4 becomes 00000000004 in the
        // 12-byte size field.
        auto field = [&header](int at, int width, qint64 value) {
            const QByteArray text = QByteArray::number(value, 8).rightJustified(width - 1, '0');
            header.replace(at, text.size(), text);
        };
        field(100, 8, 0600);
        field(108, 8, 0);
        field(116, 8, 0);
        field(124, 12, data.size());
        field(136, 12, 1600000000);
        // Type flag '0' marks a regular file.
        header[156] = '0';
        header.replace(257, 8,
                       QByteArray("ustar\0"
                                  "00",
                                  8));
        // The checksum is summed with its own eight bytes set to spaces, as the format requires,
        // then written as six octal digits, a NUL and a space.
        header.replace(148, 8, QByteArray(8, ' '));
        int sum = 0;
        for (char c : header)
            sum += static_cast<unsigned char>(c);
        const QByteArray check = QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2);
        header.replace(148, 8, check);
        out += header;
        out += data;
        // Padding: 4 data bytes get (512 - 4) % 512 = 508 zeros, while exactly 512 bytes get none
        // thanks to the outer modulo.
        out += QByteArray((512 - data.size() % 512) % 512, '\0');
    }
    // Two zero blocks end the archive.
    out += QByteArray(1024, '\0');
    return out;
}

// Archives made once for every test of this file.
class SevenZip : public ::testing::Test {
protected:
    // Runs once; when the command or the library is missing it builds nothing and leaves ready
    // false, and SetUp then skips each test before the ready check.
    static void SetUpTestSuite()
    {
        if (!have7zCommand() || !TMuZip_7z().isLoadDll())
            return;
        // folder is a heap pointer shared by all tests and freed in TearDownTestSuite.
        folder = new QString(TestEnv::freshDir(QStringLiteral("sevenzip")));
        // The members are a Hangul path, a 300000-byte pattern to cross block boundaries, an .mp3
        // whose kind the listing hides, and an empty file.
        const std::vector<std::pair<QString, QByteArray>> files{
            {QStringLiteral("b.txt"), "second member"},
            {QStringLiteral("한글/가나.txt"), "hangul named"},
            {QStringLiteral("dir/sub/Deep.TXT"), pattern(300000)},
            {QStringLiteral("dir/song.mp3"), "hidden kind"},
            {QStringLiteral("empty.txt"), QByteArray()},
        };
        // ready is true only if all five archives are written, since the && chain stops at the
        // first failure. -ms=on makes a solid block, -ttar a tar, -p encrypts data only, -mhe=on
        // also encrypts names, and -tgzip makes a single-stream gzip.
        ready = write7z(*folder + QStringLiteral("/docs.7z"), files, {QStringLiteral("-ms=on")}) &&
                write7z(*folder + QStringLiteral("/docs.tar"), files, {QStringLiteral("-ttar")}) &&
                write7z(*folder + QStringLiteral("/secret.7z"), files, {QStringLiteral("-psecret")}) &&
                write7z(*folder + QStringLiteral("/hidden.7z"), files,
                        {QStringLiteral("-psecret"), QStringLiteral("-mhe=on")}) &&
                write7z(*folder + QStringLiteral("/one.txt.gz"), {{QStringLiteral("one.txt"), "gzip body"}},
                        {QStringLiteral("-tgzip")});
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        if (!have7zCommand())
            GTEST_SKIP() << "the 7z command is not installed";
        if (!TMuZip_7z::isLoadDll())
            GTEST_SKIP() << "the 7-Zip library is not installed";
        // This is reached only when both tools exist, so a failure here means building the
        // archives failed.
        ASSERT_TRUE(ready);
    }

    static QString archive(const char *name) { return *folder + u'/' + QString::fromUtf8(name); }

    static inline QString *folder = nullptr;
    static inline bool ready = false;
};

TEST_F(SevenZip, FormatsComeFromTheLibrarysOwnList)
{
    struct Case {
        const char *path;
        const char *first; // "" when no format reads it
    };
    // Detection goes by the last extension and ignores case: x.CAB finds Cab and x.tar.gz finds
    // gzip, while kinds with no format and names without an extension give an empty first name.
    const Case cases[] = {
        {"x.7z", "7z"},    {"x.CAB", "Cab"}, {"x.tar", "tar"},   {"x.zip", "zip"},     {"x.cbz", "zip"},
        {"x.epub", "zip"}, {"x.rar", "Rar"}, {"x.cbr", "Rar"},   {"x.tar.gz", "gzip"}, {"x.tgz", "gzip"},
        {"x.lha", "Lzh"},  {"x.jar", "zip"}, {"x.bz2", "bzip2"}, {"x.txt", ""},        {"x.exe", ""},
        {"x.doc", ""},     {"noext", ""},    {"x.", ""},
    };
    for (const Case &c : cases) {
        const QStringList names = TMuZip_7z::getFormatNames(QString::fromUtf8(c.path));
        EXPECT_EQ(names.value(0), QString::fromUtf8(c.first)) << c.path;
        // *c.first != 0 turns the expected name into whether any format should be found.
        EXPECT_EQ(TMuZip_7z::isValidFile(QString::fromUtf8(c.path)), *c.first != 0) << c.path;
    }
    // a rar file may be either generation of the format
    EXPECT_EQ(TMuZip_7z::getFormatNames(QStringLiteral("x.rar")),
              (QStringList{QStringLiteral("Rar"), QStringLiteral("Rar5")}));
}

TEST_F(SevenZip, ListsMembersLikeTheZipReader)
{
    for (const char *name : {"docs.7z", "docs.tar"}) {
        TMuZip_7z reader;
        ASSERT_TRUE(reader.Open(archive(name), QString(), true)) << name;
        EXPECT_TRUE(reader.isOpened());
        QStringList listed = *reader.getFileList();
        listed.sort();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("b.txt"), QStringLiteral("dir\\sub\\Deep.TXT"),
                                       QStringLiteral("empty.txt"), QStringLiteral("한글\\가나.txt")}))
            << name;
        // getFileCount counts every entry, folders and hidden kinds included, so it exceeds the
        // four listed members.
        EXPECT_GT(reader.getFileCount(), listed.size()) << "folders and hidden kinds count";
        // Lookups ignore case and accept forward slashes.
        EXPECT_EQ(reader.GetFileSize(QStringLiteral("DIR/SUB/deep.txt")), 300000) << name;
        EXPECT_EQ(reader.GetFileSize(QStringLiteral("empty.txt")), 0) << name;
        const int deep = reader.GetFileIndex(QStringLiteral("dir/sub/deep.txt"));
        ASSERT_GE(deep, 0);
        // GetFileName returns the lower-cased backslash form of the path, not the stored spelling.
        EXPECT_EQ(reader.GetFileName(deep), QStringLiteral("dir\\sub\\deep.txt"));
        EXPECT_EQ(reader.GetFileSize(deep), 300000);
        // The file-name rule is off by default on this reader, so a bare name misses until
        // setOpenLike(true).
        EXPECT_EQ(reader.GetFileIndex(QStringLiteral("deep.txt")), -1);
        reader.setOpenLike(true);
        EXPECT_EQ(reader.GetFileIndex(QStringLiteral("other/deep.txt")), deep);
        for (int i = 0; i < reader.getFileCount(); ++i) {
            QString path;
            uint64_t size = 0;
            // Entries left out of the listing have no name and report size -1, while every named
            // entry must yield its item.
            if (reader.GetFileName(i).isEmpty())
                EXPECT_EQ(reader.GetFileSize(i), -1);
            else
                EXPECT_TRUE(reader.getZipItem(i, path, size));
        }
    }
}

TEST_F(SevenZip, ExtractsFilesAndMemory)
{
    for (const char *name : {"docs.7z", "docs.tar"}) {
        TMuZip_7z reader;
        ASSERT_TRUE(reader.Open(archive(name), QString(), true));
        const QString dest = tempDest(QStringLiteral("7zout/%1/deep.txt").arg(QString::fromUtf8(name)));
        ASSERT_TRUE(reader.Unzip(dest, QStringLiteral("dir/sub/deep.txt"))) << name;
        EXPECT_EQ(TestEnv::readBytes(dest), pattern(300000));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dest).constData(), &st), 0);
        // The extracted file gets mode 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // a member after others in a solid block
        int64_t size = 0;
        // Reading this member from the solid block means decoding the data stored before it; 12 is
        // the byte length of "hangul named".
        EXPECT_EQ(reader.Unzip(QStringLiteral("한글/가나.txt"), size), "hangul named") << name;
        EXPECT_EQ(size, 12);
        const QByteArray deep = reader.Unzip(QStringLiteral("dir\\sub\\deep.txt"), size);
        EXPECT_EQ(deep, pattern(300000));
        // The returned array holds a NUL just past size, so reading constData()[size] stays in
        // bounds.
        EXPECT_EQ(deep.constData()[size], '\0');
        // An empty member gives a null array with size 0 and a missing one a null array with size
        // -1, so only size tells them apart.
        EXPECT_TRUE(reader.Unzip(QStringLiteral("empty.txt"), size).isNull());
        EXPECT_EQ(size, 0);
        EXPECT_TRUE(reader.Unzip(QStringLiteral("none.txt"), size).isNull());
        EXPECT_EQ(size, -1);
    }
    // memory reads leave no file in the temporary folder
    const QStringList before = filesUnder(TempFolder::path());
    TMuZip_7z reader;
    ASSERT_TRUE(reader.Open(archive("docs.7z"), QString(), true));
    int64_t size = 0;
    EXPECT_FALSE(reader.Unzip(QStringLiteral("b.txt"), size).isNull());
    EXPECT_EQ(filesUnder(TempFolder::path()), before);
}

TEST_F(SevenZip, DestinationsOutsideTheTemporaryFolderAreRefused)
{
    TMuZip_7z reader;
    ASSERT_TRUE(reader.Open(archive("docs.7z"), QString(), true));
    const QString outside = TestEnv::freshDir(QStringLiteral("7zoutside"));
    EXPECT_FALSE(reader.Unzip(outside + QStringLiteral("/b.txt"), QStringLiteral("b.txt")));
    // A path that climbs out with .. is refused even though it starts with the temporary folder.
    EXPECT_FALSE(reader.Unzip(tempDest(QStringLiteral("../b.txt")), QStringLiteral("b.txt")));
    EXPECT_TRUE(filesUnder(outside).isEmpty());
}

TEST_F(SevenZip, PasswordsAreNeverGiven)
{
    // encrypted data: the archive lists, but no member can be read
    TMuZip_7z reader;
    ASSERT_TRUE(reader.Open(archive("secret.7z"), QString(), true));
    const QString dest = tempDest(QStringLiteral("7zsecret/b.txt"));
    EXPECT_FALSE(reader.Unzip(dest, QStringLiteral("b.txt")));
    EXPECT_FALSE(reader.Unzip(dest, QStringLiteral("dir/sub/deep.txt")));
    // This passes when the destination folder was never made or is empty, so a failed decrypt
    // leaves no partial file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dest).path()) && !filesUnder(QFileInfo(dest).path()).isEmpty());
    int64_t size = 0;
    EXPECT_TRUE(reader.Unzip(QStringLiteral("b.txt"), size).isNull());

    // encrypted names: the archive does not open
    TMuZip_7z hidden;
    // With names encrypted the archive cannot be listed without a password, so Open fails
    // outright.
    EXPECT_FALSE(hidden.Open(archive("hidden.7z"), QString(), true));
    EXPECT_FALSE(hidden.isOpened());
}

TEST_F(SevenZip, ASingleStreamMemberIsNamedAfterItsArchive)
{
    TMuZip_7z reader;
    ASSERT_TRUE(reader.Open(archive("one.txt.gz"), QString(), true));
    ASSERT_EQ(reader.getFileList()->size(), 1);
    int64_t size = 0;
    // The test uses the listed name as the reader gives it, since that name comes from the
    // archive's own name.
    EXPECT_EQ(reader.Unzip(reader.getFileList()->at(0), size), "gzip body");
}

TEST_F(SevenZip, AMemberTheLibraryReportsAsDamagedGivesNothing)
{
    // stored without compression: the data lies right after the 32-byte start header
    const QString path = *folder + QStringLiteral("/damaged.7z");
    ASSERT_TRUE(write7z(path, {{QStringLiteral("d.txt"), QByteArray(4000, 'd')}},
                        {QStringLiteral("-mx=0"), QStringLiteral("-ms=off")}));
    QByteArray bytes = TestEnv::readBytes(path);
    // This confirms the layout the test relies on before damaging it.
    ASSERT_EQ(bytes.mid(32, 4), "dddd");
    // Offset 100 lies inside the 4000 data bytes (32 to 4031), so only member data is spoiled and
    // Open still succeeds.
    bytes[100] = 'X';
    TestEnv::writeBytes(path, bytes);

    TMuZip_7z reader;
    ASSERT_TRUE(reader.Open(path, QString(), true));
    const QString folderOut = tempDest(QStringLiteral("7zdamaged"));
    TestEnv::writeBytes(folderOut + QStringLiteral("/d.txt"), "old");
    // Extracting onto an existing file fails and keeps its old contents; extracting to a new name
    // fails without creating a file.
    EXPECT_FALSE(reader.Unzip(folderOut + QStringLiteral("/d.txt"), QStringLiteral("d.txt")));
    EXPECT_FALSE(reader.Unzip(folderOut + QStringLiteral("/new.txt"), QStringLiteral("d.txt")));
    EXPECT_EQ(filesUnder(folderOut), QStringList{QStringLiteral("d.txt")});
    EXPECT_EQ(TestEnv::readBytes(folderOut + QStringLiteral("/d.txt")), "old");
    int64_t size = 0;
    EXPECT_TRUE(reader.Unzip(QStringLiteral("d.txt"), size).isNull());
}

TEST_F(SevenZip, HostileNamesStayInsideTheTemporaryFolder)
{
    const QString path = *folder + QStringLiteral("/hostile.tar");
    // One member climbs out with .., and the other is absolute; the tar goes through the front
    // end, which hands it to the 7-Zip reader.
    TestEnv::writeBytes(path, tarBytes({{"../../evil.txt", "evil"}, {"/etc/abs.txt", "absolute"}}));
    TMuZipLib lib;
    ASSERT_TRUE(lib.open(path, true));
    QStringList listed = *lib.getFileList();
    listed.sort();
    // The listing strips the leading .. segments and the leading slash.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("etc\\abs.txt"), QStringLiteral("evil.txt")}));
    const QString dest = MuUtils::getTempFile(nullptr, QStringLiteral("evil.txt"));
    // The stored name still finds the cleaned member.
    ASSERT_TRUE(lib.Unzip(dest, QStringLiteral("../../evil.txt")));
    EXPECT_EQ(TestEnv::readBytes(dest), "evil");
    EXPECT_TRUE(dest.startsWith(TempFolder::path() + u'/'));
    // Nothing was written beside the temporary folder, where ../../ would have led.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(TempFolder::path()).path() + QStringLiteral("/evil.txt")));
}

TEST_F(SevenZip, BrokenArchivesDoNotOpen)
{
    const QString broken = TestEnv::freshDir(QStringLiteral("7zbroken"));
    const QByteArray good = TestEnv::readBytes(archive("docs.7z"));
    // A third of a valid 7z, pattern noise, an empty tar, a missing file and a folder must all
    // fail to open.
    TestEnv::writeBytes(broken + QStringLiteral("/cut.7z"), good.left(good.size() / 3));
    TestEnv::writeBytes(broken + QStringLiteral("/noise.7z"), pattern(5000));
    TestEnv::writeBytes(broken + QStringLiteral("/empty.tar"), QByteArray());
    for (const char *name : {"cut.7z", "noise.7z", "empty.tar", "missing.7z"}) {
        TMuZip_7z reader;
        EXPECT_FALSE(reader.Open(broken + u'/' + QString::fromUtf8(name), QString(), true)) << name;
    }
    TMuZip_7z reader;
    EXPECT_FALSE(reader.Open(broken, QString(), true)) << "a folder";
}

TEST_F(SevenZip, TheFrontEndFallsBackForZipsTheZipReaderRefuses)
{
    // a zip followed by more than 64 KiB of padding: minizip cannot find its end
    const QString padded = *folder + QStringLiteral("/padded.zip");
    QByteArray bytes = zipBytes({utf8(QStringLiteral("a.txt"), "padded zip")});
    // The 70000 zero bytes put the end record more than 64 KiB from the end of the file.
    bytes.append(QByteArray(70000, '\0'));
    TestEnv::writeBytes(padded, bytes);
    TMuZip_Zip zip;
    // The zip reader alone refuses the file, so the front end's success below can only come from
    // the fallback.
    ASSERT_FALSE(zip.Open(padded, QString(), true));

    TMuZipLib lib;
    ASSERT_TRUE(lib.open(padded, true));
    // After the fallback, the failed zip reader is released and m_pZipBase points at the 7-Zip
    // reader.
    EXPECT_EQ(lib.m_pZip_Zip, nullptr);
    EXPECT_EQ(lib.m_pZipBase, lib.m_pZip_7z.get());
    EXPECT_EQ(lib.m_sOpenFile, padded);
    TMuBufAnsi out;
    ASSERT_TRUE(lib.unzipMem(out, QStringLiteral("a.txt")));
    EXPECT_EQ(QByteArray(out.get(), out.size()), "padded zip");
    const QString dest = tempDest(QStringLiteral("7zfallback/a.txt"));
    ASSERT_TRUE(lib.Unzip(dest, QStringLiteral("a.txt")));
    EXPECT_EQ(TestEnv::readBytes(dest), "padded zip");
}

TEST_F(SevenZip, WithoutTheLibraryOnlyZipKindsOpen)
{
    // The loaded path is saved so the library can be restored; the library is shared by all
    // readers, so this test must leave it loaded for the tests after it.
    const QString inUse = TMuZip_7z::getDllPath();
    ASSERT_FALSE(inUse.isEmpty());
    TMuZip_7z::closeDll();
    EXPECT_FALSE(TMuZip_7z::isLoadDll());
    {
        TMuZipLib lib;
        // With the library unloaded, 7z and tar files fail, but zips still open through the zip
        // reader.
        EXPECT_FALSE(lib.open(archive("docs.7z"), true));
        EXPECT_FALSE(lib.open(archive("docs.tar"), true));
        const QString zipPath = *folder + QStringLiteral("/plain.cbz");
        writeZip(zipPath, {utf8(QStringLiteral("p.txt"), "still works")});
        EXPECT_TRUE(lib.open(zipPath, true));
        int64_t size = 0;
        EXPECT_EQ(lib.UnzipMem(QStringLiteral("p.txt"), size), "still works");

        // a library path that is not a library changes nothing
        lib.m_sDllPath = zipPath;
        EXPECT_FALSE(lib.open(archive("docs.7z"), true));
        EXPECT_FALSE(TMuZip_7z::initDll(QStringLiteral("relative/7z.so")));

        // the front end's library path brings it back
        lib.m_sDllPath = inUse;
        // With the saved path back in m_sDllPath, open loads the library again.
        EXPECT_TRUE(lib.open(archive("docs.7z"), true));
    }
    // The reloaded path matches the one in use before, so later tests see the same library.
    EXPECT_EQ(TMuZip_7z::getDllPath(), inUse);
}

} // namespace
