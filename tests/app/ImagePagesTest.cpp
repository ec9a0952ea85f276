// Pictures drawn on the real window's views: image documents and the pages of a cbz,
// the kept picture, the resampling modes and the debug log.
#include "app/ImagePages.h"
#include "app/DocFiles.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "services/DebugLog.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Encodes a solid picture of the given size and colour as a JPEG at quality 95 in memory; a failed
// save is recorded as a test failure, but the bytes are still returned, possibly empty.
QByteArray jpegBytes(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
    return bytes;
}

// JPEG shifts colours a little, so each channel may differ by up to 23 and alpha is ignored:
// qRgb(220, 30, 40) against qRgb(205, 36, 40) differs by 15, 6 and 0 and counts as near.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

// Builds its own window through make() so the decode hook is in place before anything opens, and
// deletes the debug log around each test so that logLines() reads only that test's entries.
class ImagePagesTest : public AppTest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QFile::remove(DebugLog_FilePath());
        dir = TestEnv::freshDir(QStringLiteral("pictures"));
    }
    void TearDown() override
    {
        // The log is removed after the base teardown, so anything written during that teardown
        // goes as well.
        MainWindowTest::TearDown();
        QFile::remove(DebugLog_FilePath());
    }

    TMarlune &make()
    {
        // The window is given a size and shown so that its views have an area that grab() can
        // paint.
        window = std::make_unique<TMarlune>(context);
        window->resize(640, 480);
        window->show();
        // Every decode appends its path, so the size of decoded counts how often a picture was
        // actually read rather than taken from the kept copy.
        window->ImagePages().Pictures().OnDecode = [this](TMuPictureCache *, const QString &path) {
            decoded.append(path);
        };
        return *window;
    }
    TMuViewText &view() { return *window->State().CurView(); }
    // The colour in the middle of the current view as it is painted now.
    QRgb middle()
    {
        // Draw(false) repaints before the grab; the pictures are single colours, so the middle
        // pixel stands for the whole picture as long as the picture covers the centre.
        view().Draw(false);
        const QImage shot = view().grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir + QLatin1Char('/') + name;
        TestEnv::writeBytes(path, bytes);
        return path;
    }
    // A trailing newline leaves an empty last entry; the tests only search and filter the list.
    QStringList logLines() { return QString::fromUtf8(TestEnv::readBytes(DebugLog_FilePath())).split(u'\n'); }

    QString dir;
    QStringList decoded;
};

TEST_F(ImagePagesTest, AnImageDocumentIsDrawnFromTheKeptPictureAndLogged)
{
    context.Settings().Set(&TMuOption::AppDebug, true);
    // The Hangul file name checks that a non-ASCII path reaches the log as written.
    const QString path = file(QStringLiteral("그림.jpg"), jpegBytes({300, 200}, qRgb(220, 30, 40)));
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    EXPECT_TRUE(near(middle(), qRgb(220, 30, 40)));
    EXPECT_TRUE(near(middle(), qRgb(220, 30, 40)));
    EXPECT_EQ(decoded.size(), 1) << "painting the page again reads nothing";

    const QStringList lines = logLines();
    // The resampler's name has a line of its own, and the draw line must come right after it and
    // end with the picture's file name.
    const int first = lines.indexOf(QStringLiteral("TLinearResampler"));
    ASSERT_GE(first, 0);
    EXPECT_TRUE(lines.value(first + 1).startsWith(QStringLiteral("onDrawImage #1 => ")));
    EXPECT_TRUE(lines.value(first + 1).endsWith(QStringLiteral("그림.jpg")));
}

TEST_F(ImagePagesTest, EveryResamplingModeDrawsThePage)
{
    const QString path = file(QStringLiteral("page.jpg"), jpegBytes({900, 600}, qRgb(20, 200, 60)));
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    TMuImagePages &pages = w.ImagePages();
    EXPECT_EQ(pages.ImageResampler(), 0);
    // StepImageResampler cycles 0, 1, 2, 3 and back to 0; every mode must still paint the
    // picture's colour, and decoded staying at 1 shows that a mode change redraws from the kept
    // picture.
    for (int expected : {1, 2, 3, 0}) {
        pages.StepImageResampler();
        EXPECT_EQ(pages.ImageResampler(), expected);
        EXPECT_TRUE(near(middle(), qRgb(20, 200, 60))) << "mode " << expected;
    }
    EXPECT_EQ(decoded.size(), 1);
    pages.SetImageResampler(3);
    // A negative mode is refused: the mode read back is still 3.
    pages.SetImageResampler(-1);
    EXPECT_EQ(pages.ImageResampler(), 3);
    pages.SetImageResampler(9); // stored, the filter stays
    EXPECT_TRUE(near(middle(), qRgb(20, 200, 60)));
}

TEST_F(ImagePagesTest, APictureThatCannotBeDrawnLeavesThePlaceAndSaysWhy)
{
    context.Settings().Set(&TMuOption::AppDebug, true);
    const QByteArray whole = jpegBytes({400, 300}, qRgb(250, 250, 250));
    // The first half of a valid JPEG, so decoding cannot finish.
    const QString cut = file(QStringLiteral("cut.jpg"), whole.left(whole.size() / 2));
    const QString big = file(QStringLiteral("big.jpg"), whole);
    TMarlune &w = make();
    // The empty view's middle colour, grabbed before any document is open; a picture that fails
    // must leave exactly this.
    const QRgb background = middle();
    ASSERT_TRUE(w.Open(TOpenRequest::of(cut)));
    EXPECT_EQ(middle(), background);
    EXPECT_TRUE(logLines().filter(QStringLiteral("onDrawImage #4 err => truncated")).size() >= 1);

    // The limit is one below 400 × 300 × 4 = 480000, the size of this picture at four bytes a
    // pixel, so the whole, valid file is refused only for its size.
    w.ImagePages().Pictures().SetLimit(400 * 300 * 4 - 1);
    ASSERT_TRUE(w.Open(TOpenRequest::of(big)));
    EXPECT_EQ(middle(), background);
    EXPECT_TRUE(logLines().filter(QStringLiteral("too large")).size() >= 1);
}

TEST_F(ImagePagesTest, ACbzIsReadPageByPage)
{
    const QRgb colours[] = {qRgb(230, 20, 20), qRgb(20, 230, 20), qRgb(20, 20, 230)};
    const QString cbz = dir + QStringLiteral("/book.cbz");
    // Three pages of 1200 × 1800, each in its own colour, so the middle pixel tells which page is
    // shown.
    ArchiveFixtures::writeZip(
        cbz, {ArchiveFixtures::utf8(QStringLiteral("p01.jpg"), jpegBytes({1200, 1800}, colours[0])),
              ArchiveFixtures::utf8(QStringLiteral("p02.jpg"), jpegBytes({1200, 1800}, colours[1])),
              ArchiveFixtures::utf8(QStringLiteral("p03.jpg"), jpegBytes({1200, 1800}, colours[2]))});
    TMarlune &w = make();
    ASSERT_TRUE(openAndWait(w, cbz));
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            ASSERT_TRUE(w.OpenNeighbour(true)) << page;
            ASSERT_TRUE(waitForLoads(w));
        }
        EXPECT_TRUE(near(middle(), colours[page])) << "page " << page + 1;
    }
    // Three pages shown, three decodes; the step back to page two is then checked by its colour
    // only.
    EXPECT_EQ(decoded.size(), 3);
    ASSERT_TRUE(w.OpenNeighbour(false));
    ASSERT_TRUE(waitForLoads(w));
    EXPECT_TRUE(near(middle(), colours[1]));
}

TEST_F(ImagePagesTest, WithoutTheDebugSettingNoLogIsMade)
{
    const QString path = file(QStringLiteral("quiet.jpg"), jpegBytes({30, 20}, qRgb(0, 0, 200)));
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    middle();
    // With AppDebug off, even a direct DebugLog call must not create the file.
    DebugLog(context.Option().AppDebug, QStringLiteral("nothing"));
    EXPECT_FALSE(QFile::exists(DebugLog_FilePath()));
}

} // namespace

// A picture page's status bar says which picture of its folder or archive it is and
// the picture's size, not the lines and bytes of its one-line stand-in text.
TEST_F(ImagePagesTest, TheStatusBarCountsThePicturesBesideThePage)
{
    // The Korean language setting gives the place text the prefix used below.
    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("korean")}});
    const QByteArray small = jpegBytes({40, 30}, qRgb(200, 200, 20));
    const QByteArray wide = jpegBytes({50, 30}, qRgb(20, 20, 200));
    // "P2.jpg" and "p2.jpg" are two pictures, capitals first.
    for (const char *name : {"p1.jpg", "p10.jpg", "p2.jpg", "P2.jpg"})
        file(QLatin1String(name), small);
    // notes.txt is not a picture and must not be counted, so the folder holds four pictures.
    file(QStringLiteral("notes.txt"), "text\n");
    const QString cbz = dir + QStringLiteral("/book.cbz");
    // read.txt between the two pictures is skipped, so b.jpg is picture 2 of 2.
    ArchiveFixtures::writeZip(cbz, {ArchiveFixtures::utf8(QStringLiteral("a.jpg"), small),
                                    ArchiveFixtures::utf8(QStringLiteral("read.txt"), "x\n"),
                                    ArchiveFixtures::utf8(QStringLiteral("b.jpg"), wide)});
    // address joins the archive path and the member name with a tab; place is the expected
    // index/count; size is the picture file's byte count.
    const struct {
        QString address;
        QString place;
        qint64 size;
    } cases[] = {
        {dir + QStringLiteral("/p1.jpg"), QStringLiteral("1/4"), small.size()},
        {dir + QStringLiteral("/P2.jpg"), QStringLiteral("2/4"), small.size()},
        {dir + QStringLiteral("/p2.jpg"), QStringLiteral("3/4"), small.size()},
        {dir + QStringLiteral("/p10.jpg"), QStringLiteral("4/4"), small.size()}, // natural order
        {cbz + QStringLiteral("\tb.jpg"), QStringLiteral("2/2"), wide.size()},
    };
    TMarlune &w = make();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ASSERT_TRUE(openAndWait(w, c.address));
        const QString place = QStringLiteral("그림 ") + c.place;
        // The line info is filled after the load, so it is waited for; the page info must then
        // already match.
        EXPECT_TRUE(AppTest::waitFor([&] { return w.StatusBar->btnStatus_LineInfo->text() == place; }))
            << w.StatusBar->btnStatus_LineInfo->text().toStdString();
        EXPECT_EQ(w.StatusBar->btnStatus_PageInfo->text(), place);
        // The size begins with the byte count in English grouping and a space: a picture of 1234
        // bytes must read "1,234 " first.
        EXPECT_TRUE(w.StatusBar->btnStatus_FileSize->text().startsWith(
            QLocale(QLocale::English).toString(c.size) + QLatin1Char(' ')))
            << w.StatusBar->btnStatus_FileSize->text().toStdString();
    }
    // A text page shows lines again.
    ASSERT_TRUE(openAndWait(w, dir + QStringLiteral("/notes.txt")));
    // After a text document the line info again starts with a line number, here "1/".
    EXPECT_TRUE(w.StatusBar->btnStatus_LineInfo->text().startsWith(QStringLiteral("1/")));
}
