#include "platform/SafeFile.h"

#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
// The whole new text and the whole old text of a copy into the file itself while it
// runs; never swept by name.
constexpr QByteArrayView kNewCopyMark = ".marlune-new-";
constexpr QByteArrayView kOldCopyMark = ".marlune-old-";

// A hidden name beside target with the given mark, this run's id and a random part.
QByteArray besideName(const QByteArray &target, QByteArrayView mark)
{
    return folderOf(target) + '/' + '.' + nameOf(target).left(200) + mark.toByteArray() +
           TempFolder::instanceId().toLatin1() + '-' + randomSuffix();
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

void syncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
        TempFolder::dropNote(m_note);
    }
    TBesideCopy(const TBesideCopy &) = delete;
    TBesideCopy &operator=(const TBesideCopy &) = delete;

    // Makes the copy of the first size bytes of the file source, synced when asked.
    // False with errno set when it cannot be made whole (a full disk: ENOSPC).
    bool copyFrom(const QByteArray &source, int64_t size, bool sync)
    {
        const int from = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0)
            return false;
        note();
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        m_made = fd >= 0;
        bool ok = m_made;
        if (ok && size > 0 && ::fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP)
            ok = false;
        ok = ok && copyBytes(from, fd, size) && (!sync || ::fsync(fd) == 0);
        int error = ok ? 0 : errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        ::close(from);
        errno = error;
        return ok;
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

private:
    QByteArray m_path;
    QByteArray m_note;
    bool m_made = false;
    bool m_left = false;
};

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
        dropTemporary();
        return false;
    }
    m_tempName.clear();
    TempFolder::dropNote(std::exchange(m_tempNote, {}));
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

void Writer::step(TCopyStep at) const
{
    if (m_options.onCopyStep)
        m_options.onCopyStep(at);
}

bool Writer::copyIntoTarget()
{
    step(TCopyStep::BeforeBackup);
    const int target = ::open(m_target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0)
        return failWith(errno, false);
    struct stat st {};
    bool ok = (::fstat(target, &st) == 0 && S_ISREG(st.st_mode)) || fail(TWriteFailure::Other);
    // The old text, whole and synced beside the file before its first byte changes.
    TBesideCopy old(besideName(m_target, kOldCopyMark));
    if (ok && !old.copyFrom(m_target, st.st_size, m_options.sync))
        ok = failWith(errno, true);
    // The temporary file takes a name no sweep by name removes.
    TBesideCopy fresh(besideName(m_target, kNewCopyMark));
    if (ok && !fresh.takeOver(m_tempName))
        ok = failWith(errno, true);
    if (ok) {
        TempFolder::dropNote(std::exchange(m_tempNote, {}));
        m_tempName.clear();
        if (m_options.sync)
            syncFolder(folderOf(m_target));
        step(TCopyStep::AfterBackup);
        // From here until the file is whole again, the two copies may be the only whole
        // texts: no start may remove them.
        old.keep();
        fresh.keep();
    }
    bool touched = false;
    if (ok)
        ok = copyBlocks(target, st.st_size, touched);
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
        // A file changed part way keeps both whole texts beside it; one not changed
        // loses none.
        if (touched) {
            old.leave();
            fresh.leave();
        }
        return false;
    }
    old.note();
    fresh.note();
    step(TCopyStep::Copied);
    return true;
}

// Copies the new text (m_written bytes of the temporary file, still open as m_fd) over
// the oldSize bytes of target, from its start, and cuts what is left of the old text.
bool Writer::copyBlocks(int target, int64_t oldSize, bool &touched)
{
    // Room for the new bytes before the first old byte changes.
    if (m_written > oldSize && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, m_written) != 0 &&
        errno != EOPNOTSUPP)
        return failWith(errno, false);
    QByteArray block(qsizetype(std::min<int64_t>(kCopyBlock, std::max<int64_t>(m_written, 1))), '\0');
    for (int64_t at = 0; at < m_written;) {
        const ssize_t n = ::pread(m_fd, block.data(), size_t(std::min<int64_t>(block.size(), m_written - at)), at);
        if (n <= 0)
            return failWith(n < 0 ? errno : EIO, true);
        touched = true;
        if (!writeAt(target, block.constData(), n, at))
            return failWith(errno, false);
        at += n;
        step(TCopyStep::Copying);
    }
    touched = touched || oldSize != m_written;
    return ::ftruncate(target, m_written) == 0 || failWith(errno, false);
}

void Writer::dropTemporary()
{
    if (!m_tempName.isEmpty())
        ::unlink(m_tempName.constData());
    m_tempName.clear();
    TempFolder::dropNote(std::exchange(m_tempNote, {}));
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

namespace {

// The run id in the tail of a temporary's name (what follows its mark), when the tail
// is "<run>-<random>"; empty otherwise.
QByteArrayView runOfTail(QByteArrayView tail)
{
    const qsizetype dash = tail.indexOf('-');
    if (dash < 0 || !isBase36(tail.first(dash)) || !isBase36(tail.sliced(dash + 1)))
        return {};
    return tail.first(dash);
}

} // namespace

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
        return at >= 2 && runOfTail(QByteArrayView(name).sliced(at + mark.size())) == run;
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
    const QByteArray folder = folderOf(target);
    const QByteArray start = '.' + nameOf(target).left(200);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(start))
            continue;
        const QByteArrayView rest = name.sliced(start.size());
        QStringList *kind = rest.startsWith(kOldCopyMark)   ? &found.oldText
                            : rest.startsWith(kNewCopyMark) ? &found.newText
                                                            : nullptr;
        static_assert(kOldCopyMark.size() == kNewCopyMark.size());
        if (!kind || runOfTail(rest.sliced(kOldCopyMark.size())).isEmpty())
            continue;
        struct stat st {};
        if (::lstat((folder + '/' + name.toByteArray()).constData(), &st) == 0 && S_ISREG(st.st_mode))
            kind->append(QFile::decodeName(name.toByteArray()));
    }
    ::closedir(dir);
    found.oldText.sort();
    found.newText.sort();
    return found;
}

} // namespace SafeFile
