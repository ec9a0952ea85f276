// What the model tells a save about the file it read: the bytes its reading could not
// keep, whether the display settings changed the text, the file's line ends; and the
// writing of a document back in its own encoding, mark and line ends.
#include "view/MuTextModel.h"

#include "hancode/MuHanCode.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <functional>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

namespace {

// HanEncode_UnicodeToKs reports the byte count through n and hands back an owning pointer; exactly
// n bytes are copied into the result, so nothing depends on a terminator.
QByteArray toKs(const QString &s)
{
    int n = 0;
    auto p = HanEncode_UnicodeToKs(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
    return QByteArray(p.get(), n);
}

// Splits each UTF-16 unit into its two bytes, high byte first when big is true, and adds no mark,
// so callers prepend FF FE or FE FF themselves; 'a' (0x0061) gives 61 00 little-endian and 00 61
// big-endian.
QByteArray utf16(const QString &s, bool big)
{
    QByteArray out;
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(big ? hi : lo);
        out.append(big ? lo : hi);
    }
    return out;
}

// The directory comes from TestEnv::freshDir(), so cases that all use the default name each get
// their own file.
QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("doc.txt"))
{
    const QString path = TestEnv::freshDir() + QLatin1Char('/') + name;
    TestEnv::writeBytes(path, bytes);
    return path;
}

// Decodes without a file: options first, then the block size, the raw bytes and the encoding, and
// Text_Indent performs the decode whose losses ReadLoss then reports. Block 0 is the one-pass case
// of the test below.
TMuTextModel::TReadLoss lossOf(const QByteArray &bytes, TMuEncodeType type, int block, bool ignoreNul = false)
{
    TMuTextModel m;
    m.Options.IgnoreNULL = ignoreNul;
    m.SetDecodeBlock(block);
    m.SetRawData(bytes.constData(), int(bytes.size()));
    m.EncodeType = type;
    m.Text_Indent();
    return m.ReadLoss();
}

// The position the load reports lands in a local and is dropped; the last argument -1 puts no cap
// on the bytes read.
bool load(TMuTextModel &m, const QString &path, TMuEncodeType type)
{
    int pos = 0;
    return m.LoadFromFile(TDocAddress::parse(path), type, pos, -1);
}

const QByteArray kKsLine = toKs(QStringLiteral("가나다라 한글 문서\n"));

} // namespace

// Each case names the bytes that cannot be kept and the offset of the first of them, -1 when
// nothing is lost, so a whole reading expects 0 and -1.
TEST(MuTextModelReadLoss, UnreadableBytesAreCountedWithTheFirstOffset)
{
    const QByteArray utf8Korean = QStringLiteral("한글\n").toUtf8();
    const struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType type;
        qint64 lost, first;
        bool ignoreNul = false;
    } cases[] = {
        {"CP949 read whole", kKsLine + kKsLine, ttKs, 0, -1},
        {"CP949 user-defined C9 A1", "ab" + QByteArray("\xC9\xA1") + kKsLine, ttKs, 2, 2},
        {"CP949 FE A1", kKsLine + QByteArray("\xFE\xA1"), ttKs, 2, kKsLine.size()},
        {"CP949 lone lead takes the next |", QByteArray("a\xB0|b|c"), ttKs, 2, 1},
        {"CP949 FF FF", QByteArray("\xFF\xFFx"), ttKs, 2, 0},
        {"CP949 lead before a line end", QByteArray("a\xB0\nb"), ttKs, 1, 1},
        {"CP949 lead cut by the end", QByteArray("ab\xB0"), ttKs, 1, 2},
        {"CP949 with a UTF-8 mark", "\xEF\xBB\xBF" + kKsLine, ttKs, 3, 0},
        {"a NUL made a space", QByteArray("ab\0cd", 5), ttKs, 1, 2, true},
        {"Johab second code of a symbol", QByteArray("a\xD4\x80"), ttKssm, 2, 1},
        {"Johab FF FF", QByteArray("\xFF\xFF"), ttKssm, 2, 0},
        {"Shift-JIS read whole", QByteArray("\x82\xb1\x82\xf1\x93\xfa\x96\x7b\r\n\xb1"), ttJis, 0, -1},
        {"Shift-JIS unassigned 85 40", QByteArray("\x82\xb1\x85\x40"), ttJis, 2, 2},
        {"EUC-JP read whole", QByteArray("\xA4\xB3\xA4\xF3\x8E\xB1\n"), ttEucJp, 0, -1},
        {"EUC-JP JIS X 0212 8F B0 A1", QByteArray("a\x8F\xB0\xA1"), ttEucJp, 3, 1},
        {"EUC-JP escape to two-byte mode", QByteArray("a\x1B$B\x30\x21\x1B(Bb"), ttEucJp, 8, 1},
        {"UTF-8 read whole", "\xEF\xBB\xBF" + utf8Korean, ttUtf8, 0, -1},
        {"UTF-8 stray FF", "\xEF\xBB\xBF" "ab\xFF" + utf8Korean, ttUtf8, 1, 5},
        {"UTF-8 overlong", QByteArray("a\xC0\x80"), ttUtf8, 2, 1},
        {"UTF-8 surrogate form", QByteArray("a\xED\xA0\x80"), ttUtf8, 3, 1},
        {"UTF-8 cut at the end", utf8Korean + QByteArray("\xED\x95"), ttUtf8, 2, utf8Korean.size()},
        // C7 D1 B1 DB: C7 is broken by D1, D1 B1 is a whole sequence (a Cyrillic letter,
        // written back as itself), DB is cut by the end.
        {"UTF-8 file with a CP949 tail", utf8Korean + toKs(QStringLiteral("한글")), ttUtf8, 2,
         utf8Korean.size()},
        {"UTF-16 half a unit", QByteArray("\xFF\xFE" "a\0b", 5), ttUnicode, 1, 4},
        {"UTF-16BE read whole", QByteArray("\xFE\xFF\0a\xAC\0", 6), ttUnicode_Big, 0, -1},
        {"Latin-1 bytes read as ASCII", QByteArray("ab\xE9"), ttAscii, 1, 2},
    };
    // Lines before the case's bytes make the small blocks cut the text (a block grows
    // to the next place a character surely ends).
    const QByteArray lines = QByteArray("ab\n").repeated(40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases whose bytes start with a UTF-8 mark, and the UTF-16 cases, get no filler in front,
        // so the mark stays the first bytes and the UTF-16 units keep their pairing.
        const bool marked = c.bytes.startsWith("\xEF\xBB\xBF") || c.type == ttUnicode || c.type == ttUnicode_Big;
        // One pass, and blocks of a few bytes (the load's blocks on another thread).
        for (int block : {0, 1, 3, 7}) {
            // With block 0, or a marked case, the case's own offsets are checked; otherwise 40
            // lines of three bytes put 120 bytes first, so the "CP949 user-defined C9 A1" case,
            // first at 2, expects 122.
            const QByteArray before = block && !marked ? lines : QByteArray();
            const TMuTextModel::TReadLoss loss = lossOf(before + c.bytes, c.type, block, c.ignoreNul);
            EXPECT_EQ(loss.bytes, c.lost) << block;
            EXPECT_EQ(loss.firstOffset, c.first < 0 ? -1 : c.first + before.size()) << block;
        }
    }
}

TEST(MuTextModelReadLoss, AFileLoadCountsAndAReplacedTextKeepsTheCount)
{
    // A large CP949 file read in many blocks with one unreadable code far inside.
    QByteArray bytes;
    // Whole lines are added until the file passes 3 MB (3 << 20 = 3,145,728 bytes), so its size is
    // a multiple of the line's size.
    while (bytes.size() < (3 << 20))
        bytes += kKsLine;
    // Five lines before the end, on a line boundary, so the unreadable code sits in one of the
    // last of the 64 KB blocks set below.
    const qint64 at = bytes.size() - 5 * kKsLine.size();
    // Two bytes are overwritten, not inserted, so the file keeps its size and the expected first
    // offset is at itself.
    bytes.replace(at, 2, "\xC9\xA1");
    TMuTextModel m;
    m.SetDecodeBlock(64 << 10);
    ASSERT_TRUE(load(m, writeFile(bytes), ttKs));
    EXPECT_EQ(m.ReadLoss().bytes, 2);
    EXPECT_EQ(m.ReadLoss().firstOffset, at);
    // The count belongs to the reading of the file: a text put in its place and processed again by
    // Text_Indent still reports the 2 bytes.
    ASSERT_TRUE(m.ReplaceDecodedText(QStringLiteral("re-flowed")));
    ASSERT_TRUE(m.Text_Indent());
    EXPECT_EQ(m.ReadLoss().bytes, 2);
}

TEST(MuTextModelFlags, DisplayChangesAndLineEnds)
{
    const auto ks = [](const char *s) { return toKs(QString::fromUtf8(s)); };
    const struct Case {
        const char *what;
        QByteArray bytes;
        TMuTextOptions options;
        bool changed, crlf;
    } cases[] = {
        {"no setting", ks("“a”  \r\n"), {}, false, true},
        {"quotes replaced", ks("“a”\n"), {.ReplaceQuot = true}, true, false},
        {"no quote to replace", ks("a\n"), {.ReplaceQuot = true}, false, false},
        {"full-width replaced", ks("ＡＢ\n"), {.ReplaceWideChar = true}, true, false},
        {"trimmed", ks("a  \nb\n"), {.TrimLine = true}, true, false},
        {"nothing to trim", ks("a\nb\n"), {.TrimLine = true}, false, false},
        {"nothing to trim in CRLF lines", ks("a\r\nb\r\n"), {.TrimLine = true}, false, true},
        {"trimming adds the last line end", ks("a\nb"), {.TrimLine = true}, true, false},
        {"trimming ends a lone CR in LF", ks("a\rb\n"), {.TrimLine = true}, true, false},
        {"indented", ks("a\n"), {.Indent = true, .IndentSize = 2}, true, false},
        {"mixed line ends", ks("a\r\nb\nc\r\n"), {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMuTextModel m;
        m.Options = c.options;
        m.Options.RubyUse = false;
        ASSERT_TRUE(load(m, writeFile(c.bytes), ttKs));
        // A change comes only from an option that alters the text: ReplaceQuot with no quote, or
        // TrimLine with nothing to trim, leaves DisplayChangedText false, while TrimLine adding a
        // missing last line end counts.
        EXPECT_EQ(m.DisplayChangedText(), c.changed);
        // As the cases show, LinesEndCrlf holds only when every line end of the file is CR LF: a
        // single CRLF line gives true, a mix of CRLF and LF gives false.
        EXPECT_EQ(m.LinesEndCrlf(), c.crlf);
    }
}

TEST(MuTextModelSaveFormat, AReflowedDocumentKeepsItsLineEndsAndUtf16ItsMark)
{
    const QString text = QStringLiteral("첫 줄\r\n둘째 줄\r\n");
    const QString reflowed = QStringLiteral("첫 줄 둘째 줄\n");
    const struct Case {
        TMuEncodeType to; // the encoding chosen after the load (F2)
        QByteArray bytes; // what Ctrl+S writes
    } cases[] = {
        {ttKs, toKs(QStringLiteral("첫 줄 둘째 줄\r\n"))},
        {ttUtf8, QStringLiteral("첫 줄 둘째 줄\r\n").toUtf8()},
        {ttUnicode, "\xFF\xFE" + utf16(QStringLiteral("첫 줄 둘째 줄\r\n"), false)},
        {ttUnicode_Big, "\xFE\xFF" + utf16(QStringLiteral("첫 줄 둘째 줄\r\n"), true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.to));
        // Each case writes a fresh CP949 file with CRLF lines, as the save overwrites it.
        const QString path = writeFile(toKs(text));
        TMuTextModel m;
        ASSERT_TRUE(load(m, path, ttKs));
        ASSERT_TRUE(m.LinesEndCrlf());
        m.EncodeType = c.to;
        // The re-flowed text has a single LF, yet the expected bytes end in CR LF, so the save
        // writes the file's own line ends rather than the text's.
        ASSERT_TRUE(m.ReplaceDecodedText(reflowed));
        // ttKeep writes in the encoding set on the model just before, not the one of the load; the
        // UTF-8 case expects no mark, while each UTF-16 case expects its own.
        ASSERT_TRUE(m.SaveToFile(path, ttKeep, nullptr, -1, false));
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
        // Read back by the reader itself as the same text.
        TMuTextModel back;
        ASSERT_TRUE(load(back, path, ttAuto));
        EXPECT_EQ(back.GetText(), QStringLiteral("첫 줄 둘째 줄\r\n"));
    }
}

TEST(MuTextModelSaveFormat, ATextThatDoesNotFitLeavesTheFileAsItWas)
{
    const QByteArray before = toKs(QStringLiteral("한글\n"));
    const QString path = writeFile(before);
    TMuTextModel m;
    ASSERT_TRUE(load(m, path, ttKs));
    // Thai letters have no CP949 code, so a save in the document's CP949 cannot write this text.
    ASSERT_TRUE(m.ReplaceDecodedText(QStringLiteral("한글 สวัสดี\n")));
    // A failed save must not have truncated or partly written the file: its bytes are compared
    // with those written before.
    EXPECT_FALSE(m.SaveToFile(path, ttKeep, nullptr, -1, false));
    EXPECT_EQ(TestEnv::readBytes(path), before);
    // An explicit ttUtf8 writes a UTF-8 mark first, unlike the ttKeep save of a markless UTF-8
    // document in the test above.
    EXPECT_TRUE(m.SaveToFile(path, ttUtf8, nullptr, -1, false));
    EXPECT_EQ(TestEnv::readBytes(path), "\xEF\xBB\xBF" + QStringLiteral("한글 สวัสดี\n").toUtf8());
}

// A save holds the text it writes: whatever the model reads next (another encoding,
// the display settings, a replaced text, another document) takes a new buffer and
// leaves the pinned one as it was.
TEST(MuTextModelSaveText, APinnedTextOutlivesEveryNewReading)
{
    const QString original = QStringLiteral("“가나” 다라\n");
    const QByteArray bytes = QString(original).toUtf8();
    // Five ways the model can take on new text: another encoding, changed display settings, a
    // replaced text, new raw bytes and Free.
    const std::function<void(TMuTextModel &)> changes[] = {
        [](TMuTextModel &m) { m.Text_Encode(ttKs); },
        [](TMuTextModel &m) {
            m.Options.ReplaceQuot = true;
            m.Options.Indent = true;
            m.Text_Indent();
        },
        [](TMuTextModel &m) { m.ReplaceDecodedText(QStringLiteral("다른 글")); },
        [](TMuTextModel &m) { m.SetRawData("other", 5); },
        [](TMuTextModel &m) { m.Free(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        TMuTextModel m;
        // Quotes are left as read, so the decoded text equals original and the pinned view can be
        // compared with it.
        m.Options.ReplaceQuot = false;
        m.SetRawData(bytes.constData(), int(bytes.size()));
        m.EncodeType = ttUtf8;
        ASSERT_TRUE(m.Text_Indent());
        std::u16string holder;
        // An empty holder means the view points into the model's own decoded text rather than into
        // a copy in holder, which is what makes the pin matter.
        const std::u16string_view text = m.TextToSave(holder);
        ASSERT_TRUE(holder.empty());
        // The shared pointer keeps that buffer alive; HoldsText tells whether the model's current
        // text is still the pinned one.
        const std::shared_ptr<const void> pin = m.PinText();
        ASSERT_TRUE(m.HoldsText(pin));
        changes[i](m);
        EXPECT_FALSE(m.HoldsText(pin));
        // The view taken before the change still reads the original characters, so the buffer
        // outlived the model's move to a new one.
        EXPECT_EQ(QString::fromUtf16(text.data(), qsizetype(text.size())), original);
    }
}
