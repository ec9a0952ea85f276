#pragma once

#include "core/Mubufuni.h"

#include <QString>

// Natural-sort keys for file names: digit runs are padded so that "page2.jpg"
// sorts before "page10.jpg".
//
// The key of "abc12.txt" is the stem with each digit run padded to 9 digits (runs
// of 10 to 20 digits to 20; longer runs stay as they are), then for each run "-"
// and a unit that is lower the more zeros the run had (so "01" sorts before "1"),
// then the extension without its dot, all lower-cased:
// "abc000000012-" U+0009 "txt". A name without an extension, a name beginning
// with ".", "0" and the empty name are only lower-cased.
class TMuSortName {
public:
    TMuSortName() = default;
    TMuSortName(const TMuSortName &) = delete;
    TMuSortName &operator=(const TMuSortName &) = delete;

    // The lower-cased sort key of a name, built in this object's buffers.
    QString getSortName(const QString &name);

    // The key before lower-casing, built in the three given buffers (stem, key,
    // digit run); the name unchanged when a buffer is missing or runs out of room.
    QString getSortName(const QString &name, TMuBufUni *stem, TMuBufUni *key, TMuBufUni *run) const;

    // Off: every key is the name itself, lower-cased.
    bool getFileSortAI() const { return FileSortAI; }
    void setFileSortAI(bool on) { FileSortAI = on; }

    // Empties the work buffers.
    void clear();

private:
    TMuBufUni m_stem;
    TMuBufUni m_key;
    TMuBufUni m_run;
    bool FileSortAI = true;
};

// The process-wide key maker; its buffers are reused between calls, so it is used
// from the main thread only.
extern TMuSortName MuSortName;
