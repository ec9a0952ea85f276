#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QWidget;
class TMuConfig;
class TMuViewText;

// Small text helpers the main window shares with the dialogs: display widths, natural
// sort keys, reading percentages, the input-method switch, zip-like containers, combo
// box histories, and trimming, blank tests and searching on counted text.
//
// Counted text is a pointer to UTF-16 units and a count; the units past the count may
// go on (a view's text is one buffer). A blank here is TAB, LF, CR or U+0020, not the
// ideographic blank U+3000. None of these functions keeps state or owns what it is given.

// The display width of a NUL-terminated text: 2 for every unit from U+8000 on (Hangul
// syllables among them), 1 for every other unit. count := the number of units. A null
// text is 0 wide and 0 long.
int GetStrWidth(const char16_t *text, int &count);

// The key under which file names sort in natural order: with "File.Open.AI" on, every
// run of digits in the file name is written right-aligned in a field of width, padded
// with "0" (a longer run is kept whole); the folder part is kept as it is. The key is
// lower-cased. Without natural ("File.Open.AI" off), the path lower-cased.
QString NaturalSortKey(const QString &path, int width, bool natural);
// The paths in that order. Paths whose keys are equal (names that differ only in case or
// in leading zeros, "A.txt" and "a.txt", "a1.txt" and "a01.txt") are each kept, in the
// order of their own texts, so every file of a folder has one place among them.
QStringList NaturalSorted(const QStringList &paths, int width, bool natural);

// The reading percentage: one number for one place, wherever it shows (status bar,
// bookmarks, recent files). It is the share of the text before the place, position
// against size, cut (not rounded) to one decimal so that only the very end reads 100,
// as "12.5"; "0.0" when size is below 1 or the position lies past it.
QString ReadingPercentNumber(int64_t position, int64_t size);
// " (12.5%)" of the view's reading place (ViewReadingPosition, services/BookMark.h) and
// text length; empty without a view or rows.
QString GetViewPercent(const TMuViewText *view);

// Switches the window's input method: mode 0 toggles it, 1 turns it off (leaves Hangul
// input), 2 turns it on; other modes change nothing. When it changed, 1; otherwise
// whether it is on (1 or 0). 0 without a window.
int SetImeMode(QWidget *window, int mode);

// The disk-file part of an address: one trailing "/" removed, then the level before the
// first TAB, "/?" level mark or fields mark.
QString GetSpecFile(const QString &spec);
// Whether the address's disk file is a zip-like container: ".zip", ".cbz" or ".epub",
// any case.
bool IsZipFile(const QString &spec);

// A combo box's drop-down history, kept in the settings store as the memo named "@" and
// the combo box's tool tip, one item per line, without a length limit.
//
// Moves the edit text to the top of the items (an item equal to it, ignoring case, is
// replaced); false when the edit text is empty.
bool ComboHistory_Push(QComboBox *combo);
// Replaces the items by the stored history and puts the edit text on top; false without
// a store or a combo box.
bool ComboHistory_Load(const TMuConfig *store, QComboBox *combo);
// Pushes the edit text and stores every item in the memo (the store is written to disk
// with the settings); false without a store or a combo box.
bool ComboHistory_Save(TMuConfig *store, QComboBox *combo);

// Overwrites the trailing LF, CR and blanks with NUL (a TAB stops it) and returns the
// new length; a negative length means up to the NUL. 0 for a null text.
int StrCutTailSpc(char16_t *text, int length);
// Whether a unit among the first count is not a blank.
bool StrHasText(const char16_t *text, int count);
// The first place in the counted text where the pattern's patternLength units stand,
// compared exactly or with the ASCII letters folded; the scan also ends at a NUL. Null
// when there is none, and for an empty pattern.
const char16_t *StrFindN(const char16_t *text, int count, const char16_t *pattern, bool matchCase,
                         int patternLength);
