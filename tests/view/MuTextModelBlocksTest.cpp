// The text model reads a document in blocks: the text must be the one a single pass
// over the same bytes gives, the encoding one verdict for the whole, and a file that
// changes while it loads never opens as an empty document.
#include "view/MuTextModel.h"

#include "containers/ExtractError.h"
#include "hancode/EncodingDetect.h"
#include "hancode/MuHanCode.h"
#include "hancode/Utf8Decoder.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

QByteArray toKs(const QString &s)
{
    int n = 0;
    auto p = HanEncode_UnicodeToKs(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
    return QByteArray(p.get(), n);
}

QByteArray toKssm(const QString &s)
{
    int n = 0;
    auto p = HanEncode_UnicodeToKssm(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
    return QByteArray(p.get(), n);
}

QString writeFile(const QByteArray &bytes)
{
    const QString path = TestEnv::freshDir() + QStringLiteral("/doc.txt");
    TestEnv::writeBytes(path, bytes);
    return path;
}

struct Decoded {
    QString text;
    TMuEncodeType type;
    bool operator==(const Decoded &o) const { return text == o.text && type == o.type; }
};

// The bytes through the model's pipeline, in blocks of block bytes (0: the default,
// which takes these small inputs in one pass).
Decoded decodeInBlocks(const QByteArray &bytes, TMuEncodeType type, const TMuTextOptions &options, int block)
{
    TMuTextModel m;
    m.Options = options;
    m.SetDecodeBlock(block);
    m.ClearMarks(true); // mark keys count from the same start in every model
    m.SetRawData(bytes.constData(), int(bytes.size()));
    m.EncodeType = type;
    m.Text_Indent();
    return {m.GetText(), m.EncodeType};
}

// "こんにちは" in Shift-JIS and "日本" in EUC-JP.
const QByteArray kSjis("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd");
const QByteArray kEucJp("\xC6\xFC\xCB\xDC");
// ISO-2022-JP: two-byte mode ("あいう"), a line end inside it, back to ASCII.
const QByteArray kIsoJp("\x1B$B$\"$$$&\r\n$\"$$\x1B(Babc");

// Pieces that a cut could split, in every encoding's terms: lead bytes before a line
// end, escapes, CR LF, four-byte UTF-8 (a surrogate pair), malformed sequences,
// marks, NUL bytes, HTML, ruby notation and the signs the replacements change.
const QByteArray kPieces[] = {
    "plain ascii ",
    "\r\n",
    "\n",
    QByteArray("\0", 1),
    "\xEF\xBB\xBF",
    "\xFF\xFE",
    "\xFE\xFF",
    "\xB0",
    "\xB0\n",
    "\x8F\xA1",
    "\x1B$B",
    "\x1B(B",
    "\x1B",
    "\xF0\x9F\x98\x80",
    "\xED\x95\x9C\xEA\xB8\x80",
    "\xC0\x80",
    "\xE0\x80\xAF",
    "\xFF",
    "\x80",
    "<b>bold</b><br>",
    "\xE3\x80\x8A\xE3\x81\x8B\xE3\x80\x8B",
    "\xE2\x80\x9C\xEF\xBC\xA1\xE2\x80\x9D",
    "\xA1\xA4\xA1\xB0",
    "\xD3\x65\x8B\x61",
    kSjis,
    kEucJp,
    kIsoJp,
};

const TMuEncodeType kEncodings[] = {ttAuto, ttKs,  ttKssm,    ttJis,         ttEucJp,
                                    ttUtf8, ttMix, ttUnicode, ttUnicode_Big, ttAscii};

TMuTextOptions optionSet(int k)
{
    TMuTextOptions o;
    o.IgnoreNULL = k & 1;
    o.ReplaceQuot = o.ReplaceWideChar = k & 2;
    o.ViewHtml = k & 4;
    o.Indent = k == 3;
    o.TrimLine = k == 5;
    o.RubyUse = k != 6;
    return o;
}

} // namespace

TEST(MuTextModelBlocks, BlockWiseEqualsOnePassForEveryEncodingAndSetting)
{
    // Documents of awkward pieces in random order; every block size from one byte up
    // puts the cuts everywhere, next to every piece.
    std::mt19937 rng(11);
    for (int round = 0; round < 24; ++round) {
        QByteArray doc;
        // Every third document begins with a mark or a NUL.
        if (round % 3 == 0)
            doc += kPieces[3 + (round / 3) % 4];
        while (doc.size() < 160 + round * 12)
            doc += kPieces[rng() % std::size(kPieces)];
        if (round % 4 == 1) // a NUL only near the end
            doc = doc.replace('\0', ' ') + QByteArray("tail\0after", 10);
        for (TMuEncodeType type : kEncodings) {
            for (int k = 0; k < 8; ++k) {
                const TMuTextOptions options = optionSet(k);
                const Decoded whole = decodeInBlocks(doc, type, options, 0);
                for (int block : {1, 2, 3, 5, 8, 13, 32}) {
                    ASSERT_EQ(decodeInBlocks(doc, type, options, block), whole)
                        << "round " << round << " type " << int(type) << " options " << k << " block "
                        << block << " bytes " << doc.toHex().toStdString();
                }
            }
        }
    }
}

TEST(MuTextModelBlocks, FullSizeLoadEndsAtTheNulAndKeepsTheEscapeMode)
{
    // The files of the reports, at the real block size: numbered lines with one NUL
    // near 1 MB (CP949 and UTF-8), and ISO-2022-JP read as EUC-JP whose two-byte mode
    // runs over line ends and over the 4 MB block ends.
    QString lines;
    for (int i = 0; i < 200002; ++i)
        lines += QStringLiteral("%1 한글 문서를 읽는 프로그램\r\n").arg(i, 6, 10, QChar(u'0'));
    QByteArray iso;
    while (iso.size() < (6 << 20))
        iso += kIsoJp + "\r\n" + QByteArray("\x1B$B$\"$$$&$\"$$$&\r\n$\"$$$&\x1B(B\r\n");
    struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType type;
    } cases[] = {
        {"CP949", toKs(lines), ttKs},
        {"UTF-8", lines.toUtf8(), ttUtf8},
        {"ISO-2022-JP", iso, ttEucJp},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type != ttEucJp)
            c.bytes[c.bytes.indexOf("016558 ")] = '\0';
        for (bool ignoreNul : {false, true}) {
            TMuTextModel m;
            m.Options.IgnoreNULL = ignoreNul;
            int pos = 0;
            ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(c.bytes)), c.type, pos, -1));
            // The single pass over the same bytes.
            QByteArray bytes = c.bytes;
            if (ignoreNul)
                bytes.replace('\0', ' ');
            int n = 0;
            using Decoder = std::unique_ptr<char16_t[]> (*)(int &, const char *, int);
            const Decoder decode = c.type == ttKs    ? Decoder(HanEncode_KsToUnicode)
                                   : c.type == ttUtf8 ? Decoder(HanEncode_UTF8ToUnicode)
                                                      : Decoder(HanEncode_EucJpToUnicode);
            auto units = decode(n, bytes.constData(), int(bytes.size()));
            const QString want = QString::fromUtf16(units.get(), n);
            ASSERT_EQ(m.GetTextSize(), want.size()) << ignoreNul;
            EXPECT_TRUE(m.GetText() == want) << ignoreNul;
            if (c.type != ttEucJp) {
                EXPECT_EQ(m.GetText().count(u'\n'), ignoreNul ? 200002 : 16558);
            }
        }
    }
}

TEST(MuTextModelBlocks, OverlongNulIsMalformedNotTheEnd)
{
    // 3,600 lines with C0 80 in the middle: all of them, as UTF-8, the pair read as U+FFFD.
    QByteArray bytes;
    for (int i = 0; i < 3600; ++i) {
        bytes += QStringLiteral("%1 줄입니다\n").arg(i).toUtf8();
        if (i == 1799)
            bytes += "\xC0\x80";
    }
    for (TMuEncodeType type : {ttAuto, ttUtf8}) {
        TMuTextModel m;
        int pos = 0;
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(bytes)), type, pos, -1));
        EXPECT_EQ(m.EncodeType, ttUtf8);
        EXPECT_EQ(m.GetText().count(u'\n'), 3600);
        EXPECT_EQ(m.GetText().count(QChar(0xFFFD)), 1);
    }
}

TEST(MuTextModelBlocks, Utf8WithRareMalformedBytesStaysUtf8)
{
    // The thresholds, one malformed sequence per 64 whole ones, or up to eight while
    // whole ones outnumber them four to one, against texts as they come: damaged UTF-8
    // stays UTF-8; the legacy encodings, written by the program's own converter, keep
    // their verdicts, whether long or short.
    QString prose;
    for (int i = 0; i < 2000; ++i)
        prose += QStringLiteral("%1번째 줄: 오늘은 날씨가 맑고, 漢字도 조금 섞인 글입니다. (테스트) 끝\r\n").arg(i);
    const QByteArray utf8 = prose.toUtf8();
    QByteArray logTail = QByteArray("2024-01-01 12:00:00 INFO 시작했습니다\n").repeated(300);
    logTail.chop(2); // cut inside the last "다", before its line end
    QByteArray strayFF = QStringLiteral("짧은 메모입니다.\n").toUtf8().repeated(40);
    strayFF.insert(200, '\xFF');
    QByteArray truncatedBeforeBreak = utf8.left(150 << 10);
    const int lineEnd = int(truncatedBeforeBreak.indexOf("\r\n", 70000));
    truncatedBeforeBreak.remove(lineEnd - 1, 1); // "끝" loses its last byte
    const QByteArray whole64 = QByteArray("\xEA\xB0\x80").repeated(64), whole63 = whole64.left(63 * 3);
    const QByteArray whole576 = QByteArray("\xEA\xB0\x80").repeated(576), whole575 = whole576.left(575 * 3);
    const QString japanese = QStringLiteral("これは日本語の文章です。漢字とかなが混ざっています。\r\n").repeated(100);
    struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType want;
    } cases[] = { // ttAuto: anything but UTF-8
        {"a truncated log tail", logTail, ttUtf8},
        {"one stray 0xFF in a short note", strayFF, ttUtf8},
        {"a truncated character before a line break, 150 KB", truncatedBeforeBreak, ttUtf8},
        {"64 whole sequences and one malformed", whole64 + "\xFF", ttUtf8},
        {"63 whole sequences and one malformed", whole63 + "\xFF", ttUtf8},
        {"four whole sequences and one malformed", whole64.left(4 * 3) + "\xFF", ttUtf8},
        {"three whole sequences and one malformed", whole64.left(3 * 3) + "\xFF", ttAuto},
        {"576 whole sequences and nine malformed", whole576 + QByteArray(9, '\xFF'), ttUtf8},
        {"575 whole sequences and nine malformed", whole575 + QByteArray(9, '\xFF'), ttAuto},
        {"CP949 prose", toKs(prose), ttKs},
        {"CP949, one word in ASCII", "Hello " + toKs(QStringLiteral("안녕하세요")) + " world\r\n", ttKs},
        {"Johab prose", toKssm(prose), ttKssm},
        {"Shift-JIS prose", QByteArray(kSjis + "\x81\x41\x93\xfa\x96\x7b\x8c\xea\r\n").repeated(300), ttJis},
        {"UTF-8 Japanese", japanese.toUtf8(), ttUtf8},
        {"ASCII only", QByteArray("plain text\n").repeated(50), ttKs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TMuEncodeType type =
            EncodingDetect::encodingOf(c.bytes.constData(), int(c.bytes.size()), true, false).encode;
        if (c.want == ttAuto) {
            EXPECT_NE(type, ttUtf8);
        } else {
            EXPECT_EQ(type, c.want);
        }
        // Loading tallies as it decodes and must agree.
        TMuTextModel m;
        int pos = 0;
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(c.bytes)), ttAuto, pos, -1));
        EXPECT_EQ(m.EncodeType, type);
    }
}

TEST(MuTextModelBlocks, FirstScreenAndWholeTextGetOneVerdict)
{
    // A UTF-8 text with one bad byte near its end: its start, as the first page reads
    // it, and the whole are both UTF-8, the bad byte one U+FFFD. A text whose start
    // and rest differ is read in the encoding of its start, as the first page shows it.
    QByteArray bytes = QStringLiteral("한 줄의 글입니다. 첫 페이지와 끝이 같아야 합니다.\n").toUtf8().repeated(12000);
    bytes.insert(int(bytes.lastIndexOf('\n', bytes.size() - 100)), '\xFF');
    const QByteArray head = bytes.left(bytes.lastIndexOf('\n', 256 << 10) + 1);
    TMuTextModel first, whole;
    first.SetRawData(head.constData(), int(head.size()));
    first.EncodeType = ttAuto;
    ASSERT_TRUE(first.Text_Indent());
    int pos = 0;
    ASSERT_TRUE(whole.LoadFromFile(TDocAddress::parse(writeFile(bytes)), ttAuto, pos, -1));
    EXPECT_EQ(first.EncodeType, ttUtf8);
    EXPECT_EQ(whole.EncodeType, ttUtf8);
    EXPECT_TRUE(whole.GetText().startsWith(first.GetText()));
    EXPECT_EQ(whole.GetText().count(QChar(0xFFFD)), 1);

    const QByteArray cp949 = toKs(QStringLiteral("한 줄의 글입니다. 첫 페이지와 끝이 같아야 합니다.\n").repeated(12000));
    // Zero padding (a crash, a writer that sets the size ahead) within the first page's
    // bytes or after them.
    const QByteArray padding(400 << 10, '\0');
    const QByteArray note = toKs(QStringLiteral("회의 메모: 보고서 초안을 정리해서 보내 주세요.\r\n"));
    const struct {
        const char *what;
        QByteArray bytes;
    } texts[] = {
        {"UTF-8, then CP949", bytes.left(300 << 10) + cp949},
        {"CP949, then UTF-8", cp949.left(300 << 10) + bytes},
        {"a CP949 note, then zeros", note + padding},
        {"CP949, zeros from inside the first page", cp949.left(200 << 10) + padding},
        {"UTF-8, zeros from inside the first page", bytes.left(200 << 10) + padding},
        {"CP949, zeros after the first page", cp949.left(300 << 10) + padding},
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.what);
        const QByteArray start = text.bytes.left(text.bytes.lastIndexOf('\n', 256 << 10) + 1);
        TMuTextModel a, b;
        a.SetRawData(start.constData(), int(start.size()));
        a.EncodeType = ttAuto;
        ASSERT_TRUE(a.Text_Indent());
        ASSERT_TRUE(b.LoadFromFile(TDocAddress::parse(writeFile(text.bytes)), ttAuto, pos, -1));
        EXPECT_EQ(a.EncodeType, b.EncodeType);
        EXPECT_TRUE(b.GetText().startsWith(a.GetText()));
    }
}

TEST(MuTextModelBlocks, FileChangedWhileLoadingIsNeverAnEmptySuccess)
{
    // UTF-8 with one bad byte after its first 100 KB, written to while it decodes: the
    // text is the file as it was read, as UTF-8.
    QString korean;
    for (int i = 0; i < 3000; ++i)
        korean += QStringLiteral("%1 한글 문서를 읽는 프로그램입니다\n").arg(i);
    {
        QByteArray bytes = korean.toUtf8().repeated(3);
        bytes.insert(int(bytes.indexOf('\n', 110 << 10)), '\xFF');
        const QString path = writeFile(bytes);
        TMuTextModel m;
        m.SetDecodeBlock(64 << 10);
        bool appended = false;
        m.SetBlockHook([&](int64_t) {
            if (!std::exchange(appended, true)) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("appended\n");
            }
        });
        int pos = 0;
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
        EXPECT_TRUE(appended);
        EXPECT_EQ(m.EncodeType, ttUtf8);
        EXPECT_TRUE(m.GetText() == QString::fromUtf8(bytes)) << m.GetTextSize();
    }
}

// Written to while it is read (between its 4 MB blocks): a file that only grew opens as
// it stood when the read began; a change inside the bytes already read reads it again,
// and a file that never stops changing there fails with the same reason.
TEST(MuTextModelBlocks, FileWrittenWhileReadOpensAsItStoodOrAgain)
{
    QString korean;
    for (int i = 0; i < 3000; ++i)
        korean += QStringLiteral("%1 한글 문서를 읽는 프로그램입니다\n").arg(i);
    const QByteArray large = korean.toUtf8().repeated(40);
    const auto append = [](QFile &f) { f.seek(f.size()), f.write("appended\n"); };
    // The first byte already read, changed (to X, or from X to Y), and the file longer.
    const auto rewrite = [](QFile &f) {
        const bool wasX = f.peek(1) == "X";
        f.seek(0);
        f.write(wasX ? "Y" : "X");
        f.seek(f.size());
        f.write("appended\n");
    };
    QByteArray changed = large;
    changed[0] = 'X';
    struct Case {
        const char *what;
        std::function<void(QFile &)> change;
        bool always;
        bool opens;
        QByteArray text;
        bool grew;
    } cases[] = {
        {"appended once", append, false, true, large, true},
        {"appended at every block", append, true, true, large, true},
        {"rewritten and longer, once", rewrite, false, true, changed + "appended\n", false},
        {"rewritten and longer at every block", rewrite, true, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(large);
        TMuTextModel m;
        int writes = 0;
        m.SetBlockHook([&](int64_t done) {
            if (done % (4 << 20) == 0 && (c.always || writes == 0)) {
                ++writes;
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                c.change(f);
            }
        });
        int pos = 0;
        const bool ok = m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1);
        EXPECT_GT(writes, 0);
        ASSERT_EQ(ok, c.opens);
        if (!c.opens) {
            EXPECT_EQ(m.LoadErrorInfo().key, QStringLiteral("LoadChanged"));
            EXPECT_EQ(m.GetTextSize(), 0);
            continue;
        }
        EXPECT_EQ(m.EncodeType, ttUtf8);
        EXPECT_EQ(m.GetFileSize(), c.text.size());
        EXPECT_TRUE(m.GetText() == QString::fromUtf8(c.text));
        EXPECT_EQ(m.GrewWhileRead(), c.grew);
    }
}

// A file that grew while it was read is decoded again from the bytes it had then, as
// long as it goes on only growing; a change in those bytes refuses the new encoding.
TEST(MuTextModelBlocks, AGrownFileDecodesAgainFromTheBytesItHad)
{
    const QByteArray large = toKs(QStringLiteral("한글 문서를 읽는 프로그램입니다\n").repeated(300000));
    ASSERT_GT(large.size(), 4 << 20);
    for (bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten);
        const QString path = writeFile(large);
        TMuTextModel m;
        m.SetBlockHook([&](int64_t done) {
            QFile f(path);
            if (done == (4 << 20) && f.open(QIODevice::Append))
                f.write("appended\n");
        });
        int pos = 0;
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttKs, pos, -1));
        m.SetBlockHook({});
        ASSERT_TRUE(m.GrewWhileRead());
        const QString asKs = m.GetText();
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            if (rewritten)
                f.write("X");
            f.seek(f.size());
            f.write("more\n");
        }
        m.EncodeType = ttKssm;
        m.Text_Indent();
        EXPECT_EQ(m.EncodingRefused(), rewritten);
        EXPECT_EQ(m.EncodeType, rewritten ? ttKs : ttKssm);
        m.EncodeType = ttKs;
        m.Text_Indent();
        EXPECT_TRUE(m.GetText() == asKs);
    }
}

TEST(MuTextModelBlocks, ChangedMessageHasItsBuiltInText)
{
    const TExtractError e{QStringLiteral("LoadChanged"), {QStringLiteral("a.txt")}};
    EXPECT_TRUE(e.text().contains(QStringLiteral("a.txt")));
}
