// The picture fit, the resampling filters, the kept pictures and the debug log.
#include "platform/ProgramFolder.h"
#include "services/DebugLog.h"
#include "services/ImageFit.h"
#include "services/ImageResampler.h"
#include "services/MuOption.h"
#include "services/PictureCache.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// ---- Fit ----------------------------------------------------------------------------------

TEST(ImageFit, ScalesToThePlaceKeepingProportionsAndPlacesAsTheRowsSay)
{
    // Each row pairs a picture size and a box with the rectangle MuImageFit must return. The row
    // names show the fields at work: a fifth field of 0 or below puts a picture that starts in the
    // left half of 800 (x 10) at the top, while x 500 or a true sixth field centres it. First row:
    // 100 x 50 into 400 x 400 scales by 4 to 400 x 200, and half of the 200 spare rows moves the
    // top from 20 to 120.
    const struct {
        const char *name;
        QSize picture;
        TMuImageBox box;
        QRect expected;
    } cases[] = {
        {"grows to the width, centred down",
         {100, 50},
         {10, 20, 400, 400, 5, false, 800},
         {10, 120, 400, 200}},
        {"mark on row 0, left half: top", {100, 50}, {10, 20, 400, 400, 0, false, 800}, {10, 20, 400, 200}},
        {"mark above the page, left half: top",
         {100, 50},
         {10, 20, 400, 400, -2, false, 800},
         {10, 20, 400, 200}},
        {"mark on row 0, right half: centred",
         {100, 50},
         {500, 20, 400, 400, 0, false, 800},
         {500, 120, 400, 200}},
        {"full size is always centred", {100, 50}, {10, 20, 400, 400, 0, true, 800}, {10, 120, 400, 200}},
        {"shrinks to the height", {1000, 1000}, {0, 0, 300, 200, 3, false, 800}, {50, 0, 200, 200}},
        {"single precision: 0.7 is just below",
         {1000, 1000},
         {0, 0, 700, 700, 3, false, 800},
         {0, 0, 699, 699}},
        {"an empty place still draws a pixel", {100, 50}, {10, 20, 0, 0, 3, false, 800}, {10, 20, 1, 1}},
        {"a picture without pixels counts as 1 x 1", {0, 0}, {0, 0, 30, 20, 3, false, 800}, {5, 0, 20, 20}},
    };
    // Each case's name goes into the failure message, so a failing row says which row it is.
    for (const auto &c : cases)
        EXPECT_EQ(MuImageFit(c.picture, c.box), c.expected) << c.name;
    // MuImageFitScale returns only the factor, 400 / 100 = 4 here. The second check compares with
    // 0.7f exactly, so the factor is a float. That float lies just below 0.7, which is why the row
    // above truncates 1000 x 0.7f to 699.
    EXPECT_EQ(MuImageFitScale({100, 50}, {10, 20, 400, 400, 5, false, 800}), 4.0f);
    EXPECT_EQ(MuImageFitScale({1000, 1000}, {0, 0, 700, 700, 5, false, 800}), 0.7f);
}

// ---- Resampling ---------------------------------------------------------------------------

QImage filled(QSize size, QRgb colour)
{
    // Format_ARGB32 holds colour unpremultiplied, so pixel() gives back exactly the filled colour
    // and the tests can compare it directly.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(ImageResampler, EveryModeGivesTheAskedSizeUpAndDown)
{
    // Every channel varies with position, so each filter has real work to do. The odd 301 x 199
    // size keeps halving and rounding from coming out even.
    QImage picture(301, 199, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) & 255));
    // The sizes cover shrinking, a single row, a single pixel, growing, and the unchanged size.
    for (int mode = 0; mode < kResampleModeCount; ++mode) {
        for (QSize size : {QSize(100, 66), QSize(37, 1), QSize(1, 1), QSize(700, 500), QSize(301, 199)}) {
            const QImage out = MuResampleImage(picture, size, mode);
            EXPECT_EQ(out.size(), size) << "mode " << mode << " " << size.width() << "x" << size.height();
        }
        // A null picture or a zero width gives a null image in every mode. A 1 x 1 source still
        // stretches to any size asked.
        EXPECT_TRUE(MuResampleImage(QImage(), {10, 10}, mode).isNull());
        EXPECT_TRUE(MuResampleImage(picture, {0, 10}, mode).isNull());
        EXPECT_EQ(MuResampleImage(filled({1, 1}, qRgb(9, 9, 9)), {50, 3}, mode).size(), QSize(50, 3));
    }
    // Mode 3 has a name and mode 4 gets an empty text.
    EXPECT_FALSE(MuResamplerName(3).isEmpty());
    EXPECT_TRUE(MuResamplerName(4).isEmpty());
}

TEST(ImageResampler, LanczosKeepsAFlatPictureFlat)
{
    const QRgb colour = qRgb(200, 31, 97);
    // Any rounding drift or fall-off near the borders would change at least one pixel, so every
    // pixel is compared exactly when shrinking, growing, and shrinking one way while growing the
    // other.
    for (QSize size : {QSize(40, 25), QSize(400, 250), QSize(7, 300)}) {
        const QImage out = MuLanczosScale(filled({123, 77}, colour), size);
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), colour) << x << "," << y;
    }
}

TEST(ImageResampler, LanczosOnAStepRingsOnlyWithinRangeAndKeepsTheFlatSides)
{
    // The left half is black and the right half white, so the only change along a row is one sharp
    // step in the middle.
    QImage step(200, 10, QImage::Format_ARGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 10; ++y)
            step.setPixel(x, y, x < 100 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (int width : {60, 333}) {
        // The result is converted to ARGB32 so that pixel() values compare the same whatever
        // format the scaler returns.
        const QImage out = MuLanczosScale(step, {width, 10}).convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < width; ++x) {
            const QRgb p = out.pixel(x, 5);
            EXPECT_EQ(qAlpha(p), 255);
            EXPECT_TRUE(qRed(p) >= 0 && qRed(p) <= 255);
        }
        // Far from the step, the ends must stay pure black (0) and pure white (255).
        EXPECT_EQ(qRed(out.pixel(0, 5)), 0);
        EXPECT_EQ(qRed(out.pixel(width - 1, 5)), 255);
        // Ringing at the edge is clamped, never wrapped round: dark stays dark, light light.
        EXPECT_LT(qRed(out.pixel(width / 2 - 3, 5)), 40);
        EXPECT_GT(qRed(out.pixel(width / 2 + 3, 5)), 215);
    }
    // A see-through edge: no colour brighter than its alpha.
    QImage half(20, 20, QImage::Format_ARGB32);
    // The left half is fully transparent and the right half opaque white. Shrinking therefore
    // mixes transparent and opaque pixels across the edge.
    half.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            half.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QImage out = MuLanczosScale(half, {7, 7});
    for (int x = 0; x < 7; ++x) {
        // This reads the stored words from the middle row directly rather than through pixel(), so
        // the check applies to the buffer as it is held. A red value no greater than alpha is what
        // a premultiplied colour must satisfy.
        const QRgb p = reinterpret_cast<const QRgb *>(out.constScanLine(3))[x];
        EXPECT_LE(qRed(p), qAlpha(p));
    }
}

TEST(ImageResampler, DraftHalvesByAveraging)
{
    // In this 4 x 2 checkerboard of 0 and 200, each 2 x 2 block holds two of each value, so
    // averaging a block gives 100.
    QImage checker(4, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(200, 200, 200) : qRgb(0, 0, 0));
    const QImage half = MuHalveImage(checker);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(100, 100, 100));
    // Asking rmDraft for exactly half the size gives the same averaged grey as MuHalveImage.
    EXPECT_EQ(MuResampleImage(checker, {2, 1}, rmDraft).pixel(1, 0), qRgb(100, 100, 100));
}

// ---- Kept pictures ------------------------------------------------------------------------

// The PNG chunk checksum.
quint32 crc32(const QByteArray &bytes)
{
    // This is the reflected CRC-32 used by PNG: start from all ones, fold in each byte, then
    // invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Each byte is xored into the low bits and then shifted out one bit at a time.
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion matches the all-ones start, as the PNG checksum requires.
    return ~crc;
}

// Each test gets a fresh folder and counts every decode the cache reports.
class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::freshDir(QStringLiteral("pictures"));
        // The decode count is how the tests tell a reuse from a fresh read.
        cache.OnDecode = [this](TMuPictureCache *, const QString &) { ++decodes; };
    }
    QString save(const QString &name, const QImage &image, const char *format)
    {
        // The format is passed explicitly, so the file's contents do not depend on its extension.
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString dir;
    TMuPictureCache cache;
    int decodes = 0;
    // This is shared by all calls as the place a failure's message lands.
    QString error;
};

TEST_F(PictureCacheTest, TheSamePictureIsDecodedOnceUntilTheFileChanges)
{
    const QString path = save(QStringLiteral("a.png"), filled({30, 20}, qRgb(1, 2, 3)), "PNG");
    // A Load followed by two Scaled calls on the same path decodes only once. Scaling works from
    // the picture already held.
    ASSERT_EQ(cache.Load(path, error).size(), QSize(30, 20));
    EXPECT_EQ(cache.Scaled(path, {60, 40}, rmLanczos, error).size(), QSize(60, 40));
    EXPECT_EQ(cache.Scaled(path, {60, 40}, rmLanczos, error).pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_EQ(decodes, 1);

    const QString other = save(QStringLiteral("b.png"), filled({5, 5}, qRgb(9, 9, 9)), "PNG");
    EXPECT_EQ(cache.Load(other, error).size(), QSize(5, 5));
    EXPECT_EQ(cache.Load(path, error).size(), QSize(30, 20));
    // Loading b.png and then a.png again costs two more decodes, making 3.
    EXPECT_EQ(decodes, 3) << "only the last picture is kept";

    // The file is rewritten with a width of 31. The next Load must notice the change and decode
    // again, making 4.
    save(QStringLiteral("a.png"), filled({31, 20}, qRgb(1, 2, 3)), "PNG");
    EXPECT_EQ(cache.Load(path, error).size(), QSize(31, 20)) << "a rewritten file is read again";
    EXPECT_EQ(decodes, 4);
}

TEST_F(PictureCacheTest, APictureOverTheLimitIsRefusedBeforeDecoding)
{
    const QString path = save(QStringLiteral("big.png"), filled({400, 300}, qRgb(5, 5, 5)), "PNG");
    // 400 x 300 at four bytes a pixel is 480000 bytes, so a limit one byte lower refuses the
    // picture.
    cache.SetLimit(400 * 300 * 4 - 1);
    EXPECT_TRUE(cache.Load(path, error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();

    // The header's size decides, before any pixel is read: a small PNG whose header
    // (with its checksum mended) claims 30000 x 30000.
    QImage picture;
    QByteArray header = TestEnv::readBytes(path);
    // In a PNG, bytes 16 to 23 hold the header's width and height.
    header.replace(16, 8, QByteArray::fromHex("0000753000007530"));
    // The checksum covers the header chunk's type and data, which are the 17 bytes from offset 12.
    // It is stored most significant byte first from byte 29.
    const quint32 crc = crc32(header.mid(12, 17));
    for (int k = 0; k < 4; ++k)
        header[29 + k] = char(crc >> (24 - 8 * k));
    // Decode fails on the claimed size alone: the pixel data behind the mended header is still
    // that of a 400 x 300 picture.
    EXPECT_FALSE(TMuPictureCache::Decode(header, TMuPictureCache::kDefaultLimit, picture, error));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
    EXPECT_TRUE(picture.isNull());
}

TEST_F(PictureCacheTest, BrokenAndTruncatedPicturesGiveNothing)
{
    // The gradient gives the JPEG a body large enough that every cut below lands inside real data.
    QImage gradient(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            gradient.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    const QString jpeg = save(QStringLiteral("whole.jpg"), gradient, "JPEG");
    ASSERT_FALSE(cache.Load(jpeg, error).isNull());
    const QByteArray bytes = TestEnv::readBytes(jpeg);
    EXPECT_TRUE(TMuPictureCache::JpegComplete(bytes));

    QImage picture;
    // The cuts are: half the file, all but the last two bytes (where a JPEG's end marker sits),
    // 300 bytes, and 3 bytes. Each must fail and leave the picture null.
    for (qsizetype cut : {bytes.size() / 2, bytes.size() - 2, qsizetype(300), qsizetype(3)}) {
        EXPECT_FALSE(TMuPictureCache::Decode(bytes.left(cut), TMuPictureCache::kDefaultLimit, picture, error))
            << cut;
        EXPECT_TRUE(picture.isNull());
    }
    const QString cut = dir + QStringLiteral("/cut.jpg");
    TestEnv::writeBytes(cut, bytes.left(bytes.size() / 2));
    // A truncated file on disk gives null from both Load and Scaled, with an error message set.
    EXPECT_TRUE(cache.Load(cut, error).isNull());
    EXPECT_TRUE(cache.Scaled(cut, {10, 10}, rmSmooth, error).isNull());
    EXPECT_FALSE(error.isEmpty());

    const QString junk = dir + QStringLiteral("/junk.png");
    // A correct PNG signature followed by junk is refused, and so is a file that does not exist.
    TestEnv::writeBytes(junk, "\x89PNG\r\n\x1a\n garbage");
    EXPECT_TRUE(cache.Load(junk, error).isNull());
    EXPECT_TRUE(cache.Load(dir + QStringLiteral("/missing.png"), error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// ---- Debug log ----------------------------------------------------------------------------

class DebugLogTest : public ::testing::Test {
protected:
    // WriteLog appends, so each test must start with no log file, or earlier lines would remain.
    void SetUp() override { QFile::remove(DebugLog_FilePath()); }
    void TearDown() override
    {
        // One test moves the current folder. It is restored before the log is removed.
        QDir::setCurrent(TestEnv::root());
        QFile::remove(DebugLog_FilePath());
    }
};

TEST_F(DebugLogTest, LinesGoToTheProgramFolderAsUtf8OnlyWhileDebugIsOn)
{
    // The log lives in the writable program folder under a fixed name.
    EXPECT_EQ(DebugLog_FilePath(), ProgramFolder::writableFolder() + QStringLiteral("/aaa.log"));
    const QString elsewhere = TestEnv::freshDir(QStringLiteral("cwd"));
    // The current folder is moved away, so a log written to a relative path would appear here. The
    // last check below catches that.
    QDir::setCurrent(elsewhere);

    // With debug off, WriteLog returns false and does not even create the file.
    EXPECT_FALSE(WriteLog(false, QStringLiteral("off")));
    EXPECT_FALSE(QFile::exists(DebugLog_FilePath()));

    EXPECT_TRUE(WriteLog(true, QStringLiteral("onDrawImage #1 => /그림/한글.jpg")));
    EXPECT_TRUE(WriteLog(true, QStringLiteral("두번째")));
    // Each call appends one line ending in a newline, encoded as UTF-8, in the order of the calls.
    EXPECT_EQ(TestEnv::readBytes(DebugLog_FilePath()),
              QStringLiteral("onDrawImage #1 => /그림/한글.jpg\n두번째\n").toUtf8());
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/aaa.log"))) << "never the current folder";
}

// A member name with a line break stays on its line; control characters show as
// escapes, and a backslash is doubled so that an escape cannot be forged either.
TEST_F(DebugLogTest, ControlCharactersInNamesCannotForgeALine)
{
    // The name holds a newline, a carriage return, a tab, 0x01, DEL, U+2028 and a literal
    // backslash followed by n. In the expected bytes each of these appears as a written escape and
    // the backslash is doubled, so the whole entry stays one line.
    const QString name = QStringLiteral("a.jpg\nonDrawImage #9 => /forged.jpg\r\t\x01\x7f\u2028\\n");
    EXPECT_TRUE(WriteLog(true, QStringLiteral("onDrawImage #1 => ") + name));
    EXPECT_EQ(
        TestEnv::readBytes(DebugLog_FilePath()),
        QByteArray("onDrawImage #1 => a.jpg\\nonDrawImage #9 => /forged.jpg\\r\\t\\x01\\x7f\\u2028\\\\n\n"));
}

// A log that is a symbolic link is not written through, nor is anything but a file.
TEST_F(DebugLogTest, ALinkInTheLogsPlaceIsNotFollowed)
{
    const QString target = TestEnv::freshDir(QStringLiteral("elsewhere")) + QStringLiteral("/victim");
    TestEnv::writeBytes(target, "untouched");
    // A link at the log's path points at a file elsewhere. WriteLog must return false and leave
    // the target's bytes as they were.
    ASSERT_TRUE(QFile::link(target, DebugLog_FilePath()));
    EXPECT_FALSE(WriteLog(true, QStringLiteral("through the link")));
    EXPECT_EQ(TestEnv::readBytes(target), QByteArray("untouched"));
    QFile::remove(DebugLog_FilePath());

    // A named pipe at the log's path with no reader must make WriteLog return false.
    ASSERT_EQ(::mkfifo(QFile::encodeName(DebugLog_FilePath()).constData(), 0600), 0);
    EXPECT_FALSE(WriteLog(true, QStringLiteral("into a pipe"))); // and does not wait for a reader
}

TEST_F(DebugLogTest, ALogThatCannotBeOpenedWritesNothing)
{
    // With a folder where the file should be, the log cannot be opened. WriteLog returns false and
    // leaves the folder in place.
    QDir().mkpath(DebugLog_FilePath()); // a folder in the file's place
    EXPECT_FALSE(WriteLog(true, QStringLiteral("lost")));
    EXPECT_TRUE(QFileInfo(DebugLog_FilePath()).isDir());
    QDir().rmdir(DebugLog_FilePath());
}

} // namespace
