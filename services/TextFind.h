#pragma once

#include <QString>

class TMuViewText;

// Row-by-row search of a view's text, as the find dialog does it.
//
// Each row's data (its units as the view wraps them, with its line-break units) is
// searched for the first place where the whole pattern stands, exactly or with the
// ASCII letters A-Z folded (Hangul and fullwidth letters are never folded); a row's
// data also ends at a NUL unit after its first. A match never spans two rows, only the
// first match of a row can be found, and a search never wraps around.

// The first place in the counted text where the pattern stands; null when there is
// none, for an empty pattern or when count is below its length. The same answer as
// StrFindN (services/MainText.h), found without comparing at every unit.
const char16_t *TextFind_InRow(const char16_t *text, int count, QStringView pattern, bool matchCase);

// The row a search starts at: the row after (down) or before (up) the top row, or,
// with a selection, after the row of its end (down) or before that of its start (up).
int TextFind_StartRow(const TMuViewText &view, bool down);

// Searches the rows from startRow, one row a step in the direction, while inside the
// document. The matching row, with position := the match's text offset; -1 when none.
int TextFind_Search(const TMuViewText &view, int startRow, bool down, QStringView pattern, bool matchCase,
                    int &position);

// The find dialog's search: from TextFind_StartRow on; a match becomes the selection,
// its row the top row (the view keeps its last page full) and the view is redrawn.
// False, with nothing changed, when there is no match or the pattern is empty.
bool TextFind_Next(TMuViewText &view, const QString &pattern, bool down, bool matchCase);
