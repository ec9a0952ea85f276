// Picture folders, HTML pages and the bitmap font through the real window, offscreen, as a
// reader meets them: paging through pictures with a damaged one among them, pages that
// name their character set, ruby under the reading modes, tag soup, and characters the
// bitmap font lacks.

#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QByteArray pictureBytes(QSize size, QRgb colour, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The CRC of a PNG chunk (type and data), so that a changed header is still read.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class ReaderPagesPathsTest : public AppTest::DocumentWindowTest {
protected:
    TMarlune &shown()
    {
        TMarlune &w = make();
        w.show();
        return w;
    }
    QAction *action(const char *name) const { return window->Commands().Find(QLatin1String(name)); }
    QRgb middle()
    {
        view().Draw(false);
        const QImage shot = view().grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }
    static bool near(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    }
};

// A folder of pictures read forwards and back: a picture cut short, one whose header
// claims 60000 x 60000 pixels and one of garbage are pages that draw nothing, and the
// pictures around them still come, in either direction.
TEST_F(ReaderPagesPathsTest, AFolderOfPicturesIsPagedPastDamagedOnes)
{
    const QByteArray red = pictureBytes({60, 40}, qRgb(230, 20, 20), "PNG");
    const QByteArray blue = pictureBytes({60, 40}, qRgb(20, 20, 230), "JPEG");
    QByteArray huge = pictureBytes({60, 40}, qRgb(20, 230, 20), "PNG");
    // IHDR width and height at bytes 16..23: 60000 x 60000.
    const char dims[8] = {0, 0, char(0xEA), 0x60, 0, 0, char(0xEA), 0x60};
    huge.replace(16, 8, QByteArray(dims, 8));
    const quint32 crc = crc32(huge.mid(12, 17));
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    huge.replace(29, 4, QByteArray(crcBytes, 4));
    file(QStringLiteral("p1.png"), red);
    file(QStringLiteral("p2.png"), red.left(red.size() / 2));
    file(QStringLiteral("p3.png"), huge);
    file(QStringLiteral("p4.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
    file(QStringLiteral("p5.jpg"), blue);
    TMarlune &w = shown();
    ASSERT_TRUE(openAndWait(w, dir + QStringLiteral("/p1.png")));
    EXPECT_TRUE(near(middle(), qRgb(230, 20, 20)));
    for (int page = 2; page <= 5; ++page) {
        ASSERT_TRUE(w.OpenNeighbour(true)) << page;
        ASSERT_TRUE(waitForLoads(w)) << page;
        middle();
    }
    EXPECT_TRUE(view().GetFileName().contains(QStringLiteral("/p5.jpg")))
        << view().GetFileName().toStdString();
    EXPECT_TRUE(near(middle(), qRgb(20, 20, 230)));
    for (int page = 4; page >= 1; --page) {
        ASSERT_TRUE(w.OpenNeighbour(false)) << page;
        ASSERT_TRUE(waitForLoads(w)) << page;
        middle();
    }
    EXPECT_TRUE(near(middle(), qRgb(230, 20, 20)));
}

// A page that names its character set in a meta tag reads in it, however little of the
// text is outside ASCII.
TEST_F(ReaderPagesPathsTest, APageReadsInTheCharacterSetItsMetaTagNames)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"euckr.html", QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=euc-kr\"><title>t</title></head><body><p>abc \xB0\xA1\xB3\xAA "
                                  "def</p></body></html>\n")},
        {"utf8.html",
         QByteArray("<html><head><meta charset=\"utf-8\"></head><body><p>abc \xEA\xB0\x80\xEB\x82\x98 "
                    "def</p></body></html>\n")},
    };
    TMarlune &w = shown();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openAndWait(w, file(QLatin1String(c.name), c.bytes)));
        EXPECT_TRUE(currentText().contains(QStringLiteral("abc 가나 def"))) << currentText().toStdString();
    }
}

// Full screen and back keep the line at the top of a wrapped text, though the rows change.
TEST_F(ReaderPagesPathsTest, FullScreenAndBackKeepTheReadingPlace)
{
    QByteArray text;
    for (int i = 1; i <= 400; ++i)
        text += "line " + QByteArray::number(i) + " " + QByteArray(180, 'w').replace("wwwww", "wwww ") + "\n";
    TMarlune &w = shown();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("long.txt"), text)));
    view().SetRow(view().GetRow(view().GetPos(0)) + 600);
    const int line = view().GetPosLine(view().Row());
    action("actFullScreen")->trigger();
    ASSERT_TRUE(AppTest::waitFor([&] { return w.isFullScreen(); }));
    QApplication::processEvents();
    middle();
    EXPECT_EQ(view().GetPosLine(view().Row()), line);
    action("actFullScreen")->trigger();
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.isFullScreen(); }));
    QApplication::processEvents();
    middle();
    EXPECT_EQ(view().GetPosLine(view().Row()), line);
}

// Ruby of a page stays, base and reading, while the Hanja and kana reading modes are
// switched on and off and the page is drawn in each.
TEST_F(ReaderPagesPathsTest, RubyUnderTheReadingModes)
{
    TMarlune &w = shown();
    ASSERT_TRUE(openAndWait(
        w, file(QStringLiteral("r.html"),
                "<html><body><p>\xE5\xBE\x8C <ruby>\xE6\xBC\xA2\xE5\xAD\x97<rt>\xE3\x81\x8B\xE3\x82"
                "\x93\xE3\x81\x98</rt></ruby> \xE3\x81\x8B\xE3\x81\xAA</p></body></html>\n")));
    EXPECT_TRUE(view().isRubyText());
    for (const char *mode : {"actChangeHanja", "actChangeJapan", "actChangeHanja", "actChangeJapan"}) {
        SCOPED_TRACE(mode);
        action(mode)->trigger();
        ASSERT_TRUE(waitForLoads(w));
        middle();
        EXPECT_TRUE(currentText().contains(QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97")))
            << currentText().toStdString();
        EXPECT_TRUE(view().isRubyText());
    }
}

// Characters the bitmap font has no glyph for (Hanja beyond its set, emoji and other
// surrogate pairs, conjoining jamo, a combining accent) draw in both bitmap sizes and
// through F9 and back.
TEST_F(ReaderPagesPathsTest, TheBitmapFontDrawsCharactersItLacks)
{
    TMarlune &w = shown();
    ASSERT_TRUE(openAndWait(
        w, file(QStringLiteral("mix.txt"),
                "\xEF\xBB\xBF\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 \xE1\x84\x80\xE1\x85\xA1"
                "\xE1\x86\xA8 \xE3\x85\xA4\xCC\x81 \xF0\xA0\x80\x80 \xE3\x81\x8B \xEF\xBF\xBD\n")));
    for (TMuFontType type : {ftBitmap, ftBitmap24, ftTTF, ftBitmap}) {
        view().SetFontType(type);
        middle();
    }
    action("actChangeFontType")->trigger();
    middle();
    action("actChangeFontType")->trigger();
    middle();
}

} // namespace
