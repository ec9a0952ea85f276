#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <optional>

#include <sys/stat.h>

// The bookkeeping of what a save leaves beside a file (SafeFile): the names of its
// temporary file and of the two copies a copy into the file keeps, the copies' keys and
// locks, whose copies they are, their notes, and finding and removing them.
//
// A temporary file is ".<name>.marlune-tmp-<run>-<random>"; the copies of a copy into the
// file are ".<name>.marlune-old-<run>-<random>-<key>" and ".<name>.marlune-new-<run>-<random>-<key>",
// where <key> is "<device>_<inode>_<hash of its whole name>" of the file, then
// "_f<identity>" where its file system tells its own identity (statfs's f_fsid, which stays
// when the disk comes back under another device number), "_l" when the copies are locked
// (flock) for as long as their save runs, and "_e" on unlocked copies that their writer
// left when it returned: their save has ended. All in base 36. Keys of earlier builds
// (without the identity, or without any key) are still read.
namespace SaveCopies {

// A temporary file's mark: ".marlune-tmp-<run>-<random>" after the start of the name,
// the writer's run id (TempFolder::instanceId), whose lock tells a later writer whether
// the run still lives: a file an interrupted save left goes, one a running instance
// writes stays, even when that instance runs where this one cannot see its processes.
// The program's own mark keeps the hidden copies other programs leave beside their files
// (".notes.txt.tmp-1a2b") out of every sweep.
inline constexpr QByteArrayView kTempMark = ".marlune-tmp-";
// The whole new text and the whole old text of a copy into the file itself while it
// runs; never swept by name.
inline constexpr QByteArrayView kNewCopyMark = ".marlune-new-";
inline constexpr QByteArrayView kOldCopyMark = ".marlune-old-";

// "<run>-": this run's part of the names it leaves.
QByteArray ownMark();
// A random part of a name, in base 36.
QByteArray randomSuffix();
// Notes path in the run's folder, whole, so that a start in another folder finds it.
QByteArray noteOf(const QByteArray &path);

// The start of the temporary files' names beside a file named base.
QByteArray tempPrefix(const QByteArray &base);
// Removes the left-over temporary files in folder whose names begin with prefix (all
// temporary files when prefix is empty): those whose run has ended. Only the user's own
// regular files go. The number removed.
int removeLeftovers(const QByteArray &folder, const QByteArray &prefix);
// As removeLeftovers for a whole folder.
int removeLeftoverTemporaries(const QString &folder);
// Removes the temporary file that a note of an ended run names (TempFolder::TNoteSweep)
// when it is still there and still one of the temporaries that run wrote beside a
// file: a regular file of this user, named with the program's mark and the run's id.
void removeNotedTemporary(const QString &runId, const QByteArray &note);

// A copy beside target that a copy into it keeps (mark: kOldCopyMark or kNewCopyMark),
// keyed with the file copied into, open as file, and marked locked when it is. Empty when
// the file cannot be looked at.
QByteArray copyName(const QByteArray &target, QByteArrayView mark, int file, bool locked);

// A file as the keys of its copies name it: its device and inode, when it was made where
// its file system keeps that, and its file system's own identity where it tells one. The
// number alone does not tell the file: a file made after another was removed may get that
// one's inode number at once; and the device number alone does not tell the disk: one
// mounted again may get another.
struct TFileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::optional<timespec> born;
    std::optional<uint64_t> disk;
};

// What stands at path, following links (not when noFollow); none when nothing does. Its
// disk's identity is left unknown: only the file the copies are looked for needs it.
std::optional<TFileId> fileIdAt(const QByteArray &path, bool noFollow = false);

// Removes what earlier copies into the file at target left beside it, once a save
// made the file whole: file is what stood there before the save (its file system's
// identity, when not given, the one at target). Only the copies surely
// the file's go, and of those only the ones whose save has ended (another run's copy may
// run now). madeNow: the names of the copies the save itself made, which went with it: what
// stands there now is not of an earlier save.
void removeCopiesOf(const QByteArray &target, const TFileId *file, const QList<QByteArray> &madeNow = {});

// One of the two whole texts a copy into the file itself keeps beside it: noted in the
// run's folder while a start may remove it, and removed when it goes out of scope
// unless left for the reader.
class TBesideCopy {
public:
    explicit TBesideCopy(QByteArray path);
    ~TBesideCopy();
    TBesideCopy(const TBesideCopy &) = delete;
    TBesideCopy &operator=(const TBesideCopy &) = delete;

    // Makes the copy of the first size bytes of the open file from, synced when asked,
    // and, when locked, holds its lock until this goes. False with errno set when it
    // cannot be made whole (a full disk: ENOSPC).
    bool copyFrom(int from, int64_t size, bool sync, bool locked);
    // Gives the file temporary (file: the file it names) this copy's name.
    bool takeOver(const QByteArray &temporary, const struct stat &file);
    // Drops the note: no start removes the copy.
    void keep();
    // Notes the copy again: a start after a kill removes it.
    void note();
    // The copy stays when this goes.
    void leave() { m_left = true; }
    // The copy stays when this goes, as one of a save that has ended: its writer returns.
    // A locked copy tells so by its lock; an unlocked one (its disk refused the lock) is
    // marked so by its name, which path() gives then.
    void leaveEnded();
    const QByteArray &path() const { return m_path; }
    // Hands the copy, and its note, over to whoever now keeps it.
    void handOver(QByteArray &path, QByteArray &pathNote);

private:
    // Locks the copy just made as fd. A save of the file ending in another process may
    // have found it unlocked first and removed it: then its name is gone (EAGAIN).
    bool lock(int fd);

    QByteArray m_path;
    // The copy made: only while m_path names it does it go with this.
    struct stat m_file {};
    QByteArray m_note;
    // Shares the copy's lock, held until this goes.
    int m_lock = -1;
    bool m_made = false;
    bool m_left = false;
};

// The note that leads the file's other hard links, in other folders, to the copies of a
// copy into it: kept while the copy runs, and after it when it was cut short.
class TLinkNote {
public:
    TLinkNote() = default;
    TLinkNote(const TLinkNote &) = delete;
    TLinkNote &operator=(const TLinkNote &) = delete;
    ~TLinkNote();
    void add(const struct stat &file, const QByteArray &folder);
    // The note stays when this goes.
    void leave() { m_note.clear(); }

private:
    QByteArray m_note;
};

// What a copy into the file at path that did not end left beside it, by file name: the
// whole text the file had before, and the whole text being saved; empty when none. Only
// regular files of this user named by the program's runs for this file count: by its
// whole name; a copy of an earlier build, named by the first 200 bytes of the name only,
// while no other name beside it begins with them; or, for a copy made through another of
// its hard links, by the file's device and inode and evidence that the file is the one
// that had that number when the copy was made, since a file made after another was
// removed may get its inode number, and its name too: where the file system keeps when
// files were made, the file was made no later than the copy, whatever its name; elsewhere
// the name the copy was made for still names the file. A copy keyed under another device
// number than the file's is the file's when its disk came back under a new number: the
// key's file system identity is the file's, the copy is on the file's device now, and
// the file was made no later than the copy (maybe, where the file system does not keep
// when files were made); one of another identity is never the file's. When none stands beside path, those that a copy
// into the file through another of its hard links left in that link's folder, found by
// the note the copy kept (CutShortNotes). A save that ends removes the copies surely the
// file's whose save has ended, and no others.
struct TCutShortCopies {
    QStringList oldText;
    QStringList newText;
    // The folder the copies are in when it is not path's: empty for copies beside path.
    QString folder;
    // Found by the file's device and inode alone where the file system cannot tell the
    // file from a removed one that had its number (nor, for a disk that came back under
    // another device number, the disk from another of the same identity): they may be
    // another file's, and no save removes them. Copies surely the file's are named without these.
    bool mayBelong = false;
    // Some are of a save not known to have ended (its run's lock is held, or out of
    // sight: kept in another temporary folder, or cleared since): a save leaves those.
    bool saveLeavesSome = false;
    bool any() const { return !oldText.isEmpty() || !newText.isEmpty(); }
};
TCutShortCopies cutShortCopiesBeside(const QString &path);

} // namespace SaveCopies
