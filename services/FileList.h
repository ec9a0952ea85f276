#pragma once

#include <QString>
#include <QStringList>

class TDocAddress;
class TMuConfig;
class TMuViewText;
struct TMuOption;

// The recent-file list and the favourite-folder list, and the rules for changing them.
//
// Recent files (TRecentLists::Files, newest first) are file-info lines: the document's address
// (the disk file, then the members inside containers), its reading position, size and
// the record's other fields. The list holds at most one entry per disk file, so a
// container keeps the entry of the member read last. Names are compared exactly, as the
// file system tells them apart: "A.txt" and "a.txt" are two files with an entry each.
//
// Favourites (TRecentLists::Folders, newest first) are folder paths, trimmed and ending with
// "/" when absolute; no two of them are equal (case counts, as for files).
//
// After every insertion a list is cut to "File.Max" or "Folder.Max" of the settings, the
// oldest going first: a negative maximum sets no limit, 0 keeps the list empty.
//
// Lists written by earlier versions hold entries in an older form: an address whose
// levels are joined by "/?", then a TAB and a percentage in parentheses, then U+0005
// and the reading position ("C:\a.zip/?b.txt\t(12.5%)\x05300"). An entry or spec is read
// in that form when it has no file-info field mark (U+0001) and holds a backslash, a
// "/?" level mark or U+0005; a plain path reads the same either way.
//
// Every function takes an absent list as an empty one that cannot change.

// The two lists and the settings that limit them ("File.Max", "Folder.Max",
// "Folder.Add.Auto"), which outlive the lists.
class TRecentLists {
public:
    explicit TRecentLists(const TMuOption &limits) : m_limits(limits) {}
    const TMuOption &Limits() const { return m_limits; }

    QStringList Files;
    QStringList Folders;

private:
    const TMuOption &m_limits;
};

// Adds a document at the top: spec is a file-info line, a path or an old entry. The
// position is the spec's own (an old entry's), then position when it is above 0, and 0
// when none is known. A record without a size gets one derived from the percentage
// ("(50.0%)" with position 1000 gives 2000; no percentage counts as 1%). The entry of
// the same disk file goes first. With "Folder.Add.Auto" set, the document's folder is
// added to the favourites of lists too; lists give the limits. A spec that cannot be
// read adds nothing.
void StrList_AddFile(TRecentLists &lists, QStringList *list, const QString &spec, const QString &percent,
                     int position);
// The same for an address already read (its own position as the spec's).
void StrList_AddFile(TRecentLists &lists, QStringList *list, const TDocAddress &address,
                     const QString &percent, int position);
// Removes the entry of the address's disk file. Entries that cannot be
// read are dropped on the way.
void StrList_RemoveFile(QStringList *list, const TDocAddress &address);
// The saved position of the whole address (every level equal to the last character, a
// trailing image level left out); 0 when there is none. Entries that cannot be read are dropped on the way.
int StrList_GetFilePos(QStringList *list, const TDocAddress &address);
// Adds a folder at the top and keeps at most maximum folders (negative: no limit); an
// empty path adds nothing.
void StrList_AddFolder(QStringList *list, const QString &path, int maximum);
// Removes the folder.
void StrList_RemoveFolder(QStringList *list, const QString &path);
// The newest entry; empty for an empty or absent list.
QString StrList_First(const QStringList *list);

// Reads one recent-file entry: path := the disk file, file := the address (the disk file
// for a file-info line), position := the reading position (0 or above), percent := the
// reading percentage without "%" ("12.5"; "0.0" when the size does not tell; an old
// entry's own text, which may be empty). Returns display := the text to show. An entry
// that cannot be read gives display := the entry and leaves the other outputs alone.
QString FileList_ParseItem(const QString &entry, QString &path, QString &file, QString &display,
                           int &position, QString &percent);

// Reads the stored lists (the memo sections "@FileList" and "@FolderList") into lists.
// The entries go in from the oldest to the newest through the lists' rules, so the
// stored order is kept and old entry forms, limits and automatic favourites apply to
// them as to entries added while reading: read the settings (LoadOptions) first.
void FileList_Load(const TMuConfig &config, TRecentLists &lists);

// The same operations on the lists of a TRecentLists.
void FileList_Add(TRecentLists &lists, const TDocAddress &address);
void FileList_AddPos(TRecentLists &lists, const QString &spec, const QString &percent, int position);
// Puts the view's document at the top with the place of its top row and its percentage.
void FileList_SaveView(TRecentLists &lists, const TMuViewText *view);
void FileList_Remove(TRecentLists &lists, const TDocAddress &address);
int FileList_GetPos(TRecentLists &lists, const TDocAddress &address);
QString FileList_First(const TRecentLists &lists);
void FileList_Clear(TRecentLists &lists);
void FolderList_Add(TRecentLists &lists, const QString &path);
void FolderList_Remove(TRecentLists &lists, const QString &path);
void FolderList_Clear(TRecentLists &lists);

// A view's request for its start position while it loads (its client's viewGetPos): a
// negative position other than -888 (the top) and -999 (the end) becomes the position
// saved in the recent-file list for the same address, or 0.
void FileList_ViewGetPos(TRecentLists &lists, TMuViewText *sender, const QString &fileInfo, int &position);
