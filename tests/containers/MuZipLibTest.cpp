/*
 * Exercises TMuZipLib, the front end that picks a reader by the archive's extension and forwards
 * listing, lookup and extraction to it. Each test gets a fresh folder holding two small zips, one
 * with an upper-case extension, and a new TMuZipLib. The tests read its reader pointers
 * m_pZip_Zip, m_pZip_7z and m_pZipBase directly to see which reader took the file. The last test
 * checks that a non-zip kind, or a zip the zip reader rejects, ends with the 7-Zip reader as
 * m_pZipBase.
 */
#include "containers/MuZipLib.h"
#include "containers/MuZip_7z.h"
#include "containers/MuZip_Zip.h"
#include "core/Mubufansi.h"
#include "core/Muutil.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace ArchiveFixtures;

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TestEnv::freshDir(QStringLiteral("frontend"));
        first = folder + QStringLiteral("/First.ZIP");
        second = folder + QStringLiteral("/second.cbz");
        // The second member holds embedded NULs (x, NUL, y, NUL, z: five bytes), which
        // MemberBytesKeepTheirNuls uses to show that reads are not cut at the first zero.
        writeZip(first, {utf8(QStringLiteral("docs/a.txt"), "first a"),
                         utf8(QStringLiteral("bin.txt"), QByteArray("x\0y\0z", 5))});
        writeZip(second,
                 {utf8(QStringLiteral("p/001.jpg"), "jpeg"), utf8(QStringLiteral("b.txt"), "second b")});
    }

    QString folder, first, second;
    TMuZipLib lib;
};

TEST_F(FrontEnd, ZipKindsGoToTheZipReaderWhateverTheCase)
{
    ASSERT_TRUE(lib.open(first, true));
    EXPECT_NE(lib.m_pZip_Zip, nullptr);
    // The 7-Zip reader is not made when the zip reader opens the file.
    EXPECT_EQ(lib.m_pZip_7z, nullptr);
    // m_pZipBase is the reader every call forwards to, and it must be the very object held in
    // m_pZip_Zip.
    EXPECT_EQ(lib.m_pZipBase, lib.m_pZip_Zip.get());
    EXPECT_TRUE(lib.isOpened());
    EXPECT_EQ(lib.getOpenFile(), first);
    // Listed paths use backslashes even though the archive stores forward slashes.
    EXPECT_EQ(*lib.getFileList(), (QStringList{QStringLiteral("docs\\a.txt"), QStringLiteral("bin.txt")}));
    EXPECT_EQ(lib.getFolderList(), lib.getFileList());
    // open-like is on by default: a file name alone finds the member
    EXPECT_EQ(lib.GetFileIndex(QStringLiteral("elsewhere/A.TXT")), 0);
    // A query with forward slashes finds the backslash-listed member; 7 is the length of "first
    // a".
    EXPECT_EQ(lib.getSize(QStringLiteral("docs/a.txt")), 7);
    lib.setOpenLike(false);
    EXPECT_EQ(lib.GetFileIndex(QStringLiteral("elsewhere/A.TXT")), -1);
}

TEST_F(FrontEnd, ExtractedFilesAreRegisteredTemporaryFiles)
{
    ASSERT_TRUE(lib.open(first, true));
    const QString dest = MuUtils::getTempFile(nullptr, QStringLiteral("docs/a.txt"));
    ASSERT_TRUE(lib.Unzip(dest, QStringLiteral("docs/a.txt")));
    EXPECT_EQ(TestEnv::readBytes(dest), "first a");
    // clearTempFiles deletes the files getTempFile handed out, so the extracted file vanishing
    // shows that its name was registered.
    MuUtils::clearTempFiles();
    EXPECT_FALSE(QFileInfo::exists(dest));

    const QString outside = folder + QStringLiteral("/out.txt");
    // A destination outside the temporary folder is refused, and no file is created there.
    EXPECT_FALSE(lib.Unzip(outside, QStringLiteral("docs/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(FrontEnd, MemberBytesKeepTheirNuls)
{
    ASSERT_TRUE(lib.open(first, true));
    TMuBufAnsi out;
    ASSERT_TRUE(lib.unzipMem(out, QStringLiteral("bin.txt")));
    EXPECT_EQ(QByteArray(out.get(), out.size()), QByteArray("x\0y\0z", 5));
    EXPECT_FALSE(lib.unzipMem(out, QStringLiteral("none.txt")));
    // A failed read leaves the buffer empty rather than holding the previous member's bytes.
    EXPECT_EQ(out.size(), 0);
    int64_t size = 0;
    EXPECT_EQ(lib.UnzipMem(QStringLiteral("docs/a.txt"), size), "first a");
    EXPECT_EQ(size, 7);
}

TEST_F(FrontEnd, ASecondOpenAnswersForTheSecondArchiveOnly)
{
    ASSERT_TRUE(lib.open(first, true));
    ASSERT_TRUE(lib.open(second, true));
    // The second open replaces the first: the old members are gone, and b.txt is entry 1 because
    // p/001.jpg comes before it.
    EXPECT_EQ(lib.GetFileIndex(QStringLiteral("docs/a.txt")), -1);
    EXPECT_EQ(lib.GetFileIndex(QStringLiteral("b.txt")), 1);
    EXPECT_EQ(lib.getOpenFile(), second);
}

TEST_F(FrontEnd, CloseAllEmptiesTheListsAndTheName)
{
    ASSERT_TRUE(lib.open(first, true));
    // The name is set by hand so the check below shows that closeAll clears it, whatever open left
    // there.
    lib.m_sOpenFile = first;
    ASSERT_TRUE(lib.closeAll());
    EXPECT_EQ(lib.m_sOpenFile, QString());
    // After closeAll the list pointer stays valid and empty, unlike a front end that never opened,
    // whose getFileList is null.
    ASSERT_NE(lib.getFileList(), nullptr);
    EXPECT_TRUE(lib.getFileList()->isEmpty());
    EXPECT_EQ(lib.GetFileSize(QStringLiteral("docs/a.txt")), -1);
    EXPECT_FALSE(lib.isOpened());
}

TEST_F(FrontEnd, RefusalsWithoutAReader)
{
    // With no reader, each query gives its refusal value (null, -1, an empty name or false), while
    // Close still reports success.
    EXPECT_EQ(lib.getFileList(), nullptr);
    EXPECT_EQ(lib.GetFileIndex(QStringLiteral("a")), -1);
    EXPECT_EQ(lib.GetFileSize(0), -1);
    EXPECT_EQ(lib.GetFileName(0), QString());
    EXPECT_TRUE(lib.Close());
    EXPECT_FALSE(lib.Unzip(TempFolder::path() + QStringLiteral("/x"), QStringLiteral("a")));
    TMuBufAnsi out;
    EXPECT_FALSE(lib.unzipMem(out, QStringLiteral("a")));

    // no extension: refused before any reader is made
    EXPECT_FALSE(lib.open(folder + QStringLiteral("/archive"), true));
    EXPECT_EQ(lib.m_pZipBase, nullptr);
    EXPECT_EQ(lib.m_pZip_7z, nullptr);
}

TEST_F(FrontEnd, OtherKindsAndDamagedZipsGoToThe7ZipReader)
{
    const QString text = folder + QStringLiteral("/plain.txt");
    TestEnv::writeBytes(text, "just text");
    // A .txt file goes to the 7-Zip reader, which is created and the path recorded even though the
    // open fails.
    EXPECT_FALSE(lib.open(text, true));
    EXPECT_NE(lib.m_pZip_7z, nullptr);
    EXPECT_EQ(lib.m_sOpenFile, text);

    const QString noise = folder + QStringLiteral("/noise.zip");
    TestEnv::writeBytes(noise, QByteArray(3000, '\x7f'));
    // Bytes that are no zip under a .zip name: the zip reader fails and is released, and the 7-Zip
    // reader is tried next and left as the active reader.
    EXPECT_FALSE(lib.open(noise, true));
    EXPECT_EQ(lib.m_pZip_Zip, nullptr);
    EXPECT_NE(lib.m_pZip_7z, nullptr);
    EXPECT_EQ(lib.m_pZipBase, lib.m_pZip_7z.get());
}

} // namespace
