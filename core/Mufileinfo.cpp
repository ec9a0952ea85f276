#include "core/Mufileinfo.h"

#include "core/Mufilebase.h"
#include "core/MulibDate.h"
#include "core/Muutil.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<int> &parseCounter()
{
    static std::atomic<int> count{0};
    return count;
}

constexpr QChar FieldMark = QChar(0x0001);

// A line whose path parts are written escaped starts with U+0001 "%": no line of the
// plain form can mean anything else by that start, as one that starts with U+0001
// names no file.
constexpr QStringView EscapedLineMark = u"\x01%";

// A unit U+DC80..U+DCFF that is not the second half of a pair: a byte of a file name
// that is not UTF-8 (see FileNameBytes).
bool isByteUnit(const QString &text, qsizetype i)
{
    const char16_t unit = text.at(i).unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// Whether a path part cannot be written plainly: the plain form reads "\" as "/",
// "/?" as a level mark, control characters as separators or line ends, and a lone
// byte unit cannot be stored as text.
bool needsEscape(const QString &part)
{
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part.at(i).unicode();
        if (c < 0x20 || c == 0x7F || c == u'\\' || isByteUnit(part, i) ||
            (c == u'?' && i > 0 && part.at(i - 1) == u'/'))
            return true;
    }
    return false;
}

// A path part in the escaped form: "%", "\\", "?" and control characters as "%" and two
// hex digits of the character, a byte unit as "%" and the hex digits of its byte.
QString escapedPart(const QString &part)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part.at(i).unicode();
        const bool byte = isByteUnit(part, i);
        if (byte || c < 0x20 || c == 0x7F || c == u'%' || c == u'\\' || c == u'?') {
            const unsigned value = byte ? unsigned(c - 0xDC00) : unsigned(c);
            out += u'%';
            out += QLatin1Char(kHex[value >> 4]);
            out += QLatin1Char(kHex[value & 0xF]);
        } else {
            out += part.at(i);
        }
    }
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The part an escaped one stands for; a "%" without two hex digits stays itself.
QString unescapedPart(const QString &part)
{
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const int high = part.at(i) == u'%' && i + 2 < part.size() ? hexValue(part.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(part.at(i + 2)) : -1;
        if (low < 0) {
            out += part.at(i);
            continue;
        }
        const int value = high * 16 + low;
        out += QChar(char16_t(value < 0x80 ? value : 0xDC00 + value));
        i += 2;
    }
    return out;
}

bool isMissing(const QString &text)
{
    return text.isEmpty() || text == u"0";
}

// Optional leading white space, an optional sign and decimal digits; reading stops at the
// first other character. No digits give 0; values beyond the type are held at its limit.
int64_t leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || (text.at(i) >= u'\t' && text.at(i) <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    constexpr uint64_t Limit = uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min(Limit + 1, value * 10 + uint64_t(text.at(i).unicode() - u'0'));
    if (negative)
        return value > Limit ? std::numeric_limits<int64_t>::min() : -int64_t(value);
    return int64_t(std::min(value, Limit));
}

int32_t leadingInt32(const QString &text)
{
    const int64_t value = leadingInteger(text);
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Trims white space and control characters from both ends.
QString trimmedMemo(const QString &text)
{
    const auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The parts between separators, empty ones kept and none after a final separator,
// as the line splitter gives them; nothing else counts as a separator: a file name
// may hold a line feed or a carriage return.
QStringList splitAt(const QString &text, QChar separator)
{
    QStringList parts = text.split(separator);
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

bool isBookOrPdf(const QString &part)
{
    const MuFileTypes::MuFileType type = MuUtils::getType(part);
    return type == MuFileTypes::TYPE_PDF || type == MuFileTypes::TYPE_EBOOK;
}

bool isImage(const QString &part)
{
    return MuUtils::getType(part) == MuFileTypes::TYPE_IMAGE;
}
bool isArchive(const QString &part)
{
    return MuUtils::getType(part) == MuFileTypes::TYPE_ZIP;
}

// A level inside a PDF or an e-book (a chapter or page) is no document of its own.
void dropLevelInsideBook(QStringList &parts)
{
    if (parts.size() >= 2 && isBookOrPdf(parts.at(parts.size() - 2)))
        parts.removeLast();
}

void dropTrailingImage(QStringList &parts)
{
    if (parts.size() >= 2 && isImage(parts.last()))
        parts.removeLast();
}

void dropImageInArchive(QStringList &parts)
{
    if (parts.size() >= 2 && isArchive(parts.at(parts.size() - 2)) && isImage(parts.last()))
        parts.removeLast();
}

// The parts joined by sep: the first one reduced to its file name when nameOnly, the
// others when restNamesOnly. Empty when the first part gives nothing. The first part is
// a disk path, whose names may hold "\"; the others are paths inside containers.
QString joinParts(const QStringList &parts, const QString &sep, bool nameOnly, bool restNamesOnly)
{
    if (parts.isEmpty())
        return QString();
    QString out = nameOnly ? MuUtils::extractFileName(parts.at(0)) : parts.at(0);
    if (out.isEmpty())
        return QString();
    for (qsizetype i = 1; i < parts.size(); ++i)
        out += sep + (restNamesOnly ? MuUtils::extractMemberName(parts.at(i)) : parts.at(i));
    return out;
}

} // namespace

// --- TMuFileInfo -----------------------------------------------------------------------

TMuFileInfo::TMuFileInfo()
{
    clear();
}

void TMuFileInfo::clear()
{
    files.clear();
    pos = -1;
    size = 0;
    rootSize = 0;
    splitPage = 0;
    date = MuUtils::currentTimeMillis();
    memo.clear();
    folder = false;
    lastPos = 0;
}

QString TMuFileInfo::get(int i)
{
    if (i < 0 || i >= MaxParts)
        return QString();
    while (files.size() <= i)
        files.append(QString());
    return files.at(i);
}

void TMuFileInfo::set(int i, const QString &text)
{
    if (i < 0 || i >= MaxParts)
        return;
    while (files.size() <= i)
        files.append(QString());
    files[i] = text;
}

QString TMuFileInfo::getFile() const
{
    return files.value(0);
}

QString TMuFileInfo::getName(bool noSlash) const
{
    const QString part = getFile();
    return MuUtils::extractFileName(noSlash ? MuUtils::getPathNoSlash(part) : part);
}

QStringList &TMuFileInfo::getFiles()
{
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        if (files.at(i).isEmpty())
            files.removeAt(i);
    }
    return files;
}

QStringList TMuFileInfo::nonEmptyParts() const
{
    QStringList parts = files;
    parts.removeAll(QString());
    return parts;
}

QString TMuFileInfo::getFileAll(const QString &sep, bool nameOnly, bool dropImage) const
{
    QStringList parts = nonEmptyParts();
    dropLevelInsideBook(parts);
    if (dropImage) {
        dropTrailingImage(parts);
        dropImageInArchive(parts);
    }
    return joinParts(parts, sep, nameOnly, false);
}

QString TMuFileInfo::getFileAll(bool nameOnly, bool dropImage) const
{
    return getFileAll(QStringLiteral("\t"), nameOnly, dropImage);
}

QString TMuFileInfo::getFileAll(bool dropImage) const
{
    return getFileAll(false, dropImage);
}

QString TMuFileInfo::getFileAll() const
{
    return getFileAll(true);
}

QString TMuFileInfo::getDisplayName(const QString &line, bool nameOnly)
{
    const std::unique_ptr<TMuFileInfo> info = getSplit(line);
    return info ? info->getDisplayName(nameOnly) : QString();
}

QString TMuFileInfo::getDisplayName(bool nameOnly) const
{
    // The parts up to the first blank one; inside containers "\" reads as "/", while
    // on the disk it is a character of the name.
    QStringList parts;
    for (const QString &part : nonEmptyParts()) {
        if (part.trimmed().isEmpty())
            break;
        parts << (parts.isEmpty() ? part : QString(part).replace(u'\\', u'/'));
    }
    // The trailing image goes before the book test, so a picture inside a chapter shows
    // as the book.
    dropTrailingImage(parts);
    dropLevelInsideBook(parts);
    dropImageInArchive(parts);
    return joinParts(parts, QStringLiteral("#"), nameOnly, true);
}

QString TMuFileInfo::toString() const
{
    return getMerge(this);
}

void TMuFileInfo::split(const QString &line)
{
    getSplit(this, line);
}

QString TMuFileInfo::getMemo() const
{
    return trimmedMemo(memo);
}

void TMuFileInfo::setPos(int32_t n)
{
    pos = n;
    if (n > lastPos)
        lastPos = n;
}

void TMuFileInfo::setLastPos(int32_t n)
{
    lastPos = std::max({lastPos, n, pos});
}

void TMuFileInfo::setSplitPage(int32_t n)
{
    splitPage = n < 0 ? -1 : n;
}

void TMuFileInfo::setPos(const QString &text)
{
    setPos(isMissing(text) ? -1 : leadingInt32(text));
}

void TMuFileInfo::setSize(const QString &text)
{
    size = isMissing(text) ? 0 : leadingInt32(text);
}

void TMuFileInfo::setDate(const QString &text)
{
    if (isMissing(text))
        date = 0;
    else if (text.size() == 14)
        date = StringToTime(text);
    else
        date = leadingInteger(text);
}

void TMuFileInfo::setMemo(const QString &text)
{
    memo = text == u"0" ? QString() : trimmedMemo(text);
}

void TMuFileInfo::setLastPos(const QString &text)
{
    setLastPos(isMissing(text) ? -1 : leadingInt32(text));
}

void TMuFileInfo::setSplitPage(const QString &text)
{
    setSplitPage(isMissing(text) ? -1 : leadingInt32(text));
}

void TMuFileInfo::setFolder(const QString &text)
{
    folder = text == u"1";
}

void TMuFileInfo::setRootSize(const QString &text)
{
    rootSize = isMissing(text) ? 0 : leadingInt32(text);
}

int FileInfo_ParseCount()
{
    return parseCounter().load(std::memory_order_relaxed);
}

// --- The file-info line ----------------------------------------------------------------

QString getMerge(const TMuFileInfo *info)
{
    if (!info)
        return QString();
    // The record is read through a copy of its parts: writing leaves the record unchanged.
    TMuFileInfo copy = *info;
    return getMerge(copy.getFiles(), info->getPos(), info->getSize(), info->getRootSize(), info->getLastPos(),
                    info->getSplitPage(), info->getDate(), info->isFolder() ? 1 : 0, info->getMemo());
}

QString getMerge(const QStringList &parts, int32_t pos, int32_t size, int32_t rootSize, int32_t lastPos,
                 int32_t splitPage, int64_t date, unsigned char folder, const QString &memo)
{
    qsizetype written = 0;
    while (written < parts.size() && !parts.at(written).trimmed().isEmpty())
        ++written;
    const bool escaped = std::any_of(parts.begin(), parts.begin() + written, needsEscape);
    QString line = escaped ? EscapedLineMark.toString() : QString();
    for (qsizetype i = 0; i < written; ++i)
        line += (escaped ? escapedPart(parts.at(i)) : parts.at(i)) + u'\t';
    QString safeMemo = memo;
    for (QChar &c : safeMemo) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == FieldMark)
            c = u' ';
    }
    // A field of "0" reads as no memo: a memo of just "0" is written with a blank before
    // it, which the reader trims, so that it reads back as itself.
    if (safeMemo == u"0")
        safeMemo.prepend(u' ');
    line += FieldMark;
    for (const QString &field : {QString::number(pos), QString::number(size), QString::number(date), safeMemo,
                                 QString::number(lastPos), QString::number(splitPage),
                                 QString(folder ? u'1' : u'0'), QString::number(rootSize)}) {
        line += field + u'\t';
    }
    return line;
}

bool getSplit(TMuFileInfo *info, const QString &line)
{
    if (!info)
        return false;
    parseCounter().fetch_add(1, std::memory_order_relaxed);
    info->clear();

    // Only the path section of a plain line turns "\" into "/": the memo keeps what the
    // user wrote, and an escaped line says itself which of its characters are "\".
    const bool escaped = line.startsWith(EscapedLineMark);
    QString text = escaped ? line.mid(EscapedLineMark.size()) : line;
    const qsizetype fieldsAt = escaped ? 0 : text.indexOf(FieldMark);
    for (qsizetype i = 0; i < (fieldsAt < 0 ? text.size() : fieldsAt); ++i) {
        if (text.at(i) == u'\\')
            text[i] = u'/';
    }

    const QStringList sections = splitAt(text, FieldMark);
    if (sections.isEmpty())
        return false;
    const QStringList parts = splitAt(sections.at(0), u'\t');
    if (parts.isEmpty())
        return false;
    for (int i = 0; i < parts.size() && i < TMuFileInfo::MaxParts; ++i) {
        if (!parts.at(i).isEmpty())
            info->set(i, escaped ? unescapedPart(parts.at(i)) : parts.at(i));
    }
    if (sections.size() == 1)
        return true;

    const QStringList fields = splitAt(sections.at(1), u'\t');
    if (fields.isEmpty())
        return false;
    // The text setters in field order; fields that are not there keep their cleared values.
    using TextSetter = void (TMuFileInfo::*)(const QString &);
    static constexpr TextSetter setters[] = {
        &TMuFileInfo::setPos,    &TMuFileInfo::setSize,     &TMuFileInfo::setDate,
        &TMuFileInfo::setMemo,   &TMuFileInfo::setLastPos,  &TMuFileInfo::setSplitPage,
        &TMuFileInfo::setFolder, &TMuFileInfo::setRootSize,
    };
    qsizetype i = 0;
    for (const TextSetter setter : setters) {
        if (i == fields.size())
            break;
        (info->*setter)(fields.at(i++));
    }
    return true;
}

std::unique_ptr<TMuFileInfo> getSplit(const QString &line)
{
    if (isMissing(line))
        return nullptr;
    auto info = std::make_unique<TMuFileInfo>();
    if (!getSplit(info.get(), line))
        return nullptr;
    return info;
}

// --- Document addresses ------------------------------------------------------------------

QString getAddressTabForm(const QString &address)
{
    const qsizetype fieldsAt = address.indexOf(FieldMark);
    QString paths = fieldsAt < 0 ? address : address.left(fieldsAt);
    paths.replace(AddressLevelMark.toString(), QStringLiteral("\t"));
    paths.replace(AddressLevelMarkBackslash.toString(), QStringLiteral("\t"));
    return fieldsAt < 0 ? paths : paths + address.mid(fieldsAt);
}

QString getAddressFile(const QString &address)
{
    if (address.startsWith(EscapedLineMark)) {
        const QStringView body = QStringView(address).mid(EscapedLineMark.size());
        qsizetype end = body.size();
        for (const qsizetype at : {body.indexOf(u'\t'), body.indexOf(FieldMark)}) {
            if (at >= 0)
                end = std::min(end, at);
        }
        return unescapedPart(body.left(end).toString());
    }
    qsizetype end = address.size();
    for (const qsizetype at : {address.indexOf(u'\t'), address.indexOf(AddressLevelMark),
                               address.indexOf(AddressLevelMarkBackslash), address.indexOf(FieldMark)}) {
        if (at >= 0)
            end = std::min(end, at);
    }
    return address.left(end);
}

// --- Paths in stored lists ---------------------------------------------------------------

QString getStoredPath(const QString &path)
{
    return needsEscape(path) ? EscapedLineMark.toString() + escapedPart(path) : path;
}

QString readStoredPath(const QString &line)
{
    return line.startsWith(EscapedLineMark) ? getAddressFile(line) : line;
}

// --- Comparing chains ------------------------------------------------------------------

bool check(TMuFileInfo *a, TMuFileInfo *b)
{
    if (!a || !b || a->get(0).isEmpty() || b->get(0).isEmpty())
        return false;
    for (int i = 1; i < TMuFileInfo::MaxParts; ++i) {
        const QString pa = a->get(i).toLower();
        const QString pb = b->get(i).toLower();
        if (pa.isEmpty() && pb.isEmpty())
            break;
        if (pa.isEmpty() || pb.isEmpty() || pa != pb)
            return false;
    }
    return true;
}

bool checkFileChange(TMuFileInfo *a, TMuFileInfo *b, int levels)
{
    if (!a || !b || a->get(0).isEmpty() || b->get(0).isEmpty())
        return true;
    for (int i = 1; i < levels && i < TMuFileInfo::MaxParts; ++i) {
        const QString pa = a->get(i).toLower();
        const QString pb = b->get(i).toLower();
        if (pa.isEmpty() && pb.isEmpty())
            return false;
        if (pa.isEmpty() || pb.isEmpty() || pa != pb)
            return true;
    }
    return false;
}

bool checkFileChange(const QString &lineA, const QString &lineB, int levels)
{
    TMuFileInfo a;
    TMuFileInfo b;
    a.split(lineA);
    b.split(lineB);
    return checkFileChange(&a, &b, levels);
}
