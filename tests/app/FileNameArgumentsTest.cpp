// Names that are not plain text, from the command line to the tab: a line feed is
// part of the name. A name that address syntax would read otherwise, or that is not
// UTF-8, opens as itself from every way in, and its recent-list line reopens it after a
// restart.
#include "app/CommandLine.h"
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "forms/Form_Dialog_Open.h"
#include "forms/Frame_FilePanel.h"
#include "services/AppContext.h"
#include "services/FileList.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::writeAt;

// A relative name is joined to the folder with one "/", even when the folder already ends in one,
// and an absolute name ignores the folder. Bytes that are not UTF-8, in the name or in the folder,
// come back unchanged through encode. With no folder, the name stays relative. An empty argument
// still gives one entry.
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
    // The argc/argv form skips argv[0], and a line feed inside a name is kept.
    const char *argv[] = {"marlune", "/x/1.txt", "/x/2\n.txt", nullptr};
    EXPECT_EQ(CommandLine_Documents(3, argv),
              QStringList({QStringLiteral("/x/1.txt"), QStringLiteral("/x/2\n.txt")}));
}

class FileNameWindowTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        // The folder is held as bytes, so names that are not UTF-8 can be joined to it.
        folder = QFile::encodeName(TestEnv::freshDir(QStringLiteral("names")));
    }

    // Shows the window, then waits until its start is over.
    void start()
    {
        window->show();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->smStart->Enabled(); }));
    }

    QByteArray folder;
};

// "line" is a decoy: if the name were cut at the line feed, the tab would show the decoy's text,
// and the check on the text's start would fail.
TEST_F(FileNameWindowTest, ALineFeedIsPartOfTheNameFromTheCommandLineToTheTab)
{
    writeAt(folder + "/line\nfeed.txt", "the whole name\r\n");
    writeAt(folder + "/line", "only the first part\r\n");
    make(CommandLine_Documents({"line\nfeed.txt"}, folder));
    start();
    EXPECT_TRUE(messageBoxes.isEmpty());
    ASSERT_EQ(window->DocTabs().TabCount(), 1);
    EXPECT_EQ(window->RequestedFiles(), QStringList(QFile::decodeName(folder + "/line\nfeed.txt")));
    EXPECT_TRUE(window->State().CurView()->GetText().startsWith(QStringLiteral("the whole name")))
        << window->State().CurView()->GetText().left(40).toStdString() << " / "
        << FileNameBytes::shown(window->State().CurView()->GetFileName()).toStdString();
}

// The program itself, started with such a name while this window is the running
// instance: the name goes through the hand-over byte for byte.
class FileNameHandOverTest : public FileNameWindowTest {
protected:
    // A copy of the program under a unique base name keeps this test's instance apart from any
    // other. The window is made the running instance, and Instance_Start is expected to return
    // false for it.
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
        // The shell reads the argument from a file by command substitution, which drops only
        // trailing line feeds, so a line feed inside the name reaches the program. It runs in the
        // folder so that the relative name resolves there.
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
    // The second start exits with 0 after the hand-over, and the tab then appears in this window.
    EXPECT_EQ(startWith("line\nfeed.txt"), 0);
    ASSERT_TRUE(AppTest::waitFor([&] { return window->DocTabs().TabCount() == 1; }));
    EXPECT_TRUE(messageBoxes.isEmpty());
    EXPECT_EQ(window->RequestedFiles(), QStringList(QFile::decodeName(folder + "/line\nfeed.txt")));
    EXPECT_TRUE(window->State().CurView()->GetText().startsWith(QStringLiteral("handed over whole")));
}

// Names that address syntax reads otherwise: "/?" and "\?" mark levels, "\" reads as
// "/", TAB and U+0001 separate fields, a line feed ends a stored line; and a name that is
// not UTF-8, which Qt cannot name. Beside them a decoy at the name address syntax makes
// of "a\b.txt".
const QByteArray kHandedNames[] = {"?q.txt",
                                   "a\\?b.txt",
                                   "a/?b.txt",
                                   "a\\b.txt",
                                   "t\tab.txt",
                                   "u\x01.txt",
                                   "n\nl.txt",
                                   "x\xFF"
                                   "y.txt"};

class HandedNameTest : public FileNameWindowTest {
protected:
    // "a/b.txt" is the decoy: opened in place of "a\b.txt", it would show its own text, not the
    // name's.
    void SetUp() override
    {
        FileNameWindowTest::SetUp();
        ASSERT_EQ(::mkdir((folder + "/a").constData(), 0700), 0);
        writeAt(folder + "/a/b.txt", "the decoy\r\n");
        for (const QByteArray &name : kHandedNames)
            writeAt(folder + "/" + name, textOf(name));
    }

    // The hex of the name makes each file's text unique and plain ASCII, so Latin-1 is enough to
    // compare it.
    static QByteArray textOf(const QByteArray &name) { return "the text of " + name.toHex() + "\r\n"; }
    QString pathOf(const QByteArray &name) const { return FileNameBytes::decode(folder + "/" + name); }

    // The text of the tab that shows the file, or why there is none.
    QString shownText(const QByteArray &name) const
    {
        // parseHanded takes the path as a plain name and not as address syntax.
        const int index = window->DocTabs().FindTab(TDocAddress::parseHanded(pathOf(name)));
        const TMuViewText *view = index >= 0 ? window->DocTabs().TabView(index) : nullptr;
        return view ? view->GetText() : QStringLiteral("(no tab)");
    }

    void expectEveryNameShown()
    {
        ASSERT_TRUE(AppTest::waitForLoads(*window));
        for (const QByteArray &name : kHandedNames)
            EXPECT_EQ(shownText(name), QString::fromLatin1(textOf(name))) << name.toHex().constData();
        // Eight names must give exactly eight tabs, so no name opened twice and the decoy did not
        // open in place of one.
        EXPECT_EQ(window->DocTabs().TabCount(), int(std::size(kHandedNames)));
        EXPECT_TRUE(messageBoxes.isEmpty()) << FileNameBytes::shown(messageBoxes.value(0).text).toStdString();
    }

    // A new start of the program in the same folder brings the saved tabs back; then
    // each name's recent-list line, opened as its menu entry opens it, shows that file.
    void expectEveryLineReopensAfterARestart()
    {
        // Closing the window saves its tabs. A new program object and window then restore them
        // from the same settings, and each name must come back with its own text.
        ASSERT_TRUE(window->close());
        window.reset();
        Instance_Free();
        program.emplace();
        window = std::make_unique<TMarlune>(context);
        start();
        expectEveryNameShown();
        // With every tab closed, each name's recent-list line is found as the line whose address
        // has the file's path as its only level. Opening that line as the menu does must show the
        // file's text.
        window->actFileCloseAllExecute();
        ASSERT_EQ(window->DocTabs().TabCount(), 0);
        const QStringList lines = context.Lists().Files;
        for (const QByteArray &name : kHandedNames) {
            SCOPED_TRACE(name.toHex().constData());
            const QString path = pathOf(name);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &entry) {
                return TDocAddress::parse(entry).levels() == QStringList(path);
            });
            ASSERT_NE(line, lines.end()) << "no recent-list line names the file";
            ASSERT_TRUE(window->Open(TOpenRequest::of(*line)));
            ASSERT_TRUE(AppTest::waitForLoads(*window));
            EXPECT_EQ(window->State().CurView()->GetText(), QString::fromLatin1(textOf(name)));
        }
        EXPECT_TRUE(messageBoxes.isEmpty()) << FileNameBytes::shown(messageBoxes.value(0).text).toStdString();
    }
};

TEST_F(HandedNameTest, FromTheCommandLine)
{
    QList<QByteArray> arguments;
    for (const QByteArray &name : kHandedNames)
        arguments << name;
    make(CommandLine_Documents(arguments, folder));
    start();
    expectEveryNameShown();
    expectEveryLineReopensAfterARestart();
}

// DialogOpenTablet on gives the program's own open dialog, here with one volume, "/". The
// zero-delay timer runs inside the dialog's modal loop. If the file is not listed, it cancels, so
// the trigger returns and the check on chosen fails.
TEST_F(HandedNameTest, FromTheOpenDialog)
{
    window = std::make_unique<TMarlune>(context);
    start();
    settings.Set(&TMuOption::DialogOpenTablet, true);
    DialogOpen_Create(window.get(),
                      [] {
                          return QList<TVolume>{{QStringLiteral("/"), QStringLiteral("/")}};
                      },
                      {&context.Config(), &context.Lists(), TAppPaths::OpenFilter()});
    DialogOpen_SetPath(window.get(), QFile::decodeName(folder));
    for (const QByteArray &name : kHandedNames) {
        QString chosen;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmDialogOpen *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The dialog shows the folder of the file chosen before.
            dialog->fraFile->OpenFolder(QFileInfo(pathOf(name)).path(), 0);
            for (int row = 0; row < dialog->fraFile->RowCount(); ++row) {
                if (dialog->fraFile->GetItemPath(row) == pathOf(name)) {
                    chosen = pathOf(name);
                    dialog->fraFile->SelectRows({row});
                }
            }
            if (chosen.isEmpty())
                dialog->btnCancelClick();
            else
                dialog->btnOkClick();
        });
        window->actFileOpen->trigger();
        EXPECT_EQ(chosen, pathOf(name)) << "the dialog lists the file";
    }
    expectEveryNameShown();
    DialogOpen_Free(window.get());
    expectEveryLineReopensAfterARestart();
}

TEST_F(HandedNameTest, FromADrop)
{
    window = std::make_unique<TMarlune>(context);
    start();
    QList<QUrl> urls;
    for (const QByteArray &name : kHandedNames)
        urls << QUrl::fromEncoded("file://" + (folder + "/" + name).toPercentEncoding("/"));
    QMimeData data;
    data.setUrls(urls);
    // The drag-enter event is sent before the drop, in the order a real drag uses.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    expectEveryNameShown();
}

class HandedNameHandOverTest : public HandedNameTest {
protected:
    void SetUp() override
    {
        HandedNameTest::SetUp();
        const QString base = AppTest::uniqueBaseName("handed");
        copy = AppTest::programCopy(base);
        ASSERT_FALSE(copy.isEmpty()) << "the program is not built";
        Instance_Create(base);
        window = std::make_unique<TMarlune>(context);
        ASSERT_FALSE(Instance_Start({}, true));
        start();
    }

    QString copy;
};

TEST_F(HandedNameHandOverTest, FromASecondStart)
{
    const QString nameFile = TestEnv::freshDir(QStringLiteral("arg")) + QStringLiteral("/name");
    int opened = 0;
    // Each name is a separate start of the copy. The test waits until the tab count reaches the
    // number of names started so far, so each hand-over has been done before the next start.
    for (const QByteArray &name : kHandedNames) {
        TestEnv::writeBytes(nameFile, name);
        EXPECT_EQ(AppTest::runProgram(
                      QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(cat \"$1\")\""), copy, nameFile},
                      QFile::decodeName(folder)),
                  0);
        ++opened;
        ASSERT_TRUE(AppTest::waitFor([&] { return window->DocTabs().TabCount() == opened; }, 60000))
            << name.toHex().constData();
    }
    expectEveryNameShown();
    expectEveryLineReopensAfterARestart();
}

} // namespace
