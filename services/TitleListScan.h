#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class TListTypes;

// The title scan: the header lines of a document's text found by the title-list
// rules, each with the title text to show and the position to jump to. Pure: it
// sees only the text and the rules, so the title-list window and the tests share it.
//
// The text is split at LF into lines, and at CR too when its first CR has no LF
// after it, as the view's rows are (a trailing empty piece is no line). Lines of
// fewer than 3 units are passed over; the others are classified after their leading
// blanks (space, U+3000, TAB, CR, LF). A title is the line without those blanks,
// without trailing CR, LF and spaces, with its blanks folded on request, with only
// the first of its box-drawing and block characters (U+2500 to U+25A9) kept and
// with every TAB turned into a blank (titles travel in TAB-separated entries).
// Its position is the first unit of the line the rule's show offset points at,
// kept inside the text. A line that the previous title's position already points
// at gives no title of its own.

// How lines are classified: plain text by the rules; e-books only by the chapter
// mark U+00FF at a line's start; archives by the mark first and the rules after.
enum class TitleScanMode { Plain, Book, Archive };

struct TitleScanOptions {
    TitleScanMode mode = TitleScanMode::Plain;
    // Fold blanks in titles (TitleList_TrimSpace).
    bool trimSpace = true;
    // The scan stops after this many titles.
    int maxTitles = 5000;
};

struct TitleScanHit {
    // 1 board, 2 download, 3 mail.
    int kind = 0;
    QString title;
    // UTF-16 offset of the first unit of the target line.
    int pos = 0;
    // Index of the matching line and of the line pos is on.
    int line = 0;
    int targetLine = 0;
};

// The mode for a document by the code FileType_Check gives for its address
// (6 EPUB: e-book, 7 archive, anything else plain).
TitleScanMode TitleList_ScanModeOf(int fileTypeCode);

// Calls onTitle for every title in text order; returns how many there were.
int TitleList_Scan(QStringView text, const TListTypes &rules, const TitleScanOptions &options,
                   const std::function<void(const TitleScanHit &)> &onTitle);
// The same, collected.
std::vector<TitleScanHit> TitleList_ScanAll(QStringView text, const TListTypes &rules,
                                            const TitleScanOptions &options);

// In place: TAB becomes a blank, runs of blanks shrink to one, blanks at the start
// go. The new length; the text stays NUL-terminated.
int TitleList_TrimSpace(char16_t *text);
QString TitleList_TrimSpace(const QString &text);

// A title-list entry: the document's file-info line with its position set to pos
// and its memo to the title (TABs turned into blanks); empty without a document
// (an empty file-info line) or when the line cannot be read.
QString TitleList_MakeItem(const QString &fileInfo, const QString &title, int pos);
