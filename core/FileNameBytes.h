#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct stat;

// File names as the system hands them over: bytes, mostly UTF-8 but not always.
// A name that is not UTF-8 keeps each byte that does not decode as one unit
// U+DC80..U+DCFF (which valid UTF-8 never yields), so the text goes back to the
// very same bytes. Qt's own file functions cannot reach such a name: they are
// given the path reachable makes, never the name changed into another file's.
namespace FileNameBytes {

// The name as text; undecodable bytes are kept as escape units.
QString decode(const QByteArray &bytes);

// The bytes of a name made by decode (any other text: its UTF-8).
QByteArray encode(const QString &name);

// The bytes to hand the system for the name: encode's, or none when the name holds a
// NUL, which the system would read as the name's end and so reach another file. An
// empty name names no file.
QByteArray systemName(const QString &name);

// Whether the name holds no escaped byte: Qt's file functions reach it.
bool isText(const QString &name);

// A path Qt's file functions reach the named file by: the name itself when it is
// text, else a link to it in the private temporary folder, named from the name's
// bytes and keeping its extension so that the file's kind reads the same; empty when
// no link can be made or the name holds a NUL. The link goes with the program's other temporary files.
QString reachable(const QString &name);

// The name for a person to read: each escaped byte as "\xHH", control
// characters (a line feed, a tab) as "\n", "\t" or "\xHH".
QString shown(const QString &name);

// Text that stands for the name within the name of a file the program makes (a
// temporary file): each escaped byte as "\xHH", the rest as it is.
QString asText(const QString &name);

// One file's names, each its own type so that none stands in for another: the bytes
// the system reaches the file by and the text a person reads (the path Qt's file
// functions reach it by is reachable's). Each is made from the name as decode gives
// it, never from another.

// The bytes every system call is handed; none when the name names no file.
class SystemPath {
public:
    SystemPath() = default;
    explicit SystemPath(const QString &name) : m_bytes(systemName(name)) {}
    bool isEmpty() const { return m_bytes.isEmpty(); }
    const char *c_str() const { return m_bytes.constData(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The name as a person reads it: see shown. No file function takes it.
class ShownName {
public:
    explicit ShownName(const QString &name) : m_text(shown(name)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// What the system says of the file at path, following links.
struct FileFacts {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    // The time of the last change to the file or its entry (its bytes, mode, links, a
    // rename); no program can set it.
    int64_t ctimeNs = 0;
    // The permission bits, and the owner and group.
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    // Of the entry itself (entryFactsOf): it is a symbolic link.
    bool link = false;
};
FileFacts factsOf(const SystemPath &path);
// The same of the entry at path itself, a symbolic link not followed.
FileFacts entryFactsOf(const SystemPath &path);
// The same of the file open as fd.
FileFacts factsOfOpen(int fd);
// The same of what stat told.
FileFacts factsOfStat(const struct stat &st);
// Whether two names (as decode keeps their bytes) are one file: the same bytes, or two
// names of one existing file (a link, another hard link).
bool sameFile(const QString &a, const QString &b);

// A descriptor for reading the regular file at path, or -1. Anything else (a pipe, a
// device) is refused before it could block the open.
int openRegularFile(const SystemPath &path);

} // namespace FileNameBytes
