#pragma once

#include <QString>

class QAbstractItemModel;

// Free functions shared by both keyed list views: the number test of the sum row,
// the sort order of shown cells, and the export of a list's shown columns and rows.
//
// The export reads any item model the way a report list shows it: the horizontal
// header captions in column order, and for every row the shown text of each column
// (column 0 being the row's caption). Records behind the rows are not read.
// Every file is written whole (temporary file, then rename); a write that fails
// returns false and leaves an older file of that name as it was.

// The text without the units up to the space (controls included) at either end;
// header lines, sum fields and the number test below trim this way.
QString MuListView_TrimBlanks(const QString &text);

// The text trimmed and without ",", when that is a plain decimal 64-bit integer
// ("0", or an optional "-" and digits without a leading zero); else the empty text.
QString MuListView_StrToNum(const QString &text);

// Sort key of a shown cell. Numbers (MuListView_StrToNum) come first, by value;
// other texts follow by natural key (digit runs by value, letters ignoring case), so
// that dates written as digit groups ("2024-3-9", "2024.03.10") sort by date.
struct TMuListSortKey {
    bool number = false;
    qint64 value = 0;
    QString natural;
    QString text;
};
TMuListSortKey MuListView_SortKey(const QString &text);
// Negative, zero or positive; a strict weak order over all keys.
int MuListView_CompareKeys(const TMuListSortKey &a, const TMuListSortKey &b);
int MuListView_CompareText(const QString &a, const QString &b);

// Name of part file n of a split export: "/out/list.csv", 2 gives "/out/list002.csv";
// a name without extension ends in "." ("list002.").
QString MuListView_PartFileName(const QString &file, int n);

// Delimited text: a header line of captions, then one line per row; every cell is
// followed by the separator. Cells lose CR and "," and have LF turned into a blank;
// a cell of ASCII digits that begins with "0" gets a leading "`" so that spreadsheets
// keep it as text. Lines end with CR LF; the file is UTF-8 without a byte-order mark.
// rowsPerFile 0 writes one file (header only for a list without rows); otherwise
// the rows are cut into parts of |rowsPerFile| rows, each part its own file named by
// MuListView_PartFileName and headed by the header line (no rows, no file). In split
// mode the parts written before a failure stay.
bool MuListView_SaveToFile(const QAbstractItemModel &view, const QString &file, const QString &separator,
                           int rowsPerFile);
bool MuListView_SaveToXls(const QAbstractItemModel &view, const QString &file, int rowsPerFile);
bool MuListView_SaveToCsv(const QAbstractItemModel &view, const QString &file, int rowsPerFile);

// An HTML table encoded in EUC-KR (as its head declares), with the title above it;
// an empty title becomes the file's name without folder and extension. Title,
// captions and cells are escaped (&, <, >, "). Parts as for MuListView_SaveToFile,
// each a whole page.
bool MuListView_SaveToHtml(const QAbstractItemModel &view, const QString &file, const QString &title,
                           int rowsPerFile);
