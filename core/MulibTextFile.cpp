/*
 * Reads whole files into memory and decodes them as text, writes buffers back through SafeFile,
 * and splits files into numbered pieces and joins them again. Every reader goes through readBytes,
 * then decodeWholeFile, which turns the bytes into text and sets the length and form code that
 * callers get back. readBytes sets kFormAnsi only to mean the bytes were read; decodeWholeFile
 * then changes it to a UTF-16 or UTF-8 form when the bytes start with that byte-order mark.
 * Too-large files and allocation failures give kFormTooLarge with no text, and a file that cannot
 * be opened keeps kFormNotRead with length -1.
 */
#include "core/MulibTextFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <new>

namespace {

// Block size for reading whole files and for copying pieces while joining.
constexpr qint64 kReadBlock = 1024 * 1024;

// Defaults stand for a file that could not be opened or read: length -1, form kFormNotRead.
struct WholeFile {
    QByteArray bytes;
    int64_t length = -1;
    int form = kFormNotRead;
};

// Reads the file to its end, whatever size it reports (files under /proc report 0),
// so a short read is never taken for the whole.
WholeFile readBytes(const QString &path)
{
    WholeFile f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const int64_t reported = file.size();
    // The reported size is checked first, so a file known to be too large is never read.
    if (reported > kMaxWholeFileBytes) {
        f.length = reported;
        f.form = kFormTooLarge;
        return f;
    }
    try {
        f.bytes.reserve(static_cast<qsizetype>(reported));
        for (;;) {
            // The cap lets the buffer reach one byte past kMaxWholeFileBytes and no further, so a
            // file longer than the limit is noticed without reading it all. With L bytes already
            // read, room is 1: reading one more byte makes the size L+1 and the file too large,
            // reading none ends the loop.
            const qint64 room = std::min<qint64>(kReadBlock, kMaxWholeFileBytes + 1 - f.bytes.size());
            const qsizetype at = f.bytes.size();
            f.bytes.resize(at + room);
            const qint64 got = file.read(f.bytes.data() + at, room);
            if (got < 0) {
                f.bytes.clear();
                return f; // read error: length stays -1
            }
            // Shrinks the buffer back to the bytes actually read, so the unread tail of the block
            // never becomes text.
            f.bytes.resize(at + got);
            if (got == 0)
                break;
            if (f.bytes.size() > kMaxWholeFileBytes) {
                f.length = f.bytes.size();
                f.bytes.clear();
                f.form = kFormTooLarge;
                return f;
            }
        }
    } catch (const std::bad_alloc &) {
        // The larger of the reported size and the bytes read so far, as the best known length.
        f.length = std::max<int64_t>(reported, f.bytes.size());
        f.bytes = QByteArray();
        f.form = kFormTooLarge;
        return f;
    }
    f.length = f.bytes.size();
    f.form = kFormAnsi;
    return f;
}

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < static_cast<qsizetype>(mark.size()))
        return false;
    return std::equal(mark.begin(), mark.end(), reinterpret_cast<const unsigned char *>(bytes.constData()));
}

// UTF-16 units from the bytes, a lone last byte taking a zero byte with it.
QString unitsFrom(const QByteArray &bytes, bool bigEndian)
{
    // Rounds up, so 5 bytes give 3 units; the last unit holds byte 4 and a zero byte.
    const qsizetype n = (bytes.size() + 1) / 2;
    QString out(n, Qt::Uninitialized);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned first = b[2 * i];
        const unsigned second = 2 * i + 1 < bytes.size() ? b[2 * i + 1] : 0;
        out[i] = QChar(char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    return out;
}

enum class Nul { Ends, Skipped };

QString upToNul(QString text, Nul nul)
{
    // Skipped removes every U+0000; Ends cuts the text at the first one.
    if (nul == Nul::Skipped)
        return text.remove(QChar(0));
    const qsizetype at = text.indexOf(QChar(0));
    if (at >= 0)
        text.truncate(at);
    return text;
}

QByteArrayView upToNul(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf('\0');
    return QByteArrayView(bytes).first(at < 0 ? bytes.size() : at);
}

// The decoded text (ending before its first U+0000, or without any), the length
// and the form code.
QString decodeWholeFile(const QString &path, int64_t &length, int &form, Nul nul = Nul::Ends)
{
    WholeFile f = readBytes(path);
    length = f.length;
    form = f.form;
    if (form != kFormAnsi)
        return QString();
    try {
        // The UTF-16 marks are decoded into the text too, so it starts with U+FEFF in either byte
        // order.
        if (startsWith(f.bytes, {0xFE, 0xFF})) {
            form = kFormUtf16BE;
            return upToNul(unitsFrom(f.bytes, true), nul);
        }
        if (startsWith(f.bytes, {0xFF, 0xFE})) {
            form = kFormUtf16LE;
            return upToNul(unitsFrom(f.bytes, false), nul);
        }
        // For 8-bit text NUL bytes are dropped before decoding; UTF-16 text drops U+0000 units
        // after decoding instead, because zero bytes are part of ordinary units there.
        if (nul == Nul::Skipped)
            f.bytes.replace(QByteArrayView("\0", 1), QByteArrayView());
        if (startsWith(f.bytes, {0xEF, 0xBB, 0xBF})) {
            form = kFormUtf8;
            // The mark stays in the text, as it does for the UTF-16 forms.
            return QChar(0xFEFF) + QString::fromUtf8(upToNul(f.bytes).sliced(3));
        }
        // No byte-order mark, so the bytes are taken as the ANSI code page and form stays
        // kFormAnsi.
        return AnsiCodePage::fromAnsi(upToNul(f.bytes));
    } catch (const std::bad_alloc &) {
        form = kFormTooLarge;
        return QString();
    }
}

QString pieceName(const QString &path, int number)
{
    // For example "a.txt" and 7 give "a.txt.007"; numbers above 999 simply get more digits.
    return path + QString::asprintf(".%03d", number);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // CR LF counts as one break and a final break adds no empty line, so "a\r\n\nb\n" gives
        // "a", "", "b".
        lines << text.sliced(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.sliced(start);
    return lines;
}

// Appends one piece to the output; false on a read or write error. A missing or
// empty piece ends the join (empty is set).
bool appendPiece(SafeFile::Writer &out, const QString &piecePath, bool &empty)
{
    QFile piece(piecePath);
    // Set before opening, so a missing piece reports empty and ends the join without an error.
    empty = true;
    if (!piece.open(QIODevice::ReadOnly))
        return true;
    for (;;) {
        const QByteArray block = piece.read(kReadBlock);
        if (block.isEmpty())
            return piece.error() == QFileDevice::NoError;
        empty = false;
        if (!out.write(block))
            return false;
    }
}

} // namespace

std::unique_ptr<char16_t[]> ReadFileBuf(const QString &path, int64_t &length, int &form)
{
    const QString text = decodeWholeFile(path, length, form);
    // A negative form (not read or too large) leaves the caller to look at form and length.
    if (form < 0)
        return nullptr;
    // Allocation failure is reported as kFormTooLarge instead of throwing.
    auto *units = new (std::nothrow) char16_t[static_cast<size_t>(text.size()) + 1];
    if (!units) {
        form = kFormTooLarge;
        return nullptr;
    }
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), units);
    units[text.size()] = 0;
    return std::unique_ptr<char16_t[]>(units);
}

std::unique_ptr<char16_t[]> ReadFileBuf(const QString &path, int64_t &length)
{
    int form = 0;
    return ReadFileBuf(path, length, form);
}

QString ReadFile(const QString &path, int64_t &length)
{
    length = 0;
    int form = 0;
    return decodeWholeFile(path, length, form);
}

QString ReadFile(const QString &path)
{
    int64_t length = 0;
    return ReadFile(path, length);
}

QString ReadFile_SkipNul(const QString &path)
{
    int64_t length = 0;
    int form = 0;
    return decodeWholeFile(path, length, form, Nul::Skipped);
}

bool SaveFile(const QString &path, const void *data, int64_t n)
{
    // n of 0 is accepted and writes an empty file.
    if (path.isEmpty() || !data || n < 0)
        return false;
    return SafeFile::writeWhole(path, QByteArrayView(static_cast<const char *>(data), n));
}

bool SaveFile_Unicode(const QString &path, const char16_t *data, int64_t n)
{
    // Each unit takes two bytes, hence half the byte limit.
    if (path.isEmpty() || !data || n < 0 || n > kMaxWholeFileBytes / 2)
        return false;
    QByteArray bytes;
    try {
        // A little-endian mark is added only when the data does not already start with U+FEFF;
        // empty data writes no mark.
        const bool mark = n > 0 && data[0] != 0xFEFF;
        bytes.resize((mark ? 2 : 0) + n * 2);
        char *out = bytes.data();
        if (mark) {
            qToLittleEndian<quint16>(0xFEFF, out);
            out += 2;
        }
        for (int64_t i = 0; i < n; ++i, out += 2)
            qToLittleEndian<quint16>(data[i], out);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return SafeFile::writeWhole(path, bytes);
}

bool FileSplit(const QString &path, int pieceSize)
{
    // Pieces must be larger than 1024 bytes.
    if (path.isEmpty() || pieceSize <= 1024)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Pieces are numbered from 1 beside the original, which is left as it was.
    for (int number = 1;; ++number) {
        const QByteArray piece = file.read(pieceSize);
        if (piece.isEmpty())
            return number > 1 && file.error() == QFileDevice::NoError;
        if (!SafeFile::writeWhole(pieceName(path, number), piece))
            return false;
    }
}

bool FileAttach(const QString &path)
{
    if (!path.endsWith(QLatin1String(".001")))
        return false;
    // "x.001" joins into "x"; piece 1 is the given path itself.
    const QString output = path.chopped(4);
    if (output.isEmpty() || output.endsWith(u'/'))
        return false;
    SafeFile::Writer out(output);
    if (!out.open())
        return false;
    int joined = 0;
    // Joining stops at the first missing or empty piece; any later numbers are not read.
    for (int number = 1;; ++number) {
        bool empty = true;
        if (!appendPiece(out, pieceName(output, number), empty))
            return false;
        if (empty)
            break;
        ++joined;
    }
    // Nothing to join must not wipe a file that already stands under the output name.
    if (joined == 0)
        return false;
    // The output is committed only after every piece was appended without error.
    return out.commit();
}

std::unique_ptr<QStringList> LoadFromFile(const QString &path)
{
    int64_t length = 0;
    int form = 0;
    QString text = decodeWholeFile(path, length, form, Nul::Skipped);
    if (form < 0)
        return nullptr;
    // The byte-order mark that decodeWholeFile leaves in UTF-8 and UTF-16 text is dropped here, so
    // the first line is clean.
    if (form != kFormAnsi && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    try {
        // A bad_alloc while splitting or copying the lines gives null, like a file that could not
        // be read.
        return std::make_unique<QStringList>(splitLines(text));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
