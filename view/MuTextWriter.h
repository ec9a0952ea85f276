#pragma once

// The writing of a text: UTF-16 units into the bytes of a file encoding, in one pass
// and in blocks of bounded size, stopping at the first character the encoding cannot
// hold, and into a file (MuTextWriter_Save, the one road every save of a text takes).
// No widget and no shared state: it may run on any thread.

#include "core/FileFingerprint.h"
#include "hancode/MuHanCode.h"
#include "platform/SafeFile.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

// How a text is written.
struct TTextWriteFormat {
    // ttKs, ttKssm, ttJis, ttEucJp, ttUtf8, ttUnicode or ttUnicode_Big (ttAscii writes
    // as ttKs); any other is refused.
    TMuEncodeType encode = ttUtf8;
    // UTF-8 only: whether the bytes begin with EF BB BF. UTF-16 always has its mark
    // (FF FE or FE FF), the other encodings never have one.
    bool byteOrderMark = false;
    // Each LF is written as CR LF (an LF that follows a CR stays one).
    bool crlf = false;
};

// What an encode found. fits is false at the first character the encoding cannot hold
// (unfitIndex its offset in UTF-16 units, unfitChar its code point: a lone surrogate
// is itself), and for an encoding that cannot be written (unfitIndex -1). stopped: the
// stop flag was raised, or the sink refused a block.
struct TTextEncodeResult {
    bool fits = true;
    qint64 unfitIndex = -1;
    char32_t unfitChar = 0;
    bool stopped = false;
};

// The bytes are handed to the sink in blocks of at most about a megabyte; a sink that
// returns false ends the encode (stopped). Nothing from the first character that does
// not fit on reaches the sink. A null sink only checks. stop, when given, is looked
// at between blocks. A NUL unit is written as zero bytes.
using TTextSink = std::function<bool(const char *data, size_t size)>;
TTextEncodeResult MuTextWriter_Encode(std::u16string_view text, const TTextWriteFormat &format,
                                      const TTextSink &sink, const std::atomic_bool *stop = nullptr);

// Whether the writer can write the encoding.
bool MuTextWriter_Writable(TMuEncodeType encode);

// The bytes of the format's byte-order mark (empty when it has none).
std::string_view MuTextWriter_Mark(const TTextWriteFormat &format);

// What one save writes, and where.
struct TSaveOrder {
    // The path the system's calls reach the file by (FileNameBytes::reachable).
    QString path;
    // The encoding, its mark and the line ends. An append onto a file that holds bytes
    // writes no mark; onto an empty or missing file it is a new file and gets one.
    TTextWriteFormat format;
    // After the bytes the file holds now, else in their place.
    bool append = false;
    // The units written. own keeps them alive and unchanged until the save ends (a
    // copy of the text, or the document's own text pinned).
    std::u16string_view text;
    std::shared_ptr<const void> own;
    // When taken: the file at path is the document's own, as it was read. Should the
    // last look before the new bytes take its place find it changed, it stays as it is
    // and the text goes to a free name beside it (MuFreeName_Beside).
    TFileFingerprint unchanged;
};

// How a save ended.
struct TSaveResult {
    bool written = false;
    // Stopped before the end (the program ends); nothing was written.
    bool stopped = false;
    // False when the encoding has no code for the character at unfitIndex (a unit
    // index into the text; -1 for an encoding that cannot be written); nothing was
    // written.
    bool fits = true;
    qint64 unfitIndex = -1;
    char32_t unfitChar = 0;
    // Why the file could not be written, when it could not.
    SafeFile::TWriteFailure failure = SafeFile::TWriteFailure::None;
    // What the file is once written: the bytes written (those an append kept too) and
    // the file's times and identity then; none when it could not be told.
    TFileFingerprint fingerprint;
    // How the file changed while the save ran (the order's unchanged), kept as it is;
    // the text was then written to freeName (as FileNameBytes::decode keeps its bytes)
    // beside it.
    TFileChange changeFound;
    QString freeName;
    // Another program changed the file while the text was copied into it (failure
    // ChangedWhileCopying): where the whole text it had before and the whole text being
    // saved stay beside it (as FileNameBytes::decode keeps their bytes).
    QString keptOldText;
    QString keptNewText;
    // Such a copy stopped because the name no longer named the file (removed, or another
    // file or a link put at it): the file lives on by its other hard links only.
    bool nameLeftFile = false;
};

// Writes the order on the calling thread. The bytes go to a temporary file beside the
// target, which takes the target's place only when all of them are written (an
// append copies the file's own bytes first), so a save cut short leaves the old file
// whole. stop, when given, ends it early (nothing written); percent follows the units
// written.
TSaveResult MuTextWriter_Save(const TSaveOrder &order, const std::atomic_bool *stop = nullptr,
                              std::atomic_int *percent = nullptr);

// Tests hold a save here: while one lives, each save calls hold on its own thread
// just before its last look at the file, whose change it would keep (TSaveLastLookHold),
// or at each step of a copy into the file itself (TSaveCopyStepHold). The program itself
// makes none.
class TSaveCopyStepHold {
public:
    explicit TSaveCopyStepHold(std::function<void(SafeFile::TCopyStep)> hold);
    ~TSaveCopyStepHold();
    TSaveCopyStepHold(const TSaveCopyStepHold &) = delete;
    TSaveCopyStepHold &operator=(const TSaveCopyStepHold &) = delete;
};

class TSaveLastLookHold {
public:
    explicit TSaveLastLookHold(std::function<void()> hold);
    ~TSaveLastLookHold();
    TSaveLastLookHold(const TSaveLastLookHold &) = delete;
    TSaveLastLookHold &operator=(const TSaveLastLookHold &) = delete;
};
