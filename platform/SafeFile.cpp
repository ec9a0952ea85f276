#include "platform/SafeFile.h"

#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            return current;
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
// The whole new text of a copy into the file itself while it runs; never swept.
constexpr QByteArrayView kNewCopyMark = ".marlune-new-";

QByteArray tempPrefix(const QByteArray &base)
{
    return '.' + base.left(200) + kTempMark.toByteArray();
}

QByteArray ownMark()
{
    return TempFolder::instanceId().toLatin1() + '-';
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
    if (m_target.isEmpty())
        return fail(TWriteFailure::Other);
    const TargetState old = targetState(m_target, m_options.followLink, keepsMode());
    if (!old.replaceable)
        return fail(old.readOnly ? TWriteFailure::ReadOnlyFile : TWriteFailure::Other);
    const QByteArray folder = folderOf(m_target);
    const QByteArray prefix = tempPrefix(nameOf(m_target));
    // What an interrupted save of this target left goes before it leaves another copy.
    removeLeftovers(folder, prefix);
    const QByteArray mark = ownMark();
    const mode_t createMode = m_options.permissions ? 0600 : 0666;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QByteArray name = folder + '/' + prefix + mark + randomSuffix();
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST || error == ELOOP)
                continue;
            return failWith(error, true);
        }
        m_fd = fd;
        m_tempName = std::move(name);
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
    bool ok = true;
    if (modified.isValid())
        setModified(m_fd, modified);
    if (m_options.sync && ::fsync(m_fd) != 0)
        ok = failWith(errno, true);
    if (ok)
        ok = replaceTarget();
    if (m_fd >= 0 && ::close(m_fd) != 0 && ok)
        ok = failWith(errno, true); // close reports errors of delayed writes on some file systems
    m_fd = -1;
    if (!ok) {
        if (!m_tempName.isEmpty())
            ::unlink(m_tempName.constData());
        m_tempName.clear();
        return false;
    }
    m_tempName.clear();
    if (m_options.sync) {
        const int dir = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

// The last step of a commit: the synced temporary file takes the target's place, or,
// where that would lose the target's links, owner or group, its bytes go into the
// target itself.
bool Writer::replaceTarget()
{
    // The target may have changed while the bytes were written: a file made read-only
    // meanwhile is refused here, just before it would be replaced, and one whose mode
    // changed otherwise keeps its new mode.
    if (!keepsMode())
        return std::rename(m_tempName.constData(), m_target.constData()) == 0 || failWith(errno, true);
    const TargetState now = targetState(m_target, m_options.followLink, true);
    if (!now.replaceable)
        return fail(now.readOnly ? TWriteFailure::ReadOnlyFile : TWriteFailure::Other);
    if (m_options.followLink && renameLoses(now, m_fd))
        return copyIntoTarget();
    // A change of owner clears the set-id bits: the mode comes after it.
    if (now.regular && ::fchmod(m_fd, now.mode) != 0)
        return failWith(errno, true);
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return failWith(errno, true);
    }
    m_fd = -1;
    return std::rename(m_tempName.constData(), m_target.constData()) == 0 || failWith(errno, true);
}

bool Writer::copyIntoTarget()
{
    // From here on the temporary file is the only whole copy of the new text, should
    // the copy be cut short: it takes a name that no sweep removes.
    const QByteArray kept = folderOf(m_target) + '/' + '.' + nameOf(m_target).left(200) +
                            kNewCopyMark.toByteArray() + ownMark() + randomSuffix();
    if (::rename(m_tempName.constData(), kept.constData()) != 0)
        return failWith(errno, true);
    m_tempName = kept;
    const int target = ::open(m_target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0)
        return failWith(errno, false);
    struct stat st {};
    const bool regular = ::fstat(target, &st) == 0 && S_ISREG(st.st_mode);
    // Room for the new bytes before the first old byte changes.
    bool ok = regular || fail(TWriteFailure::Other);
    if (ok && m_written > st.st_size && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, m_written) != 0 &&
        errno != EOPNOTSUPP)
        ok = failWith(errno, false);
    QByteArray block(qsizetype(std::min<int64_t>(kCopyBlock, std::max<int64_t>(m_written, 1))), '\0');
    const int source = ::open(m_tempName.constData(), O_RDONLY | O_CLOEXEC);
    if (ok && source < 0)
        ok = failWith(errno, true);
    bool touched = false;
    for (int64_t at = 0; ok && at < m_written;) {
        const ssize_t n = ::pread(source, block.data(), size_t(std::min<int64_t>(block.size(), m_written - at)), at);
        if (n <= 0) {
            ok = failWith(n < 0 ? errno : EIO, true);
            break;
        }
        touched = true;
        if (!writeAt(target, block.constData(), n, at))
            ok = failWith(errno, false);
        at += n;
    }
    if (source >= 0)
        ::close(source);
    if (ok) {
        touched = touched || st.st_size != m_written;
        if (::ftruncate(target, m_written) != 0)
            ok = failWith(errno, false);
    }
    struct stat written {};
    if (ok && ::fstat(m_fd, &written) == 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
        ::futimens(target, times);
    }
    if (ok && m_options.sync && ::fsync(target) != 0)
        ok = failWith(errno, false);
    if (::close(target) != 0 && ok)
        ok = failWith(errno, false);
    if (!ok) {
        // A target changed part way keeps the whole new text beside it.
        if (touched)
            m_tempName.clear();
        return false;
    }
    ::unlink(m_tempName.constData());
    m_tempName.clear();
    return true;
}

void Writer::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempName.isEmpty())
        ::unlink(m_tempName.constData());
    m_tempName.clear();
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

} // namespace SafeFile
