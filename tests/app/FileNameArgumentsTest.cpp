// Names that are not plain text, from the command line to the tab: a line feed is
// part of the name; bytes that are not UTF-8 get a message that names the file.
#include "app/CommandLine.h"
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes a document at a name given as bytes: Qt cannot make a name that is not UTF-8.
void writeAt(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toHex().constData();
    ASSERT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size());
    ::close(fd);
}

TEST(CommandLine, NamesKeepTheirBytesAndRelativeOnesJoinTheFolder)
{
    const struct {
        QByteArray argument;
        QByteArray folder;
        QByteArray expected;
    } cases[] = {
        {"a.txt", "/here", "/here/a.txt"},
        {"sub/c d.txt", "/here/", "/here/sub/c d.txt"},
        {"/abs/b.txt", "/here", "/abs/b.txt"},
        {"line\nfeed.txt", "/here", "/here/line\nfeed.txt"},
        {"a\xFF"
         "b.txt",
         "/here",
         "/here/a\xFF"
         "b.txt"},
        {"a.txt", "/\xC7\xD1", "/\xC7\xD1/a.txt"},
        {"a.txt", "", "a.txt"}, // the folder could not be told
        {"", "/here", ""},
    };
    for (const auto &c : cases) {
        const QStringList files = CommandLine_Documents({c.argument}, c.folder);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(FileNameBytes::encode(files[0]), c.expected) << c.argument.toHex().constData();
    }
    const char *argv[] = {"marlune", "/x/1.txt", "/x/2\n.txt", nullptr};
    EXPECT_EQ(CommandLine_Documents(3, argv),
              QStringList({QStringLiteral("/x/1.txt"), QStringLiteral("/x/2\n.txt")}));
}

class FileNameWindowTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        folder = QFile::encodeName(TestEnv::freshDir(QStringLiteral("names")));
    }

    void start()
    {
        window->show();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->smStart->Enabled(); }));
    }

    QByteArray folder;
};

TEST_F(FileNameWindowTest, ALineFeedIsPartOfTheNameFromTheCommandLineToTheTab)
{
    writeAt(folder + "/line\nfeed.txt", "the whole name\r\n");
    writeAt(folder + "/line", "only the first part\r\n");
    window = std::make_unique<TMarlune>(context, CommandLine_Documents({"line\nfeed.txt"}, folder));
    start();
    EXPECT_TRUE(messageBoxes.isEmpty());
    ASSERT_EQ(window->DocTabs().TabCount(), 1);
    EXPECT_EQ(window->RequestedFiles(), QStringList(QFile::decodeName(folder + "/line\nfeed.txt")));
    EXPECT_TRUE(window->State().CurView()->GetText().startsWith(QStringLiteral("the whole name")))
        << window->State().CurView()->GetText().left(40).toStdString() << " / "
        << FileNameBytes::shown(window->State().CurView()->GetFileName()).toStdString();
}

TEST_F(FileNameWindowTest, BytesThatAreNotUtf8GetAMessageNamingTheFileAndNoTab)
{
    writeAt(folder + "/a\xFF"
                     "b.txt",
            "a document\r\n");
    window = std::make_unique<TMarlune>(context, CommandLine_Documents({"a\xFF"
                                                                        "b.txt"},
                                                                       folder));
    start();
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    ASSERT_EQ(messageBoxes.size(), 1);
    EXPECT_TRUE(messageBoxes[0].text.contains(QFile::decodeName(folder) + QStringLiteral("/a\\xFFb.txt")))
        << messageBoxes[0].text.toStdString();
}

// The program itself, started with such a name while this window is the running
// instance: the name goes through the hand-over byte for byte.
class FileNameHandOverTest : public FileNameWindowTest {
protected:
    void SetUp() override
    {
        FileNameWindowTest::SetUp();
        const QString base = AppTest::uniqueBaseName("names");
        program = AppTest::programCopy(base);
        ASSERT_FALSE(program.isEmpty()) << "the program is not built";
        Instance_Create(base);
        window = std::make_unique<TMarlune>(context);
        ASSERT_FALSE(Instance_Start({}, true));
        start();
    }

    // Starts the program in the folder with one argument given as bytes.
    int startWith(const QByteArray &argument)
    {
        const QString nameFile = TestEnv::freshDir(QStringLiteral("arg")) + QStringLiteral("/name");
        TestEnv::writeBytes(nameFile, argument);
        return AppTest::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(cat \"$1\")\""), program, nameFile},
            QFile::decodeName(folder));
    }

    QString program;
};

TEST_F(FileNameHandOverTest, ALineFeedNameOpensInTheRunningInstance)
{
    writeAt(folder + "/line\nfeed.txt", "handed over whole\r\n");
    EXPECT_EQ(startWith("line\nfeed.txt"), 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return window->DocTabs().TabCount() == 1; }));
    EXPECT_TRUE(messageBoxes.isEmpty());
    EXPECT_EQ(window->RequestedFiles(), QStringList(QFile::decodeName(folder + "/line\nfeed.txt")));
    EXPECT_TRUE(window->State().CurView()->GetText().startsWith(QStringLiteral("handed over whole")));
}

TEST_F(FileNameHandOverTest, BytesThatAreNotUtf8ReachTheRunningInstanceAndGetAMessage)
{
    writeAt(folder + "/a\xFF"
                     "b.txt",
            "a document\r\n");
    EXPECT_EQ(startWith("a\xFF"
                        "b.txt"),
              0);
    ASSERT_TRUE(AppTest::waitFor([&] { return !messageBoxes.isEmpty(); }));
    EXPECT_TRUE(messageBoxes[0].text.contains(QFile::decodeName(folder) + QStringLiteral("/a\\xFFb.txt")))
        << messageBoxes[0].text.toStdString();
    EXPECT_EQ(window->DocTabs().TabCount(), 0);
    QString handed;
    ASSERT_TRUE(Instance_ReadFile(handed));
    EXPECT_EQ(FileNameBytes::encode(handed), folder + "/a\xFF"
                                                      "b.txt");
}

} // namespace
