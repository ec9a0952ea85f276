// The copies a cut-short save left beside a file, told from names alone: the input is a
// file's name and the names beside it, one a line. What an open names is only hidden
// names of the folder, never the file, and a save of the file that ends removes exactly
// what was named and nothing else.
#include "fuzz/support/FuzzEnv.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdlib>
#include <dirent.h>

namespace {

// A name a folder can hold: not empty, no "/" or NUL, not "." or "..", at most 255 bytes.
bool holdable(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 255 && !name.contains('/') && !name.contains('\0') &&
           name != "." && name != "..";
}

QSet<QByteArray> entries(const QByteArray &folder)
{
    QSet<QByteArray> found;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                found.insert(name);
        }
        ::closedir(dir);
    }
    return found;
}

QSet<QByteArray> named(const QString &path)
{
    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(path);
    QSet<QByteArray> names;
    for (const QString &name : copies.oldText + copies.newText)
        names.insert(QFile::encodeName(name));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\n');
    if (lines.isEmpty() || !holdable(lines.first()))
        return 0;
    const QString folder = FuzzEnv::root() + QStringLiteral("/beside");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QByteArray fileName = lines.first();
    const QString path = QFile::decodeName(folderBytes + '/' + fileName);
    for (qsizetype i = 1; i < lines.size() && i <= 64; ++i) {
        if (holdable(lines[i]) && lines[i] != fileName) {
            QFile entry(QFile::decodeName(folderBytes + '/' + lines[i]));
            if (entry.open(QIODevice::WriteOnly))
                entry.write("x");
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("the file\n") < 0)
        return 0;
    file.close();

    const QSet<QByteArray> before = entries(folderBytes);
    const QSet<QByteArray> told = named(path);
    for (const QByteArray &name : told) {
        if (!before.contains(name) || name == fileName || !name.startsWith('.'))
            std::abort();
    }
    // A save that ends: what was named goes, and only that.
    if (!SafeFile::writeWhole(path, "saved whole\n"))
        std::abort();
    if (entries(folderBytes) != before - told || !named(path).isEmpty())
        std::abort();
    return 0;
}
