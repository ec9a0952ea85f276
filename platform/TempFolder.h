#pragma once

#include <QFile>
#include <QString>

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>

// The program's private temporary folder: $TMPDIR (else /tmp) + "/marlune-<uid>",
// mode 0700 and owned by the user. A folder of that name that is a symbolic
// link or belongs to someone else is never used.
namespace TempFolder {

// The folder, created when missing, without a trailing "/". When the usual
// folder cannot be used safely, a fresh private folder "marlune-<uid>-XXXXXX"
// is made for this process instead (reported once on the error output, and
// removed with its content when the process ends); an empty text when even that
// fails.
QString path();

// Removes the folders path() made for this process alone (done at exit too).
void removeOwnFolders();

// This run's id (lower-case letters and digits), the mark of the temporary files it
// writes. While the run lives it holds a lock on the file instanceLockPath(id) in the
// usual folder, taken by the first call of path() or instanceId(); the file goes when
// the run ends normally. A run that crashed leaves the file, unlocked.
QString instanceId();

// The lock file of the run with the given id.
QString instanceLockPath(const QString &id);

// Whether the run with the given id has ended: its lock file exists and can be locked.
// What cannot be told (no lock file: a run without the usual folder, or one whose
// folder this run does not see) counts as running, whatever process ids are visible.
bool isInstanceGone(const QString &id);

// Whether the run with the given id is known to run: its lock file is held. This run
// counts as running; a run that cannot be told does not.
bool isInstanceRunning(const QString &id);

// This run's own folder inside path(): "run-<id>" (instanceId), mode 0700, made when
// first asked for and locked (flock on the folder itself) for as long as the run lives.
// Files taken out of archives live here, so that a later start can tell a dead run's
// files by that lock, even when a cleaner removed the run's lock file. A run without its
// lock uses path() itself; empty when neither can be had.
QString runFolder();

// A note in this run's folder, holding content (the bytes of a file's path outside the
// temporary folder that this run writes and removes itself, such as a save's temporary
// beside the user's file): a start after this run ended hands it to removeDeadRuns'
// sweep. The note's path, empty when this run keeps no folder of its own.
QByteArray addNote(QByteArrayView content);
// Writes content into a new file of this user's alone (0600, never through a link) named
// stem and a random tail, synced first when sync; its path, or empty when it failed.
QByteArray writeNewFile(const QByteArray &stem, QByteArrayView content, bool sync);
// Removes a note addNote made (an empty path does nothing).
void dropNote(const QByteArray &note);

// What removeDeadRuns does with each note of an ended run: the run's id and the note.
using TNoteSweep = std::function<void(const QString &runId, const QByteArray &content)>;

// Clears what runs that ended left in the usual folder: their run folders with
// everything in them, each note in one handed to sweep first, and the lock files of runs
// dead for more than lockGraceSeconds by the lock's time (a dead run's lock lets the next
// save beside a document tell that run's temporary copy from a live one's, so it stays a
// while). A run has ended when nothing holds the lock on its folder, nor its lock file
// (a run of an older build locks only that file). The folders and locks of live runs,
// and of runs that cannot be told, stay. The number of entries removed.
inline constexpr int64_t kDeadLockGraceSeconds = 7 * 24 * 3600;
int removeDeadRuns(int64_t lockGraceSeconds = kDeadLockGraceSeconds, const TNoteSweep &sweep = {});

// A file name made from outside text (an archive member's name) that stays
// inside one folder: "/" and NUL become "_", every ".." becomes "._", an empty
// name and "." become "_", and a name of more than 255 bytes in UTF-8 keeps a prefix,
// then "~" and a hash of the whole name, then its extension when short.
QString safeName(const QString &name);

// Creates filePath as a new file with mode 0600 (O_CREAT|O_EXCL|O_NOFOLLOW)
// and returns it open for writing; nullptr when it exists already (a symbolic
// link included) or cannot be made.
std::unique_ptr<QFile> createExclusive(const QString &filePath);

} // namespace TempFolder
