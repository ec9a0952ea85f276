// The first page of a large document, shown in the real window while the rest loads,
// is the final page: laid out with the document's settings, so that nothing moves on
// the screen when the whole text comes, and the status bar gives the file's size.
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "platform/AnsiCodePage.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QFile>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>


namespace {

class FirstPageWindowTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        AppTest::MainWindowTest::SetUp();
        showWindow();
    }
};

TEST_F(FirstPageWindowTest, TheFirstPageIsTheFinalPage)
{
    // Paragraphs of Korean text with blank lines between them, over the size that loads
    // on another thread.
    QByteArray bytes;
    for (int i = 0; bytes.size() < (6 << 20); ++i) {
        bytes += AnsiCodePage::toAnsi(
            QStringLiteral("%1 번째 문단의 첫 줄입니다. 한글 문서를 읽습니다 and some words\r\n").arg(i));
        bytes += AnsiCodePage::toAnsi(
            QStringLiteral("둘째 줄은 조금 더 길어서 창의 폭을 넘을 수도 있는 줄입니다 %1\r\n").arg(i));
        bytes += (i % 3 == 0) ? "\r\n\r\n" : "\r\n";
    }
    const QString path = TestEnv::freshDir(QStringLiteral("first")) + QStringLiteral("/large.txt");
    TestEnv::writeBytes(path, bytes);

    TMarlune &w = *window;
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    TMuViewText *view = w.State().CurView();
    ASSERT_TRUE(view);
    QImage firstShot;
    QString firstSize;
    int firstRowHeight = 0;
    const QMetaObject::Connection watch = QObject::connect(view, &TMuViewText::FirstPageShown, [&] {
        firstShot = view->viewport()->grab().toImage();
        firstSize = w.StatusBar->btnStatus_FileSize->text();
        firstRowHeight = view->layout().rowHeight();
    });
    ASSERT_TRUE(waitForLoads(w));
    QObject::disconnect(watch);
    ASSERT_FALSE(firstShot.isNull()) << "no first page was shown";
    AppTest::flushPosted();
    ASSERT_FALSE(view->IsLoading());
    EXPECT_EQ(firstRowHeight, view->layout().rowHeight());
    EXPECT_TRUE(firstShot == view->viewport()->grab().toImage()) << "the page moved when the rest came";
    EXPECT_EQ(firstSize, w.StatusBar->btnStatus_FileSize->text());
    EXPECT_TRUE(firstSize.startsWith(QStringLiteral("6,"))) << firstSize.toStdString();
}

} // namespace
