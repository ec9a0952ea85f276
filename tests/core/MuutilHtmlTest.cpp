/*
 * Checks getHtmlToText, which turns an HTML page into plain text, and getTextToRuby, which turns
 * bracket ruby notation in plain text into marks. By default both record ruby readings and image
 * references in shared tables under five-digit keys counted up per table. A ruby mark is unit 0x7F
 * and its key, written before the base text. An image mark is two line feeds, '}', the key and a
 * line feed, and an image that cannot be recorded gets a fixed placeholder text instead. The
 * fixture clears both shared tables around each test, so keys start at 00001.
 */
#include "core/MuutilHtml.h"

#include "core/MuHash.h"
#include "core/Mubufuni.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <ostream>

// Readable failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace MuUtils;

namespace {

// Casts QString's units to char16_t for the converters. The pointer is valid only while the
// QString lives unchanged, which holds here because every caller passes a string that outlives the
// call.
const char16_t *units(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

QString ruby(const QString &key)
{
    // The ruby mark written before a base: unit 0x7F followed by the five-digit key.
    return QChar(0x7F) + key;
}

QString imageMark(const QString &key)
{
    // The final trim removes the two leading line feeds when this mark opens the output, but the
    // closing line feed stays.
    return QStringLiteral("\n\n}") + key + QLatin1Char('\n');
}

// This placeholder ends in two line feeds, so cases where it ends the page compare with its
// trimmed form.
const QString Placeholder = QStringLiteral("(그림 생략)\n\n");

class MuutilHtmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MuLib_clearRubyData();
        MuLib_clearImgData();
    }
    // Clearing again after the test leaves the shared tables empty for whatever runs next.
    void TearDown() override { SetUp(); }

    static QString convert(const QString &page, bool rubyUse = true, bool imageUse = true)
    {
        TMuBufUni out;
        // Every call here passes an empty QString as the fourth argument and expects the
        // conversion to succeed.
        EXPECT_TRUE(getHtmlToText(&out, units(page), QString(), rubyUse, imageUse));
        return out.getData();
    }

    static QString rubyValue(const QString &key) { return QString::fromUtf16(MuLib_getRubyData()->get(key)); }
    static QString imageValue(const QString &key) { return QString::fromUtf16(MuLib_getImgData()->get(key)); }

    // Openers and closers pair by index. Lists of unequal length are refused.
    const QStringList opens{QStringLiteral("《"), QStringLiteral("(덧말:")};
    const QStringList closes{QStringLiteral("》"), QStringLiteral(")")};

    // The converted text, or "<unconverted>" when the converter declines.
    QString toRuby(const QString &text)
    {
        TMuBufUni out;
        // When the converter declines it returns false, and the output is then not used.
        if (!getTextToRuby(&out, units(text), &opens, &closes))
            return QStringLiteral("<unconverted>");
        return out.getData();
    }
};

struct Case {
    const char *name;
    QString page;
    QString text;
};

TEST_F(MuutilHtmlTest, TagRulesAndLineEnds)
{
    // Worked: in '<p>a</p>\n<p>b</p>', </p> and <p> give one line feed each, and the page line end
    // between them adds no blank. Each <li> left open goes one level of two spaces deeper, so a
    // second open item gets four spaces and a closed second item two, while the first item's
    // indent falls to the final trim. Once a '<' has no '>' anywhere after it, the rest of the
    // page is copied as text.
    const Case cases[] = {
        {"paragraphs", "<p>a</p>\n<p>b</p>", "a\n\nb"},
        {"a page line end reads as a blank", "a\nb", "a b"},
        {"lines are trimmed", "  a  \r\n\t b \r c", "a b c"},
        {"upper-case p", "a<P>b", "a\nb"},
        {"br with slash", "a<BR/>b", "a\nb"},
        {"p with attributes breaks nothing", "a<p class=x>b", "ab"},
        {"closing p breaks", "a</p>b", "a\nb"},
        {"heading, row, cell, div ends", "a</H1>b<tr>c</td>d</div>e", "a\nb\nc\nd\ne"},
        {"title dropped", "<title>T</title>x", "x"},
        {"title never closed keeps its text", "<title>T", "T"},
        {"head dropped", "<HEAD><meta charset=utf-8><title>T</title></head>body", "body"},
        {"style and script dropped", "a<style>p{}</style>b<Script>x<y</SCRIPT>c", "abc"},
        {"link and meta skipped", "a<link rel=x>b<meta x>c", "abc"},
        {"comment dropped", "a<!-- <p>x</p> -->b", "ab"},
        {"comment never closed drops its tag", "a<!-- x>b", "ab"},
        {"nested asides dropped", "<aside><aside>a</aside>b</aside>c", "c"},
        {"aside never closed drops its tag only", "a<aside class=n>b", "ab"},
        {"inner aside closed, outer not", "<aside>x<aside>y</aside>z", "xz"},
        {"list items indent by depth", "<ul><li>a<li>b</ul>", "a\n    b"},
        {"closed list items", "<ul><li>a</li><li>b</li></ul>", "a\n  b"},
        {"other tags dropped", "<div><span class=x>a</span></div>", "a"},
        {"unknown tag with a loose less-than", "a < b > c", "a  c"},
        {"no closing bracket anywhere", "a < b", "a < b"},
        {"markup off for the rest", "x<b>y < z <w", "xy < z <w"},
        {"result trimmed", "<p>\xe3\x80\x80 a \t</p><br>", "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;
}

// Pages wrap their source lines anywhere inside a paragraph.
TEST_F(MuutilHtmlTest, LineEndsInsideParagraphs)
{
    // A page line end becomes one blank, except between two Han or kana units, where it vanishes,
    // even outside the BMP. Hangul and Latin neighbours keep the blank, and none is added after an
    // existing blank, a block end or a list item.
    const Case cases[] = {
        {"English words", "<p>Software in the Public\nInterest</p>", "Software in the Public Interest"},
        {"CR LF", "<p>How do I\r\n  migrate?</p>", "How do I migrate?"},
        {"Korean words", "<p>아주\n오래되었습니다</p>", "아주 오래되었습니다"},
        {"Japanese sentences", "<p>吾輩は猫で\nある。\n名前は\nまだ無い。</p>",
         "吾輩は猫である。名前はまだ無い。"},
        {"katakana and Han", "<p>カタ\nカナ漢\n字</p>", "カタカナ漢字"},
        {"kana then Latin", "テスト\nabc", "テスト abc"},
        {"Hangul then Han", "한\n漢", "한 漢"},
        {"Han outside the BMP", QStringLiteral("\U0002000B\n\U0002000B"),
         QStringLiteral("\U0002000B\U0002000B")},
        {"several line ends, one blank", "a\n\n\nb", "a b"},
        {"inline tags between the lines", "<b>bold</b>\n<i>italic</i>", "bold italic"},
        {"blank already there", "a&nbsp;\nb", "a b"},
        {"entity after the line end", "a\n&amp; b", "a & b"},
        {"block ends add no blank", "<p>a</p>\n<p>b</p>\n<br>c", "a\n\nb\n\nc"},
        {"list items add no blank", "<ul>\n<li>a\n<li>b\n</ul>", "a\n    b"},
        {"placeholder joined like text", "a\n<img alt=x>", "a " + Placeholder.trimmed()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;

    // The tables are not cleared between these calls, so keys go on 00001, 00002, 00003. A line
    // end before a ruby element follows the same rule, judged on its base: a blank after 'word',
    // none after a Han unit.
    EXPECT_EQ(convert("word\n<ruby>漢<rt>か\nん</rt></ruby>"), "word " + ruby("00001") + "漢");
    EXPECT_EQ(rubyValue("00001"), "かん");
    EXPECT_EQ(convert("猫\n<ruby>漢<rt>かん</rt></ruby>"), "猫" + ruby("00002") + "漢");
    EXPECT_EQ(convert("<ruby>sub\nway<rt>ちかてつ</rt></ruby>"), ruby("00003") + "sub way");
}

TEST_F(MuutilHtmlTest, DefinitionListsBreakLines)
{
    // Each <dt> starts a line and each <dd> a line two spaces deeper. Inside a list item the whole
    // list moves one level in, and text before the list is set off by a blank line. Only the exact
    // names dl, dt and dd break lines.
    const Case cases[] = {
        {"terms and definitions", "<dl><dt>Term<dd>Meaning<dt>Other<dd>More</dl>after",
         "Term\n  Meaning\nOther\n  More\nafter"},
        {"closed entries across lines", "<DL>\n<DT>A</DT>\n<DD class=x>a\nb</DD>\n</DL>", "A\n  a b"},
        {"inside a list item", "<ul><li>x<dl><dt>T<dd>D</dl></ul>", "x\n\n  T\n    D"},
        {"text before the list", "Intro<dl><dt>T</dl>", "Intro\n\nT"},
        {"other d tags break nothing", "a<dfn>b</dfn><del>c</del><dlx>d<ddd>e", "abcde"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;
}

TEST_F(MuutilHtmlTest, Entities)
{
    // Only names in the converter's table are replaced, and others, numeric references included,
    // stay as written. Some lower-case Greek names give Latin letters and others Greek ones, and
    // names are case-sensitive. A result is never scanned again. A ';' after spaces, or a line end
    // inside the name, leaves the text as it is, and entities are still decoded after markup is
    // turned off.
    const Case cases[] = {
        {"table rows, others as written", "&alpha;&Alpha;&mdash;&#65;",
         QStringLiteral("a\u0391&mdash;&#65;")},
        {"own replacements", "&beta;&gamma;&delta;&pi;&copy;&nbsp;x", QStringLiteral("bgdp\u24d2 x")},
        {"standard replacements", "&lt;&gt;&amp;&quot;&hellip;&there4;&OElig;&rArr;",
         QStringLiteral("<>&\"\u2026\u2234\u0152\u21d2")},
        {"replaced text is not parsed again", "&lt;p&gt;&amp;lt;", "<p>&lt;"},
        {"case-sensitive names", "&AMP;&Amp;", "&AMP;&Amp;"},
        {"longest names", "&omicron;&upsilon;&epsilon;", QStringLiteral("\u03bf\u03c5\u03b5")},
        {"semicolon too far", "&amp         ;", "&amp         ;"},
        {"no semicolon", "a&amp b", "a&amp b"},
        {"bare ampersands", "&&amp;&;&", "&&&;&"},
        {"entity split by a line end", "&am\np;", "&am p;"},
        {"entities after markup turned off", "<a &lt;", "<a <"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;
}

TEST_F(MuutilHtmlTest, RubyElementsBecomeMarks)
{
    // The base follows the mark in the text, and the reading goes into the shared ruby table under
    // the key.
    EXPECT_EQ(convert("<ruby>漢<rt>かん</rt></ruby>"), ruby("00001") + "漢");
    EXPECT_EQ(rubyValue("00001"), "かん");
    EXPECT_TRUE(MuLib_isRubyText());

    // Worked: the <rp> text before <rt> stays after the base, giving 字(, while the <rp> text after
    // </rt> is added to the reading, giving じ).
    EXPECT_EQ(convert("<RUBY>字<rp>(</rp><RT>じ</RT><rp>)</rp></RUBY>x"), ruby("00002") + "字(x");
    EXPECT_EQ(rubyValue("00002"), "じ)");

    // Line ends inside the element vanish like everywhere else on the page.
    EXPECT_EQ(convert("<ruby>漢\n字<rt>かん\nじ</rt></ruby>"), ruby("00003") + "漢字");
    EXPECT_EQ(rubyValue("00003"), "かんじ");
    EXPECT_EQ(MuLib_getRubyData()->count, 3);
}

TEST_F(MuutilHtmlTest, RubyElementsWithoutMarks)
{
    // A ruby element with no reading or an empty base disappears whole, and a blank reading keeps
    // the base without a mark. An element that is never closed keeps both texts and drops its
    // tags.
    const Case cases[] = {
        {"no reading", "a<ruby>漢</ruby>b", "ab"},
        {"empty base", "a<ruby><rt>かん</rt></ruby>b", "ab"},
        {"empty reading keeps the base", "<ruby>漢<rt> </rt></ruby>", "漢"},
        {"never closed", "<ruby>漢<rt>かん", "漢かん"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;
    // With rubyUse off, base and reading are written one after the other and nothing is recorded.
    EXPECT_EQ(convert("<ruby>漢<rt>かん</rt></ruby>", false), "漢かん");
    EXPECT_FALSE(MuLib_isRubyText());
    EXPECT_EQ(MuLib_getRubyData()->count, 0);
}

TEST_F(MuutilHtmlTest, PicturesBecomeImageMarks)
{
    // The leading ../ is removed from the reference before it is stored.
    EXPECT_EQ(convert("x<img src='../img/a.jpg'/>y"), "x" + imageMark("00001") + "y");
    EXPECT_EQ(imageValue("00001"), "img/a.jpg");
    EXPECT_TRUE(MuLib_isImgText());

    // With imageUse off, an <image xlink:href> tag still gets a mark and a table entry. mid(2)
    // drops the two line feeds that the final trim removes from a mark opening the output.
    EXPECT_EQ(convert("<image xlink:href='b.png' />z", true, false), imageMark("00002").mid(2) + "z");
    EXPECT_EQ(imageValue("00002"), "b.png");

    // Every ../ is removed, even after x/, while ./ stays. An unquoted reference ends at a blank
    // or at />, and the tag may span lines or use a tab after its name.
    const struct {
        const char *name;
        QString tag;
        QString reference;
    } references[] = {
        {"double quotes", R"(<img alt="x" SRC="p/a b.png">)", "p/a b.png"},
        {"unquoted before a space", "<img src= c.gif alt=x>", "c.gif"},
        {"unquoted before the tag end", "<img src=d.gif/>", "d.gif"},
        {"every ../ removed", "<img src=\"../../x/../e.png\">", "x/e.png"},
        {"inner ./ kept", "<img src=\"./f.png\">", "./f.png"},
        {"tag across lines", "<img\n  src=\"g.png\"\n  alt=\"\"/>", "g.png"},
        {"tab after the name", "<img\tsrc='h.png'>", "h.png"},
    };
    // Two keys are used already, so numbering goes on at 3, which arg pads to five digits: 3
    // becomes 00003.
    int key = 2;
    for (const auto &r : references) {
        const QString k = QStringLiteral("%1").arg(++key, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(convert("a" + r.tag + "b"), "a" + imageMark(k) + "b") << r.name;
        EXPECT_EQ(imageValue(k), r.reference) << r.name;
    }
}

TEST_F(MuutilHtmlTest, PicturesWithoutMarks)
{
    // A reference ended only by '>', an unclosed quote and an empty reference each get the
    // placeholder instead of a mark. An img with no attributes is dropped like any unknown tag.
    const Case cases[] = {
        {"unquoted without space or />", "<img src=a.jpg>", Placeholder.trimmed()},
        {"no source", "a<img alt=x>b", "a" + Placeholder + "b"},
        {"unclosed quote", "a<img src=\"p.png>b", "a" + Placeholder + "b"},
        {"empty reference", "a<img src=''>b", "a" + Placeholder + "b"},
        {"only quotes", "a<img src=\"'\">b", "a" + Placeholder + "b"},
        {"img without attributes is just a tag", "a<img>b", "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.page), c.text) << c.name;
    // With imageUse off even a good reference gets the placeholder, and neither an entry nor the
    // flag is set.
    EXPECT_EQ(convert("x<img src='../img/a.jpg'/>y", true, false), "x" + Placeholder + "y");
    EXPECT_FALSE(MuLib_isImgText());
    EXPECT_EQ(MuLib_getImgData()->count, 0);
}

TEST_F(MuutilHtmlTest, ClosingImageMarkKeepsItsLineFeed)
{
    // The final trim removes the blanks after the mark but keeps its closing line feed, and the
    // opening line feeds go when nothing comes before the mark.
    EXPECT_EQ(convert("<p><img src=\"a.png\"/></p>\n"), "}00001\n");
    EXPECT_EQ(convert("t<img src=\"b.png\"/> &nbsp;"), "t\n\n}00002\n");
}

TEST_F(MuutilHtmlTest, KeysCountOnUntilCleared)
{
    // The first call uses key 00001 in both tables, so the second goes on at 00002 in each.
    convert("<ruby>一<rt>いち</rt></ruby><img src='a.png'/>");
    EXPECT_EQ(convert("<ruby>二<rt>に</rt></ruby><img src='b.png'/>"),
              ruby("00002") + "二" + imageMark("00002"));
    // Clearing the ruby table resets only its count, keys and flag; the image flag stays set.
    MuLib_clearRubyData();
    EXPECT_FALSE(MuLib_isRubyText());
    EXPECT_EQ(MuLib_getRubyData()->count, 0);
    EXPECT_TRUE(MuLib_isImgText());
    EXPECT_EQ(convert("<ruby>三<rt>さん</rt></ruby>"), ruby("00001") + "三");
    MuLib_clearImgData();
    EXPECT_EQ(MuLib_getImgData()->count, 0);
    EXPECT_FALSE(MuLib_isImgText());
    // The set functions change the flags directly, whatever the tables hold.
    MuLib_setImgText(true);
    EXPECT_TRUE(MuLib_isImgText());
    MuLib_setRubyText(false);
    EXPECT_FALSE(MuLib_isRubyText());
}

TEST_F(MuutilHtmlTest, NullArguments)
{
    TMuBufUni out(u"keep");
    // A null output or page returns false and leaves the output as it was; an empty page succeeds
    // and empties the output.
    EXPECT_FALSE(getHtmlToText(nullptr, u"x", QString(), true, true));
    EXPECT_FALSE(getHtmlToText(&out, nullptr, QString(), true, true));
    EXPECT_EQ(out.getData(), "keep");
    EXPECT_TRUE(getHtmlToText(&out, u"", QString(), true, true));
    EXPECT_EQ(out.size(), 0);
}

TEST_F(MuutilHtmlTest, HostilePagesEndSoundly)
{
    const int n = 200000;
    // Unclosed elements by the thousand, each of which searches for its end.
    for (const char *tag : {"<ruby>", "<title>", "<script>", "<!--x>", "<aside>", "<head>"}) {
        QString page;
        // Each of the n / 8 = 25,000 unclosed tags is followed by an 'a' that must survive.
        for (int i = 0; i < n / 8; ++i)
            page += tag + QStringLiteral("a");
        EXPECT_EQ(convert(page).count('a'), n / 8) << tag;
    }
    // Deep nesting.
    EXPECT_EQ(
        convert(QStringLiteral("<aside>").repeated(n) + "x" + QStringLiteral("</aside>").repeated(n) + "y"),
        "y");
    // The 50,000 dd entries must stay under 400,000 units, fewer than eight per entry on average,
    // so indentation cannot grow with every nested list. The 50,000 list items likewise stay under
    // forty units each.
    const QString terms = convert(QStringLiteral("<dl><dd>a").repeated(n / 4));
    EXPECT_EQ(terms.count('a'), n / 4);
    EXPECT_LT(terms.size(), n * 2);
    EXPECT_EQ(convert(QStringLiteral("a\n").repeated(n)), QStringLiteral("a ").repeated(n).trimmed());
    const QString items = convert(QStringLiteral("<li>a").repeated(n / 4));
    EXPECT_EQ(items.count('a'), n / 4);
    EXPECT_LT(items.size(), n * 10);
    // A huge attribute and a huge tag that never closes.
    const QString longName = QString(n, QLatin1Char('n'));
    // A 200,000-unit reference is stored whole, and an img tag that never closes is copied as
    // text.
    EXPECT_EQ(convert("<img src=\"" + longName + "\">"), "}00001\n");
    EXPECT_EQ(imageValue("00001"), longName);
    EXPECT_EQ(convert("a<img src=\"" + longName), "a<img src=\"" + longName);
    // The page ends at its first NUL.
    EXPECT_EQ(convert(QStringLiteral("a<p>b") + QChar(0) + "<p>c"), "a\nb");
}

TEST_F(MuutilHtmlTest, RubyNotation)
{
    // The Han run before the opener is the base. The mark goes before it, the reading goes into
    // the table, and the output gets a final line feed.
    EXPECT_EQ(toRuby("漢字《かんじ》"), ruby("00001") + "漢字\n");
    EXPECT_EQ(rubyValue("00001"), "かんじ");
    EXPECT_TRUE(MuLib_isRubyText());

    EXPECT_EQ(toRuby("は日本(덧말:にほん)だ"), "は" + ruby("00002") + "日本だ\n");
    EXPECT_EQ(rubyValue("00002"), "にほん");
    // At most five Han units before the opener form the base.
    EXPECT_EQ(toRuby("一二三四五六《ろく》"), "一" + ruby("00003") + "二三四五六\n");
    // Two notations in a row; the second base cannot reach back into the first mark.
    EXPECT_EQ(toRuby("漢《かん》字《じ》"), ruby("00004") + "漢" + ruby("00005") + "字\n");
    // An empty reading still makes a mark.
    EXPECT_EQ(toRuby("漢《》"), ruby("00006") + "漢\n");
    EXPECT_EQ(rubyValue("00006"), "");
}

TEST_F(MuutilHtmlTest, RubyNotationLeftAsText)
{
    // The reading must be kana of at most nine units: nine convert and ten do not. Without Han
    // before the opener, or without a closer, the text stays as it is, and even empty text gets
    // the final line feed.
    const Case cases[] = {
        {"no Han before the opener", "abc《かんじ》", "abc《かんじ》\n"},
        {"a unit that is not kana", "漢《カナ123》", "漢《カナ123》\n"},
        {"reading longer than nine kana", "漢《かかかかかかかかかか》", "漢《かかかかかかかかかか》\n"},
        {"no closer", "漢《かん", "漢《かん\n"},
        {"empty text", "", "\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toRuby(c.page), c.text) << c.name;
    EXPECT_EQ(toRuby("漢《かかかかかかかかか》"), ruby("00001") + "漢\n");
}

TEST_F(MuutilHtmlTest, RubyNotationRefusals)
{
    TMuBufUni out(u"old");
    const QStringList one{QStringLiteral("《")};
    const QStringList none;
    // A null text returns false and empties the output. Null lists, empty lists and lists of
    // unequal length return false.
    EXPECT_FALSE(getTextToRuby(nullptr, u"x", &opens, &closes));
    EXPECT_FALSE(getTextToRuby(&out, nullptr, &opens, &closes));
    EXPECT_EQ(out.size(), 0);
    EXPECT_FALSE(getTextToRuby(&out, u"x", nullptr, &closes));
    EXPECT_FALSE(getTextToRuby(&out, u"x", &opens, nullptr));
    EXPECT_FALSE(getTextToRuby(&out, u"x", &none, &none));
    EXPECT_FALSE(getTextToRuby(&out, u"x", &one, &closes));
    // Empty markers would match everywhere: they never match.
    const QStringList empty{QString()};
    // With empty markers the call succeeds and copies the text unchanged.
    EXPECT_TRUE(getTextToRuby(&out, u"漢《か》", &empty, &empty));
    EXPECT_EQ(out.getData(), "漢《か》\n");
}

TEST_F(MuutilHtmlTest, RubyNotationLateInLongText)
{
    QString text(200000, QLatin1Char('x'));
    text.replace(150000, 5, QStringLiteral("漢《かん》"));
    // The text is declined while the ruby flag is off, and the same text converts once the short
    // conversion below has set it. Size: the five units of the notation become a six-unit mark
    // plus the one-unit base, and a line feed is added, so 200000 - 5 + 7 + 1.
    EXPECT_EQ(toRuby(text), "<unconverted>");
    EXPECT_FALSE(MuLib_isRubyText());

    EXPECT_EQ(toRuby("字《じ》"), ruby("00001") + "字\n");
    const QString converted = toRuby(text);
    EXPECT_EQ(converted.size(), 200000 - 5 + 7 + 1);
    EXPECT_EQ(converted.mid(150000, 7), ruby("00002") + "漢");
}

TEST_F(MuutilHtmlTest, KeysStopAtFiveDigits)
{
    const QString text = QStringLiteral("漢《か》").repeated(100000);
    const QString converted = toRuby(text);
    // Keys end at 99999. The 100,000th notation stays as text, and a later ruby element, with no
    // key left, keeps only its base.
    EXPECT_EQ(MuLib_getRubyData()->count, 99999);
    EXPECT_TRUE(converted.startsWith(ruby("00001") + "漢" + ruby("00002")));
    EXPECT_TRUE(converted.endsWith(ruby("99999") + "漢漢《か》\n"));
    EXPECT_EQ(convert("<ruby>字<rt>じ</rt></ruby>"), "字");
}

// A conversion with tables of its own writes its marks there, from key 00001, and
// leaves the program's tables as they were; a stop asked before or during it ends it.
TEST_F(MuutilHtmlTest, OwnTablesAndStops)
{
    convert(QStringLiteral("<ruby>漢<rt>かん</rt></ruby>"));
    ASSERT_TRUE(MuLib_isRubyText());
    const int shared = MuLib_getRubyData()->count;

    // Marks made with the caller's own tables start at 00001 and leave the shared count and image
    // flag alone. A second call with the same TMuHtmlMarks goes on from its keys.
    TMuHtmlMarks marks;
    TMuBufUni out;
    ASSERT_TRUE(getHtmlToText(&out, units(QStringLiteral("<ruby>字<rt>じ</rt></ruby><img src=\"a.png\">")),
                              true, true, marks, nullptr));
    EXPECT_TRUE(out.getData().startsWith(ruby(QStringLiteral("00001")) + QStringLiteral("字")));
    EXPECT_EQ(QString::fromUtf16(marks.ruby.data()->get(QStringLiteral("00001"))), QStringLiteral("じ"));
    EXPECT_TRUE(marks.image.present);
    EXPECT_EQ(MuLib_getRubyData()->count, shared);
    EXPECT_FALSE(MuLib_isImgText());

    ASSERT_TRUE(
        getTextToRuby(&out, units(QStringLiteral("漢字《かんじ》")), &opens, &closes, marks, nullptr));
    EXPECT_TRUE(out.getData().startsWith(ruby(QStringLiteral("00002")))) << "keys go on in the same tables";

    // A copy of the program's tables goes on from their keys.
    TMuHtmlMarks copy;
    // The copy carries the shared ruby table, with the counter at its last key, 1.
    MuLib_copyMarks(copy);
    EXPECT_EQ(copy.ruby.counter, 1);
    EXPECT_EQ(copy.ruby.data()->count, shared);

    // A stop set before the call ends it with false; once the stop is cleared, the same page
    // converts.
    std::atomic<bool> stop{true};
    QString page;
    for (int i = 0; i < 20000; ++i)
        page += QStringLiteral("<p>paragraph %1 of a long page</p>\n").arg(i);
    EXPECT_FALSE(getHtmlToText(&out, units(page), true, true, marks, &stop));
    QString notation;
    for (int i = 0; i < 20000; ++i)
        notation += QStringLiteral("漢字《かんじ》 and some text around it, line %1\n").arg(i);
    EXPECT_FALSE(getTextToRuby(&out, units(notation), &opens, &closes, marks, &stop));
    stop = false;
    EXPECT_TRUE(getHtmlToText(&out, units(page), true, true, marks, &stop));
}

TEST(MuutilHtmlClasses, HanjaAndKana)
{
    // Each range is checked at its ends and one unit past them. Compatibility ideographs at
    // 0xF900, Hangul and Latin are not Hanja.
    for (char16_t c : {0x2E80, 0x2EF3, 0x2F00, 0x2FD5, 0x3038, 0x303A, 0x3400, 0x4E00, 0x9FA5})
        EXPECT_TRUE(isHanja_Uni(c)) << int(c);
    for (char16_t c : {0x2E7F, 0x2EF4, 0x2FD6, 0x3037, 0x303B, 0x33FF, 0x9FA6, 0xF900, 0xAC00, 0x41})
        EXPECT_FALSE(isHanja_Uni(c)) << int(c);
    // Kana here is hiragana from 0x3041 to 0x3093 and katakana from 0x30A2 to 0x30F6 at the
    // checked ends. The long-vowel mark, half-width katakana and Han are not kana.
    for (char16_t c : {0x3041, 0x3093, 0x30A2, 0x30F6})
        EXPECT_TRUE(isJapan_Uni(c)) << int(c);
    for (char16_t c : {0x3040, 0x30F7, 0x30FC, 0xFF76, 0x4E00})
        EXPECT_FALSE(isJapan_Uni(c)) << int(c);
}

} // namespace
