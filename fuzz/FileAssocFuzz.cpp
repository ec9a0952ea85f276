// The mimeapps.list editing of the file associations from arbitrary text: the list of
// a key read, our entry put first and taken out again, and the desktop-entry quoting
// of a program path.
//
// The input is UTF-8: the first line is the MIME type used as the key, the rest the
// list's text.
#include "forms/FileAssoc.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf(u'\n');
    const QString key = split < 0 ? input : input.left(split);
    const QString text = split < 0 ? QString() : input.mid(split + 1);
    const QString group = QStringLiteral("Default Applications");
    const QString id = QStringLiteral("marlune.desktop");

    MimeApps_Get(text, group, key);
    const QString added = MimeApps_Prepend(text, group, key, id);
    // Once our entry is in, the key lists it first.
    const QStringList ids = MimeApps_Get(added, group, key);
    static const QRegularExpression mimeLike(QStringLiteral("^[A-Za-z0-9/+.-]+$"));
    if (mimeLike.match(key).hasMatch() && (ids.isEmpty() || ids.first() != id))
        std::abort();
    MimeApps_Remove(added, group, key, id);
    FileAssoc_ExecLine(QStringLiteral("/") + key);
    FileAssoc_NormalizeExt(key);
    return 0;
}
