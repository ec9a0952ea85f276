#pragma once

#include <QString>
#include <QStringView>

#include <memory>

class SharedMemory;

// A named block of shared memory holding one NUL-terminated UTF-16 text, through
// which instances of the program hand each other a value and a file name.
//
// Blocks belong to the user (see platform/SharedMemory.h): a block that no live
// process holds any more starts over empty, so a value left behind by an
// instance that is gone is never read back. The main block stands for a running
// instance by its process id; check it with IsLiveInstance before trusting it.
class TMuExec {
public:
    // The block's size in bytes, and the most text units it holds (one unit is
    // kept for the terminator).
    static constexpr int BlockBytes = 819200;
    static constexpr int MaxTextUnits = BlockBytes / 2 - 1;

    // Keeps the name after the name rule (BlockName); opens nothing yet.
    explicit TMuExec(const QString &name);
    ~TMuExec();
    TMuExec(const TMuExec &) = delete;
    TMuExec &operator=(const TMuExec &) = delete;

    // Lower-cased, with every "/" and "\" turned into "$": 'A/B\C' gives 'a$b$c'.
    static QString BlockName(const QString &name);

    // Replaces the stored name when name is not empty, then creates the block or
    // joins it when another process holds it, and returns the integer value of its
    // text (kept as Value()). 0 when the block cannot be opened (or the name is
    // empty); every later call then fails.
    int Open(const QString &name = QString());

    // Lets the block go; Value() becomes 0.
    void Close();

    // Copies the stored text into out, which has room for room units including the
    // terminator: at most room - 1 units, never half of a surrogate pair, always
    // terminated. out is emptied first; false when the block is not open, out is
    // null or room is below 1.
    bool Read(char16_t *out, int room) const;

    // The stored text; false (and empty) when the block is not open.
    bool Read(QString &out) const;

    // The stored text's integer value: optional leading blanks and a sign, then
    // decimal digits (saturated at the int range); 0 when there are none or the
    // block is not open.
    int Read() const;

    // Stores text and its terminator at the start of the block; a text longer than
    // MaxTextUnits is cut (never inside a surrogate pair). False when not open.
    bool Save(QStringView text);

    // Stores a value (an instance's process id) as decimal text.
    bool Save(int value);

    bool IsOpen() const;
    int Value() const { return FValue; }
    QString Name() const { return FName; }

    // True when value is the process id of a running process of this user: the
    // check a stored instance must pass before another instance relies on it.
    static bool IsLiveInstance(int value);
    // When that process started (0 when it does not run): stored next to the id,
    // it tells the instance from a later process that got the same id.
    static quint64 ProcessStamp(int value);

private:
    const char16_t *Units() const;
    char16_t *Units();
    int StoredLength(int limit) const;

    std::unique_ptr<SharedMemory> FMapping;
    int FValue = 0;
    QString FName;
};
