#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QObject;

// Shared helpers of the container tree, the view, the document-location record and the
// windows: paths written with "/", small character and number helpers, a quicksort and a
// searcher for string lists, file tests, and the program's temporary files.
//
// Paths on this system are separated by "/" alone: "\" and ":" are ordinary characters of
// a file name, so the path functions below keep them. Paths inside containers follow the
// containers' own rules, where "\" separates too: the member functions read those.
namespace MuUtils {

// --- Paths -----------------------------------------------------------------------------

// The last character of the path; an empty text for an empty path.
QString getLastChar(const QString &path);
// The path with one trailing "/" removed; "0" counts as empty.
QString getPathNoSlash(const QString &path);
// The path with a trailing "/"; "0" and an empty path give "/".
QString getPathWithSlash(const QString &path);
// The parent folder, ending with "/": a/b/c/ gives a/b/, a/b gives a/, a gives "/".
QString getPrevPath(const QString &path);
// Everything up to and including the last "/": a/b/c.txt gives a/b/, a/b\c.txt gives a/.
QString extractFilePath(const QString &path);
// Everything after the last "/": a/b/c.txt gives c.txt, a/b\c.txt gives b\c.txt.
QString extractFileName(const QString &path);
// The same two for a path inside a container, where "\" separates as "/" does (and for
// Windows paths of earlier settings): the folder part comes with "/" separators
// (a\b\c.txt gives a/b/ and c.txt).
QString extractMemberPath(const QString &path);
QString extractMemberName(const QString &path);
// The extension of the file-name part, dot included and case kept; empty when none.
QString extractFileExt(const QString &path);
// Whether the name's extension is one of the ";"-separated list, compared exactly.
bool checkFileExt(const QString &name, const QString &list);
// getType, the kind of a name by its extension, is declared with the extension lists it
// reads (core/Mufilebase.h).

// --- Characters, numbers, texts ---------------------------------------------------------

bool isAlpha(char16_t c); // ASCII letters only
bool isNum(char16_t c);   // ASCII digits only
// True when every unit is an ASCII digit (also for an empty text).
bool checkNum(const QString &text);
// The value of a hexadecimal digit; 0 for any other character.
int getHexToInt(char16_t c);
// Five zero-padded decimal digits: the key of ruby and image marks.
QString getNumToHex(int n);
// The current time in whole seconds since 1970-01-01 UTC.
int64_t currentTimeMillis();
// URL-style decoding: "+" is a space and "%" with two letters or digits is one unit of
// that byte value (bytes of a UTF-8 sequence are not combined).
QString getStrDecode(const QString &text);
// The text cut at every separator (ASCII letters matching either case) and at every line
// end; an empty text gives no piece and a trailing line end no empty last piece.
QStringList Str_Split(const QString &text, const QString &separator);
// The 1-based position of the last exact occurrence of find; 0 when there is none.
int Str_lastIndexOf(const QString &text, const QString &find);

// Sorts the list in place (not stable); ignoreCase folds the ASCII letters.
void sortArray(QStringList &list, bool ignoreCase);
// Sorts the items lo..hi in place.
void sortArray(QStringList &list, int lo, int hi, bool ignoreCase);
// Binary search of a sorted list, then optionally a linear search; -1 when not found or
// when the name is empty or "0".
int indexOfArray(const QStringList &list, const QString &name, bool ignoreCase, bool linearFallback);

// --- Files ------------------------------------------------------------------------------

// Whether a file (not a folder) exists at the path; with maxAgeSeconds > 0 it must also
// have been modified less than that many seconds ago.
bool fileExist(const QString &path, int maxAgeSeconds = 0);
// The file's size in bytes; 0 when it does not exist.
int64_t getFileSize(const QString &path);
// The path inside its container of an image that an e-book page in folder refers to.
QString getImageFile(const QString &folder, const QString &image);

// --- Temporary files --------------------------------------------------------------------

// The program's private temporary folder, ending with "/", created when missing.
// The owner is accepted for the callers' convenience and not used.
QString getTempPath(const QObject *owner = nullptr);
// The temporary file that holds a copy of the member name: the same name always gives
// the same path, and the path always lies directly inside this run's folder of the
// temporary folder (TempFolder::runFolder).
QString getTempFile(const QObject *owner, const QString &name);
QString getTempFile(const QObject *owner, const QString &name, int unused);

// The registry of temporary files, deleted when there are too many and at exit.
// Takes limit as the new limit only when it is greater than 10.
void initTempFiles(int limit);
// Registers a file made in the temporary folder (paths elsewhere are refused); the oldest
// registered files are deleted while there are more than the limit.
void addTempFile(const QString &path);
// Deletes every registered file, oldest first, and empties the registry.
void clearTempFiles();

} // namespace MuUtils
