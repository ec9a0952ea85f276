#pragma once

// What a file was when the program read or wrote it: its size, its modification and
// change times, which file it is (device and inode) and its first and last few
// kilobytes (as hashes). A write over the file compares the file with it first, and
// again just before the new bytes take the file's place, so that a change another
// program made since is never written over unnoticed. Taken from the very bytes read or
// written and the facts of the file they came from, never by reading again.

#include "core/FileNameBytes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

struct TFileFingerprint {
    // -1: none taken (the document came from no plain file, or not from all of it).
    int64_t size = -1;
    int64_t mtimeNs = 0;
    // The change time: a program may set the modification time back, never this one.
    // A new mode, owner or group (a file made read-only) explains a new change time alone.
    int64_t ctimeNs = 0;
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    // A file put in the place of the one read (a rename) is another file at any size and time.
    uint64_t device = 0;
    uint64_t inode = 0;
    size_t head = 0;
    size_t tail = 0;
    // None taken of a file the document stands for (what a save left there could not be
    // told): it matches no file, so that a write over the file asks first.
    bool matchesNone = false;
    // The program's last save into the file (device and inode) stopped part way: another
    // program changed the file while the text was copied into it. Matches no file either.
    bool stoppedPartWay = false;
    // The symbolic link at the name the file was read or written through
    // (FileFingerprint_NoteName): which link it is and its change time, which a link made
    // later in its place does not have even when it gets its inode number. All 0 when the
    // name was the file itself.
    uint64_t linkDevice = 0;
    uint64_t linkInode = 0;
    int64_t linkCtimeNs = 0;

    bool taken() const { return size >= 0; }
    // Which file it was taken of is known.
    bool knowsFile() const { return device != 0 || inode != 0; }
    bool operator==(const TFileFingerprint &) const = default;
};

// The fingerprint of a file the document stands for whose bytes could not be told.
TFileFingerprint FileFingerprint_MatchingNone();

// The fingerprint of the file copiedInto was taken of, after a save into it stopped part
// way because another program changed it meanwhile.
TFileFingerprint FileFingerprint_StoppedPartWay(const TFileFingerprint &copiedInto);

// Notes in print the link now at name (as FileNameBytes::decode keeps its bytes), or that
// there is none, the file having just been read or written by that name.
void FileFingerprint_NoteName(TFileFingerprint &print, const QString &name);

// How many bytes at each end of a file the fingerprint holds.
inline constexpr int64_t kFingerprintBlock = 4096;

// The fingerprint of a file whose whole bytes are bytes, as facts tell of it (its size aside).
TFileFingerprint FileFingerprint_Of(const char *bytes, int64_t size, const FileNameBytes::FileFacts &facts);

// The fingerprint of bytes handed over in pieces, as a save writes them.
class TFileFingerprintBuilder {
public:
    void feed(const char *data, size_t size);
    // The fingerprint of everything fed, for the file facts tell of; none when it holds
    // another number of bytes than were fed.
    TFileFingerprint finish(const FileNameBytes::FileFacts &facts) const;

private:
    int64_t m_size = 0;
    QByteArray m_head;
    // The last bytes fed; at most twice a block, cut back to one block when it passes that.
    QByteArray m_tail;
};

// How the file differs from what the fingerprint was taken of.
struct TFileChange {
    // Gone, NotAFile: what a save found at the name in place of the file it was writing
    // into (NotAFile: a folder, a pipe, a device, or a link that leads to no file).
    // Unknown: the fingerprint matches no file, so whether it changed cannot be told.
    // StoppedPartWay: the file holds part of a save the program stopped, and another
    // program's change. LinksElsewhere: a symbolic link put at the name since leads to
    // another file.
    enum class Kind { None, Grew, Shrank, Changed, Gone, NotAFile, Unknown, StoppedPartWay, LinksElsewhere };
    Kind kind = Kind::None;
    // By how many bytes it grew or shrank.
    int64_t bytes = 0;
};

// Compares the file at name (as FileNameBytes::decode keeps its bytes) with the
// fingerprint: a link put at the name to another file, then its size, which file it is
// and its times, then its first and last blocks. None without a fingerprint, and when
// the file is gone or is no regular file (nothing there to keep); for a fingerprint that
// matches none, StoppedPartWay when the save stopped in this very file, else Unknown.
TFileChange FileFingerprint_Compare(const QString &name, const TFileFingerprint &print);
