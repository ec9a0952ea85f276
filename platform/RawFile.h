#pragma once

#include <QByteArray>

#include <cstdint>

#include <sys/stat.h>

// A file named by the bytes of its path and reached through its descriptor: the small
// system steps the writer (SafeFile) and the copies it keeps (SaveCopies) share.
namespace RawFile {

// The size of the blocks a file is copied in.
inline constexpr int64_t kCopyBlock = 4 * 1024 * 1024;

// The folder part of a path's bytes, as QFileInfo::path gives it.
QByteArray folderOf(const QByteArray &path);
// The last part of a path's bytes.
QByteArray nameOf(const QByteArray &path);

// path in its folder's own spelling, without the "a/../b" a relative link leaves: the
// folder a message names and the next chooser opens are one. As it is when the folder
// cannot be resolved.
QByteArray inRealFolder(const QByteArray &path);
// The file a write of path lands in: the end of a chain of symbolic links, read as bytes
// (a link to a name that is not UTF-8 leads to that very name); a chain that does not end
// names the link itself.
QByteArray finalTarget(const QByteArray &path);

// Whether one and other are the same file: the same device and inode.
bool isFile(const struct stat &one, const struct stat &other);
// Whether path still names file, a regular file (a link at path is not followed).
bool namesFile(const QByteArray &path, const struct stat &file);
// Removes path only while it names file: what another program put at the name since
// (a file renamed over it) stays. False when nothing was removed.
bool removeIfNames(const QByteArray &path, const struct stat &file);
// Whether path is a regular file of this user (a link at path is not followed).
bool ownRegularFile(const QByteArray &path);

// A second descriptor of fd's file, closed on exec like every other the writer holds:
// a program started meanwhile (a web page opened from the reader) must not keep a copy's
// lock or file open. -1 with errno set when none can be had.
int duplicate(int fd);

// Writes n bytes whole at fd's offset; false with errno set on any failed or empty write.
bool writeFully(int fd, const char *data, int64_t n);
// Copies n bytes of the file from, from its start, to fd's offset.
bool copyBytes(int from, int fd, int64_t n);
// Renames from to to unless something has that name (then EEXIST). A file system
// without the flag gets a new link and loses the old one, which never replaces either.
bool renameNoReplace(const QByteArray &from, const QByteArray &to);
// Syncs a folder, so that a rename or a new name in it lasts.
void syncFolder(const QByteArray &folder);

} // namespace RawFile
