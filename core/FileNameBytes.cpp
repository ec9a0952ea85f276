/*
 * Converts file names between the system's bytes and Qt text, and reads what the system says of a
 * file. decode keeps each byte that starts no valid UTF-8 sequence as one unit 0xDC00 plus the
 * byte, and encode turns such units back into their bytes, so a name survives the round trip.
 * shown and asText write those units as "\xHH" for reading, and reachable hands Qt a symbolic link
 * when the name is not plain text. The facts functions turn stat, lstat and fstat into FileFacts,
 * and openRegularFile opens only regular files.
 */
#include "core/FileNameBytes.h"

#include "core/Muutil.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes below 0x80 always decode, so only bytes 0x80..0xFF are escaped, giving units
// 0xDC80..0xDCFF; a lone byte 0xE9 becomes U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

// An escape unit, not the second half of a pair (U+10080 ends in 0xDC80 too).
bool isEscape(QStringView name, qsizetype i)
{
    const char16_t unit = name.at(i).unicode();
    // decode never yields any other lone low surrogate, because validSequence refuses encoded
    // surrogates.
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !name.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there.
int validSequence(const QByteArray &bytes, qsizetype i, char32_t &code)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = at(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // 0xC0 and 0xC1 would only start overlong forms, and leads past 0xF4 pass U+10FFFF. For
    // example, C3 A9 gives code (0x03 << 6) | 0x29 = 0xE9, length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name is not UTF-8: its bytes are escaped one by one.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char trail = at(i + k);
        if ((trail & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (trail & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past Unicode are not UTF-8.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace FileNameBytes {

QString decode(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = validSequence(bytes, i, code);
        // Only the lead byte is escaped and decoding goes on at the next byte, so E9 41 gives
        // U+DCE9 then "A".
        if (length == 0) {
            name += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes.at(i))));
            ++i;
            continue;
        }
        if (code < 0x10000) {
            name += QChar(static_cast<char16_t>(code));
        } else {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        }
        i += length;
    }
    return name;
}

QByteArray encode(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscape(name, i))
            continue;
        // The text since the last escape goes out as UTF-8, the escape as its byte: 0xDCE9 -
        // 0xDC00 = 0xE9.
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += static_cast<char>(name.at(i).unicode() - kEscapeBase);
        start = i + 1;
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

QByteArray systemName(const QString &name)
{
    return name.contains(QChar(u'\0')) ? QByteArray() : encode(name);
}

bool isText(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscape(name, i))
            return false;
    }
    return true;
}

QString reachable(const QString &name)
{
    const QByteArray target = systemName(name);
    if (target.isEmpty())
        return {};
    if (isText(name))
        return name;
    const QString folder = MuUtils::getTempPath();
    if (folder.isEmpty())
        return {};
    const QString ext = MuUtils::extractFileExt(name);
    // Named from the first 32 hex digits of the SHA-256 of the name's bytes, so one name always
    // gets the same link; an extension that holds escaped bytes is dropped.
    const QString link =
        folder + QStringLiteral("name-") +
        QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32)) +
        (isText(ext) ? ext : QString());
    const QByteArray linkBytes = QFile::encodeName(link);
    // The folder is the user's own: whatever else stands at the link's name is replaced.
    QByteArray current(4096, '\0');
    // readlink writes no terminating NUL, so only its first length bytes are compared; a link
    // already leading to the name is kept, anything else is unlinked and made anew.
    const ssize_t length = ::readlink(linkBytes.constData(), current.data(), size_t(current.size()));
    if (length < 0 || current.left(qsizetype(length)) != target) {
        ::unlink(linkBytes.constData());
        if (::symlink(target.constData(), linkBytes.constData()) != 0)
            return {};
    }
    // The link is noted with the program's temporary files.
    MuUtils::addTempFile(link);
    return link;
}

QString asText(const QString &name)
{
    if (isText(name))
        return name;
    QString text;
    text.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscape(name, i))
            text += QStringLiteral("\\x") +
                    QString::number(name.at(i).unicode() - kEscapeBase, 16).toUpper().rightJustified(2, u'0');
        else
            text += name.at(i);
    }
    return text;
}

QString shown(const QString &name)
{
    QString text;
    text.reserve(name.size());
    const auto hex = [&text](unsigned value) {
        text +=
            QStringLiteral("\\x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t unit = c.unicode();
        // Escape units are tested first, so none is ever copied out as it stands; a line feed and
        // a tab get letters, other C0 controls and DEL get hex.
        if (isEscape(name, i))
            hex(unit - kEscapeBase);
        else if (unit == u'\n')
            text += QStringLiteral("\\n");
        else if (unit == u'\t')
            text += QStringLiteral("\\t");
        else if (unit < 0x20 || unit == 0x7F)
            hex(unit);
        else
            text += c;
    }
    return text;
}

namespace {

int64_t nanoseconds(const timespec &time)
{
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

FileFacts factsOfStat(const struct stat &st)
{
    FileFacts facts;
    facts.exists = true;
    facts.regular = S_ISREG(st.st_mode);
    facts.folder = S_ISDIR(st.st_mode);
    // Only a regular file's size is kept; anything else reads as 0.
    facts.size = facts.regular ? static_cast<int64_t>(st.st_size) : 0;
    facts.mtimeNs = nanoseconds(st.st_mtim);
    facts.ctimeNs = nanoseconds(st.st_ctim);
    // The type bits are masked off, so mode changes only with chmod.
    facts.mode = static_cast<uint32_t>(st.st_mode & 07777);
    facts.owner = static_cast<uint32_t>(st.st_uid);
    facts.group = static_cast<uint32_t>(st.st_gid);
    facts.device = static_cast<uint64_t>(st.st_dev);
    facts.inode = static_cast<uint64_t>(st.st_ino);
    // Only lstat can report a link: stat follows it, so factsOf and factsOfOpen leave this false.
    facts.link = S_ISLNK(st.st_mode);
    return facts;
}

FileFacts factsOf(const SystemPath &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return factsOfStat(st);
}

FileFacts entryFactsOf(const SystemPath &path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.c_str(), &st) != 0)
        return {};
    return factsOfStat(st);
}

FileFacts factsOfOpen(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return factsOfStat(st);
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Equal bytes count as one file even when nothing exists there; otherwise both must exist,
    // links followed, with the same device and inode.
    if (encode(a) == encode(b))
        return true;
    const FileFacts one = factsOf(SystemPath(a));
    const FileFacts other = factsOf(SystemPath(b));
    return one.exists && other.exists && one.device == other.device && one.inode == other.inode;
}

int openRegularFile(const SystemPath &path)
{
    if (path.isEmpty())
        return -1;
    // Not blocking while the kind is unknown: a pipe's open waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace FileNameBytes
