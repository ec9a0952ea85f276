// A note of where a copy into a file keeps its copies, read from any bytes: the input is
// the note's content, or, when it begins with "+", the rest after the file's own key line
// ("+@": after the key line and the folder of the file's copies); after a first "~" the
// note is kept, and its key line written, under another device number with the file's
// inode, as for a disk that came back under a new number. A note leads only to an
// absolute folder without NUL, and an open of the file by its hard link in another folder
// names only the program's hidden copies of that file there, whatever the note holds.
#include "fuzz/support/FuzzEnv.h"
#include "platform/CutShortNotes.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray keyOf(uint64_t device, uint64_t inode)
{
    return QByteArray::number(quint64(device), 36) + '_' + QByteArray::number(quint64(inode), 36);
}

// Whether a folder, given as bytes, is the folder at path.
bool isFolder(const QByteArray &folder, const QByteArray &path)
{
    struct stat a {};
    struct stat b {};
    return ::stat(folder.constData(), &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = FuzzEnv::root() + QStringLiteral("/notes");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/copies"));
    QDir().mkpath(root + QStringLiteral("/link"));
    const QByteArray path = QFile::encodeName(root + QStringLiteral("/copies/doc.txt"));
    const QByteArray link = QFile::encodeName(root + QStringLiteral("/link/doc.txt"));
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write("the file\n") < 0)
        return 0;
    file.close();
    struct stat st {};
    if (::link(path.constData(), link.constData()) != 0 || ::stat(path.constData(), &st) != 0)
        return 0;
    const QByteArray key = keyOf(st.st_dev, st.st_ino);
    // A copy of the file beside its first name, and one of another file.
    for (const QByteArray &copy :
         {".doc.txt.marlune-old-abc-def-" + key + "_1", QByteArray(".doc.txt.marlune-new-abc-def-1_2_3")}) {
        QFile planted(QFile::decodeName(path.left(path.lastIndexOf('/') + 1) + copy));
        if (planted.open(QIODevice::WriteOnly))
            planted.write("x");
    }

    QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool renumbered = content.startsWith('~');
    if (renumbered)
        content.remove(0, 1);
    const uint64_t noteDevice = renumbered ? uint64_t(st.st_dev) + 1 : uint64_t(st.st_dev);
    const QByteArray noteKey = keyOf(noteDevice, st.st_ino);
    if (content.startsWith("+@"))
        content = noteKey + '\n' + QFile::encodeName(root + QStringLiteral("/copies")) + content.mid(2);
    else if (content.startsWith('+'))
        content = noteKey + '\n' + content.mid(1);
    const std::optional<QByteArray> folder = CutShortNotes::read(content, noteDevice, st.st_ino);
    if (folder && (!folder->startsWith('/') || folder->contains('\0') || content != noteKey + '\n' + *folder))
        std::abort();

    const QByteArray notes = CutShortNotes::folder(true);
    if (notes.isEmpty())
        return 0;
    QDir(QFile::decodeName(notes)).removeRecursively();
    QFile note(QFile::decodeName(CutShortNotes::folder(true) + '/' + noteKey + "_fuzz"));
    if (!note.open(QIODevice::WriteOnly) || note.write(content) != content.size())
        return 0;
    note.close();
    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(QFile::decodeName(link));
    for (const QString &name : copies.oldText + copies.newText) {
        if (!name.startsWith(u'.') || !name.endsWith(QString::fromLatin1(key + "_1")) ||
            !QFileInfo(copies.folder + u'/' + name).isFile())
            std::abort();
    }
    if (copies.any() != (folder && isFolder(*folder, QFile::encodeName(root + QStringLiteral("/copies")))))
        std::abort();
    return 0;
}
