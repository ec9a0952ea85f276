/*
 * Tests RegistryStore, which keeps keys and typed values in an INI-like file. Key and value names
 * ignore case, and paths count from the open key or, with a leading "/", from the root. Every
 * write reaches the file at once, so a second store on the same path, or an older one, sees it.
 * Further tests cover the file mode, refusal to overwrite an unreadable file, skipping of damaged
 * lines, concurrent writers, and keeping other lines byte for byte. The fixture gives each test
 * its own file path.
 */
#include "platform/RegistryStore.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    QString path = TestEnv::freshDir("reg") + "/marlune/registry.ini";
};

TEST_F(RegistryStoreTest, DefaultStoreLivesInTheUsersConfigFolder)
{
    EXPECT_EQ(RegistryStore::defaultPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/marlune/registry.ini");
    // A store built without a path uses defaultPath.
    EXPECT_EQ(RegistryStore().filePath(), RegistryStore::defaultPath());
}

TEST_F(RegistryStoreTest, KeysAreOpenedCreatedTestedAndDeleted)
{
    RegistryStore reg(path);
    // Opening with create set to false fails on a missing key and leaves no current key, so every
    // write fails until a key is open.
    EXPECT_FALSE(reg.openKey("SoftWare/marlune/App", false));
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_FALSE(reg.writeString("x", "y")); // no key open

    ASSERT_TRUE(reg.openKey("SoftWare/marlune/App", true));
    EXPECT_EQ(reg.currentPath(), "SoftWare/marlune/App");
    // Creating a deep key also makes its parents, so SoftWare exists on its own.
    EXPECT_TRUE(reg.keyExists("/SoftWare"));
    EXPECT_TRUE(reg.keyExists("/software/MARLUNE/app")); // names ignore case
    EXPECT_FALSE(reg.keyExists("/SoftWare/other"));

    // Relative paths count from the open key, "/" from the root.
    ASSERT_TRUE(reg.openKey("/SoftWare", false));
    ASSERT_TRUE(reg.openKey("marlune", false));
    EXPECT_EQ(reg.currentPath(), "SoftWare/marlune");
    // keyNames lists only the direct subkeys of the open key, in the spelling they were created
    // with and in the order they were created.
    EXPECT_EQ(reg.keyNames(), QStringList{"App"});
    EXPECT_TRUE(reg.createKey("Second"));
    EXPECT_EQ(reg.keyNames(), (QStringList{"App", "Second"}));

    // An empty key survives a reload.
    EXPECT_TRUE(RegistryStore(path).keyExists("SoftWare/marlune/Second"));

    // Deleting by an upper-case path removes the whole subtree, App and Second included, and
    // leaves the parent.
    EXPECT_TRUE(reg.deleteKey("/SOFTWARE/marlune"));
    EXPECT_FALSE(reg.keyExists("/SoftWare/marlune/App"));
    EXPECT_TRUE(reg.keyExists("/SoftWare"));
    EXPECT_FALSE(reg.deleteKey("/SoftWare/marlune"));
    EXPECT_FALSE(reg.writeString("x", "y")); // its key is gone
}

TEST_F(RegistryStoreTest, StringAndDwordValues)
{
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("SoftWare/marlune/App", true));
    EXPECT_FALSE(reg.readDword("RegSave").has_value());
    ASSERT_TRUE(reg.writeDword("RegSave", 1));
    // INT32_MIN checks that the most negative dword survives the file.
    ASSERT_TRUE(reg.writeDword("Min", INT32_MIN));
    ASSERT_TRUE(reg.writeString("Data", "text"));
    // The empty name is the default value and is stored and read like any other value.
    ASSERT_TRUE(reg.writeString("", "default value"));

    // A second store on the same path sees every value, so each write was already in the file; the
    // path and the names are given in other cases.
    RegistryStore other(path);
    ASSERT_TRUE(other.openKey("software/marlune/app", false));
    EXPECT_EQ(other.readDword("regsave"), 1);
    EXPECT_EQ(other.readDword("Min"), INT32_MIN);
    EXPECT_EQ(other.readString("Data"), "text");
    EXPECT_EQ(other.readString(""), "default value");
    // Reading a value as the wrong type gives nothing; there is no conversion between the types.
    EXPECT_FALSE(other.readString("RegSave").has_value()); // the other type
    EXPECT_FALSE(other.readDword("Data").has_value());
    EXPECT_EQ(other.valueType("Data"), RegistryStore::ValueType::String);
    // valueNames keeps the order the values were written in and the spelling of their first write.
    EXPECT_EQ(other.valueNames(), (QStringList{"RegSave", "Min", "Data", ""}));

    // Replacing keeps the first spelling and may change the type.
    ASSERT_TRUE(other.writeString("REGSAVE", "now a text"));
    // reg was opened before other wrote, yet it sees the new value, so reads follow the file
    // rather than what the store held earlier.
    EXPECT_EQ(reg.readString("RegSave"), "now a text");
    EXPECT_EQ(reg.valueNames().first(), "RegSave");

    // The delete ignores case; a second delete finds nothing and returns false.
    EXPECT_TRUE(reg.deleteValue("data"));
    EXPECT_FALSE(reg.deleteValue("data"));
    EXPECT_FALSE(other.valueExists("Data"));
}

TEST_F(RegistryStoreTest, AnyTextRoundTripsExactly)
{
    // This string holds a lone low surrogate and a lone high surrogate; it must come back
    // unchanged, which a plain UTF-8 conversion would not do.
    const char16_t lone[] = {u'a', 0xDC00, u'b', 0xD800, 0};
    // Each text could be mistaken for file syntax: line breaks, '=', section brackets, ';', the
    // value form "d:0", escape-like backslashes, an embedded NUL, blanks at both ends, characters
    // beyond the BMP, and a 70000-character line.
    const QString texts[] = {
        "",
        "line one\r\nline two\nthree\r",
        QString(QChar(3)) + "memo" + QChar(3),
        "key=value [section] ; comment",
        "[App]\nRegSave=d:0",
        "back\\slash \\u0041 \\",
        QStringView(u"nul\0inside", 10).toString(),
        "  leading and trailing blanks\t ",
        "한글 漢字 \U0001F600",
        QString::fromUtf16(lone),
        QString(70000, 'x'),
    };
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("SoftWare/marlune/App", true));
    int i = 0;
    for (const QString &text : texts) {
        // The names also contain '=', brackets, blanks and a newline, so names need the same
        // escaping as values.
        const QString name = QString("name %1 = [odd]\n").arg(i++);
        ASSERT_TRUE(reg.writeString(name, text));
    }
    RegistryStore other(path);
    ASSERT_TRUE(other.openKey("SoftWare/marlune/App", false));
    i = 0;
    for (const QString &text : texts) {
        const QString name = QString("name %1 = [odd]\n").arg(i++);
        EXPECT_EQ(other.readString(name), text) << i;
    }
}

TEST_F(RegistryStoreTest, FileIsPrivateAndWrittenWhole)
{
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("SoftWare/marlune/App", true));
    ASSERT_TRUE(reg.writeString("Data", "x"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits, which must allow the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file loosened by someone else is made private again by the next write.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(reg.writeString("Data", "y"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryStoreTest, UnreadableStoreIsNeverOverwritten)
{
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("SoftWare/marlune/App", true));
    ASSERT_TRUE(reg.writeString("Data", "precious"));
    const QByteArray before = TestEnv::readBytes(path);
    ::chmod(QFile::encodeName(path).constData(), 0);
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as root";
    // The write fails rather than replacing a file whose contents it could not read.
    EXPECT_FALSE(reg.writeString("Data", "lost?"));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_EQ(TestEnv::readBytes(path), before);
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkipped)
{
    TestEnv::writeBytes(path, "garbage line\n[A/B]\r\nok=s:fine\r\nbad=x:1\nnum=d:notanumber\nesc=s:\\u12\n"
                              "[unterminated\nlater=s:kept in A/B\n");
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("A/B", false));
    EXPECT_EQ(reg.readString("ok"), "fine");
    EXPECT_EQ(reg.readString("later"), "kept in A/B");
    EXPECT_EQ(reg.valueNames(), (QStringList{"ok", "later"}));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread uses its own store on the shared file, so every write must keep the values
        // the other threads wrote in between.
        threads.emplace_back(QThread::create([this, t] {
            RegistryStore reg(path);
            reg.openKey("K", true);
            for (int i = 0; i < 25; ++i)
                reg.writeDword(QString("t%1v%2").arg(t).arg(i), i);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("K", false));
    // 4 threads times 25 values each gives 100 names.
    EXPECT_EQ(reg.valueNames().size(), 100);
}

// A write keeps every other line as it stood, byte for byte, also one that is not
// UTF-8; a replaced value keeps the spelling of its name.
TEST_F(RegistryStoreTest, AWriteKeepsOtherValuesByteForByte)
{
    // The raw value holds bytes that are not valid UTF-8, and the test expects them to come
    // through a rewrite unchanged.
    const QByteArray other("[Other]\nraw=s:caf\xe9 \xff\xfe end\nOld=d:5\n");
    TestEnv::writeBytes(path, "[Mine]\nValue=s:before\n\n" + other);
    RegistryStore reg(path);
    ASSERT_TRUE(reg.openKey("/other", false));
    // Whatever text the store decodes from those bytes is compared later only with itself.
    const std::optional<QString> read = reg.readString("RAW");
    ASSERT_TRUE(read);
    ASSERT_TRUE(reg.openKey("/Mine", false));
    // The name is given as "VALUE" but stays spelled "Value", and the added value goes at the end
    // of its own section.
    ASSERT_TRUE(reg.writeString("VALUE", "after"));
    ASSERT_TRUE(reg.writeDword("added", 7));
    const QByteArray bytes = TestEnv::readBytes(path);
    EXPECT_TRUE(bytes.contains(other)) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[Mine]\nValue=s:after\nadded=d:7\n")) << bytes.constData();
    ASSERT_TRUE(reg.openKey("/Other", false));
    EXPECT_EQ(reg.readString("raw"), read);
    // Deleting a value rewrites the file, and the value left there still reads back as a dword.
    ASSERT_TRUE(reg.deleteValue("RAW"));
    EXPECT_EQ(reg.valueNames(), QStringList{"Old"});
    EXPECT_EQ(reg.readDword("old"), 5);
}

} // namespace
