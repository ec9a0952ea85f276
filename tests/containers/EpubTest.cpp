/*
 * Tests the EPUB reading of the node tree. getTocTitle and TNode::parseItem are checked directly
 * on short strings. The EpubReader fixture then writes books built by EpubFixtures into fresh
 * folders and opens them through TNodeMan::set, as the view does, and checks the chapter nodes'
 * member names and contents titles. Titles carry a "_$_" prefix and a level digit. A chapter is
 * opened again by passing the book path, a tab and the member name, after which getTempFile gives
 * its converted UTF-16 file. Some tests change shared state (the image data of MuUtils and
 * TNodeMan::setPermImage) and set it back at their end.
 */
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/MuutilHtml.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace EpubFixtures;

// getTocTitle takes a buffer pointer, so the markup is wrapped in a TMuBufUni first.
QString title(const QString &markup)
{
    TMuBufUni buf(markup);
    return getTocTitle(&buf);
}

TEST(TocTitle, MarkupBecomesALevelAndPlainText)
{
    // The cases show the levels: h1 gives 0, h2 gives 1, and h3 and deeper all give 2. Text that
    // already has a prefix is kept as it is, plain text gets level 0, entities are decoded, and
    // whitespace or empty input gives an empty string with no prefix.
    const struct {
        const char *markup;
        const char *expected;
    } cases[] = {
        {"_$_1Already done", "_$_1Already done"},
        {"<h1>Title</h1>", "_$_0Title"},
        {"<h2>Part one</h2>", "_$_1Part one"},
        {"<h3 class=x>A <b>b</b></h3>", "_$_2A b"},
        {"<H2>Upper</H2>", "_$_1Upper"},
        {"<h6>Deep</h6>", "_$_2Deep"},
        {"  <text>  Label </text>\n", "_$_0Label"},
        {"<a href=\"x\">Tom &amp; Jerry &#xAC00;</a>", "_$_0Tom & Jerry \xEA\xB0\x80"},
        {"_$$$_c01.xhtml", "_$_0_$$$_c01.xhtml"},
        {"<a href=\"x\">  </a>", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(title(QString::fromUtf8(c.markup)), QString::fromUtf8(c.expected)) << c.markup;
    // A null buffer gives a null QString and not a crash.
    EXPECT_EQ(getTocTitle(nullptr), QString());
}

QString pairs(const QString &tag)
{
    TMuBufUni buf(tag);
    TMuHash out;
    // The stale pair shows that parseItem empties the hash before filling it, since no expected
    // result contains it.
    out.add(QStringLiteral("stale"), QStringLiteral("1"));
    if (!TNode::parseItem(&buf, &out))
        return QStringLiteral("<none>");
    // The pairs come out sorted by key, each followed by '|': the tag order id, href, media-type
    // gives href|id|media-type|.
    return out.toString(u'|');
}

TEST(ParseItem, AttributesInEveryQuotingAndSpacing)
{
    const struct {
        const char *tag;
        const char *expected;
    } cases[] = {
        {"<item id=\"c1\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
         "href=a.xhtml|id=c1|media-type=application/xhtml+xml|"},
        {"<item id='c1' href='a b.xhtml'/>", "href=a b.xhtml|id=c1|"},
        {"<itemref\n\tidref = \"c1\"\n\tlinear=\"no\">", "idref=c1|linear=no|"},
        {"<itemref idref=\"c1\">", "idref=c1|"},
        {"<img src=pic.png alt=x/>", "alt=x|src=pic.png|"},
        {"< src=\"a.png\">", "src=a.png|"},
        {"<a title=\"1 &gt; 0 &amp; more\" href=\"c.xhtml#p\">", "href=c.xhtml#p|title=1 > 0 & more|"},
        {"<item id=\"first\" id=\"second\"/>", "id=first|"},
        {"text before <rootfile full-path=\"OEBPS/content.opf\"/> after", "full-path=OEBPS/content.opf|"},
        {"<item/>", "<none>"},
        {"no tag at all", "<none>"},
        {"<item id=\"unterminated/>", "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pairs(QString::fromUtf8(c.tag)), QString::fromUtf8(c.expected)) << c.tag;

    TMuHash out;
    // Either pointer being null makes parseItem return false.
    EXPECT_FALSE(TNode::parseItem(nullptr, &out));
    TMuBufUni buf(QStringLiteral("<a href=\"x\">"));
    EXPECT_FALSE(TNode::parseItem(&buf, nullptr));
}

class EpubReader : public ::testing::Test {
protected:
    // Lists the book through the tree, as the view opens it.
    TNode *open(const QByteArray &bytes, const QString &name = QStringLiteral("book.epub"))
    {
        // Each open uses a fresh folder, so files from an earlier book cannot be mistaken for this
        // one's. path keeps the book for later chapter opens.
        path = TestEnv::freshDir(QStringLiteral("epub")) + u'/' + name;
        TestEnv::writeBytes(path, bytes);
        // EXPECT and not ASSERT, so a failed open still returns the root and the broken-book test
        // can check it.
        EXPECT_TRUE(tree.set(nullptr, path, -1));
        return tree.getRoot();
    }

    static QStringList names(TNode *book)
    {
        QStringList out;
        // hasChild is tested first because a book that failed to list has no child list to read.
        for (int i = 0; book->hasChild() && i < book->getChild()->count(); ++i)
            out << book->getChild()->at(i)->getName();
        return out;
    }

    static QStringList titles(TNode *book)
    {
        QStringList out;
        for (int i = 0; book->hasChild() && i < book->getChild()->count(); ++i)
            out << book->getChild()->at(i)->getNameToc();
        return out;
    }

    QString path;
    TNodeMan tree;
};

// The chapters in spine order, as every three-chapter book here lists them.
const QStringList kChapters{QStringLiteral("OEBPS/text/c1.xhtml"), QStringLiteral("OEBPS/text/c2.xhtml"),
                            QStringLiteral("OEBPS/text/c3.xhtml")};

TEST_F(EpubReader, Epub2TitlesComeFromTheNcx)
{
    TNode *book = open(epub2Bytes());
    EXPECT_EQ(names(book), kChapters);
    EXPECT_EQ(titles(book), (QStringList{QStringLiteral("_$_0One"), QStringLiteral("_$_0Two"),
                                         QStringLiteral("_$_0Three")}));
    // the address of a single book stands for its first chapter
    EXPECT_EQ(tree.getNodeLast(), book->getChild()->at(0));
    // The book-level getters must agree with the nodes: the first title, the list of titles and
    // the list of member names.
    EXPECT_EQ(tree.getEpubTitle(nullptr), QStringLiteral("_$_0One"));
    EXPECT_EQ(*tree.getTocList(nullptr), titles(book));
    EXPECT_EQ(*tree.getFileList(nullptr), kChapters);
}

TEST_F(EpubReader, Epub3TitlesComeFromTheNavDocument)
{
    TNode *book = open(epub3Bytes());
    EXPECT_EQ(names(book), kChapters);
    EXPECT_EQ(titles(book), (QStringList{QStringLiteral("_$_0First"), QStringLiteral("_$_0Second"),
                                         QStringLiteral("_$_0Third")}));
}

// contentsItem is added to the manifest and extra files after the three chapters. The default
// spine is c1, c2, c3, and a test can pass other itemrefs.
QByteArray threeChapterBook(const QByteArray &contentsItem, const QByteArray &spineAttributes,
                            const std::vector<File> &extra,
                            const QByteArray &itemrefs = "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>"
                                                         "<itemref idref=\"c3\"/>")
{
    std::vector<File> files{{QStringLiteral("OEBPS/text/c1.xhtml"), page("<p>one</p>")},
                            {QStringLiteral("OEBPS/text/c2.xhtml"), page("<p>two</p>")},
                            {QStringLiteral("OEBPS/text/c3.xhtml"), page("<p>three</p>")}};
    files.insert(files.end(), extra.begin(), extra.end());
    return bookBytes("OEBPS/content.opf",
                     package("<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                             "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                             "<item id=\"c3\" href=\"text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>" +
                                 contentsItem,
                             spineAttributes, itemrefs),
                     files);
}

TEST_F(EpubReader, NestedNcxEntriesEachKeepTheirOwnTitle)
{
    // The NCX nests two entries inside "Part", yet each of the three chapters gets its own label,
    // so nesting is flattened in document order.
    const QByteArray nested =
        navPoint("Part", "text/c1.xhtml",
                 navPoint("Child two", "text/c2.xhtml") + navPoint("Child three", "text/c3.xhtml"));
    TNode *book =
        open(threeChapterBook("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
                              " toc=\"ncx\"", {{QStringLiteral("OEBPS/toc.ncx"), ncx(nested)}}));
    EXPECT_EQ(titles(book), (QStringList{QStringLiteral("_$_0Part"), QStringLiteral("_$_0Child two"),
                                         QStringLiteral("_$_0Child three")}));
}

TEST_F(EpubReader, BadNcxEntriesAreSkippedTheOthersRead)
{
    // The first entry has no content and the second a content without src; both are skipped. The
    // third spans lines and uses single quotes, and the spine's toc attribute is single-quoted
    // too. Only c2 ends up titled.
    const QByteArray points = "<navPoint id=\"a\"><navLabel><text>No target</text></navLabel></navPoint>\n"
                              "<navPoint id=\"b\"><navLabel><text>No quotes</text></navLabel>"
                              "<content/></navPoint>\n"
                              "<navPoint\n id=\"c\"><navLabel><text>Two</text></navLabel>"
                              "<content src='text/c2.xhtml' /></navPoint>\n";
    TNode *book =
        open(threeChapterBook("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
                              " toc='ncx'", {{QStringLiteral("OEBPS/toc.ncx"), ncx(points)}}));
    ASSERT_EQ(names(book).size(), 3);
    EXPECT_EQ(book->getChild()->at(1)->getNameToc(), QStringLiteral("_$_0Two"));
}

TEST_F(EpubReader, NavWalkTakesOutermostItemsOfTheTocNav)
{
    // The landmarks nav comes before the toc and points at c3; c3 still gets "Third", so only the
    // toc nav is read.
    const QByteArray landmarks =
        "<nav epub:type=\"landmarks\"><ol><li><a href=\"text/c3.xhtml\">Landmark</a></li>"
        "</ol></nav>\n";
    const QByteArray list =
        "<li id=\"x\" class=\"part\"><a class=\"chapter\" href=\"text/c1.xhtml#top\">First\n"
        "   line</a>\n<ol><li><a href=\"text/c2.xhtml\">Nested</a></li></ol></li>\n"
        "<li><span>no anchor</span></li>\n"
        "<li><a>no target</a></li>\n"
        "<li><a href='text/c3.xhtml'>Third</a></li>\n";
    // "nav scripted" shows the nav property is found among several values. The fragment #top is
    // dropped, and the label's line break and spaces collapse to "First line".
    TNode *book =
        open(threeChapterBook("<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                              "properties=\"nav scripted\"/>",
                              "", {{QStringLiteral("OEBPS/nav.xhtml"), navDocument(list, landmarks)}}));
    // the nested entry gives no title; its chapter has no heading either
    EXPECT_EQ(titles(book),
              (QStringList{QStringLiteral("_$_0First line"), QString(), QStringLiteral("_$_0Third")}));
}

TEST_F(EpubReader, WithoutContentsHeadingsGiveTheTitles)
{
    const QByteArray items = "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                             "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                             "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
    // No NCX and no nav item, so titles come from each chapter's first heading at the same levels
    // as getTocTitle, and a page without a heading gets an empty title.
    TNode *book = open(
        bookBytes("content.opf",
                  package(items, "", "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>"),
                  {{QStringLiteral("a.xhtml"), page("<h2>Part one</h2><p>x</p>")},
                   {QStringLiteral("b.xhtml"), page("<h3 class=x>A <b>b</b></h3>")},
                   {QStringLiteral("c.xhtml"), page("<p>no heading</p>")}}));
    // a package at the top of the book: chapter paths have no folder
    EXPECT_EQ(names(book),
              (QStringList{QStringLiteral("a.xhtml"), QStringLiteral("b.xhtml"), QStringLiteral("c.xhtml")}));
    EXPECT_EQ(titles(book),
              (QStringList{QStringLiteral("_$_1Part one"), QStringLiteral("_$_2A b"), QString()}));
}

TEST_F(EpubReader, IdTitlesStayOnlyWhileAtMostOneChapterHasARealTitle)
{
    // Builds ten chapters whose ids end in .xhtml, the first headings of them with an h1, plus one
    // chapter whose id "plain" has no extension.
    auto bookOf = [](int headings) {
        QByteArray items, refs;
        std::vector<File> files;
        for (int i = 1; i <= 10; ++i) {
            // Zero-padded to two digits: i = 3 gives "c03.xhtml".
            const QByteArray id = QStringLiteral("c%1.xhtml").arg(i, 2, 10, QChar(u'0')).toUtf8();
            items += "<item id=\"" + id + "\" href=\"" + id + "\" media-type=\"application/xhtml+xml\"/>";
            refs += "<itemref idref=\"" + id + "\"/>";
            files.push_back({QString::fromUtf8(id), page(i <= headings ? "<h1>Head</h1>" : "<p>x</p>")});
        }
        items += "<item id=\"plain\" href=\"plain.xhtml\" media-type=\"application/xhtml+xml\"/>";
        refs += "<itemref idref=\"plain\"/>";
        files.push_back({QStringLiteral("plain.xhtml"), page("<p>x</p>")});
        return bookBytes("content.opf", package(items, "", refs), files);
    };

    QStringList ids;
    for (int i = 1; i <= 10; ++i)
        ids << QStringLiteral("_$_0c%1.xhtml").arg(i, 2, 10, QChar(u'0'));
    ids << QString(); // an id without a document extension gives no title
    EXPECT_EQ(titles(open(bookOf(0))), ids);

    // Eleven null strings; once two chapters have real headings, the ids stop being used and the
    // other nine titles stay empty.
    QStringList two(11);
    two[0] = two[1] = QStringLiteral("_$_0Head");
    EXPECT_EQ(titles(open(bookOf(2))), two);
}

TEST_F(EpubReader, SpineOddities)
{
    // c2 twice, an idref naming no item, an itemref closed with ">" only
    TNode *book = open(threeChapterBook(
        "", "", {},
        "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c2\"/><itemref idref=\"nothing\"/>"
        "<ITEMREF idref=\"c3\"></ITEMREF>"));
    EXPECT_EQ(names(book), kChapters);

    // upper-case tags, a reference with a fragment and one from the book's top
    const QByteArray items =
        "<ITEM id=\"c1\" href=\"text/c1.xhtml#top\" media-type=\"application/xhtml+xml\"/>"
        "<ITEM id=\"c2\" href=\"/OEBPS/text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<ITEM id=\"c3\" href=\"../OEBPS/text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>";
    // "#top" is dropped, a leading "/" counts from the book's top, and "../OEBPS/" climbs out of
    // the package folder and back in; all three resolve to the same members.
    book = open(
        bookBytes("OEBPS/content.opf",
                  package(items, "", "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"),
                  {{QStringLiteral("OEBPS/text/c1.xhtml"), page("<p>one</p>")},
                   {QStringLiteral("OEBPS/text/c2.xhtml"), page("<p>two</p>")},
                   {QStringLiteral("OEBPS/text/c3.xhtml"), page("<p>three</p>")}}));
    EXPECT_EQ(names(book), kChapters);
}

// Chapters whose paths differ only in case are two chapters, each with its own title
// and text; a contents link written in another case still finds its chapter.
TEST_F(EpubReader, ChaptersWhosePathsDifferOnlyInCaseAreTwo)
{
    const QByteArray items =
        "<item id=\"big\" href=\"text/Ch.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"small\" href=\"text/ch.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"other\" href=\"text/Other.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    TNode *book = open(bookBytes(
        "OEBPS/content.opf",
        package(items, " toc=\"ncx\"",
                "<itemref idref=\"big\"/><itemref idref=\"small\"/><itemref idref=\"other\"/>"),
        {{QStringLiteral("OEBPS/text/Ch.xhtml"), page("<p>capital chapter</p>")},
         {QStringLiteral("OEBPS/text/ch.xhtml"), page("<p>small chapter</p>")},
         {QStringLiteral("OEBPS/text/Other.xhtml"), page("<p>other chapter</p>")},
         {QStringLiteral("OEBPS/toc.ncx"), ncx(navPoint("Small", "text/ch.xhtml") + navPoint("Big", "text/Ch.xhtml") +
                                               navPoint("Other", "text/OTHER.XHTML"))}}));
    const QStringList chapters{QStringLiteral("OEBPS/text/Ch.xhtml"), QStringLiteral("OEBPS/text/ch.xhtml"),
                               QStringLiteral("OEBPS/text/Other.xhtml")};
    EXPECT_EQ(names(book), chapters);
    // Links match the exact case first: "Small" goes to ch.xhtml and "Big" to Ch.xhtml.
    // "OTHER.XHTML" matches no path exactly, so it falls back to Other.xhtml regardless of case.
    // The order still follows the spine.
    EXPECT_EQ(titles(book),
              (QStringList{QStringLiteral("_$_0Big"), QStringLiteral("_$_0Small"), QStringLiteral("_$_0Other")}));
    const QStringList texts{QStringLiteral("capital chapter"), QStringLiteral("small chapter"),
                            QStringLiteral("other chapter")};
    QStringList files;
    for (int i = 0; i < chapters.size(); ++i) {
        // Opening each chapter by book path, a tab and its member name converts it, and the text
        // check shows the case-twins were not confused.
        ASSERT_TRUE(tree.set(nullptr, path + u'\t' + chapters[i], -1));
        files << tree.getTempFile(nullptr);
        EXPECT_EQ(chapterFileText(files.last()), texts[i]) << chapters[i].toStdString();
    }
    // Three distinct files show the two case-twins did not share one chapter file.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), chapters.size());
}

TEST_F(EpubReader, BrokenBooksListNothing)
{
    const QByteArray items = "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>";
    const std::vector<File> chapter{{QStringLiteral("c1.xhtml"), page("<p>one</p>")}};
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"container.xml names no member", bookBytes("missing.opf", "", chapter)},
        {"no rootfile", ArchiveFixtures::zipBytes({ArchiveFixtures::utf8(
                            QStringLiteral("META-INF/container.xml"), "<container></container>")})},
        {"no manifest",
         bookBytes("content.opf", "<package><spine><itemref idref=\"c1\"/></spine></package>", chapter)},
        {"no spine",
         bookBytes("content.opf", "<package><manifest>" + items + "</manifest></package>", chapter)},
        {"every itemref names nothing",
         bookBytes("content.opf", package(items, "", "<itemref idref=\"x\"/>"), chapter)},
        {"random bytes", QByteArray(4096, '\x5a')},
        {"empty file", QByteArray()},
    };
    for (const auto &c : cases) {
        TNode *book = open(c.bytes);
        EXPECT_FALSE(book->hasChild()) << c.what;
        EXPECT_EQ(tree.getNodeLast(), book) << c.what;
        EXPECT_EQ(tree.getTempFile(nullptr), path) << c.what;
    }
}

TEST_F(EpubReader, AMissingContentsDocumentCostsOnlyTheTitles)
{
    // The NCX item names a member the zip lacks; the chapters still list, and since these pages
    // have no headings every title is empty.
    TNode *book = open(threeChapterBook(
        "<item id=\"ncx\" href=\"gone.ncx\" media-type=\"application/x-dtbncx+xml\"/>", " toc=\"ncx\"", {}));
    EXPECT_EQ(names(book), kChapters);
    EXPECT_EQ(titles(book), (QStringList{QString(), QString(), QString()}));
}

TEST_F(EpubReader, ChapterFileIsUtf16TextAndTheBookIsNeverWritten)
{
    std::vector<File> files{
        {QStringLiteral("OEBPS/text/c1.xhtml"),
         page("<h1>Head</h1><p>\xed\x95\x9c\xea\xb8\x80 text</p><p><img src=\"../images/pic.png\"/></p>")},
        {QStringLiteral("OEBPS/images/pic.png"), "PNGDATA"}};
    const QByteArray bytes =
        bookBytes("OEBPS/content.opf",
                  package("<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "<item id=\"p\" href=\"images/pic.png\" media-type=\"image/png\"/>",
                          "", "<itemref idref=\"c1\"/>"),
                  files);
    // Clearing the image data first makes the count below reflect this book alone.
    MuUtils::MuLib_clearImgData();
    TNode *book = open(bytes);
    // Taken right after opening, to prove later that reopening a chapter leaves the book file
    // untouched.
    const QDateTime before = QFileInfo(path).lastModified();
    ASSERT_TRUE(book->hasChild());

    const QString file = tree.getTempFile(nullptr);
    // The converted chapter is a separate .txt file. It starts with the heading on its own line,
    // keeps the non-ASCII UTF-8 text as the same characters, and has no trailing newline.
    EXPECT_TRUE(file.endsWith(QStringLiteral(".txt")));
    EXPECT_NE(file, path);
    const QString text = chapterFileText(file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Head\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\uD55C\uAE00 text")));
    EXPECT_FALSE(text.endsWith(u'\n'));

    // the picture's mark points at its extracted file
    TMuHash *images = MuUtils::MuLib_getImgData();
    // The picture referenced as ../images/pic.png was found from the chapter's folder and
    // extracted once, and its file is listed among the tree's temp files.
    ASSERT_EQ(images->count, 1);
    const QString picture = images->values.at(0);
    EXPECT_EQ(TestEnv::readBytes(picture), "PNGDATA");
    EXPECT_TRUE(TNode::getTempFiles().contains(picture));

    // opening the chapter again converts it again; the book stays as it was
    ASSERT_TRUE(tree.set(nullptr, path + QStringLiteral("\tOEBPS/text/c1.xhtml"), -1));
    EXPECT_EQ(TestEnv::readBytes(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    // Cleared again so later tests do not see this book's picture.
    MuUtils::MuLib_clearImgData();
}

TEST_F(EpubReader, ImageOnlyChaptersBecomeImageListsOnlyWhenPermitted)
{
    std::vector<File> files{
        {QStringLiteral("OEBPS/c1.xhtml"), page("<div><img src=\"p1.jpg\"/><img src=\"p2.jpg\"/></div>")},
        {QStringLiteral("OEBPS/p1.jpg"), "one"},
        {QStringLiteral("OEBPS/p2.jpg"), "two"}};
    const QByteArray bytes =
        bookBytes("OEBPS/content.opf",
                  package("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>", "",
                          "<itemref idref=\"c1\"/>"),
                  files);
    // Without the image permission, a chapter of pictures only gets no .muimg list beside its
    // file.
    open(bytes);
    EXPECT_FALSE(QFileInfo::exists(tree.getTempFile(nullptr) + QStringLiteral(".muimg")));

    // setPermImage is static and shared by every tree, so it is set back to false at the end of
    // the test.
    TNodeMan::setPermImage(true);
    TNodeMan other; // a new tree leaves the shared settings alone
    ASSERT_TRUE(other.set(nullptr, path, -1));
    // The .muimg list is UTF-16 text with one extracted picture path per line, in document order,
    // and the last node counts the two pictures.
    const QString list = chapterFileText(other.getTempFile(nullptr) + QStringLiteral(".muimg"));
    const QStringList shown = list.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(TestEnv::readBytes(shown[0]), "one");
    EXPECT_EQ(TestEnv::readBytes(shown[1]), "two");
    EXPECT_EQ(other.getNodeLast()->m_nCount, 2);
    TNodeMan::setPermImage(false);
}

} // namespace

namespace {

// A link planted at a chapter's file name is replaced, never written through;
// the chapter file is for its owner only.
TEST_F(EpubReader, ChapterFileReplacesALinkAtItsName)
{
    open(epub2Bytes());
    const QString file = tree.getTempFile(nullptr);
    ASSERT_TRUE(QFileInfo(file).isFile());
    const QString outside = TestEnv::freshDir(QStringLiteral("outside")) + QStringLiteral("/victim");
    TestEnv::writeBytes(outside, "untouched");
    // The chapter file is swapped for a link to a file outside the book's folders.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(outside, file));

    // Reopening the chapter must remove the link and write a new file: the target keeps its bytes,
    // the file is no longer a link, it holds the right text and only its owner may read and write
    // it.
    ASSERT_TRUE(tree.set(nullptr, path + QStringLiteral("\tOEBPS/text/c1.xhtml"), -1));
    EXPECT_EQ(TestEnv::readBytes(outside), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(chapterFileText(file), QStringLiteral("chapter one"));
    EXPECT_EQ(QFile::permissions(file),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace
