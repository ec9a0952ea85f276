#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>

// The address and reading state of one document.
//
// The address is a chain of path parts: part 0 is the disk path of the outermost file,
// part n (n >= 1) the path of an entry inside the container named by part n-1. At most
// 20 parts (indexes 0 to 19) are addressable; the list may hold empty parts as filler.
//
// Its one-line text form, the file-info line, is: each path part followed by TAB (up to
// the first blank part), then U+0001, then pos, size, date, memo, lastPos, splitPage,
// folder ("1"/"0") and rootSize, each followed by TAB. Dates are seconds since 1970.
//
// A part that the plain form cannot carry (a control character, "\", "/?", a byte that
// is not UTF-8) makes the line escaped: it starts with U+0001 "%" and every part is
// written with "%", "\", "?", control characters and such bytes as "%" and two hex
// digits ("%5C" for "\", "%09" for TAB, "%FF" for the byte 0xFF). Such a line reads
// back to the same parts; a line that starts with U+0001 named no file before.
class TMuFileInfo {
public:
    static constexpr int MaxParts = 20;

    TMuFileInfo();

    // Empties the chain and resets every field (date = now).
    void clear();

    // Part i; empty outside 0..19. Pads the list with empty parts up to index i.
    QString get(int i);
    // Stores part i unchanged (padding the list first); ignored outside 0..19.
    void set(int i, const QString &text);
    // Part 0, the disk file.
    QString getFile() const;
    // The file name of part 0; with noSlash a folder path ending in "/" gives the folder's name.
    QString getName(bool noSlash) const;
    // Removes the empty parts from the record's own list and returns that list.
    QStringList &getFiles();

    // The chain joined by sep. A level after a PDF or an e-book is left out; with
    // dropImage a trailing image level too; with nameOnly part 0 is its file name only.
    QString getFileAll(const QString &sep, bool nameOnly, bool dropImage) const;
    QString getFileAll(bool nameOnly, bool dropImage) const;
    QString getFileAll(bool dropImage) const;
    QString getFileAll() const;

    // The text the user sees for a file-info line: part 0 (its file name only with
    // nameOnly) and the file names of the later levels, joined by "#"; a trailing image
    // level and a level after a PDF or e-book are left out.
    static QString getDisplayName(const QString &line, bool nameOnly);
    QString getDisplayName(bool nameOnly) const;

    QString toString() const;
    void split(const QString &line);

    int32_t getPos() const { return pos; }
    int32_t getSize() const { return size; }
    int32_t getRootSize() const { return rootSize; }
    int32_t getSplitPage() const { return splitPage; }
    int32_t getLastPos() const { return lastPos; }
    int64_t getDate() const { return date; }
    bool isFolder() const { return folder; }
    QString getMemo() const;

    // The position; the furthest position rises with it.
    void setPos(int32_t n);
    // The furthest position never falls, and never below pos.
    void setLastPos(int32_t n);
    // Negative pages are stored as -1.
    void setSplitPage(int32_t n);
    void setSize(int32_t n) { size = n; }
    void setRootSize(int32_t n) { rootSize = n; }
    void setDate(int64_t seconds) { date = seconds; }

    // Text forms, as read from a file-info line: an empty text or "0" counts as missing.
    void setPos(const QString &text);
    void setSize(const QString &text);
    // A 14-character text is a local YYYYMMDDHHMMSS stamp, another text whole seconds.
    void setDate(const QString &text);
    void setMemo(const QString &text);
    void setLastPos(const QString &text);
    void setSplitPage(const QString &text);
    void setFolder(const QString &text);
    void setRootSize(const QString &text);

private:
    // The non-empty parts, in order.
    QStringList nonEmptyParts() const;

    QStringList files;
    int32_t pos = -1;
    int32_t size = 0;
    int32_t rootSize = 0;
    int32_t splitPage = 0;
    int64_t date = 0;
    QString memo;
    bool folder = false;
    int32_t lastPos = 0;
};

// The file-info line of a record; empty for none.
QString getMerge(const TMuFileInfo *info);
// The file-info line of these values. TAB, CR, LF and U+0001 in the memo become blanks,
// so that the memo can never break the line; a memo of "0" is written " 0", as "0" there
// means no memo.
QString getMerge(const QStringList &parts, int32_t pos, int32_t size, int32_t rootSize, int32_t lastPos,
                 int32_t splitPage, int64_t date, unsigned char folder, const QString &memo);

// Fills the record from a file-info line, a line without the fields section or a bare
// path ("\" in the path section of a plain line reads as "/"). False when the line cannot be read; the
// record then holds what was read so far on top of cleared values.
bool getSplit(TMuFileInfo *info, const QString &line);
// How many lines getSplit has read in this process, for tests that check an address
// is read once.
int FileInfo_ParseCount();
// A new record of the line; null for an empty line, "0", or a line that cannot be read.
std::unique_ptr<TMuFileInfo> getSplit(const QString &line);

// ---- Document addresses
// An address names a document as a file-info line, a line without the fields section or
// a bare path. Between the levels of its path chain "/?" is accepted in place of TAB, as
// in the lists of earlier versions and on the command line; so is "\?", since "\" reads
// as "/" in the path section.
inline constexpr QStringView AddressLevelMark = u"/?";
inline constexpr QStringView AddressLevelMarkBackslash = u"\\?";

// The tab form of an address: every "/?" and "\?" of the path section becomes TAB, so
// that no level read from it holds a level mark and its line reads back the same. The
// fields after U+0001 are kept as written, so a memo may hold "/?"; an escaped line is
// its own tab form.
QString getAddressTabForm(const QString &address);
// The disk-file level of an address as written: the text before its first TAB, "/?",
// "\?" or U+0001; of an escaped line, its first part unescaped.
QString getAddressFile(const QString &address);

// ---- Paths in stored lists
// A path as one line of a stored list (the favourite folders): the path itself when the
// plain form can carry it, else the escaped form of a file-info line's part (U+0001 "%",
// then the path escaped), so that a name that is not UTF-8 or holds a control character
// leaves the settings file valid text and reads back as itself.
QString getStoredPath(const QString &path);
// The path a stored line stands for: an escaped line's first part unescaped, any other
// line (as earlier versions wrote them) as it is.
QString readStoredPath(const QString &line);

// Whether the container chains (parts 1 on, ignoring case) of two records are the same.
bool check(TMuFileInfo *a, TMuFileInfo *b);
// Whether the chains differ within the first levels (true also when a record is missing).
bool checkFileChange(TMuFileInfo *a, TMuFileInfo *b, int levels);
bool checkFileChange(const QString &lineA, const QString &lineB, int levels);
