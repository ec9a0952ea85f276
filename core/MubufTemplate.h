#pragma once

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

// The growable, always NUL-terminated text buffer shared by TMuBufUni (UTF-16
// units) and TMuBufAnsi (8-bit units). Derived is the concrete buffer class,
// Traits says what a unit is, how it compares and which string class goes with it.
//
// Searching and comparing fold the ASCII letters a-z onto A-Z and nothing else;
// the trailing ignoreCase flag matters only to lastIndexOf. Indices and sizes are
// 32-bit; growth beyond INT32_MAX units is refused. A text pointer handed in may
// point into the buffer itself: it is copied before the block changes.
template <typename Derived, typename Traits> class TMuBuf {
public:
    using Unit = typename Traits::Unit;
    using String = typename Traits::String;

    // Capacity of the first block; short texts never reallocate.
    static constexpr int32_t kFirstCapacity = 1024;
    // Appending grows the capacity to multiples of this many units.
    static constexpr int32_t kGrowStep = 204800;

    TMuBuf();
    explicit TMuBuf(const Unit *text);
    explicit TMuBuf(const String &text);
    explicit TMuBuf(int n);
    ~TMuBuf() = default;
    TMuBuf(const TMuBuf &) = delete;
    TMuBuf &operator=(const TMuBuf &) = delete;

    // --- storage ---

    // Empties the text; keeps a block of at least kFirstCapacity units.
    void clear();
    // Releases the block; get() is null until the next clear, set or append.
    void free();
    int size() const { return count; }
    // Units the block takes before it must grow (the terminator not counted).
    int getCapacity() const { return capacity; }
    Unit *get() { return buffer.get(); }
    const Unit *get() const { return buffer.get(); }
    // Truncates the text to n units when 0 <= n < size().
    bool cut(int n);
    // Empties the text with room for n units; false when that block cannot be had.
    bool set(int n);
    // Replaces the text by n units of text (n < 0: up to its NUL; null: empty).
    bool set(const Unit *text, int n = -1);
    bool set(const String &text);
    // Replaces the text by every unit of other; null changes nothing.
    bool set(const Derived *other);

    // The append members return false, leaving the text as it was, when the
    // result would not fit (more than INT32_MAX units, or out of memory).
    bool append(Unit c);
    bool append(const Unit *text, int n) { return append(text, 0, n); }
    // n units of src from index from; n < 0: up to the NUL. A copy stops at the
    // first NUL of src and stores NUL units for the rest of the n.
    bool append(const Unit *src, int from, int n);
    bool append(const String &text);

    // --- comparing and searching ---

    int getChar(int c, bool ignoreCase = false) const;
    int compareLen(int at, const Unit *text, int n, bool ignoreCase = false) const;
    int compareLen(int at, const String &text, int n, bool ignoreCase = false) const;
    int compare(int at, const Unit *text, bool ignoreCase = false) const;
    int compare(int at, const String &text, bool ignoreCase = false) const;
    int indexOf(int from, const Unit *text, bool ignoreCase = false) const;
    int indexOf(int from, const String &text, bool ignoreCase = false) const;
    int lastIndexOf(const Unit *text, bool ignoreCase) const;
    int lastIndexOf(const String &text, bool ignoreCase) const;

    // --- editing ---

    Derived &delChar(int from, Unit c, bool ignoreCase = false);
    int replace(int from, const Unit *find, const Unit *repl, bool ignoreCase = false);
    int replace(int from, const String &find, const String &repl, bool ignoreCase = false);
    int replaceAll(int from, const Unit *find, const Unit *repl, bool ignoreCase = false);
    int replaceAll(int from, const String &find, const String &repl, bool ignoreCase = false);
    bool replaceChar(int from, Unit find, Unit repl, bool ignoreCase = false);
    int replaceCharAll(int from, Unit find, Unit repl, bool ignoreCase = false);
    void trimLeft();
    void trimRight();
    void trim();

    // --- ranges: an opening text through the next closing text ---

    bool getStrRange(Derived *out, int from, const Unit *open, const Unit *close,
                     bool ignoreCase = false) const;
    bool getStrRange(Derived *out, int from, const String &open, const String &close,
                     bool ignoreCase = false) const;
    int replaceRange(int from, const Unit *open, const Unit *close, const Unit *repl,
                     bool ignoreCase = false);
    int replaceRange(int from, const String &open, const String &close, const String &repl,
                     bool ignoreCase = false);
    int replaceRangeAll(int from, const Unit *open, const Unit *close, const Unit *repl,
                        bool ignoreCase = false);
    int replaceRangeAll(int from, const String &open, const String &close, const String &repl,
                        bool ignoreCase = false);
    // The tags of a page body that holds nothing but such tags (images), or null.
    std::unique_ptr<QStringList> getRangeAll(int from, const Unit *open, const Unit *close, const Unit *after,
                                             const Unit *alt, bool ignoreCase = false) const;
    std::unique_ptr<QStringList> getRangeAll(int from, const String &open, const String &close,
                                             const String &after, const String &alt,
                                             bool ignoreCase = false) const;
    std::unique_ptr<QStringList> getRangeAll(int from, const Unit *open, const Unit *close, const Unit *after,
                                             bool ignoreCase = false) const;
    std::unique_ptr<QStringList> getRangeAll(int from, const String &open, const String &close,
                                             const String &after, bool ignoreCase = false) const;

    // --- extracting ---

    // The text up to its first NUL.
    String getData() const;
    // n units from index from, stopping early at a NUL; clipped to the text.
    String getData(int from, int n, bool ignoreCase = false) const;
    // n units of text from index from, stopping at its NUL.
    static String getData(const Unit *text, int from, int n, bool ignoreCase = false);

private:
    struct Found {
        int at = -1;
        int length = 0;
    };

    static int textLength(const Unit *text);
    static const Unit *ptr(const String &s);
    bool allocate(int64_t capacityUnits, int64_t blockUnits);
    bool ensureRoom(int64_t needed);
    bool assignUnits(const Unit *units, int n);
    bool spliceUnits(int at, int removed, const Unit *units, int n);
    bool finishRewrite(std::basic_string<Unit> &out, int done);
    Found findRange(int from, const Unit *open, const Unit *close) const;
    bool holdsAt(int at, const Unit *text) const;
    bool isInside(const Unit *p) const;

    std::unique_ptr<Unit[]> buffer;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t fold = -32;
};
