#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// Whole-file reading and writing of the program's own text files (settings, language
// files, lists, converted chapters).
//
// Reading recognises the byte-order marks FE FF (UTF-16BE), FF FE (UTF-16LE) and
// EF BB BF (UTF-8); a file without one is 8-bit text in the ANSI code page (CP949).
// The mark is kept: the text of a marked file begins with U+FEFF. The text of a
// document ends at its first U+0000; the program's own stores skip it instead
// (ReadFile_SkipNul, LoadFromFile). Writing replaces a file only once every byte is written (temporary
// file, then rename): a failed write returns false and leaves the old file as it was.

// Form codes reported by ReadFileBuf.
enum TextFileForm : int {
    kFormTooLarge = -2, // opened, but larger than kMaxWholeFileBytes or memory ran out
    kFormNotRead = -1,  // the file could not be opened or read
    kFormAnsi = 0,
    kFormUtf8 = 1,
    kFormUtf16LE = 2,
    kFormUtf16BE = 3,
};

// Largest file the whole-file reader takes, in bytes; its text always fits a 32-bit
// unit count.
inline constexpr int64_t kMaxWholeFileBytes = 0x7FFF'FFF0;

// The file's text as a new NUL-terminated UTF-16 array, or null. length receives -1
// when the file cannot be opened or read, otherwise its size in bytes (also when the
// file is refused as too large: null with a length of 0 or more means that).
std::unique_ptr<char16_t[]> ReadFileBuf(const QString &path, int64_t &length);

// The same; form receives a TextFileForm code.
std::unique_ptr<char16_t[]> ReadFileBuf(const QString &path, int64_t &length, int &form);

// The file's text; "" when it cannot be read. length as for ReadFileBuf.
QString ReadFile(const QString &path, int64_t &length);
QString ReadFile(const QString &path);
// The file's whole text with every U+0000 left out (a settings or dictionary file:
// a stray NUL must not cost what follows it); "" when it cannot be read.
QString ReadFile_SkipNul(const QString &path);

// Writes the first n bytes at data as the whole file (n = 0 leaves an empty file).
// False for an empty path, null data, n < 0 or a failed write.
bool SaveFile(const QString &path, const void *data, int64_t n);

// Writes FF FE (unless data already begins with U+FEFF, or n is 0), then n UTF-16
// units of data in little-endian order. False as for SaveFile.
bool SaveFile_Unicode(const QString &path, const char16_t *data, int64_t n);

// Cuts the file into pieces of pieceSize bytes named path + ".001", ".002", ...
// False for an empty path, pieceSize <= 1024, an empty or unreadable file, or a piece
// that cannot be written (the pieces written so far stay).
bool FileSplit(const QString &path, int pieceSize);

// Joins the pieces that path (ending in ".001") names into the file without that
// extension, stopping at the first missing or empty piece. False when path does not
// end in ".001", the first piece is missing or empty (the output is then left alone),
// or the output cannot be written.
bool FileAttach(const QString &path);

// The file's lines (CR LF, LF or CR end a line; a byte-order mark is honoured and
// dropped; without one the text is CP949; every U+0000 is left out, as in
// ReadFile_SkipNul: the program's lists must not lose what follows a stray NUL), owned
// by the caller; null when the file is missing or cannot be read.
std::unique_ptr<QStringList> LoadFromFile(const QString &path);
