#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

// Notes, kept across runs, of the folders where copies into a file keep their two whole
// texts (SafeFile), found by the file itself (its device and inode). The copies stand
// beside the name the save used; the file opened by another of its hard links, in
// another folder, finds them through the note.
//
// The notes live in a private folder of the user's: $XDG_STATE_HOME (else
// ~/.local/state) + "/marlune/cut-short", mode 0700, owned by the user and no link; a
// folder that is not so is never used. A note is "<device>_<inode>_<random>" in base 36,
// mode 0600, holding "<device>_<inode>\n" and then the folder's bytes.
namespace CutShortNotes {

// A note of the folder a copy into a file keeps its copies in.
struct TNote {
    QByteArray path;   // the note itself
    QByteArray folder; // an absolute folder, as bytes
};

// Writes a note that a copy into the file (device, inode) keeps its copies in folder (an
// absolute path). The note's path; empty when no note can be kept.
QByteArray add(uint64_t device, uint64_t inode, QByteArrayView folder);

// Removes a note add made or of found (an empty path does nothing).
void drop(const QByteArray &note);

// The notes of the file (device, inode), a few at most: regular files of this user, not
// too long, that read (read) as notes of that very file. Others are left alone.
std::vector<TNote> of(uint64_t device, uint64_t inode);

// The notes of a file with inode inode on other devices than device, a few at most: a
// disk mounted again may come back under another device number. Whether such a note is
// the file's tells only the keys of the copies it leads to (their file system identity).
std::vector<TNote> ofOtherDevices(uint64_t device, uint64_t inode);

// The folder a note's content names, when it is the note of the file (device, inode):
// its key line, then an absolute folder without NUL of at most PATH_MAX bytes. None for
// anything else.
std::optional<QByteArray> read(QByteArrayView content, uint64_t device, uint64_t inode);

// The folder the notes are in (made private when make and missing); empty when no usable
// folder can be had.
QByteArray folder(bool make);

} // namespace CutShortNotes
