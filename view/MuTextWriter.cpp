#include "view/MuTextWriter.h"

#include "core/FileNameBytes.h"
#include "view/MuFreeName.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// Units encoded between two looks at the stop flag and two hand-overs to the sink. A
// unit takes at most four bytes (a UTF-16 LF written as CR LF), so a block of bytes
// stays within a megabyte.
constexpr size_t kBlockUnits = 256 * 1024;
constexpr size_t kMaxBytesPerUnit = 4;

constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF", 3};
constexpr std::string_view kUtf16LeMark{"\xFF\xFE", 2};
constexpr std::string_view kUtf16BeMark{"\xFE\xFF", 2};

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

TMuEncodeType writtenAs(TMuEncodeType encode)
{
    return encode == ttAscii ? ttKs : encode;
}

// The code point of the character at i: a whole surrogate pair as one.
char32_t codePointAt(std::u16string_view text, size_t i)
{
    const char16_t u = text[i];
    if (isHigh(u) && i + 1 < text.size() && isLow(text[i + 1]))
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    return u;
}

// A CR goes before an LF written as CR LF unless the text has one there already.
bool needsCr(const char16_t *s, size_t i, bool crlf)
{
    return crlf && (i == 0 || s[i - 1] != u'\r');
}

// One block of units [from, to) through a unit-to-code table; the index of the first
// unit without a code, or to.
size_t encodeByTable(const char16_t *s, size_t from, size_t to, bool crlf, const uint16_t *table,
                     unsigned char *&d)
{
    // Both bytes are stored and the pointer moves by the code's width: text that
    // switches between one-byte and two-byte codes at every word costs no mispredicted
    // branch.
    for (size_t i = from; i < to; ++i) {
        const char16_t u = s[i];
        const unsigned code = table[u];
        if (code == 0 || code == '\n') [[unlikely]] {
            if (code == 0 && u != 0)
                return i;
            if (code == '\n' && needsCr(s, i, crlf))
                *d++ = '\r';
        }
        const bool wide = code >= 0x100;
        d[0] = (unsigned char)(wide ? code >> 8 : code);
        d[1] = (unsigned char)code;
        d += 1 + wide;
    }
    return to;
}

size_t encodeUtf8(const char16_t *s, size_t from, size_t to, bool crlf, unsigned char *&d)
{
    for (size_t i = from; i < to; ++i) {
        const char32_t u = s[i];
        if (u < 0x80) {
            if (u == '\n' && needsCr(s, i, crlf))
                *d++ = '\r';
            *d++ = (unsigned char)u;
        } else if (u < 0x800) {
            d[0] = (unsigned char)(0xC0 | (u >> 6));
            d[1] = (unsigned char)(0x80 | (u & 0x3F));
            d += 2;
        } else if (u < 0xD800 || u > 0xDFFF) {
            d[0] = (unsigned char)(0xE0 | (u >> 12));
            d[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            d[2] = (unsigned char)(0x80 | (u & 0x3F));
            d += 3;
        } else if (isHigh(char16_t(u)) && i + 1 < to && isLow(s[i + 1])) {
            const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            d[0] = (unsigned char)(0xF0 | (cp >> 18));
            d[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
            d[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            d[3] = (unsigned char)(0x80 | (cp & 0x3F));
            d += 4;
            ++i;
        } else {
            return i; // a lone surrogate has no UTF-8 form
        }
    }
    return to;
}

// UTF-16 holds every unit, a lone surrogate too.
size_t encodeUtf16(const char16_t *s, size_t from, size_t to, bool crlf, bool bigEndian, unsigned char *&d)
{
    if (!crlf && !bigEndian && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(d, s + from, (to - from) * 2);
        d += (to - from) * 2;
        return to;
    }
    const auto put = [&](char16_t u) {
        if (bigEndian)
            qToBigEndian(u, d);
        else
            qToLittleEndian(u, d);
        d += 2;
    };
    for (size_t i = from; i < to; ++i) {
        if (s[i] == u'\n' && needsCr(s, i, crlf))
            put(u'\r');
        put(s[i]);
    }
    return to;
}

// The end of the block from from: a surrogate pair is never cut.
size_t blockEnd(std::u16string_view text, size_t from)
{
    size_t to = std::min(text.size(), from + kBlockUnits);
    if (to < text.size() && to > from + 1 && isHigh(text[to - 1]))
        --to;
    return to;
}

constexpr qint64 kCopyBytes = qint64(1) << 20;

// Copies the file's own bytes into the writer: what an append keeps. A missing file
// has none. Only a regular file is read: a name that became a pipe since it was chosen
// must not hold the worker in its open for good.
bool copyInto(const QString &path, SafeFile::Writer &writer, TFileFingerprintBuilder &print,
              const std::atomic_bool *stop)
{
    const FileNameBytes::SystemPath name(path);
    if (!FileNameBytes::factsOf(name).exists)
        return true;
    const int fd = FileNameBytes::openRegularFile(name);
    QFile old;
    if (fd < 0 || !old.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    while (!old.atEnd()) {
        if (stop && stop->load())
            return false;
        const QByteArray block = old.read(kCopyBytes);
        if (old.error() != QFileDevice::NoError || !writer.write(block))
            return false;
        print.feed(block.constData(), size_t(block.size()));
    }
    return true;
}

std::function<void()> g_lastLookHold;
std::function<void(SafeFile::TCopyStep)> g_copyStepHold;

// Whether the file at path is still what print was taken of; change tells how it is not.
bool stillAsRead(const QString &path, const TFileFingerprint &print, TFileChange &change)
{
    if (g_lastLookHold)
        g_lastLookHold();
    change = FileFingerprint_Compare(path, print);
    return change.kind == TFileChange::Kind::None;
}

// What the file must still be at the last look: print, or, when the writer's open gave
// the file another device and inode (a layered file system copying it up), print of that
// file as it was opened, whose change time is the copy's.
TFileFingerprint asOpened(const TFileFingerprint &print, const SafeFile::Writer *writer)
{
    if (!writer || !writer->openedAnew())
        return print;
    const SafeFile::Writer::TOpenedAnew &anew = *writer->openedAnew();
    if (print.device != uint64_t(anew.before.st_dev) || print.inode != uint64_t(anew.before.st_ino))
        return print;
    const FileNameBytes::FileFacts opened = FileNameBytes::factsOfStat(anew.opened);
    TFileFingerprint expected = print;
    expected.device = opened.device;
    expected.inode = opened.inode;
    expected.ctimeNs = opened.ctimeNs;
    return expected;
}

// What stands at path in place of the file a save was writing into, where the last look
// found nothing to compare: nothing, something that is not a file (a link that leads to
// no file, looping or dangling, among them), or another file.
TFileChange::Kind changeAtName(const QString &path)
{
    const FileNameBytes::SystemPath name(path);
    const bool anything = FileNameBytes::entryFactsOf(name).exists;
    const bool file = FileNameBytes::factsOf(name).regular;
    return !anything ? TFileChange::Kind::Gone
           : !file   ? TFileChange::Kind::NotAFile
                     : TFileChange::Kind::Changed;
}

// Gives the text waiting in writer a free name beside its target; that name, or empty
// when none could be taken.
QString keepBeside(SafeFile::Writer &writer)
{
    // Another program may take the name first: the next free one is tried then.
    constexpr int kAttempts = 16;
    const QByteArray &target = writer.target();
    const qsizetype slash = target.lastIndexOf('/');
    const QString folder = FileNameBytes::decode(target.left(slash + 1));
    const QString name = FileNameBytes::decode(target.mid(slash + 1));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString free = folder + MuFreeName_Beside(folder, name);
        if (writer.keepAs(FileNameBytes::systemName(free)))
            return free;
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

TSaveLastLookHold::TSaveLastLookHold(std::function<void()> hold)
{
    g_lastLookHold = std::move(hold);
}

TSaveLastLookHold::~TSaveLastLookHold()
{
    g_lastLookHold = nullptr;
}

TSaveCopyStepHold::TSaveCopyStepHold(std::function<void(SafeFile::TCopyStep)> hold)
{
    g_copyStepHold = std::move(hold);
}

TSaveCopyStepHold::~TSaveCopyStepHold()
{
    g_copyStepHold = nullptr;
}

bool MuTextWriter_Writable(TMuEncodeType encode)
{
    switch (writtenAs(encode)) {
    case ttKs:
    case ttKssm:
    case ttJis:
    case ttEucJp:
    case ttUtf8:
    case ttUnicode:
    case ttUnicode_Big:
        return true;
    default:
        return false;
    }
}

std::string_view MuTextWriter_Mark(const TTextWriteFormat &format)
{
    switch (writtenAs(format.encode)) {
    case ttUtf8:
        return format.byteOrderMark ? kUtf8Mark : std::string_view();
    case ttUnicode:
        return kUtf16LeMark;
    case ttUnicode_Big:
        return kUtf16BeMark;
    default:
        return {};
    }
}

TTextEncodeResult MuTextWriter_Encode(std::u16string_view text, const TTextWriteFormat &format,
                                      const TTextSink &sink, const std::atomic_bool *stop)
{
    TTextEncodeResult result;
    const TMuEncodeType encode = writtenAs(format.encode);
    if (!MuTextWriter_Writable(encode)) {
        result.fits = false;
        return result;
    }
    const uint16_t *table = HanEncode_WriteTable(encode);
    const std::string_view mark = MuTextWriter_Mark(format);
    const size_t room = std::min(text.size(), kBlockUnits) * kMaxBytesPerUnit + mark.size();
    // One block's room, written over block after block (a check alone too).
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[std::max<size_t>(room, 1)]);
    unsigned char *const out = buffer.get();

    const char16_t *s = text.data();
    bool first = true;
    for (size_t from = 0; from < text.size() || first;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            result.stopped = true;
            return result;
        }
        unsigned char *d = out;
        if (first) {
            if (!mark.empty())
                std::memcpy(d, mark.data(), mark.size());
            d += mark.size();
            first = false;
        }
        const size_t to = blockEnd(text, from);
        size_t end = to;
        switch (encode) {
        case ttUtf8:
            end = encodeUtf8(s, from, to, format.crlf, d);
            break;
        case ttUnicode:
        case ttUnicode_Big:
            end = encodeUtf16(s, from, to, format.crlf, encode == ttUnicode_Big, d);
            break;
        default:
            end = encodeByTable(s, from, to, format.crlf, table, d);
            break;
        }
        if (end < to) {
            result.fits = false;
            result.unfitIndex = qint64(end);
            result.unfitChar = codePointAt(text, end);
            return result;
        }
        if (sink && d > out && !sink(reinterpret_cast<const char *>(out), size_t(d - out))) {
            result.stopped = true;
            return result;
        }
        from = to;
    }
    return result;
}

TSaveResult MuTextWriter_Save(const TSaveOrder &order, const std::atomic_bool *stop, std::atomic_int *percent)
{
    TSaveResult result;
    // No path: the name holds a NUL, or no link reaches it.
    result.failure = SafeFile::TWriteFailure::Other;
    if (order.path.isEmpty())
        return result;
    SafeFile::Options options;
    const SafeFile::Writer *asked = nullptr;
    if (order.unchanged.taken())
        options.targetUnchanged = [&] {
            return stillAsRead(order.path, asOpened(order.unchanged, asked), result.changeFound);
        };
    if (g_copyStepHold)
        options.onCopyStep = g_copyStepHold;
    SafeFile::Writer writer(order.path, options);
    asked = &writer;
    if (!writer.open()) {
        result.failure = writer.failure();
        return result;
    }
    TFileFingerprintBuilder print;
    if (order.append && !copyInto(order.path, writer, print, stop)) {
        result.stopped = stop && stop->load();
        if (writer.failure() != SafeFile::TWriteFailure::None)
            result.failure = writer.failure();
        return result;
    }
    // The mark belongs at the start of a file only: what goes on after bytes the file
    // holds leaves it out, while an append onto an empty file begins the file. The
    // bytes copied tell, not an earlier look at the file.
    size_t skip = writer.written() > 0 ? MuTextWriter_Mark(order.format).size() : 0;
    const qint64 total = qint64(order.text.size());
    qint64 units = 0;
    bool failed = false;
    const TTextEncodeResult encoded = MuTextWriter_Encode(
        order.text, order.format,
        [&](const char *data, size_t size) {
            const size_t skipped = std::min(skip, size);
            skip -= skipped;
            if (!writer.write(QByteArrayView(data + skipped, qsizetype(size - skipped)))) {
                failed = true;
                return false;
            }
            print.feed(data + skipped, size - skipped);
            // Roughly: the bytes of a block follow its units.
            units = std::min(total, units + qint64(size) / 2 + 1);
            if (percent && total > 0)
                percent->store(int(units * 100 / total));
            return true;
        },
        stop);
    result.fits = encoded.fits;
    result.unfitIndex = encoded.unfitIndex;
    result.unfitChar = encoded.unfitChar;
    result.stopped = encoded.stopped && !failed;
    if (failed)
        result.failure = writer.failure();
    if (!encoded.fits || encoded.stopped)
        return result;
    result.written = writer.commit();
    result.failure = result.written ? SafeFile::TWriteFailure::None : writer.failure();
    if (writer.failure() == SafeFile::TWriteFailure::ChangedWhileCopying) {
        result.keptOldText = FileNameBytes::decode(writer.keptOldText());
        result.keptNewText = FileNameBytes::decode(writer.keptNewText());
        result.nameLeftFile = writer.nameLeftFile();
    }
    if (writer.targetChanged()) {
        if (result.changeFound.kind == TFileChange::Kind::None)
            result.changeFound.kind = changeAtName(order.path);
        result.freeName = keepBeside(writer);
        result.written = !result.freeName.isEmpty();
        result.failure = result.written ? SafeFile::TWriteFailure::None : SafeFile::TWriteFailure::Other;
        return result;
    }
    // The file written, as its own descriptor told: never another program's file that
    // took the name since.
    if (result.written && writer.writtenFile())
        result.fingerprint = print.finish(FileNameBytes::factsOfStat(*writer.writtenFile()));
    return result;
}
