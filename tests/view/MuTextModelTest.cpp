/*
 * Checks TMuTextModel from end to end: finding an encoding with EncodingDetect, decoding raw
 * bytes, the display transforms, loading plain files, archive members, book chapters, images and
 * song files, and saving in each encoding. Most tests follow one order: SetRawData or LoadFromFile
 * supplies the bytes, EncodeType picks the reading (ttAuto to detect), Text_Indent decodes and
 * applies the Options, and GetText, ReadLoss or LoadError gives the result. Input bytes are built
 * from QStrings by the local encoders below, so each expected text is the string its bytes were
 * made from. Files go into fresh TestEnv directories, and one model is often reused across cases,
 * each call replacing its bytes.
 */
#include "view/MuTextModel.h"

#include "core/Mufileinfo.h"
#include "core/MuutilHtml.h"
#include "hancode/EncodingDetect.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

const QString kKorean =
    QStringLiteral("가나다라 마바사 아자차카 타파하 한글 문서를 읽는 프로그램입니다.\r\n");
// "こんにちは、日本語" in Shift-JIS.
const QByteArray kSjisLine("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x93\xfa\x96\x7b\x8c\xea\r\n");
const QString kSjisText = QStringLiteral("こんにちは、日本語\r\n");

// The byte count comes back through n and exactly that many bytes are copied from the owning
// pointer.
QByteArray toKs(const QString &s)
{
    int n = 0;
    auto p = HanEncode_UnicodeToKs(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
    return QByteArray(p.get(), n);
}

// The Johab counterpart of toKs, used both to build inputs and as the bytes a save is expected to
// write.
QByteArray toKssm(const QString &s)
{
    int n = 0;
    auto p = HanEncode_UnicodeToKssm(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
    return QByteArray(p.get(), n);
}

// Two bytes per UTF-16 unit, high byte first when big is true, with no mark; callers add FF FE or
// FE FF where a case needs one.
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

// Plain concatenation n times; an n of 0 gives an empty array.
QByteArray repeat(const QByteArray &b, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += b;
    return out;
}

QString repeat(const QString &s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Runs the detector on a copy of the bytes; bom, when given, receives the mark length found, and
// mix is passed through to allow the mixed verdict.
TMuEncodeType detect(QByteArray bytes, int *bom = nullptr, bool mix = false)
{
    // The copy gets eight bytes of spare capacity past its end, so the buffer the detector reads
    // is larger than the data; Utf8WithACutEnd uses exact blocks instead.
    bytes.reserve(bytes.size() + 8);
    const TEncodingFound found = EncodingDetect::encodingOf(bytes.constData(), int(bytes.size()), true, mix);
    if (bom)
        *bom = found.markLength;
    return found.encode;
}

// Decodes bytes with the given encoding through the pipeline.
QString decode(TMuTextModel &m, const QByteArray &bytes, TMuEncodeType type)
{
    m.SetRawData(bytes.constData(), int(bytes.size()));
    m.EncodeType = type;
    // Text_Indent is the step that decodes, and under ttAuto it stores the encoding it found; its
    // result is not checked here, so callers check the text.
    m.Text_Indent();
    return m.GetText();
}

// Each call makes a fresh directory, so two cases using the same name do not share a file.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::freshDir() + u'/' + name;
    TestEnv::writeBytes(path, bytes);
    return path;
}

} // namespace

// ---------------------------------------------------------------- detection

TEST(MuTextModelDetect, TablesHoldTheSameCharactersInBothCodes)
{
    const auto &ks = EncodingDetect::commonCodesKs();
    const auto &kssm = EncodingDetect::commonCodesKssm();
    // Both tables list the same characters, one code each, hence equal sizes; the end values pin
    // the first and last entries of each.
    ASSERT_EQ(ks.size(), 1231u);
    ASSERT_EQ(kssm.size(), 1231u);
    EXPECT_EQ(ks.front(), 0x8866);
    EXPECT_EQ(ks.back(), 0xC8FE);
    EXPECT_EQ(kssm.front(), 0x8861);
    EXPECT_EQ(kssm.back(), 0xDE98);
    int extended = 0, syllables = 0, jamo = 0;
    for (uint16_t c : ks) // syllables below the KS Hangul block
        extended += c < 0xB0A1 && ((c >> 8) < 0xA1 || (c & 0xFF) < 0xA1);
    // In the Johab table, codes up to D3B7 are counted as syllables and codes with lead byte DA as
    // jamo; the check needs at least one of the latter.
    for (uint16_t c : kssm) {
        syllables += c <= 0xD3B7;
        jamo += (c >> 8) == 0xDA;
    }
    EXPECT_EQ(extended, 24);
    EXPECT_EQ(syllables, 416);
    EXPECT_GT(jamo, 0);
    // Only the CP949 table is required sorted; the Johab one is checked for its ends and counts
    // alone.
    EXPECT_TRUE(std::is_sorted(ks.begin(), ks.end()));
}

TEST(MuTextModelDetect, EachEncodingFromBytes)
{
    // Twenty lines give the detector enough text to judge; the cases also show plain ASCII, an
    // empty input and CP949 followed by zero padding all coming out as ttKs, while an early zero
    // byte makes ttUnicode.
    const QString longKorean = repeat(kKorean, 20);
    struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType type;
        // The mark length the detector should report, 0 where the bytes carry none.
        int bom;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + longKorean.toUtf8(), ttUtf8, 3},
        {"UTF-8", longKorean.toUtf8(), ttUtf8, 0},
        {"UTF-16LE with mark", "\xFF\xFE" + utf16(longKorean, false), ttUnicode, 2},
        {"UTF-16BE with mark", "\xFE\xFF" + utf16(longKorean, true), ttUnicode_Big, 2},
        {"UTF-16LE ASCII", utf16(repeat(QStringLiteral("plain text\r\n"), 20), false), ttUnicode, 0},
        {"UTF-16BE ASCII", utf16(repeat(QStringLiteral("plain text\r\n"), 20), true), ttUnicode_Big, 0},
        {"CP949", toKs(longKorean), ttKs, 0},
        {"Johab", toKssm(longKorean), ttKssm, 0},
        {"Shift-JIS", repeat(kSjisLine, 20), ttJis, 0},
        {"ASCII", QByteArray("just ascii\r\n"), ttKs, 0},
        {"zero byte early", QByteArray("ab\0cdefgh\xb0\xa1", 11), ttUnicode, 0},
        {"empty", QByteArray(), ttKs, 0},
        {"long ASCII, then UTF-8", QByteArray(40, 'a') + QStringLiteral("한").toUtf8(), ttUtf8, 0},
        {"UTF-8 with NUL after ASCII",
         QByteArray(20, 'a') + QByteArray(1, '\0') + QByteArray(20, 'a') + QStringLiteral("한").toUtf8(),
         ttUtf8, 0},
        {"long ASCII, then a stray byte", QByteArray(40, 'a') + "\xB0\xA1", ttKs, 0},
        {"overlong form", QByteArray(40, 'a') + "\xC0\xAF" + QByteArray(1, '\0'), ttKs, 0},
        {"CP949, zero padding", toKs(longKorean) + QByteArray(2000, '\0'), ttKs, 0},
        {"UTF-16LE ASCII, zero padding", utf16(repeat(QStringLiteral("plain text\r\n"), 20), false) +
         QByteArray(2000, '\0'), ttUnicode, 0},
        {"zero byte early, zero padding", QByteArray("ab\0cdefgh\xb0\xa1", 11) + QByteArray(64, '\0'),
         ttUnicode, 0},
    };
    for (const Case &c : cases) {
        // -1 matches no expected value, so the check fails if detect did not write the mark
        // length.
        int bom = -1;
        EXPECT_EQ(detect(c.bytes, &bom), c.type) << c.what;
        EXPECT_EQ(bom, c.bom) << c.what;
    }
}

TEST(MuTextModelDetect, MixedStatistics)
{
    // With mix on, plain ASCII and alternating CP949 and Shift-JIS lines both give ttMix, while a
    // text wholly in CP949 still gives ttKs.
    EXPECT_EQ(detect("just ascii\r\n", nullptr, true), ttMix);
    EXPECT_EQ(detect(repeat(toKs(kKorean) + kSjisLine, 10), nullptr, true), ttMix);
    EXPECT_EQ(detect(toKs(repeat(kKorean, 20)), nullptr, true), ttKs);
}

TEST(MuTextModelDetect, Utf8WithACutEnd)
{
    // Whole texts and texts cut inside their last character are UTF-8; the test only
    // reads them. Exact heap blocks, so a read past the end shows.
    const QByteArray cases[] = {
        QByteArray(29, 'a') + "\xED\x95\x9C",
        QByteArray(30, 'a') + "\xED\x95",
        QByteArray(47, 'a') + "\xED",
        QByteArray(16, 'a') + QByteArray(15, 'b') + "\xF0\x9F\x98",
        QByteArray(28, 'a') + "\xF0\x9F\x98\x80",
    };
    for (const QByteArray &bytes : cases) {
        const int len = int(bytes.size());
        // The copy sits in a block of exactly len bytes, not in a QByteArray with capacity and a
        // terminating zero after its data.
        std::unique_ptr<char[]> data(new char[size_t(len)]);
        std::memcpy(data.get(), bytes.constData(), size_t(len));
        EXPECT_EQ(EncodingDetect::encodingOf(data.get(), len, true, false).encode, ttUtf8) << len;
        // The buffer is compared with the input afterwards: for these cases the detector must not
        // have changed any byte.
        EXPECT_EQ(QByteArray(data.get(), len), bytes);
    }
}

TEST(MuTextModelDetect, Utf8VerdictIgnoresBlockAlignment)
{
    // ASCII in front changes neither the verdict nor where a cut is made, whatever
    // the alignment of the sixteen-byte blocks.
    // Mostly whole characters, now and then a broken or forbidden byte.
    const QByteArray tokens[] = {"a", " ", "\xC2\xA9", "\xED\x95\x9C", "\xF0\x9F\x98\x80", "\xC0\xAF"};
    const QByteArray broken[] = {QByteArray(1, '\0'), "\x80",     "\xBF", "\xC2",
                                 "\xED\x95",          "\xF0\x9F", "\xF8", "\xFF"};
    // A fixed seed makes the 3000 random inputs the same on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(5);
    // Returns whether the verdict is UTF-8 and the last position, counted from the end of the
    // prefix, at which the detector changed a byte of its buffer, or -1 if it changed none.
    auto verdict = [](QByteArray bytes, int skip) {
        const int len = int(bytes.size());
        // At least one byte is allocated so an empty input still has a block to pass.
        std::unique_ptr<char[]> data(new char[size_t(std::max(len, 1))]);
        std::memcpy(data.get(), bytes.constData(), size_t(len));
        const TMuEncodeType type = EncodingDetect::encodingOf(data.get(), len, true, false).encode;
        int cut = -1;
        for (int i = skip; i < len; ++i)
            if (data[size_t(i)] != bytes[i])
                cut = i - skip;
        return std::pair(type == ttUtf8, cut);
    };
    for (int n = 0; n < 3000; ++n) {
        QByteArray x;
        // Between 0 and 13 tokens, at most 52 bytes since the longest token has four.
        for (int k = int(rng() % 14); k > 0; --k) // below and above the 32 bytes of the block test
            x += rng() % 40 ? tokens[rng() % std::size(tokens)] : broken[rng() % std::size(broken)];
        // 0 to 39 ASCII bytes shift x against the detector's sixteen-byte blocks.
        const QByteArray prefix(int(rng() % 40), 'a');
        // The prefixed input must give the same verdict and the same cut, counted from the end of
        // its prefix, as x alone; the hex of x is printed on failure.
        EXPECT_EQ(verdict(x, 0), verdict(prefix + x, int(prefix.size()))) << x.toHex().toStdString();
    }
}

TEST(MuTextModelDetect, NullDataGivesAuto)
{
    // A null pointer, even with a length of 10, gives ttAuto and a mark length of 0.
    EXPECT_EQ(EncodingDetect::encodingOf(nullptr, 10, true, false), (TEncodingFound{ttAuto, 0}));
}

TEST(MuTextModelDetect, CutUtf8SequenceEndsTheData)
{
    // A preview cut inside the last character: still UTF-8, the text ends before it.
    QByteArray bytes = QStringLiteral("abc 한글").toUtf8();
    // Dropping the last byte leaves the final three-byte syllable cut after two bytes.
    bytes.chop(1);
    TMuTextModel m;
    m.SetRawData(bytes.constData(), int(bytes.size()));
    m.EncodeType = ttAuto;
    ASSERT_TRUE(m.Text_Indent());
    // Text_Indent resolves ttAuto into the found encoding and stores it in EncodeType.
    EXPECT_EQ(m.EncodeType, ttUtf8);
    // The partial syllable is left out of the text, not shown as a replacement character.
    EXPECT_EQ(m.GetText(), QStringLiteral("abc 한"));
}

TEST(MuTextModelDetect, ShortTextsWithStrayBytesKeepTheirEncoding)
{
    // Prose in each encoding, cut to a length (inside a character, as a preview is),
    // with stray bytes put between characters: a few of them in a short UTF-8 note do
    // not outweigh its whole characters, nor make a text in another encoding UTF-8.
    const QString korean = QStringLiteral(
        "오늘은 비가 내려서 집에서 책을 읽었다. 창밖으로 빗소리가 들리고, 따뜻한 차 한 잔을 마시며 "
        "오래된 소설의 마지막 장을 넘겼다. 주인공은 먼 길을 돌아 고향으로 돌아왔고, 그곳에서 잊고 "
        "지냈던 친구들을 다시 만났다.\n");
    const QString japanese = QStringLiteral(
        "今日は雨が降っていたので、家で本を読みました。窓の外から雨の音が聞こえ、温かいお茶を飲みながら"
        "古い小説の最後の章をめくりました。主人公は長い旅を終えて故郷に帰り、そこで忘れていた友達と再会しました。\n");
    const auto jis = [](const QString &s) {
        int n = 0;
        auto p = HanEncode_UnicodeToJis(n, reinterpret_cast<const char16_t *>(s.utf16()), int(s.size()));
        return QByteArray(p.get(), n);
    };
    struct Encoding {
        const char *name;
        TMuEncodeType type;
        QString text;
        std::function<QByteArray(const QString &)> encode;
    } encodings[] = {
        {"UTF-8", ttUtf8, korean, [](const QString &s) { return s.toUtf8(); }},
        {"CP949", ttKs, korean, toKs},
        {"Johab", ttKssm, korean, toKssm},
        {"Shift-JIS", ttJis, japanese, jis},
    };
    // Three bytes that cannot begin a well-formed UTF-8 character.
    const char strays[] = {'\xFF', '\x80', '\xC0'};
    for (const Encoding &e : encodings) {
        const QString text = repeat(e.text, 20);
        for (int size : {64, 100, 256, 1024, 4096}) {
            for (int count : {0, 1, 3}) {
                // count strays spread over the first size bytes.
                const qsizetype step = e.text.size() * size / e.encode(e.text).size() / (count + 1);
                QByteArray bytes;
                for (int k = 0; k <= count; ++k) {
                    // The last stretch takes the rest of the text (mid with -1), so exactly count
                    // strays are inserted and each lands between whole characters.
                    bytes += e.encode(text.mid(k * step, k == count ? -1 : step));
                    if (k < count)
                        bytes += strays[k % 3];
                }
                bytes.truncate(size);
                EXPECT_EQ(detect(bytes), e.type) << e.name << ", " << size << " bytes, " << count << " stray";
            }
        }
    }
    // A note of thirty syllables and one stray byte.
    const QByteArray note = QStringLiteral("가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노\n").toUtf8() +
                            "odd:\xff|end\n";
    // One stray byte among thirty whole syllables still gives UTF-8, and decoding shows it as
    // U+FFFD while the syllables read normally.
    EXPECT_EQ(detect(note), ttUtf8);
    TMuTextModel m;
    EXPECT_EQ(decode(m, note, ttAuto), QStringLiteral("가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노\n"
                                                      "odd:\uFFFD|end\n"));
}

// ---------------------------------------------------------------- decoding

TEST(MuTextModelDecode, EachEncodingGivesTheText)
{
    // One model serves every case; each decode replaces the bytes and the text of the one before.
    TMuTextModel m;
    struct Case {
        QByteArray bytes;
        TMuEncodeType type;
        QString text;
    } cases[] = {
        {toKs(kKorean), ttKs, kKorean},
        {toKssm(kKorean), ttKssm, kKorean},
        {kSjisLine, ttJis, kSjisText},
        {kKorean.toUtf8(), ttUtf8, kKorean},
        {"\xEF\xBB\xBF" + kKorean.toUtf8(), ttUtf8, kKorean},
        {utf16(kKorean, false), ttUnicode, kKorean},
        {"\xFF\xFE" + utf16(kKorean, false), ttUnicode, kKorean},
        {"\xFE\xFF" + utf16(kKorean, true), ttUnicode_Big, kKorean},
        {QByteArray("a\xe9\0b", 4), ttAscii, QStringLiteral("aé b")},
        {"\xFF\xFE" + utf16(kKorean, false), ttAuto, kKorean},
        {toKs(repeat(kKorean, 5)), ttAuto, repeat(kKorean, 5)},
    };
    for (const Case &c : cases) {
        // The ttAscii case shows a zero byte read as a space and E9 as the Latin-1 letter; the two
        // ttAuto cases find UTF-16 by its mark and CP949 by its content.
        EXPECT_EQ(decode(m, c.bytes, c.type), c.text) << int(c.type);
        EXPECT_EQ(m.GetTextSize(), c.text.size()) << int(c.type);
        // The text is followed by a zero unit, so GetTextData can be read as a terminated string.
        EXPECT_EQ(m.GetTextData()[m.GetTextSize()], 0);
    }
    // EUC-JP: "日本" and ASCII.
    EXPECT_EQ(decode(m, "A\xC6\xFC\xCB\xDC", ttEucJp), QStringLiteral("A日本"));
}

TEST(MuTextModelDecode, Utf8DecidedByItsFirstBytesGetsTheWholeTextsVerdict)
{
    // A text is judged by its first 256 KB when they hold more than ASCII, else whole;
    // a load (5.5 MB go in more than one block) reads what the test finds, and the
    // text is the one read with that encoding chosen.
    const QByteArray head = repeat(kKorean.toUtf8(), int((11 << 19) / kKorean.toUtf8().size()));
    const QByteArray ascii = repeat(QByteArray("plain ascii text\n"), 10000);
    QByteArray cut = kKorean.toUtf8();
    cut.chop(4); // inside the last "다"
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ignoreNul;
        bool utf8;
    } cases[] = {
        {"well-formed", head + kKorean.toUtf8(), false, true},
        {"CP949 after", head + toKs(repeat(kKorean, 40000)), false, true},
        {"CP949 first", toKs(repeat(kKorean, 40000)) + head, false, false},
        {"ASCII beyond 256 KB, then CP949", repeat(ascii, 2) + toKs(repeat(kKorean, 100)), false, false},
        {"ASCII beyond 256 KB, then UTF-8", repeat(ascii, 2) + head, false, true},
        {"stray byte",
         head + "a\x80"
                "b",
         false, true},
        {"NUL", head + QByteArray("a\0b", 3) + kKorean.toUtf8(), false, true},
        {"NUL ignored", head + QByteArray("a\0b", 3) + kKorean.toUtf8(), true, true},
        {"overlong NUL",
         head + "a\xC0\x80"
                "b",
         false, true},
        {"cut end", head + cut, false, true},
        {"overlong and cut end", head + "\xC1\xBF" + cut, false, true},
        {"ASCII first", ascii + head, false, true},
        {"ASCII only", ascii, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // whole is the detector's verdict on the complete bytes, the reference for both loads.
        const TMuEncodeType whole = detect(c.bytes);
        EXPECT_EQ(whole == ttUtf8, c.utf8);
        const QString path = writeFile(QStringLiteral("doc.txt"), c.bytes);
        TMuTextModel chosen, found;
        // Both models treat zero bytes alike, so their texts can be compared.
        chosen.Options.IgnoreNULL = found.Options.IgnoreNULL = c.ignoreNul;
        int pos = 0;
        ASSERT_TRUE(chosen.LoadFromFile(TDocAddress::parse(path), whole, pos, -1));
        ASSERT_TRUE(found.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
        // The load with ttAuto must reach the same verdict as detection on the whole file, though
        // it reads the file in blocks.
        EXPECT_EQ(found.EncodeType, whole);
        // EXPECT_TRUE with == keeps a failure from printing two texts of several megabytes; only
        // their sizes are shown.
        EXPECT_TRUE(found.GetText() == chosen.GetText())
            << found.GetTextSize() << " " << chosen.GetTextSize();
    }
}

TEST(MuTextModelDecode, ChosenEncodingStillSkipsTheMark)
{
    TMuTextModel m;
    // Read as CP949, but the two mark bytes are not shown.
    const QString text = decode(m, "\xFF\xFE" + QByteArray("ab"), ttKs);
    EXPECT_EQ(text, QStringLiteral("ab"));
    // The mark does not switch the encoding chosen.
    EXPECT_EQ(m.EncodeType, ttKs);
}

TEST(MuTextModelDecode, ZeroUnitEndsUtf16UnlessIgnored)
{
    TMuTextModel m;
    const QByteArray bytes = "\xFF\xFE" + utf16(QStringLiteral("ab"), false) + QByteArray(2, '\0') +
                             utf16(QStringLiteral("cd"), false);
    // Under ttAuto the mark selects UTF-16LE, and the zero unit after "ab" ends the text.
    EXPECT_EQ(decode(m, bytes, ttAuto), QStringLiteral("ab"));
    m.Options.IgnoreNULL = true;
    // With IgnoreNULL the zero unit becomes a space and the text goes on.
    EXPECT_EQ(decode(m, bytes, ttAuto), QStringLiteral("ab cd"));
    // IgnoreNULL is still on from the line above, so a CP949 zero byte also reads as a space.
    EXPECT_EQ(decode(m, QByteArray("x\0y", 3), ttKs), QStringLiteral("x y"));
}

// A zero byte (unit) that ends the text is noted when any byte follows it, zero padding
// too: the rest of the file is then not in the text.
TEST(MuTextModelDecode, ATextEndingBeforeTheRestOfItsBytesSaysSo)
{
    const QByteArray nul(1, '\0');
    const QByteArray le = "\xFF\xFE" + utf16(QStringLiteral("ab"), false);
    struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType type;
        bool ignoreNul;
        bool endsAtNul;
    } cases[] = {
        {"no zero", "abc", ttKs, false, false},
        {"CP949, text after a zero", "abc" + nul + "def", ttKs, false, true},
        {"found UTF-8, text after a zero", kKorean.toUtf8() + nul + "def", ttAuto, false, true},
        {"mixed lines, text after a zero", toKs(kKorean) + kSjisLine + nul + "def", ttMix, false, true},
        {"zeros padding the end", "abc" + QByteArray(64, '\0'), ttKs, false, true},
        {"one NUL ending the file", "abc" + nul, ttKs, false, false},
        {"zeros ignored", "abc" + nul + "def", ttKs, true, false},
        {"ASCII reads zeros as spaces", "abc" + nul + "def", ttAscii, false, false},
        {"UTF-16, text after a zero unit", le + QByteArray(2, '\0') + utf16(QStringLiteral("cd"), false),
         ttAuto, false, true},
        {"UTF-16, zero units padding the end", le + QByteArray(8, '\0'), ttAuto, false, true},
        {"UTF-16, one zero unit ending the file", le + QByteArray(2, '\0'), ttAuto, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMuTextModel m;
        m.Options.IgnoreNULL = c.ignoreNul;
        decode(m, c.bytes, c.type);
        // The cases show the rule: true only when a zero ends the text and something, even more
        // zeros, follows it; a single zero at the very end, IgnoreNULL, or ttAscii reading zeros
        // as spaces gives false.
        EXPECT_EQ(m.EndsAtNul(), c.endsAtNul);
    }
}

// Zero padding after a text (a crash, a writer that sets the size ahead) is judged as
// no part of it: the text before it decides the encoding, and the padding is the rest
// of the file that the text leaves out. UTF-16 still needs its zero bytes among its
// characters, which a real UTF-16 file has.
TEST(MuTextModelDecode, ZeroPaddingIsNotText)
{
    const QString note = QStringLiteral("회의 메모: 다음 주 화요일까지 보고서 초안을 정리해서 팀장님께 메일로 보내 주세요!!\r\n");
    const QByteArray ks = toKs(note);
    // Pins the encoded note at 84 bytes, the length the CP949 case has before its zeros.
    ASSERT_EQ(ks.size(), 84);
    const QString lines = repeat(QStringLiteral("plain line of a log\r\n"), 12);
    const QString mixed = repeat(QStringLiteral("한글 line\r\n"), 12);
    // 200 zero bytes follow every text, except the odd tail of 7 in the last case.
    const QByteArray zeros(200, '\0');
    struct Case {
        const char *what;
        QByteArray bytes;
        TMuEncodeType type;
        QString text;
    } cases[] = {
        {"a CP949 note", ks + zeros, ttKs, note},
        {"a short CP949 word", toKs(QStringLiteral("메모")) + zeros, ttKs, QStringLiteral("메모")},
        {"a Johab text", toKssm(repeat(kKorean, 20)) + zeros, ttKssm, repeat(kKorean, 20)},
        {"a UTF-8 note", note.toUtf8() + zeros, ttUtf8, note},
        {"ASCII", QByteArray("ab") + zeros, ttKs, QStringLiteral("ab")},
        {"zeros alone", zeros, ttKs, QString()},
        {"UTF-16LE", utf16(lines, false) + zeros, ttUnicode, lines},
        {"UTF-16BE", utf16(lines, true) + zeros, ttUnicode_Big, lines},
        {"UTF-16LE, Hangul and ASCII", utf16(mixed, false) + zeros, ttUnicode, mixed},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16(note, false) + zeros, ttUnicode, note},
        {"UTF-16BE with its mark", "\xFE\xFF" + utf16(note, true) + zeros, ttUnicode_Big, note},
        {"UTF-16LE, an odd tail", utf16(lines, false) + QByteArray(7, '\0'), ttUnicode, lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMuTextModel m;
        int pos = 0;
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("padded.txt"), c.bytes)), ttAuto,
                                   pos, -1));
        // The encoding is judged from the text before the zeros: the padding makes neither CP949
        // nor UTF-8 look like UTF-16, while real UTF-16 keeps its verdict.
        EXPECT_EQ(m.EncodeType, c.type);
        EXPECT_EQ(m.GetText(), c.text);
        // The padding is what follows the text's end: a save over the file would drop it.
        EXPECT_TRUE(m.EndsAtNul());
        // The dropped zeros count as text left out, not as unreadable bytes, so the read loss
        // stays at 0.
        EXPECT_EQ(m.ReadLoss().bytes, 0);
    }
}

TEST(MuTextModelDecode, MixedModeDecodesEachLineWithItsOwnConverter)
{
    TMuTextModel m;
    const QByteArray bytes = repeat(toKs(kKorean) + kSjisLine, 3);
    // Each line is read with the converter that fits it, CP949 lines and Shift-JIS lines
    // alternating three times.
    EXPECT_EQ(decode(m, bytes, ttMix), repeat(kKorean + kSjisText, 3));
    EXPECT_EQ(m.EncodeType, ttMix);
    // A UTF-8 file stays UTF-8.
    EXPECT_EQ(decode(m, kKorean.toUtf8(), ttMix), kKorean);
    // ttMix falls back to ttUtf8 for a text in UTF-8, and EncodeType reports it.
    EXPECT_EQ(m.EncodeType, ttUtf8);
}

TEST(MuTextModelDecode, InvalidBytesDecodeWithoutFailing)
{
    TMuTextModel m;
    const QByteArray junk("\xFF\xFE\x80\x81\xC0\xAF\xF8\x01\xFF\xFF\xFE", 11);
    for (TMuEncodeType t :
         {ttKs, ttKssm, ttJis, ttEucJp, ttUtf8, ttAscii, ttUnicode, ttUnicode_Big, ttMix, ttAuto}) {
        m.SetRawData(junk.constData(), int(junk.size()));
        m.EncodeType = t;
        EXPECT_TRUE(m.Text_Indent()) << int(t);
        EXPECT_NE(m.GetTextData(), nullptr);
    }
}

TEST(MuTextModelDecode, NoRawBytesNoText)
{
    TMuTextModel m;
    EXPECT_FALSE(m.Text_Indent());
    EXPECT_EQ(m.GetTextData(), nullptr);
    EXPECT_EQ(m.GetText(), QString());
}

// ---------------------------------------------------------------- transforms

TEST(MuTextModelTransform, IndentAndTrim)
{
    TMuTextModel m;
    m.Options.Indent = true;
    m.Options.IndentSize = 2;
    // IndentSize 2: "  a" keeps two spaces, the empty line stays empty and "b" gains two; every CR
    // LF becomes LF.
    EXPECT_EQ(decode(m, "  a\r\n\r\nb\r\n", ttKs), QStringLiteral("  a\n\n  b\n"));

    m.Options.Indent = false;
    m.Options.TrimLine = true;
    // Spaces, tabs and the A1 A1 pairs are trimmed from both ends of a line, a lone CR ends a
    // line, and the last line gains an LF.
    EXPECT_EQ(decode(m, " \t a b \t\r\n\xA1\xA1x\xA1\xA1\rlast", ttKs), QStringLiteral("a b\nx\nlast\n"));

    m.Options.Indent = true;
    m.Options.IndentSize = -3;
    m.Options.TrimLine = false;
    // A negative IndentSize strips leading blanks and adds none; trailing blanks stay since
    // TrimLine is off.
    EXPECT_EQ(decode(m, "  a  \n", ttKs), QStringLiteral("a  \n"));
}

TEST(MuTextModelTransform, TrimGrowsForLargeIndents)
{
    TMuTextModel m;
    m.Options.Indent = true;
    m.Options.IndentSize = 5000;
    const QString text = decode(m, repeat(QByteArray("x\n"), 3000), ttKs);
    // Each of the 3000 lines becomes 5000 spaces, x and LF, 5002 characters, so 15,006,000 in all.
    EXPECT_EQ(text.size(), 3000 * (5000 + 2));
    EXPECT_TRUE(text.startsWith(QString(5000, u' ') + QStringLiteral("x\n")));

    // An indent that no text could hold leaves the text as it is.
    m.Options.IndentSize = INT_MAX;
    // INT_MAX spaces per line could not fit in any text, so no indent is applied and the leading
    // blanks of "  a" stay.
    EXPECT_EQ(decode(m, "  a\nb\n", ttKs), QStringLiteral("  a\nb\n"));
}

TEST(MuTextModelTransform, QuotesAndWideCharacters)
{
    TMuTextModel m;
    const QString in = QStringLiteral("\u2018a\u2019 \u201Cb\u201D\u3000\uFF01\uFF1F \uFF21\uFF11\uFF41");
    // With no options the text decodes unchanged.
    EXPECT_EQ(decode(m, utf16(in, false), ttUnicode), in);
    m.Options.ReplaceWideChar = true;
    // ReplaceWideChar alone turns only the full-width letters and digit into ASCII; the
    // ideographic space and the full-width ! and ? stay.
    EXPECT_EQ(decode(m, utf16(in, false), ttUnicode),
              QStringLiteral("\u2018a\u2019 \u201Cb\u201D\u3000\uFF01\uFF1F A1a"));
    m.Options.ReplaceQuot = true;
    // ReplaceQuot adds the quotes, the ideographic space and the full-width punctuation to the
    // replacements.
    EXPECT_EQ(decode(m, utf16(in, false), ttUnicode), QStringLiteral("'a' \"b\" !? A1a"));
}

TEST(MuTextModelTransform, RubyNotationBecomesMarks)
{
    TMuTextModel m;
    const QString text = decode(m, utf16(QStringLiteral("漢字《かんじ》です"), false), ttUnicode);
    ASSERT_TRUE(m.IsRubyText());
    // The ruby notation leaves a mark character at the start of the text, and the reading in 《》 is
    // taken out.
    EXPECT_TRUE(text.startsWith(QChar(MuUtils::RubyMarkChar)));
    EXPECT_TRUE(text.contains(QStringLiteral("漢字")));
    EXPECT_FALSE(text.contains(QStringLiteral("《")));
    // The five characters after the mark are the key under which RubyData holds the reading.
    const QString key = text.mid(1, 5);
    EXPECT_EQ(QString::fromUtf16(m.RubyData().get(key)), QStringLiteral("かんじ"));

    m.Options.RubyUse = false;
    // With RubyUse off the notation is shown as written.
    EXPECT_EQ(decode(m, utf16(QStringLiteral("漢字《かんじ》"), false), ttUnicode),
              QStringLiteral("漢字《かんじ》"));
}

TEST(MuTextModelTransform, HtmlConversion)
{
    TMuTextModel m;
    m.Options.ViewHtml = true;
    // ViewHtml strips the tags and turns &amp; into &, leaving the paragraph texts.
    const QString text = decode(m, "<html><body><p>Hello</p><p>World &amp; you</p></body></html>", ttUtf8);
    EXPECT_TRUE(text.contains(QStringLiteral("Hello")));
    EXPECT_TRUE(text.contains(QStringLiteral("World & you")));
    EXPECT_FALSE(text.contains(u'<'));
}

TEST(MuTextModelTransform, SetTextKeepsUnicodeWithMark)
{
    TMuTextModel m;
    m.SetText(QString());
    // An empty text still takes 2 bytes, the UTF-16 mark, and the model reads it as ttUnicode.
    EXPECT_EQ(m.GetFileSize(), 2);
    EXPECT_EQ(m.EncodeType, ttUnicode);
    EXPECT_TRUE(m.Text_Indent());
    EXPECT_EQ(m.GetText(), QString());
    EXPECT_EQ(m.GetTextSize(), 0);

    m.SetText(kKorean);
    // The mark plus two bytes per character of kKorean.
    EXPECT_EQ(m.GetFileSize(), 2 + 2 * kKorean.size());
    m.Text_Indent();
    EXPECT_EQ(m.GetText(), kKorean);
    // Detection sees the bytes the text stands for, and they go again after it.
    TMuEncodeType found = ttAuto;
    int bomLen = 0;
    // Detection sees UTF-16 bytes with a 2-byte mark, though SetText was given a QString.
    EXPECT_TRUE(m.Text_CheckCode(found, bomLen));
    EXPECT_EQ(found, ttUnicode);
    EXPECT_EQ(bomLen, 2);
    EXPECT_EQ(m.GetRawData(), nullptr);
}

// A text moved in (a re-flow's result) is the document's only copy: its decoded text is
// that very block, read again as often as the settings ask, and a display setting that
// changes it changes a copy, leaving the text to go back to as it was. (A text past the
// span the ruby step looks into first, which a short text goes through whole.)
TEST(MuTextModelTransform, SetTextKeepsOneCopyOfAMovedText)
{
    const QString line = QStringLiteral("\u201Cquoted\u201D line\n한글 line\n");
    const QString plain = QStringLiteral("\"quoted\" line\n한글 line\n");
    constexpr int kLines = 6000;
    QString text;
    // The reservation lets the loop append without reallocating, so block taken afterwards is the
    // address of the final characters.
    text.reserve(line.size() * kLines + 8);
    for (int i = 0; i < kLines; ++i)
        text += line;
    // given is built separately, so comparing with it does not rest on the moved block itself.
    const QString given = line.repeated(kLines);
    const char16_t *block = reinterpret_cast<const char16_t *>(text.constData());
    TMuTextModel m;
    m.SetText(std::move(text));
    ASSERT_TRUE(m.Text_Indent());
    // Same address as before the move: SetText kept the block and decoding made no copy.
    EXPECT_EQ(m.GetTextData(), block);
    EXPECT_EQ(m.GetRawData(), nullptr);
    EXPECT_TRUE(m.GetText() == given);

    m.Options.ReplaceQuot = true;
    ASSERT_TRUE(m.Text_Indent());
    EXPECT_TRUE(m.GetText() == plain.repeated(kLines));
    // Replacing quotes writes to another buffer; the moved block keeps its curly quotes.
    EXPECT_NE(m.GetTextData(), block);

    m.Options.ReplaceQuot = false;
    ASSERT_TRUE(m.Text_Indent());
    // Turning the option off goes back to the very same block.
    EXPECT_EQ(m.GetTextData(), block);
    EXPECT_TRUE(m.GetText() == given);
}

TEST(MuTextModelTransform, TrimBegAndEnd)
{
    // Indices: 0 space, 1 tab, 2 CR, 3 LF, 4 U+3000, 5 a, 6 b, 7 space, 8 U+3000, 9 tab, 10 CR, 11
    // LF; twelve units before the zero.
    char16_t text[] = u" \t\r\n\u3000ab \u3000\t\r\n";
    // A length of -1 reads to the terminating zero; with all three flags every blank before a, the
    // ideographic space included, is passed, giving text + 5.
    EXPECT_EQ(Trim_Beg(text, -1, true, true, true), text + 5);
    // With the second flag off the scan stops at the tab, giving text + 1.
    EXPECT_EQ(Trim_Beg(text, -1, true, false, true), text + 1);
    // A length of 3 stops the scan at index 3, though LF and U+3000 follow.
    EXPECT_EQ(Trim_Beg(text, 3, true, true, true), text + 3);
    // With only the third flag on, only the final CR and LF are cut, leaving 10.
    EXPECT_EQ(Trim_End(text, -1, false, false, true, false), 10);
    // With every flag, trimming ends after b at 7, and the last flag writes a zero there.
    EXPECT_EQ(Trim_End(text, -1, true, true, true, true), 7);
    EXPECT_EQ(text[7], 0);
    // A zero length and a null pointer both give 0.
    EXPECT_EQ(Trim_End(text, 0, true, true, true, false), 0);
    EXPECT_EQ(Trim_End(nullptr, 3, true, true, true, false), 0);
}

TEST(MuTextModelTransform, RemoveMarks)
{
    std::u16string s = u"\x7f"
                       u"00001漢字 text }00002\nrest }abc \x7f"
                       u"12";
    // The 0x7F mark followed by five digits and the } mark followed by five digits are removed;
    // }abc and the 0x7F before 12 stay, neither being followed by five digits.
    s.resize(size_t(Text_RemoveMarks(s.data(), int(s.size()), true, true)));
    EXPECT_EQ(s, u"漢字 text \nrest }abc \x7f"
                 u"12");
    std::u16string t = u"}00001\n";
    // With the last flag off, a } mark followed by five digits stays.
    t.resize(size_t(Text_RemoveMarks(t.data(), int(t.size()), true, false)));
    EXPECT_EQ(t, u"}00001\n");
}

// ---------------------------------------------------------------- loading

TEST(MuTextModelLoad, PlainFileWithPositions)
{
    const QByteArray bytes = toKs(repeat(kKorean, 3));
    const QString path = writeFile(QStringLiteral("doc.txt"), bytes);
    TMuTextModel m;
    // A pos of -888 comes back as 0, while -999 below comes back as the last text index.
    int pos = -888;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(m.EncodeType, ttKs);
    EXPECT_EQ(m.GetText(), repeat(kKorean, 3));
    EXPECT_EQ(m.GetFileSize(), bytes.size());
    EXPECT_EQ(m.DocumentPath(), path);
    EXPECT_TRUE(m.LoadError().isEmpty());
    TMuFileInfo info;
    // FileName carries the document's address with the text size stored in it.
    ASSERT_TRUE(getSplit(&info, m.FileName));
    EXPECT_EQ(info.getFile(), path);
    EXPECT_EQ(info.getSize(), m.GetTextSize());

    pos = -999;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    // -999 gives the index of the last character.
    EXPECT_EQ(pos, m.GetTextSize() - 1);

    // -1 takes the position stored in the address.
    TMuFileInfo stored;
    getSplit(&stored, path);
    stored.setPos(17);
    pos = -1;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(stored.toString()), ttAuto, pos, -1));
    EXPECT_EQ(pos, 17);

    // The host may change the position.
    pos = -1;
    // The callback may overwrite the position, and the new value is the one FileName stores.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1, [](const QString &, int &p) { p = 5; }));
    EXPECT_EQ(pos, 5);
    ASSERT_TRUE(getSplit(&info, m.FileName));
    EXPECT_EQ(info.getPos(), 5);
}

TEST(MuTextModelLoad, MembersOfArchivesAndChaptersOfBooks)
{
    const QString dir = TestEnv::freshDir();
    const QString zip = dir + QStringLiteral("/set.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("vol1/story.txt"), toKs(kKorean)),
                                    ArchiveFixtures::utf8(QStringLiteral("other.txt"), "other text")});
    TMuTextModel m;
    int pos = -888;
    // A TAB separates the archive from the member path inside it.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(zip + QStringLiteral("\tvol1/story.txt")), ttAuto, pos, -1));
    EXPECT_EQ(m.GetText(), kKorean);
    EXPECT_EQ(m.EncodeType, ttKs);
    // DocumentPath differs from the archive path for a member, while FileName still names the zip
    // as its file.
    EXPECT_NE(m.DocumentPath(), zip);
    TMuFileInfo info;
    ASSERT_TRUE(getSplit(&info, m.FileName));
    EXPECT_EQ(info.getFile(), zip);
    // The stored size is the length of the member's decoded text.
    EXPECT_EQ(info.getSize(), kKorean.size());

    // "/?" stands for TAB between the levels.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(zip + QStringLiteral("/?other.txt")), ttAuto, pos, -1));
    EXPECT_EQ(m.GetText(), QStringLiteral("other text"));
    ASSERT_TRUE(getSplit(&info, m.FileName));
    EXPECT_EQ(info.get(1), QStringLiteral("other.txt"));

    const QString book = dir + QStringLiteral("/book.epub");
    TestEnv::writeBytes(book, EpubFixtures::epub2Bytes());
    // An EPUB chapter is addressed like an archive member and comes back as text without tags.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(book + QStringLiteral("\tOEBPS/text/c2.xhtml")), ttAuto, pos, -1));
    EXPECT_TRUE(m.GetText().contains(QStringLiteral("chapter two"))) << m.GetText().toStdString();
    EXPECT_FALSE(m.GetText().contains(u'<'));
}

// An archive or a book with nothing inside that opens is no document: its zip bytes
// are never shown as its text, and the reason is that the file cannot be read.
TEST(MuTextModelLoad, ArchivesAndBooksWithNothingToOpenFail)
{
    using namespace ArchiveFixtures;
    const QString dir = TestEnv::freshDir();
    const QByteArray chapter = EpubFixtures::page("<p>text</p>");
    const QByteArray noPackage =
        EpubFixtures::bookBytes("missing.opf", "", {{QStringLiteral("c.xhtml"), chapter}});
    const struct {
        const char *name;
        QByteArray bytes;
        QString member; // inside the file: a level of the address
    } cases[] = {
        {"empty.zip", zipBytes({}), {}},
        {"junk.zip", QByteArray(3000, '\x07'), {}},
        {"nopackage.epub", noPackage, {}},
        {"junk.epub", QByteArray(3000, '\x07'), {}},
        {"outer.zip", zipBytes({utf8(QStringLiteral("inner.epub"), noPackage)}), QStringLiteral("inner.epub")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + u'/' + QLatin1String(c.name);
        TestEnv::writeBytes(path, c.bytes);
        TMuTextModel m;
        int pos = 0;
        const QString address = c.member.isEmpty() ? path : path + u'\t' + c.member;
        // The last case nests the bad book inside a zip; its failure is reported the same way as a
        // bad file at the top.
        EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(address), ttAuto, pos, -1));
        EXPECT_EQ(m.LoadError(), TMuTextModel::ErrorUnreadable);
        EXPECT_EQ(m.GetTextData(), nullptr);
        EXPECT_EQ(m.GetFileSize(), 0);
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
    }
}

TEST(MuTextModelLoad, MaxSizeCapsTheBytes)
{
    const QString path = writeFile(QStringLiteral("big.txt"), repeat(QByteArray("0123456789"), 1000));
    TMuTextModel m;
    int pos = 0;
    // A cap of 4096 limits the bytes read and, for this ASCII file, the text to 4096 as well.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, 4096));
    EXPECT_EQ(m.GetFileSize(), 4096);
    EXPECT_EQ(m.GetTextSize(), 4096);

    // A preview cut inside a UTF-8 character is still UTF-8 and ends before it.
    const QString korean = QStringLiteral("ab") + QString(2000, QChar(u'한'));
    const QString utf8 = writeFile(QStringLiteral("cut.txt"), korean.toUtf8());
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(utf8), ttAuto, pos, 4096));
    EXPECT_EQ(m.EncodeType, ttUtf8);
    // After "ab", 4094 bytes remain for three-byte syllables: 1364 whole ones use 4092 bytes, and
    // the last 2 bytes, a cut syllable, are dropped.
    EXPECT_EQ(m.GetText(), korean.left(2 + 1364));
}

// A file over the largest size the model holds is too large; a file whose bytes, or
// whose decoded text, cannot be had for want of memory says that instead.
TEST(MuTextModelLoad, ShortOfMemoryIsNotTooLarge)
{
    const QByteArray bytes = toKs(repeat(kKorean, 1000));
    const QString text = writeFile(QStringLiteral("text.txt"), bytes);
    const QString huge = writeFile(QStringLiteral("huge.txt"), QByteArray());
    ASSERT_TRUE(QFile(huge).resize(qint64(INT_MAX) + 1)); // sparse: no room taken
    const struct {
        const char *what;
        QString path;
        size_t allocLimit;
        QString error;
    } cases[] = {
        {"over the size the model holds", huge, SIZE_MAX, TMuTextModel::ErrorTooLarge},
        {"no room for the bytes", text, size_t(bytes.size()), TMuTextModel::ErrorNoMemory},
        {"no room for the decoded text", text, size_t(bytes.size()) + 8192, TMuTextModel::ErrorNoMemory},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMuTextModel m;
        // SIZE_MAX puts no practical cap, so the huge file fails on size alone; a limit of the
        // file's size and one 8 KB above it both end in ErrorNoMemory, for the bytes and for the
        // decoded text as the cases name them.
        m.SetAllocLimit(c.allocLimit);
        int pos = 0;
        EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(c.path), ttAuto, pos, -1));
        EXPECT_EQ(m.LoadError(), c.error);
    }
}

// The bytes of a plain file go once decoded, block by block; decoding again with
// another encoding, or detecting it for a save, reads them from the file, and only
// while the file is as it was: otherwise the text stays as it is.
TEST(MuTextModelLoad, RawBytesOfAPlainFileAreReadAgainWhenNeeded)
{
    // Several decoding blocks, each cut between ASCII bytes.
    const QString text = repeat(kKorean, 160000);
    const QByteArray bytes = toKs(text);
    // More than 9 MB (9 << 20 = 9,437,184 bytes), so the load decodes it in several blocks.
    ASSERT_GT(bytes.size(), 9 << 20);
    const QString path = writeFile(QStringLiteral("raw.txt"), bytes);
    TMuTextModel m;
    int pos = -888;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    EXPECT_EQ(m.GetText(), text);
    // Once decoded, the bytes are let go; only the file size remains.
    EXPECT_EQ(m.GetRawData(), nullptr);
    EXPECT_EQ(m.GetFileSize(), bytes.size());

    // Each use of the bytes read back lets them go again.
    const QString saved = TestEnv::freshDir(QStringLiteral("rawsave")) + QStringLiteral("/out.txt");
    const struct {
        const char *use;
        std::function<bool()> run;
    } uses[] = {
        {"another encoding",
         [&] {
             m.EncodeType = ttKssm;
             // The bytes are read from the file again for the Johab decode, which gives a
             // different text.
             return m.Text_Indent() && m.GetText() != text;
         }},
        {"the first encoding again",
         [&] {
             m.EncodeType = ttKs;
             return m.Text_Indent() && m.GetText() == text;
         }},
        {"detecting the encoding",
         [&] {
             TMuEncodeType found = ttAuto;
             int bomLen = -1;
             // Detection also reads the file again and finds CP949 without a mark.
             return m.Text_CheckCode(found, bomLen) && found == ttKs && bomLen == 0;
         }},
        {"a save that detects the encoding",
         [&] {
             QFile out(saved);
             // Detected as CP949 from the bytes read again.
             return m.SaveToFile(saved, ttAuto, nullptr, -1, false) && out.open(QIODevice::ReadOnly) &&
                    out.readAll() == bytes;
         }},
    };
    for (const auto &use : uses) {
        SCOPED_TRACE(use.use);
        EXPECT_TRUE(use.run());
        // After each use the re-read bytes are released again.
        EXPECT_EQ(m.GetRawData(), nullptr);
    }

    // A capped read is read again as capped.
    pos = -888;
    // The capped load is followed by a decode in the same encoding, which must read only the same
    // 4096 bytes again.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, 4096));
    const QString head = m.GetText();
    m.EncodeType = ttKs;
    ASSERT_TRUE(m.Text_Indent());
    EXPECT_EQ(m.GetText(), head);
    EXPECT_EQ(m.GetFileSize(), 4096);

    // The file changed: the text read before stays, whatever is asked.
    pos = -888;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    // The file's content changes after the load, so the model's re-read fails and keeps the
    // earlier text and its encoding.
    TestEnv::writeBytes(path, toKs(repeat(QStringLiteral("다른 문서\r\n"), 10)));
    m.EncodeType = ttKssm;
    EXPECT_FALSE(m.Text_Indent());
    EXPECT_EQ(m.GetText(), text);
    EXPECT_EQ(m.EncodeType, ttKs) << "the encoding the text was read with";
}

TEST(MuTextModelLoad, ImageDocument)
{
    const QString path = writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    TMuTextModel m;
    m.Options.ViewHtml = true; // left on by an earlier HTML page: the image stays
    int pos = -888;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    // An image becomes one } mark line; its 14 bytes are those 7 characters in UTF-16LE, without a
    // mark.
    EXPECT_EQ(m.GetText(), QStringLiteral("}00001\n"));
    EXPECT_EQ(m.GetFileSize(), 14);
    EXPECT_EQ(QByteArray(m.GetRawData(), 14), utf16(QStringLiteral("}00001\n"), false));
    EXPECT_EQ(m.EncodeType, ttUnicode);
    EXPECT_TRUE(m.IsImgText());
    // The mark's digits are the key under which ImgData holds the image path.
    EXPECT_EQ(QString::fromUtf16(m.ImgData().get(u"00001")), path);

    // Another reading asked for later still shows the image.
    m.EncodeType = ttKs;
    // Asking for CP949 does not turn the mark's UTF-16 bytes into other text.
    ASSERT_TRUE(m.Text_Indent());
    EXPECT_EQ(m.GetText(), QStringLiteral("}00001\n"));

    m.Options.ImageUse = false;
    // With ImageUse off the image is refused and no text is left.
    EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    EXPECT_EQ(m.LoadError(), TMuTextModel::ErrorImageOff);
    EXPECT_EQ(m.GetTextData(), nullptr);
}

TEST(MuTextModelLoad, UnsupportedKindAndHtml)
{
    TMuTextModel m;
    int pos = 0;
    EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("song.mp3"), "ID3")), ttAuto, pos, -1));
    EXPECT_EQ(m.LoadError(), TMuTextModel::ErrorUnsupported);
    EXPECT_EQ(m.GetFileSize(), 0);

    pos = 0;
    ASSERT_TRUE(
        m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("page.html"), "<p>one</p><p>two</p>")), ttAuto, pos, -1));
    EXPECT_TRUE(m.LoadError().isEmpty());
    // The page loads with ViewHtml switched on and its tags dropped.
    EXPECT_TRUE(m.Options.ViewHtml);
    EXPECT_TRUE(m.GetText().contains(QStringLiteral("one")));
    EXPECT_FALSE(m.GetText().contains(u'<'));
}

TEST(MuTextModelLoad, SongText)
{
    // Builds a song file: the signature padded with zeros to 150 bytes, skip and claimed as 16-bit
    // little-endian values, 5 × skip filler bytes, then each record padded to 64 bytes.
    auto song = [](int skip, int claimed, const QList<QByteArray> &records) {
        QByteArray b("IMPlay Song");
        b.resize(150, '\0');
        b.append(char(skip & 0xFF)).append(char(skip >> 8));
        b.append(char(claimed & 0xFF)).append(char(claimed >> 8));
        b.append(QByteArray(5 * skip, 'S'));
        for (QByteArray r : records) {
            r.resize(64, '\0');
            b += r;
        }
        return b;
    };
    TMuTextModel m;
    int pos = 0;
    const QString path =
        writeFile(QStringLiteral("a.iss"), song(2, 2, {"first line \t", toKs(QStringLiteral("둘째 줄"))}));
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
    // Each record's trailing blanks and zero padding go and each ends in CR LF; the second record
    // is CP949.
    EXPECT_EQ(m.GetText(), QStringLiteral("first line\r\n둘째 줄\r\n"));

    // The header claims 60,000 records; only the whole ones in the file count.
    QByteArray lying = song(0, 60000, {"one", "two"});
    lying.append("partial");
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("b.iss"), lying)), ttAuto, pos, -1));
    // The 7 bytes of "partial" make no whole 64-byte record and are not shown.
    EXPECT_EQ(m.GetText(), QStringLiteral("one\r\ntwo\r\n"));

    // Without the signature it is a plain file.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("c.iss"), "plain")), ttAuto, pos, -1));
    EXPECT_EQ(m.GetText(), QStringLiteral("plain"));
}

TEST(MuTextModelLoad, AwkwardInputsLoadOrFailCleanly)
{
    TMuTextModel m;
    int pos = 0;
    // Empty file: loads, empty text.
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("empty.txt"), QByteArray())), ttAuto, pos, -1));
    EXPECT_EQ(m.GetText(), QString());
    EXPECT_EQ(m.GetTextSize(), 0);

    // A folder.
    EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(TestEnv::freshDir()), ttAuto, pos, -1));
    EXPECT_EQ(m.LoadError(), TMuTextModel::ErrorFolder);

    // A missing file.
    EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(TestEnv::freshDir() + QStringLiteral("/missing.txt")), ttAuto, pos, -1));

    // An unreadable file (root reads everything, so only checked for others).
    const QString locked = writeFile(QStringLiteral("locked.txt"), "secret");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (geteuid() != 0) {
        EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(locked), ttAuto, pos, -1));
        EXPECT_EQ(m.LoadError(), TMuTextModel::ErrorUnreadable);
    }

    // An empty address.
    EXPECT_FALSE(m.LoadFromFile(TDocAddress::parse(QString()), ttAuto, pos, -1));

    // NUL units and junk.
    const QByteArray junk("\0\0\xFF\x00\xC3\x28\xA0\xA1\xE2\x82\0\xF0\x90\x28\xBC", 15);
    // The same junk loads under four readings, each leaving a text buffer.
    for (TMuEncodeType t : {ttAuto, ttMix, ttUtf8, ttUnicode_Big}) {
        ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("junk.txt"), junk)), t, pos, -1)) << int(t);
        EXPECT_NE(m.GetTextData(), nullptr);
    }
}

TEST(MuTextModelLoad, LongLineWithoutBreak)
{
    QByteArray line(50 * 1024 * 1024, 'a');
    // A space every 1000 bytes, index 0 included, so the line starts with a blank and has no line
    // end.
    for (int i = 0; i < line.size(); i += 1000)
        line[i] = ' ';
    TMuTextModel m;
    m.Options.TrimLine = true;
    int pos = -999;
    ASSERT_TRUE(m.LoadFromFile(TDocAddress::parse(writeFile(QStringLiteral("long.txt"), line)), ttAuto, pos, -1));
    EXPECT_EQ(m.GetTextSize(), line.size()); // trimmed of its first blank, an LF added
    // -999 gives the last index, 52,428,799 for 52,428,800 characters.
    EXPECT_EQ(pos, line.size() - 1);
}

// ---------------------------------------------------------------- saving

TEST(MuTextModelSave, EachEncodingByteForByte)
{
    TMuTextModel m;
    // SetText gives the model the text; each save below converts it anew.
    m.SetText(kKorean);
    m.Text_Indent();
    const QString dir = TestEnv::freshDir();
    struct Case {
        TMuEncodeType type;
        QByteArray bytes;
    } cases[] = {
        {ttKs, toKs(kKorean)},
        {ttKssm, toKssm(kKorean)},
        {ttUtf8, "\xEF\xBB\xBF" + kKorean.toUtf8()},
        {ttUnicode, "\xFF\xFE" + utf16(kKorean, false)},
        {ttUnicode_Big, "\xFE\xFF" + utf16(kKorean, true)},
    };
    for (const Case &c : cases) {
        const QString path = dir + QStringLiteral("/out%1.txt").arg(int(c.type));
        // An explicitly chosen ttUtf8 writes a mark, as do the UTF-16 types; CP949 and Johab get
        // none.
        ASSERT_TRUE(m.SaveToFile(path, c.type, nullptr, -1, false)) << int(c.type);
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << int(c.type);
        // Loading it back gives the same text.
        TMuTextModel back;
        int pos = 0;
        ASSERT_TRUE(back.LoadFromFile(TDocAddress::parse(path), ttAuto, pos, -1));
        EXPECT_EQ(back.GetText(), kKorean) << int(c.type);
    }
    // ttAscii and ttMix are refused as save encodings; the ttAuto entry is mapped to ttMix, and no
    // file is created.
    for (TMuEncodeType t : {ttAscii, ttMix, ttAuto})
        EXPECT_FALSE(
            m.SaveToFile(dir + QStringLiteral("/no.txt"), t == ttAuto ? ttMix : t, nullptr, -1, false));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/no.txt")));
}

TEST(MuTextModelSave, AppendWritesTheMarkOnlyOnNewFiles)
{
    TMuTextModel m;
    const QString path = TestEnv::freshDir() + QStringLiteral("/append.txt");
    const std::u16string a = u"첫째", b = u"둘째";
    // Appending with -1 takes the whole zero-terminated text; only the write that creates the file
    // adds the mark.
    ASSERT_TRUE(m.SaveToFile(path, ttUtf8, a.c_str(), -1, true));
    ASSERT_TRUE(m.SaveToFile(path, ttUtf8, b.c_str(), -1, true));
    EXPECT_EQ(TestEnv::readBytes(path), "\xEF\xBB\xBF" + QStringLiteral("첫째둘째").toUtf8());
    // Replacing writes the mark again.
    ASSERT_TRUE(m.SaveToFile(path, ttUnicode, b.c_str(), 1, false));
    EXPECT_EQ(TestEnv::readBytes(path), "\xFF\xFE" + utf16(QStringLiteral("둘"), false));
}

TEST(MuTextModelSave, KeepAutoAndRefusals)
{
    TMuTextModel m;
    const QString dir = TestEnv::freshDir();
    // A Shift-JIS document is written back as it was read, and as CP949 when asked.
    m.SetRawData(kSjisLine.constData(), int(kSjisLine.size()));
    m.EncodeType = ttJis;
    m.Text_Indent();
    // ttKeep writes back in the encoding the text was read with, byte for byte the Shift-JIS line.
    EXPECT_TRUE(m.SaveToFile(dir + QStringLiteral("/jis.txt"), ttKeep, nullptr, -1, false));
    EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/jis.txt")), kSjisLine);
    EXPECT_TRUE(m.SaveToFile(dir + QStringLiteral("/ks.txt"), ttKs, nullptr, -1, false));

    // ttAuto follows the raw bytes: a UTF-8 mark there gives UTF-8 with a mark.
    const QByteArray utf8 = "\xEF\xBB\xBF" + QByteArray("abc");
    m.SetRawData(utf8.constData(), int(utf8.size()));
    m.EncodeType = ttAuto;
    m.Text_Indent();
    const std::u16string other = u"다른";
    // The text passed in replaces the model's own for this save; the encoding still comes from the
    // raw bytes' UTF-8 mark.
    ASSERT_TRUE(m.SaveToFile(dir + QStringLiteral("/auto.txt"), ttAuto, other.c_str(), -1, false));
    EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/auto.txt")),
              "\xEF\xBB\xBF" + QStringLiteral("다른").toUtf8());

    // A zero unit ends the text; nothing to write, no path, a folder: false.
    const char16_t withZero[] = {u'a', u'b', 0, u'c'};
    // Length 4 is given, but the zero unit ends the text after "ab".
    ASSERT_TRUE(m.SaveToFile(dir + QStringLiteral("/zero.txt"), ttKs, withZero, 4, false));
    EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/zero.txt")), QByteArray("ab"));
    EXPECT_FALSE(m.SaveToFile(dir + QStringLiteral("/none.txt"), ttKs, u"", -1, false));
    EXPECT_FALSE(m.SaveToFile(QString(), ttKs, u"x", -1, false));
    EXPECT_FALSE(m.SaveToFile(dir, ttKs, u"x", -1, false));
    EXPECT_FALSE(m.SaveToFile(dir, ttKs, u"x", -1, true));
    TMuTextModel empty;
    // A model with no text, and no text passed, has nothing to write.
    EXPECT_FALSE(empty.SaveToFile(dir + QStringLiteral("/e.txt"), ttKs, nullptr, -1, false));
}

TEST(MuTextModelSave, MarksNeverReachTheFile)
{
    TMuTextModel m;
    m.SetText(QStringLiteral("漢字《かんじ》 text"));
    m.Text_Indent();
    ASSERT_TRUE(m.IsRubyText());
    ASSERT_TRUE(m.GetText().contains(QChar(MuUtils::RubyMarkChar)));
    const QString path = TestEnv::freshDir() + QStringLiteral("/ruby.txt");
    ASSERT_TRUE(m.SaveToFile(path, ttUtf8, nullptr, -1, false));
    // mid(3) skips the UTF-8 mark the ttUtf8 save writes.
    const QString saved = QString::fromUtf8(TestEnv::readBytes(path).mid(3));
    EXPECT_FALSE(saved.contains(QChar(MuUtils::RubyMarkChar)));
    // The reading in 《》 is dropped along with the mark, leaving the base text and what followed
    // it.
    EXPECT_TRUE(saved.startsWith(QStringLiteral("漢字 text")));
}

// ---------------------------------------------------------------- address helpers

TEST(MuTextModelAddress, Convert)
{
    // Letters are lowercased throughout; the 7 of Dir7 stays unpadded, while Vol1 and Page23 in
    // the file name become 001 and 023.
    EXPECT_EQ(FileName_Convert(QStringLiteral("/Dir7/Vol1_Page23.TXT"), 3),
              QStringLiteral("/dir7/vol001_page023.txt"));
    // A run of five digits, longer than the width, stays as it is.
    EXPECT_EQ(FileName_Convert(QStringLiteral("a12345b"), 3), QStringLiteral("a12345b"));
    // Digits of an escape are padded like any other run, then the escape is decoded.
    EXPECT_EQ(FileName_Convert(QStringLiteral("My%20Book2"), 2), QStringLiteral("my book02"));
}
