#include "view/MuFreeName.h"

#include "core/FileNameBytes.h"
#include "hancode/EncodingDetect.h"

#include <QRegularExpression>

#include <limits>

#include <sys/stat.h>

namespace {

// Whether anything, a dangling link too, has the name.
bool entryExists(const QString &name)
{
    const FileNameBytes::SystemPath path(name);
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.c_str(), &st) == 0;
}

// Whether byte c leads a two-byte character of a name in encode (the encoding its
// bytes read as), the next byte being one that can trail.
bool leadsPair(uchar c, uchar next, TMuEncodeType encode)
{
    const bool lead = encode == ttJis ? (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) : c >= 0x80;
    return lead && next >= 0x20 && next != 0x7F;
}

// The longest start of a name's bytes, at most most bytes, that ends between two of
// its characters.
QByteArray cutOnCharacter(const QByteArray &name, qsizetype most)
{
    if (most <= 0)
        return {};
    if (name.size() <= most)
        return name;
    const auto at = [&](qsizetype i) { return uchar(name[i]); };
    // UTF-8: the cut may not leave a continuation byte behind it.
    if (FileNameBytes::isText(FileNameBytes::decode(name))) {
        qsizetype end = most;
        while (end > 0 && (at(end) & 0xC0) == 0x80)
            --end;
        return name.left(end);
    }
    // Another encoding: its characters are found from the start, as its reading finds them.
    const TMuEncodeType encode = EncodingDetect::codePageOf(name.constData(), int(name.size()), false);
    qsizetype end = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype length = i + 1 < name.size() && leadsPair(at(i), at(i + 1), encode) ? 2 : 1;
        if (i + length > most)
            break;
        i += length;
        end = i;
    }
    return name.left(end);
}

} // namespace

QString MuFreeName_Beside(const QString &folder, const QString &name)
{
    if (!entryExists(folder + name))
        return name;
    // What most file systems take as one name, in bytes.
    constexpr qsizetype kNameBytes = 255;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - ext.size());
    int number = 2;
    static const QRegularExpression numbered(QStringLiteral(" \\((\\d{1,9})\\)$"));
    if (const QRegularExpressionMatch match = numbered.match(stem); match.hasMatch()) {
        number = match.captured(1).toInt() + 1;
        stem.truncate(match.capturedStart());
    }
    const QByteArray stemBytes = FileNameBytes::encode(stem);
    for (; number < std::numeric_limits<int>::max(); ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number) + ext;
        const qsizetype room = kNameBytes - FileNameBytes::encode(suffix).size();
        const QString base =
            stemBytes.size() <= room ? stem : FileNameBytes::decode(cutOnCharacter(stemBytes, room));
        if (!entryExists(folder + base + suffix))
            return base + suffix;
    }
    return name;
}
