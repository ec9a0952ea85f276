#include "core/DocAddress.h"
#include "core/FileNameBytes.h"
#include "tests/support/TestEnv.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QChar Mark(0x0001);

struct ParseCase {
    QString text;
    QStringList levels;
    int32_t position;
    QString memo;
    bool bare;
};

TEST(DocAddress, ParsesEveryFormOnce)
{
    const QString fields = QString(Mark) + QStringLiteral("120\t500\t0\tnote /? here\t130\t0\t0\t0\t");
    const ParseCase cases[] = {
        {QStringLiteral("/d/a.txt"), {"/d/a.txt"}, -1, {}, true},
        {QStringLiteral("/d/a.zip\tb/c.txt\t"), {"/d/a.zip", "b/c.txt"}, -1, {}, false},
        {QStringLiteral("/d/a.zip/?b/c.txt"), {"/d/a.zip", "b/c.txt"}, -1, {}, false},
        {QStringLiteral("C:\\d\\a.zip/?b\\c.txt"), {"C:/d/a.zip", "b/c.txt"}, -1, {}, false},
        // "\" reads as "/" in the path section: "\?" marks a level too, and no level
        // keeps a mark that would split it when its line is read again.
        {QStringLiteral("C:\\d\\a.zip\\?b\\c.txt"), {"C:/d/a.zip", "b/c.txt"}, -1, {}, false},
        {QStringLiteral("/d/a.zip\\?c.txt") + fields,
         {"/d/a.zip", "c.txt"},
         120,
         QStringLiteral("note /? here"),
         false},
        // "/?" in the memo is the user's text, not a level mark.
        {QStringLiteral("/d/a.zip\tc.txt\t") + fields,
         {"/d/a.zip", "c.txt"},
         120,
         QStringLiteral("note /? here"),
         false},
        {QStringLiteral("/d/a.zip/?c.txt") + fields,
         {"/d/a.zip", "c.txt"},
         120,
         QStringLiteral("note /? here"),
         false},
        // A level left blank ends the chain, as the line would read back.
        {QStringLiteral("/d/a.zip\t \tc.txt"), {"/d/a.zip"}, -1, {}, false},
        // Nothing to open.
        {QString(), {}, -1, {}, false},
        {QStringLiteral("0"), {}, -1, {}, false},
        {QStringLiteral("\tb.txt"), {}, -1, {}, false},
        {fields, {}, -1, {}, false},
    };
    for (const ParseCase &c : cases) {
        const int before = FileInfo_ParseCount();
        const TDocAddress address = TDocAddress::parse(c.text);
        EXPECT_LE(FileInfo_ParseCount() - before, 1) << c.text.toStdString();
        EXPECT_EQ(address.levels(), c.levels) << c.text.toStdString();
        EXPECT_EQ(address.isEmpty(), c.levels.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(address.file(), c.levels.value(0)) << c.text.toStdString();
        EXPECT_EQ(address.inContainer(), c.levels.size() > 1) << c.text.toStdString();
        EXPECT_EQ(address.position(), c.position) << c.text.toStdString();
        EXPECT_EQ(address.memo(), c.memo) << c.text.toStdString();
        EXPECT_EQ(address.isBarePath(), c.bare) << c.text.toStdString();
        EXPECT_EQ(address.text(), c.text);
        if (!address.isEmpty()) {
            // The value writes the very line the record of the text writes.
            TMuFileInfo record;
            ASSERT_TRUE(getSplit(&record, getAddressTabForm(c.text)));
            EXPECT_EQ(address.toString(), record.toString()) << c.text.toStdString();
            EXPECT_EQ(TDocAddress::parse(address.toString()).levels(), address.levels());
        }
    }
}

// Two names are one disk file only when equal to the last character: a file system that
// tells case apart holds "A.txt" and "a.txt" side by side.
TEST(DocAddress, SameFileComparesTheDiskNameExactly)
{
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"/d/Box.ZIP/?vol/b.txt", "/d/Box.ZIP", true}, // the members below do not count
        {"/d/box.zip\tone.txt", "/d/box.zip\tOTHER.TXT", true},
        {"/d/Box.ZIP", "/d/box.zip", false},
        {"/D/a.txt", "/d/a.txt", false},
        {"/d/a.txt", "/d/A.txt", false},
        {"/d/\u00e9.txt", "/d/\u00c9.txt", false},
        {"/d/a.txt", "/d/other.txt", false},
        {"/d/a.txt", "", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(TDocAddress::parse(a).sameFile(TDocAddress::parse(b)), c.same);
        EXPECT_EQ(TDocAddress::parse(b).sameFile(TDocAddress::parse(a)), c.same);
    }
}

TEST(DocAddress, NamesAndFilesAsShown)
{
    const TDocAddress member = TDocAddress::parse(QStringLiteral("/d/Box.ZIP/?vol/b.txt"));
    EXPECT_EQ(member.displayName(true), QStringLiteral("Box.ZIP#b.txt"));
    EXPECT_EQ(member.displayName(false), QStringLiteral("/d/Box.ZIP#b.txt"));
    EXPECT_EQ(member.fullName(), QStringLiteral("/d/Box.ZIP#vol/b.txt"));
    EXPECT_EQ(member.fileName(), QStringLiteral("b.txt"));
    // A chapter of a book is shown as the book.
    EXPECT_EQ(TDocAddress::parse(QStringLiteral("/d/n.epub\tch1.xhtml")).fileName(),
              QStringLiteral("n.epub"));

    // Made from levels or a record: no text read.
    const int before = FileInfo_ParseCount();
    const TDocAddress made = TDocAddress::fromLevels({QStringLiteral("/d/Box.ZIP"), QString(), "vol/b.txt"});
    EXPECT_EQ(made.levels(), QStringList({"/d/Box.ZIP", "vol/b.txt"}));
    EXPECT_EQ(TDocAddress::fromRecord(made.record()).toString(), made.toString());
    EXPECT_EQ(FileInfo_ParseCount(), before);
    EXPECT_TRUE(made.text().isEmpty());
    EXPECT_EQ(made.textOrLine(), made.toString());
}

// A path handed over that names an existing file is that file, whatever its name holds;
// a text that names nothing on disk is read as an address, as a stored line is.
TEST(DocAddress, AHandedPathThatExistsIsItselfAndAnyOtherIsAnAddress)
{
    const QByteArray folder = QFile::encodeName(TestEnv::freshDir(QStringLiteral("handed")));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder + "/a")));
    const QByteArray names[] = {"?q.txt",
                                "a\\?b.txt",
                                "a\\b.txt",
                                "a/?b.txt",
                                "t\tab.txt",
                                "u\x01.txt",
                                "n\nl.txt",
                                "x\xFF"
                                "y.txt"};
    for (const QByteArray &name : names) {
        const QByteArray bytes = folder + "/" + name;
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << bytes.toHex().constData();
        ::close(fd);
        const QString path = FileNameBytes::decode(bytes);
        SCOPED_TRACE(FileNameBytes::shown(path).toStdString());
        const TDocAddress address = TDocAddress::parseHanded(path);
        EXPECT_EQ(address.levels(), QStringList(path));
        EXPECT_TRUE(address.isBarePath());
        EXPECT_EQ(address.text(), path);
        // Its line names the same file again.
        EXPECT_EQ(TDocAddress::parse(address.toString()).levels(), address.levels());
    }
    // Nothing there: address syntax.
    const QString dir = QFile::decodeName(folder);
    EXPECT_EQ(TDocAddress::parseHanded(dir + QStringLiteral("/set.zip/?m.txt")).levels(),
              QStringList({dir + QStringLiteral("/set.zip"), QStringLiteral("m.txt")}));
    EXPECT_EQ(TDocAddress::parseHanded(dir + QStringLiteral("/c\\d.txt")).levels(),
              QStringList(dir + QStringLiteral("/c/d.txt")));
    EXPECT_TRUE(TDocAddress::parseHanded(QString()).isEmpty());
}

TEST(DocAddress, OldEntriesAreReadInOnePlace)
{
    const QChar old(0x0005);
    const struct {
        QString entry;
        QString chain;
        QString percent;
        QStringList fields;
        QStringList levels;
    } cases[] = {
        {QStringLiteral("C:\\a.zip/?b.txt\t(12.5%)") + old + QStringLiteral("300"),
         QStringLiteral("C:\\a.zip/?b.txt"),
         QStringLiteral("12.5%"),
         {"300"},
         {"C:/a.zip", "b.txt"}},
        {QStringLiteral("C:\\a.txt\t( 3 )") + old + QStringLiteral("7") + old + QStringLiteral("memo") + old +
             QStringLiteral("20200101000000"),
         QStringLiteral("C:\\a.txt"),
         QStringLiteral("3"),
         {"7", "memo", "20200101000000"},
         {"C:/a.txt"}},
        {QStringLiteral("/d/a.txt"), QStringLiteral("/d/a.txt"), QString(), {}, {"/d/a.txt"}},
        {QString(old) + QStringLiteral("5"), QString(), QString(), {"5"}, {}},
    };
    for (const auto &c : cases) {
        const TOldEntry entry = DocAddress_ReadOldEntry(c.entry);
        EXPECT_EQ(entry.chain, c.chain) << c.entry.toStdString();
        EXPECT_EQ(entry.percent, c.percent) << c.entry.toStdString();
        EXPECT_EQ(entry.fields, c.fields) << c.entry.toStdString();
        EXPECT_EQ(entry.address().levels(), c.levels) << c.entry.toStdString();
    }
}

} // namespace
