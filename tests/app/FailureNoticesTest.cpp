// What the reader is told when something fails, through the real window and in the
// interface's language: a document that cannot be opened says why, a bookmark that was
// not added says so long enough to read it, and the update page without a browser says
// that no browser took it.

#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/WindowModeCommands.h"
#include "services/AppContext.h"
#include "services/BookMark.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

#include <signal.h>
#include <unistd.h>

namespace {

class FailureNoticesTest : public AppTest::MainWindowTest {
protected:
    // A new start of the program in that language with these command-line documents,
    // shown and through its start.
    TMarlune &startIn(const QString &language, const QStringList &files = {})
    {
        window.reset();
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), language}});
        program.emplace();
        TMarlune &w = make(files);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        EXPECT_TRUE(started());
        return w;
    }

    QString shownNotice() const { return window->StatusBar->lblMsg->text(); }
};

// A file its owner may not read, whatever the mode bits say to root.
bool ownerMayNotRead(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::ReadOnly);
}

// Runs the current test again in a child of this test binary without the capabilities
// that let root read every file; the child's result is this test's.
void runWithoutReadOverride()
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "root reads every file and setpriv is not installed";
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MARLUNE_TEST_NO_READ_OVERRIDE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--bounding-set"), QStringLiteral("-dac_override,-dac_read_search"),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=%1.%2")
                              .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace

// `marlune nothere.txt` and a file the reader may not read: the box names the file and
// says why, in either language.
TEST_F(FailureNoticesTest, ADocumentThatCannotBeOpenedSaysWhy)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("unopened"));
    const QString missing = folder + QStringLiteral("/nothere.txt");
    const QString locked = folder + QStringLiteral("/locked.txt");
    TestEnv::writeBytes(locked, "secret");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (!ownerMayNotRead(locked)) {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("MARLUNE_TEST_NO_READ_OVERRIDE"));
        runWithoutReadOverride();
        return;
    }
    const struct {
        const char *language;
        QString path;
        const char *says;
    } cases[] = {
        {"Korean", missing, "파일을 열 수 없습니다. 그런 파일이 없습니다."},
        {"Korean", locked, "파일을 열 수 없습니다. 파일을 읽을 권한이 없습니다."},
        {"English", missing, "The file cannot be opened: there is no such file."},
        {"English", locked, "The file cannot be opened: you have no permission to read it."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.path.toStdString());
        messageBoxes.clear();
        TMarlune &w = startIn(QLatin1String(c.language), {c.path});
        ASSERT_EQ(messageBoxes.size(), 1);
        EXPECT_EQ(messageBoxes.first().caption, QFileInfo(c.path).fileName());
        EXPECT_EQ(messageBoxes.first().text, QString::fromUtf8(c.says));
        EXPECT_EQ(w.DocTabs().TabCount(), 0);
    }
}

// A file read again (F5) when its bytes cannot be had for want of memory says that memory
// ran short, not that the file is too large; a file over the size the reader opens (a
// sparse one, which takes no room) still says it is too large. In either language.
TEST_F(FailureNoticesTest, ADocumentShortOfMemorySaysSoAndOneOverTheLimitIsTooLarge)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("memory"));
    const QString text = folder + QStringLiteral("/text.txt");
    const QString huge = folder + QStringLiteral("/huge.txt");
    const QByteArray bytes = QByteArray("a line of the text\n").repeated(4000);
    TestEnv::writeBytes(text, bytes);
    TestEnv::writeBytes(huge, "");
    ASSERT_TRUE(QFile(huge).resize(qint64(INT_MAX) + 1));
    const struct {
        const char *language;
        const char *noMemory;
        const char *tooLarge;
    } cases[] = {
        {"Korean", "메모리가 부족하여 이 파일을 열 수 없습니다.", "파일이 너무 큽니다."},
        {"English", "Not enough memory to open this file.", "The file is too large."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        messageBoxes.clear();
        TMarlune &w = startIn(QLatin1String(c.language), {text});
        ASSERT_EQ(w.DocTabs().TabCount(), 1);
        TMuViewText &view = *w.State().CurView();
        view.model().SetAllocLimit(size_t(bytes.size()));
        QTest::keyClick(&view, Qt::Key_F5);
        ASSERT_TRUE(AppTest::waitFor([&] { return !messageBoxes.isEmpty(); }, 30000));
        EXPECT_EQ(messageBoxes.first().text, QString::fromUtf8(c.noMemory));

        messageBoxes.clear();
        startIn(QLatin1String(c.language), {huge});
        ASSERT_EQ(messageBoxes.size(), 1);
        EXPECT_EQ(messageBoxes.first().text, QString::fromUtf8(c.tooLarge));
    }
}

// Alt+Z where the list file cannot be read: the notice says the bookmark was not added,
// why and which file, and stays long enough to read; a bookmark that is added still
// flashes its short notice.
TEST_F(FailureNoticesTest, ABookmarkThatWasNotAddedSaysWhyLongEnoughToRead)
{
    const QString document = TestEnv::freshDir(QStringLiteral("marks")) + QStringLiteral("/story.txt");
    AppTest::writeNumberedText(document, 50);
    const struct {
        const char *language;
        const char *notAdded;
        const char *added;
    } cases[] = {
        {"Korean", "책갈피를 추가하지 못했습니다. 책갈피 파일을 읽을 수 없습니다.", "책갈피를 추가했습니다."},
        {"English", "The bookmark was not added: the bookmark file cannot be read.", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        TMarlune &w = startIn(QLatin1String(c.language));
        const QString list = context.BookMarkStore().filePath();
        ASSERT_FALSE(list.isEmpty());
        QFile::remove(list);
        ASSERT_TRUE(QDir().mkpath(list)) << "a folder where the list file belongs";
        ASSERT_TRUE(openAndWait(w, document));
        TMuViewText *view = w.State().CurView();
        view->setFocus();

        QTest::keyClick(view, Qt::Key_Z, Qt::AltModifier);
        EXPECT_TRUE(w.StatusBar->lblMsg->isVisible());
        EXPECT_EQ(shownNotice(), QString::fromUtf8(c.notAdded) + QLatin1Char('\n') + list);
        EXPECT_GE(w.StatusBar->tmMsg->interval(), 3000) << "an error is there to be read";
        EXPECT_TRUE(QFileInfo(list).isDir()) << "the folder is left as it was";

        ASSERT_TRUE(QDir(list).removeRecursively());
        if (c.added) {
            QTest::keyClick(view, Qt::Key_Z, Qt::AltModifier);
            EXPECT_EQ(shownNotice(), QString::fromUtf8(c.added));
            EXPECT_EQ(w.StatusBar->tmMsg->interval(), 500);
            EXPECT_TRUE(QFileInfo(list).isFile());
        }
    }
}

// Help › Update (Alt+U) where the desktop's opener starts and then fails, as xdg-open
// does without a browser: the failure is told, with the page's address. An opener that
// succeeds is not questioned.
TEST_F(FailureNoticesTest, UpdateWithoutABrowserSaysSoOnceTheOpenerGivesUp)
{
    const QString bin = TestEnv::freshDir(QStringLiteral("bin"));
    const QString asked = bin + QStringLiteral("/asked");
    const QString opener = bin + QStringLiteral("/xdg-open");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    const struct {
        int exitCode;
        const char *language;
        const char *says;
    } cases[] = {
        {3, "Korean", "웹 브라우저를 열 수 없습니다."},
        {4, "English", "No web browser could be opened."},
        {0, "Korean", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exitCode);
        QFile::remove(asked);
        TestEnv::writeBytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(asked) +
                                        "'\nexit " + QByteArray::number(c.exitCode) + "\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        messageBoxes.clear();
        TMarlune &w = startIn(QLatin1String(c.language));
        w.State().CurView()->setFocus();
        QTest::keyClick(w.State().CurView(), Qt::Key_U, Qt::AltModifier);
        // The opener runs beside the window, which does not wait for it.
        ASSERT_TRUE(AppTest::waitFor([&] { return QFileInfo::exists(asked); }, 30000));
        ASSERT_TRUE(AppTest::waitFor([&] { return w.findChildren<QProcess *>().isEmpty(); }, 30000));
        QApplication::processEvents();
        EXPECT_EQ(TestEnv::readBytes(asked), WindowMode_UpdateUrl().toEncoded());
        if (!c.says) {
            EXPECT_TRUE(messageBoxes.isEmpty());
            continue;
        }
        ASSERT_EQ(messageBoxes.size(), 1);
        EXPECT_TRUE(messageBoxes.first().text.startsWith(QString::fromUtf8(c.says)))
            << messageBoxes.first().text.toStdString();
        EXPECT_TRUE(messageBoxes.first().text.contains(WindowMode_UpdateUrl().toString()));
    }
}

// Help > Update, then the window goes while the desktop's opener has not returned (a
// slow opener that would fail): the program ends without a box and without a crash,
// and the opener does not outlive the window as the window's own. Alt+X closes the
// window before it goes; a window destroyed without being closed goes the same way.
TEST_F(FailureNoticesTest, AnOpenerStillRunningWhenTheWindowGoesIsEndedWithoutABox)
{
    const QString bin = TestEnv::freshDir(QStringLiteral("slowbin"));
    const QString started = bin + QStringLiteral("/started");
    const QString opener = bin + QStringLiteral("/xdg-open");
    TestEnv::writeBytes(opener,
                        "#!/bin/sh\necho $$ > '" + QFile::encodeName(started) + "'\nsleep 20\nexit 3\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    for (const bool closedFirst : {true, false}) {
        SCOPED_TRACE(closedFirst ? "Alt+X" : "destroyed");
        QFile::remove(started);
        messageBoxes.clear();
        endCodes.clear();
        TMarlune &w = startIn(QStringLiteral("English"));
        TMuViewText *view = w.State().CurView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(AppTest::waitFor([&] { return TestEnv::readBytes(started).endsWith('\n'); }, 30000));
        const pid_t pid = TestEnv::readBytes(started).trimmed().toInt();
        ASSERT_GT(pid, 0);

        if (closedFirst) {
            QTest::keyClick(view, Qt::Key_X, Qt::AltModifier);
            EXPECT_EQ(endCodes, QList<int>{0});
        }
        window.reset();
        QApplication::processEvents();
        EXPECT_TRUE(messageBoxes.isEmpty()) << messageBoxes.value(0).text.toStdString();
        EXPECT_TRUE(AppTest::waitFor([pid] { return ::kill(pid, 0) != 0; }, 30000)) << "the opener was ended";
    }
}
