#include "platform/SaveCopies.h"

#include "platform/CutShortNotes.h"
#include "platform/RawFile.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QHashFunctions>
#include <QMultiHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace SaveCopies {

namespace {

using RawFile::copyBytes;
using RawFile::finalTarget;
using RawFile::folderOf;
using RawFile::nameOf;
using RawFile::namesFile;
using RawFile::ownRegularFile;
using RawFile::renameNoReplace;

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

// What a copy's name keeps of the file's name. Earlier builds kept 200 bytes and no key;
// the key now names the file whole, so the start is shorter to leave room for it.
constexpr qsizetype kOldCopyStart = 200;
constexpr qsizetype kCopyStart = 150;

// The parts of a key after "<device>_<inode>_<hash>", in this order: the file system's own
// identity, the lock mark and the mark of a save that had ended when it left the copy.
constexpr QByteArrayView kDiskPart = "_f";
constexpr QByteArrayView kLockedPart = "_l";
constexpr QByteArrayView kEndedPart = "_e";

// The longest name of a copy: the start of the file's name, the mark, and a run id, a
// random part and five numbers in base 36, 13 characters each at most.
constexpr qsizetype kLongestBase36 = 13;
constexpr qsizetype kLongestCopyName = 1 + kCopyStart + kOldCopyMark.size() + 2 * (kLongestBase36 + 1) +
                                       3 * kLongestBase36 + 2 + kDiskPart.size() + kLongestBase36 +
                                       kLockedPart.size() + kEndedPart.size();
static_assert(kLongestCopyName <= NAME_MAX);

QByteArray base36(uint64_t value)
{
    return QByteArray::number(quint64(value), 36);
}

// The file system's own identity (statfs's f_fsid), as a copy's key keeps it: ext4 and
// others derive it from the disk's UUID, so it stays when the disk comes back under
// another device number. All zero is a file system that gives none.
std::optional<uint64_t> diskIdOf(const struct statfs &disk)
{
    const auto half = [&disk](int at) { return uint64_t(uint32_t(disk.f_fsid.__val[at])); };
    const uint64_t id = half(0) | half(1) << 32;
    return id != 0 ? std::optional<uint64_t>(id) : std::nullopt;
}

std::optional<uint64_t> diskIdAt(const QByteArray &path)
{
    struct statfs disk {};
    return ::statfs(path.constData(), &disk) == 0 ? diskIdOf(disk) : std::nullopt;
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
    // The identity of the file's file system (TFileId::disk), where the key keeps it.
    std::optional<uint64_t> disk;
    // Locked while its save runs: a free lock tells that the save has ended.
    bool locked = false;
    // Left by a writer that returned: its save has ended.
    bool ended = false;
};

std::optional<uint64_t> base36Value(QByteArrayView text)
{
    if (!isBase36(text) || text.size() > 13)
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toByteArray().toULongLong(&ok, 36);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

// Whether parts[at] is the key part mark (its underscore aside), stepping past it when so.
bool markAt(const QList<QByteArray> &parts, qsizetype &at, QByteArrayView mark)
{
    const bool there = at < parts.size() && parts[at] == mark.sliced(1);
    at += there ? 1 : 0;
    return there;
}

// Reads "<device>_<inode>_<hash>", then "_f<disk>" where the file system's identity was
// known, "_l" for a locked copy and "_e" for one left by a writer that returned, into copy.
bool readKey(QByteArrayView key, TCopyName &copy)
{
    const QList<QByteArray> parts = key.toByteArray().split('_');
    if (parts.size() < 3)
        return false;
    const auto device = base36Value(parts[0]);
    const auto inode = base36Value(parts[1]);
    const auto hash = base36Value(parts[2]);
    if (!device || !inode || !hash)
        return false;
    qsizetype at = 3;
    if (at < parts.size() && parts[at].startsWith(kDiskPart.sliced(1))) {
        const auto disk = base36Value(QByteArrayView(parts[at]).sliced(1));
        if (!disk)
            return false;
        if (*disk != 0)
            copy.disk = disk;
        ++at;
    }
    copy.locked = markAt(parts, at, kLockedPart);
    copy.ended = markAt(parts, at, kEndedPart);
    if (at != parts.size())
        return false;
    copy.keyed = true;
    copy.device = *device;
    copy.inode = *inode;
    copy.hash = *hash;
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

// How surely a copy keyed with the file's inode, on the file's disk, is the file's. Where
// the file system keeps when files were made, that decides before any name: a file made
// after the copy got the number of a removed file, even when it took that file's name too,
// and the copy is the removed file's, perhaps its only whole text. Elsewhere the name the
// copy was made for tells: surely the file's when that name is the file now, else maybe;
// only maybe for a copy keyed under another device number (renumbered), as one file system
// identity may stand for two disks (a disk and its image copy).
TOwner ownerByNumber(TFolderNames &beside, const QByteArray &name, const TCopyName &copy, const TFileId &file,
                     bool renumbered)
{
    // Copies are made beside the file, so a copy of the file sits on its device. One on
    // another now was made on a disk that had the number then (a disk mounted again,
    // another given its old number): its key names another file.
    const std::optional<TFileId> made = fileIdAt(beside.folder() + '/' + name, true);
    if (!made || made->device != file.device)
        return TOwner::None;
    if (file.born && made->born)
        return bornAfter(*file.born, *made->born) ? TOwner::None : TOwner::Sure;
    if (renumbered)
        return TOwner::Maybe;
    return madeForFileThere(beside, copy, file) ? TOwner::Sure : TOwner::Maybe;
}

// How surely the copy called name in folder is one of the file (file: what stands there,
// when anything does): by its key, the file's device and inode and what tells the file
// from one that had its number before. A copy named for the file's name (fileName) but
// keyed with another file was made for a file that has since left the name (removed, or
// another put in its place): it is that file's, never the one at the name now. Only a
// copy of an earlier build, which has no key, is told by its name alone.
TOwner ownerOf(TFolderNames &beside, const QByteArray &name, const TCopyName &copy, QByteArrayView fileName,
               const TFileId *file, bool startShared)
{
    if (!copy.keyed)
        return !fileName.isEmpty() && namedForFile(copy, fileName, startShared) ? TOwner::Sure : TOwner::None;
    if (!file || copy.inode != file->inode)
        return TOwner::None;
    // Two file systems that tell who they are, and are not the same: another disk was
    // given the device number.
    if (copy.disk && file->disk && *copy.disk != *file->disk)
        return TOwner::None;
    if (copy.device == file->device)
        return ownerByNumber(beside, name, copy, *file, false);
    // The file's disk came back under another device number: only the file system's own
    // identity, which stays, tells it is the disk the copy was made on.
    if (!copy.disk || !file->disk)
        return TOwner::None;
    return ownerByNumber(beside, name, copy, *file, true);
}

struct TFoundCopy {
    QByteArray name;
    // The copy's whole path: its folder and name.
    QByteArray path;
    bool old = false;
    QByteArray run;
    TOwner owner = TOwner::None;
    bool locked = false;
    bool ended = false;
};

TFoundCopy foundCopy(const QByteArray &folder, const QByteArray &name, const TCopyName &copy, TOwner owner)
{
    return {name, folder + '/' + name, copy.old, copy.run.toByteArray(), owner, copy.locked, copy.ended};
}

bool anySure(const std::vector<TFoundCopy> &copies)
{
    return std::any_of(copies.begin(), copies.end(),
                       [](const TFoundCopy &copy) { return copy.owner == TOwner::Sure; });
}

// Whether the save that left a copy has ended. A copy its writer marked when it returned
// has. A locked copy tells by its own lock, which its writer holds until it returns and
// which goes with a killed process: the run that made it, and whatever became of that
// run's lock file, do not matter. An unlocked copy otherwise (its disk refused the lock, its
// process was killed; or of an earlier build) tells by its run: this one, or one whose
// lock is free; a run whose lock cannot be tried (kept in another temporary folder, or
// cleared away) may still be copying, as the start's sweeps count it.
bool saveEnded(const TFoundCopy &copy)
{
    if (copy.ended)
        return true;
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
// named by the program's runs with the file's own inode, that are or may be the file's
// (ownerOf).
std::vector<TFoundCopy> copiesByKey(const QByteArray &folder, const TFileId &file)
{
    std::vector<QByteArray> names;
    TFolderNames beside(folder);
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::optional<TCopyName> copy = readCopyName(entry->d_name);
            if (copy && copy->keyed && copy->inode == file.inode)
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

// A note of the file: by its device and inode, or by its inode under another device number
// (renumbered), which may be the file's on its disk mounted again as well as another disk's
// file's.
struct TFileNote {
    CutShortNotes::TNote note;
    bool renumbered = false;
};

// The notes of the file that lead to a folder on its device now; those that lead elsewhere
// are another disk's file's (a disk mounted again, another given its old number).
std::vector<TFileNote> notesOf(const TFileId &file)
{
    std::vector<TFileNote> notes;
    for (CutShortNotes::TNote &note : CutShortNotes::of(file.device, file.inode)) {
        if (!onOtherDevice(note.folder, file.device))
            notes.push_back({std::move(note), false});
    }
    if (!file.disk)
        return notes;
    for (CutShortNotes::TNote &note : CutShortNotes::ofOtherDevices(file.device, file.inode)) {
        if (!onOtherDevice(note.folder, file.device))
            notes.push_back({std::move(note), true});
    }
    return notes;
}

// The copies of the file that a save by another of its hard links, in another folder
// than here, left beside that link, found by the notes of the file: their folder, empty
// when none is found. A note by the file's own device that leads to none goes; one under
// another device number may be another disk's file's, and stays.
QString copiesByNote(const TFileId &file, const QByteArray &here, std::vector<TFoundCopy> &copies)
{
    for (const TFileNote &noted : notesOf(file)) {
        const CutShortNotes::TNote &note = noted.note;
        if (!sameFolder(note.folder, here))
            copies = copiesByKey(note.folder, file);
        if (!copies.empty())
            return QFile::decodeName(note.folder);
        if (!noted.renumbered)
            CutShortNotes::drop(note.path);
    }
    return {};
}

} // namespace

QByteArray ownMark()
{
    return TempFolder::instanceId().toLatin1() + '-';
}

QByteArray randomSuffix()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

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

// A copy beside target that a copy into it keeps:
// ".<start of its name><mark><run>-<random>-<device>_<inode>_<hash of its whole name>",
// and "_l" when the copy is locked (flock) for as long as its save runs. The key tells
// the copy's file by its whole name, and by the file itself when another of its hard
// links is opened; the lock tells whether its save has ended, whatever becomes of the
// run that made it.
QByteArray copyName(const QByteArray &target, QByteArrayView mark, int file, bool locked)
{
    struct stat st {};
    if (::fstat(file, &st) != 0)
        return {};
    struct statfs disk {};
    const std::optional<uint64_t> diskId = ::fstatfs(file, &disk) == 0 ? diskIdOf(disk) : std::nullopt;
    const QByteArray name = nameOf(target);
    return folderOf(target) + '/' + '.' + copyStart(name).toByteArray() + mark.toByteArray() + ownMark() +
           randomSuffix() + '-' + base36(st.st_dev) + '_' + base36(st.st_ino) + '_' + base36(nameHash(name)) +
           (diskId ? kDiskPart.toByteArray() + base36(*diskId) : QByteArray()) +
           (locked ? kLockedPart.toByteArray() : QByteArray());
}

std::optional<TFileId> fileIdAt(const QByteArray &path, bool noFollow)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), noFollow ? AT_SYMLINK_NOFOLLOW : 0, STATX_INO | STATX_BTIME,
                &st) != 0)
        return std::nullopt;
    TFileId id{.device = uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor)),
               .inode = st.stx_ino,
               .born = {},
               .disk = {}};
    if (st.stx_mask & STATX_BTIME)
        id.born = timespec{time_t(st.stx_btime.tv_sec), long(st.stx_btime.tv_nsec)};
    return id;
}

void removeCopiesOf(const QByteArray &target, const TFileId *given, const QList<QByteArray> &madeNow)
{
    // The identity of the file's file system is the one at the target, whatever stands there
    // after the save.
    std::optional<TFileId> known;
    if (given) {
        known = *given;
        if (!known->disk)
            known->disk = diskIdAt(target);
    }
    const TFileId *file = known ? &*known : nullptr;
    const auto removed = [&madeNow](const TFoundCopy &copy) {
        // What stands at the names of this save's own copies is another program's now.
        if (copy.owner != TOwner::Sure || madeNow.contains(copy.path))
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
    for (const TFileNote &noted : notesOf(*file)) {
        const std::vector<TFoundCopy> copies = copiesByKey(noted.note.folder, *file);
        bool kept = noted.renumbered && copies.empty();
        for (const TFoundCopy &copy : copies)
            kept = !removed(copy) || kept;
        if (!kept)
            CutShortNotes::drop(noted.note.path);
    }
}

TBesideCopy::TBesideCopy(QByteArray path) : m_path(std::move(path)) {}

TBesideCopy::~TBesideCopy()
{
    if (m_made && !m_left)
        RawFile::removeIfNames(m_path, m_file);
    if (m_lock >= 0)
        ::close(m_lock);
    TempFolder::dropNote(m_note);
}

bool TBesideCopy::copyFrom(int from, int64_t size, bool sync, bool locked)
{
    note();
    const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    m_made = fd >= 0 && ::fstat(fd, &m_file) == 0;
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

bool TBesideCopy::lock(int fd)
{
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0)
        return false;
    if (!namesFile(m_path, st)) {
        m_made = false;
        errno = EAGAIN;
        return false;
    }
    m_lock = RawFile::duplicate(fd);
    return m_lock >= 0;
}

void TBesideCopy::leaveEnded()
{
    leave();
    const std::optional<TCopyName> copy = readCopyName(nameOf(m_path));
    if (!m_made || !copy || !copy->keyed || copy->locked || copy->ended)
        return;
    const QByteArray ended = m_path + kEndedPart.toByteArray();
    if (renameNoReplace(m_path, ended))
        m_path = ended;
}

bool TBesideCopy::takeOver(const QByteArray &temporary, const struct stat &file)
{
    note();
    m_file = file;
    m_made = ::rename(temporary.constData(), m_path.constData()) == 0;
    return m_made;
}

void TBesideCopy::keep()
{
    TempFolder::dropNote(std::exchange(m_note, {}));
}

void TBesideCopy::note()
{
    if (m_note.isEmpty())
        m_note = noteOf(m_path);
}

void TBesideCopy::handOver(QByteArray &path, QByteArray &pathNote)
{
    note();
    path = std::exchange(m_path, {});
    pathNote = std::exchange(m_note, {});
    m_made = false;
}

TLinkNote::~TLinkNote()
{
    CutShortNotes::drop(m_note);
}

void TLinkNote::add(const struct stat &file, const QByteArray &folder)
{
    char real[PATH_MAX];
    if (::realpath(folder.constData(), real))
        m_note = CutShortNotes::add(file.st_dev, file.st_ino, real);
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
    std::optional<TFileId> file = fileIdAt(target);
    if (file)
        file->disk = diskIdAt(target);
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

} // namespace SaveCopies
