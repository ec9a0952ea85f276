// The EPUB reader of the container tree: lists a book's chapters in reading order
// with their contents titles, and converts one chapter into a text file.
//
// Markup is searched as text, not parsed as XML: a tag is found by its name in any
// ASCII letter case, followed by blanks, "/" or ">", and its attributes are read
// whatever their quotes and spacing.

#include "containers/MuZipBase.h"
#include "containers/MuZipLib.h"
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/Mufilebase.h"
#include "core/MulibString.h"
#include "core/MulibTextFile.h"
#include "core/Muutil.h"
#include "core/MuutilHtml.h"

#include <QDateTime>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

using MuFileTypes::TYPE_EBOOK;

// Capacity of the working dictionaries of one reading.
constexpr int kDictCapacity = 1024;
// The farthest ";" of an entity from its "&".
constexpr qsizetype kMaxEntityUnits = 12;

bool isEmptyName(const QString &name)
{
    return name.isEmpty() || name == u"0";
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A piece of a text buffer: [at, end).
struct Span {
    int at = -1;
    int end = -1;
    bool found() const { return at >= 0; }
    int length() const { return end - at; }
};

QString slice(const TMuBufUni &text, Span s)
{
    return s.found() ? text.getData(s.at, s.length()) : QString();
}

// The first opening tag "<name ...>" at or after from (ASCII letters of the name in
// any case), through its ">".
Span findTag(const TMuBufUni &text, int from, QStringView name)
{
    const QString open = u'<' + name.toString();
    const char16_t *p = text.get();
    for (int at = text.indexOf(from, open); at >= 0; at = text.indexOf(at + 1, open)) {
        const int after = at + static_cast<int>(open.size());
        const char16_t next = p[after]; // the terminator at the very end
        if (next != u'>' && next != u'/' && !isBlank(next))
            continue;
        const int close = text.indexOf(after, u">");
        if (close < 0)
            return {};
        return {at, close + 1};
    }
    return {};
}

// The first closing tag "</name>" (blanks allowed before ">") at or after from.
Span findEndTag(const TMuBufUni &text, int from, QStringView name)
{
    const QString open = QStringLiteral("</") + name.toString();
    const char16_t *p = text.get();
    for (int at = text.indexOf(from, open); at >= 0; at = text.indexOf(at + 1, open)) {
        int i = at + static_cast<int>(open.size());
        while (i < text.size() && isBlank(p[i]))
            ++i;
        if (i < text.size() && p[i] == u'>')
            return {at, i + 1};
    }
    return {};
}

bool isSelfClosing(const TMuBufUni &text, Span tag)
{
    return tag.found() && tag.length() >= 2 && text.get()[tag.end - 2] == u'/';
}

// An element: its opening tag through the first closing tag after it (the tag alone
// when it closes itself).
Span findElement(const TMuBufUni &text, int from, QStringView name)
{
    const Span open = findTag(text, from, name);
    if (!open.found() || isSelfClosing(text, open))
        return open;
    const Span close = findEndTag(text, open.end, name);
    if (!close.found())
        return {};
    return {open.at, close.end};
}

// The five entities of XML and numeric character references.
QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // ";" is looked for only within reach: searching to the end for every "&"
        // would take time quadratic in the text.
        qsizetype semi = -1;
        if (text[i] == u'&') {
            const qsizetype reach = std::min<qsizetype>(kMaxEntityUnits, text.size() - i - 1);
            const qsizetype at = QStringView(text).sliced(i + 1, reach).indexOf(u';');
            semi = at < 0 ? -1 : i + 1 + at;
        }
        if (semi < 0) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (name == u"amp")
            code = u'&';
        else if (name == u"lt")
            code = u'<';
        else if (name == u"gt")
            code = u'>';
        else if (name == u"quot")
            code = u'"';
        else if (name == u"apos")
            code = u'\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint value = name.startsWith(u"#x", Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                           : name.mid(1).toUInt(&ok, 10);
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = value;
        }
        if (code == 0) {
            out += text[i];
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = semi;
    }
    return out;
}

// A converted chapter (or an image list) as the view reads it: FF FE, then the
// text in UTF-16LE; nothing at all for an empty text. Written like an extracted
// member: a new file of the temporary folder renamed into place.
bool saveChapterFile(const QString &path, const QString &text)
{
    QByteArray bytes;
    if (!text.isEmpty()) {
        const bool mark = text.front() != QChar(0xFEFF);
        bytes.resize((mark ? 2 : 0) + text.size() * 2);
        char *out = bytes.data();
        if (mark) {
            qToLittleEndian<quint16>(0xFEFF, out);
            out += 2;
        }
        qToLittleEndian<char16_t>(text.utf16(), text.size(), out);
    }
    TMuZipOutFile file;
    return file.open(path) && file.write(bytes.constData(), bytes.size()) && file.commit(QDateTime());
}

// A value of a dictionary; "" when missing, empty or "0".
QString valueOf(const TMuHash &map, const QString &name)
{
    const char16_t *v = map.get(name, true);
    if (!v)
        return QString();
    const QString s = QString::fromUtf16(v);
    return s == u"0" ? QString() : s;
}

// A reference of the book's markup as a path: "%" escapes decoded as UTF-8 ("+"
// stays "+": these are paths, not form data), without its "#" fragment.
QString decodeHref(const QString &ref)
{
    QString r = ref;
    const qsizetype hash = r.indexOf(u'#');
    if (hash >= 0)
        r.truncate(hash);
    return QUrl::fromPercentEncoding(r.toUtf8()).trimmed();
}

// The folder above folder ("a/b/" gives "a/", "a/" gives "").
QString parentFolder(const QString &folder)
{
    QString f = folder;
    if (f.endsWith(u'/'))
        f.chop(1);
    const qsizetype slash = f.lastIndexOf(u'/');
    return slash < 0 ? QString() : f.left(slash + 1);
}

// A path of the book resolved against folder (a folder of the book, "" or ending in
// "/"): "../" climbs, "./" stays, a leading "/" starts at the book's top.
QString resolveBookPath(const QString &folder, const QString &ref)
{
    QString r = ref;
    if (r.startsWith(u'/')) {
        while (r.startsWith(u'/'))
            r.remove(0, 1);
        return r;
    }
    QString base = folder;
    for (;;) {
        if (r.startsWith(u"../")) {
            r.remove(0, 3);
            base = parentFolder(base);
        } else if (r.startsWith(u"./")) {
            r.remove(0, 2);
        } else {
            break;
        }
    }
    return base + r;
}

bool containsWord(const QString &list, QStringView word)
{
    const QStringList words = list.simplified().split(u' ', Qt::SkipEmptyParts);
    for (const QString &w : words) {
        if (w.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One listing of a book: the package document read through the book node's front end.
class EpubReading {
public:
    EpubReading(TNodeOwner view, TNode *book) : m_view(view), m_book(book) {}

    bool run();

private:
    bool readMember(const QString &path, TMuBufUni &out);
    void readManifest(const TMuBufUni &package, Span manifest);
    void readContents(const TMuBufUni &contents, const QString &contentsPath);
    bool navWalk(const TMuBufUni &nav, const QString &base);
    bool navEntry(const TMuBufUni &item, const QString &base);
    void ncxWalk(const TMuBufUni &ncx, const QString &base);
    void addTitle(const QString &ref, const QString &base, const QString &title);
    void readSpine(const TMuBufUni &package, Span spine);
    QString headingTitle(const QString &path, const QString &idref);
    QString firstHeading(const QString &path);
    void finalPass();

    TNodeOwner m_view;
    TNode *m_book;
    QString m_folder;                   // the package document's folder
    TMuHash m_htmlItems{kDictCapacity}; // manifest id -> href of an HTML item
    TMuHash m_tocRefs{kDictCapacity};   // "toc" or an id -> href of a contents document
    TMuHash m_titles{kDictCapacity};       // chapter path as linked -> contents title
    TMuHash m_titlesFolded{kDictCapacity}; // the same, lower-cased: links written in another case
    QHash<int, QString> m_headings;     // member index -> first heading's markup
};

bool EpubReading::readMember(const QString &path, TMuBufUni &out)
{
    if (!m_book->unzip(&out, m_book, path))
        return false;
    out.replaceCharAll(0, u'\\', u'/');
    return true;
}

bool EpubReading::run()
{
    TMuBufUni container;
    if (!readMember(QStringLiteral("META-INF/container.xml"), container))
        return false;
    TMuBufUni rootTag(slice(container, findTag(container, 0, u"rootfile")));
    TMuHash attrs(kDictCapacity);
    if (!TNode::parseItem(&rootTag, &attrs))
        return false;
    const QString package =
        resolveBookPath(QString(), decodeHref(valueOf(attrs, QStringLiteral("full-path"))));
    if (package.isEmpty())
        return false;
    m_folder = MuUtils::extractMemberPath(package);

    TMuBufUni pkg;
    if (!readMember(package, pkg))
        return false;
    const Span manifest = findElement(pkg, 0, u"manifest");
    if (!manifest.found())
        return false;
    readManifest(pkg, manifest);

    const Span spine = findElement(pkg, 0, u"spine");
    if (!spine.found())
        return false;
    TMuBufUni spineTag(slice(pkg, findTag(pkg, spine.at, u"spine")));
    TNode::parseItem(&spineTag, &attrs);
    QString tocId = valueOf(attrs, QStringLiteral("toc"));
    if (tocId.isEmpty() && m_tocRefs.count > 0)
        tocId = QStringLiteral("toc");
    const QString tocRef = tocId.isEmpty() ? QString() : valueOf(m_tocRefs, tocId);
    if (!tocRef.isEmpty()) {
        // A contents document that cannot be read only costs the titles.
        const QString tocPath = resolveBookPath(m_folder, tocRef);
        TMuBufUni contents;
        if (readMember(tocPath, contents) && contents.size() > 0)
            readContents(contents, tocPath);
    }

    readSpine(pkg, spine);
    // a listing cut short is no listing
    if (m_book->cancelled())
        return false;
    finalPass();
    return m_book->hasChild();
}

void EpubReading::readManifest(const TMuBufUni &package, Span manifest)
{
    TMuHash attrs(kDictCapacity);
    std::vector<TMuHash::Pair> tocRefs;
    std::vector<TMuHash::Pair> htmlItems;
    for (int pos = manifest.at;;) {
        const Span item = findTag(package, pos, u"item");
        if (!item.found() || item.end > manifest.end)
            break;
        pos = item.end;
        TMuBufUni tag(slice(package, item));
        if (!TNode::parseItem(&tag, &attrs))
            continue;
        const QString href = decodeHref(valueOf(attrs, QStringLiteral("href")));
        const QString id = valueOf(attrs, QStringLiteral("id"));
        const QString type = valueOf(attrs, QStringLiteral("media-type"));
        if (href.isEmpty() || id.isEmpty() || type.isEmpty())
            continue;
        if (containsWord(valueOf(attrs, QStringLiteral("properties")), u"nav"))
            tocRefs.emplace_back(QStringLiteral("toc"), href);
        const QString lowerId = id.toLower();
        if (lowerId.contains(u"ncx") || lowerId.contains(u"toc"))
            tocRefs.emplace_back(id, href);
        if (type.toLower().contains(u"htm"))
            htmlItems.emplace_back(id, href);
    }
    m_tocRefs.addAll(std::move(tocRefs));
    m_htmlItems.addAll(std::move(htmlItems));
}

void EpubReading::readContents(const TMuBufUni &contents, const QString &contentsPath)
{
    const QString base = MuUtils::extractMemberPath(contentsPath);
    // The navigation document of EPUB 3: its "toc" nav, else its first typed nav.
    Span chosen;
    TMuHash attrs(kDictCapacity);
    for (int pos = 0;;) {
        const Span nav = findElement(contents, pos, u"nav");
        if (!nav.found())
            break;
        pos = nav.end;
        const int typed = contents.indexOf(nav.at, QStringLiteral("epub:type"));
        if (typed < 0 || typed >= nav.end)
            continue;
        TMuBufUni tag(slice(contents, findTag(contents, nav.at, u"nav")));
        TNode::parseItem(&tag, &attrs);
        if (containsWord(valueOf(attrs, QStringLiteral("epub:type")), u"toc")) {
            chosen = nav;
            break;
        }
        if (!chosen.found())
            chosen = nav;
    }
    if (chosen.found()) {
        TMuBufUni nav(slice(contents, chosen));
        if (navWalk(nav, base))
            return;
    }
    ncxWalk(contents, base);
}

// Only the outermost list items give titles; a "</li>" without an open item ends the walk.
bool EpubReading::navWalk(const TMuBufUni &nav, const QString &base)
{
    std::vector<int> open;
    bool reached = false;
    Span nextOpen = findTag(nav, 0, u"li");
    Span nextClose = findEndTag(nav, 0, u"li");
    for (int i = 0;;) {
        if (nextOpen.found() && nextOpen.at < i)
            nextOpen = findTag(nav, i, u"li");
        if (nextClose.found() && nextClose.at < i)
            nextClose = findEndTag(nav, i, u"li");
        if (nextOpen.found() && (!nextClose.found() || nextOpen.at < nextClose.at)) {
            if (!isSelfClosing(nav, nextOpen))
                open.push_back(nextOpen.at);
            i = nextOpen.end;
            continue;
        }
        if (!nextClose.found() || open.empty())
            break;
        const int start = open.back();
        open.pop_back();
        i = nextClose.end;
        if (!open.empty())
            continue;
        TMuBufUni item(nav.getData(start, nextClose.end - start));
        if (navEntry(item, base))
            reached = true;
    }
    return reached;
}

bool EpubReading::navEntry(const TMuBufUni &item, const QString &base)
{
    TMuBufUni anchor(slice(item, findElement(item, 0, u"a")));
    QString title = getTocTitle(&anchor);
    if (title.isEmpty())
        return false;
    QStringList lines = MuUtils::Str_Split(title, QStringLiteral("\\n"));
    for (QString &line : lines)
        line = line.trimmed();
    title = Str_Replace(lines.join(u' '), QStringLiteral("  "), QStringLiteral(" "));

    TMuHash attrs(kDictCapacity);
    TNode::parseItem(&anchor, &attrs);
    const QString href = valueOf(attrs, QStringLiteral("href"));
    if (href.isEmpty())
        return false;
    addTitle(href, base, title);
    return true;
}

// Every navPoint gives its own label and target, nested ones included.
void EpubReading::ncxWalk(const TMuBufUni &ncx, const QString &base)
{
    TMuHash attrs(kDictCapacity);
    Span nextClose = findEndTag(ncx, 0, u"navPoint");
    for (int pos = 0;;) {
        const Span point = findTag(ncx, pos, u"navPoint");
        if (!point.found())
            break;
        pos = point.end;
        if (nextClose.found() && nextClose.at < point.end)
            nextClose = findEndTag(ncx, point.end, u"navPoint");
        // The entry's own part ends where a child or a sibling begins, or at its end.
        int limit = ncx.size();
        const Span following = findTag(ncx, point.end, u"navPoint");
        if (following.found())
            limit = following.at;
        if (nextClose.found() && nextClose.at < limit)
            limit = nextClose.at;
        TMuBufUni own(ncx.getData(point.at, limit - point.at));

        TMuBufUni label(slice(own, findElement(own, 0, u"text")));
        const QString title = getTocTitle(&label);
        if (title.isEmpty())
            continue;
        TMuBufUni content(slice(own, findTag(own, 0, u"content")));
        if (!TNode::parseItem(&content, &attrs))
            continue;
        const QString src = valueOf(attrs, QStringLiteral("src"));
        if (!src.isEmpty())
            addTitle(src, base, title);
    }
}

void EpubReading::addTitle(const QString &ref, const QString &base, const QString &title)
{
    const QString key = resolveBookPath(base, decodeHref(ref));
    if (key.isEmpty())
        return;
    if (m_titles.getIndex(key) < 0)
        m_titles.set(key, title);
    if (m_titlesFolded.getIndex(key.toLower()) < 0)
        m_titlesFolded.set(key.toLower(), title);
}

void EpubReading::readSpine(const TMuBufUni &package, Span spine)
{
    TMuHash attrs(kDictCapacity);
    QSet<QString> made;
    for (int pos = spine.at;;) {
        // reading the chapters' headings may take a while in a large book
        if (m_book->cancelled())
            break;
        const Span ref = findTag(package, pos, u"itemref");
        if (!ref.found() || ref.end > spine.end)
            break;
        pos = ref.end;
        TMuBufUni tag(slice(package, ref));
        if (!TNode::parseItem(&tag, &attrs))
            continue;
        const QString idref = valueOf(attrs, QStringLiteral("idref"));
        const QString href = idref.isEmpty() ? QString() : valueOf(m_htmlItems, idref);
        if (href.isEmpty())
            continue;
        const QString path = resolveBookPath(m_folder, href).trimmed();
        // A chapter listed twice is one chapter; the rest of the spine still counts. Two
        // chapters whose paths differ only in case are two.
        if (path.isEmpty() || made.contains(path))
            continue;
        made.insert(path);

        QString title = m_titles.getIndex(path) >= 0 ? valueOf(m_titles, path) : valueOf(m_titlesFolded, path.toLower());
        if (title.isEmpty())
            title = headingTitle(path, idref);
        auto chapter = std::make_unique<TNode>(m_book);
        chapter->set(m_view, path, false);
        chapter->m_pParent = m_book;
        chapter->m_sNameToc = title;
        m_book->setLast(chapter.get());
        m_book->getChild()->append(std::move(chapter));
    }
}

QString EpubReading::firstHeading(const QString &path)
{
    // Spine entries that all fall back to one member read and scan it once.
    const int member = m_book->getZip()->GetFileIndex(path);
    if (member < 0)
        return QString();
    if (const auto known = m_headings.constFind(member); known != m_headings.constEnd())
        return *known;
    QString heading;
    TMuBufUni page;
    if (readMember(path, page)) {
        for (QStringView h : {u"h1", u"h2", u"h3"}) {
            const Span s = findElement(page, 0, h);
            if (s.found()) {
                heading = slice(page, s);
                break;
            }
        }
    }
    m_headings.insert(member, heading);
    return heading;
}

QString EpubReading::headingTitle(const QString &path, const QString &idref)
{
    QString heading = firstHeading(path);
    if (heading.isEmpty() && MuUtils::checkFileExt(idref, TMuFileBase::getExtAll()))
        heading = TNode::NAME_MARK.toString() + idref;
    heading = heading.trimmed();
    if (heading.isEmpty())
        return QString();
    TMuBufUni markup(heading);
    return getTocTitle(&markup);
}

// Titles made from item ids stay only while at most one chapter has a real title.
void EpubReading::finalPass()
{
    TNodeList *chapters = m_book->getChild();
    int real = 0;
    for (int i = 0; i < chapters->count(); ++i) {
        const QString t = chapters->at(i)->getNameToc();
        if (!t.isEmpty() && !t.contains(TNode::NAME_MARK))
            ++real;
    }
    for (int i = 0; i < chapters->count(); ++i) {
        TNode *c = chapters->at(i);
        QString t = c->getNameToc();
        if (!t.contains(TNode::NAME_MARK))
            continue;
        if (real > 1)
            t.clear();
        else
            t.remove(TNode::NAME_MARK.toString());
        c->setNameToc(t);
    }
}

} // namespace

// ---------------------------------------------------------------------------------- titles

QString getTocTitle(TMuBufUni *markup)
{
    if (!markup || !markup->get())
        return QString();
    const QString whole = markup->getData();
    if (whole.startsWith(TNode::TITLE_MARK))
        return whole;
    TMuBufUni w(whole);
    w.trim();
    int level = 0;
    if (w.size() > 0) {
        if (w.size() >= 3 && w.compareLen(0, u"<h", 2) == 0)
            level = std::clamp(static_cast<int>(w.get()[2]) - static_cast<int>(u'1'), 0, 2);
        w.replaceRangeAll(0, u"<", u">", u"");
    }
    w.set(decodeEntities(w.getData()));
    w.trim();
    if (w.size() == 0)
        return QString();
    return TNode::TITLE_MARK.toString() + QString::number(level) + w.getData();
}

// ------------------------------------------------------------------------------ attributes

bool TNode::parseItem(TMuBufUni *text, TMuHash *out)
{
    if (!out)
        return false;
    out->clear();
    if (!text || !text->get())
        return false;
    const char16_t *p = text->get();
    const int n = text->size();
    int i = 0;
    while (i < n && p[i] != u'<')
        ++i;
    if (i >= n)
        return false;
    ++i;

    auto skipBlanks = [&] {
        while (i < n && isBlank(p[i]))
            ++i;
    };
    auto readName = [&] {
        const int start = i;
        while (i < n && !isBlank(p[i]) && p[i] != u'=' && p[i] != u'>' && p[i] != u'/' && p[i] != u'"' &&
               p[i] != u'\'')
            ++i;
        return QString(reinterpret_cast<const QChar *>(p + start), i - start);
    };

    // The tag's own name, unless the tag begins with an attribute ("< src=...").
    skipBlanks();
    const int tagStart = i;
    readName();
    skipBlanks();
    if (i < n && p[i] == u'=')
        i = tagStart;

    while (i < n) {
        skipBlanks();
        if (i >= n || p[i] == u'>')
            break;
        const QString name = readName();
        if (name.isEmpty()) {
            ++i; // a stray "/" or quote
            continue;
        }
        skipBlanks();
        if (i >= n || p[i] != u'=')
            continue; // an attribute without a value
        ++i;
        skipBlanks();
        QString value;
        if (i < n && (p[i] == u'"' || p[i] == u'\'')) {
            const char16_t quote = p[i++];
            const int start = i;
            while (i < n && p[i] != quote)
                ++i;
            if (i >= n)
                break; // an unterminated value is no value
            value = QString(reinterpret_cast<const QChar *>(p + start), i - start);
            ++i;
        } else {
            const int start = i;
            while (i < n && !isBlank(p[i]) && p[i] != u'>')
                ++i;
            int end = i;
            if (end > start && p[end - 1] == u'/' && i < n && p[i] == u'>')
                --end;
            value = QString(reinterpret_cast<const QChar *>(p + start), end - start);
        }
        value = decodeEntities(value);
        if (!value.isEmpty() && out->getIndex(name) < 0)
            out->set(name, value);
    }
    return out->count > 0;
}

// --------------------------------------------------------------------------------- listing

bool TNode::openEpub(TNodeOwner view)
{
    if (hasChild() || getType() != TYPE_EBOOK)
        return false;
    TMuZipLib *zip = getZip();
    if (isEmptyName(zip->m_sOpenFile) || zip->m_sOpenFile != getName()) {
        zip->closeAll();
        listClear(m_arrChild.get());
    }
    if (!openEpub(view, this, getTempFile(view, this)))
        return false;
    zip->m_sOpenFile = getName();
    return true;
}

bool TNode::openEpub(TNodeOwner view, TNode *node, const QString &tempFile)
{
    if (!node)
        return false;
    TMuZipLib *zip = node->getZip();
    zip->setOpenLike(true);
    zip->clear();
    node->listClear(node->m_arrChild.get());
    if (!MuUtils::checkFileExt(tempFile, QStringLiteral(".epub")))
        return false;
    if (!zip->open(tempFile, true)) {
        zip->closeAll();
        return false;
    }
    EpubReading reading(view, node);
    if (reading.run())
        return true;
    node->listClear(node->m_arrChild.get());
    return false;
}

// ------------------------------------------------------------------------------ converting

bool TNode::saveEpub(TNodeOwner view, TNode *parent, const QString &tempFile, const QString &parentTempFile,
                     const QString &name)
{
    if (!parent || parent->getType() != TYPE_EBOOK)
        return false;
    // The chapter's text goes into the temporary folder only, never over the book.
    if (!TMuZipBase::isTempDestination(tempFile) || tempFile == parentTempFile)
        return false;
    if (!reopenOn(parent, parentTempFile))
        return false;
    TMuBufUni markup;
    if (!unzip(&markup, parent, name))
        return false;
    markup.replaceCharAll(0, u'\\', u'/');

    if (const std::unique_ptr<QStringList> images = getImageList(parent, markup.get(), name)) {
        QStringList files;
        for (const QString &image : *images) {
            if (cancelled())
                return false;
            const QString file = extractImage(view, parent, name, image);
            if (!file.isEmpty())
                files << file;
        }
        if (cancelled())
            return false;
        const QString list = files.join(u'\n') + (files.isEmpty() ? QString() : QStringLiteral("\n"));
        const QString listFile = tempFile + TMuFileBase::getExtMuImg();
        if (!saveChapterFile(listFile, list) || !saveChapterFile(tempFile, list))
            return false;
        addTemp(listFile);
        addTemp(tempFile);
        if (!files.isEmpty())
            setTempFile_Last(files.last());
        m_nCount = static_cast<int32_t>(files.size());
        return true;
    }

    const QString text = chapterText(view, parent, markup.get(), name);
    if (text.isNull())
        return false;
    if (!saveChapterFile(tempFile, text))
        return false;
    addTemp(tempFile);
    return true;
}

QString TNode::chapterText(TNodeOwner view, TNode *book, const char16_t *markup, const QString &name)
{
    // The marks of this chapter, key and picture reference as the conversion wrote them.
    std::vector<std::pair<QString, QString>> marks;
    TMuBufUni out;
    {
        QMutexLocker lock(&MuUtils::htmlMarksLock());
        TMuHash *images = MuUtils::MuLib_getImgData();
        QSet<QString> earlier;
        for (int i = 0; i < images->count; ++i)
            earlier.insert(images->names.at(i));
        if (!MuUtils::getHtmlToText(&out, markup, MuUtils::extractMemberPath(name), true, true))
            return QString();
        if (MuUtils::MuLib_isImgText()) {
            for (int i = 0; i < images->count; ++i) {
                if (!earlier.contains(images->names.at(i)))
                    marks.emplace_back(images->names.at(i), images->values.at(i));
            }
        }
    }
    out.trim();

    // The marks of this chapter point at the images' temporary files from now on;
    // marks of earlier conversions keep theirs. The images are extracted without the
    // tables' lock (other documents convert meanwhile), so a mark is changed only
    // while it still holds the reference it was made with.
    struct Extracted {
        QString key;
        QString reference;
        QString file;
    };
    std::vector<Extracted> files;
    for (const auto &[key, reference] : marks) {
        if (cancelled())
            return QString();
        const QString file = extractImage(view, book, name, getImageFile_FromFile(name, reference));
        if (!file.isEmpty())
            files.push_back({key, reference, file});
    }
    if (cancelled())
        return QString();
    if (!files.empty()) {
        QMutexLocker lock(&MuUtils::htmlMarksLock());
        TMuHash *images = MuUtils::MuLib_getImgData();
        for (const Extracted &e : files) {
            const char16_t *now = images->get(e.key, true);
            if (now && QStringView(now) == e.reference)
                images->set(e.key, e.file);
        }
    }
    const QString text = out.getData();
    return text.isNull() ? QStringLiteral("") : text;
}

QString TNode::extractImage(TNodeOwner view, TNode *book, const QString &chapter, const QString &path)
{
    QString name = book->getFileName(view, book, QStringLiteral("/"), false) + u'/' + chapter + u'/' + path;
    name.replace(QStringLiteral("//"), QStringLiteral("/"));
    name.replace(QStringLiteral("//"), QStringLiteral("/"));
    const QString file =
        MuUtils::getTempFile(nullptr, memberIdentity(book->getLevels(book) + QStringList{chapter, path}) + u'~' + name);
    return !file.isEmpty() && unzip(book, file, path) ? file : QString();
}

std::unique_ptr<QStringList> TNode::getImageList(TNode *, const char16_t *markup, const QString &file)
{
    if (!TNodeMan::getPermImage() || !markup)
        return nullptr;
    TMuBufUni page(markup);
    const std::unique_ptr<QStringList> tags = page.getRangeAll(0, u"<", u">", u"img", u"image");
    if (!tags)
        return nullptr;
    auto list = std::make_unique<QStringList>();
    TMuHash attrs(kDictCapacity);
    for (const QString &tag : *tags) {
        TMuBufUni t(tag);
        TNode::parseItem(&t, &attrs);
        QString ref = valueOf(attrs, QStringLiteral("src"));
        if (ref.isEmpty())
            ref = valueOf(attrs, QStringLiteral("xlink:href"));
        if (!ref.isEmpty())
            list->append(getImageFile_FromFile(file, ref));
    }
    if (list->isEmpty())
        return nullptr;
    return list;
}

QString TNode::getImageFile_FromFile(const QString &file, const QString &image)
{
    return MuUtils::getImageFile(MuUtils::extractMemberPath(file), image);
}

QString TNode::getTempImageFile(TNodeOwner, const QString &)
{
    return QString();
}
