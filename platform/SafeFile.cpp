#include "platform/SafeFile.h"

#include "platform/RawFile.h"
#include "platform/SaveCopies.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using RawFile::finalTarget;
using RawFile::folderOf;
using RawFile::isFile;
using RawFile::kCopyBlock;
using RawFile::nameOf;
using RawFile::namesFile;
using RawFile::renameNoReplace;
using RawFile::syncFolder;
using RawFile::writeFully;
using SaveCopies::copyName;
using SaveCopies::fileIdAt;
using SaveCopies::kNewCopyMark;
using SaveCopies::kOldCopyMark;
using SaveCopies::noteOf;
using SaveCopies::ownMark;
using SaveCopies::randomSuffix;
using SaveCopies::removeCopiesOf;
using SaveCopies::removeLeftovers;
using SaveCopies::tempPrefix;
using SaveCopies::TBesideCopy;
using SaveCopies::TFileId;
using SaveCopies::TLinkNote;

constexpr int kNameAttempts = 16;

mode_t modeOf(QFileDevice::Permissions p)
{
    const auto bits = static_cast<unsigned>(p.toInt());
    // Qt keeps owner (0x7000), user (0x0700), group (0x0070) and other (0x0007) triples.
    const unsigned owner = ((bits >> 12) | (bits >> 8)) & 7;
    return static_cast<mode_t>(owner << 6 | ((bits >> 4) & 7) << 3 | (bits & 7));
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

bool sameTime(const timespec &one, const timespec &other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// Whether the file's links, mode, owner or group changed between two looks: that alone
// gives it a new change time (a hard link of it removed, the file made read-only).
bool linksOrModeChanged(const struct stat &one, const struct stat &other)
{
    return one.st_nlink != other.st_nlink || one.st_mode != other.st_mode || one.st_uid != other.st_uid ||
           one.st_gid != other.st_gid;
}

// Whether now, the file a save wrote as its descriptor tells, is as the save's last write
// left it (leftAs): its size and modification time, and, where nothing else explains a new
// change time (a rename between, which gives the file one, or new links or mode), its
// change time, which a write that puts the modification time back still moves.
bool leftAsSaved(const struct stat &leftAs, const struct stat &now, bool renamed)
{
    return now.st_size == leftAs.st_size && sameTime(now.st_mtim, leftAs.st_mtim) &&
           (renamed || sameTime(now.st_ctim, leftAs.st_ctim) || linksOrModeChanged(leftAs, now));
}

// Waits until the clock file systems stamp writes with has passed at, a tick at most: a
// write made after that gets a later time than at, so that another program's write just
// after the save's own shows in the file's times. A time further ahead (a modification
// time the caller set) is left alone.
void waitPastTime(const timespec &at)
{
    constexpr int64_t kTickCeilingNs = 100'000'000;
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        const int64_t aheadNs = (int64_t(at.tv_sec) - int64_t(now.tv_sec)) * 1'000'000'000 +
                                (int64_t(at.tv_nsec) - int64_t(now.tv_nsec));
        if (aheadNs < 0 || aheadNs > kTickCeilingNs)
            return;
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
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
    m_nameLeft = false;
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
        ::fstat(fd, &m_tempFile);
        m_tempName = std::move(name);
        m_tempNote = std::move(note);
        // Nothing else has the new file yet, so the lock is had at once where the file
        // system keeps locks at all.
        if (m_options.lockCopies && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            m_lockFd = RawFile::duplicate(fd);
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
    m_leftAs.reset();
    m_copiesMade.clear();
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
        return removeCopiesOf(target, nullptr, m_copiesMade);
    TFileId file{
        .device = uint64_t(before->st_dev), .inode = uint64_t(before->st_ino), .born = {}, .disk = {}};
    if (m_targetBirth && m_targetBirth->device == file.device && m_targetBirth->inode == file.inode)
        file.born = m_targetBirth->born;
    removeCopiesOf(target, &file, m_copiesMade);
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
        noteLeftAs(m_fd);
        if (changedAtLastLook() || std::rename(m_tempName.constData(), m_target.constData()) != 0)
            return m_failed ? false : failWith(errno, true);
        step(TCopyStep::Landed);
        takeWrittenFile(m_fd, true);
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
    noteLeftAs(m_fd);
    if (changedAtLastLook() || notAFileAtLastLook())
        return false;
    // Kept open past the close, which reports a delayed write's error, to tell what the
    // rename put at the name.
    const int written = RawFile::duplicate(m_fd);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    bool ok = closed || failWith(errno, true);
    if (ok && std::rename(m_tempName.constData(), m_target.constData()) != 0)
        ok = failWith(errno, true);
    if (ok)
        step(TCopyStep::Landed);
    if (ok && written >= 0)
        takeWrittenFile(written, true);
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

void Writer::noteLeftAs(int fd)
{
    m_leftAs.reset();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    waitPastTime(st.st_mtim);
    m_leftAs = st;
}

bool Writer::takeWrittenFile(int fd, bool renamed)
{
    struct stat st {};
    // Where either look failed, nothing is taken: the save cannot tell what it left.
    if (::fstat(fd, &st) != 0 || !m_leftAs)
        return true;
    if (!leftAsSaved(*m_leftAs, st, renamed))
        return false;
    if (namesFile(m_target, st))
        m_writtenFile = st;
    return true;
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
    m_copiesMade.clear();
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
    TBesideCopy old(copyName(m_target, kOldCopyMark, target.fd, locked));
    bool ok = old.copyFrom(target.fd, st.st_size, m_options.sync, locked) || failWith(errno, true);
    // The temporary file takes a name no sweep by name removes.
    TBesideCopy fresh(copyName(m_target, kNewCopyMark, target.fd, locked));
    m_copiesMade = {old.path(), fresh.path()};
    if (ok && !fresh.takeOver(m_tempName, m_tempFile))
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
    if (ok) {
        // The file is whole: a start after a kill from here on removes the copies.
        old.note();
        fresh.note();
        step(TCopyStep::Copied);
        // Another program's write after the read-back: the file is not what the copy left.
        ok = takeWrittenFile(target.fd, false) || changedWhileCopying(st);
    }
    if (!ok) {
        // A file changed part way, or by another program meanwhile, keeps both whole texts
        // beside it; one not changed loses none.
        if (touched || m_failure == TWriteFailure::ChangedWhileCopying) {
            linkNote.leave();
            old.keep();
            old.leaveEnded();
            fresh.keep();
            fresh.leaveEnded();
            m_keptOld = old.path();
            m_keptNew = fresh.path();
        }
        return false;
    }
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

bool Writer::changedWhileCopying(const struct stat &file)
{
    m_nameLeft = !namesFile(m_target, file);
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
            return changedWhileCopying(file);
    }
    touched = touched || oldSize != m_written;
    if (!stillAsCopiedAt(m_target, target, file, std::max(oldSize, m_written)))
        return changedWhileCopying(file);
    if (oldSize > m_written && ::ftruncate(target, m_written) != 0)
        return failWith(errno, false);
    struct stat written {};
    if (::fstat(m_fd, &written) == 0) {
        waitPastTime(written.st_mtim);
        const timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
        ::futimens(target, times);
    }
    if (m_options.sync && ::fsync(target) != 0)
        return failWith(errno, false);
    // The file as this copy leaves it, before the read-back: a write after that block was
    // read shows in its times alone.
    noteLeftAs(target);
    if (!stillAsCopiedAt(m_target, target, file, m_written) || !holdsCopied(target, copied))
        return changedWhileCopying(file);
    return true;
}

void Writer::dropTemporary()
{
    if (!m_tempName.isEmpty())
        RawFile::removeIfNames(m_tempName, m_tempFile);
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

} // namespace SafeFile
