/*
 * Defines a growable, NUL-terminated buffer of units that serves both a UTF-16 and a byte
 * instantiation, with the traits T supplying unit values, blank and text tests, and string
 * conversion. Storage keeps buffer[count] at 0 inside a block of at least capacity + 1 units.
 * allocate discards the text and ensureRoom keeps it, and the editing members rewrite the
 * terminator after each change. Searches fold units through getChar and build on compareLen and
 * indexOf. Single edits go through spliceUnits, while replaceAll and replaceRangeAll rewrite into
 * a side string and commit it with finishRewrite, so the buffer stays as it was when they fail.
 */
#pragma once

// Member definitions of TMuBuf; included only by the units that instantiate it
// (Mubufuni.cpp, Mubufansi.cpp).

#include "core/MubufTemplate.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace MuBufDetail {

// Largest text length in units, so that lengths and capacities fit in int.
constexpr int64_t kMaxUnits = std::numeric_limits<int32_t>::max();
// Spare units a block carries beyond the terminator's room.
constexpr int64_t kSpare = 9;

// Widens an ASCII literal into a Unit string one char at a time, so the markup tags in getRangeAll
// serve both unit types.
template <typename Unit> std::basic_string<Unit> ascii(const char *s)
{
    std::basic_string<Unit> out;
    for (; *s; ++s)
        out.push_back(static_cast<Unit>(*s));
    return out;
}

} // namespace MuBufDetail

// ---------------------------------------------------------------- storage

template <typename D, typename T> TMuBuf<D, T>::TMuBuf()
{
    clear();
}

// Each constructor empties the buffer through clear before adding text, so fold is set and a first
// block exists unless allocation failed.
template <typename D, typename T> TMuBuf<D, T>::TMuBuf(const Unit *text)
{
    set(text, -1);
}

template <typename D, typename T> TMuBuf<D, T>::TMuBuf(const String &text)
{
    set(text);
}

template <typename D, typename T> TMuBuf<D, T>::TMuBuf(int n)
{
    set(n);
}

// Counts the units before the NUL, stopping at kMaxUnits so the result fits in int; a null text
// counts as 0.
template <typename D, typename T> int TMuBuf<D, T>::textLength(const Unit *text)
{
    if (!text)
        return 0;
    int64_t n = 0;
    while (text[n] != 0 && n < MuBufDetail::kMaxUnits)
        ++n;
    return static_cast<int>(n);
}

template <typename D, typename T> auto TMuBuf<D, T>::ptr(const String &s) -> const Unit *
{
    return T::data(s);
}

// Tells whether p points into the text or at its terminator. std::less_equal gives a total order
// even on pointers into unrelated blocks, where the built-in <= is unspecified. Callers copy such
// a source before changing the buffer, because set and ensureRoom may free the block it points
// into.
template <typename D, typename T> bool TMuBuf<D, T>::isInside(const Unit *p) const
{
    if (!p || !buffer)
        return false;
    std::less_equal<const Unit *> le;
    return le(buffer.get(), p) && le(p, buffer.get() + count);
}

// Replaces the block with a fresh one of blockUnits and drops the text; callers pass a blockUnits
// above capacityUnits so the terminator and spare units fit. If allocation fails, the buffer is
// left with no block and zero capacity.
template <typename D, typename T> bool TMuBuf<D, T>::allocate(int64_t capacityUnits, int64_t blockUnits)
{
    std::unique_ptr<Unit[]> block(new (std::nothrow) Unit[static_cast<size_t>(blockUnits)]);
    if (!block) {
        buffer.reset();
        count = 0;
        capacity = 0;
        return false;
    }
    block[0] = 0;
    buffer = std::move(block);
    count = 0;
    capacity = static_cast<int32_t>(capacityUnits);
    return true;
}

// Makes room for `needed` units of text, keeping the text; capacity grows to a
// multiple of kGrowStep so that a document appended unit by unit rarely reallocates.
template <typename D, typename T> bool TMuBuf<D, T>::ensureRoom(int64_t needed)
{
    // Nothing to do while the block already has room; without a block, one is always allocated.
    if (buffer && needed <= capacity)
        return true;
    if (needed > MuBufDetail::kMaxUnits)
        return false;
    // Rounds needed up to a whole number of steps and never goes below one step; for example,
    // kGrowStep + 1 units gets two steps.
    int64_t newCapacity = std::max<int64_t>((needed + kGrowStep - 1) / kGrowStep * kGrowStep, kGrowStep);
    newCapacity = std::min(newCapacity, MuBufDetail::kMaxUnits);
    // One extra unit for the terminator, plus kSpare units.
    std::unique_ptr<Unit[]> block(new (std::nothrow)
                                      Unit[static_cast<size_t>(newCapacity + 1 + MuBufDetail::kSpare)]);
    if (!block)
        return false;
    // Only the text is copied; the terminator is written fresh into the new block.
    if (buffer && count > 0)
        std::memcpy(block.get(), buffer.get(), sizeof(Unit) * static_cast<size_t>(count));
    block[count] = 0;
    buffer = std::move(block);
    capacity = static_cast<int32_t>(newCapacity);
    return true;
}

template <typename D, typename T> void TMuBuf<D, T>::clear()
{
    // getChar adds this offset to 'a' through 'z', so 'a' (97) compares as 'A' (65).
    fold = -32;
    // A block with at least the first capacity is reused as is; otherwise a new one is allocated
    // with 32 units over kFirstCapacity.
    if (buffer && capacity >= kFirstCapacity) {
        count = 0;
        buffer[0] = 0;
        return;
    }
    allocate(kFirstCapacity, kFirstCapacity + 32);
}

template <typename D, typename T> void TMuBuf<D, T>::free()
{
    buffer.reset();
    count = 0;
    capacity = 0;
}

template <typename D, typename T> bool TMuBuf<D, T>::cut(int n)
{
    // Only shortens the text: n must lie below the current length, so cutting to count itself
    // returns false.
    if (!buffer || count == 0 || n < 0 || n >= count)
        return false;
    count = n;
    buffer[count] = 0;
    return true;
}

template <typename D, typename T> bool TMuBuf<D, T>::set(int n)
{
    // Empties the text and reserves room for n units without adding any, so count stays 0. A
    // negative n counts as 0, and an n above capacity replaces the block with one of n + 10 units.
    clear();
    if (!buffer)
        return false;
    n = std::max(n, 0);
    if (n > capacity)
        return allocate(n, int64_t(n) + 10);
    return true;
}

template <typename D, typename T> bool TMuBuf<D, T>::set(const Unit *text, int n)
{
    // A source inside this buffer is copied out first, because set(n) below clears the block and
    // may free it. Only the units up to its NUL are copied, and append pads the rest of len with
    // zeros.
    if (isInside(text)) {
        const int len = n < 0 ? textLength(text) : n;
        std::basic_string<Unit> copy(text, static_cast<size_t>(std::min(len, textLength(text))));
        return set(copy.c_str(), len);
    }
    if (!text)
        return set(0);
    // An n below 0 means the whole text up to its NUL.
    if (n < 0)
        n = textLength(text);
    return set(n) && append(text, 0, n);
}

template <typename D, typename T> bool TMuBuf<D, T>::set(const String &text)
{
    // Goes through append, so any units after an embedded NUL in the string are stored as zeros.
    clear();
    return buffer && append(text);
}

template <typename D, typename T> bool TMuBuf<D, T>::set(const D *other)
{
    // Copies exactly size() units of other, NULs included; assigning a buffer to itself does
    // nothing and succeeds.
    if (!other)
        return false;
    if (other == static_cast<const D *>(this))
        return true;
    return assignUnits(other->get(), other->get() ? other->size() : 0);
}

// Replaces the text by exactly n units (NUL units included); units must not
// point into this buffer.
template <typename D, typename T> bool TMuBuf<D, T>::assignUnits(const Unit *units, int n)
{
    // set(n) clears and may reallocate before units are read, which is why units must lie outside
    // this buffer.
    if (!set(n))
        return false;
    if (n > 0)
        std::memcpy(buffer.get(), units, sizeof(Unit) * static_cast<size_t>(n));
    count = n;
    buffer[count] = 0;
    return true;
}

template <typename D, typename T> bool TMuBuf<D, T>::append(Unit c)
{
    // A 0 unit is stored as text and counted, with a terminator placed after it.
    if (!ensureRoom(int64_t(count) + 1))
        return false;
    buffer[count++] = c;
    buffer[count] = 0;
    return true;
}

template <typename D, typename T> bool TMuBuf<D, T>::append(const Unit *src, int from, int n)
{
    // A null source appends nothing and succeeds; a negative from with a real source fails.
    if (!src || from < 0)
        return !src;
    const Unit *s = src + from;
    if (n < 0)
        n = textLength(s);
    if (n < 1)
        return true;
    // Copied out first, because ensureRoom may replace the block that s points into.
    if (isInside(s)) {
        std::basic_string<Unit> copy(s, static_cast<size_t>(std::min(n, textLength(s))));
        return append(copy.c_str(), 0, n);
    }
    if (!ensureRoom(int64_t(count) + n))
        return false;
    Unit *dst = buffer.get() + count;
    int i = 0;
    // Copying stops at the first NUL and zeros fill the rest, so count always grows by n; for
    // example, "ab" with n 4 appends a, b, 0, 0.
    for (; i < n && s[i] != 0; ++i)
        dst[i] = s[i];
    std::fill(dst + i, dst + n, Unit(0));
    count += n;
    buffer[count] = 0;
    return true;
}

template <typename D, typename T> bool TMuBuf<D, T>::append(const String &text)
{
    // Lengths above kMaxUnits are cut to that limit before the int conversion.
    return append(ptr(text), 0, static_cast<int>(std::min<int64_t>(text.size(), MuBufDetail::kMaxUnits)));
}

// ---------------------------------------------------------------- comparing

template <typename D, typename T> int TMuBuf<D, T>::getChar(int c, bool) const
{
    // Shifts 'a' through 'z' by fold, which clear sets to -32, and passes other values through.
    // The bool is not read, so compareLen and indexOf compare ASCII letters by their folded value
    // whatever ignoreCase says.
    return (c >= 'a' && c <= 'z') ? c + fold : c;
}

// Compares up to n units of text with the buffer from at, after folding both through getChar, and
// returns the difference of the first unequal pair. For buffer "Abc" and text "aBd" at 0, A and a
// both fold to 65 and b and B both fold to 66; then c (67) against d (68) gives -1.
template <typename D, typename T> int TMuBuf<D, T>::compareLen(int at, const Unit *text, int n, bool) const
{
    if (!text || !buffer || at < 0 || at >= count)
        return -1;
    if (n < 0)
        n = textLength(text);
    if (n <= 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        // Text that runs past the end of the buffer counts as not matching.
        if (i >= count - at)
            return -1;
        const int a = getChar(T::value(buffer[at + i]));
        const int b = getChar(T::value(text[i]));
        if (a != b)
            return a - b;
        if (text[i] == 0)
            return 0; // the text ends here; never read past its terminator
    }
    return 0;
}

template <typename D, typename T>
int TMuBuf<D, T>::compareLen(int at, const String &text, int n, bool ignoreCase) const
{
    return compareLen(at, ptr(text), n, ignoreCase);
}

template <typename D, typename T> int TMuBuf<D, T>::compare(int at, const Unit *text, bool ignoreCase) const
{
    return compareLen(at, text, -1, ignoreCase);
}

template <typename D, typename T> int TMuBuf<D, T>::compare(int at, const String &text, bool ignoreCase) const
{
    return compareLen(at, ptr(text), -1, ignoreCase);
}

template <typename D, typename T> int TMuBuf<D, T>::indexOf(int from, const Unit *text, bool) const
{
    // A null or empty text, or a start outside the text, finds nothing.
    if (!text || text[0] == 0 || !buffer || from < 0 || from >= count)
        return -1;
    const int len = textLength(text);
    const int first = getChar(T::value(text[0]));
    // Stops where the text would overrun the buffer: with count 5 and len 2, the last start tried
    // is 3. The cheap first-unit check avoids most compareLen calls.
    for (int i = from; int64_t(i) + len <= count; ++i) {
        if (getChar(T::value(buffer[i])) == first && compareLen(i, text, len) == 0)
            return i;
    }
    return -1;
}

template <typename D, typename T>
int TMuBuf<D, T>::indexOf(int from, const String &text, bool ignoreCase) const
{
    return indexOf(from, ptr(text), ignoreCase);
}

// Tries start positions from the rightmost down, comparing raw units, or their T::upper values
// when ignoreCase is set. A text longer than the buffer gives a negative first start, so the loop
// does not run.
template <typename D, typename T> int TMuBuf<D, T>::lastIndexOf(const Unit *text, bool ignoreCase) const
{
    if (!text || text[0] == 0 || !buffer)
        return -1;
    const int len = textLength(text);
    auto same = [ignoreCase](Unit a, Unit b) { return ignoreCase ? T::upper(a) == T::upper(b) : a == b; };
    for (int start = count - len; start >= 0; --start) {
        int i = 0;
        while (i < len && same(buffer[start + i], text[i]))
            ++i;
        if (i == len)
            return start;
    }
    return -1;
}

template <typename D, typename T> int TMuBuf<D, T>::lastIndexOf(const String &text, bool ignoreCase) const
{
    return lastIndexOf(ptr(text), ignoreCase);
}

template <typename D, typename T> bool TMuBuf<D, T>::holdsAt(int at, const Unit *text) const
{
    // A null or empty text never counts as held.
    return text && text[0] != 0 && compare(at, text) == 0;
}

// ---------------------------------------------------------------- editing

template <typename D, typename T> D &TMuBuf<D, T>::delChar(int from, Unit c, bool)
{
    // Compacts the text in place from index from on, dropping each unit whose getChar value equals
    // T::value(c); with c set to 'X', both 'x' and 'X' are removed.
    if (buffer && from >= 0 && from < count) {
        const int wanted = T::value(c);
        int out = from;
        for (int i = from; i < count; ++i) {
            if (getChar(T::value(buffer[i])) != wanted)
                buffer[out++] = buffer[i];
        }
        count = out;
        buffer[count] = 0;
    }
    return static_cast<D &>(*this);
}

// Replaces `removed` units at index at by n units; units must not point into
// this buffer. False, with nothing changed, when the result would not fit.
template <typename D, typename T>
bool TMuBuf<D, T>::spliceUnits(int at, int removed, const Unit *units, int n)
{
    // Room is made before b is taken, since ensureRoom may move the block. memmove shifts the tail
    // in either direction; for count 10, at 2, removed 3 and n 5, the five tail units move from
    // index 5 to 7 and count becomes 12.
    const int64_t newCount = int64_t(count) - removed + n;
    if (!ensureRoom(newCount))
        return false;
    Unit *b = buffer.get();
    std::memmove(b + at + n, b + at + removed, sizeof(Unit) * static_cast<size_t>(count - at - removed));
    if (n > 0)
        std::memcpy(b + at, units, sizeof(Unit) * static_cast<size_t>(n));
    count = static_cast<int32_t>(newCount);
    buffer[count] = 0;
    return true;
}

// Ends a one-pass rewrite: the units from done on follow out, and out becomes the
// text. False, with nothing changed, when the result would not fit.
template <typename D, typename T> bool TMuBuf<D, T>::finishRewrite(std::basic_string<Unit> &out, int done)
{
    // Nothing is written to the block until the size check and ensureRoom have passed, which is
    // what keeps the text unchanged on failure.
    out.append(buffer.get() + done, static_cast<size_t>(count - done));
    if (static_cast<int64_t>(out.size()) > MuBufDetail::kMaxUnits ||
        !ensureRoom(static_cast<int64_t>(out.size())))
        return false;
    std::memcpy(buffer.get(), out.data(), sizeof(Unit) * out.size());
    count = static_cast<int32_t>(out.size());
    buffer[count] = 0;
    return true;
}

// Replaces the first match at or after from and returns the index just past the new text, or -1
// when nothing matched or room ran out; a null repl inserts nothing. For example, "a-b-c" with
// find "-" and repl "+=" becomes "a+=b-c" and the call returns 3.
template <typename D, typename T>
int TMuBuf<D, T>::replace(int from, const Unit *find, const Unit *repl, bool)
{
    const int at = indexOf(from, find);
    if (at < 0)
        return -1;
    // The replacement is copied because spliceUnits requires units that lie outside this buffer.
    const std::basic_string<Unit> with(repl ? repl : T::empty(), static_cast<size_t>(textLength(repl)));
    if (!spliceUnits(at, textLength(find), with.data(), static_cast<int>(with.size())))
        return -1;
    return at + static_cast<int>(with.size());
}

template <typename D, typename T>
int TMuBuf<D, T>::replace(int from, const String &find, const String &repl, bool ignoreCase)
{
    return replace(from, ptr(find), ptr(repl), ignoreCase);
}

// Returns the number of matches replaced, 0 when there were none, or -1 for bad arguments or a
// result that is too large.
template <typename D, typename T>
int TMuBuf<D, T>::replaceAll(int from, const Unit *find, const Unit *repl, bool)
{
    if (!find || find[0] == 0 || !buffer || from < 0 || from >= count)
        return -1;
    // One pass over the text: each search goes on right after the previous match,
    // so a replacement is never searched again.
    const int findLen = textLength(find);
    const int replLen = textLength(repl);
    // Text before from is kept as is.
    std::basic_string<Unit> out(buffer.get(), static_cast<size_t>(from));
    int done = from;
    int replaced = 0;
    // Each search resumes at done, the end of the last match in the original text: "aaa" with find
    // "aa" and repl "b" matches only at 0 and becomes "ba".
    for (int at = indexOf(from, find); at >= 0; at = indexOf(done, find)) {
        out.append(buffer.get() + done, static_cast<size_t>(at - done));
        if (replLen > 0)
            out.append(repl, static_cast<size_t>(replLen));
        done = at + findLen;
        ++replaced;
        // Giving up here leaves the buffer untouched, since only out has grown.
        if (out.size() > static_cast<size_t>(MuBufDetail::kMaxUnits))
            return -1;
    }
    // With no match, the buffer is not rewritten.
    if (replaced == 0)
        return 0;
    if (!finishRewrite(out, done))
        return -1;
    return replaced;
}

template <typename D, typename T>
int TMuBuf<D, T>::replaceAll(int from, const String &find, const String &repl, bool ignoreCase)
{
    return replaceAll(from, ptr(find), ptr(repl), ignoreCase);
}

template <typename D, typename T> bool TMuBuf<D, T>::replaceChar(int, Unit find, Unit repl, bool)
{
    // Replaces only the first unit exactly equal to find, scanning from 0 without folding; the
    // index parameter is not read.
    for (int i = 0; buffer && i < count; ++i) {
        if (buffer[i] == find) {
            buffer[i] = repl;
            return true;
        }
    }
    return false;
}

template <typename D, typename T> int TMuBuf<D, T>::replaceCharAll(int, Unit find, Unit repl, bool)
{
    int n = 0;
    // Counts every exact replacement; a buffer without a block gives 0.
    for (int i = 0; buffer && i < count; ++i) {
        if (buffer[i] == find) {
            buffer[i] = repl;
            ++n;
        }
    }
    return n;
}

template <typename D, typename T> void TMuBuf<D, T>::trimLeft()
{
    if (!buffer)
        return;
    int lead = 0;
    // Leading units that T::isLeftBlank accepts are counted, then the rest of the text is shifted
    // down over them.
    while (lead < count && T::isLeftBlank(buffer[lead]))
        ++lead;
    if (lead == 0)
        return;
    std::memmove(buffer.get(), buffer.get() + lead, sizeof(Unit) * static_cast<size_t>(count - lead));
    count -= lead;
    buffer[count] = 0;
}

template <typename D, typename T> void TMuBuf<D, T>::trimRight()
{
    if (!buffer)
        return;
    // Trailing units that T::isRightBlank accepts are dropped by shortening count, so no units
    // move.
    while (count > 0 && T::isRightBlank(buffer[count - 1]))
        --count;
    buffer[count] = 0;
}

template <typename D, typename T> void TMuBuf<D, T>::trim()
{
    trimLeft();
    trimRight();
}

// ---------------------------------------------------------------- ranges

template <typename D, typename T>
auto TMuBuf<D, T>::findRange(int from, const Unit *open, const Unit *close) const -> Found
{
    // Finds the first open at or after from, then the first close after the whole open text, and
    // spans both delimiters. In "x<b>y</b>" with open "<b>" and close "</b>", that gives index 1
    // and length 8. A miss returns an empty Found, which callers recognise by its negative at.
    const int openAt = indexOf(from, open);
    if (openAt < 0)
        return {};
    const int closeAt = indexOf(openAt + textLength(open), close);
    if (closeAt < 0)
        return {};
    return {openAt, closeAt + textLength(close) - openAt};
}

// Copies the whole range, delimiters included, into out; with no match, or a null open or close,
// out is emptied and the result is false.
template <typename D, typename T>
bool TMuBuf<D, T>::getStrRange(D *out, int from, const Unit *open, const Unit *close, bool) const
{
    if (!out)
        return false;
    const Found range = (open && close) ? findRange(from, open, close) : Found{};
    if (range.at < 0) {
        out->set(0);
        return false;
    }
    // When out is this buffer, the range is copied aside first, because assignUnits clears the
    // block it would otherwise read from.
    if (out == static_cast<const D *>(this)) {
        std::basic_string<Unit> copy(buffer.get() + range.at, static_cast<size_t>(range.length));
        return out->assignUnits(copy.data(), range.length);
    }
    return out->assignUnits(buffer.get() + range.at, range.length);
}

template <typename D, typename T>
bool TMuBuf<D, T>::getStrRange(D *out, int from, const String &open, const String &close,
                               bool ignoreCase) const
{
    return getStrRange(out, from, ptr(open), ptr(close), ignoreCase);
}

// Works like replace but on the first open..close range, delimiters included, and returns the
// index just past repl or -1; here repl must not be null.
template <typename D, typename T>
int TMuBuf<D, T>::replaceRange(int from, const Unit *open, const Unit *close, const Unit *repl, bool)
{
    if (!open || !close || !repl || open[0] == 0 || close[0] == 0 || from < 0 || from >= count)
        return -1;
    const Found range = findRange(from, open, close);
    if (range.at < 0)
        return -1;
    // Copied because repl may point into this buffer.
    const std::basic_string<Unit> with(repl, static_cast<size_t>(textLength(repl)));
    if (!spliceUnits(range.at, range.length, with.data(), static_cast<int>(with.size())))
        return -1;
    return range.at + static_cast<int>(with.size());
}

template <typename D, typename T>
int TMuBuf<D, T>::replaceRange(int from, const String &open, const String &close, const String &repl,
                               bool ignoreCase)
{
    return replaceRange(from, ptr(open), ptr(close), ptr(repl), ignoreCase);
}

// Returns 0 both when something changed and when nothing matched; -1 means bad arguments or a
// result that is too large, and in both of those cases the buffer is unchanged.
template <typename D, typename T>
int TMuBuf<D, T>::replaceRangeAll(int from, const Unit *open, const Unit *close, const Unit *repl, bool)
{
    if (!open || !close || open[0] == 0 || close[0] == 0 || from < 0 || from >= count)
        return -1;
    // One pass over the original text, so a replacement that itself holds a
    // range is never expanded again.
    const int replLen = textLength(repl);
    std::basic_string<Unit> out(buffer.get(), static_cast<size_t>(from));
    int done = from;
    bool any = false;
    for (Found r = findRange(from, open, close); r.at >= 0;
         r = done < count ? findRange(done, open, close) : Found{}) {
        out.append(buffer.get() + done, static_cast<size_t>(r.at - done));
        // A null repl has length 0, so the ranges are simply deleted.
        if (replLen > 0)
            out.append(repl, static_cast<size_t>(replLen));
        done = r.at + r.length;
        any = true;
        if (out.size() > static_cast<size_t>(MuBufDetail::kMaxUnits))
            return -1;
    }
    if (!any)
        return 0;
    if (!finishRewrite(out, done))
        return -1;
    return 0;
}

template <typename D, typename T>
int TMuBuf<D, T>::replaceRangeAll(int from, const String &open, const String &close, const String &repl,
                                  bool ignoreCase)
{
    return replaceRangeAll(from, ptr(open), ptr(close), ptr(repl), ignoreCase);
}

template <typename D, typename T>
std::unique_ptr<QStringList> TMuBuf<D, T>::getRangeAll(int from, const Unit *open, const Unit *close,
                                                       const Unit *after, const Unit *alt, bool) const
{
    using MuBufDetail::ascii;
    if (!open || !close || !after || open[0] == 0 || close[0] == 0 || after[0] == 0 || from < 0 ||
        from >= count)
        return nullptr;

    D work;
    // "<body" matches the tag with or without attributes, and the range ends with "</body>".
    if (!getStrRange(&work, from, ascii<Unit>("<body").c_str(), ascii<Unit>("</body>").c_str()))
        return nullptr;
    // Removes an opening tag that has attributes, then the closing tag; a bare "<body>" stays
    // until every <...> is removed below.
    work.replaceRange(0, ascii<Unit>("<body ").c_str(), ascii<Unit>(">").c_str(), T::empty());
    work.replace(0, ascii<Unit>("</body>").c_str(), T::empty());

    auto list = std::make_unique<QStringList>();
    for (int i = 0; i < work.size();) {
        const Found tag = work.findRange(i, open, close);
        if (tag.at < 0)
            break;
        // With open "<", a range "<img ...>" is kept when after is "img"; a null alt never
        // matches.
        if (work.holdsAt(tag.at + 1, after) || work.holdsAt(tag.at + 1, alt))
            list->append(T::toQString(work.get() + tag.at, tag.length));
        // Resumes one unit past the start of the range rather than its end, so a range that begins
        // inside another is still seen.
        i = tag.at + 1;
    }
    if (list->isEmpty())
        return nullptr;

    // Removing all markup leaves only the page text to check.
    work.replaceRangeAll(0, ascii<Unit>("<").c_str(), ascii<Unit>(">").c_str(), T::empty());
    work.trim();
    for (int i = 0; i < work.size(); ++i) {
        if (T::isTextUnit(work.get()[i]))
            return nullptr; // the page holds text besides the tags
    }
    return list;
}

template <typename D, typename T>
std::unique_ptr<QStringList> TMuBuf<D, T>::getRangeAll(int from, const String &open, const String &close,
                                                       const String &after, const String &alt,
                                                       bool ignoreCase) const
{
    return getRangeAll(from, ptr(open), ptr(close), ptr(after), ptr(alt), ignoreCase);
}

template <typename D, typename T>
std::unique_ptr<QStringList> TMuBuf<D, T>::getRangeAll(int from, const Unit *open, const Unit *close,
                                                       const Unit *after, bool ignoreCase) const
{
    return getRangeAll(from, open, close, after, nullptr, ignoreCase);
}

template <typename D, typename T>
std::unique_ptr<QStringList> TMuBuf<D, T>::getRangeAll(int from, const String &open, const String &close,
                                                       const String &after, bool ignoreCase) const
{
    return getRangeAll(from, ptr(open), ptr(close), ptr(after), nullptr, ignoreCase);
}

// ---------------------------------------------------------------- extracting

template <typename D, typename T> auto TMuBuf<D, T>::getData() const -> String
{
    // The whole text, up to its first NUL.
    return getData(0, count);
}

template <typename D, typename T> auto TMuBuf<D, T>::getData(int from, int n, bool) const -> String
{
    // Empty for a bad start or an n that is not positive.
    if (!buffer || n <= 0 || from < 0 || from >= count)
        return String();
    // Clamped to the text: count 10, from 8 and n 5 give at most 2 units, and fewer if a NUL comes
    // first.
    n = std::min(n, count - from);
    int len = 0;
    while (len < n && buffer[from + len] != 0)
        ++len;
    return T::make(buffer.get() + from, len);
}

// Reads from a caller's NUL-terminated text rather than from this buffer.
template <typename D, typename T>
auto TMuBuf<D, T>::getData(const Unit *text, int from, int n, bool) -> String
{
    if (!text || n <= 0 || from < 0)
        return String();
    // Walks up to from checking for the terminator, so a from beyond the end of the text returns
    // empty instead of reading past it.
    for (int i = 0; i < from; ++i) {
        if (text[i] == 0)
            return String(); // from lies beyond the text
    }
    int len = 0;
    while (len < n && text[from + len] != 0)
        ++len;
    return T::make(text + from, len);
}
