/*
 * Implements the find dialog's row search. TextFind_StartRow picks the first row, TextFind_Search
 * walks rows in one direction and asks TextFind_InRow for a match in each, and TextFind_Next turns
 * a found match into the selection. Within a row, the search jumps to each place where the
 * pattern's first unit occurs and compares the rest only there.
 */
#include "services/TextFind.h"

#include "view/MuViewText.h"

#include <algorithm>

namespace {

constexpr char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Where the row's data ends for the search: at its first NUL after the first unit.
int searchableLength(const char16_t *text, int count)
{
    // With fewer than two units there is nothing after the first unit to stop at.
    if (count < 2)
        return count;
    // A NUL in the first unit does not end the row; for "ab\0cd" with count 5 the length is 2.
    const char16_t *end = std::find(text + 1, text + count, u'\0');
    return int(end - text);
}

const char16_t *findExact(const char16_t *text, int count, QStringView pattern)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.utf16());
    const int n = int(pattern.size());
    // The last start at which the whole pattern still fits; for count 5 and a pattern of 2 that is
    // text + 3. The caller ensures count is at least the pattern's length.
    const char16_t *last = text + (count - n);
    for (const char16_t *at = text; at <= last; ++at) {
        // Jumps to the next occurrence of the first unit; finding none yields last + 1.
        at = std::find(at, last + 1, p[0]);
        if (at > last)
            return nullptr;
        // The first unit already matched, so only the remaining n - 1 units are compared.
        if (std::equal(p + 1, p + n, at + 1))
            return at;
    }
    return nullptr;
}

const char16_t *findFolded(const char16_t *text, int count, QStringView pattern)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.utf16());
    const int n = int(pattern.size());
    const char16_t lower = foldAscii(p[0]);
    // Both cases of the first unit let find_if jump ahead; for a non-letter, lower and upper are
    // the same unit.
    const char16_t upper = lower >= u'a' && lower <= u'z' ? char16_t(lower - (u'a' - u'A')) : lower;
    const char16_t *last = text + (count - n);
    for (const char16_t *at = text; at <= last; ++at) {
        at = std::find_if(at, last + 1, [=](char16_t c) { return c == lower || c == upper; });
        if (at > last)
            return nullptr;
        if (std::equal(p + 1, p + n, at + 1,
                       [](char16_t a, char16_t b) { return foldAscii(a) == foldAscii(b); }))
            return at;
    }
    return nullptr;
}

} // namespace

const char16_t *TextFind_InRow(const char16_t *text, int count, QStringView pattern, bool matchCase)
{
    if (!text || pattern.isEmpty() || count < pattern.size())
        return nullptr;
    // Checked again because cutting the row at a NUL can leave it shorter than the pattern.
    count = searchableLength(text, count);
    if (count < pattern.size())
        return nullptr;
    return matchCase ? findExact(text, count, pattern) : findFolded(text, count, pattern);
}

int TextFind_StartRow(const TMuViewText &view, bool down)
{
    const int step = down ? 1 : -1;
    // With no selection the search starts next to the top row.
    if (view.GetSelStart() < 0)
        return view.Row() + step;
    const int at = down ? view.GetSelEnd() : view.GetSelStart();
    return view.GetRow(at) + step;
}

int TextFind_Search(const TMuViewText &view, int startRow, bool down, QStringView pattern, bool matchCase,
                    int &position)
{
    position = -1;
    if (pattern.isEmpty())
        return -1;
    const int step = down ? 1 : -1;
    const int count = view.GetLineCount();
    // A startRow outside the document returns -1 at once.
    for (int row = startRow; row >= 0 && row < count; row += step) {
        int len = 0;
        const char16_t *data = view.Line_GetData(row, len);
        // A row without data stops the whole search instead of being skipped.
        if (!data)
            return -1;
        if (const char16_t *match = TextFind_InRow(data, len, pattern, matchCase)) {
            position = view.GetPos(match);
            return row;
        }
    }
    return -1;
}

bool TextFind_Next(TMuViewText &view, const QString &pattern, bool down, bool matchCase)
{
    if (pattern.isEmpty())
        return false;
    int position = -1;
    const int row = TextFind_Search(view, TextFind_StartRow(view, down), down, pattern, matchCase, position);
    if (row < 0)
        return false;
    view.SelectNone(true);
    view.SetSelStart(position);
    // The selection end is inclusive: a 3-unit match at position 10 ends at 12.
    view.SetSelEnd(position + int(pattern.size()) - 1);
    view.SetCol(0);
    view.SetRow(row);
    view.Draw(true);
    return true;
}
