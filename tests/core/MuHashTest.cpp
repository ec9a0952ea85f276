/*
 * Tests TMuHash, which keeps UTF-16 name/value pairs sorted by ordinal unit order and exposes them
 * as count, names and values. Adding or setting an existing name replaces its value, and capacity
 * grows in steps of 256 slots. Pairs move through a separator-joined text form, UTF-16LE files,
 * hand-written 8-bit files and a scrambled "mu_" form whose output depends on a seed. Bulk parse
 * and addAll keep the last of equal names. Pairs added one at a time must read as sorted through
 * every getter, also from several threads at once.
 */
#include "core/MuHash.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <random>
#include <thread>

namespace {

QString str(const char16_t *p)
{
    // Maps nullptr to "<null>" so that a null result never equals an expected empty string.
    return p ? QString::fromUtf16(p) : QStringLiteral("<null>");
}

QStringList namesOf(const TMuHash &h)
{
    QStringList out;
    // Reads names[0..count) directly, so these checks also cover pairs that are still waiting to
    // be sorted.
    for (int i = 0; i < h.count; ++i)
        out << str(h.names[i]);
    return out;
}

QByteArray utf16le(const QString &text)
{
    // Same layout as the settings files, always with the FF FE mark.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

TEST(MuHash, AddKeepsNamesSortedAndReplaces)
{
    TMuHash h(8);
    // add returns the new count: 1, 2, 3. Replacing "b" keeps it at 3, and the slot past the last
    // pair stays null.
    EXPECT_EQ(h.add(u"b", u"2"), 1);
    EXPECT_EQ(h.add(u"a", u"1"), 2);
    EXPECT_EQ(h.add(u"c", u"3"), 3);
    EXPECT_EQ(namesOf(h), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(h.add(u"b", u"two"), 3);
    EXPECT_EQ(str(h.get(u"b")), "two");
    EXPECT_EQ(str(h.values[1]), "two");
    EXPECT_EQ(h.names[3], nullptr);

    EXPECT_EQ(h.add(u"", u"x"), 0);
    EXPECT_EQ(h.add(QStringView(), u"x"), 0);
    // An empty or null name is refused with 0, but an empty value is stored; "empty" sorts after
    // a, b and c, at index 3.
    EXPECT_EQ(h.add(u"empty", u""), 4); // an empty value is stored
    EXPECT_EQ(h.getIndex(u"empty"), 3);
}

TEST(MuHash, OrdinalCaseSensitiveOrder)
{
    TMuHash h(4);
    for (const char16_t *n : {u"a", u"B", u"\u00e9", u"ab", u"A"})
        h.set(n, u"v");
    // The order compares UTF-16 units: 'A' 0x41 < 'B' 0x42 < 'a' 0x61 < "ab" < 'é' 0xE9. The order
    // is case-sensitive, so "b" is not found.
    EXPECT_EQ(namesOf(h), (QStringList{"A", "B", "a", "ab", "\u00e9"}));
    EXPECT_EQ(h.getIndex(u"b"), -1);
    EXPECT_EQ(h.getIndex(u"B"), 1);
}

TEST(MuHash, GetOfMissingNames)
{
    TMuHash empty(1);
    EXPECT_EQ(str(empty.get(u"")), "");
    TMuHash h(4);
    h.set(u"k", u"v");
    EXPECT_EQ(str(h.get(u"missing")), "");
    // A missing name gives "" by default and nullptr only when the second argument is true; an
    // empty name gives "" even then, and an index out of range gives "".
    EXPECT_EQ(h.get(u"missing", true), nullptr);
    EXPECT_EQ(str(h.get(u"", true)), "");
    EXPECT_EQ(str(h.getName(5)), "");
    EXPECT_EQ(str(h.getName(0)), "k");

    // A returned pointer survives other pairs being added.
    const char16_t *v = h.get(u"k");
    // 600 more pairs grow the capacity several times, but the value pointer of "k" must stay the
    // same.
    for (int i = 0; i < 600; ++i)
        h.set(QString::number(i), u"x");
    EXPECT_EQ(v, h.get(u"k"));
    EXPECT_EQ(str(v), "v");
}

TEST(MuHash, GrowsBy256Slots)
{
    TMuHash h(16);
    for (int i = 0; i < 16; ++i)
        h.add(i, i);
    EXPECT_EQ(h.getCapacity(), 16);
    // The 17th pair overflows 16 slots, and the capacity becomes 16 + 256 = 272; clear resets
    // count but keeps that capacity.
    h.add(16, 16);
    EXPECT_EQ(h.getCapacity(), 272);
    EXPECT_EQ(h.count, 17);
    EXPECT_EQ(h.getInt(16), 16);
    h.clear();
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.getCapacity(), 272);
}

TEST(MuHash, Numbers)
{
    TMuHash h(16);
    h.set(u"int", -42);
    h.SetLong(u"long", 9000000000LL);
    h.set(u"lead", u"  +17abc");
    h.set(u"text", u"abc");
    h.set(u"hex", u"$1F");
    h.set(u"huge", u"99999999999");
    h.add(7, u"seven");
    EXPECT_EQ(h.getInt(u"int"), -42);
    // getInt skips leading blanks and a sign and stops at letters: "  +17abc" gives 17, and
    // "99999999999" is clamped to INT_MAX.
    EXPECT_EQ(h.getInt(u"lead"), 17);
    EXPECT_EQ(h.getInt(u"text"), 0);
    EXPECT_EQ(h.getInt(u"missing"), 0);
    EXPECT_EQ(h.getInt(u"huge"), INT_MAX);
    EXPECT_EQ(h.getLong(u"long"), 9000000000LL);
    EXPECT_EQ(h.getLong(u"huge"), 99999999999LL);
    // getLong is stricter: trailing letters give 0, while "$" marks hex, so "$1F" gives 31.
    EXPECT_EQ(h.getLong(u"lead"), 0); // trailing letters: not a number
    EXPECT_EQ(h.getLong(u"hex"), 31);
    EXPECT_EQ(h.getLong(u"missing"), 0);
    EXPECT_EQ(str(h.get(7)), "seven");
    EXPECT_EQ(str(h.get(u"long")), "9000000000");
}

TEST(MuHash, TextFormRoundTrip)
{
    TMuHash h(4);
    h.set(u"b", u"2");
    h.set(u"a", u"1");
    EXPECT_EQ(h.toString('\n'), "a=1\nb=2\n");
    TMuBufUni buf(u"stale");
    // The buffer's old "stale" content is replaced, and each pair ends with the separator unit 3.
    EXPECT_TRUE(h.toString(buf, 3));
    EXPECT_EQ(buf.getData(), u"a=1\u0003b=2\u0003");

    TMuHash back(4);
    back.parse(h.toString('\n'), '\n', false);
    EXPECT_EQ(back.toString('\n'), h.toString('\n'));

    TMuHash none(1);
    EXPECT_EQ(none.toString('\n'), "");
}

TEST(MuHash, ParseSkipsBadRecords)
{
    const QString text = QStringLiteral("x = 1\u0003y=\u0003=z\u0003w\u0003q=a=b\u0003");
    TMuHash raw(4);
    raw.parse(text, 3, false);
    EXPECT_EQ(namesOf(raw), (QStringList{"q", "x"}));
    // Names lose their blanks either way, but the value keeps " 1" unless trimming is asked for.
    // "y=" with an empty value, "=z" with no name and "w" with no "=" are all dropped.
    EXPECT_EQ(str(raw.get(u"x")), " 1");
    EXPECT_EQ(str(raw.get(u"q")), "a=b"); // only the first "=" splits
    TMuHash trimmed(4);
    trimmed.parse(text, 3, true);
    EXPECT_EQ(str(trimmed.get(u"x")), "1");
    EXPECT_EQ(trimmed.parse(u"", 3, true), 0);
}

TEST(MuHash, RemoveAndRename)
{
    TMuHash h(4);
    for (const char16_t *n : {u"a", u"b", u"c", u"d"})
        h.set(n, n);
    h.remove(u"b");
    // Removing index 9, past the end, changes nothing; removing "b" shifts "d" down to index 2.
    h.remove(9);
    EXPECT_EQ(namesOf(h), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(str(h.get(u"c")), "c");
    EXPECT_EQ(h.getIndex(u"d"), 2);

    h.setName(u"a", u"z"); // moves to its sorted place
    EXPECT_EQ(namesOf(h), (QStringList{"c", "d", "z"}));
    EXPECT_EQ(str(h.get(u"z")), "a");
    // Renaming index 0 to a name already in use is refused.
    h.setName(0, u"d"); // another pair's name: refused
    EXPECT_EQ(namesOf(h), (QStringList{"c", "d", "z"}));
}

TEST(MuHash, AttachAndCopies)
{
    TMuHash h(4);
    EXPECT_EQ(h.attach(u"k", u"a"), 1);
    EXPECT_EQ(h.attach(u"k", u"b"), 1);
    // attach appends after a comma and returns 1, or returns 0 when the value is already in the
    // list.
    EXPECT_EQ(h.attach(u"k", u"a"), 0);
    EXPECT_EQ(str(h.get(u"k")), "a,b");

    TMuHash other(4);
    other.set(u"k", u"other");
    other.set(u"n", u"new");
    // addHash overwrites values under equal names and adds new names.
    h.addHash(&other);
    EXPECT_EQ(h.toString('\n'), "k=other\nn=new\n");
    TMuHash copy(1);
    copy.set(u"old", u"1");
    copy.assign(&h, true);
    EXPECT_EQ(copy.toString('\n'), h.toString('\n'));
    // HashComp gives -1 when no difference is found and also when an argument is null; it is
    // positive here because "zzz" sorts after "other".
    EXPECT_EQ(HashComp(&copy, &h), -1); // no difference found
    copy.set(u"k", u"zzz");
    EXPECT_GT(HashComp(&copy, &h), 0);
    EXPECT_EQ(HashComp(nullptr, &h), -1);
}

TEST(MuHash, FileRoundTripAndLeftOutPairs)
{
    const QString path = TestEnv::freshDir() + "/dict.txt";
    TMuHash h(4);
    h.set(u"name", u"\ud55c\uae00 value");
    h.set(u"@Vorn#hidden", u"x");
    h.set(u"blank", u"");
    ASSERT_EQ(h.SaveToFile(path), 1);
    // The file holds only "name": the "@Vorn#…" pair and the empty value of "blank" are left out.
    // Each line ends in CRLF after the FF FE mark.
    EXPECT_EQ(TestEnv::readBytes(path), utf16le(QStringLiteral("name=\ud55c\uae00 value\r\n")));

    TMuHash back(4);
    EXPECT_EQ(back.LoadFromFile(path), 1);
    EXPECT_EQ(back.toString('\n'), "name=\ud55c\uae00 value\n");
}

TEST(MuHash, LoadReadsHandWrittenFiles)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/ansi.txt",
                        AnsiCodePage::toAnsi(u" a = \ud55c \r\n\r\n\r\nno mask\nb=\n=c\nlast=x=y"));
    TMuHash h(4);
    EXPECT_EQ(h.LoadFromFile(dir + "/ansi.txt"), 1);
    // Names and values are trimmed and blank lines skipped. "no mask" and "=c" are dropped, "b="
    // is kept empty here, and "last=x=y" splits at its first "=".
    EXPECT_EQ(h.toString('|'), "a=\ud55c|b=|last=x=y|");

    TestEnv::writeBytes(dir + "/empty.txt", "");
    // An empty or missing file returns 0 and leaves the three loaded pairs in place.
    EXPECT_EQ(h.LoadFromFile(dir + "/empty.txt"), 0);
    EXPECT_EQ(h.LoadFromFile(dir + "/missing.txt"), 0);
    EXPECT_EQ(h.count, 3);
}

TEST(MuHash, FailedSaveReportsFailure)
{
    const QString dir = TestEnv::freshDir();
    TestEnv::writeBytes(dir + "/plain", "old");
    TMuHash h(4);
    h.set(u"a", u"1");
    EXPECT_EQ(h.SaveToFile(dir + "/plain/dict.txt"), 0); // its folder is a file
    // The target is a directory and the empty path names no file; both fail, and "plain" keeps its
    // bytes.
    EXPECT_EQ(h.SaveToFile(dir), 0);                     // a folder stands there
    EXPECT_EQ(h.SaveToFile(QString()), 0);
    EXPECT_EQ(TestEnv::readBytes(dir + "/plain"), "old");
}

TEST(MuHash, ScrambledForm)
{
    const QString plain = QStringLiteral("title=\ud55c\uae00 \u0001\nkey=value");
    const QString scrambled = buf_encode(plain);
    EXPECT_TRUE(scrambled.startsWith("mu_"));
    EXPECT_FALSE(scrambled.contains("title"));
    EXPECT_EQ(buf_decode(scrambled), plain);
    // Text without the "mu_" prefix decodes to itself, while a prefixed text that cannot be
    // decoded gives "".
    EXPECT_EQ(buf_decode(u"plain text"), "plain text");
    EXPECT_EQ(buf_decode(u"mu_12"), "");   // damaged
    EXPECT_EQ(buf_decode(u"mu_zzzz"), ""); // damaged

    TMuHash h(4);
    // parse unscrambles the text first and then reads its two pairs.
    EXPECT_EQ(h.parse(scrambled, '\n', true), 2);
    EXPECT_EQ(str(h.get(u"key")), "value");
    h.setEncode(u"secret", u"\ud55c\uae00");
    EXPECT_TRUE(str(h.get(u"secret")).startsWith("mu_"));
    EXPECT_EQ(str(h.getDecode(u"secret")), "\ud55c\uae00");

    const uint32_t builtIn = buf_getseed();
    // Another seed gives other output that still decodes; restoring the built-in seed reproduces
    // the first output, so encoding is deterministic for a seed.
    buf_setseed(12345);
    EXPECT_NE(buf_encode(plain), scrambled);
    EXPECT_EQ(buf_decode(buf_encode(plain)), plain);
    buf_setseed(builtIn);
    EXPECT_EQ(buf_encode(plain), scrambled);
}

TEST(MuHash, TimeToDate)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    EXPECT_EQ(MuTimeToDate("%Y", now), QString::number(parts.tm_year + 1900));
    // Thirty copies of "%Y" would give 120 units, but the result holds 100, so the formatted text
    // stops at 100 units.
    EXPECT_EQ(MuTimeToDate(QString(60, u'%').replace("%%", "%Y"), now).size(), 100);
}

} // namespace

namespace {

// Many pairs at once sort once; of equal names the last one read wins.
TEST(MuHash, ParseInFallingOrderKeepsTheLastOfEqualNames)
{
    TMuHash h(4);
    h.set(u"b", u"old");
    h.set(u"m", u"kept");
    // The returned 5 counts records read: "y" appears twice, and "b" replaces "old" while "m"
    // stays.
    EXPECT_EQ(h.parse(u"z=1\ny=2\nb=3\na=4\ny=5\n", '\n', true), 5);
    EXPECT_EQ(h.toString('\n'), "a=4\nb=3\nm=kept\ny=5\nz=1\n");
    EXPECT_EQ(h.count, 5);
    EXPECT_GE(h.getCapacity(), 5);
    EXPECT_EQ(str(h.names[4]), "z");
    EXPECT_EQ(str(h.values[4]), "1");

    TMuHash copy(1);
    copy.set(u"n", u"x");
    copy.addHash(&h);
    EXPECT_EQ(copy.toString('\n'), "a=4\nb=3\nm=kept\nn=x\ny=5\nz=1\n");
    // The empty name is skipped, "c" takes its last value 2, and "a" is overwritten with an empty
    // value.
    copy.addAll({{"c", "1"}, {"", "no name"}, {"c", "2"}, {"a", ""}});
    EXPECT_EQ(copy.toString('\n'), "a=\nb=3\nc=2\nm=kept\nn=x\ny=5\nz=1\n");
}

// Names alike in their first units, names that begin other names and units above
// U+7FFF sort unit by unit, whatever order they come in; of equal names the last wins.
TEST(MuHash, ManyPairsSortByEveryUnit)
{
    const QStringList sorted{"abcdefgh",  "abcdefgh\u0001", "abcdefghA",     "abcdefghZ",
                             "abcdefghz", "abcdefgi",       "abcdefg\uffff", "b",
                             "\u7fff",    "\u8000",         "\ud55c\ud55c"};
    QStringList shuffled = sorted + QStringList{"abcdefghZ", "b"};
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const QStringList &order : {sorted, shuffled}) {
        std::vector<TMuHash::Pair> pairs;
        for (qsizetype i = 0; i < order.size(); ++i)
            pairs.emplace_back(order[i], QString::number(i));
        TMuHash h;
        h.addAll(pairs);
        EXPECT_EQ(namesOf(h), sorted);
        // The value is the pair's position in `order`, so lastIndexOf names the value that must
        // win among the repeats.
        EXPECT_EQ(str(h.get(u"abcdefghZ")), QString::number(order.lastIndexOf("abcdefghZ")));
        EXPECT_EQ(str(h.get(u"b")), QString::number(order.lastIndexOf("b")));
    }
}

// A stray U+0000 is skipped; the pairs after it still count.
TEST(MuHash, NulUnitDoesNotEndTheText)
{
    TMuHash h;
    const QString text = QStringLiteral("a=1\n") + QChar(0) + QStringLiteral("b=2\nc=3\n");
    EXPECT_EQ(h.parse(text, '\n', true), 3);
    EXPECT_EQ(h.toString('\n'), "a=1\nb=2\nc=3\n");

    const QString path = TestEnv::freshDir() + "/dict.txt";
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("x=1\r\ny=2") + QChar(0) + QStringLiteral("\r\nz=3\r\n"))
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    TestEnv::writeBytes(path, bytes);
    TMuHash loaded;
    ASSERT_EQ(loaded.LoadFromFile(path), 1);
    EXPECT_EQ(loaded.toString('\n'), "x=1\ny=2\nz=3\n");
}

// Pairs added one at a time wait beside the sorted lists; every way of reading sees
// them at once and in their sorted place, whatever the order they came in.
TEST(MuHash, PairsAddedOneByOneReadAsIfSortedAtOnce)
{
    QStringList sorted;
    // Zero padding makes string order match numeric order, so `sorted` is the expected order of
    // all 500 names.
    for (int k = 0; k < 500; ++k)
        sorted << QStringLiteral("n%1").arg(k, 4, 10, QLatin1Char('0'));
    QStringList falling = sorted;
    std::reverse(falling.begin(), falling.end());
    QStringList shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (const QStringList &order : {falling, shuffled}) {
        TMuHash h(16);
        for (qsizetype i = 0; i < order.size(); ++i) {
            // Each add returns the new count, and get with true finds the pair at once, before any
            // sorting.
            EXPECT_EQ(h.add(order[i], order[i] + u'v'), i + 1);
            EXPECT_EQ(str(h.get(order[i], true)), order[i] + u'v');
            if (i % 100 == 50) { // a read by index in the middle of the filling
                // At i = 50, 150 and so on, the index must equal the number of earlier names that
                // sort lower, which is the pair's sorted place among those added so far.
                EXPECT_EQ(h.getIndex(order[i]),
                          std::count_if(order.begin(), order.begin() + i,
                                        [&](const QString &n) { return n < order[i]; }));
            }
        }
        EXPECT_EQ(h.getIndex(u"missing"), -1);
        // set and attach on existing names return the count unchanged at 500.
        EXPECT_EQ(h.set(order[7], u"again"), 500); // a replacement
        EXPECT_EQ(h.attach(order[8], u"more"), 500);
        // 500 pairs overflow 16 and then 272 slots, giving 16 + 256 + 256.
        EXPECT_EQ(h.getCapacity(), 16 + 2 * 256);
        EXPECT_EQ(namesOf(h), sorted);
        EXPECT_EQ(str(h.get(order[7])), "again");
        EXPECT_EQ(str(h.get(order[8])), order[8] + QStringLiteral("v,more"));
        h.set(u"n0250x", u"late");
        h.remove(u"n0000");
        // "n0250x" sorts right after "n0250", at index 251; removing "n0000" shifts it down to
        // 250, and the count stays at 500.
        EXPECT_EQ(str(h.names[250]), "n0250x");
        EXPECT_EQ(h.count, 500);
    }

    // Readers of several threads at once settle the waiting pairs once, safely.
    TMuHash shared;
    // Every one of these 500 names is added singly in shuffled order, so all are waiting when the
    // four threads start reading.
    for (const QString &name : shuffled)
        shared.add(name, name);
    std::vector<std::thread> readers;
    std::vector<QString> seen(4);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back(
            [&, t] { seen[size_t(t)] = str(t % 2 ? shared.names[499] : shared.get(u"n0499")); });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(seen, (std::vector<QString>{"n0499", "n0499", "n0499", "n0499"}));
}

} // namespace
