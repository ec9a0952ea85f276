/*
 * Checks FileType_Check, which maps a path to an integer code. Some extensions settle the code by
 * name alone, others need the file's leading bytes, and anything unrecognised, unreadable or
 * special yields 0.
 */
#include "core/MulibFileType.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileTypeCheck, ExtensionsAloneAnswerWithoutTheFile)
{
    // Every path lies under a folder that does not exist, so a nonzero result can come only from
    // the extension. The mixed-case names show that extensions match regardless of case.
    const std::pair<const char *, int> cases[] = {
        {"/nowhere/b.epub", 6},  {"/nowhere/x.chm", 7},  {"/nowhere/NOTE.TXT", 1},
        {"/nowhere/a.XHTML", 2}, {"/nowhere/p.Jpeg", 8}, {"/nowhere/x.z", 7},
        {"/nowhere/noext", 0},   {"/nowhere/x.webp", 0}, {"", 0},
    };
    for (const auto &[path, code] : cases)
        EXPECT_EQ(FileType_Check(path), code) << path;
}

TEST(FileTypeCheck, SignaturesDecideTheRest)
{
    const QString dir = TestEnv::freshDir();
    struct Case {
        const char *name;
        QByteArray bytes;
        int code;
    };
    // Each failing signature case stops one character short of its prefix, so the whole prefix
    // must be present. An empty or missing file gives 0 even with a known extension.
    const Case cases[] = {
        {"song.iss", "IMPlay Song 1.0\r\n", 5},
        {"SONG.ISS", "IMPlay Song", 5},
        {"bad.iss", "IMPlay Son", 0},
        {"other.iss", "Something else", 0},
        {"doc.hwp", QByteArray("HWP Document File V3.00 \x1a\x01\x02", 27), 3},
        {"doc2.hwp", "HWP Document Fil", 0},
        {"old.gal", "(c) KSR Galmuri File", 4},
        {"old2.gal", "(c) KSR Galmuri Fil", 0},
        {"empty.hwp", "", 0},
    };
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name;
        TestEnv::writeBytes(path, c.bytes);
        EXPECT_EQ(FileType_Check(path), c.code) << c.name;
    }
    EXPECT_EQ(FileType_Check(dir + "/missing.hwp"), 0);
}

TEST(FileTypeCheck, SpecialFilesAreNotOpened)
{
    const QString fifo = TestEnv::freshDir() + "/pipe.iss";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(FileType_Check(fifo), 0); // must not block waiting for a writer
}

} // namespace
