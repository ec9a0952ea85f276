/*
 * Tests the string helpers. These cover case-folding comparisons and searches over NUL-terminated
 * UTF-16 units, and replacements in QStrings, in TMuBufUni buffers and in place. They also cover
 * blank trimming, double-byte classes, marker ranges, key=value lookups, file-name cleaning, and
 * small encoders and decoders. The in-place functions work on writable copies made by units() and
 * read back with fromUnits().
 */
#include "core/MulibString.h"

#include "core/Mubufuni.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A writable NUL-terminated copy of a text, for the in-place functions.
std::vector<char16_t> units(const QString &text)
{
    std::vector<char16_t> v(text.utf16(), text.utf16() + text.size());
    v.push_back(0);
    return v;
}

QString fromUnits(const char16_t *p)
{
    return QString::fromUtf16(p);
}

TEST(MulibString, CompareFoldsOnlyAsciiLetters)
{
    // At the first difference, the result is the second text's unit minus the first's, so "abc"
    // against "abd" gives 'd' − 'c' = 1. This is the opposite sign to strcmp. A null text compares
    // as empty.
    struct Case {
        const char16_t *a, *b;
        int expected;
    } cases[] = {
        {u"Hello", u"hELLO", 0},
        {u"abc", u"abd", u'd' - u'c'},
        {u"abc", u"ab", -int(u'c')},         // the shorter text contributes its terminator
        {u"a[", u"a{", u'{' - u'['},         // "[" and "{" are not letters: no folding
        {u"\u00e9", u"\u00c9", 0xC9 - 0xE9}, // accented letters compare by value
        {u"", u"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wstrcmpi(c.a, c.b), c.expected) << QString::fromUtf16(c.a).toStdString();
    EXPECT_EQ(wstrcmpi(nullptr, u""), 0);
}

TEST(MulibString, CompareWithinCount)
{
    EXPECT_EQ(wstrncmpi(u"ABCx", u"abcy", 3), 0);
    EXPECT_NE(wstrncmpi(u"ABCx", u"abcy", 4), 0);
    EXPECT_EQ(wstrncmpi(u"ab", u"AB", 100), 0); // both end together: equal, nothing read beyond
    EXPECT_EQ(wstrncmpi(u"ab", u"abc", 0), 0);
}

TEST(MulibString, SearchForwardAndBackward)
{
    // strstri returns a pointer into the text at the first case-folded match. Its last argument
    // limits how many pattern units are compared, and an empty pattern matches nothing.
    const char16_t *text = u"one Two three";
    EXPECT_EQ(strstri(text, u"TWO"), text + 4);
    EXPECT_EQ(strstri(text, u"Twx", 0, 2), text + 4); // only n units compared
    EXPECT_EQ(strstri(text, u"four"), nullptr);
    EXPECT_EQ(strstri(text, u""), nullptr);
    EXPECT_EQ(strstri(u"\u00dcnter", u"\u00fc"), nullptr); // only ASCII letters fold

    // strrstr looks back from the end pointer over the given number of units and compares exactly,
    // so "abcabc" yields its later match at hay + 3.
    const char16_t *hay = u"abcabc";
    const char16_t *end = hay + 6;
    EXPECT_EQ(strrstr(end, 6, u"abc"), hay + 3);
    EXPECT_EQ(strrstr(end, 6, u"ab"), hay + 3);
    EXPECT_EQ(strrstr(end, 3, u"bca"), nullptr); // the only match starts 5 units before end
    EXPECT_EQ(strrstr(end, 6, u"ABC"), nullptr); // exact comparison

    const char16_t data[] = {u'x', u'y', u'z', u'w', u'y', u'z'};
    const char16_t pattern[] = {u'y', u'z'};
    EXPECT_EQ(MemPtr(data, 6, pattern, 4), data + 1);
    EXPECT_EQ(MemPtr(data + 2, 4, pattern, 4), nullptr); // candidates stop before n - m
    EXPECT_EQ(MemPtr(data, 6, pattern, 0), nullptr);
}

TEST(MulibString, ReplaceIgnoresCaseWithoutRescanning)
{
    // Matching ignores case beyond ASCII, and replacement runs left to right without overlap or
    // rescanning. So "aXa" with x → yx gives "ayxa", and "aaa" with aa → b gives "ba". An empty
    // pattern changes nothing.
    struct Case {
        QString text, find, repl, expected;
    } cases[] = {
        {"aXa", "x", "yx", "ayxa"},
        {u"\u00dcnter"_qs, u"\u00fc"_qs, "u", "unter"},
        {u"a\u00dfb"_qs, "b", "c", u"a\u00dfc"_qs}, // "ß" upper-cases to itself, nothing shifts
        {u"\u00df\u00dfx"_qs, "X", "y", u"\u00df\u00dfy"_qs},
        {u"\u03b1\u0391"_qs, u"\u03b1"_qs, "a", "aa"}, // Greek letters match in either case
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"abc", "B", "", "ac"},
        {u"x\U0001D44Ex"_qs, "X", "-", u"-\U0001D44E-"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str_Replace(c.text, c.find, c.repl), c.expected) << c.text.toStdString();
}

TEST(MulibString, ReplaceInsideABuffer)
{
    // The last argument replaces every match when 1 and only the first when 0. An empty pattern
    // still reports true with no change, and a null buffer reports false.
    TMuBufUni buffer(QStringLiteral("aXa-x"));
    EXPECT_TRUE(szStr_Replace(&buffer, u"x", u"yx", 1));
    EXPECT_EQ(buffer.getData(), "ayxa-yx");
    EXPECT_TRUE(szStr_Replace(&buffer, u"YX", u"", 0));
    EXPECT_EQ(buffer.getData(), "aa-yx");
    EXPECT_TRUE(szStr_Replace(&buffer, u"", u"z", 1));
    EXPECT_EQ(buffer.getData(), "aa-yx");
    EXPECT_FALSE(szStr_Replace(nullptr, u"a", u"b", 1));

    EXPECT_EQ(Str_Replace3(u"a\u00dfB"_qs, "b", "c"), u"a\u00dfc"_qs);
}

TEST(MulibString, ReplaceFirstOnly)
{
    EXPECT_EQ(Str_Replace2("a-b-c", "-", "+", 0), "a+b-c");
    EXPECT_EQ(Str_Replace2("a-b-c", "-", "+", 1), "a+b+c");
}

TEST(MulibString, ReplaceSmallInPlace)
{
    // The change is made in place, so a replacement longer than its pattern is refused. An empty
    // pattern or no match also returns false and leaves the text alone. The last argument acts as
    // in szStr_Replace.
    auto text = units("Hello hello");
    EXPECT_TRUE(szStr_ReplaceSmall(text.data(), u"HELLO", u"bye", 1));
    EXPECT_EQ(fromUnits(text.data()), "bye bye");

    text = units("aXbXc");
    EXPECT_TRUE(szStr_ReplaceSmall(text.data(), u"x", u"", 0));
    EXPECT_EQ(fromUnits(text.data()), "abXc");

    text = units("abc");
    EXPECT_FALSE(szStr_ReplaceSmall(text.data(), u"b", u"longer", 1));
    EXPECT_FALSE(szStr_ReplaceSmall(text.data(), u"", u"", 1));
    EXPECT_FALSE(szStr_ReplaceSmall(text.data(), u"z", u"y", 1));
    EXPECT_EQ(fromUnits(text.data()), "abc");

    text = units("ab");
    EXPECT_FALSE(szStr_ReplaceSmall(text.data(), u"abc", u"x", 1)); // a match may not run past the end
    EXPECT_EQ(fromUnits(text.data()), "ab");
}

TEST(MulibString, SingleCharacterEdits)
{
    auto text = units("a,b,,c");
    szStrDelChar(text.data(), u',');
    EXPECT_EQ(fromUnits(text.data()), "abc");
    text = units("a\\b\\c");
    szStrReplaceChar(text.data(), u'\\', u'/');
    EXPECT_EQ(fromUnits(text.data()), "a/b/c");

    EXPECT_EQ(StrDelChar("x-y-z", u'-'), "xyz");
    EXPECT_EQ(StrReplaceChar("x-y-z", u'-', u'+'), "x+y+z");
    EXPECT_EQ(StrDelChar("abc", 0x1'0000 + 'a'), "abc"); // no unit can equal it
}

TEST(MulibString, DigitFilters)
{
    // GetStrToNum keeps ASCII digits plus one minus sign, and only when the sign leads the text.
    // GetStrNum keeps every digit and every "-".
    EXPECT_EQ(GetStrToNum("--5"), "-5");
    EXPECT_EQ(GetStrNum("--5"), "--5");
    EXPECT_EQ(GetStrToNum("-1a2-3"), "-123");
    EXPECT_EQ(GetStrToNum("a-1"), "1");
    EXPECT_EQ(GetStrToNum(u"\uff11x"_qs), ""); // full-width digits are not ASCII digits
    EXPECT_EQ(GetStrNum("tel 02-123"), "02-123");
}

TEST(MulibString, BlanksAndTrimming)
{
    // StrBeg skips leading blanks, StrBegSpc returns the next blank, and StrCut trims trailing
    // blanks in place and returns the new length. Here that length is 8 for " \t\r\nab c". The
    // _Ansi forms do the same on bytes.
    auto text = units(" \t\r\nab c \t\r\n");
    EXPECT_EQ(StrBeg(text.data()), text.data() + 4);
    EXPECT_EQ(StrBegSpc(text.data() + 4), text.data() + 6);
    EXPECT_EQ(StrCut(text.data()), 8);
    EXPECT_EQ(fromUnits(text.data()), " \t\r\nab c");

    auto ideographic = units(u"\u3000x"_qs); // U+3000 is not one of the four blanks
    EXPECT_EQ(StrBeg(ideographic.data()), ideographic.data());
    auto blanks = units("  ");
    EXPECT_EQ(*StrBeg(blanks.data()), 0);
    EXPECT_EQ(StrCut(blanks.data()), 0);

    char ansi[] = "  x y  ";
    EXPECT_EQ(StrBeg_Ansi(ansi), ansi + 2);
    EXPECT_EQ(StrBegSpc_Ansi(ansi + 2), ansi + 3);
    EXPECT_EQ(AnsiStrCut(ansi), 5);
    EXPECT_STREQ(ansi, "  x y");
    EXPECT_EQ(StrBeg(static_cast<const char16_t *>(nullptr)), nullptr);

    EXPECT_EQ(StrCutTailEsc("a\\\\"), "a\\");
    EXPECT_EQ(StrCutTailEsc("a"), "a");
}

TEST(MulibString, ByteClassesOfDoubleByteText)
{
    // 0 marks a single byte, 1 a lead byte (0xB0 here), 2 the byte that follows a lead byte, and
    // -1 an index outside the text, including the terminator's.
    const char bytes[] = "\x41\xB0\xA1\x42";
    const int expected[] = {0, 1, 2, 0, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetStrCodeType(bytes, i), expected[i]) << i;
    EXPECT_EQ(GetStrCodeType("\xB0\x41", 1), 2); // a trail byte may be below 0x80
    EXPECT_EQ(GetStrCodeType(bytes, -1), -1);
}

TEST(MulibString, PositionOutsideTags)
{
    // With the flag true, tags are not counted, and the result is the index just past the third
    // visible character, c at index 5. Text that fits returns 0. With the flag false, the result
    // is a break position for a line of the given width.
    EXPECT_EQ(GetStrPos("ab<i>cd</i>ef", 3, true), 6);
    EXPECT_EQ(GetStrPos("abc", 3, true), 0);
    EXPECT_EQ(GetStrPos("abc", 0, true), 0);
    EXPECT_EQ(GetStrPos("hello world foo", 8, false), 6);          // break after the last space that fits
    EXPECT_EQ(GetStrPos("a b c d e", 5, false), 5);                // the line fills exactly: the space itself
    EXPECT_EQ(GetStrPos("abcdefghij kl", 5, false), 10);           // no earlier space: this space
    EXPECT_EQ(GetStrPos(u"\ud55c\uae00 \uc740x"_qs, 4, false), 2); // Hangul takes two columns
}

TEST(MulibString, Ranges)
{
    // A range runs from the begin marker through the first end marker after it, both included.
    // Without an end marker, GetStr_Range gives "", while GetStr_Range2 with these arguments runs
    // to the end of the text.
    EXPECT_EQ(GetStr_Range("a[b]c[d]", "[", "]"), "[b]");
    EXPECT_EQ(GetStr_Range("a[bc", "[", "]"), "");
    EXPECT_EQ(GetStr_Range2("a[bc", "[", "]", 0, -1, -1), "[bc");
    EXPECT_EQ(GetStr_Range2("abc", "[", "]", 0, -1, -1), "");
    EXPECT_EQ(GetStr_Range("x<B y>z", "<b", ">"), "<B y>"); // ASCII folding
    EXPECT_EQ(GetStr_Range("[]]", "[]", "]"), "[]]");       // end searched after the whole begin
    EXPECT_EQ(GetStr_Range2("a<!--x-->b", "<!--", "-->", 0, 1, 3), "<!--x-->");
    EXPECT_EQ(GetStr_Range2("a<!--x", "<!", "-->", 0, 50, 50), "<!--x"); // lengths clipped to the markers

    const QString settings = "\n[one]\na=1\n[two]\nb=2";
    EXPECT_EQ(GetStr_Range(settings, "\n[", "\n["), "\n[one]\na=1\n[");
}

TEST(MulibString, RangesInBuffers)
{
    TMuBufUni src(QStringLiteral("\n[one]\na=1\n[two]\nb=2"));
    TMuBufUni out(QStringLiteral("old"));
    // When there is no match, an empty begin marker or a null source, the call returns false and
    // leaves out as it was. szStr_Replace_Range likewise reports false once no range is left.
    ASSERT_TRUE(szGetStr_Range(&out, &src, u"\n[", u"\n["));
    EXPECT_EQ(out.getData(), "\n[one]\na=1\n[");

    EXPECT_FALSE(szGetStr_Range(&out, &src, u"<", u">"));
    EXPECT_FALSE(szGetStr_Range(&out, &src, u"", u">"));
    EXPECT_FALSE(szGetStr_Range(&out, nullptr, u"<", u">"));
    EXPECT_EQ(out.getData(), "\n[one]\na=1\n["); // refusals leave out as it was

    ASSERT_TRUE(szGetStr_Range(&src, &src, u"[T", u"]")); // out may be the source
    EXPECT_EQ(src.getData(), "[two]");

    TMuBufUni page(QStringLiteral("x<b>y<I>z</i>"));
    EXPECT_TRUE(szStr_Replace_Range(&page, u"<", u">", u""));
    EXPECT_EQ(page.getData(), "xyz");
    EXPECT_FALSE(szStr_Replace_Range(&page, u"<", u">", u""));
}

TEST(MulibString, RangeSourceLimit)
{
    TMuBufUni big;
    // The source is built one unit over kMaxRangeSource, in chunks of 1 << 20 units with the last
    // clipped by qMin. The markers at 10 and 20 are only found after the cut, giving 20 − 10 + 1 =
    // 11 units.
    ASSERT_TRUE(big.set(kMaxRangeSource + 1));
    const QString chunk = QString(1 << 20, u'x');
    while (big.size() < kMaxRangeSource + 1)
        ASSERT_TRUE(big.append(QStringView(chunk).utf16(),
                               qMin<int>(chunk.size(), kMaxRangeSource + 1 - big.size())));
    big.get()[10] = u'[';
    big.get()[20] = u']';
    TMuBufUni out;
    EXPECT_FALSE(szGetStr_Range(&out, &big, u"[", u"]"));
    ASSERT_TRUE(big.cut(kMaxRangeSource));
    EXPECT_TRUE(szGetStr_Range(&out, &big, u"[", u"]"));
    EXPECT_EQ(out.size(), 11);
}

TEST(MulibString, AnsiCodePageText)
{
    EXPECT_EQ(WideToStr(u"A\ud55c"_qs), QByteArray("A\xC7\xD1"));
    EXPECT_EQ(WideToStr(""), QByteArray());
}

TEST(MulibString, RangeReplacement)
{
    EXPECT_EQ(Str_Replace_Range("a<b>c<B>d<i>e", "<", ">", ""), "acde");
    EXPECT_EQ(Str_Replace_Range("a[x]b", "[", "]", "[x]"), "a[x]b"); // would never end: one pass
    EXPECT_EQ(Str_Replace_Range("a[x]b[y]", "[", "]", "<[z]>"), "a<[z]>b<[z]>");
    EXPECT_EQ(Str_Replace_Range("abc", "[", "]", "-"), "abc");
}

TEST(MulibString, KeyedLookups)
{
    // Keys match regardless of case, and the first matching line wins. The value is everything
    // after the first "=", possibly empty, and a null list gives "". GetMsgFromBuffer splits lines
    // at CRLF, CR or LF alike.
    const QStringList list{"other=1", "Key=value=x", "key=second"};
    EXPECT_EQ(GetMsgFromList("key", list), "value=x");
    EXPECT_EQ(GetMsgFromList("KEY", &list), "value=x");
    EXPECT_EQ(GetMsgFromList("key", QStringList{"key="}), "");
    EXPECT_EQ(GetMsgFromList("k", QStringList{"k=v"}), "v");
    EXPECT_EQ(GetMsgFromList("missing", list), "");
    EXPECT_EQ(GetMsgFromList("key", nullptr), "");

    EXPECT_EQ(GetMsgFromBuffer("b", "a=1\r\nb=2\rc=3\n"), "2");
    EXPECT_EQ(GetMsgFromBuffer("c", "a=1\r\nb=2\rc=3\n"), "3");
}

TEST(MulibString, SafeFileNameFromTitle)
{
    EXPECT_EQ(GetFileName("a<b>c: d?"), "ac d");
    EXPECT_EQ(GetFileName("  Tom &amp; Jerry &NBSP;=1!  "), "Tom & Jerry  -1");
    EXPECT_EQ(GetFileName("x&lt;y&gt;|[z]\\/*\"'\t"), "xyz");
}

TEST(MulibString, LetterPairs)
{
    // Each unit becomes two letters, so two units give four. StrToBin decodes in place, sets n to
    // the units decoded before any failure, and fails at a bad pair or a letter left over.
    const char16_t data[] = {0x1F, 0x00A0};
    EXPECT_EQ(BinToStr(data, 2), "BPKA");
    EXPECT_EQ(BinToStr(data, 0), "");

    auto text = units("BPKA");
    int n = -1;
    EXPECT_TRUE(StrToBin(text.data(), n));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(text[0], 0x1F);
    EXPECT_EQ(text[1], 0xA0);

    text = units("BPKZAA");
    EXPECT_FALSE(StrToBin(text.data(), n));
    EXPECT_EQ(n, 1);
    text = units("BPK");
    EXPECT_FALSE(StrToBin(text.data(), n));
    EXPECT_EQ(n, 1);
}

TEST(MulibString, WideningTo32Bits)
{
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), char16_t(0xFFFF));
    // Each unit is written as two, the second 0, terminator included: 'a',0,'b',0,0,0 is 6 units.
    // out[6] keeps 0xFFFF, so nothing is written past the count returned.
    EXPECT_EQ(ConvUniCode(out, u"ab", -1), 6);
    const char16_t expected[] = {u'a', 0, u'b', 0, 0, 0, 0xFFFF};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), out));
}

TEST(MulibString, Decoding)
{
    EXPECT_EQ(Str_Decode("a+b%41%zz "), "a bA");
    EXPECT_EQ(Str_Decode(" %4a%4 "), u"\u004a%4"_qs);
    EXPECT_EQ(Str_Decode("100%"), "100%");
    EXPECT_EQ(UrlDecode_Json("x\\u00e9y\\u12"), u"x\u00e9y\\u12"_qs);
    EXPECT_EQ(UrlDecode_Json("\\uD55C\\uAE00"), u"\ud55c\uae00"_qs);
}

TEST(MulibString, DataLength)
{
    // Trailing blanks are trimmed after the cut too, so "ab cd" at 3 gives "ab". A count of 0 or
    // less gives "". With the last flag true, a cut that would split a surrogate pair drops the
    // whole pair.
    EXPECT_EQ(GetDataLen("abc  \t", 10), "abc");
    EXPECT_EQ(GetDataLen("ab cd", 3), "ab");
    EXPECT_EQ(GetDataLen("abc", 0), "");
    EXPECT_EQ(GetDataLen("abc", -1), "");
    const QString pair = u"a\U0001F600"_qs;
    EXPECT_EQ(GetDataLen(pair, 2, true), "a");
    EXPECT_EQ(GetDataLen(pair, 2, false).size(), 2);
}

TEST(MulibString, SystemErrorText)
{
    EXPECT_FALSE(GetMsgFromErrorCode(ENOENT).isEmpty());
    EXPECT_NE(GetMsgFromErrorCode(ENOENT), GetMsgFromErrorCode(EACCES));
}

} // namespace
