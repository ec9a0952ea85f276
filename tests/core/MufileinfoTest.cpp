/*
 * Checks TMuFileInfo, which records a document location as one tab-separated line: the path parts,
 * then Mark, then the numeric and memo fields. Records are built with set and the setters, written
 * with toString, and read back with getSplit; the tests compare parts, fields and the rewritten
 * line. Other groups cover display names and chains, comparison of chains, and addresses written
 * with "/?" that getAddressTabForm turns into the tab form. Names the plain line cannot carry use
 * an escaped "%" form, and folders have their own stored-path form.
 */
#include "core/Mufileinfo.h"
#include "core/FileNameBytes.h"
#include "core/MulibDate.h"
#include "core/Muutil.h"

#include <gtest/gtest.h>

namespace {

// Separates the path parts from the fields section of a line; the WorkedExampleLine test shows it
// right after the tab of the last part.
const QChar Mark(0x0001);

// A file-info line of these parts with the fields of a fresh record.
QString lineOf(const QStringList &parts)
{
    // A fresh record means default fields, so two lines from lineOf differ only in their parts.
    TMuFileInfo info;
    for (int i = 0; i < parts.size(); ++i)
        info.set(i, parts.at(i));
    return info.toString();
}

struct DisplayCase {
    QStringList parts;
    const char *displayFull;
    const char *displayName;
    const char *chain;
};

TEST(TMuFileInfo, DisplayNamesAndChains)
{
    // displayFull joins the archive path and the member's file name with "#", and displayName uses
    // the archive's file name. An image or EPUB member as the last part is left out of the
    // display, and the chain keeps the members' folder paths.
    const DisplayCase cases[] = {
        {{"D:/books/novel.txt"}, "D:/books/novel.txt", "novel.txt", "D:/books/novel.txt"},
        {{"D:/books/set.zip", "vol1/story.txt"},
         "D:/books/set.zip#story.txt",
         "set.zip#story.txt",
         "D:/books/set.zip#vol1/story.txt"},
        {{"D:/comics/c.zip", "p/001.jpg"}, "D:/comics/c.zip", "c.zip", "D:/comics/c.zip"},
        {{"D:/b/book.epub", "OEBPS/ch1.xhtml"}, "D:/b/book.epub", "book.epub", "D:/b/book.epub"},
        {{"D:/a.zip", "docs/r.pdf", "3.jpg"}, "D:/a.zip#r.pdf", "a.zip#r.pdf", "D:/a.zip#docs/r.pdf"},
        {{"D:/a.zip", "b.epub", "ch1.xhtml", "i.jpg"},
         "D:/a.zip#b.epub",
         "a.zip#b.epub",
         "D:/a.zip#b.epub#ch1.xhtml"},
        // Kinds go by the extension as written: an upper-case image is no image.
        {{"D:/comics/c.zip", "P/001.JPG"},
         "D:/comics/c.zip#001.JPG",
         "c.zip#001.JPG",
         "D:/comics/c.zip#P/001.JPG"},
        // On the disk "\\" is a character of the name; inside an archive it separates.
        {{"/bs/a\\b.txt"}, "/bs/a\\b.txt", "a\\b.txt", "/bs/a\\b.txt"},
        {{"/bs/a\\b.zip", "d\\e.txt"}, "/bs/a\\b.zip#e.txt", "a\\b.zip#e.txt", "/bs/a\\b.zip#d\\e.txt"},
    };
    for (const DisplayCase &c : cases) {
        const QString line = lineOf(c.parts);
        // The one-argument getSplit returns a new record owned by the unique_ptr; null means the
        // line could not be read.
        const std::unique_ptr<TMuFileInfo> info = getSplit(line);
        ASSERT_TRUE(info) << line.toStdString();
        EXPECT_EQ(TMuFileInfo::getDisplayName(line, false), c.displayFull) << c.displayFull;
        EXPECT_EQ(TMuFileInfo::getDisplayName(line, true), c.displayName) << c.displayFull;
        EXPECT_EQ(info->getDisplayName(true), c.displayName) << c.displayFull;
        // As the rows show, this chain joins the parts with "#" and stops before a last part that
        // is an image, as in the c.zip row.
        EXPECT_EQ(info->getFileAll("#", false, true), c.chain) << c.displayFull;
    }
}

TEST(TMuFileInfo, ChainTextFlags)
{
    TMuFileInfo info;
    info.split("/books/c.zip\tp/001.jpg\t");
    EXPECT_EQ(info.getFileAll(), "/books/c.zip");                 // drops the image
    EXPECT_EQ(info.getFileAll(false), "/books/c.zip\tp/001.jpg"); // keeps it
    EXPECT_EQ(info.getFileAll(true, false), "c.zip\tp/001.jpg");  // name only
    EXPECT_EQ(info.getName(false), "c.zip");
    // A path ending in "/" has no file name; getName(true) gives the last folder's name instead.
    info.split("/books/folder/");
    EXPECT_EQ(info.getName(false), "");
    EXPECT_EQ(info.getName(true), "folder");
    // An empty line, and the line "0", both give an empty display name.
    EXPECT_EQ(TMuFileInfo::getDisplayName("", false), "");
    EXPECT_EQ(TMuFileInfo::getDisplayName("0", true), "");
    TMuFileInfo empty;
    EXPECT_EQ(empty.getFileAll(), "");
}

TEST(TMuFileInfo, WorkedExampleLine)
{
    TMuFileInfo info;
    info.set(0, "D:/books/set.zip");
    info.set(1, "vol1/story.txt");
    info.setPos(5120);
    info.setLastPos(7300);
    info.setSize(88000);
    info.setSplitPage(-5);
    info.setDate(1700000000);
    // Field order as written: pos, size, date, an empty memo, lastPos, the split page, and two
    // more numbers. The split page set to -5 is written as -1.
    EXPECT_EQ(info.toString(), QString("D:/books/set.zip\tvol1/story.txt\t") + Mark +
                                   "5120\t88000\t1700000000\t\t7300\t-1\t0\t0\t");
    // getMerge with no record gives empty text.
    EXPECT_EQ(getMerge(nullptr), "");
}

TEST(TMuFileInfo, LineRoundTrip)
{
    TMuFileInfo info;
    info.set(0, "/home/u/a.zip");
    info.set(1, "b.txt");
    info.setPos(42);
    info.setSize(1000);
    info.setRootSize(7);
    info.setSplitPage(3);
    info.setDate(int64_t(4102444800)); // 2100: beyond 32 bits
    info.setMemo("  a note  ");
    info.setFolder("1");
    info.setLastPos(99);

    TMuFileInfo back;
    // Each field set above comes back, the memo loses its outer blanks, and writing the record
    // again gives the identical line.
    ASSERT_TRUE(getSplit(&back, info.toString()));
    EXPECT_EQ(back.getFiles(), (QStringList{"/home/u/a.zip", "b.txt"}));
    EXPECT_EQ(back.getPos(), 42);
    EXPECT_EQ(back.getSize(), 1000);
    EXPECT_EQ(back.getRootSize(), 7);
    EXPECT_EQ(back.getSplitPage(), 3);
    EXPECT_EQ(back.getDate(), int64_t(4102444800));
    EXPECT_EQ(back.getMemo(), "a note");
    EXPECT_TRUE(back.isFolder());
    EXPECT_EQ(back.getLastPos(), 99);
    EXPECT_EQ(back.toString(), info.toString());
}

// The memo the user wrote comes back from the line, and the line read back is written
// the same; "0" given alone, or a field of "0" in an older line, still means no memo.
TEST(TMuFileInfo, MemoSurvivesTheLine)
{
    const struct {
        const char *memo;
        // " 0 " is trimmed to "0" and kept, because only a memo that is exactly "0" counts as
        // none; a tab inside a memo comes back as a blank.
        const char *back;
    } cases[] = {{" 0 ", "0"}, {"0", ""}, {"00", "00"}, {"0 0", "0 0"}, {"", ""}, {"a\tb", "a b"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.memo);
        TMuFileInfo info;
        info.set(0, "/a.txt");
        info.setMemo(QString(c.memo));
        TMuFileInfo back;
        ASSERT_TRUE(getSplit(&back, info.toString()));
        EXPECT_EQ(back.getMemo(), c.back);
        // The line written from the read record must read back to the same line, so the memo is
        // stable after one pass.
        TMuFileInfo again;
        ASSERT_TRUE(getSplit(&again, back.toString()));
        EXPECT_EQ(again.toString(), back.toString());
    }
    TMuFileInfo direct;
    // getMerge builds the line straight from parts and field values; the memo given there as "0"
    // comes back as "0", while an older line with a "0" memo field reads as no memo.
    ASSERT_TRUE(getSplit(&direct, getMerge({"/a.txt"}, 1, 2, 3, 4, 5, 6, 0, QStringLiteral("0"))));
    EXPECT_EQ(direct.getMemo(), "0");
    ASSERT_TRUE(getSplit(&direct, QString("/a.txt\t") + Mark + "1\t2\t3\t0\t4\t"));
    EXPECT_EQ(direct.getMemo(), "");
}

TEST(TMuFileInfo, BarePathsAndBrokenLines)
{
    TMuFileInfo info;
    const int64_t before = MuUtils::currentTimeMillis();
    // A line without Mark is read as a bare path. Backslashes become "/", pos is -1, lastPos and
    // size are 0, and the date is set no earlier than the clock reading taken just before.
    ASSERT_TRUE(getSplit(&info, "C:\\docs\\a.txt"));
    EXPECT_EQ(info.getFile(), "C:/docs/a.txt");
    EXPECT_EQ(info.getPos(), -1);
    EXPECT_EQ(info.getLastPos(), 0);
    EXPECT_EQ(info.getSize(), 0);
    EXPECT_GE(info.getDate(), before);

    // Reading fails for an empty line, a null record, "0", a line with no path parts, and a line
    // whose fields section is empty.
    EXPECT_FALSE(getSplit(&info, ""));
    EXPECT_FALSE(getSplit(nullptr, "a.txt"));
    EXPECT_FALSE(getSplit(""));
    EXPECT_FALSE(getSplit("0"));
    EXPECT_FALSE(getSplit(Mark + QString("1\t2\t")));                // no path parts
    EXPECT_FALSE(getSplit(&info, QString("a.zip\t") + Mark + Mark)); // empty fields section
    EXPECT_EQ(info.getFile(), "a.zip");                              // the parts stay set
}

TEST(TMuFileInfo, EmptyPartsKeepTheirIndexUntilWritten)
{
    TMuFileInfo info;
    // On reading, an empty middle part keeps its index and get past the end gives empty text. On
    // writing, the empty part is dropped, so "b.txt" follows "a.zip" directly.
    ASSERT_TRUE(getSplit(&info, "a.zip\t\tb.txt\t"));
    EXPECT_EQ(info.get(1), "");
    EXPECT_EQ(info.get(2), "b.txt");
    EXPECT_EQ(info.get(20), "");
    EXPECT_TRUE(info.toString().startsWith(QString("a.zip\tb.txt\t") + Mark));

    // A part of blanks ends the written chain; parts from index 20 on are dropped.
    info.clear();
    info.set(0, "a.zip");
    info.set(1, "   ");
    info.set(2, "c.txt");
    EXPECT_TRUE(info.toString().startsWith(QString("a.zip\t") + Mark));
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QString("p%1").arg(i));
    // Reading keeps the first 20 parts; set with index -1 or 20 changes nothing.
    ASSERT_TRUE(getSplit(&info, many.join('\t')));
    EXPECT_EQ(info.getFiles().size(), 20);
    EXPECT_EQ(info.getFiles().last(), "p19");
    info.set(-1, "x");
    info.set(20, "x");
    EXPECT_EQ(info.getFiles().size(), 20);
}

TEST(TMuFileInfo, FieldTexts)
{
    struct Case {
        const char *fields;
        int pos, size, lastPos, splitPage;
        bool folder;
        const char *memo;
    };
    // Row two: leading blanks and "+" are accepted and trailing letters ignored, lastPos rises to
    // pos (12), and "yes" is not a folder flag. Row four's memo comes back trimmed to "memo". In
    // row five, pos stops at the int maximum.
    const Case cases[] = {
        {"0\t0\t0\t0\t0\t0\t0\t0\t", -1, 0, 0, -1, false, ""}, // "0" is missing
        {"  +12xyz\t-3\t\t\t5\t2\tyes\t", 12, -3, 12, 2, false, ""},
        {"9\t", 9, 0, 9, 0, false, ""}, // later fields keep their cleared values
        {"1\t2\t3\t\x02 memo \x02\t4\t5\t1\t6\t", 1, 2, 4, 5, true, "memo"},
        {"99999999999\t\t\t\t\t\t\t\t", 2147483647, 0, 2147483647, -1, false, ""},
    };
    for (const Case &c : cases) {
        TMuFileInfo info;
        ASSERT_TRUE(getSplit(&info, QString("a.txt\t") + Mark + c.fields)) << c.fields;
        EXPECT_EQ(info.getPos(), c.pos) << c.fields;
        EXPECT_EQ(info.getSize(), c.size) << c.fields;
        EXPECT_EQ(info.getLastPos(), c.lastPos) << c.fields;
        EXPECT_EQ(info.getSplitPage(), c.splitPage) << c.fields;
        EXPECT_EQ(info.isFolder(), c.folder) << c.fields;
        EXPECT_EQ(info.getMemo(), c.memo) << c.fields;
    }
}

TEST(TMuFileInfo, DatesAreSecondsOrLocalStamps)
{
    TMuFileInfo info;
    // A 14-digit text is read as a local stamp through StringToTime; other digit texts are
    // seconds, including values past 32 bits.
    info.setDate(QString("20240102030405"));
    EXPECT_EQ(info.getDate(), StringToTime("20240102030405"));
    EXPECT_EQ(DecodeTime(info.getDate(), "%Y%m%d%H%M%S"), "20240102030405");
    info.setDate(QString("1700000000"));
    EXPECT_EQ(info.getDate(), 1700000000);
    info.setDate(QString("0"));
    EXPECT_EQ(info.getDate(), 0);
    info.setDate(QString("5000000000")); // after 2038
    EXPECT_EQ(info.getDate(), int64_t(5000000000));
}

TEST(TMuFileInfo, MemoCannotBreakTheLine)
{
    TMuFileInfo info;
    info.set(0, "/books/a.txt");
    info.setPos(10);
    info.setSize(20);
    // Tabs, line breaks and Mark in the memo are replaced with blanks, so the line stays one line
    // with a single Mark; "\r\n" becomes two blanks, as the expected memo shows.
    info.setMemo(QString("one\ttwo\nthree\r\nfour") + Mark + "five C:\\path");
    const QString line = info.toString();
    EXPECT_EQ(line.count('\n'), 0);
    EXPECT_EQ(line.count('\r'), 0);
    EXPECT_EQ(line.count(Mark), 1);

    TMuFileInfo back;
    ASSERT_TRUE(getSplit(&back, line));
    EXPECT_EQ(back.getMemo(), "one two three  four five C:\\path"); // "\" kept in the memo
    EXPECT_EQ(back.getSize(), 20);
    EXPECT_EQ(back.getPos(), 10);
}

TEST(TMuFileInfo, PositionsOnlyRise)
{
    TMuFileInfo info;
    // setPos raises lastPos to at least pos, and a lower setLastPos or setPos never lowers it: 9
    // and then 5 keep 9. A negative split page becomes -1, and the memo "0" reads as empty.
    info.setPos(9);
    info.setLastPos(5);
    EXPECT_EQ(info.getLastPos(), 9);
    info.setPos(3);
    EXPECT_EQ(info.getLastPos(), 9);
    EXPECT_EQ(info.getPos(), 3);
    info.setSplitPage(-7);
    EXPECT_EQ(info.getSplitPage(), -1);
    info.setMemo("0");
    EXPECT_EQ(info.getMemo(), "");
}

TEST(TMuFileInfo, ComparingChains)
{
    TMuFileInfo a;
    TMuFileInfo b;
    // Parts from index 1 on are compared without regard to case, so differing archives with equal
    // members match.
    a.split("/x/a.zip\tDir/B.txt\t");
    b.split("/y/other.zip\tdir/b.TXT\t");
    EXPECT_TRUE(check(&a, &b)); // part 0 is never compared
    EXPECT_FALSE(checkFileChange(&a, &b, 5));
    b.split("/y/other.zip\tdir/c.txt\t");
    EXPECT_FALSE(check(&a, &b));
    EXPECT_TRUE(checkFileChange(&a, &b, 5));
    // With a level count of 1, no part is compared, so no change is reported. A missing part, or a
    // null record, counts as a change but fails check.
    EXPECT_FALSE(checkFileChange(&a, &b, 1)); // no level compared
    b.split("/y/other.zip\t");
    EXPECT_FALSE(check(&a, &b));
    EXPECT_TRUE(checkFileChange(&a, &b, 5));
    EXPECT_FALSE(check(&a, nullptr));
    EXPECT_TRUE(checkFileChange(nullptr, &b, 5));
    // The text forms compare the same way, from the second part on and ignoring case.
    EXPECT_TRUE(checkFileChange(QString(""), QString("/a.txt"), 3));
    EXPECT_FALSE(checkFileChange(QString("/a.zip\tm.txt"), QString("/b.zip\tM.TXT"), 3));
}

} // namespace

namespace {

struct AddressCase {
    const char *address;
    QStringList parts;
    const char *file; // getAddressFile
};

TEST(DocumentAddress, LevelsWrittenWithEitherSeparatorReadTheSame)
{
    // "/?" marks a new level and the tab form passes through unchanged. "\" reads as "/" inside
    // the parts, but getAddressFile returns the first level as written, backslashes kept. In the
    // "why\\?" row the level mark takes "\" as its slash, so the next level keeps its leading "/".
    const AddressCase cases[] = {
        {"/books/a.txt", {"/books/a.txt"}, "/books/a.txt"},
        {"/books/a.zip/?b.txt", {"/books/a.zip", "b.txt"}, "/books/a.zip"},
        {"/books/a.zip\tb.txt\t", {"/books/a.zip", "b.txt"}, "/books/a.zip"},
        {"/books/a.zip/?c.zip/?d/e.txt", {"/books/a.zip", "c.zip", "d/e.txt"}, "/books/a.zip"},
        {"/books/a.zip/?c.zip\td.txt", {"/books/a.zip", "c.zip", "d.txt"}, "/books/a.zip"},
        {"/books/a.zip/?", {"/books/a.zip"}, "/books/a.zip"},
        {"C:\\books\\a.zip/?b\\c.txt", {"C:/books/a.zip", "b/c.txt"}, "C:\\books\\a.zip"},
        {"/what?/a.txt", {"/what?/a.txt"}, "/what?/a.txt"}, // "?" alone is a name's letter
        // "\" reads as "/", so "\?" marks a level as "/?" does
        {"C:\\books\\a.zip\\?b\\c.txt", {"C:/books/a.zip", "b/c.txt"}, "C:\\books\\a.zip"},
        {"/books/why\\?/a.zip/?b.txt", {"/books/why", "/a.zip", "b.txt"}, "/books/why"},
        {"/books/a.zip\\\\?b.txt", {"/books/a.zip/", "b.txt"}, "/books/a.zip\\"},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.address);
        TMuFileInfo info;
        // Each address is checked three ways: as a QString and as a C string, and again after
        // writing the record and reading that line back as an address.
        ASSERT_TRUE(getSplit(&info, getAddressTabForm(c.address)));
        EXPECT_EQ(info.getFiles(), c.parts);
        EXPECT_EQ(getAddressFile(c.address), c.file);
        const std::unique_ptr<TMuFileInfo> made = getSplit(getAddressTabForm(QString(c.address)));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->toString(), info.toString());
        // The line written reads back to the same levels.
        TMuFileInfo again;
        ASSERT_TRUE(getSplit(&again, getAddressTabForm(info.toString())));
        EXPECT_EQ(again.getFiles(), c.parts);
    }
}

TEST(DocumentAddress, FieldsAreKeptAsWritten)
{
    TMuFileInfo info;
    info.set(0, "/books/a.zip");
    info.set(1, "b.txt");
    info.setPos(120);
    info.setSize(900);
    info.setLastPos(300);
    info.setMemo("why/? and how\\?");
    const QString line = info.toString();
    QString slashed = line;
    // Only the first tab is turned into "/?", giving the address form of the same record.
    slashed.replace(slashed.indexOf('\t'), 1, "/?");
    ASSERT_NE(slashed, line);

    for (const QString &address : {line, slashed}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(getAddressTabForm(address), line);
        TMuFileInfo back;
        ASSERT_TRUE(getSplit(&back, getAddressTabForm(address)));
        EXPECT_EQ(back.getFiles(), (QStringList{"/books/a.zip", "b.txt"}));
        // The memo holds "/?" and "\?" but stays as written, since only the parts section is read
        // as an address.
        EXPECT_EQ(back.getMemo(), "why/? and how\\?");
        EXPECT_EQ(back.getPos(), 120);
        EXPECT_EQ(back.getSize(), 900);
        EXPECT_EQ(back.getLastPos(), 300);
    }
    EXPECT_EQ(getAddressFile(slashed), "/books/a.zip");
}

// A name that the plain line would read otherwise ("\" as "/", "/?" as a level mark,
// control characters as separators, a byte that is not UTF-8) makes the line escaped;
// it reads back to the very parts, as a record and as an address, and is one line of
// text that a list file can hold. Any other name keeps the plain line.
TEST(DocumentAddress, NamesThePlainLineCannotCarryAreWrittenEscapedAndReadBack)
{
    // notUtf8 carries a lone surrogate code unit where the name had a byte that is not UTF-8.
    const QString notUtf8 = QStringLiteral("/u/a") + QChar(0xDCFF) + QStringLiteral("b.txt");
    const struct {
        QStringList parts;
        bool escaped;
    } cases[] = {
        {{"/q/?q.txt"}, true},
        {{"/q/a\\?b.txt"}, true},
        {{"/q/a/?b.txt"}, true},
        {{"/q/a\\b.txt"}, true},
        {{"/q/a\tb.txt"}, true},
        {{QStringLiteral("/q/a") + Mark + QStringLiteral("b.txt")}, true},
        {{"/q/a\nb.txt"}, true},
        {{"/q/a\rb.txt"}, true},
        {{notUtf8}, true},
        {{"/q/100% %41 %.txt", "m\\?\t.txt"}, true},
        {{"/q/set.zip", "dir/?m.txt"}, true},
        {{"/q/100% what?.txt"}, false},
        {{"/q/set.zip", "?m.txt"}, false},
        {{QStringLiteral("/q/한글 \U0001F600.txt")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FileNameBytes::shown(c.parts.join(u'|')).toStdString());
        const QString line = lineOf(c.parts);
        // An escaped line begins with Mark followed by "%".
        EXPECT_EQ(line.startsWith(Mark + QStringLiteral("%")), c.escaped);
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        // The line must survive conversion to UTF-8 and back unchanged, which a lone surrogate
        // would not.
        EXPECT_EQ(QString::fromUtf8(line.toUtf8()), line) << "stored as UTF-8 unchanged";
        TMuFileInfo back;
        ASSERT_TRUE(getSplit(&back, line));
        EXPECT_EQ(back.getFiles(), c.parts);
        TMuFileInfo address;
        ASSERT_TRUE(getSplit(&address, getAddressTabForm(line)));
        EXPECT_EQ(address.getFiles(), c.parts);
        EXPECT_EQ(getAddressFile(line), c.parts.first());
        EXPECT_EQ(TMuFileInfo::getDisplayName(line, true),
                  MuUtils::extractFileName(c.parts.first()) +
                      (c.parts.size() > 1 ? QStringLiteral("#") + MuUtils::extractMemberName(c.parts.last())
                                          : QString()));
    }
    // The escaped form spelled out, and read with lower-case digits and a stray "%".
    EXPECT_EQ(lineOf({"/q/?a\\b\t%"}).section(u'\t', 0, 0), Mark + QStringLiteral("%/q/%3Fa%5Cb%09%25"));
    TMuFileInfo read;
    // Reading accepts lower-case hex digits. "%ff" turns back into the surrogate for that byte, as
    // the next line expects, and the incomplete "%4%" is kept as literal text.
    ASSERT_TRUE(getSplit(&read, Mark + QStringLiteral("%/q/%3fa%5c%ff%4%\t") + Mark + QStringLiteral("7\t")));
    EXPECT_EQ(read.getFile(), QStringLiteral("/q/?a\\") + QChar(0xDCFF) + QStringLiteral("%4%"));
    EXPECT_EQ(read.getPos(), 7);
}

// A stored folder line is the folder itself when the plain form carries it, else the
// escaped form: the line is valid text (no lone surrogate, no control character) and
// reads back to the very folder. Lines of earlier versions read as they are.
TEST(StoredPath, FoldersAreStoredAsValidTextAndReadBack)
{
    const struct {
        QString path;
        bool escaped;
    } cases[] = {
        {QStringLiteral("/home/u/docs/"), false},
        {QStringLiteral("/home/u/한글 100%/"), false},
        {QStringLiteral("/home/u/caf") + QChar(0xDCE9) + QStringLiteral("/"), true},
        {QStringLiteral("/home/u/a\\b/"), true},
        {QStringLiteral("/home/u/t\tab/"), true},
        {QStringLiteral("/home/u/n\nl/"), true},
        {QStringLiteral("/home/u/") + Mark + QStringLiteral("%41/"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FileNameBytes::shown(c.path).toStdString());
        // getStoredPath keeps plain folders, including non-ASCII letters and "%", and escapes
        // folders with a surrogate, a backslash, a control character, or Mark before "%";
        // readStoredPath turns either form back.
        const QString line = getStoredPath(c.path);
        EXPECT_EQ(line.startsWith(Mark + QStringLiteral("%")), c.escaped);
        EXPECT_EQ(QString::fromUtf8(line.toUtf8()), line) << "valid text";
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(u'\t'));
        EXPECT_EQ(readStoredPath(line), c.path);
    }
    // Lines without the escape prefix are returned unchanged, so "\" and "%41" in older lines are
    // not reinterpreted.
    EXPECT_EQ(readStoredPath(QStringLiteral("C:\\books\\")), QStringLiteral("C:\\books\\"));
    EXPECT_EQ(readStoredPath(QStringLiteral("/old/100%41/")), QStringLiteral("/old/100%41/"));
}

TEST(DocumentAddress, EmptyAndBrokenAddresses)
{
    EXPECT_FALSE(getSplit(getAddressTabForm(QString())));
    EXPECT_FALSE(getSplit(getAddressTabForm(QString("0"))));
    EXPECT_FALSE(getSplit(nullptr, getAddressTabForm("/a.txt")));
    // "/?/?" becomes two empty levels, which getSplit reads as a record with an empty file.
    EXPECT_EQ(getAddressTabForm("/?/?"), "\t\t");
    // A line that begins with Mark, or an address that begins with "/?", has no first level, so
    // getAddressFile gives empty text.
    EXPECT_EQ(getAddressFile(QString(Mark) + "1\t"), "");
    EXPECT_EQ(getAddressFile("/?x"), "");
    TMuFileInfo info;
    getSplit(&info, getAddressTabForm("/?/?"));
    EXPECT_EQ(info.getFile(), "");
}

} // namespace
