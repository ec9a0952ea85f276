/*
 * Exercises TMuBufUni, a growable NUL-terminated UTF-16 buffer, and StringBuilder. The tests cover
 * block growth and its int limit, copies that stop at a source NUL, sources that point into the
 * buffer itself, case folding in compare and search, what each replace call returns, trimming, tag
 * ranges, and the image-only page check of getRangeAll.
 */
#include "core/Mubufuni.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

QString text(const TMuBufUni &b)
{
    return b.getData();
}

TEST(Mubufuni, NewBufferIsEmptyWithFirstBlock)
{
    TMuBufUni b;
    EXPECT_EQ(b.size(), 0);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(b.get()[0], u'\0');
    // A default buffer starts with a 1024-unit block already allocated, holding only the
    // terminator.
    EXPECT_EQ(b.getCapacity(), 1024);

    TMuBufUni fromNull(static_cast<const char16_t *>(nullptr));
    EXPECT_EQ(fromNull.size(), 0);
    TMuBufUni sized(5000);
    EXPECT_EQ(sized.size(), 0);
    EXPECT_EQ(sized.getCapacity(), 5000);
}

TEST(Mubufuni, AppendGrowsInStepsAndStaysTerminated)
{
    TMuBufUni b;
    for (int i = 0; i < 204800; ++i)
        ASSERT_TRUE(b.append(char16_t(u'a' + i % 26)));
    EXPECT_EQ(b.size(), 204800);
    // 204800 units fill the block exactly, and the terminator still fits after them.
    EXPECT_EQ(b.getCapacity(), 204800);
    EXPECT_EQ(b.get()[204800], u'\0');
    b.append(u'x');
    // One more unit doubles the block to 409600.
    EXPECT_EQ(b.getCapacity(), 409600);
    EXPECT_EQ(b.get()[204800], u'x');
    EXPECT_EQ(b.get()[204801], u'\0');

    b.clear(); // keeps the block
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.getCapacity(), 409600);
}

TEST(Mubufuni, CopyStopsAtNulButCountsEveryUnit)
{
    TMuBufUni b;
    const char16_t src[] = u"ab\0cd";
    // Four units are counted even though the source ends at its NUL after ab.
    b.append(src, 4);
    EXPECT_EQ(b.size(), 4);
    EXPECT_EQ(b.get()[2], u'\0');
    EXPECT_EQ(b.get()[3], u'\0'); // not 'c': a copy stops at the source's NUL
    // Start 1 with length -1 takes from the second unit to the source's end, yz, giving size 6.
    b.append(u"xyz", 1, -1);
    EXPECT_EQ(b.size(), 6);
    EXPECT_EQ(b.getData(4, 2), u"yz");
    // A null source with a count appends nothing yet reports success.
    EXPECT_TRUE(b.append(static_cast<const char16_t *>(nullptr), 3));
    EXPECT_EQ(b.size(), 6);
}

TEST(Mubufuni, GrowthPastInt32IsRefusedAndKeepsTheText)
{
    TMuBufUni b(u"abc");
    // 3 plus INT_MAX units would overflow int, so the append fails before touching the text.
    EXPECT_FALSE(b.append(u"x", INT_MAX));
    EXPECT_EQ(text(b), u"abc");
    EXPECT_EQ(b.size(), 3);
}

TEST(Mubufuni, FreeThenReuse)
{
    TMuBufUni b(u"abc");
    b.free();
    // free() drops the block: get() becomes null, and searching or cutting fail instead of reading
    // it.
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(b.size(), 0);
    EXPECT_FALSE(b.cut(0));
    EXPECT_EQ(b.indexOf(0, u"a"), -1);
    // Appending after free allocates a new block.
    EXPECT_TRUE(b.append(u"hi", -1));
    EXPECT_EQ(text(b), u"hi");
}

TEST(Mubufuni, Cut)
{
    TMuBufUni empty;
    EXPECT_FALSE(empty.cut(0));
    TMuBufUni b(u"abcdef");
    // cut(n) keeps the first n units; n equal to the size, or negative, is refused.
    EXPECT_FALSE(b.cut(6));
    EXPECT_FALSE(b.cut(-1));
    EXPECT_TRUE(b.cut(3));
    EXPECT_EQ(text(b), u"abc");
}

TEST(Mubufuni, SetForms)
{
    TMuBufUni b(u"old text");
    b.set(u"abcdef", 3);
    EXPECT_EQ(text(b), u"abc");
    b.set(QStringLiteral("qstring"));
    EXPECT_EQ(text(b), u"qstring");
    TMuBufUni other(u"other");
    b.set(&other);
    EXPECT_EQ(text(b), u"other");
    // A null source buffer is refused and the old text stays. A null char16_t pointer, by
    // contrast, empties the buffer.
    EXPECT_FALSE(b.set(static_cast<const TMuBufUni *>(nullptr)));
    EXPECT_EQ(text(b), u"other");
    b.set(static_cast<const char16_t *>(nullptr));
    EXPECT_EQ(b.size(), 0);

    // A source inside the buffer itself survives the block being replaced.
    TMuBufUni self(u"0123456789");
    self.set(self.get() + 2, 5);
    EXPECT_EQ(text(self), u"23456");
    // Length -1 copies up to the terminator, which here means the buffer's own whole text.
    self.append(self.get(), -1);
    EXPECT_EQ(text(self), u"2345623456");
}

TEST(Mubufuni, CompareFoldsAsciiLettersOnly)
{
    TMuBufUni b(u"Hello World");
    EXPECT_EQ(b.compare(0, u"hello"), 0);
    EXPECT_EQ(b.compare(6, u"WORLD"), 0);
    EXPECT_EQ(b.compareLen(0, u"HELP", 3), 0);
    // compareLen stops at the given count. With 3, HEL matches; with 4, the folded l is compared
    // with P and is smaller.
    EXPECT_LT(b.compareLen(0, u"HELP", 4), 0);
    EXPECT_EQ(b.compare(6, u"WORLDS"), -1); // runs past the end
    EXPECT_EQ(b.compare(-1, u"H"), -1);
    // A negative start or a null pattern gives -1, the same value as a mismatch.
    EXPECT_EQ(b.compare(0, static_cast<const char16_t *>(nullptr)), -1);

    TMuBufUni accents(u"\u00e9");
    EXPECT_NE(accents.compare(0, u"\u00c9"), 0); // only a-z fold
    EXPECT_GT(accents.compare(0, u"A"), 0);      // compared as unsigned units
}

TEST(Mubufuni, IndexOfAndLastIndexOf)
{
    TMuBufUni abc(u"ABC");
    EXPECT_EQ(abc.indexOf(0, u"b"), 1);
    EXPECT_EQ(abc.indexOf(3, u"b"), -1);
    // An empty pattern never matches.
    EXPECT_EQ(abc.indexOf(0, u""), -1);
    // A pattern running past the end does not match.
    EXPECT_EQ(abc.indexOf(0, u"CD"), -1);
    EXPECT_EQ(abc.indexOf(0, QStringLiteral("bc")), 1);

    TMuBufUni lower(u"abc");
    EXPECT_EQ(lower.lastIndexOf(u"abc", false), 0);
    EXPECT_EQ(lower.lastIndexOf(u"ABC", false), -1);
    EXPECT_EQ(lower.lastIndexOf(u"ABC", true), 0);
    TMuBufUni twice(u"xabcabc");
    // Of two matches, the last one, at 4, is returned.
    EXPECT_EQ(twice.lastIndexOf(u"abc", false), 4);
    TMuBufUni greek(u"\u03b1\u03b2");
    // With folding on, lastIndexOf matches Greek capitals too, whereas compare folds only a-z.
    EXPECT_EQ(greek.lastIndexOf(u"\u0391\u0392", true), 0);
}

TEST(Mubufuni, Replacing)
{
    struct Case {
        const char16_t *start, *find, *repl;
        int from;
        const char16_t *result;
        int answer;
    };
    // Each case gives start text, pattern, replacement, start index, expected text and return
    // value. The return is the count replaced, or -1 for an empty pattern or a start at or past
    // the end. {aaa, aa, b} shows matches taken left to right without overlap; {xa, a, ba} shows
    // that replacement text is not searched again.
    const Case all[] = {
        {u"xa", u"a", u"ba", 0, u"xba", 1},   {u"aaa", u"a", u"", 0, u"", 3},
        {u"aXa", u"x", u"yy", 0, u"ayya", 1}, {u"abab", u"AB", u"c", 1, u"abc", 1},
        {u"abc", u"z", u"q", 0, u"abc", 0},   {u"abc", u"", u"q", 0, u"abc", -1},
        {u"abc", u"a", u"q", 3, u"abc", -1},  {u"aaa", u"aa", u"b", 0, u"ba", 1},
    };
    for (const Case &c : all) {
        TMuBufUni b(c.start);
        EXPECT_EQ(b.replaceAll(c.from, c.find, c.repl), c.answer)
            << QString::fromUtf16(c.start).toStdString();
        EXPECT_EQ(text(b), QString::fromUtf16(c.result));
    }

    TMuBufUni one(u"one two one");
    // replace changes only the first match after the start and returns the index just past the
    // replacement: ONE matches at 8, and one unit of 3 gives 9.
    EXPECT_EQ(one.replace(1, u"ONE", u"3"), 9);
    EXPECT_EQ(text(one), u"one two 3");
    // A null replacement deletes the match: two starts at 4, nothing is inserted, and 4 is
    // returned.
    EXPECT_EQ(one.replace(0, u"two", static_cast<const char16_t *>(nullptr)), 4);
    EXPECT_EQ(text(one), u"one  3");
    EXPECT_EQ(one.replace(0, u"zzz", u"x"), -1);

    // Growing past the block keeps everything.
    TMuBufUni big;
    big.set(QString(1020, u'a') + u"END"_qs);
    // 1020 a plus END is 1023 units. Replacing END with 300 z makes 1320, past the 1024 block, and
    // the return is 1020 + 300.
    EXPECT_EQ(big.replace(0, u"END"_qs, QString(300, u'z')), 1320);
    EXPECT_EQ(big.size(), 1320);
    EXPECT_EQ(big.getData(1019, 2), u"az");
}

TEST(Mubufuni, DelCharAndReplaceChar)
{
    TMuBufUni quote(u"\u2022say \"hi\"");
    // Every quote from index 0 is removed, not only the first.
    quote.delChar(0, u'"');
    EXPECT_EQ(text(quote), u"\u2022say hi");

    TMuBufUni letters(u"aAbA");
    letters.delChar(0, u'a');
    EXPECT_EQ(text(letters), u"aAbA"); // a lower-case letter matches no folded unit
    // From index 1 both capitals go; the a at 0 lies before the start.
    letters.delChar(1, u'A');
    EXPECT_EQ(text(letters), u"ab");

    TMuBufUni path(u"a\\b\\c");
    EXPECT_EQ(path.replaceCharAll(5, u'\\', u'/'), 2); // the whole buffer is scanned
    EXPECT_EQ(text(path), u"a/b/c");
    // The expected text shows the first slash, at index 1, replaced although 4 is passed.
    EXPECT_TRUE(path.replaceChar(4, u'/', u'-'));
    EXPECT_EQ(text(path), u"a-b/c");
    EXPECT_FALSE(path.replaceChar(0, u'x', u'y'));
}

TEST(Mubufuni, Trimming)
{
    TMuBufUni b(u"\x7f \t\u3000 text \r\n\u3000\x7f");
    // trimRight drops CR LF, U+3000 and the trailing DEL.
    b.trimRight();
    EXPECT_EQ(text(b), u"\x7f \t\u3000 text");
    b.trimLeft();
    EXPECT_EQ(text(b), u"\x7f \t\u3000 text"); // a leading DEL stays
    TMuBufUni blank(u" \t\r\n\u3000");
    // Text made only of blanks trims to nothing.
    blank.trim();
    EXPECT_EQ(blank.size(), 0);
    TMuBufUni both(u"  x  ");
    both.trim();
    EXPECT_EQ(text(both), u"x");
}

TEST(Mubufuni, Ranges)
{
    TMuBufUni b(u"x<b y>z");
    TMuBufUni out(u"stale");
    // The start marker matches without case, and the previous contents of out are replaced.
    EXPECT_TRUE(b.getStrRange(&out, 0, u"<B", u">"));
    EXPECT_EQ(text(out), u"<b y>");
    TMuBufUni open(u"x<b y");
    EXPECT_FALSE(open.getStrRange(&out, 0, u"<b", u">"));
    // With no closing marker the call returns false and out is left empty rather than stale.
    EXPECT_EQ(out.size(), 0);
    EXPECT_TRUE(b.getStrRange(&b, 0, u"<", u">")); // into itself
    EXPECT_EQ(text(b), u"<b y>");

    TMuBufUni r(u"a<1>b<2>c");
    // Only the first range is replaced; the return 3 is its start 1 plus the two replacement
    // units.
    EXPECT_EQ(r.replaceRange(0, u"<", u">", u"[]"), 3);
    EXPECT_EQ(text(r), u"a[]b<2>c");
    EXPECT_EQ(r.replaceRange(0, u"<", u">", static_cast<const char16_t *>(nullptr)), -1);
    // Start 9 equals the size, so nothing is searched.
    EXPECT_EQ(r.replaceRange(9, u"<", u">", u""), -1);

    TMuBufUni all(u"<p>one <i>two</i><P>");
    // All four tags are removed, and the call returns 0 here rather than a count.
    EXPECT_EQ(all.replaceRangeAll(0, u"<", u">", u""), 0);
    EXPECT_EQ(text(all), u"one two");
    // An empty start marker is refused with -1.
    EXPECT_EQ(all.replaceRangeAll(0, u"", u">", u""), -1);

    // A replacement holding the range itself is not expanded again.
    TMuBufUni loop(u"<x><x>");
    EXPECT_EQ(loop.replaceRangeAll(0, u"<", u">", u"<x><x>"), 0);
    EXPECT_EQ(text(loop), u"<x><x><x><x>");
}

TEST(Mubufuni, ImageOnlyPages)
{
    const char16_t *open = u"<", *close = u">", *after = u"img", *alt = u"image";
    TMuBufUni page(u"<html><BODY class=\"c\"><p><img src=\"a.png\"/></p>\n</body></html>");
    // getRangeAll yields a list only when the body holds image tags and nothing that counts as
    // text. The p wrapper, closing tags and the newline do not count.
    auto list = page.getRangeAll(0, open, close, after, alt, true);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QStringList{u"<img src=\"a.png\"/>"_qs});

    TMuBufUni svg(u"<body><image href=\"b.jpg\"/>\u3000<IMG src=\"c.jpg\"></body>");
    list = svg.getRangeAll(0, open, close, after, alt, true);
    ASSERT_TRUE(list);
    // U+3000 between the tags is not text, and the alt name also matches the image tag, giving two
    // tags.
    EXPECT_EQ(list->size(), 2);
    // Without alt, only the img tag is returned, matched without case.
    list = svg.getRangeAll(0, open, close, after, true);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QStringList{u"<IMG src=\"c.jpg\">"_qs});

    const char16_t *notImageOnly[] = {
        u"<body><p>word <img src=\"a.png\"></p></body>", // words
        u"<body><img src=\"a.png\">12</body>",           // digits
        u"<body><img src=\"a.png\">\ud55c</body>",       // Hangul
        u"<html><img src=\"a.png\"></html>",             // no body
        u"<body><p>only text</p></body>",                // no image
    };
    for (const char16_t *p : notImageOnly)
        EXPECT_FALSE(TMuBufUni(p).getRangeAll(0, open, close, after, alt, true))
            << QString::fromUtf16(p).toStdString();
    // An empty open marker fails here as in the other range calls.
    EXPECT_FALSE(page.getRangeAll(0, u"", close, after, alt, true));
}

TEST(Mubufuni, GetData)
{
    TMuBufUni b(u"hello");
    EXPECT_EQ(b.getData(), u"hello");
    EXPECT_EQ(b.getData(1, 3), u"ell");
    EXPECT_EQ(b.getData(3, 99), u"lo"); // clipped to the text
    // Length 0 or a negative start gives an empty string.
    EXPECT_EQ(b.getData(0, 0), u"");
    EXPECT_EQ(b.getData(-1, 2), u"");
    EXPECT_EQ(TMuBufUni::getData(u"abc", 1, 5), u"bc");
    EXPECT_EQ(TMuBufUni::getData(u"abc", 7, 1), u""); // from beyond the text
}

TEST(StringBuilder, ChainsAndInserts)
{
    StringBuilder sb;
    sb.append(u"ab"_qs).append(u'c').append(u"de"_qs);
    EXPECT_EQ(sb.toString(), u"abcde");
    EXPECT_EQ(sb.length(), 5);
    // StringBuilder's indexOf ignores case, so CD is found at 2.
    EXPECT_EQ(sb.indexOf(u"CD"_qs), 2);

    struct Case {
        const char16_t *start;
        int at;
        const char16_t *ins, *result;
    };
    // Insertion works from 0 up to the last unit's index. At the length (3) or at -1 the text is
    // unchanged, so insert cannot append.
    const Case all[] = {{u"cd", 0, u"ab", u"abcd"},
                        {u"abc", 1, u"x", u"axbc"},
                        {u"abc", 2, u"x", u"abxc"},
                        {u"abc", 3, u"x", u"abc"},
                        {u"abc", -1, u"x", u"abc"}};
    for (const Case &c : all) {
        sb.set(QString::fromUtf16(c.start)).insert(c.at, QString::fromUtf16(c.ins));
        EXPECT_EQ(sb.toString(), QString::fromUtf16(c.result));
    }
    sb.clear();
    EXPECT_EQ(sb.length(), 0);
    // clear() keeps a terminated buffer, so get() can still be read.
    EXPECT_EQ(sb.get()[0], u'\0');
}

} // namespace
