#include "core/MulibFileType.h"

#include "core/Muutil.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

struct ExtGroup {
    int code;
    const char16_t *exts; // ";"-separated, lower case
};

// Tested in this order; the first hit answers without opening the file.
constexpr ExtGroup ExtGroups[] = {
    {6, u".epub"},
    {7, u".zip;.cbz;.cbr;.rar;.7z;.z;.gzip;.bz2;.arj;.lzh;.cab;.tar;.wim;.iso;.bkf;.chm"},
    {1, u".txt;.cap;.ini;.inf;.nfo;.diz;.c;.cpp;.pas;.java;.sin;.pl;.bas;.asp;.jsp;.py;.kt;.php;.php3;.php4;."
        u"php5"},
    {2, u".htm;.html;.xhtm;.xhtml"},
    {8, u".png;.jpg;.jpeg;.bmp;.gif"},
};

struct Signature {
    const char16_t *ext;
    const char *head;
    int code;
};

constexpr Signature Signatures[] = {
    {u".iss", "IMPlay Song", 5},
    {u".hwp", "HWP Document File", 3},
    {u".gal", "(c) KSR Galmuri File", 4},
};

// Enough for the longest signature.
constexpr qint64 HeadBytes = 22;

} // namespace

int FileType_Check(const QString &path)
{
    const QString ext = MuUtils::extractFileExt(path).toLower();
    if (ext.isEmpty())
        return 0;
    for (const ExtGroup &group : ExtGroups) {
        if ((u';' + QString::fromUtf16(group.exts) + u';').contains(u';' + ext + u';'))
            return group.code;
    }

    const Signature *signature = nullptr;
    for (const Signature &candidate : Signatures) {
        if (ext == QStringView(candidate.ext))
            signature = &candidate;
    }
    // Only regular files are opened: a FIFO or device of that name would block or never end.
    if (!signature || !QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(HeadBytes);
    return head.startsWith(signature->head) ? signature->code : 0;
}
