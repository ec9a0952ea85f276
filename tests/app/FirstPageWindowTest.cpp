// The first page of a large document, shown in the real window while the rest loads,
// is the final page: laid out with the document's settings, so that nothing moves on
// the screen when the whole text comes, and the status bar gives the file's size.
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "platform/AnsiCodePage.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QFile>
#include <QImage>
#include <QTest>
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

// A UTF-8 text with a rare malformed sequence reads as UTF-8 on its first page and
// after the whole text came: the encoding never flips when the load ends.
TEST_F(FirstPageWindowTest, AFewBadBytesKeepTheFirstPagesEncoding)
{
    QByteArray lines;
    for (int i = 0; lines.size() < (6 << 20); ++i)
        lines += QStringLiteral("%1 번째 줄입니다. 한글 문서를 읽습니다 and some words\n").arg(i).toUtf8();
    const QByteArray cutKorean = QStringLiteral("한").toUtf8().left(2);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"one stray byte near the end", lines.left(lines.size() - 100) + '\xFF' + lines.right(100)},
        {"a character cut before a line break at the start",
         lines.left(300) + cutKorean + "\n" + lines.mid(300)},
        {"a character cut at the very end", lines + cutKorean},
    };
    const QString folder = TestEnv::freshDir(QStringLiteral("firstutf8"));
    TMarlune &w = *window;
    const QString utf8 = StatusBar_EncodeName(ttUtf8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + u'/' + QString::fromLatin1(c.name).replace(u' ', u'_') + ".txt";
        TestEnv::writeBytes(path, c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
        TMuViewText *view = w.State().CurView();
        ASSERT_TRUE(view);
        QString firstEncoding;
        const QMetaObject::Connection watch = QObject::connect(
            view, &TMuViewText::FirstPageShown, [&] { firstEncoding = w.StatusBar->btnStatus_Encode->text(); });
        ASSERT_TRUE(waitForLoads(w));
        QObject::disconnect(watch);
        AppTest::flushPosted();
        EXPECT_EQ(firstEncoding, utf8) << "first page read as " << firstEncoding.toStdString();
        EXPECT_EQ(w.StatusBar->btnStatus_Encode->text(), utf8);
    }
}

// A text whose start is plain ASCII and whose rest is UTF-8 Korean reads as KS on its
// first page and as UTF-8 once it is whole; the place the reader went to on the first
// page stays, for the text up to it reads the same either way.
TEST_F(FirstPageWindowTest, APlaceOnTheFirstPageSurvivesAChangeOfEncoding)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < (300 << 10); ++i)
        bytes += QByteArray("plain line number ") + QByteArray::number(i) + " of the start\n";
    for (int i = 0; bytes.size() < (10 << 20); ++i)
        bytes += QStringLiteral("%1 번째 줄입니다. 한글 문서를 읽습니다\n").arg(i).toUtf8();
    const QString path = TestEnv::freshDir(QStringLiteral("asciihead")) + QStringLiteral("/head.txt");
    TestEnv::writeBytes(path, bytes);

    TMarlune &w = *window;
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    TMuViewText *view = w.State().CurView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(AppTest::waitFor([&] { return view->ShowsFirstPage() || !view->IsLoading(); }, 60000));
    ASSERT_TRUE(view->ShowsFirstPage()) << "the load ended before its first page was seen";
    const QString firstEncoding = w.StatusBar->btnStatus_Encode->text();
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->Row(), 100);
    const int place = view->GetPos(view->Row());
    ASSERT_TRUE(waitForLoads(w));
    AppTest::flushPosted();
    EXPECT_NE(firstEncoding, w.StatusBar->btnStatus_Encode->text()) << "the verdict did not change";
    EXPECT_EQ(view->GetEncodeType(), ttUtf8);
    EXPECT_EQ(view->Row(), 100);
    EXPECT_EQ(view->GetPos(view->Row()), place);
}

} // namespace
