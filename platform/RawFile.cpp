/*
 * Small POSIX steps on path bytes and descriptors. They split paths, compare files by device and
 * inode, and write or copy whole, turning a zero-byte transfer into EIO. They also rename without
 * replacing and follow symbolic links to the file a write reaches. Everything works on raw bytes,
 * so names that are not UTF-8 pass through unchanged.
 */
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace RawFile {

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "n" gives ".", "/n" gives "/", and "a/b/c" gives "a/b". nameOf gives "n", "n" and "c" for
    // these, returning a path without a slash whole.
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool namesFile(const QByteArray &path, const struct stat &file)
{
    struct stat now {};
    return ::lstat(path.constData(), &now) == 0 && S_ISREG(now.st_mode) && isFile(now, file);
}

int duplicate(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool writeFully(int fd, const char *data, int64_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(n));
        // An interrupted write is retried. A zero-byte write becomes EIO, so errno is always set
        // on false.
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        n -= done;
    }
    return true;
}

void syncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a missing RENAME_NOREPLACE falls back to link; any other failure, EEXIST among them,
    // returns at once. link itself fails with EEXIST when to exists.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

bool copyBytes(int from, int fd, int64_t n)
{
    // The buffer holds at most kCopyBlock bytes and no more than n: n = 10 uses 10 bytes, and n =
    // 0 uses one byte and copies nothing.
    QByteArray block(qsizetype(std::min<int64_t>(kCopyBlock, std::max<int64_t>(n, 1))), '\0');
    for (int64_t at = 0; at < n;) {
        // pread leaves from's own offset alone, while fd's offset moves with each write. Hitting
        // end of file before n bytes gives EIO.
        const ssize_t got = ::pread(from, block.data(), size_t(std::min<int64_t>(block.size(), n - at)), at);
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!writeFully(fd, block.constData(), got))
            return false;
        at += got;
    }
    return true;
}

bool removeIfNames(const QByteArray &path, const struct stat &file)
{
    return namesFile(path, file) && ::unlink(path.constData()) == 0;
}

bool ownRegularFile(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

QByteArray inRealFolder(const QByteArray &path)
{
    char real[PATH_MAX];
    if (!::realpath(folderOf(path).constData(), real))
        return path;
    const QByteArray folder(real);
    return (folder == "/" ? QByteArray() : folder) + '/' + nameOf(path);
}

// As with any editor that keeps its settings behind a link.
QByteArray finalTarget(const QByteArray &path)
{
    QByteArray current = path;
    // Follows at most 40 links. A relative target is taken against the folder of the link that
    // holds it. Only a path reached through a link goes through inRealFolder.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return depth == 0 ? current : inRealFolder(current);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        // When readlink fails, or fills the whole PATH_MAX buffer and may be cut short, the path
        // as given is returned.
        if (length <= 0 || length >= target.size())
            return path;
        target.truncate(length);
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }
    return path;
}

} // namespace RawFile
