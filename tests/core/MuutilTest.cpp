/*
 * Table-driven checks of the MuUtils helpers: path and name splitting, extension and type lookup,
 * character and number parsing, percent-decoding, splitting, sorting and searching string lists,
 * file age and size, image references inside a book, and the private temporary folder. Each table
 * row streams its input into the failure message so a failing case names itself. The temp-registry
 * tests share one fixture, and every file they make sits in the temp folder or in a fresh TestEnv
 * folder.
 */
#include "core/Muutil.h"
#include "core/Mufilebase.h"
#include "platform/TempFolder.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace MuUtils;

// One row per input, holding the expected results of getPathNoSlash, getPathWithSlash and
// getPrevPath in that order.
struct PathCase {
    const char *in;
    const char *noSlash;
    const char *withSlash;
    const char *prev;
};

TEST(MuUtilsPath, SlashFunctions)
{
    // "0" gives the same three results as "" and "/". A doubled trailing slash loses only one
    // slash, as "a//" becomes "a/". getPrevPath of a name without any "/" yields "/".
    const PathCase cases[] = {
        // in         noSlash    withSlash   prev
        {"", "", "/", "/"},
        {"0", "", "/", "/"},
        {"/", "", "/", "/"},
        {"a//", "a/", "a//", "a/"},
        {"a/b/c/", "a/b/c", "a/b/c/", "a/b/"},
        {"a/b", "a/b", "a/b/", "a/"},
        {"a", "a", "a/", "/"},
        // "\\" is a character of a name on this system, never a separator.
        {"a\\b\\c", "a\\b\\c", "a\\b\\c/", "/"},
        {"bs/a\\b.txt", "bs/a\\b.txt", "bs/a\\b.txt/", "bs/"},
        {"bs/a\\/", "bs/a\\", "bs/a\\/", "bs/"},
        {"/home/u", "/home/u", "/home/u/", "/home/"},
    };
    for (const PathCase &c : cases) {
        EXPECT_EQ(getPathNoSlash(c.in), c.noSlash) << c.in;
        EXPECT_EQ(getPathWithSlash(c.in), c.withSlash) << c.in;
        EXPECT_EQ(getPrevPath(c.in), c.prev) << c.in;
    }
}

struct NameCase {
    const char *in;
    const char *path;
    const char *name;
    const char *ext;
};

TEST(MuUtilsPath, NamePartsAndExtensions)
{
    // Only "/" splits a folder from a name here. The extension runs from the last dot of the name
    // part, even when a "\\" follows it ("bs/a.d\\b" gives ".d\\b"). It keeps its dot and its
    // case, and "x.tar.gz" yields only ".gz". A dot in a folder name, as in "a.b/c", gives no
    // extension.
    const NameCase cases[] = {
        {"a/b/c.txt", "a/b/", "c.txt", ".txt"},
        {"a\\b\\c.txt", "", "a\\b\\c.txt", ".txt"},
        {"bs/a\\b.txt", "bs/", "a\\b.txt", ".txt"},
        {"bs/a.d\\b", "bs/", "a.d\\b", ".d\\b"},
        {"a.b/c", "a.b/", "c", ""},
        {"c.TXT", "", "c.TXT", ".TXT"},
        {"x.tar.gz", "", "x.tar.gz", ".gz"},
        {"notes 10:30.txt", "", "notes 10:30.txt", ".txt"}, // ":" is part of a name here
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(extractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(extractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(extractFileExt(c.in), c.ext) << c.in;
    }
    // getLastChar returns the last character as a string and "" for empty input, with no special
    // meaning for "\\".
    EXPECT_EQ(getLastChar("a\\"), "\\");
    EXPECT_EQ(getLastChar("ab"), "b");
    EXPECT_EQ(getLastChar(""), "");
}

// Inside a container "\\" separates as "/" does: archives made elsewhere write it.
TEST(MuUtilsPath, MemberPathsSplitAtEitherSeparator)
{
    const struct {
        const char *in;
        const char *path;
        const char *name;
    } cases[] = {
        {"a\\b\\c.txt", "a/b/", "c.txt"},
        {"a/b\\c.txt", "a/b/", "c.txt"},
        {"vol\\", "vol/", ""},
        {"c.txt", "", "c.txt"},
        {"", "", ""},
    };
    // A non-empty member path always ends in "/" with every "\\" turned into "/", so "vol\\"
    // becomes "vol/" with an empty name.
    for (const auto &c : cases) {
        EXPECT_EQ(extractMemberPath(c.in), c.path) << c.in;
        EXPECT_EQ(extractMemberName(c.in), c.name) << c.in;
    }
}

TEST(MuUtilsPath, CheckFileExtIsExactAndCaseSensitive)
{
    // Only the name's last extension is compared, against each ";"-separated entry. ".tar.gz"
    // fails because that extension is ".gz", an empty list matches nothing, and a name without a
    // dot never matches, even when "zip" is listed.
    EXPECT_FALSE(checkFileExt("x.tar.gz", ".tar.gz"));
    EXPECT_TRUE(checkFileExt("x.tar.gz", ".zip;.gz"));
    EXPECT_FALSE(checkFileExt("x.ZIP", ".zip"));
    EXPECT_FALSE(checkFileExt("x.zip", ""));
    EXPECT_FALSE(checkFileExt("zip", ".zip;zip"));
    EXPECT_FALSE(checkFileExt("x.zi", ".zip")); // a prefix of an entry is no match
}

TEST(MuUtilsPath, GetTypeByExtension)
{
    using namespace MuFileTypes;
    // Lookup is case-sensitive, so "x.JPG" falls back to TYPE_TEXT, as do a name without an
    // extension and unknown extensions such as ".iss". ".cbz" counts as TYPE_ZIP.
    const std::pair<const char *, MuFileType> cases[] = {
        {"x.pdf", TYPE_PDF},   {"x.jpg", TYPE_IMAGE}, {"x.cbz", TYPE_ZIP},  {"x.epub", TYPE_EBOOK},
        {"x.html", TYPE_TEXT}, {"noext", TYPE_TEXT},  {"x.iss", TYPE_TEXT}, {"x.JPG", TYPE_TEXT},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(getType(name), type) << name;
}

TEST(MuUtilsText, CharactersAndNumbers)
{
    // isAlpha and isNum accept ASCII only: an accented letter and a full-width digit are both
    // refused, and checkNum accepts the empty string.
    EXPECT_TRUE(isAlpha(u'z'));
    EXPECT_FALSE(isAlpha(u'\u00e9'));
    EXPECT_TRUE(isNum(u'7'));
    EXPECT_FALSE(isNum(u'\uff11')); // full-width digit
    EXPECT_TRUE(checkNum(""));
    EXPECT_TRUE(checkNum("0123"));
    EXPECT_FALSE(checkNum("12a"));
    // A character that is no hex digit yields 0, so 'g' and '0' cannot be told apart from the
    // result.
    EXPECT_EQ(getHexToInt(u'9'), 9);
    EXPECT_EQ(getHexToInt(u'a'), 10);
    EXPECT_EQ(getHexToInt(u'F'), 15);
    EXPECT_EQ(getHexToInt(u'g'), 0);
    // Short numbers are padded with zeros to five digits and longer ones are never cut: 42 gives
    // "00042" and 123456 keeps all six digits.
    EXPECT_EQ(getNumToHex(42), "00042");
    EXPECT_EQ(getNumToHex(123456), "123456");
    // currentTimeMillis is expected to return whole seconds since the epoch. One second of drift
    // is allowed because the two clocks are read at different moments.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    EXPECT_LE(std::abs(currentTimeMillis() - now), 1);
}

TEST(MuUtilsText, StrDecode)
{
    // "+" becomes a blank and "%" with two hex digits becomes one UTF-16 unit of that byte value,
    // so a UTF-8 pair stays as two units. A "%" with fewer than two characters after it is copied,
    // and "0" decodes to "" just as "" does.
    const std::pair<QString, QString> cases[] = {
        {"a+b%20c", "a b c"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%%41", "%A"},
        {"%C3%A9", QString(QChar(0xC3)) + QChar(0xA9)}, // bytes are not combined
        {"%zz", QString(QChar(0))},                     // letters that are no hex digits count 0
        {"0", ""},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(getStrDecode(in), out) << in.toStdString();
}

TEST(MuUtilsText, StrSplitCutsAtSeparatorsAndLineEnds)
{
    struct Case {
        QString text, sep;
        QStringList pieces;
    };
    // A trailing separator adds no empty piece, but two adjacent separators do. "\n", "\r\n" and a
    // lone "\r" cut wherever they occur, whatever the separator is. An empty text gives no pieces,
    // a lone separator gives one empty piece, and an empty separator returns the text whole.
    const Case cases[] = {
        {"", "\t", {}},
        {"a\tb\t", "\t", {"a", "b"}},
        {"a\t\tb", "\t", {"a", "", "b"}},
        {"\t", "\t", {""}},
        {"a\nb\r\nc\rd", ",", {"a", "b", "c", "d"}},
        {"aXbxc", "x", {"a", "b", "c"}},                  // ASCII letters match either case
        {"a\u00c9b\u00e9c", "\u00e9", {"a\u00c9b", "c"}}, // others match exactly
        {"a::b:c", "::", {"a", "b:c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str_Split(c.text, c.sep), c.pieces) << c.text.toStdString();
}

TEST(MuUtilsText, LastIndexOfIsOneBased)
{
    // The result is 1-based: the last "abc" in "xabcabc" starts at index 4, so 5 is returned. 0
    // means no match, matching is case-sensitive and an empty needle also gives 0.
    EXPECT_EQ(Str_lastIndexOf("xabcabc", "abc"), 5);
    EXPECT_EQ(Str_lastIndexOf("abc", "ABC"), 0);
    EXPECT_EQ(Str_lastIndexOf("abc", ""), 0);
}

TEST(MuUtilsSort, SortsAndFindsWithAndWithoutCase)
{
    // Without case folding the order follows UTF-16 codes: upper case (65 to 90), then "_" (95),
    // then lower case (97 to 122).
    QStringList list{"b", "C", "a", "_", "B", "c", "A"};
    sortArray(list, false);
    EXPECT_EQ(list, (QStringList{"A", "B", "C", "_", "a", "b", "c"}));
    // The last argument false searches as if the list were sorted, and -1 means not found.
    EXPECT_EQ(indexOfArray(list, "C", false, false), 2);
    EXPECT_EQ(indexOfArray(list, "d", false, false), -1);

    QStringList folded{"b", "_", "C", "a"};
    // Folding also puts "C" after "b", because both are compared in lower case.
    sortArray(folded, true);
    EXPECT_EQ(folded, (QStringList{"_", "a", "b", "C"})); // folded to lower case: "_" sorts first
    // With ignoreCase set, "c" is found at index 3, where "C" sits.
    EXPECT_EQ(indexOfArray(folded, "c", true, false), 3);
    EXPECT_EQ(indexOfArray(folded, "0", true, true), -1);
    EXPECT_EQ(indexOfArray(folded, "", true, true), -1);

    // With false the search relies on sorted order and misses "z" in this unsorted list, while
    // true finds it at index 0.
    const QStringList unsorted{"z", "m", "a"};
    EXPECT_EQ(indexOfArray(unsorted, "z", false, false), -1);
    EXPECT_EQ(indexOfArray(unsorted, "z", false, true), 0);

    // These calls carry no expectation: they pass as long as an empty list and out-of-range bounds
    // neither crash nor touch anything outside the list.
    QStringList empty;
    sortArray(empty, true);
    sortArray(list, 5, 2, false);   // lo above hi: nothing
    sortArray(list, -4, 99, false); // bounds kept inside the list
}

TEST(MuUtilsSort, LargeListsInAnyOrder)
{
    // Every seventh value is replaced by "000007", so the 20000 entries hold many equal keys.
    // Sorted, original and shuffled inputs must all end equal to std::sort's result, and the fixed
    // seed 7 keeps the shuffle repeatable.
    QStringList list;
    for (int i = 0; i < 20000; ++i)
        list.append(QString::asprintf("%06d", i % 7 == 0 ? 7 : i));
    QStringList expected = list;
    std::sort(expected.begin(), expected.end());
    QStringList shuffled = list;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // The loop variable is a copy, so each sortArray call works on its own list.
    for (QStringList input : {list, expected, shuffled}) {
        sortArray(input, false);
        EXPECT_EQ(input, expected);
    }
}

TEST(MuUtilsFiles, ExistenceAgeAndSize)
{
    const QString dir = TestEnv::freshDir();
    const QString file = dir + "/f.txt";
    TestEnv::writeBytes(file, "12345");
    QFile f(file);
    // The modification time is set through an open handle, as QFileDevice::setFileTime needs an
    // open file, and is moved 10 seconds into the past.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-10), QFileDevice::FileModificationTime));
    f.close();
    // An age of 0 skips the age check. The file is 10 seconds old, so a limit of 12 accepts it and
    // a limit of 10 refuses it.
    EXPECT_TRUE(fileExist(file, 0));
    EXPECT_TRUE(fileExist(file, 12));
    EXPECT_FALSE(fileExist(file, 10));
    EXPECT_FALSE(fileExist(dir, 0)); // a folder is no file
    EXPECT_FALSE(fileExist(dir + "/missing", 0));
    // A missing file reports size 0 rather than an error.
    EXPECT_EQ(getFileSize(file), 5);
    EXPECT_EQ(getFileSize(dir + "/missing"), 0);
}

TEST(MuUtilsFiles, ImageReferencesInsideABook)
{
    struct Case {
        const char *folder, *image, *path;
    };
    // "../" climbs one folder per step and stops at the top, so "text" with "../../a.jpg" gives
    // "a.jpg". "./" is dropped, an image that already starts with the folder or with "/" is kept
    // as given, and "\\" in the folder becomes "/". The first row also shows the result
    // lower-cased.
    const Case cases[] = {
        {"oebps/text", "../Images/P1.JPG", "oebps/images/p1.jpg"},
        {"oebps/text/sub", "../../images/a.jpg", "oebps/images/a.jpg"},
        {"text", "../../a.jpg", "a.jpg"},
        {"oebps", "./img/b.png", "oebps/img/b.png"},
        {"oebps/text", "oebps/text/c.gif", "oebps/text/c.gif"},
        {"oebps/text", "/abs/d.png", "/abs/d.png"},
        {"", "e.png", "e.png"},
        {"oebps\\text\\", "f.png", "oebps/text/f.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getImageFile(c.folder, c.image), c.path) << c.folder << " " << c.image;
}

TEST(MuUtilsTemp, TempPathIsThePrivateFolder)
{
    // The temp path is TempFolder::path() plus a trailing "/", and the folder must already exist.
    const QString path = getTempPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, TempFolder::path() + "/");
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(MuUtilsTemp, TempNamesStayInsideTheFolder)
{
    // Names made by getTempFile land in the run folder, which lies inside getTempPath.
    const QString folder = TempFolder::runFolder() + "/";
    ASSERT_TRUE(folder.startsWith(getTempPath()));
    // The name is lower-cased, "/" becomes "_" and the original extension is appended again, so
    // "A/B.TXT" gives "a_b.txt.txt". A third argument of 9 yields the same name as leaving it out.
    EXPECT_EQ(getTempFile(nullptr, "A/B.TXT"), folder + "a_b.txt.txt");
    EXPECT_EQ(getTempFile(nullptr, "x/y.txt"), getTempFile(nullptr, "x/y.txt", 9));
    // Each name must map to one non-empty leaf directly inside the run folder that holds no "/",
    // NUL, ":", "?", "%" or "\\", is not "..", and fits in 255 UTF-8 bytes. The 400 Hangul
    // syllables alone take 1200 bytes, so that name must be shortened.
    const QString hostile[] = {
        "../../etc/passwd",
        "..",
        "a?b:c%d\\e",
        QString("nul") + QChar(0) + ".txt",
        QString(400, u'\uac00') + ".txt",
        "",
        "a.b:c",
    };
    for (const QString &name : hostile) {
        const QString path = getTempFile(nullptr, name);
        ASSERT_TRUE(path.startsWith(folder)) << path.toStdString();
        const QString leaf = path.mid(folder.size());
        EXPECT_FALSE(leaf.isEmpty());
        EXPECT_FALSE(leaf.contains(u'/')) << leaf.toStdString();
        EXPECT_FALSE(leaf.contains(QChar(0)));
        EXPECT_NE(leaf, "..");
        EXPECT_LE(leaf.toUtf8().size(), 255);
        for (QChar bad : {u':', u'?', u'%', u'\\'})
            EXPECT_FALSE(leaf.contains(bad)) << leaf.toStdString();
    }
}

// Leaves the registry empty and at its usual limit after each test.
class MuUtilsTempRegistry : public ::testing::Test {
protected:
    // Clearing first means files registered by earlier tests cannot be deleted in the middle of
    // this one. TearDown clears what the test registered and puts the limit back to 300.
    void SetUp() override { clearTempFiles(); }
    void TearDown() override
    {
        clearTempFiles();
        initTempFiles(300);
    }

    // Writes a one-byte file directly inside the temp folder and returns its path. It does not
    // register the file.
    static QString makeTemp(const QString &name)
    {
        const QString path = getTempPath() + name;
        TestEnv::writeBytes(path, "x");
        return path;
    }
};

TEST_F(MuUtilsTempRegistry, OldestFileGoesWhenTheLimitIsPassed)
{
    // With the limit still 300, the 301st addTempFile deletes only the first file, the oldest.
    // clearTempFiles then deletes every registered file that remains.
    initTempFiles(5); // too small: ignored
    QStringList files;
    for (int i = 0; i < 301; ++i) {
        files.append(makeTemp(QString("limit-%1.tmp").arg(i)));
        addTempFile(files.last());
    }
    EXPECT_FALSE(QFile::exists(files.first()));
    EXPECT_TRUE(QFile::exists(files.at(1)));
    EXPECT_TRUE(QFile::exists(files.last()));
    clearTempFiles();
    for (const QString &f : files)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

TEST_F(MuUtilsTempRegistry, PathsAreKeptAsMadeAndComparedExactly)
{
    // The first Case.tmp, its ignored repeat, case.tmp and nine fill files make eleven entries.
    // The twelfth addition evicts the oldest, "Case.tmp", while "case.tmp" survives, so paths are
    // compared case-sensitively.
    initTempFiles(11);
    const QString upper = makeTemp("Case.tmp");
    const QString lower = makeTemp("case.tmp");
    addTempFile(upper);
    addTempFile(upper); // the same path adds nothing
    addTempFile(lower); // another file on this file system
    for (int i = 0; i < 9; ++i)
        addTempFile(makeTemp(QString("fill-%1.tmp").arg(i)));
    // Eleven entries: nothing deleted yet, and the upper-case file is still named rightly.
    EXPECT_TRUE(QFile::exists(upper));
    addTempFile(makeTemp("one-more.tmp"));
    EXPECT_FALSE(QFile::exists(upper));
    EXPECT_TRUE(QFile::exists(lower));
}

TEST_F(MuUtilsTempRegistry, FilesOutsideTheTempFolderAreNeverTaken)
{
    // All four additions must be refused: a file in another folder, a path leaving the temp folder
    // by "..", a path inside it written with a "sub/../sub" detour, and the temp folder itself.
    // clearTempFiles then deletes neither file.
    const QString outside = TestEnv::freshDir() + "/keep.txt";
    TestEnv::writeBytes(outside, "user data");
    const QString sneaky = makeTemp("sub/x.tmp");
    addTempFile(outside);
    addTempFile(getTempPath() + "../" + QFileInfo(outside).fileName());
    addTempFile(getTempPath() + "sub/../sub/x.tmp");
    addTempFile(getTempPath());
    clearTempFiles();
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(sneaky));
}

} // namespace
