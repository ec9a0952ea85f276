/*
 * Tests TMuConfig, a TMuHash whose names are "Section.key" and whose memos are "@Name". It saves
 * sorted sections as UTF-16LE text with a byte-order mark and CRLF line ends, or, when regSave is
 * set, into a value of the program's registry key. The fixture removes that key before and after
 * each test and gives each test a fresh directory. The tests cover the exact byte layout, reading
 * back hand-written and damaged text, parsing rules, defaults of the getters, deletion, failure
 * results, file permissions and registry mode.
 */
#include "core/MuConfig.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds UTF-16LE bytes, low byte first, optionally after the FF FE mark; for example 'A' (0x0041)
// becomes 41 00.
QByteArray utf16le(const QString &text, bool mark = true)
{
    QByteArray out = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// Every test starts without the program's registry key.
class MuConfigTest : public ::testing::Test {
protected:
    // The constructor reads "RegSave" from this key, as RegistryMode shows, so a key left over
    // from another test could switch a new config into registry mode.
    void SetUp() override { RegistryStore().deleteKey(QStringLiteral("/SoftWare/marlune")); }
    void TearDown() override { SetUp(); }

    // The "\r\n" in Font.Name is stored as U+0003. The two names set straight on the hash appear
    // in neither the file nor the parsed text: one starts with "@" and has a dot, the other has no
    // dot.
    static void fill(TMuConfig &c)
    {
        c.set("App", "Execute", 1);
        c.set("App", "Tray", 0);
        c.set("Font", "Name", "first\r\nsecond");
        c.setMemo("FileList", "/a.txt\n/b.txt\n/c.txt\n");
        c.TMuHash::set(u"@memo.dotted", u"never written");
        c.TMuHash::set(u"NoDot", u"never written");
    }

    static QString expectedText()
    {
        // Sections come in ordinal order, so "@FileList" comes before "App" because '@' (0x40)
        // sorts before 'A' (0x41). Each memo line ends in CRLF, and an empty line separates
        // sections.
        return QStringLiteral("[@FileList]\r\n/a.txt\r\n/b.txt\r\n/c.txt\r\n\r\n"
                              "[App]\r\nExecute=1\r\nTray=0\r\n\r\n"
                              "[Font]\r\nName=first\u0003second\r\n");
    }

    QString dir = TestEnv::freshDir();
};

TEST_F(MuConfigTest, WritesTheExactByteLayout)
{
    TMuConfig c(64);
    fill(c);
    EXPECT_EQ(c.getAppKey(), "marlune");
    EXPECT_EQ(QString::fromUtf16(c.TMuHash::get(u"Font.Name")), "first\u0003second");
    // get turns the stored U+0003 back into a single "\n", not "\r\n".
    EXPECT_EQ(c.get("Font", "Name"), "first\nsecond");

    const QString path = dir + "/marlune.ini";
    ASSERT_EQ(c.SaveToFile(path), 1);
    EXPECT_EQ(TestEnv::readBytes(path), utf16le(expectedText()));

    RegistryStore reg;
    ASSERT_TRUE(reg.openKey(c.getRegKey(), false));
    // A save in file mode still writes RegSave 0 to the registry but no Data value.
    EXPECT_EQ(reg.readDword("RegSave"), 0);
    EXPECT_FALSE(reg.valueExists("Data"));
}

TEST_F(MuConfigTest, ReadsBackWhatItWrote)
{
    TMuConfig c(64);
    fill(c);
    c.TMuHash::remove(u"NoDot");
    c.TMuHash::remove(u"@memo.dotted");
    c.set("Path.With.Dots", "key", "v=1");
    const QString path = dir + "/marlune.ini";
    ASSERT_EQ(c.SaveToFile(path), 1);

    TMuConfig back(64);
    EXPECT_EQ(back.LoadFromFile(path), 1);
    EXPECT_EQ(back.fileName, path);
    EXPECT_EQ(back.toString('\n'), c.toString('\n'));
    EXPECT_EQ(back.get("Font", "Name"), "first\nsecond");
    EXPECT_EQ(back.getMemo("FileList"), "/a.txt\n/b.txt\n/c.txt");
    // getMemo accepts the name with or without its leading "@".
    EXPECT_EQ(back.getMemo("@FileList"), "/a.txt\n/b.txt\n/c.txt");
    EXPECT_EQ(back.get("Path.With.Dots", "key"), "v=1");

    // Saving again with an empty path goes to the remembered file.
    back.set("App", "Tray", 1);
    // LoadFromFile stored the path in fileName, so an empty path saves back there.
    ASSERT_EQ(back.SaveToFile(QString()), 1);
    TMuConfig third(64);
    third.LoadFromFile(path);
    EXPECT_EQ(third.getInt("App", "Tray", 0), 1);
}

TEST_F(MuConfigTest, ReadsHandWrittenText)
{
    // No empty lines between sections, no line end at the end, 8-bit text.
    const QString text = QStringLiteral("junk=before header\n"
                                        "[App]\nExecute=1\nTray=0\n"
                                        "[@FileList]\n\n\n/a.txt\n/b.txt\n/c.txt\n\n\n"
                                        "[Font]\nName=first\u0003second");
    // The text is written as 8-bit bytes through AnsiCodePage. After loading, junk before the
    // first header and blank lines around memo lines are gone, so it must equal fill's store
    // without its two unwritten names.
    TestEnv::writeBytes(dir + "/hand.ini", AnsiCodePage::toAnsi(text));
    TMuConfig hand(64);
    ASSERT_EQ(hand.LoadFromFile(dir + "/hand.ini"), 1);

    TMuConfig written(64);
    fill(written);
    written.TMuHash::remove(u"NoDot");
    written.TMuHash::remove(u"@memo.dotted");
    EXPECT_EQ(hand.toString('\n'), written.toString('\n'));
}

// A memo whose first line starts with a control character (a stored file-info line
// starts with U+0001 when its names are escaped) reads back whole; blank lines in front
// and blanks at the end still go.
TEST_F(MuConfigTest, AMemoKeepsTheFirstCharactersOfItsFirstLine)
{
    const QString first =
        QChar(0x0001) + QStringLiteral("%/q/%3Fa.txt\t") + QChar(0x0001) + QStringLiteral("5\t");
    TMuConfig c(64);
    c.setMemo("FileTab", QStringLiteral(" \n") + first + QStringLiteral("\n/b.txt\t \n"));
    TMuConfig back(64);
    // toSettingsText gives the same text a save writes, so parse checks the round trip without a
    // file.
    back.parse(c.toSettingsText());
    EXPECT_EQ(back.getMemo("FileTab"), first + QStringLiteral("\n/b.txt"));
}

TEST_F(MuConfigTest, ParsingRules)
{
    TMuConfig c(64);
    c.parse(QStringLiteral("\ufeff[ab]\nshort=1\n"
                           "[abc] trailing words\n"
                           "  Key = Value  \n"
                           "=x\nKey2=\nnoequals\n"
                           "a=b=c\n"
                           "[nobracket\nlost=1\n"
                           "[empty]\n   \n\n"
                           "[@Memo]\nline one\n[not a key]\nk=v\n"));
    // Only four records survive: abc.Key, abc.a, the @Memo memo and "not a key".k. The lines under
    // [ab] and [nobracket] and the empty "Key2=" store nothing.
    EXPECT_EQ(c.get("abc", "Key"), "Value");
    EXPECT_EQ(c.get("abc", "a"), "b=c");
    EXPECT_EQ(c.getIndex(u"ab.short"), -1);
    EXPECT_EQ(c.getIndex(u"abc.Key2"), -1);
    EXPECT_EQ(c.getIndex(u"abc."), -1);
    EXPECT_EQ(c.getIndex(u"nobracket.lost"), -1);
    EXPECT_EQ(c.getMemo("Memo"), "line one"); // a memo line starting with "["...
    EXPECT_EQ(c.get("not a key", "k"), "v");  // ...starts a new section
    EXPECT_EQ(c.count, 4);
}

TEST_F(MuConfigTest, SettingAndGetting)
{
    TMuConfig c(64);
    // An empty section is refused with 0.
    EXPECT_EQ(c.set("", "k", "v"), 0);
    EXPECT_EQ(c.set("S", "k", "value \t"), 1);
    EXPECT_EQ(QString::fromUtf16(c.TMuHash::get(u"S.k")), "value");
    // For an "@" section, set ignores the key and stores the text as a memo with trailing blanks
    // and line ends cut.
    EXPECT_EQ(c.set("@Notes", "ignored", "text\r\n \t"), 1);
    EXPECT_EQ(c.getMemo("Notes"), "text");
    // setMemo returns 0 here for the one-letter name "x".
    EXPECT_EQ(c.setMemo("x", "short"), 0);
    EXPECT_EQ(c.setMemo("", "none"), 0);
    EXPECT_EQ(c.setMemo("Count", 12), 1);
    EXPECT_EQ(c.getMemo("@Count"), "12");

    EXPECT_EQ(c.get("S", "missing", "def"), "def");
    c.set("S", "empty", "");
    // A stored empty value counts as missing, so the default comes back.
    EXPECT_EQ(c.get("S", "empty", "def"), "def");
    EXPECT_EQ(c.getInt("S", "missing", 5), 5);
    c.set("S", "x", "x");
    // A value that is present but not a number gives 0, not the default. Leading blanks and
    // trailing letters are allowed: " -12px" gives -12.
    EXPECT_EQ(c.getInt("S", "x", 5), 0);
    c.set("S", "n", " -12px");
    EXPECT_EQ(c.getInt("S", "n", 5), -12);
    EXPECT_EQ(c.getMemo("Nothing", "def"), "def");
}

TEST_F(MuConfigTest, Deleting)
{
    TMuConfig c(64);
    for (const char *name : {"App", "App.a", "App.b", "Apple.x", "Ap.y"})
        c.TMuHash::set(QString::fromLatin1(name), u"1");
    c.setMemo("App", "memo");
    // Removes only "Ap.y". The later DeleteItem("App") removes the bare "App" and App.a and App.b,
    // but keeps "Apple.x" and the memo "@App".
    EXPECT_EQ(c.Delete("Ap", "y"), 1);
    EXPECT_EQ(c.DeleteItem("App"), 1);
    QStringList left;
    for (int i = 0; i < c.count; ++i)
        left << QString::fromUtf16(c.names[i]);
    EXPECT_EQ(left, (QStringList{"@App", "Apple.x"}));
    c.DeleteItem("@App");
    EXPECT_EQ(c.count, 1);
}

TEST_F(MuConfigTest, ParseItem)
{
    TMuConfig c(64);
    EXPECT_EQ(c.parseItem("", "a=1"), 0);
    EXPECT_EQ(c.parseItem("@", "x"), 0);
    EXPECT_EQ(c.parseItem("@M", "memo text"), 1);
    EXPECT_EQ(c.getMemo("M"), "memo text");
    // Each line of the block is a pair. "no pair" is dropped, but "b=" is kept with an empty
    // value, whereas parse dropped "Key2=".
    EXPECT_EQ(c.parseItem("S", " a = 1 \nno pair\nb=\n"), 1);
    EXPECT_EQ(c.get("S", "a"), "1");
    EXPECT_NE(c.getIndex(u"S.b"), -1); // stored even though empty
}

TEST_F(MuConfigTest, EmptyStoreLeavesAZeroByteFile)
{
    const QString path = dir + "/empty.ini";
    TestEnv::writeBytes(path, "old content");
    TMuConfig c(8);
    // The only pair has no dot, so the save writes zero bytes, not even a byte-order mark, over
    // the old content, and loading that empty file returns 0.
    c.TMuHash::set(u"NoDot", u"x"); // nothing that is written
    ASSERT_EQ(c.SaveToFile(path), 1);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray());
    EXPECT_EQ(c.LoadFromFile(path), 0);
}

TEST_F(MuConfigTest, FailuresReportZeroAndKeepTheOldFile)
{
    TMuConfig c(8);
    c.set("App", "a", 1);
    EXPECT_EQ(c.SaveToFile(QString()), 0); // no path known
    TestEnv::writeBytes(dir + "/plain", "old");
    // The parent "folder" is a regular file, so the save fails and that file keeps its old bytes.
    EXPECT_EQ(c.SaveToFile(dir + "/plain/marlune.ini"), 0);
    EXPECT_EQ(TestEnv::readBytes(dir + "/plain"), "old");
    EXPECT_EQ(c.LoadFromFile(dir + "/missing.ini"), 0);
    // The failed load keeps the one pair already in the store.
    EXPECT_EQ(c.count, 1);
}

TEST_F(MuConfigTest, RegistryMode)
{
    {
        TMuConfig c(64);
        EXPECT_FALSE(c.regSave);
        fill(c);
        c.regSave = true;
        const QString path = dir + "/marlune.ini";
        // With regSave set, SaveToFile writes nothing at the path; the text goes to the Data value
        // of the App key, and SaveToReg can write it again.
        ASSERT_EQ(c.SaveToFile(path), 1);
        EXPECT_FALSE(QFile::exists(path)); // nothing on disk but the registry store
        EXPECT_EQ(c.SaveToReg(), 1);

        RegistryStore reg;
        ASSERT_TRUE(reg.openKey("/SoftWare/marlune/App", false));
        EXPECT_EQ(reg.readDword("RegSave"), 1);
        // The Data string is the same text as the file form, held as a string rather than as bytes
        // with a mark.
        EXPECT_EQ(reg.readString("Data"), expectedText());
        EXPECT_TRUE((QFile::permissions(reg.filePath()) & (QFile::ReadGroup | QFile::ReadOther)) == 0);
    }

    TMuConfig back(64);
    EXPECT_TRUE(back.regSave); // read from "RegSave" by the constructor
    // Because the constructor read RegSave 1, this load ignores the path and reads from the
    // registry.
    EXPECT_EQ(back.LoadFromFile(dir + "/not-used.ini"), 1);
    EXPECT_EQ(back.get("Font", "Name"), "first\nsecond");
    EXPECT_EQ(back.getMemo("FileList"), "/a.txt\n/b.txt\n/c.txt");

    // A second store keeps its text in another value of the same key.
    TMuConfig titles(16);
    titles.valueName = "TitleList";
    // Before anything has been saved under "TitleList", the load finds nothing and returns 0.
    EXPECT_EQ(titles.LoadFromFile(QString()), 0);
    titles.set("Rule", "one", "x");
    ASSERT_EQ(titles.SaveToFile(QString()), 1);
    TMuConfig titlesBack(16);
    titlesBack.valueName = "TitleList";
    EXPECT_EQ(titlesBack.LoadFromFile(QString()), 1);
    EXPECT_EQ(titlesBack.toString('\n'), "Rule.one=x\n");

    // Back to file mode: "RegSave" becomes 0 again.
    back.regSave = false;
    // Saving in file mode sets RegSave back to 0, so a new config starts with regSave false.
    ASSERT_EQ(back.SaveToFile(dir + "/marlune.ini"), 1);
    EXPECT_FALSE(TMuConfig(8).regSave);
}

} // namespace

namespace {

// The settings hold the recent-file list: only their owner may read them.
TEST_F(MuConfigTest, SettingsFileIsForItsOwnerOnly)
{
    const QString path = dir + "/marlune.ini";
    TMuConfig c(64);
    fill(c);
    ASSERT_EQ(c.SaveToFile(path), 1);
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Widens the permissions so the next save must narrow them again to owner read and write
    // instead of keeping the file's existing mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    ASSERT_EQ(c.SaveToFile(path), 1);
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace

namespace {

// A U+0000 unit in the middle of the file costs nothing after it: those
// settings are read and written back.
TEST_F(MuConfigTest, NulUnitInTheFileIsSkipped)
{
    const QString path = dir + "/marlune.ini";
    // The NUL sits between two lines of the [App] section; the save afterwards must write the file
    // without it.
    TestEnv::writeBytes(path, utf16le(QStringLiteral("[App]\r\nExecute=1\r\n") + QChar(0) +
                                      QStringLiteral("Tray=0\r\n\r\n[Font]\r\nName=Nanum\r\n")));
    TMuConfig c(64);
    ASSERT_EQ(c.LoadFromFile(path), 1);
    EXPECT_EQ(c.get("App", "Execute"), "1");
    EXPECT_EQ(c.get("App", "Tray"), "0");
    EXPECT_EQ(c.get("Font", "Name"), "Nanum");
    ASSERT_EQ(c.SaveToFile(path), 1);
    EXPECT_EQ(TestEnv::readBytes(path),
              utf16le(QStringLiteral("[App]\r\nExecute=1\r\nTray=0\r\n\r\n[Font]\r\nName=Nanum\r\n")));
}

// Settings read in any order come out sorted, each key once with its last value.
TEST_F(MuConfigTest, FallingKeysAndRepeatsReadAsOneSortedStore)
{
    TMuConfig c(4);
    // The repeated Alpha.z keeps its last value 7, so the four stored records are Alpha.y,
    // Alpha.z, Zeta.k and @Memo.
    c.parse(QStringLiteral("[Zeta]\nk=1\n[Alpha]\nz=9\ny=8\nz=7\n[@Memo]\nline\n"));
    EXPECT_EQ(c.get("Alpha", "z"), "7");
    EXPECT_EQ(c.get("Alpha", "y"), "8");
    EXPECT_EQ(c.get("Zeta", "k"), "1");
    EXPECT_EQ(c.getMemo("Memo"), "line");
    EXPECT_EQ(c.count, 4);
}

} // namespace
