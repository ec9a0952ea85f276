#pragma once

#include "core/Mubufuni.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TMuHash;

// Read-only view of one of a dictionary's parallel arrays (names or values), in
// name order: [i] is the NUL-terminated text at index i, null outside 0..count-1.
class TMuHashTexts {
public:
    const char16_t *operator[](int i) const;
    // The text at index i as a string; an empty string outside 0..count-1.
    QString at(int i) const;

private:
    friend class TMuHash;
    TMuHashTexts(const TMuHash &owner, const std::vector<QString> &list) : m_owner(owner), m_list(list) {}
    const TMuHash &m_owner;
    const std::vector<QString> &m_list;
};

// The program's associative container: wide-text names to wide-text values, kept
// as two parallel arrays sorted by ordinal (case-sensitive, unit by unit) name
// order and searched by binary search. Its text form is name, mask ("="), value
// and a record separator for each pair.
//
// A new name is not put in its sorted place at once: new pairs wait in a side list
// (hashed by name) and go in with one sort and one merge when something asks for an
// index or for the order, so that filling the dictionary one pair at a time costs
// n log n in any order. Lookups by name and count never wait for that. The merge
// may happen inside a const call; it is guarded, so several threads may read at
// once, as long as nothing writes meanwhile.
class TMuHash {
    friend class TMuHashTexts;
    // Declared first: the public views below refer to them. Sorted by name.
    mutable std::vector<QString> m_names;
    mutable std::vector<QString> m_values;
    // count of both lists together
    int32_t m_count = 0;

public:
    explicit TMuHash(int capacity = 1024);
    virtual ~TMuHash();
    TMuHash(const TMuHash &) = delete;
    TMuHash &operator=(const TMuHash &) = delete;

    // The pairs in name order, read directly: names[i], values[i], i < count.
    const TMuHashTexts names;
    const TMuHashTexts values;
    const int32_t &count;

    // Slots held before the arrays must grow (by 256 at a time).
    int getCapacity() const { return m_capacity; }

    void clear();
    void free() { clear(); }
    void setMask(char16_t mask) { m_mask = mask; }
    char16_t getMask() const { return m_mask; }

    // Index of the name, or -1.
    int getIndex(QStringView name) const;
    // The stored value; an empty text for a null or empty name, and for a missing
    // name unless nullIfMissing asks for null. Valid until the pair changes.
    const char16_t *get(QStringView name, bool nullIfMissing = false) const;
    const char16_t *get(int key) const;
    // The value's leading decimal integer (blanks and a sign allowed); 0 when
    // missing or not a number.
    int getInt(QStringView name) const;
    int getInt(int key) const;
    // The whole value as a 64-bit integer (decimal, or hexadecimal after "$" or
    // "0x"); 0 when missing, empty or not a number.
    int64_t getLong(QStringView name) const;
    int64_t getLong(int key) const;
    // names[index], or an empty text outside 0..count-1.
    const char16_t *getName(int index) const;

    // Store a copy of value under name, replacing an earlier value; the result is
    // count, or 0 for a null or empty name. A null value is stored as an empty text.
    int set(QStringView name, QStringView value) { return add(name, value); }
    int set(QStringView name, int value);
    int SetLong(QStringView name, int64_t value);
    int add(QStringView name, QStringView value);
    int add(QStringView name, int value);
    int add(int key, QStringView value);
    int add(int key, int value);
    // Appends "," and value to an existing value that does not already contain
    // it, or adds the pair; 0 when the dictionary is full (count >= capacity), the
    // name is empty or the value was already there, else count.
    int attach(QStringView name, QStringView value);

    // Renames the pair at index and moves it to its sorted place; nothing happens
    // for an index outside 0..count-1, an empty name or a name another pair has.
    void setName(int index, QStringView name);
    void setName(QStringView oldName, QStringView newName) { setName(getIndex(oldName), newName); }
    void remove(int index);
    void remove(QStringView name) { remove(getIndex(name)); }

    // Text form: name, mask, value and the unit sep for each pair in name order.
    QString toString(int sep) const;
    bool toString(TMuBufUni &out, int sep) const;
    // Adds the pairs of a text form (one that begins with "mu_" is unscrambled
    // first). Each record splits at its first mask; the name loses blanks (TAB, LF,
    // CR, space) at both ends, the value too when trimValues; pairs with an empty
    // name or value are skipped. The result is the number of pairs stored.
    int parse(QStringView text, int sep, bool trimValues);
    void addHash(const TMuHash *other);
    void assign(const TMuHash *other, bool clearFirst);
    // Stores many pairs at once, as set() one after another would (of equal names
    // the last wins; pairs with an empty name are left out), with one sort and one
    // merge: set() in falling name order shifts the arrays for every pair.
    using Pair = std::pair<QString, QString>;
    void addAll(std::vector<Pair> pairs);

    // Reads "name=value" lines of a text file (any byte-order mark, else CP949);
    // 1 when the file had text, else 0 and the dictionary stays as it was.
    int LoadFromFile(const QString &path);
    // Writes FF FE and "name=value" CR LF lines in UTF-16LE, leaving out names
    // beginning with "@Vorn#" and empty values. The file is replaced whole: 1, or
    // 0 with the old file untouched when it cannot be written.
    int SaveToFile(const QString &path) const;

    // The value unscrambled, kept until the next call.
    const char16_t *getDecode(QStringView name);
    int setEncode(QStringView name, QStringView value);

protected:
    // Leading white space, an optional sign and decimal digits; 0 without digits.
    static int leadingInt(const char16_t *text);

private:
    void addSorted(std::vector<Pair> &pairs) const;
    void growCapacityTo(int64_t needed);
    int insertAt(int index, QStringView name, QString value);
    int lowerBound(QStringView name) const;
    // The stored value of name (either list), or null.
    QString *valueOf(QStringView name) const;
    // Moves the waiting pairs into the sorted lists.
    void settle() const;

    // The stored value of name in the sorted lists, or null.
    QString *sortedValueOf(QStringView name) const;

    // Names that are in neither sorted list yet, in the order added, and their
    // places in that list (the keys view the names held there).
    mutable std::vector<Pair> m_pending;
    mutable std::unordered_map<std::u16string_view, size_t> m_pendingAt;
    mutable std::atomic<bool> m_unsettled{false};
    mutable std::mutex m_settleLock;
    int32_t m_capacity = 0;
    char16_t m_mask = u'=';
    TMuBufUni m_decoded;
};

// -1 when either is null; the difference of the counts when they differ; else
// the ordinal comparison of the values at the first index where they differ, or
// -1 when none differs. Names are not compared.
int HashComp(const TMuHash *a, const TMuHash *b);

// The time (seconds since 1970) in local time, formatted with the C library's
// strftime format, at most 100 units; empty when the time cannot be broken down.
QString MuTimeToDate(const QString &format, int64_t time);

// The program's scrambled text form: "mu_" followed by the text's units mixed
// with a key stream from a seed. It hides language texts from casual reading and
// protects nothing. buf_decode copies a text without the prefix unchanged and
// gives an empty text for a damaged scrambled text.
QString buf_encode(QStringView text);
QString buf_decode(QStringView text);
// The seed in use; the built-in one unless buf_setseed changed it.
uint32_t buf_getseed();
void buf_setseed(uint32_t seed);
