#pragma once

#include "platform/SaveCopies.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

#include <sys/stat.h>

// Whole-file writes that never leave a half-written file behind: the bytes go
// to a new temporary file beside the target (created with O_EXCL|O_NOFOLLOW, so
// nothing standing at that name is ever written through), every write is
// checked, the file is synced, and only then is it renamed over the target. On
// any failure the temporary file is removed and the old file stays byte for byte.
//
// A save cut short (the process killed) leaves its temporary file, a hidden copy
// ".<name>.marlune-tmp-<run>-<random>" beside the target; the name tells which run
// wrote it (TempFolder::instanceId) and that it is the program's own. The next save to
// the same target removes those of that target whose run has ended, told by the run's
// lock (files of a running instance stay, wherever it runs), and
// removeLeftoverTemporaries clears a whole folder of them. Hidden temporaries of other
// programs are never touched, whatever their age.
//
// A save keeps what the old file was: its mode, its owner and group, and its hard
// links. When the new file cannot stand in for the old one (the old file has other
// links, or an owner or group this user cannot give the new file), the new bytes are
// copied into the old file itself. They are first written whole and synced to the
// temporary file as always, so a failed write leaves the old file as it was. Before the
// copy, a whole copy of the old bytes is made and synced beside the file
// (".<name>.marlune-old-<run>-<random>-<key>"; a folder without room for it fails the
// save before the file changes), and the temporary is renamed to
// ".<name>.marlune-new-<run>-<random>-<key>", where <name> is the start of the file's
// name and <key> its device, inode and a hash of its whole name, its file system's own
// identity where it tells one (SaveCopies), and "_l" after it when the copies are locked
// (flock) for as long as their save runs. Both go once the copied bytes are synced. A copy cut short (the process killed, the disk failing, another
// program changing the file meanwhile) thus leaves the whole old text and the whole new
// text beside the file; cutShortCopiesBeside finds them, no sweep removes them, and the
// next save of that very file (the one their key names) that ends, the file whole again,
// removes them once their save has ended for certain: their lock is free, which it is
// from the moment their writer returns or its process dies, whatever becomes of the
// run's lock file. Where the disk refuses locks, the writer marks the copies it leaves
// as of a save that has ended ("_e" after the key) when it returns; copies a killed
// process left unlocked, and copies of earlier builds, tell by their run's lock. While the
// copy runs, and after it when it was cut short, a note by the file's device and inode
// (CutShortNotes) names the folder of the copies, so that the file opened, or saved, by a
// hard link in another folder finds them too. The room the copy needs is reserved before
// its first byte, so a full disk fails it before the old bytes change.
//
// Each temporary file beside a target is noted in the run's folder
// (TempFolder::addNote) while it may be removed, and a start after the run ended removes
// what the notes name (removeNotedTemporary). The two copies of a copy into the file
// lose their notes while the file is being changed: then they may be the only whole
// texts, and they stay until the reader removes them.
namespace SafeFile {

// Why a write failed, as far as the system tells.
enum class TWriteFailure {
    None,
    ReadOnlyFile,   // the file may not be written
    ReadOnlyFolder, // its folder may not be written (the new file cannot be made there)
    NoSpace,        // the disk or the user's quota is full
    Gone,           // the folder (or the file) is not there any more
    NoMemory,       // the write could not be run for want of memory
    NotAFile,       // a folder, a pipe, a device or a link stands at the file's name
    // Another program changed the file while the new text was copied into it: the copy
    // stopped, and both whole texts stay beside the file (Writer::keptOldText).
    ChangedWhileCopying,
    Other,
};

// The failure an errno stands for, met on the file itself or on its folder.
TWriteFailure failureOfError(int error, bool onFolder);

// Read and write for the owner only: files that hold the user's history.
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The steps of a commit where a kill may cut it short or another program come in: those
// of a copy into the file itself, and the landing of a rename.
enum class TCopyStep {
    BeforeBackup, // the new text is whole in its temporary; nothing else is made yet
    AfterBackup,  // the old text is whole beside the file too; the file is unchanged
    NextBlock,    // the next block of the new text is about to go into the file
    Copying,      // a block of the new text has gone into the file, which may be torn
    Copied,       // the file holds the new text, synced; the copies beside it are still there
    // Not a copy: the new text has taken the file's name by a rename, and what it left there
    // is not looked at yet.
    Landed,
};

// How a writer treats its target.
struct Options {
    // The exact mode of the result (a new file and an existing one alike);
    // without it a new file gets the usual mode less the umask and an existing
    // one keeps its own: then a read-only file is never replaced, whether it was
    // read-only before the write or became so while the bytes were written.
    std::optional<QFileDevice::Permissions> permissions = std::nullopt;
    // Flush the bytes to the disk before the rename (throwaway files skip it).
    bool sync = true;
    // A symbolic link at the target is written through to the file it names
    // (a settings file kept elsewhere); else the link itself is replaced.
    bool followLink = true;
    // Called at each step of a commit (tests stop the copy there, or act as another program).
    std::function<void(TCopyStep)> onCopyStep = {};
    // Lock the copies of a copy into the file (flock) while their save runs, where the
    // disk keeps locks. False makes them as on a disk that refuses locks (ENOLCK): tests
    // meet that road so.
    bool lockCopies = true;
    // Whether the target is still the file the caller read, asked at the last moment:
    // just before the new file is renamed into its place, and just before the new bytes
    // are copied into it. False keeps the target as it is: the commit fails,
    // targetChanged() says why, and the new text waits, whole and synced, for keepAs.
    std::function<bool()> targetUnchanged = {};
};

// One whole-file write in steps: open, write any number of times, commit. A
// writer that ends uncommitted removes its temporary file. Not copyable.
class Writer {
public:
    explicit Writer(const QString &path, Options options = {});
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Creates the temporary file; false when it cannot be made (the target is a
    // folder, its folder is missing or not writable).
    bool open();
    // Appends bytes; false on any short or failed write, and every later call
    // and the commit fail too.
    bool write(QByteArrayView bytes);
    int64_t written() const { return m_written; }
    // Gives the file its modification time (when valid), syncs, closes and
    // renames it over the target. False, with the target untouched, on any error,
    // and when a target that keeps its mode is read-only by now.
    bool commit(const QDateTime &modified = QDateTime());
    // Drops what was written.
    void discard();
    // Why the last open, write or commit failed; None after a success.
    TWriteFailure failure() const { return m_failure; }
    // The commit failed because Options::targetUnchanged said the target changed.
    bool targetChanged() const { return m_targetChanged; }
    // After such a commit: gives the new text the name path, never replacing what has
    // that name. False (errno EEXIST when the name is taken) leaves it waiting.
    bool keepAs(const QByteArray &path);
    // The bytes of the file's name the writer writes (a link at the name followed).
    const QByteArray &target() const { return m_target; }
    // Where the whole old text and the whole new text stay beside the file when a copy into
    // it changed the file and did not end; empty otherwise.
    const QByteArray &keptOldText() const { return m_keptOld; }
    const QByteArray &keptNewText() const { return m_keptNew; }
    // After such a copy: the name no longer named the file when it stopped (removed, or
    // another file or a link put in its place). The file copied into lives on by its other
    // hard links only, and holds what the copy left there.
    bool nameLeftFile() const { return m_nameLeft; }
    // The file the last commit wrote, as its open descriptor told just after the new text
    // took its place (the temporary renamed over the target, or the file copied into),
    // while the name still named it and the file was as the commit's own last write left it
    // (its size and times); none when the name named something else by then, another
    // program wrote to the file in between (the file landed by a rename; a copy into the
    // file fails instead, ChangedWhileCopying), or nothing was written.
    const std::optional<struct stat> &writtenFile() const { return m_writtenFile; }
    // When the file took another device and inode as it was opened to copy the new text
    // into it (a layered file system copies a lower file up) while the name named the file
    // opened: what stood at the name before the open, and the file opened.
    struct TOpenedAnew {
        struct stat before;
        struct stat opened;
    };
    const std::optional<TOpenedAnew> &openedAnew() const { return m_openedAnew; }

private:
    bool keepsMode() const { return !m_options.permissions.has_value(); }
    bool fail(TWriteFailure reason);
    bool failWith(int error, bool onFolder);
    bool replaceTarget();
    bool copyIntoTarget();
    bool copyBlocks(int target, const struct stat &file, bool &touched);
    // Whether something other than a regular file stands at the target at the last look:
    // a change to keep when the caller asked for one, else a failure (NotAFile).
    bool notAFileAtLastLook();
    // Notes what the descriptor fd of the file being written tells just after the save's
    // own last write to it, once the clock has passed that write's time.
    void noteLeftAs(int fd);
    // Takes what the descriptor fd of the file written tells, when path still names it.
    // False when the file is no longer as the save's last write left it (renamed: a rename
    // came between, and gave it a new change time): another program wrote in between.
    bool takeWrittenFile(int fd, bool renamed);
    // Lets go of the lock on the temporary file, its save ended or its text handed over.
    void releaseLock();
    void step(TCopyStep at) const;
    // Whether the last look finds the target changed (then the commit fails).
    bool changedAtLastLook();
    // Whether the name no longer names file, opened for a copy into it, at the last look
    // (then the commit fails as for a change).
    bool leftAtLastLook(const struct stat &file);
    // Fails the commit: the file (file, as opened) changed while the new text was copied
    // into it.
    bool changedWhileCopying(const struct stat &file);
    void dropTemporary();
    // Removes what earlier copies into the target left, once the commit made it whole
    // (before: what stood there just before, when anything did).
    void removeEarlierCopies(const QByteArray &target, const struct stat *before) const;

    // The file written, as the bytes of its name.
    QByteArray m_target;
    // The file at the target when the write began, where its file system keeps when it
    // was made: that tells its copies from those of a removed file that had its inode
    // number, and once a rename has replaced it nothing else can tell.
    struct TTargetBirth {
        uint64_t device = 0;
        uint64_t inode = 0;
        timespec born = {};
    };
    std::optional<TTargetBirth> m_targetBirth;
    QByteArray m_tempName;
    // The file made as m_tempName (under that name or a copy's): only it goes with a
    // discard, never what another program put at its name since.
    struct stat m_tempFile {};
    // The note naming m_tempName in the run's folder.
    QByteArray m_tempNote;
    Options m_options;
    int m_fd = -1;
    // Shares the temporary file's lock (flock), held while the save runs and while its text
    // waits for keepAs: the copies of a copy into the file tell by it whether their save
    // has ended. -1 where the file system keeps no such locks.
    int m_lockFd = -1;
    // The file as the save's own last write left it (noteLeftAs).
    std::optional<struct stat> m_leftAs;
    std::optional<struct stat> m_writtenFile;
    std::optional<TOpenedAnew> m_openedAnew;
    // A link stood at the target when the write began (a chain of links that ends
    // nowhere): a link there at the last look is no change.
    bool m_linkAtOpen = false;
    bool m_failed = false;
    bool m_targetChanged = false;
    TWriteFailure m_failure = TWriteFailure::None;
    int64_t m_written = 0;
    QByteArray m_keptOld;
    QByteArray m_keptNew;
    bool m_nameLeft = false;
    // The names of the copies the last copy into the file made.
    QList<QByteArray> m_copiesMade;
};

// Writes bytes as the whole content of path. False when any step failed.
bool writeWhole(const QString &path, QByteArrayView bytes);

// As above; the file gets exactly the given permissions (a new file and an
// existing one alike), set before any byte is written.
bool writeWhole(const QString &path, QByteArrayView bytes, QFileDevice::Permissions permissions);

// What saves leave beside files is kept track of by SaveCopies; its sweeps and finding are
// named here too, where the writer that leaves them is.
using SaveCopies::cutShortCopiesBeside;
using SaveCopies::removeLeftoverTemporaries;
using SaveCopies::removeNotedTemporary;
using SaveCopies::TCutShortCopies;

// Copies the file from onto to. A new destination gets the source's
// permissions, an existing one keeps its own. False when the source cannot be
// read or the destination cannot be written; the old destination then survives.
bool copyFile(const QString &from, const QString &to);

} // namespace SafeFile
