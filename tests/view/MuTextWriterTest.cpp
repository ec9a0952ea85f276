// The writing of a text: the first character an encoding cannot hold, the marks and
// line ends written, the bytes of a block-wise encode against whole-text encodes, and
// the save every road takes into a file.
#include "view/MuTextWriter.h"

#include "hancode/MuHanCode.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <iconv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

namespace {

std::u16string u16(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

struct Written {
    TTextEncodeResult result;
    std::string bytes;
    int blocks = 0;
};

Written write(std::u16string_view text, const TTextWriteFormat &format)
{
    Written w;
    w.result = MuTextWriter_Encode(text, format, [&](const char *data, size_t size) {
        w.bytes.append(data, size);
        ++w.blocks;
        return true;
    });
    return w;
}

// glibc's iconv of UTF-16LE units into code; empty when it fails.
std::string iconvOf(std::u16string_view text, const char *code)
{
    iconv_t cd = iconv_open(code, "UTF-16LE");
    if (cd == iconv_t(-1))
        return {};
    std::string in(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    std::string out(text.size() * 4 + 16, '\0');
    char *src = in.data(), *dst = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::string utf16(std::u16string_view text, bool big)
{
    std::string out;
    for (char16_t u : text) {
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

constexpr size_t kBlock = 256 * 1024; // the writer's block, in units

} // namespace

TEST(MuTextWriter, FirstCharacterTheEncodingCannotHold)
{
    const struct Case {
        const char *what;
        QString text;
        TMuEncodeType encode;
        qint64 unfitIndex; // -1: it fits
        char32_t unfitChar;
    } cases[] = {
        {"Thai in KS", QStringLiteral("ab สวัสดี"), ttKs, 3, 0x0E2A},
        {"Thai in Johab", QStringLiteral("สวัสดี"), ttKssm, 0, 0x0E2A},
        {"Thai in UTF-8", QStringLiteral("สวัสดี"), ttUtf8, -1, 0},
        {"emoji in KS", QStringLiteral("가😀"), ttKs, 1, 0x1F600},
        {"emoji in Johab", QStringLiteral("가😀"), ttKssm, 1, 0x1F600},
        {"emoji in Shift-JIS", QStringLiteral("あ😀"), ttJis, 1, 0x1F600},
        {"emoji in EUC-JP", QStringLiteral("あ😀"), ttEucJp, 1, 0x1F600},
        {"emoji in UTF-8", QStringLiteral("가😀"), ttUtf8, -1, 0},
        {"emoji in UTF-16BE", QStringLiteral("가😀"), ttUnicode_Big, -1, 0},
        {"half-width kana in KS", QStringLiteral("가ｱ"), ttKs, 1, 0xFF71},
        {"half-width kana in Johab", QStringLiteral("ｱ"), ttKssm, 0, 0xFF71},
        {"half-width kana in Shift-JIS", QStringLiteral("ｱｲ"), ttJis, -1, 0},
        {"half-width kana in EUC-JP", QStringLiteral("ｱｲ"), ttEucJp, -1, 0},
        {"IBM extension in Shift-JIS", QStringLiteral("髙"), ttJis, -1, 0},
        {"IBM extension in EUC-JP", QStringLiteral("a髙"), ttEucJp, 1, 0x9AD9},
        {"IBM extension in KS", QStringLiteral("髙"), ttKs, 0, 0x9AD9},
        {"Hangul in Shift-JIS", QStringLiteral("あい가"), ttJis, 2, 0xAC00},
        {"Hangul in EUC-JP", QStringLiteral("가"), ttEucJp, 0, 0xAC00},
        {"Korean and Hanja in KS", QStringLiteral("한글 漢字 ①"), ttKs, -1, 0},
        {"Korean in Johab", QStringLiteral("한글 똠방각하"), ttKssm, -1, 0},
        {"U+0080 without a code in KS", QStringLiteral("a\u0080"), ttKs, 1, 0x80},
        {"lone surrogate in UTF-8", QString(QChar(0xD800)), ttUtf8, 0, 0xD800},
        {"lone surrogate in UTF-16", QString(QChar(0xDC00)), ttUnicode, -1, 0},
        {"the KS fill square itself", QStringLiteral("□"), ttKs, -1, 0},
        {"ESC in EUC-JP", QStringLiteral("a\x1b"), ttEucJp, 1, 0x1B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = u16(c.text);
        const TTextEncodeResult r = MuTextWriter_Encode(text, {c.encode, false, false}, nullptr);
        EXPECT_EQ(r.fits, c.unfitIndex < 0);
        EXPECT_EQ(r.unfitIndex, c.unfitIndex);
        EXPECT_EQ(r.unfitChar, c.unfitChar);
        EXPECT_FALSE(r.stopped);
    }
    // Found past the first blocks, at its place in the whole text.
    std::u16string far(3 * kBlock + 5, u'a');
    far += u"😀";
    const TTextEncodeResult r = MuTextWriter_Encode(far, {ttKs, false, false}, nullptr);
    EXPECT_EQ(r.unfitIndex, qint64(3 * kBlock + 5));
    EXPECT_EQ(r.unfitChar, char32_t(0x1F600));
    // An encoding that is not written.
    for (TMuEncodeType t : {ttKeep, ttAuto, ttMix})
        EXPECT_FALSE(MuTextWriter_Encode(u"a", {t, false, false}, nullptr).fits) << int(t);
}

TEST(MuTextWriter, NothingFromTheUnfitCharacterOnReachesTheSink)
{
    std::u16string text(2 * kBlock, u'가');
    text[kBlock + 10] = u'ก';
    const Written w = write(text, {ttKs, false, false});
    EXPECT_FALSE(w.result.fits);
    EXPECT_EQ(w.result.unfitIndex, qint64(kBlock + 10));
    EXPECT_LE(w.bytes.size(), 2 * (kBlock + 10));
}

TEST(MuTextWriter, MarksAndLineEnds)
{
    const std::u16string text = u"가\nb\r\nc\rd\n";
    const std::string crlfKs = "\xB0\xA1\r\nb\r\nc\rd\r\n";
    const struct Case {
        TTextWriteFormat format;
        std::string bytes;
    } cases[] = {
        {{ttKs, false, false}, "\xB0\xA1\nb\r\nc\rd\n"},
        {{ttKs, true, true}, crlfKs}, // KS has no mark
        {{ttAscii, false, true}, crlfKs},
        {{ttUtf8, false, true}, "\xEA\xB0\x80\r\nb\r\nc\rd\r\n"},
        {{ttUtf8, true, false}, "\xEF\xBB\xBF\xEA\xB0\x80\nb\r\nc\rd\n"},
        // UTF-16 always has its mark.
        {{ttUnicode, false, false}, "\xFF\xFE" + utf16(text, false)},
        {{ttUnicode_Big, false, true}, "\xFE\xFF" + utf16(u"가\r\nb\r\nc\rd\r\n", true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.format.encode));
        const Written w = write(text, c.format);
        EXPECT_TRUE(w.result.fits);
        EXPECT_EQ(w.bytes, c.bytes);
    }
    // An empty text is its mark alone.
    EXPECT_EQ(write(u"", {ttUnicode, false, false}).bytes, "\xFF\xFE");
    EXPECT_EQ(write(u"", {ttKs, false, false}).bytes, "");
}

TEST(MuTextWriter, BlocksGiveTheBytesOfTheWholeText)
{
    // Block ends inside a surrogate pair and between a CR and its LF, a LF first in
    // a block, and texts longer than one block.
    const auto at = [](size_t n, std::u16string_view tail) {
        std::u16string s(n, u'한');
        s += tail;
        s += u"끝\n";
        return s;
    };
    const std::u16string texts[] = {
        at(kBlock - 1, u"😀"),  at(kBlock - 1, u"\r\n"), at(kBlock, u"\n"),   at(kBlock - 2, u"😀😀"),
        at(2 * kBlock + 7, u"a\nb"), at(0, u"한글 text\r\n"),
    };
    for (const std::u16string &text : texts) {
        SCOPED_TRACE(text.size());
        // The whole-text encoders of the converter, and iconv.
        int n = 0;
        const auto ks = HanEncode_UnicodeToKs(n, text.data(), int(text.size()));
        const std::string wholeKs(ks.get(), size_t(n));
        const Written cp949 = write(text, {ttKs, false, false});
        if (text.find(u"😀") == text.npos) {
            EXPECT_EQ(cp949.bytes, wholeKs);
            EXPECT_EQ(cp949.bytes, iconvOf(text, "CP949"));
        }
        const Written utf8 = write(text, {ttUtf8, false, false});
        EXPECT_EQ(utf8.bytes, iconvOf(text, "UTF-8"));
        EXPECT_EQ(utf8.blocks, int((text.size() + kBlock - 1) / kBlock));
        const Written le = write(text, {ttUnicode, false, false});
        EXPECT_EQ(le.bytes.substr(2), std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2));
        // CR LF for each LF, the one after a CR left alone.
        std::u16string crlf;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
                crlf += u'\r';
            crlf += text[i];
        }
        EXPECT_EQ(write(text, {ttUtf8, false, true}).bytes, iconvOf(crlf, "UTF-8"));
        EXPECT_EQ(write(text, {ttUnicode_Big, false, true}).bytes.substr(2), iconvOf(crlf, "UTF-16BE"));
    }
}

TEST(MuTextWriter, StopsWhenAskedOrWhenTheSinkFails)
{
    const std::u16string text(3 * kBlock, u'a');
    std::atomic_bool stop{true};
    EXPECT_TRUE(MuTextWriter_Encode(text, {ttUtf8, false, false}, nullptr, &stop).stopped);
    int calls = 0;
    const TTextEncodeResult r = MuTextWriter_Encode(text, {ttUtf8, false, false}, [&](const char *, size_t) {
        ++calls;
        return false;
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(calls, 1);
}

// An append goes on after the bytes a file holds, without a mark; onto an empty or a
// missing file it is a new file, with the mark a new file of its type gets.
TEST(MuTextWriterSave, AnAppendOntoAnEmptyFileIsANewFile)
{
    const std::u16string text = u"한글\n";
    const QByteArray ks("\xC7\xD1\xB1\xDB\n");
    const QByteArray utf8 = QStringLiteral("한글\n").toUtf8();
    const QByteArray le = QByteArray::fromStdString(utf16(text, false));
    const QByteArray be = QByteArray::fromStdString(utf16(text, true));
    const struct Case {
        const char *what;
        TTextWriteFormat format;
        QByteArray mark;  // what a new file begins with
        QByteArray held;  // what the file held, in its encoding
        QByteArray bytes; // the text after it
    } cases[] = {
        {"UTF-8 with a mark", {ttUtf8, true, false}, "\xEF\xBB\xBF", "\xEF\xBB\xBFx\n", utf8},
        {"UTF-8 without a mark", {ttUtf8, false, false}, "", "x\n", utf8},
        {"UTF-16LE", {ttUnicode, false, false}, "\xFF\xFE", QByteArray("\xFF\xFEx\0", 4), le},
        {"UTF-16BE", {ttUnicode_Big, false, false}, "\xFE\xFF", QByteArray("\xFE\xFF\0x", 4), be},
        {"CP949", {ttKs, false, false}, "", "x\n", ks},
    };
    const QString dir = TestEnv::freshDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSaveOrder order;
        order.format = c.format;
        order.append = true;
        order.text = text;
        const struct {
            const char *file;
            std::optional<QByteArray> before; // none: no file there
            QByteArray after;
        } files[] = {
            {"empty", QByteArray(), c.mark + c.bytes},
            {"missing", std::nullopt, c.mark + c.bytes},
            {"holding text", c.held, c.held + c.bytes},
        };
        for (const auto &f : files) {
            SCOPED_TRACE(f.file);
            order.path = dir + QStringLiteral("/%1-%2.txt").arg(QLatin1String(c.what), QLatin1String(f.file));
            if (f.before)
                TestEnv::writeBytes(order.path, *f.before);
            const TSaveResult result = MuTextWriter_Save(order);
            EXPECT_TRUE(result.written);
            EXPECT_EQ(TestEnv::readBytes(order.path), f.after);
        }
        // Replacing a file begins it anew, mark and all.
        order.append = false;
        const TSaveResult result = MuTextWriter_Save(order);
        EXPECT_TRUE(result.written);
        EXPECT_EQ(TestEnv::readBytes(order.path), c.mark + c.bytes);
    }
}

// Every way a save ends without writing leaves the file as it was and says why.
TEST(MuTextWriterSave, ASaveThatCannotEndLeavesTheFileAsItWas)
{
    const QString dir = TestEnv::freshDir();
    const QByteArray before("old\n");
    const std::u16string text(3 * kBlock, u'a');
    std::atomic_bool stop{true};
    constexpr auto kOther = SafeFile::TWriteFailure::Other;
    const struct Case {
        const char *what;
        std::u16string_view text;
        TMuEncodeType encode;
        bool append;
        const std::atomic_bool *stop;
        bool readOnly;
        bool stopped, fits;
        qint64 unfitIndex;
        char32_t unfitChar;
        SafeFile::TWriteFailure failure; // told only for a file that cannot be written
    } cases[] = {
        {"a character KS has no code for", u"ab\u0E01", ttKs, false, nullptr, false, false, false, 2, 0x0E01, kOther},
        {"the same, appended", u"ab\u0E01", ttKs, true, nullptr, false, false, false, 2, 0x0E01, kOther},
        {"an encoding that cannot be written", u"ab", ttMix, false, nullptr, false, false, false, -1, 0, kOther},
        {"stopped", text, ttUtf8, false, &stop, false, true, true, -1, 0, kOther},
        {"stopped while the old bytes are copied", text, ttUtf8, true, &stop, false, true, true, -1, 0, kOther},
        {"a read-only file", u"ab", ttUtf8, false, nullptr, true, false, true, -1, 0,
         SafeFile::TWriteFailure::ReadOnlyFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSaveOrder order;
        order.path = dir + QStringLiteral("/%1.txt").arg(QLatin1String(c.what));
        TestEnv::writeBytes(order.path, before);
        if (c.readOnly) {
            ASSERT_EQ(::chmod(QFile::encodeName(order.path).constData(), 0444), 0);
        }
        order.format = {c.encode, false, false};
        order.append = c.append;
        order.text = c.text;
        std::atomic_int percent{0};
        const TSaveResult r = MuTextWriter_Save(order, c.stop, &percent);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.stopped, c.stopped);
        EXPECT_EQ(r.fits, c.fits);
        EXPECT_EQ(r.unfitIndex, c.unfitIndex);
        EXPECT_EQ(r.unfitChar, c.unfitChar);
        if (c.readOnly) {
            EXPECT_EQ(r.failure, c.failure);
        }
        EXPECT_EQ(TestEnv::readBytes(order.path), before);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Hidden | QDir::Files).size(), qsizetype(std::size(cases)))
        << "no temporary is left";
    // A name no file can have, and a folder, say why too.
    TSaveOrder order;
    order.text = u"x";
    EXPECT_EQ(MuTextWriter_Save(order).failure, SafeFile::TWriteFailure::Other);
    order.path = dir;
    const TSaveResult folder = MuTextWriter_Save(order);
    EXPECT_FALSE(folder.written);
    EXPECT_NE(folder.failure, SafeFile::TWriteFailure::None);
}

// The percent follows the units written and ends at 100 with the whole text.
// A name that became a pipe after it was chosen: an append must not wait in the pipe's
// open for a writer that never comes.
TEST(MuTextWriterSave, AnAppendOntoAPipeFailsAtOnce)
{
    const QByteArray pipe = QFile::encodeName(TestEnv::freshDir() + QStringLiteral("/pipe.txt"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    TSaveOrder order;
    order.path = QFile::decodeName(pipe);
    order.format = {ttUtf8, false, false};
    order.append = true;
    order.text = u"x";
    auto save = std::async(std::launch::async, [&order] { return MuTextWriter_Save(order); });
    const bool ended = save.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        // Free the stuck open so that the test fails rather than hangs.
        const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    ASSERT_TRUE(ended) << "the save waited in the pipe's open";
    EXPECT_FALSE(save.get().written);
}

TEST(MuTextWriterSave, ProgressReachesTheEnd)
{
    TSaveOrder order;
    order.path = TestEnv::freshDir() + QStringLiteral("/big.txt");
    const std::u16string text(5 * kBlock, u'한');
    order.text = text;
    std::atomic_int percent{0};
    ASSERT_TRUE(MuTextWriter_Save(order, nullptr, &percent).written);
    EXPECT_EQ(percent.load(), 100);
    EXPECT_EQ(QFileInfo(order.path).size(), qint64(3 * text.size()));
}
