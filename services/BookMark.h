#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TMuConfig;

class RegistryStore;
class TMuViewText;

// The bookmark list: places in documents that the reader comes back to.
//
// A bookmark is a file-info line (core/Mufileinfo.h): the document's address, the
// offset of the first unit of the marked row (position), the document's text length
// when it was taken (size), the time it was taken (date) and the row's text (memo).
// The list is kept newest first, without two entries of the same place (the same path
// chain ignoring case, and the same position). It is read from its store for each use
// and written back at once; nothing of it stays in memory between uses.
//
// A store is a text file (UTF-8 with a byte-order mark, one line per bookmark, CR LF)
// or, in registry mode, the string value "BookMark" under "SoftWare/<program>/App" of
// the per-user registry store. Every write replaces the whole file or value; a failed
// write is reported and leaves the old list as it was.
//
// Lists of earlier versions are read too, and converted:
// - the "Book1=" form: key=value lines whose first line begins with "Book1=";
// - the U+0005 form: fields joined by U+0005 (address with levels joined by "/?" and
//   an optional TAB and "(12.5%)", position, memo, 14-digit stamp), paths written
//   with "\". A list holding such entries is written back in the new form at once.

// Where a bookmark list lives.
struct TBookMarkStore {
    // The list file; a path without a folder part is taken in the program's writable
    // folder. In registry mode it only names the store.
    QString path;
    // Registry mode: the list is the registry value, whatever the path.
    bool regSave = false;
    // The registry store to use in registry mode; null: the user's own store.
    RegistryStore *registry = nullptr;
    // The registry key in registry mode; empty: the program's own ("SoftWare/<base>/App").
    QString registryKey;
    // The program's own list file, when this is the program's store.
    QString programFile;

    // The program's own store: file in the mode regSave, in the registry and under the
    // key of the settings store when there is one.
    static TBookMarkStore Program(const QString &file, bool regSave,
                                  const TMuConfig *settingsStore = nullptr);
    // A file the user chose: always read and written as a file.
    static TBookMarkStore File(const QString &path);

    // The path with the folder rule applied.
    QString filePath() const;
    // Whether this is the program's own bookmark store (its programFile).
    bool isProgramStore() const;
};

// A bookmark taken from a view.
struct TBookMarkPlace {
    QString spec; // the view's address, "\" written as "/"
    QString memo; // the marked row's text, trimmed, TAB as blank
    QString date; // local time stamp "%Y%m%d%H%M%S"
    int size = 0; // the view's text length
    int position = 0;
};

// The first row from startRow on that holds text other than TAB, LF, CR and blanks;
// else the nearest such row above it; else startRow itself.
int FindTextLine(const TMuViewText *view, int startRow);

// The row a view reads at: FindTextLine of its top row, within the rows; and the offset
// of that row, the place a bookmark records and the reading percentage counts (0
// without rows).
int ViewReadingRow(const TMuViewText *view);
int ViewReadingPosition(const TMuViewText *view);

// Takes a bookmark from the view's top row (FindTextLine of it). False, with an empty
// place, without a view (callers pass null when no document is open) or a document,
// and while the document still loads.
bool GetBookMarkInfo(const TMuViewText *view, TBookMarkPlace &place);

// The file-info line of a bookmark: spec ("\" as "/") with a non-empty memo, a
// position and size of 0 or more and a non-empty date stamp set; a record without a
// date gets the current time. Empty when spec cannot be read.
QString BookMark_MakeLine(const TBookMarkPlace &place);

// Index of the first entry with the same path chain (ignoring case, empty levels left
// out) and position as line; -1 when none, or when line cannot be read.
int BookMark_Find(const QStringList &list, const QString &line);

// Puts line first in the list, removing an earlier entry of the same place; or, with
// inPlace, replaces that entry where it stands (appending when there is none).
void BookMark_Insert(QStringList &list, const QString &line, bool inPlace);

// The list as the bookmark window holds it: each line as BookMark_MakeLine writes it,
// the lines of one place collapsed into the first one's row, holding the last one's
// line (as BookMark_Insert in place, one line after another, would leave it); a line
// that cannot be read stays as it is, so that writing the list back keeps it.
QStringList BookMark_Collapse(const QStringList &lines);

// The store's lines as stored, without any conversion; nothing when there is no file
// or value, or it cannot be read.
std::optional<QStringList> BookMark_ReadList(const TBookMarkStore &store);

// Cleans and converts a list as read: blank lines go, "Book1=" keys are stripped, and
// entries in the U+0005 form become file-info lines. True when an old entry was
// converted, so that the list should be written back.
bool BookMark_ConvertList(QStringList &list);

// The store's list, cleaned and converted (an empty list when nothing is stored). A
// list that held U+0005 entries is written back at once; writeBack (when given) tells
// whether that write failed (false) or was not needed or worked (true).
QStringList BookMark_Load(const TBookMarkStore &store, bool *writeBack = nullptr);

// Writes the whole list to the store (an empty list writes an empty file or value).
// False when it could not be written; the old list then stays.
bool BookMark_Save(const TBookMarkStore &store, const QStringList &list);

// Removes the store: the program's own file is deleted, its registry value emptied.
// A file the user chose is never deleted: it gets an empty list. False on failure.
bool BookMark_Clear(const TBookMarkStore &store);

// Adds a bookmark to the store's list, first, replacing an entry of the same place.
// False when the place cannot be read, a list file is there but cannot be read (it is
// left as it is), or the list could not be written; reason (when given) then receives
// the key of the "String" line that says which, empty for a place that cannot be read.
bool AddBookMark(const TBookMarkStore &store, const TBookMarkPlace &place, QString *reason = nullptr);

// The add-bookmark command (Alt+Z): takes a bookmark from the view (null: no document)
// and adds it to the store. message := the notice to show (message 20 on success; on
// failure that the bookmark was not added, why, and the list file; empty when there was
// nothing to add). True when added.
bool BookMark_AddCommand(const TMuViewText *view, const TBookMarkStore &store, QString &message);
