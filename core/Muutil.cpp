/*
 * Path helpers for disk paths and for member paths inside books, character and text helpers, an
 * in-place quicksort with a binary search that share one comparison, file checks, and a registry
 * of temporary files. compareUnits orders UTF-16 units with optional ASCII-only case folding.
 * sortArray and indexOfArray both use it, so a list is searched with the ignoreCase it was sorted
 * with. Files handed to addTempFile that lie inside TempFolder's folder are deleted oldest first
 * once the registry passes its limit, and all at once by clearTempFiles.
 */
#include "core/Muutil.h"

#include "core/Mubufuni.h"
#include "platform/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace MuUtils {

namespace {

QString slashed(const QString &path)
{
    QString out = path;
    out.replace(u'\\', u'/');
    return out;
}

// Index of the last "/" or "\" in a member path, -1 when there is none.
qsizetype lastMemberSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path.at(i) == u'/' || path.at(i) == u'\\')
            return i;
    }
    return -1;
}

// The member path's parent folder, ending with "/", as getPrevPath gives a disk path's.
QString memberParent(const QString &path)
{
    QString noSlash = slashed(path);
    if (noSlash.endsWith(u'/'))
        noSlash.chop(1);
    // "book/img/" gives "book/"; a name with no folder, such as "page.htm", gives "/".
    QString parent = noSlash.left(noSlash.lastIndexOf(u'/') + 1);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Ordinal comparison of UTF-16 units; with ignoreCase the ASCII letters are folded.
int compareUnits(const QString &a, const QString &b, bool ignoreCase)
{
    if (!ignoreCase)
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    // Only A to Z fold. When one text is a prefix of the other, the shorter sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = asciiLower(a.at(i).unicode());
        const char16_t y = asciiLower(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Cuts a text into lines at CR, LF or CR LF, as a string list takes its text: an empty
// text gives no line and a line end at the very end no empty last line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        // CR LF is one line end, and a lone CR or LF is one each: a, CR LF, LF, b gives "a", "",
        // "b".
        i += (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

// --- Paths -----------------------------------------------------------------------------

QString getLastChar(const QString &path)
{
    return path.isEmpty() ? QString() : QString(path.back());
}

QString getPathNoSlash(const QString &path)
{
    // "0" is treated as an empty path; only one trailing "/" is cut.
    if (path == u"0")
        return QString();
    return path.endsWith(u'/') ? path.chopped(1) : path;
}

QString getPathWithSlash(const QString &path)
{
    QString out = path == u"0" ? QString() : path;
    if (!out.endsWith(u'/'))
        out += u'/';
    return out;
}

QString getPrevPath(const QString &path)
{
    // "/a/b/" and "/a/b" both give "/a/"; a bare name gives "/".
    QString parent = extractFilePath(getPathNoSlash(path));
    if (parent.isEmpty())
        parent = QStringLiteral("/");
    return getPathWithSlash(parent);
}

QString extractFilePath(const QString &path)
{
    // Only "/" splits here; member paths, which may use "\", go through extractMemberPath.
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString extractFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString extractMemberPath(const QString &path)
{
    return slashed(path.left(lastMemberSeparator(path) + 1));
}

QString extractMemberName(const QString &path)
{
    return path.mid(lastMemberSeparator(path) + 1);
}

QString extractFileExt(const QString &path)
{
    const QString name = extractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot stays with the extension, and it is looked for only in the name: "a.b/c" has none.
    return dot < 0 ? QString() : name.mid(dot);
}

bool checkFileExt(const QString &name, const QString &list)
{
    if (list.isEmpty())
        return false;
    const QString ext = extractFileExt(name);
    if (ext.isEmpty())
        return false;
    const QString haystack = u';' + list + u';';
    // Entries match whole, dot included and case-sensitively: ".jpg;.png" takes "x.png" but not
    // "x.pn" or "x.PNG".
    return haystack.contains(u';' + ext + u';', Qt::CaseSensitive);
}

// --- Characters, numbers, texts ---------------------------------------------------------

bool isAlpha(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isNum(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool checkNum(const QString &text)
{
    for (QChar c : text) {
        if (!isNum(c.unicode()))
            return false;
    }
    return true;
}

int getHexToInt(char16_t c)
{
    if (isNum(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 0;
}

QString getNumToHex(int n)
{
    return QString::asprintf("%05d", n);
}

int64_t currentTimeMillis()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString getStrDecode(const QString &text)
{
    if (text.isEmpty() || text == u"0")
        return QString();
    QString out;
    out.reserve(text.size());
    const auto alnum = [](QChar c) { return isAlpha(c.unicode()) || isNum(c.unicode()); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+') {
            out += u' ';
        } else if (c == u'%' && i + 2 < text.size() && alnum(text.at(i + 1)) && alnum(text.at(i + 2))) {
            const int value =
                16 * getHexToInt(text.at(i + 1).unicode()) + getHexToInt(text.at(i + 2).unicode());
            out += QChar(char16_t(value % 256));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList Str_Split(const QString &text, const QString &separator)
{
    TMuBufUni buf(text);
    buf.replaceAll(0, separator, QStringLiteral("\n"));
    // Cutting with splitLines means a CR or LF already in the text also ends a piece, and an empty
    // text gives no piece.
    return splitLines(buf.getData());
}

int Str_lastIndexOf(const QString &text, const QString &find)
{
    const TMuBufUni buf(text);
    return buf.lastIndexOf(find, false) + 1;
}

void sortArray(QStringList &list, bool ignoreCase)
{
    sortArray(list, 0, static_cast<int>(list.size()) - 1, ignoreCase);
}

void sortArray(QStringList &list, int lo, int hi, bool ignoreCase)
{
    // The bounds are clamped to the list, so an empty list (hi of -1) does nothing.
    lo = std::max(lo, 0);
    hi = std::min(hi, static_cast<int>(list.size()) - 1);
    // The smaller side is sorted by recursion and the larger one by the loop, so the
    // depth stays logarithmic whatever the order of the items.
    while (lo < hi) {
        // The pivot is a copy, so swaps do not change what the scans compare against. After a
        // pass, items lo..j are no greater than it and items i..hi no smaller.
        const QString pivot = list.at(lo + (hi - lo) / 2);
        int i = lo;
        int j = hi;
        while (i <= j) {
            while (compareUnits(list.at(i), pivot, ignoreCase) < 0)
                ++i;
            while (compareUnits(list.at(j), pivot, ignoreCase) > 0)
                --j;
            if (i <= j) {
                list.swapItemsAt(i, j);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            sortArray(list, lo, j, ignoreCase);
            lo = i;
        } else {
            sortArray(list, i, hi, ignoreCase);
            hi = j;
        }
    }
}

int indexOfArray(const QStringList &list, const QString &name, bool ignoreCase, bool linearFallback)
{
    if (name.isEmpty() || name == u"0")
        return -1;
    // The binary search holds only for a list sorted by sortArray with the same ignoreCase.
    // linearFallback then still finds a name that an unsorted order hides.
    int lo = 0;
    int hi = static_cast<int>(list.size()) - 1;
    while (lo <= hi) {
        const int middle = lo + (hi - lo) / 2;
        const int c = compareUnits(name, list.at(middle), ignoreCase);
        if (c == 0)
            return middle;
        if (c < 0)
            hi = middle - 1;
        else
            lo = middle + 1;
    }
    if (linearFallback) {
        for (int i = 0; i < list.size(); ++i) {
            if (compareUnits(name, list.at(i), ignoreCase) == 0)
                return i;
        }
    }
    return -1;
}

// --- Files ------------------------------------------------------------------------------

bool fileExist(const QString &path, int maxAgeSeconds)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // A maxAgeSeconds of 0 or less skips the age test.
    if (maxAgeSeconds <= 0)
        return true;
    // Both sides are seconds since the epoch: a file modified 30 s ago passes a limit of 60 but
    // not one of 30.
    const int64_t age = currentTimeMillis() - info.lastModified().toSecsSinceEpoch();
    return age < maxAgeSeconds;
}

int64_t getFileSize(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString getImageFile(const QString &folder, const QString &image)
{
    // Both texts are paths inside a book: "\" separates there too.
    QString ref = image.toLower();
    QString base = getPathNoSlash(slashed(folder));

    // A reference that already starts with the page's top folder is a path from the top.
    const qsizetype firstSlash = base.indexOf(u'/');
    if (firstSlash >= 0) {
        // The prefix is the top folder, its "/" and one more unit. With base "OEBPS/Text" it is
        // "OEBPS/T", so "oebps/text/a.jpg" comes back as it is, lower-cased.
        const QString prefix = base.left(firstSlash + 2);
        if (!prefix.isEmpty() && ref.startsWith(prefix, Qt::CaseInsensitive))
            return ref;
    }

    for (;;) {
        // Each "../" drops base's last folder: base "OEBPS/Text" with "../Images/a.png" gives
        // "OEBPS/images/a.png".
        if (ref.startsWith(u"../")) {
            ref.remove(0, 3);
            base = getPathNoSlash(memberParent(base));
        } else if (ref.startsWith(u"./")) {
            ref.remove(0, 2);
        } else {
            break;
        }
    }
    // A reference from the root, or one that climbed above the top folder, has no base left to
    // join.
    if (ref.startsWith(u'/') || base.isEmpty())
        return ref;
    return getPathWithSlash(base) + ref;
}

// --- Temporary files --------------------------------------------------------------------

namespace {

struct TempRegistry {
    QStringList files; // oldest first, kept exactly as registered
    // The most files kept before the oldest is deleted; initTempFiles only takes values over 10.
    int limit = 300;
};

TempRegistry &registry()
{
    static TempRegistry instance;
    return instance;
}

// Whether the path names an entry made inside the temporary folder: registered files are
// deleted without asking, so nothing outside it is ever taken.
bool liesInTempFolder(const QString &path)
{
    const QString folder = TempFolder::path();
    // The path must reach past folder + "/", so the folder itself is never registered.
    if (folder.isEmpty() || !path.startsWith(folder + u'/') || path.size() <= folder.size() + 1)
        return false;
    const QStringList segments = path.mid(folder.size() + 1).split(u'/');
    // Refusing "." and ".." segments keeps a path such as folder + "/../x" from climbing back out.
    return !segments.contains(QStringLiteral("..")) && !segments.contains(QStringLiteral("."));
}

} // namespace

QString getTempPath(const QObject *)
{
    const QString folder = TempFolder::path();
    return folder.isEmpty() ? QString() : folder + u'/';
}

QString getTempFile(const QObject *owner, const QString &name)
{
    return getTempFile(owner, name, 0);
}

QString getTempFile(const QObject *, const QString &name, int)
{
    // In this run's own folder: a later start removes it if this run dies.
    const QString folder = TempFolder::runFolder();
    if (folder.isEmpty())
        return QString();
    QString flat = name.toLower();
    // The lower-cased extension is appended again, so "Page.HTM" becomes "page.htm.htm".
    flat += extractFileExt(flat).toLower();
    // Separators, ":", "?" and "%" become "_", so "a/b.png" gives the single name "a_b.png.png"
    // before safeName.
    for (char16_t c : {u'\\', u'/', u':', u'?', u'%'})
        flat.replace(QChar(c), u'_');
    return folder + u'/' + TempFolder::safeName(flat);
}

void initTempFiles(int limit)
{
    // A limit of 10 or less is ignored, and the previous one stays.
    if (limit > 10)
        registry().limit = limit;
}

void addTempFile(const QString &path)
{
    TempRegistry &reg = registry();
    // Paths outside the temporary folder, and paths already listed (compared case-sensitively),
    // are not added.
    if (!liesInTempFolder(path) || reg.files.contains(path, Qt::CaseSensitive))
        return;
    reg.files.append(path);
    // Over the limit, the oldest files are deleted from disk as well as dropped: with the default
    // of 300, the 301st registration deletes the first.
    while (reg.files.size() > reg.limit)
        QFile::remove(reg.files.takeFirst());
}

void clearTempFiles()
{
    TempRegistry &reg = registry();
    // Each entry is taken off the list whether or not its removal succeeds.
    while (!reg.files.isEmpty())
        QFile::remove(reg.files.takeFirst());
}

} // namespace MuUtils
