// How much work the main window makes a document's view do on its way to the screen:
// decodes, layouts and full renders counted by the view itself, up to and through the
// first paint of the window.

#include "app/Form_Main.h"
#include "core/MuThreadTimer.h"
#include "platform/AnsiCodePage.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/view/ViewTestSupport.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

class LoadPassWindowTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("%1 한글 문서의 줄입니다, and some words that wrap at the window's edge")
                         .arg(i);
        path = TestEnv::freshDir(QStringLiteral("docs")) + QStringLiteral("/doc.txt");
        TestEnv::writeBytes(path, AnsiCodePage::toAnsi(lines.join(QStringLiteral("\r\n"))));
        // Lines wrap at the window's width, so that a view laid out at a passing size
        // would have to be laid out again.
        writeSettings({{QStringLiteral("Option"), QStringLiteral("WordWrap.Use"), QStringLiteral("1")}});
    }

    TMarlune &make(const QStringList &files = {})
    {
        TMarlune &w = AppTest::MainWindowTest::make(files);
        w.resize(640, 480);
        return w;
    }

    // Shows the window and lets the start timer tick.
    void start()
    {
        window->show();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->smStart->Enabled(); }));
    }

    // Lets the window paint the way the window system would.
    void paint()
    {
        QApplication::processEvents();
        window->grab();
        QApplication::processEvents();
    }

    TMuViewText &current() { return *window->State().CurView(); }

    QString path;
};

TEST_F(LoadPassWindowTest, OpeningAFileInANewTabIsOnePass)
{
    make();
    start();
    paint();
    TMuViewText *viewDef = window->State().ViewDef();
    viewDef->ResetCounts();

    ASSERT_TRUE(window->Open(TOpenRequest::of(path)));
    ASSERT_NE(&current(), viewDef);
    ASSERT_GT(current().GetLineCount(), 300) << "the lines wrap";
    ViewTest::expectCounts(current(), {1, 1, 0}, "before the first paint");
    paint();
    ViewTest::expectCounts(current(), {1, 1, 1}, "after the first paint");
    paint();
    ViewTest::expectCounts(current(), {1, 1, 1}, "a paint with nothing new renders nothing");
    ViewTest::expectCounts(*viewDef, {0, 0, 0}, "the default view, hidden behind the tab");
    EXPECT_TRUE(messageBoxes.isEmpty());
}

TEST_F(LoadPassWindowTest, AFileOnTheCommandLineIsOnePass)
{
    make({path});
    start();
    ASSERT_EQ(window->RequestedFiles(), QStringList(path));
    ASSERT_NE(&current(), window->State().ViewDef());
    paint();
    ViewTest::expectCounts(current(), {1, 1, 1}, "after the first paint");
    EXPECT_TRUE(messageBoxes.isEmpty());
}

TEST_F(LoadPassWindowTest, StartingWithoutADocumentDrawsTheDefaultViewOnce)
{
    make();
    start();
    paint();
    // The empty view's settings are laid out as they arrive; it is drawn once.
    EXPECT_EQ(window->State().ViewDef()->Counts().renders, 1);
}

} // namespace
