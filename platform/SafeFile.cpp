#include "platform/SafeFile.h"

#include "platform/CutShortNotes.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMultiHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kCopyBlock = 4 * 1024 * 1024;
constexpr int kNameAttempts = 16;

mode_t modeOf(QFileDevice::Permissions p)
{
    const auto bits = static_cast<unsigned>(p.toInt());
    // Qt keeps owner (0x7000), user (0x0700), group (0x0070) and other (0x0007) triples.
    const unsigned owner = ((bits >> 12) | (bits >> 8)) & 7;
    return static_cast<mode_t>(owner << 6 | ((bits >> 4) & 7) << 3 | (bits & 7));
}

// The folder part of a path's bytes, as QFileInfo::path gives it.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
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

// Whether path still names file, a regular file.
bool namesFile(const QByteArray &path, const struct stat &file)
{
    struct stat now {};
    return ::lstat(path.constData(), &now) == 0 && S_ISREG(now.st_mode) && isFile(now, file);
}

// Opens the regular file of this user at path, never a link and never waiting, to try its
// lock: for reading, else for writing (a copy keeps the mode of its file, which may be
// write-only). st: the file opened. -1 for anything else.
int openToLock(const QByteArray &path, struct stat &st)
{
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the regular file at path is unlocked (flock): nothing holds a lock on it. A
// link, another user's file or anything but a regular file counts as locked.
bool lockFreeAt(const QByteArray &path)
{
    struct stat st {};
    const int fd = openToLock(path, st);
    const bool free = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// Removes the regular file at path when nothing holds a lock on it, holding the lock
// while it goes: a writer that locks a file it has just made finds then that its name
// is gone, and never takes the removed file for its own.
bool removeIfUnlocked(const QByteArray &path)
{
    struct stat st {};
    const int fd = openToLock(path, st);
    const bool removed = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(path, st) &&
                         ::unlink(path.constData()) == 0;
    if (fd >= 0)
        ::close(fd);
    return removed;
}

// path in its folder's own spelling, without the "a/../b" a relative link leaves: the
// folder a message names and the next chooser opens are one. As it is when the folder
// cannot be resolved.
QByteArray inRealFolder(const QByteArray &path)
{
    char real[PATH_MAX];
    if (!::realpath(folderOf(path).constData(), real))
        return path;
    const QByteArray folder(real);
    return (folder == "/" ? QByteArray() : folder) + '/' + nameOf(path);
}

// The file a write of path lands in: the end of a chain of symbolic links, as
// with any editor that keeps its settings behind a link. The links are read as
// bytes, so that a link to a name that is not UTF-8 leads to that very name; a
// chain that does not end names the link itself.
QByteArray finalTarget(const QByteArray &path)
{
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return depth == 0 ? current : inRealFolder(current);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return path;
        target.truncate(length);
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }
    return path;
}

QByteArray randomSuffix()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A temporary file's name: ".<target>.marlune-tmp-<run>-<random>", the writer's run id
// (TempFolder::instanceId), whose lock tells a later writer whether the run still
// lives: a file an interrupted save left goes, one a running instance writes stays,
// even when that instance runs where this one cannot see its processes. The
// program's own mark keeps the hidden copies other programs leave beside their files
// (".notes.txt.tmp-1a2b") out of every sweep.
constexpr QByteArrayView kTempMark = ".marlune-tmp-";
// The whole new text and the whole old text of a copy into the file itself while it
// runs; never swept by name.
constexpr QByteArrayView kNewCopyMark = ".marlune-new-";
constexpr QByteArrayView kOldCopyMark = ".marlune-old-";

QByteArray ownMark()
{
    return TempFolder::instanceId().toLatin1() + '-';
}

// What a copy's name keeps of the file's name. Earlier builds kept 200 bytes and no key;
// the key now names the file whole, so the start is shorter to leave room for it.
constexpr qsizetype kOldCopyStart = 200;
constexpr qsizetype kCopyStart = 150;

QByteArray base36(uint64_t value)
{
    return QByteArray::number(quint64(value), 36);
}

// A hash of a whole file name that stays the same from build to build (FNV-1a).
uint64_t nameHash(QByteArrayView name)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The start of a name a copy keeps, cut before a UTF-8 character's continuation bytes
// so that the copy's name reads whole.
QByteArrayView copyStart(QByteArrayView name)
{
    qsizetype end = std::min(name.size(), kCopyStart);
    while (end > 0 && end < name.size() && (uint8_t(name[end]) & 0xC0) == 0x80)
        --end;
    return name.first(end);
}

// A copy beside target that a copy into it keeps:
// ".<start of its name><mark><run>-<random>-<device>_<inode>_<hash of its whole name>",
// and "_l" when the copy is locked (flock) for as long as its save runs. The key tells
// the copy's file by its whole name, and by the file itself when another of its hard
// links is opened; the lock tells whether its save has ended, whatever becomes of the
// run that made it.
QByteArray copyName(const QByteArray &target, QByteArrayView mark, const struct stat &file, bool locked)
{
    const QByteArray name = nameOf(target);
    return folderOf(target) + '/' + '.' + copyStart(name).toByteArray() + mark.toByteArray() + ownMark() +
           randomSuffix() + '-' + base36(file.st_dev) + '_' + base36(file.st_ino) + '_' +
           base36(nameHash(name)) + (locked ? "_l" : "");
}

// Notes path in the run's folder, whole, so that a start in another folder finds it.
QByteArray noteOf(const QByteArray &path)
{
    if (path.startsWith('/'))
        return TempFolder::addNote(path);
    QByteArray cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), size_t(cwd.size())))
        return {};
    cwd.truncate(qsizetype(std::strlen(cwd.constData())));
    return TempFolder::addNote(cwd + '/' + path);
}

QByteArray tempPrefix(const QByteArray &base)
{
    return '.' + base.left(200) + kTempMark.toByteArray();
}

bool isBase36(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

// Whether the part of a temporary file's name after the mark names one whose run has
// ended. A run that cannot be checked counts as running.
bool leftoverByName(QByteArrayView tail)
{
    const qsizetype dash = tail.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArrayView run = tail.first(dash);
    const QByteArrayView random = tail.sliced(dash + 1);
    if (!isBase36(run) || !isBase36(random))
        return false;
    return TempFolder::isInstanceGone(QString::fromLatin1(run));
}

// Removes the left-over temporary files in folder whose names begin with prefix (all
// temporary files when prefix is empty). Only the user's own regular files go.
int removeLeftovers(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith('.'))
            continue;
        qsizetype mark = -1;
        if (!prefix.isEmpty()) {
            if (!name.startsWith(prefix))
                continue;
            mark = prefix.size() - kTempMark.size();
        } else {
            mark = name.lastIndexOf(kTempMark);
            if (mark < 2)
                continue;
        }
        if (!leftoverByName(name.sliced(mark + kTempMark.size())))
            continue;
        const QByteArray path = folder + '/' + name.toByteArray();
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// What stands at the target now: missing, a file that may be replaced (with its
// mode, owner, group and number of links), or one that must not be (not a regular
// file or link, or read-only).
struct TargetState {
    bool replaceable = true;
    bool readOnly = false;
    bool regular = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 1;
};

TargetState targetState(const QByteArray &target, bool followLink, bool refuseReadOnly)
{
    struct stat st {};
    if ((followLink ? ::stat(target.constData(), &st) : ::lstat(target.constData(), &st)) != 0)
        return {};
    TargetState state{.regular = S_ISREG(st.st_mode),
                      .mode = st.st_mode & 07777,
                      .owner = st.st_uid,
                      .group = st.st_gid,
                      .links = st.st_nlink};
    if (!state.regular && !S_ISLNK(st.st_mode))
        state.replaceable = false;
    else if (refuseReadOnly && state.regular &&
             (!(st.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0))
        state.replaceable = false, state.readOnly = true;
    return state;
}

// Whether the new file, renamed over the old one, would lose what the old one is:
// its other links, or an owner or group that the new file cannot be given.
bool renameLoses(const TargetState &old, int newFile)
{
    if (!old.regular)
        return false;
    if (old.links > 1)
        return true;
    struct stat st {};
    if (::fstat(newFile, &st) != 0)
        return true;
    if (st.st_uid == old.owner && st.st_gid == old.group)
        return false;
    return ::fchown(newFile, old.owner, old.group) != 0;
}

bool writeFully(int fd, const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(n));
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

bool writeAt(int fd, const char *data, qint64 n, int64_t at)
{
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, static_cast<size_t>(n), off_t(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        n -= done;
        at += done;
    }
    return true;
}

// Writes the n bytes of a block that belong at offset at in a file whose old text was
// oldSize bytes: those within the old text at their place, those past it at the file's
// end (O_APPEND), which is where the copy left it unless another program wrote there.
bool writeBlock(int fd, const char *data, qint64 n, int64_t at, int64_t oldSize)
{
    const qint64 within = std::clamp<int64_t>(oldSize - at, 0, n);
    if (within > 0 && !writeAt(fd, data, within, at))
        return false;
    if (within == n)
        return true;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (!(flags & O_APPEND) && ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0))
        return false;
    return writeFully(fd, data + within, n - within);
}

bool setModified(int fd, const QDateTime &modified)
{
    const qint64 ms = modified.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
    return ::futimens(fd, times) == 0;
}

void syncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Renames from to to unless something has that name (then EEXIST). A file system
// without the flag gets a new link and loses the old one, which never replaces either.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// Copies n bytes of the file from into the new file fd from its start.
bool copyBytes(int from, int fd, int64_t n)
{
    QByteArray block(qsizetype(std::min<int64_t>(kCopyBlock, std::max<int64_t>(n, 1))), '\0');
    for (int64_t at = 0; at < n;) {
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

// One of the two whole texts a copy into the file itself keeps beside it: noted in the
// run's folder while a start may remove it, and removed when it goes out of scope
// unless left for the reader.
class TBesideCopy {
public:
    explicit TBesideCopy(QByteArray path) : m_path(std::move(path)) {}
    ~TBesideCopy()
    {
        if (m_made && !m_left)
            ::unlink(m_path.constData());
        if (m_lock >= 0)
            ::close(m_lock);
        TempFolder::dropNote(m_note);
    }
    TBesideCopy(const TBesideCopy &) = delete;
    TBesideCopy &operator=(const TBesideCopy &) = delete;

    // Makes the copy of the first size bytes of the open file from, synced when asked,
    // and, when locked, holds its lock until this goes. False with errno set when it
    // cannot be made whole (a full disk: ENOSPC).
    bool copyFrom(int from, int64_t size, bool sync, bool locked)
    {
        note();
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        m_made = fd >= 0;
        bool ok = m_made && (!locked || lock(fd));
        if (ok && size > 0 && ::fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP)
            ok = false;
        ok = ok && copyBytes(from, fd, size) && (!sync || ::fsync(fd) == 0);
        int error = ok ? 0 : errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        errno = error;
        return ok;
    }
    // Locks the copy just made as fd. A save of the file ending in another process may
    // have found it unlocked first and removed it: then its name is gone (EAGAIN).
    bool lock(int fd)
    {
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0)
            return false;
        if (!namesFile(m_path, st)) {
            m_made = false;
            errno = EAGAIN;
            return false;
        }
        m_lock = ::dup(fd);
        return m_lock >= 0;
    }
    // Gives the file temporary this copy's name.
    bool takeOver(const QByteArray &temporary)
    {
        note();
        m_made = ::rename(temporary.constData(), m_path.constData()) == 0;
        return m_made;
    }
    // Drops the note: no start removes the copy.
    void keep() { TempFolder::dropNote(std::exchange(m_note, {})); }
    // Notes the copy again: a start after a kill removes it.
    void note()
    {
        if (m_note.isEmpty())
            m_note = noteOf(m_path);
    }
    // The copy stays when this goes.
    void leave() { m_left = true; }
    const QByteArray &path() const { return m_path; }
    // Hands the copy, and its note, over to whoever now keeps it.
    void handOver(QByteArray &path, QByteArray &pathNote)
    {
        note();
        path = std::exchange(m_path, {});
        pathNote = std::exchange(m_note, {});
        m_made = false;
    }

private:
    QByteArray m_path;
    QByteArray m_note;
    // Shares the copy's lock, held until this goes.
    int m_lock = -1;
    bool m_made = false;
    bool m_left = false;
};

// The run id in the tail of a temporary's name (what follows its mark), when the tail
// is "<run>-<random>", or for a copy into the file "<run>-<random>-<key>"; empty otherwise.
QByteArrayView runOfTail(QByteArrayView tail, bool keyed = false)
{
    const qsizetype dash = tail.indexOf('-');
    if (dash < 0 || !isBase36(tail.first(dash)))
        return {};
    QByteArrayView random = tail.sliced(dash + 1);
    if (keyed) {
        const qsizetype keyDash = random.indexOf('-');
        if (keyDash >= 0)
            random = random.first(keyDash);
    }
    return isBase36(random) ? tail.first(dash) : QByteArrayView();
}

// A copy into a file that its name tells apart: which text it holds, what it keeps of
// the file's name, the run that made it and, when this build made it, the file's key.
struct TCopyName {
    bool old = false;
    QByteArrayView start;
    QByteArrayView run;
    bool keyed = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t hash = 0;
    // Locked while its save runs: a free lock tells that the save has ended.
    bool locked = false;
};

std::optional<uint64_t> base36Value(QByteArrayView text)
{
    if (!isBase36(text) || text.size() > 13)
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toByteArray().toULongLong(&ok, 36);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

// Reads "<device>_<inode>_<hash>", with "_l" after it for a locked copy, into copy.
bool readKey(QByteArrayView key, TCopyName &copy)
{
    const QList<QByteArray> parts = key.toByteArray().split('_');
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == "l"))
        return false;
    const auto device = base36Value(parts[0]);
    const auto inode = base36Value(parts[1]);
    const auto hash = base36Value(parts[2]);
    if (!device || !inode || !hash)
        return false;
    copy.keyed = true;
    copy.device = *device;
    copy.inode = *inode;
    copy.hash = *hash;
    copy.locked = parts.size() == 4;
    return true;
}

// The parts of a hidden name that a copy into a file has, as this build or an earlier
// one names it; none for any other name.
std::optional<TCopyName> readCopyName(QByteArrayView name)
{
    const qsizetype oldAt = name.lastIndexOf(kOldCopyMark);
    const qsizetype newAt = name.lastIndexOf(kNewCopyMark);
    const qsizetype at = std::max(oldAt, newAt);
    static_assert(kOldCopyMark.size() == kNewCopyMark.size());
    if (!name.startsWith('.') || at < 2)
        return std::nullopt;
    TCopyName copy;
    copy.old = at == oldAt;
    copy.start = name.sliced(1, at - 1);
    const QByteArrayView tail = name.sliced(at + kOldCopyMark.size());
    copy.run = runOfTail(tail, true);
    if (copy.run.isEmpty())
        return std::nullopt;
    const QByteArrayView afterRun = tail.sliced(copy.run.size() + 1);
    const qsizetype keyDash = afterRun.indexOf('-');
    if (keyDash >= 0 && !readKey(afterRun.sliced(keyDash + 1), copy))
        return std::nullopt;
    return copy;
}

// Whether a copy was made for the file named fileName, by its name. A copy this build
// made names the file by its whole name; one of an earlier build kept only the first 200
// bytes of the name: it is the file's while no other name beside it (startShared) begins
// with them.
bool namedForFile(const TCopyName &copy, QByteArrayView fileName, bool startShared)
{
    if (copy.keyed)
        return copy.start == copyStart(fileName) && copy.hash == nameHash(fileName);
    return copy.start == fileName.first(std::min(fileName.size(), kOldCopyStart)) &&
           (fileName.size() <= kOldCopyStart || !startShared);
}

// A file as the keys of its copies name it: its device and inode, and when it was made
// where its file system keeps that. The number alone does not tell it: a file made after
// another was removed may get that one's inode number at once.
struct TFileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::optional<timespec> born;
};

// What stands at path, following links (not when noFollow); none when nothing does.
std::optional<TFileId> fileIdAt(const QByteArray &path, bool noFollow = false)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), noFollow ? AT_SYMLINK_NOFOLLOW : 0, STATX_INO | STATX_BTIME,
                &st) != 0)
        return std::nullopt;
    TFileId id{
        .device = uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor)), .inode = st.stx_ino, .born = {}};
    if (st.stx_mask & STATX_BTIME)
        id.born = timespec{time_t(st.stx_btime.tv_sec), long(st.stx_btime.tv_nsec)};
    return id;
}

bool sameFile(const std::optional<TFileId> &one, const TFileId &other)
{
    return one && one->device == other.device && one->inode == other.inode;
}

bool bornAfter(const timespec &one, const timespec &other)
{
    return std::tie(one.tv_sec, one.tv_nsec) > std::tie(other.tv_sec, other.tv_nsec);
}

// How surely a copy is the file's: surely when a save of the file left it, maybe when
// nothing the file system keeps tells.
enum class TOwner { None, Maybe, Sure };

// The names of a folder, read once when first asked, and looked up by the hash of a
// whole name as copies keep it: a copy of a long name keeps only its start, and finding
// the names it may have been made for must not read the folder again for every copy.
class TFolderNames {
public:
    explicit TFolderNames(QByteArray folder) : m_folder(std::move(folder)) {}
    const QByteArray &folder() const { return m_folder; }
    // The names whose whole name hashes to hash.
    std::vector<QByteArray> withHash(uint64_t hash)
    {
        if (!m_byHash)
            read();
        std::vector<QByteArray> names;
        for (auto it = m_byHash->constFind(hash); it != m_byHash->cend() && it.key() == hash; ++it)
            names.push_back(it.value());
        return names;
    }

private:
    void read()
    {
        m_byHash.emplace();
        if (DIR *dir = ::opendir(m_folder.constData())) {
            while (const dirent *entry = ::readdir(dir))
                m_byHash->insert(nameHash(entry->d_name), QByteArray(entry->d_name));
            ::closedir(dir);
        }
    }

    QByteArray m_folder;
    std::optional<QMultiHash<uint64_t, QByteArray>> m_byHash;
};

// Whether the name a keyed copy in folder was made for names the file there now: one of
// its hard links, whatever numbers were given out again since.
bool madeForFileThere(TFolderNames &beside, const TCopyName &copy, const TFileId &file)
{
    const auto isFile = [&](QByteArrayView name) {
        return sameFile(fileIdAt(beside.folder() + '/' + name.toByteArray(), true), file);
    };
    if (nameHash(copy.start) == copy.hash)
        return isFile(copy.start);
    // The copy keeps the start of a long name: the names beside it that begin so.
    for (const QByteArray &name : beside.withHash(copy.hash)) {
        if (copyStart(name) == copy.start && isFile(name))
            return true;
    }
    return false;
}

// How surely a copy keyed with the file's device and inode is the file's: surely when
// the name it was made for is the file now, or when the file was made no later than the
// copy (a file made later got the number of a removed one, and the copy is not its own);
// maybe where the file system does not keep when files were made.
TOwner ownerByNumber(TFolderNames &beside, const QByteArray &name, const TCopyName &copy,
                     const TFileId &file)
{
    // Copies are made beside the file, so a copy keyed with the file's device sits on that
    // device. One on another now was made on a disk that had the number then (a disk
    // mounted again, another given its old number): its key names another file.
    const std::optional<TFileId> made = fileIdAt(beside.folder() + '/' + name, true);
    if (!made || made->device != file.device)
        return TOwner::None;
    if (madeForFileThere(beside, copy, file))
        return TOwner::Sure;
    if (!file.born || !made->born)
        return TOwner::Maybe;
    return bornAfter(*file.born, *made->born) ? TOwner::None : TOwner::Sure;
}

// How surely the copy called name in folder is one of the file (file: what stands there,
// when anything does): by its key, the file's device and inode and what tells the file
// from one that had its number before. A copy named for the file's name (fileName) but
// keyed with another file was made for a file that has since left the name (removed, or
// another put in its place): it is that file's, never the one at the name now. Only a
// copy of an earlier build, which has no key, is told by its name alone.
TOwner ownerOf(TFolderNames &beside, const QByteArray &name, const TCopyName &copy,
               QByteArrayView fileName, const TFileId *file, bool startShared)
{
    if (!copy.keyed)
        return !fileName.isEmpty() && namedForFile(copy, fileName, startShared) ? TOwner::Sure : TOwner::None;
    if (!file || copy.device != file->device || copy.inode != file->inode)
        return TOwner::None;
    return ownerByNumber(beside, name, copy, *file);
}

bool ownRegularFile(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

struct TFoundCopy {
    QByteArray name;
    // The copy's whole path: its folder and name.
    QByteArray path;
    bool old = false;
    QByteArray run;
    TOwner owner = TOwner::None;
    bool locked = false;
};

TFoundCopy foundCopy(const QByteArray &folder, const QByteArray &name, const TCopyName &copy, TOwner owner)
{
    return {name, folder + '/' + name, copy.old, copy.run.toByteArray(), owner, copy.locked};
}

bool anySure(const std::vector<TFoundCopy> &copies)
{
    return std::any_of(copies.begin(), copies.end(),
                       [](const TFoundCopy &copy) { return copy.owner == TOwner::Sure; });
}

// Whether the save that left a copy has ended. A locked copy tells by its own lock,
// which its writer holds until it returns and which goes with a killed process: the run
// that made it, and whatever became of that run's lock file, do not matter. A copy of an
// earlier build, unlocked, tells by its run: this one, or one whose lock is free; a run
// whose lock cannot be tried (kept in another temporary folder, or cleared away) may
// still be copying, as the start's sweeps count it.
bool saveEnded(const TFoundCopy &copy)
{
    if (copy.locked)
        return lockFreeAt(copy.path);
    return copy.run == TempFolder::instanceId().toLatin1() ||
           TempFolder::isInstanceGone(QString::fromLatin1(copy.run));
}

// The copies beside target that copies into the file left: regular files of this user,
// named by the program's runs, that are or may be the file's (ownerOf).
std::vector<TFoundCopy> copiesOf(const QByteArray &target, const TFileId *file)
{
    std::vector<TFoundCopy> found;
    const QByteArray folder = folderOf(target);
    const QByteArray fileName = nameOf(target);
    const QByteArrayView oldStart = QByteArrayView(fileName).first(std::min(fileName.size(), kOldCopyStart));
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    std::vector<QByteArray> names;
    TFolderNames beside(folder);
    bool startShared = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (readCopyName(name))
            names.push_back(name.toByteArray());
        else if (fileName.size() > kOldCopyStart && name != fileName && name.startsWith(oldStart) &&
                 !name.contains(QByteArrayView(".marlune-")))
            startShared = true;
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        const std::optional<TCopyName> copy = readCopyName(name);
        const TOwner owner = ownerOf(beside, name, *copy, fileName, file, startShared);
        if (owner != TOwner::None && ownRegularFile(folder + '/' + name))
            found.push_back(foundCopy(folder, name, *copy, owner));
    }
    return found;
}

// Whether folder is there, on another device than device: a note that leads there is
// another disk's file's (a disk mounted again, another given its old number).
bool onOtherDevice(const QByteArray &folder, uint64_t device)
{
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && uint64_t(st.st_dev) != device;
}

// The copies in folder, another folder than the file's, that copies into the file left
// there when it was saved by another of its hard links: regular files of this user,
// named by the program's runs with the file's own device and inode, that are or may be
// the file's (ownerOf).
std::vector<TFoundCopy> copiesByKey(const QByteArray &folder, const TFileId &file)
{
    std::vector<QByteArray> names;
    TFolderNames beside(folder);
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::optional<TCopyName> copy = readCopyName(entry->d_name);
            if (copy && copy->keyed && copy->device == file.device && copy->inode == file.inode)
                names.push_back(QByteArray(entry->d_name));
        }
        ::closedir(dir);
    }
    std::vector<TFoundCopy> found;
    for (const QByteArray &name : names) {
        const std::optional<TCopyName> copy = readCopyName(name);
        const TOwner owner = ownerOf(beside, name, *copy, {}, &file, false);
        if (owner != TOwner::None && ownRegularFile(folder + '/' + name))
            found.push_back(foundCopy(folder, name, *copy, owner));
    }
    return found;
}

bool sameFolder(const QByteArray &one, const QByteArray &other)
{
    struct stat a {};
    struct stat b {};
    return ::stat(one.constData(), &a) == 0 && ::stat(other.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The copies of the file that a save by another of its hard links, in another folder
// than here, left beside that link, found by the notes of the file: their folder, empty
// when none is found. A note that leads to none goes.
QString copiesByNote(const TFileId &file, const QByteArray &here, std::vector<TFoundCopy> &copies)
{
    for (const CutShortNotes::TNote &note : CutShortNotes::of(file.device, file.inode)) {
        // Neither named nor dropped: the note is the other disk's file's.
        if (onOtherDevice(note.folder, file.device))
            continue;
        if (!sameFolder(note.folder, here))
            copies = copiesByKey(note.folder, file);
        if (!copies.empty())
            return QFile::decodeName(note.folder);
        CutShortNotes::drop(note.path);
    }
    return {};
}

// Removes what earlier copies into the file at target left beside it, once a save
// made the file whole: file is what stood there before the save. Only the copies surely
// the file's go, and of those only the ones whose save has ended (another run's copy may
// run now).
void removeCopiesOf(const QByteArray &target, const TFileId *file)
{
    const auto removed = [](const TFoundCopy &copy) {
        if (copy.owner != TOwner::Sure)
            return false;
        if (copy.locked)
            return removeIfUnlocked(copy.path);
        if (!saveEnded(copy))
            return false;
        ::unlink(copy.path.constData());
        return true;
    };
    for (const TFoundCopy &copy : copiesOf(target, file))
        removed(copy);
    if (!file)
        return;
    // Those a save by another of its hard links left in that link's folder, and their notes.
    for (const CutShortNotes::TNote &note : CutShortNotes::of(file->device, file->inode)) {
        if (onOtherDevice(note.folder, file->device))
            continue;
        bool kept = false;
        for (const TFoundCopy &copy : copiesByKey(note.folder, *file))
            kept = !removed(copy) || kept;
        if (!kept)
            CutShortNotes::drop(note.path);
    }
}

// The note that leads the file's other hard links, in other folders, to the copies of a
// copy into it: kept while the copy runs, and after it when it was cut short.
class TLinkNote {
public:
    TLinkNote() = default;
    TLinkNote(const TLinkNote &) = delete;
    TLinkNote &operator=(const TLinkNote &) = delete;
    ~TLinkNote() { CutShortNotes::drop(m_note); }
    void add(const struct stat &file, const QByteArray &folder)
    {
        char real[PATH_MAX];
        if (::realpath(folder.constData(), real))
            m_note = CutShortNotes::add(file.st_dev, file.st_ino, real);
    }
    // The note stays when this goes.
    void leave() { m_note.clear(); }

private:
    QByteArray m_note;
};

// A descriptor closed when this goes.
struct TOpenFile {
    explicit TOpenFile(int opened) : fd(opened) {}
    ~TOpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TOpenFile(const TOpenFile &) = delete;
    TOpenFile &operator=(const TOpenFile &) = delete;
    const int fd;
};

// Whether opened, the file opened at a name where named stood, is that file under another
// device and inode: a layered file system copies a lower file up when it is opened for
// writing (its size and modification time stay), and the name names the copy.
bool sameFileOpenedAnew(const QByteArray &path, const struct stat &named, const struct stat &opened)
{
    return opened.st_size == named.st_size && opened.st_mtim.tv_sec == named.st_mtim.tv_sec &&
           opened.st_mtim.tv_nsec == named.st_mtim.tv_nsec && namesFile(path, opened);
}

// Opens the regular file at path (no link followed) with flags, never waiting on what
// an open may wait on (a pipe with no reader, a device): anything but a regular file is
// refused before it is opened, and again once open, before a byte goes in or out
// (notAFile then). named: what stood at path before the open; st: the file opened (the
// same, or the same under a new device and inode: sameFileOpenedAnew). -1 with errno set
// when it cannot be.
int openRegularFile(const QByteArray &path, int flags, struct stat &named, struct stat &st, bool &notAFile)
{
    notAFile = false;
    if (::lstat(path.constData(), &named) != 0)
        return -1;
    notAFile = !S_ISREG(named.st_mode);
    if (notAFile)
        return -1;
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Something else put there meanwhile: a pipe with no reader, a folder.
        notAFile = errno == ENXIO || errno == EISDIR || errno == ELOOP;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !(isFile(st, named) || sameFileOpenedAnew(path, named, st))) {
        notAFile = true;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A block of the new text as the copy into the file wrote it.
struct TCopiedBlock {
    int64_t size = 0;
    size_t hash = 0;
};

// A seed other than 0 takes Qt's AES hash where the processor has it: about four times
// the speed of the hash seed 0 takes, over a copy of 100 MB. The hashes are compared
// within one commit only, so which seed it is does not matter.
size_t hashOf(const char *data, int64_t size)
{
    return qHash(QByteArrayView(data, qsizetype(size)), 1);
}

// Reads size bytes at offset whole; false when the file ends before.
bool readFully(int fd, char *data, int64_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
        offset += got;
    }
    return true;
}

// Whether the file target, opened as file, is still where the copy into it left it: the
// name names it, and it is size bytes long.
bool stillAsCopiedAt(const QByteArray &path, int target, const struct stat &file, int64_t size)
{
    struct stat now {};
    return ::fstat(target, &now) == 0 && now.st_size == size && namesFile(path, file);
}

// Whether target holds the blocks copied into it, one after another, read back once.
bool holdsCopied(int target, const std::vector<TCopiedBlock> &copied)
{
    int64_t largest = 1;
    for (const TCopiedBlock &block : copied)
        largest = std::max(largest, block.size);
    QByteArray bytes(qsizetype(largest), '\0');
    int64_t at = 0;
    for (const TCopiedBlock &block : copied) {
        if (!readFully(target, bytes.data(), block.size, at) || hashOf(bytes.constData(), block.size) != block.hash)
            return false;
        at += block.size;
    }
    // Nothing past them: a byte there is another program's.
    char past = 0;
    return ::pread(target, &past, 1, off_t(at)) == 0;
}

} // namespace

namespace SafeFile {

TWriteFailure failureOfError(int error, bool onFolder)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return onFolder ? TWriteFailure::ReadOnlyFolder : TWriteFailure::ReadOnlyFile;
    case ENOSPC:
    case EDQUOT:
        return TWriteFailure::NoSpace;
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
        return TWriteFailure::Gone;
    default:
        return TWriteFailure::Other;
    }
}

Writer::Writer(const QString &path, Options options)
    : m_target(options.followLink ? finalTarget(QFile::encodeName(path)) : QFile::encodeName(path)),
      m_options(options)
{
}

Writer::~Writer()
{
    discard();
}

bool Writer::fail(TWriteFailure reason)
{
    m_failed = true;
    m_failure = reason;
    return false;
}

bool Writer::failWith(int error, bool onFolder)
{
    return fail(failureOfError(error, onFolder));
}

bool Writer::open()
{
    discard();
    m_failed = false;
    m_failure = TWriteFailure::None;
    m_written = 0;
    m_keptOld.clear();
    m_keptNew.clear();
    m_writtenFile.reset();
    m_openedAnew.reset();
    if (m_target.isEmpty())
        return fail(TWriteFailure::Other);
    struct stat named {};
    m_linkAtOpen = ::lstat(m_target.constData(), &named) == 0 && S_ISLNK(named.st_mode);
    const TargetState old = targetState(m_target, m_options.followLink, keepsMode());
    if (!old.replaceable)
        return fail(old.readOnly ? TWriteFailure::ReadOnlyFile : TWriteFailure::NotAFile);
    m_targetBirth.reset();
    if (const std::optional<TFileId> id = fileIdAt(m_target); id && id->born)
        m_targetBirth = TTargetBirth{.device = id->device, .inode = id->inode, .born = *id->born};
    const QByteArray folder = folderOf(m_target);
    const QByteArray prefix = tempPrefix(nameOf(m_target));
    // What an interrupted save of this target left goes before it leaves another copy.
    removeLeftovers(folder, prefix);
    const QByteArray mark = ownMark();
    const mode_t createMode = m_options.permissions ? 0600 : 0666;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QByteArray name = folder + '/' + prefix + mark + randomSuffix();
        // Noted before it exists, so that no kill leaves it unnoted.
        QByteArray note = noteOf(name);
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            error = errno;
            TempFolder::dropNote(note);
            if (error == EEXIST || error == ELOOP)
                continue;
            return failWith(error, true);
        }
        m_fd = fd;
        m_tempName = std::move(name);
        m_tempNote = std::move(note);
        // Nothing else has the new file yet, so the lock is had at once where the file
        // system keeps locks at all.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            m_lockFd = ::dup(fd);
        break;
    }
    if (m_fd < 0)
        return failWith(error, true);
    // The mode is settled before the first byte lands.
    const bool keepOld = old.regular;
    const mode_t mode = m_options.permissions ? modeOf(*m_options.permissions)
                        : keepOld             ? old.mode
                                              : mode_t(0);
    if ((m_options.permissions || keepOld) && ::fchmod(m_fd, mode) != 0) {
        error = errno;
        discard();
        return failWith(error, true);
    }
    return true;
}

bool Writer::write(QByteArrayView bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeFully(m_fd, bytes.data(), bytes.size()))
        return failWith(errno, true);
    m_written += bytes.size();
    return true;
}

bool Writer::commit(const QDateTime &modified)
{
    if (m_fd < 0 || m_failed)
        return false;
    m_targetChanged = false;
    m_writtenFile.reset();
    m_openedAnew.reset();
    bool ok = true;
    if (modified.isValid())
        setModified(m_fd, modified);
    if (m_options.sync && ::fsync(m_fd) != 0)
        ok = failWith(errno, true);
    // What stood at the target before: earlier copies into it are told by it too.
    struct stat before {};
    const bool stood = ::stat(m_target.constData(), &before) == 0;
    if (ok)
        ok = replaceTarget();
    if (m_fd >= 0 && ::close(m_fd) != 0 && ok)
        ok = failWith(errno, true); // close reports errors of delayed writes on some file systems
    m_fd = -1;
    if (!ok) {
        if (!m_targetChanged)
            dropTemporary();
        return false;
    }
    m_tempName.clear();
    TempFolder::dropNote(std::exchange(m_tempNote, {}));
    releaseLock();
    if (m_options.sync) {
        const int dir = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    // The file is whole again: the texts an earlier copy into it left beside it are
    // older than it and would only mislead.
    if (keepsMode() && m_options.followLink)
        removeEarlierCopies(m_target, stood ? &before : nullptr);
    return true;
}

void Writer::removeEarlierCopies(const QByteArray &target, const struct stat *before) const
{
    if (!before)
        return removeCopiesOf(target, nullptr);
    TFileId file{.device = uint64_t(before->st_dev), .inode = uint64_t(before->st_ino), .born = {}};
    if (m_targetBirth && m_targetBirth->device == file.device && m_targetBirth->inode == file.inode)
        file.born = m_targetBirth->born;
    removeCopiesOf(target, &file);
}

// The last step of a commit: the synced temporary file takes the target's place, or,
// where that would lose the target's links, owner or group, its bytes go into the
// target itself.
bool Writer::replaceTarget()
{
    // The target may have changed while the bytes were written: a file made read-only
    // meanwhile is refused here, just before it would be replaced, and one whose mode
    // changed otherwise keeps its new mode.
    if (!keepsMode()) {
        if (changedAtLastLook() || std::rename(m_tempName.constData(), m_target.constData()) != 0)
            return m_failed ? false : failWith(errno, true);
        takeWrittenFile(m_fd);
        return true;
    }
    const TargetState now = targetState(m_target, m_options.followLink, true);
    if (!now.replaceable) {
        if (now.readOnly)
            return fail(TWriteFailure::ReadOnlyFile);
        return notAFileAtLastLook() ? false : fail(TWriteFailure::Other);
    }
    if (m_options.followLink && renameLoses(now, m_fd))
        return copyIntoTarget();
    // A change of owner clears the set-id bits: the mode comes after it.
    if (now.regular && ::fchmod(m_fd, now.mode) != 0)
        return failWith(errno, true);
    if (changedAtLastLook() || notAFileAtLastLook())
        return false;
    // Kept open past the close, which reports a delayed write's error, to tell what the
    // rename put at the name.
    const int written = ::dup(m_fd);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    bool ok = closed || failWith(errno, true);
    if (ok && std::rename(m_tempName.constData(), m_target.constData()) != 0)
        ok = failWith(errno, true);
    if (ok && written >= 0)
        takeWrittenFile(written);
    if (written >= 0)
        ::close(written);
    return ok;
}

bool Writer::notAFileAtLastLook()
{
    struct stat st {};
    if (::lstat(m_target.constData(), &st) != 0 || S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && m_linkAtOpen))
        return false;
    // A pipe, a folder, a device or a link put at the name is no file to write over.
    if (!m_options.targetUnchanged)
        return !fail(TWriteFailure::NotAFile);
    m_targetChanged = true;
    fail(TWriteFailure::Other);
    return true;
}

void Writer::takeWrittenFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && namesFile(m_target, st))
        m_writtenFile = st;
}

void Writer::releaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

void Writer::step(TCopyStep at) const
{
    if (m_options.onCopyStep)
        m_options.onCopyStep(at);
}

bool Writer::changedAtLastLook()
{
    if (!m_options.targetUnchanged || m_options.targetUnchanged())
        return false;
    m_targetChanged = true;
    fail(TWriteFailure::Other);
    return true;
}

bool Writer::keepAs(const QByteArray &path)
{
    if (!m_targetChanged || m_tempName.isEmpty() || path.isEmpty()) {
        errno = EINVAL;
        return false;
    }
    if (!renameNoReplace(m_tempName, path))
        return false;
    m_tempName.clear();
    TempFolder::dropNote(std::exchange(m_tempNote, {}));
    releaseLock();
    if (m_options.sync)
        syncFolder(folderOf(path));
    return true;
}

bool Writer::copyIntoTarget()
{
    step(TCopyStep::BeforeBackup);
    struct stat named {};
    struct stat st {};
    bool notAFile = false;
    // Read too: the old text's copy comes from this very file, not from the name again.
    const TOpenFile target(openRegularFile(m_target, O_RDWR, named, st, notAFile));
    if (target.fd < 0)
        return notAFile ? fail(TWriteFailure::NotAFile) : failWith(errno, false);
    if (!isFile(named, st))
        m_openedAnew = TOpenedAnew{named, st};
    // Declared first, so that it goes after the copies it leads to.
    TLinkNote linkNote;
    // Both copies are locked while the save runs where the temporary file could be.
    const bool locked = m_lockFd >= 0;
    // The old text, whole and synced beside the file before its first byte changes.
    TBesideCopy old(copyName(m_target, kOldCopyMark, st, locked));
    bool ok = old.copyFrom(target.fd, st.st_size, m_options.sync, locked) || failWith(errno, true);
    // The temporary file takes a name no sweep by name removes.
    TBesideCopy fresh(copyName(m_target, kNewCopyMark, st, locked));
    if (ok && !fresh.takeOver(m_tempName))
        ok = failWith(errno, true);
    if (ok) {
        linkNote.add(st, folderOf(m_target));
        TempFolder::dropNote(std::exchange(m_tempNote, {}));
        m_tempName.clear();
        if (m_options.sync)
            syncFolder(folderOf(m_target));
        step(TCopyStep::AfterBackup);
        if (changedAtLastLook() || leftAtLastLook(st)) {
            // The new text waits under its copy's name; the old text's copy goes.
            fresh.handOver(m_tempName, m_tempNote);
            return false;
        }
        // From here until the file is whole again, the two copies may be the only whole
        // texts: no start may remove them.
        old.keep();
        fresh.keep();
    }
    bool touched = false;
    if (ok)
        ok = copyBlocks(target.fd, st, touched);
    if (!ok) {
        // A file changed part way, or by another program meanwhile, keeps both whole texts
        // beside it; one not changed loses none.
        if (touched || m_failure == TWriteFailure::ChangedWhileCopying) {
            linkNote.leave();
            old.leave();
            fresh.leave();
            m_keptOld = old.path();
            m_keptNew = fresh.path();
        }
        return false;
    }
    old.note();
    fresh.note();
    step(TCopyStep::Copied);
    takeWrittenFile(target.fd);
    return true;
}

bool Writer::leftAtLastLook(const struct stat &file)
{
    if (namesFile(m_target, file))
        return false;
    // Removed, or something else put at its name: the open file is reachable only by its
    // other links now, and the text would go there alone.
    m_targetChanged = true;
    fail(TWriteFailure::Other);
    return true;
}

bool Writer::changedWhileCopying()
{
    return fail(TWriteFailure::ChangedWhileCopying);
}

// Copies the new text (m_written bytes of the temporary file, still open as m_fd) over
// the bytes of target (file: what it was when opened), from its start, cuts what is left
// of the old text, syncs, and reads the file back once. Another program's change stops
// it at once: the name no longer naming the file, a size the copy did not make (an append,
// a truncate) after any block, or bytes that are not the ones copied at the end. Bytes
// past the old end go where the file ends: an append made just before them stays, and
// the new bytes after it are out of place.
bool Writer::copyBlocks(int target, const struct stat &file, bool &touched)
{
    const int64_t oldSize = file.st_size;
    // Room for the new bytes before the first old byte changes.
    if (m_written > oldSize && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, m_written) != 0 &&
        errno != EOPNOTSUPP)
        return failWith(errno, false);
    std::vector<TCopiedBlock> copied;
    QByteArray block(qsizetype(std::min<int64_t>(kCopyBlock, std::max<int64_t>(m_written, 1))), '\0');
    for (int64_t at = 0; at < m_written;) {
        const ssize_t n = ::pread(m_fd, block.data(), size_t(std::min<int64_t>(block.size(), m_written - at)), at);
        if (n <= 0)
            return failWith(n < 0 ? errno : EIO, true);
        step(TCopyStep::NextBlock);
        touched = true;
        if (!writeBlock(target, block.constData(), n, at, oldSize))
            return failWith(errno, false);
        copied.push_back({n, hashOf(block.constData(), n)});
        at += n;
        step(TCopyStep::Copying);
        if (!stillAsCopiedAt(m_target, target, file, std::max(oldSize, at)))
            return changedWhileCopying();
    }
    touched = touched || oldSize != m_written;
    if (!stillAsCopiedAt(m_target, target, file, std::max(oldSize, m_written)))
        return changedWhileCopying();
    if (oldSize > m_written && ::ftruncate(target, m_written) != 0)
        return failWith(errno, false);
    struct stat written {};
    if (::fstat(m_fd, &written) == 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
        ::futimens(target, times);
    }
    if (m_options.sync && ::fsync(target) != 0)
        return failWith(errno, false);
    if (!stillAsCopiedAt(m_target, target, file, m_written) || !holdsCopied(target, copied))
        return changedWhileCopying();
    return true;
}

void Writer::dropTemporary()
{
    if (!m_tempName.isEmpty())
        ::unlink(m_tempName.constData());
    m_tempName.clear();
    TempFolder::dropNote(std::exchange(m_tempNote, {}));
    releaseLock();
}

void Writer::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    dropTemporary();
    m_written = 0;
}

namespace {

bool writeWith(Writer &writer, QByteArrayView bytes)
{
    return writer.open() && writer.write(bytes) && writer.commit();
}

} // namespace

bool writeWhole(const QString &path, QByteArrayView bytes)
{
    Writer writer(path);
    return writeWith(writer, bytes);
}

bool writeWhole(const QString &path, QByteArrayView bytes, QFileDevice::Permissions permissions)
{
    Writer writer(path, {.permissions = permissions});
    return writeWith(writer, bytes);
}

bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    std::optional<QFileDevice::Permissions> permissions;
    if (!QFileInfo::exists(to))
        permissions = source.permissions();
    Writer target(to, {.permissions = permissions});
    if (!target.open())
        return false;
    for (;;) {
        const QByteArray block = source.read(kCopyBlock);
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                return false;
            break;
        }
        if (!target.write(block))
            return false;
    }
    return target.commit();
}

int removeLeftoverTemporaries(const QString &folder)
{
    return folder.isEmpty() ? 0 : removeLeftovers(QFile::encodeName(folder), QByteArray());
}

void removeNotedTemporary(const QString &runId, const QByteArray &note)
{
    if (!note.startsWith('/') || note.contains('\0'))
        return;
    const QByteArray name = nameOf(note);
    if (!name.startsWith('.'))
        return;
    const QByteArray run = runId.toLatin1();
    const QByteArrayView marks[] = {kTempMark, kNewCopyMark, kOldCopyMark};
    const bool named = std::any_of(std::begin(marks), std::end(marks), [&](QByteArrayView mark) {
        const qsizetype at = name.lastIndexOf(mark);
        return at >= 2 && runOfTail(QByteArrayView(name).sliced(at + mark.size()), mark != kTempMark) == run;
    });
    struct stat st {};
    if (!named || ::lstat(note.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::unlink(note.constData());
}

TCutShortCopies cutShortCopiesBeside(const QString &path)
{
    TCutShortCopies found;
    const QByteArray target = finalTarget(QFile::encodeName(path));
    const std::optional<TFileId> file = fileIdAt(target);
    std::vector<TFoundCopy> copies = copiesOf(target, file ? &*file : nullptr);
    if (file && !anySure(copies)) {
        std::vector<TFoundCopy> linked;
        const QString folder = copiesByNote(*file, folderOf(target), linked);
        if (anySure(linked) || copies.empty()) {
            copies = std::move(linked);
            found.folder = folder;
        }
    }
    found.mayBelong = !copies.empty() && !anySure(copies);
    if (!found.mayBelong)
        std::erase_if(copies, [](const TFoundCopy &copy) { return copy.owner != TOwner::Sure; });
    found.saveLeavesSome =
        std::any_of(copies.begin(), copies.end(), [](const TFoundCopy &copy) { return !saveEnded(copy); });
    for (const TFoundCopy &copy : copies)
        (copy.old ? found.oldText : found.newText).append(QFile::decodeName(copy.name));
    found.oldText.sort();
    found.newText.sort();
    return found;
}

} // namespace SafeFile
