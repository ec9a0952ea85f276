// The copies a cut-short save left beside a file, told from names alone: the input is a
// file's name and the names beside it, one a line. In a name, "%k" stands for the file's
// own device and inode as a copy's key holds them ("<device>_<inode>"), for a copy made
// after the file; "%K" for the same key given to a copy made before the file, as a copy
// of a removed file that had its inode number; "%r" for the file's inode under another
// device number ("<device + 1>_<inode>"), as a disk mounted again keys it, made after the
// file; "%f" for the identity of the file's file system as a key's "_f" part keeps it. A
// line "%link" gives the file a second hard link in another folder, so that the save copies
// into the file; with it, a line "%append" has another program append to the file while a
// first save copies into it ("%appendahead": just before the copy writes past the file's
// old end; "%changelast": a byte changed in place, the size kept, once the copy was read
// back; with "%nolock", its copies are not locked, as on a disk that refuses locks):
// that save fails, and its two whole texts are all it leaves beside the file, named by
// the open and removed by the save that ends. Run "dead" has ended (its lock is free);
// other runs cannot be told. What an open names is only hidden names of the folder,
// never the file; a save of the file that ends removes only what was named, all of it
// when the open said so, and nothing when it said the copies may be another file's.
#include "fuzz/support/FuzzEnv.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr QByteArrayView kKeyAfter = "%k";
constexpr QByteArrayView kKeyBefore = "%K";
constexpr QByteArrayView kRenumbered = "%r";
constexpr QByteArrayView kDisk = "%f";

// The identity of the file system at path in base 36, as a copy's key keeps it.
QByteArray diskOf(const QByteArray &path)
{
    struct statfs disk {};
    if (::statfs(path.constData(), &disk) != 0)
        return "0";
    return QByteArray::number(
        quint64(uint32_t(disk.f_fsid.__val[0])) | quint64(uint32_t(disk.f_fsid.__val[1])) << 32, 36);
}

// A name a folder can hold: not empty, no "/" or NUL, not "." or "..", at most 255 bytes.
bool holdable(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 255 && !name.contains('/') && !name.contains('\0') &&
           name != "." && name != "..";
}

// The names in folder, less the temporary files of saves of the file (a save's start
// removes those of ended runs on its own).
QSet<QByteArray> entries(const QByteArray &folder, const QByteArray &fileName)
{
    const QByteArray temporaries = '.' + fileName.left(200) + ".marlune-tmp-";
    QSet<QByteArray> found;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != ".." && !name.startsWith(temporaries))
                found.insert(name);
        }
        ::closedir(dir);
    }
    return found;
}

QSet<QByteArray> namesOf(const SafeFile::TCutShortCopies &copies)
{
    QSet<QByteArray> names;
    for (const QString &name : copies.oldText + copies.newText)
        names.insert(QFile::encodeName(name));
    return names;
}

QByteArray readEntry(const QByteArray &path)
{
    QFile entry(QFile::decodeName(path));
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

void writeEntry(const QByteArray &path)
{
    QFile entry(QFile::decodeName(path));
    if (entry.open(QIODevice::WriteOnly))
        entry.write("x");
}

// What another program does to the file at path at step at of a copy into it: once the copy
// was read back, a byte changed in place; before, a line appended.
void changeTheFile(const QByteArray &path, SafeFile::TCopyStep at)
{
    QFile file(QFile::decodeName(path));
    if (at == SafeFile::TCopyStep::Copied) {
        if (file.open(QIODevice::ReadWrite) && file.seek(1))
            file.write("#");
    } else if (file.open(QIODevice::Append)) {
        file.write("appended\n");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\n');
    if (lines.isEmpty() || !holdable(lines.first()) || lines.first().contains('%'))
        return 0;
    const QString folder = FuzzEnv::root() + QStringLiteral("/beside");
    const QString other = FuzzEnv::root() + QStringLiteral("/other");
    QDir(folder).removeRecursively();
    QDir(other).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(other);
    QFile lock(TempFolder::instanceLockPath(QStringLiteral("dead")));
    if (!lock.exists() && lock.open(QIODevice::WriteOnly))
        lock.close();
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QByteArray fileName = lines.first();
    const QByteArray path = folderBytes + '/' + fileName;
    const auto inFolder = [&](const QByteArray &name) { return folderBytes + '/' + name; };

    // Copies of an earlier file on the number are made before the file, under a stand-in.
    QList<QByteArray> keyedBefore;
    QList<QByteArray> keyedAfter;
    bool linked = false;
    bool appended = false;
    bool unlocked = false;
    SafeFile::TCopyStep appendAt = SafeFile::TCopyStep::Copying;
    for (qsizetype i = 1; i < lines.size() && i <= 64; ++i) {
        const QByteArray &line = lines[i];
        if (line == "%link") {
            linked = true;
        } else if (line == "%nolock") {
            unlocked = true;
        } else if (line == "%append" || line == "%appendahead" || line == "%changelast") {
            appended = true;
            if (line == "%appendahead")
                appendAt = SafeFile::TCopyStep::NextBlock;
            if (line == "%changelast")
                appendAt = SafeFile::TCopyStep::Copied;
        } else if (line.contains(kKeyBefore) && holdable(line)) {
            keyedBefore << line;
            writeEntry(inFolder("%before-" + QByteArray::number(keyedBefore.size())));
        } else if (line.contains(kKeyAfter) || line.contains(kRenumbered) || line.contains(kDisk)) {
            keyedAfter << line;
        } else if (holdable(line) && line != fileName) {
            writeEntry(inFolder(line));
        }
    }
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write("the file\n") < 0)
        return 0;
    file.close();
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return 0;
    if (linked &&
        ::link(path.constData(), QFile::encodeName(other + QStringLiteral("/link")).constData()) != 0)
        return 0;
    const QByteArray key =
        QByteArray::number(quint64(st.st_dev), 36) + '_' + QByteArray::number(quint64(st.st_ino), 36);
    for (qsizetype i = 0; i < keyedBefore.size(); ++i) {
        const QByteArray name = QByteArray(keyedBefore[i]).replace(kKeyBefore.toByteArray(), key);
        const QByteArray standIn = inFolder("%before-" + QByteArray::number(i + 1));
        if (holdable(name) && name != fileName)
            ::rename(standIn.constData(), inFolder(name).constData());
        else
            ::unlink(standIn.constData());
    }
    const QByteArray renumbered =
        QByteArray::number(quint64(st.st_dev) + 1, 36) + '_' + QByteArray::number(quint64(st.st_ino), 36);
    const QByteArray disk = diskOf(path);
    for (const QByteArray &line : keyedAfter) {
        const QByteArray name = QByteArray(line)
                                    .replace(kKeyAfter.toByteArray(), key)
                                    .replace(kRenumbered.toByteArray(), renumbered)
                                    .replace(kDisk.toByteArray(), disk);
        if (holdable(name) && name != fileName)
            writeEntry(inFolder(name));
    }

    QSet<QByteArray> kept;
    if (linked && appended) {
        const QSet<QByteArray> untouched = entries(folderBytes, fileName);
        bool once = false;
        SafeFile::Writer writer(QFile::decodeName(path),
                                {.onCopyStep =
                                     [&](SafeFile::TCopyStep at) {
                                         if (at != appendAt || std::exchange(once, true))
                                             return;
                                         changeTheFile(path, at);
                                     },
                                 .lockCopies = !unlocked});
        if (!writer.open() || !writer.write("cut short\n") || writer.commit() ||
            writer.failure() != SafeFile::TWriteFailure::ChangedWhileCopying)
            std::abort();
        kept = {nameOf(writer.keptOldText()), nameOf(writer.keptNewText())};
        if (entries(folderBytes, fileName) != untouched + kept ||
            readEntry(writer.keptOldText()) != "the file\n" ||
            readEntry(writer.keptNewText()) != "cut short\n")
            std::abort();
    }

    const QSet<QByteArray> before = entries(folderBytes, fileName);
    const SafeFile::TCutShortCopies copies = SafeFile::cutShortCopiesBeside(QFile::decodeName(path));
    const QSet<QByteArray> told = namesOf(copies);
    for (const QByteArray &name : told) {
        if (!before.contains(name) || name == fileName || !name.startsWith('.'))
            std::abort();
    }
    if ((copies.mayBelong && !copies.any()) || !told.contains(kept))
        std::abort();
    // A save that ends: what goes is what was named, all of it unless the open said a
    // save leaves some, and none of what may be another file's.
    if (!SafeFile::writeWhole(QFile::decodeName(path), "saved whole\n"))
        std::abort();
    const QSet<QByteArray> after = entries(folderBytes, fileName);
    const QSet<QByteArray> gone = before - after;
    if (!(after - before).isEmpty() || !(gone - told).isEmpty() || !gone.contains(kept))
        std::abort();
    if (copies.mayBelong ? !gone.isEmpty() : (gone == told) == copies.saveLeavesSome)
        std::abort();
    const SafeFile::TCutShortCopies left = SafeFile::cutShortCopiesBeside(QFile::decodeName(path));
    if (!copies.saveLeavesSome && !copies.mayBelong && left.any() && !left.mayBelong)
        std::abort();
    return 0;
}
