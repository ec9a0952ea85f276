/*
 * Builds the XML and XHTML pieces of EPUB test books by joining byte strings, and packs them into
 * zip entries through ArchiveFixtures. book always puts mimetype first, then
 * META-INF/container.xml naming the package path, then the package document, then the caller's
 * files in their given order. writeBook and bookBytes differ only in whether that zip goes to a
 * file or comes back as bytes. epub2Bytes and epub3Bytes share the same three chapter pages and
 * spine, adding an NCX or a nav document. chapterFileText reads back a chapter file the tree
 * wrote.
 */
#include "tests/containers/EpubFixtures.h"

#include "tests/support/TestEnv.h"

namespace EpubFixtures {

using ArchiveFixtures::utf8;

// fullPath is inserted as raw bytes, so it must already be valid inside a double-quoted XML
// attribute.
QByteArray containerXml(const QByteArray &fullPath)
{
    return "<?xml version=\"1.0\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
           "  <rootfiles>\n"
           "    <rootfile full-path=\"" +
           fullPath +
           "\" media-type=\"application/oebps-package+xml\"/>\n"
           "  </rootfiles>\n"
           "</container>\n";
}

// spineAttributes follows "<spine" directly, so it must start with a space: " toc=\"ncx\"" gives
// <spine toc="ncx">, and an empty value gives <spine>. items and itemrefs are raw markup and carry
// their own line ends.
QByteArray package(const QByteArray &items, const QByteArray &spineAttributes, const QByteArray &itemrefs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">\n"
           "<metadata><dc:title>Book</dc:title></metadata>\n"
           "<manifest>\n" +
           items + "</manifest>\n<spine" + spineAttributes + ">\n" + itemrefs + "</spine>\n</package>\n";
}

QByteArray page(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>page</title></head>\n<body>" +
           body + "</body></html>\n";
}

QByteArray ncx(const QByteArray &navPoints)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
           "<docTitle><text>Book</text></docTitle>\n<navMap>\n" +
           navPoints + "</navMap>\n</ncx>\n";
}

// Every navPoint gets id "n" and playOrder 1. children land after the content element inside the
// same navPoint, which is how nested entries are built.
QByteArray navPoint(const QByteArray &label, const QByteArray &src, const QByteArray &children)
{
    return "<navPoint id=\"n\" playOrder=\"1\"><navLabel><text>" + label +
           "</text></navLabel><content src=\"" + src + "\"/>" + children + "</navPoint>\n";
}

// before goes into the body ahead of the toc nav (a landmarks nav, for instance), so a reader must
// find the toc by its epub:type and not by its position.
QByteArray navDocument(const QByteArray &list, const QByteArray &before)
{
    return page(before + "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1>\n<ol>\n" + list +
                "</ol></nav>");
}

std::vector<ArchiveFixtures::ZipEntry> book(const QByteArray &opfPath, const QByteArray &opf,
                                            const std::vector<File> &files)
{
    // utf8 sets the UTF-8 name flag on all three fixed entries, and on every caller file below.
    std::vector<ArchiveFixtures::ZipEntry> entries{
        utf8(QStringLiteral("mimetype"), "application/epub+zip"),
        utf8(QStringLiteral("META-INF/container.xml"), containerXml(opfPath)),
        utf8(QString::fromUtf8(opfPath), opf)};
    for (const auto &[name, data] : files)
        entries.push_back(utf8(name, data));
    return entries;
}

void writeBook(const QString &path, const QByteArray &opfPath, const QByteArray &opf,
               const std::vector<File> &files)
{
    ArchiveFixtures::writeZip(path, book(opfPath, opf, files));
}

QByteArray bookBytes(const QByteArray &opfPath, const QByteArray &opf, const std::vector<File> &files)
{
    return ArchiveFixtures::zipBytes(book(opfPath, opf, files));
}

namespace {

// The manifest hrefs are relative to the package's folder, so text/c1.xhtml resolves against
// OEBPS/content.opf to the member OEBPS/text/c1.xhtml written by chapters().
const QByteArray kChapterItems =
    "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
    "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
    "<item id=\"c3\" href=\"text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
const QByteArray kItemrefs = "<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n<itemref idref=\"c3\"/>\n";

std::vector<File> chapters()
{
    return {{QStringLiteral("OEBPS/text/c1.xhtml"), page("<p>chapter one</p>")},
            {QStringLiteral("OEBPS/text/c2.xhtml"), page("<p>chapter two</p>")},
            {QStringLiteral("OEBPS/text/c3.xhtml"), page("<p>chapter three</p>")}};
}

} // namespace

QByteArray epub2Bytes()
{
    std::vector<File> files = chapters();
    // The second link carries the fragment #start, so the reader must drop fragments to match it
    // to its chapter.
    files.push_back({QStringLiteral("OEBPS/toc.ncx"),
                     ncx(navPoint("One", "text/c1.xhtml") + navPoint("Two", "text/c2.xhtml#start") +
                         navPoint("Three", "text/c3.xhtml"))});
    // toc="ncx" on the spine names the NCX item by its id; without it the NCX item would be just
    // another manifest entry.
    return bookBytes(
        "OEBPS/content.opf",
        package(kChapterItems +
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n",
                " toc=\"ncx\"", kItemrefs),
        files);
}

QByteArray epub3Bytes()
{
    std::vector<File> files = chapters();
    files.push_back(
        {QStringLiteral("OEBPS/nav.xhtml"), navDocument("<li><a href=\"text/c1.xhtml\">First</a></li>\n"
                                                        "<li><a href=\"text/c2.xhtml\">Second</a></li>\n"
                                                        "<li><a href=\"text/c3.xhtml\">Third</a></li>\n")});
    // The spine gets no attributes here; the nav document is marked only by properties="nav" on
    // its item.
    return bookBytes("OEBPS/content.opf",
                     package(kChapterItems + "<item id=\"nav\" href=\"nav.xhtml\" "
                                             "media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n",
                             "", kItemrefs),
                     files);
}

QString chapterFileText(const QString &path)
{
    const QByteArray bytes = TestEnv::readBytes(path);
    // A file without the FF FE mark returns a marker string, so a comparison fails visibly instead
    // of reading garbage.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE')
        return QStringLiteral("<no FF FE>");
    // The length halves the bytes after the mark, dropping an odd last byte: 2 + 7 bytes gives 3
    // characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

} // namespace EpubFixtures
