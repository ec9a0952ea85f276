/*
 * Reads zip-format containers through minizip, from a file on disk or from a block of memory, and
 * writes zip archives to disk or to memory. Open or MemOpen gets an unzip handle through a
 * file-function table, then ReadList walks the central directory once: it records each entry's
 * directory position in m_positions, indexed by entry number with folders included, and registers
 * supported non-folder members with the base class under that same number. Later reads jump to an
 * entry by its recorded position, and readEntry streams its data in 64 KiB pieces to a sink: an
 * output file, a byte array or a caller's buffer. Open, MemOpen and Create each call Close first,
 * which drops both handles, the memory source and the positions.
 */
#include "containers/MuZip_Zip.h"

#include "core/FileNameBytes.h"
#include "core/Mubufansi.h"
#include "core/Mufilebase.h"
#include "core/Muutil.h"
#include "hancode/MuHanCode.h"
#include "platform/AnsiCodePage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

// Bit 11 of the entry's general-purpose flag, set when the stored name is UTF-8; ReadList_Func
// reads it and addEntry sets it on every entry it writes.
constexpr uLong kUtf8NameFlag = 0x800;
// The size of each piece readEntry asks minizip for and hands to its sink.
constexpr int kReadPiece = 64 * 1024;
// Room MemZip leaves beyond the data for the archive's own headers.
constexpr int64_t kMemZipSlack = 81920;

// Members keep minizip handles as void*; these two turn them back into the library's types.
unzFile asUnzip(void *handle)
{
    return static_cast<unzFile>(handle);
}

zipFile asZip(void *handle)
{
    return static_cast<zipFile>(handle);
}

// The entry's record with its sizes as the zip64 field gives them: minizip leaves the
// 32-bit marker 0xFFFFFFFF in place when only some of the sizes are in that field.
bool currentEntryInfo(unzFile zip, unz_file_info64 &info, QByteArray *name = nullptr)
{
    // The first call only learns the lengths of the name and the extra data; the second fills
    // buffers of exactly those lengths.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray stored(static_cast<qsizetype>(info.size_filename), '\0');
    QByteArray extra(static_cast<qsizetype>(info.size_file_extra), '\0');
    if (unzGetCurrentFileInfo64(zip, &info, stored.data(), static_cast<uLong>(stored.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
        return false;
    // Example: an entry whose 32-bit uncompressed size reads 0xFFFFFFFF and whose extra data holds
    // a zip64 field with 4294967296 comes back with uncompressed_size 4294967296.
    uint64_t uncompressed = info.uncompressed_size;
    uint64_t compressed = info.compressed_size;
    TMuZip_Zip::applyZip64Sizes(extra, uncompressed, compressed);
    info.uncompressed_size = uncompressed;
    info.compressed_size = compressed;
    if (name)
        *name = stored;
    return true;
}

// A folder is a name ending in a separator, the DOS folder attribute in the low byte, or a Unix
// mode in the high 16 bits whose type is a directory; e.g. external_fa 0x41ED0000 shifts to 040755
// octal, masks to 040000 and counts as a folder.
bool isFolderEntry(const unz_file_info64 &info, const QByteArray &name)
{
    constexpr uLong kDosFolder = 0x10;
    constexpr uLong kUnixTypeMask = 0170000;
    constexpr uLong kUnixFolder = 0040000;
    if (name.endsWith('/') || name.endsWith('\\'))
        return true;
    return (info.external_fa & kDosFolder) != 0 || ((info.external_fa >> 16) & kUnixTypeMask) == kUnixFolder;
}

// tm_unz months run 0 to 11, hence the +1, and tm_year is used as the full year; an impossible
// date or time gives a null QDateTime.
QDateTime entryTime(const tm_unz &t)
{
    const QDate date(static_cast<int>(t.tm_year), static_cast<int>(t.tm_mon) + 1,
                     static_cast<int>(t.tm_mday));
    const QTime time(static_cast<int>(t.tm_hour), static_cast<int>(t.tm_min), static_cast<int>(t.tm_sec));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

// --- Zip archives held in memory, through minizip's file-function table -------------------

struct MemStream {
    // Not owned; points at the caller's bytes, which MemOpen does not copy.
    const char *readData = nullptr;  // archive being read
    // Grows as minizip writes; reads also come from here while it is set.
    QByteArray *writeData = nullptr; // archive being written
    // The high-water mark of bytes held, not the current position.
    int64_t size = 0;
    int64_t pos = 0;
};

// Hands back the MemStream given as opaque, so every later callback gets it as its stream; the
// name and mode are ignored.
voidpf ZCALLBACK memOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *s = static_cast<MemStream *>(stream);
    const int64_t left = s->size - s->pos;
    // Example: size 100, pos 90, a request for 64 copies 10 bytes and leaves pos at 100; the next
    // call returns 0, which minizip reads as the end.
    const int64_t n = std::clamp<int64_t>(left, 0, static_cast<int64_t>(size));
    const char *from = s->writeData ? s->writeData->constData() : s->readData;
    if (n > 0)
        std::memcpy(buf, from + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    auto *s = static_cast<MemStream *>(stream);
    // A stream made for reading refuses writes by returning 0, fewer bytes than asked, which
    // minizip takes as a failure.
    if (!s->writeData)
        return 0;
    const int64_t end = s->pos + static_cast<int64_t>(size);
    // The archive is held in one QByteArray, so writing stops at the int32 limit.
    if (end > std::numeric_limits<int32_t>::max())
        return 0;
    if (end > s->writeData->size())
        s->writeData->resize(end);
    std::memcpy(s->writeData->data() + s->pos, buf, size);
    s->pos = end;
    // A seek back followed by a rewrite must not shrink the size, which memRead and MemZip rely
    // on.
    s->size = std::max(s->size, end);
    return size;
}

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<MemStream *>(stream)->pos);
}

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *s = static_cast<MemStream *>(stream);
    // Bounding the offset keeps base plus offset from overflowing int64.
    if (offset > static_cast<ZPOS64_T>(std::numeric_limits<int64_t>::max() / 2))
        return -1;
    int64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = s->size;
        break;
    default:
        return -1;
    }
    const int64_t to = base + static_cast<int64_t>(offset);
    // Only a read stream refuses positions past its end; a write stream may move there and
    // memWrite grows the array when data arrives.
    if (to > s->size && !s->writeData)
        return -1;
    s->pos = to;
    return 0;
}

// The stream's storage belongs to MemOpen's MemSource or MemZip's local, so closing frees nothing.
int ZCALLBACK memClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memError(voidpf, voidpf)
{
    return 0;
}

zlib_filefunc64_def memFunctions(MemStream *stream)
{
    zlib_filefunc64_def def{};
    def.zopen64_file = memOpen;
    def.zread_file = memRead;
    def.zwrite_file = memWrite;
    def.ztell64_file = memTell;
    def.zseek64_file = memSeek;
    def.zclose_file = memClose;
    def.zerror_file = memError;
    // minizip passes opaque to zopen64_file, which is how memOpen finds the stream.
    def.opaque = stream;
    return def;
}

// minizip's own file functions, except that the archive is opened by its name's bytes
// (the "name" minizip hands back is the SystemPath) and only when it is a regular file.
voidpf ZCALLBACK openRegular(voidpf, const void *path, int mode)
{
    // Any mode other than plain reading is refused, so this table cannot be used to create or
    // change a file.
    if (!path || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = FileNameBytes::openRegularFile(*static_cast<const FileNameBytes::SystemPath *>(path));
    if (fd < 0)
        return nullptr;
    FILE *file = ::fdopen(fd, "rb");
    // fdopen failing would otherwise leave the descriptor open; on success the FILE owns it and
    // the stock close releases both.
    if (!file)
        ::close(fd);
    return file;
}

zlib_filefunc64_def diskFunctions()
{
    zlib_filefunc64_def def{};
    // Start from minizip's stdio functions so reads, seeks and close work on the FILE that
    // openRegular returns.
    fill_fopen64_filefunc(&def);
    def.zopen64_file = openRegular;
    return def;
}

// Adds one entry holding n bytes at data to an archive being written.
bool addEntry(zipFile zip, const QString &entryName, const char *data, int64_t n, const QDateTime &time,
              const QByteArray &password)
{
    // crc32 and zipWriteInFileInZip take unsigned lengths, so larger data cannot be written in one
    // call.
    if (n < 0 || n > std::numeric_limits<uInt>::max())
        return false;
    zip_fileinfo info{};
    // An invalid time, as MemZip passes, stamps the entry with the current time.
    const QDateTime t = time.isValid() ? time : QDateTime::currentDateTime();
    info.tmz_date.tm_year = static_cast<uInt>(t.date().year());
    info.tmz_date.tm_mon = static_cast<uInt>(t.date().month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(t.date().day());
    info.tmz_date.tm_hour = static_cast<uInt>(t.time().hour());
    info.tmz_date.tm_min = static_cast<uInt>(t.time().minute());
    info.tmz_date.tm_sec = static_cast<uInt>(t.time().second());
    QString stored = entryName;
    // Zip names use "/" as the separator, so Windows-style paths are converted before storing.
    stored.replace(u'\\', u'/');
    const QByteArray name = stored.toUtf8();
    // The CRC is known up front and passed to minizip, which uses it for the encryption header
    // when a password is given.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(n));
    const char *pass = password.isEmpty() ? nullptr : password.constData();
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, pass,
                                crc, 0, kUtf8NameFlag, n >= 0xFFFFFFFFLL) != ZIP_OK)
        return false;
    const bool written = zipWriteInFileInZip(zip, data, static_cast<unsigned>(n)) == ZIP_OK;
    // The entry is closed even after a failed write so the archive's own records stay consistent;
    // either failure gives false.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

} // namespace

// The handle reads through stream by pointer, so the pair lives on the heap and keeps its address
// for as long as the handle is open.
struct TMuZip_Zip::MemSource {
    MemStream stream;
    zlib_filefunc64_def functions{};
};

TMuZip_Zip::TMuZip_Zip() = default;

TMuZip_Zip::~TMuZip_Zip()
{
    Close();
}

QString TMuZip_Zip::decodeEntryName(const QByteArray &stored, bool utf8Flag)
{
    if (utf8Flag)
        return QString::fromUtf8(stored);
    // Names without the UTF-8 flag go through HanEncode_KsToUnicode; a null result gives an empty
    // name, which the listing skips.
    int count = 0;
    const std::unique_ptr<char16_t[]> text =
        HanEncode_KsToUnicode(count, stored.constData(), static_cast<int>(stored.size()));
    return text ? QString::fromUtf16(text.get(), count) : QString();
}

bool TMuZip_Zip::openHandle(void *handle, const QString &password)
{
    if (!handle)
        return false;
    m_hUnzip = handle;
    // The password is kept in the ANSI code page form that unzOpenCurrentFilePassword takes for
    // every later read.
    m_password = AnsiCodePage::toAnsi(password);
    return true;
}

bool TMuZip_Zip::Open(const QString &path, const QString &password, bool readList)
{
    Close();
    const FileNameBytes::SystemPath disk(path);
    zlib_filefunc64_def functions = diskFunctions();
    // minizip hands the address of disk to openRegular as its "name", which casts it back to a
    // SystemPath; the open happens inside unzOpen2_64, so the local lives long enough.
    if (disk.isEmpty() || !openHandle(unzOpen2_64(&disk, &functions), password))
        return false;
    m_sOpenPath = path;
    // A listing that fails or finds no entries still leaves the archive open and Open returns
    // true.
    if (readList)
        ReadList();
    m_bOpened = true;
    return true;
}

bool TMuZip_Zip::Close()
{
    if (m_hUnzip)
        unzClose(asUnzip(m_hUnzip));
    m_hUnzip = nullptr;
    if (m_hZip)
        zipClose(asZip(m_hZip), nullptr);
    m_hZip = nullptr;
    m_memSource.reset();
    // Swapping with an empty vector frees the capacity too, which clear would keep.
    std::vector<EntryPos>().swap(m_positions);
    m_password.clear();
    m_sOpenPath.clear();
    return TMuZipBase::Close();
}

bool TMuZip_Zip::ReadList()
{
    if (!m_hUnzip || !ReadList_First())
        return false;
    while (ReadList_Next()) {
    }
    // Called after the listing is complete, so the walk itself has all the memory it needs.
    releaseListingMemory();
    return true;
}

bool TMuZip_Zip::ReadList_First()
{
    return ReadList_Func(true);
}

bool TMuZip_Zip::ReadList_Next()
{
    return ReadList_Func(false);
}

bool TMuZip_Zip::ReadList_Func(bool first)
{
    if (first) {
        // Clear resets the base's state, but the opened flag must survive a relisting of an open
        // archive.
        const bool opened = m_bOpened;
        Clear();
        m_bOpened = opened;
        m_positions.clear();
    }
    if (!m_hUnzip)
        return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(asUnzip(m_hUnzip), &global) != UNZ_OK || global.number_entry == 0)
        return false;
    m_nCount =
        static_cast<int32_t>(std::min<ZPOS64_T>(global.number_entry, std::numeric_limits<int32_t>::max()));
    if (first) {
        // The count the directory states, bounded by what the archive's bytes can hold:
        // every entry's record in the directory takes at least 46 bytes.
        constexpr int64_t kSmallestEntry = 46;
        const int64_t bytes = m_memSource
                                  ? m_memSource->stream.size
                                  : FileNameBytes::factsOf(FileNameBytes::SystemPath(m_sOpenPath)).size;
        // Example: a directory claiming 1,000,000 entries in a 4,600-byte archive reserves only
        // min(1,000,000, 4600/46+1) = 101 slots.
        const int64_t count = std::min<int64_t>(m_nCount, bytes / kSmallestEntry + 1);
        m_positions.reserve(static_cast<size_t>(count));
        reserveMembers(count);
    }
    if (m_nReadIndex >= m_nCount)
        return false;
    // m_nReadIndex is both the cursor and the number given to the entry, so entry 0 starts the
    // walk and every later one steps forward.
    const int moved =
        m_nReadIndex == 0 ? unzGoToFirstFile(asUnzip(m_hUnzip)) : unzGoToNextFile(asUnzip(m_hUnzip));
    if (moved != UNZ_OK)
        return false;
    unz_file_info64 info{};
    QByteArray stored;
    unz64_file_pos pos{};
    if (!currentEntryInfo(asUnzip(m_hUnzip), info, &stored) ||
        unzGetFilePos64(asUnzip(m_hUnzip), &pos) != UNZ_OK)
        return false;
    const int index = m_nReadIndex++;
    // A position is stored for folders too, so m_positions[i] always belongs to entry i and
    // goToEntry can index it by a member's number.
    m_positions.push_back({pos.pos_in_zip_directory, pos.num_of_file});
    if (isFolderEntry(info, stored))
        return true;
    const QString name = cleanMemberName(decodeEntryName(stored, (info.flag & kUtf8NameFlag) != 0));
    // Only names TMuFileBase::isSupportFile accepts become members; others are still counted and
    // positioned.
    if (!name.isEmpty() && TMuFileBase::isSupportFile(name, true))
        addMember(name, index,
                  static_cast<int64_t>(
                      std::min<ZPOS64_T>(info.uncompressed_size, std::numeric_limits<int64_t>::max())));
    return true;
}

void TMuZip_Zip::applyZip64Sizes(const QByteArray &extra, uint64_t &uncompressed, uint64_t &compressed)
{
    constexpr uint64_t kMarker = 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const unsigned char *>(extra.constData());
    const qsizetype n = extra.size();
    // Extra data is a run of blocks, each a little-endian 2-byte id and 2-byte length followed by
    // that many bytes; a block that runs past the end stops the walk.
    const auto u16 = [p](qsizetype at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; };
    // Reads 8 bytes little-endian: the byte at at+7 ends up most significant.
    const auto u64 = [p](qsizetype at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | p[at + i];
        return v;
    };
    for (qsizetype at = 0; at + 4 <= n;) {
        const uint32_t id = u16(at);
        const qsizetype size = u16(at + 2);
        const qsizetype data = at + 4;
        if (data + size > n)
            return;
        if (id == 0x0001) {
            // The sizes that do not fit 32 bits, in this order, 8 bytes each.
            qsizetype next = data;
            // The zip64 field holds only the sizes whose 32-bit fields are marked, uncompressed
            // first, so the compressed size is at the start when only it is marked.
            if (uncompressed == kMarker && next + 8 <= data + size) {
                uncompressed = u64(next);
                next += 8;
            }
            if (compressed == kMarker && next + 8 <= data + size)
                compressed = u64(next);
            return;
        }
        at = data + size;
    }
}

QString TMuZip_Zip::GetFileName(int index)
{
    return m_hUnzip ? listedName(index) : QString();
}

int TMuZip_Zip::GetFileIndex(const QString &name)
{
    return m_hUnzip ? lookupIndex(name) : -1;
}

int64_t TMuZip_Zip::GetFileSize(const QString &name)
{
    return m_hUnzip ? lookupSize(name) : -1;
}

int64_t TMuZip_Zip::GetFileSize(int index)
{
    if (GetFileName(index).isEmpty())
        return -1;
    // by the index itself: the listed name is lower-cased and may be another member's too
    const int at = positionOfIndex(index);
    // Returns -1 when the index has no member entry or without an open archive, since GetFileName
    // is then empty.
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].size;
}

bool TMuZip_Zip::goToEntry(int index)
{
    if (!m_hUnzip || index < 0 || static_cast<size_t>(index) >= m_positions.size())
        return false;
    unz64_file_pos pos{};
    pos.pos_in_zip_directory = m_positions[static_cast<size_t>(index)].offsetInDir;
    pos.num_of_file = m_positions[static_cast<size_t>(index)].entryNumber;
    // Jumps straight to the entry through its recorded directory position instead of walking from
    // the first.
    return unzGoToFilePos64(asUnzip(m_hUnzip), &pos) == UNZ_OK;
}

template <typename Sink> bool TMuZip_Zip::readEntry(Sink &&sink)
{
    unzFile zip = asUnzip(m_hUnzip);
    unz_file_info64 info{};
    if (!currentEntryInfo(zip, info))
        return false;
    // Uses the password stored by openHandle or Create; without one the plain open is used.
    const int opened = m_password.isEmpty() ? unzOpenCurrentFile(zip)
                                            : unzOpenCurrentFilePassword(zip, m_password.constData());
    if (opened != UNZ_OK)
        return false;
    QByteArray piece(kReadPiece, '\0');
    bool ok = true;
    ZPOS64_T total = 0;
    beginProgress(static_cast<int64_t>(
        std::min<ZPOS64_T>(info.uncompressed_size, std::numeric_limits<int64_t>::max())));
    for (;;) {
        // Checked before each read, the first included, so a cancel can stop extraction before any
        // data is handed over.
        if (!progressed(static_cast<int64_t>(total))) {
            ok = false;
            break;
        }
        // A negative count is a library failure such as damaged data or a wrong password; zero is
        // the end of the entry.
        const int n = unzReadCurrentFile(zip, piece.data(), kReadPiece);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<ZPOS64_T>(n);
        if (!sink(piece.constData(), n)) {
            ok = false;
            break;
        }
    }
    // closing checks the checksum only when the data filled the size the header
    // gives: data that ends early must be caught here
    const int closed = unzCloseCurrentFile(zip);
    // Example: the header states 1000 bytes and the data ends after 900; total is 900, so the read
    // fails even if closing reports UNZ_OK.
    return ok && closed == UNZ_OK && total == info.uncompressed_size;
}

bool TMuZip_Zip::Unzip(const QString &destFile, const QString &entryName)
{
    if (!m_hUnzip)
        return false;
    const int index = GetFileIndex(entryName);
    if (!goToEntry(index))
        return false;
    unz_file_info64 info{};
    if (!currentEntryInfo(asUnzip(m_hUnzip), info))
        return false;
    const int64_t declared =
        static_cast<int64_t>(std::min<ZPOS64_T>(info.uncompressed_size, std::numeric_limits<int64_t>::max()));
    // The base's extractionLimit caps how many bytes may be written for this entry; a negative
    // value refuses the extraction outright.
    const int64_t limit = extractionLimit(destFile, entryName, declared);
    if (limit < 0)
        return false;
    TMuZipOutFile out;
    if (!out.open(destFile))
        return false;
    out.setLimit(limit);
    // The output file refuses writes past the limit, which makes the sink return false and stops
    // readEntry.
    const bool read = readEntry([&out](const char *data, int n) { return out.write(data, n); });
    if (out.overLimit())
        stoppedAt(entryName, limit);
    else if (!read && !cancelled())
        damaged(entryName);
    // The file is committed, with the entry's stored time, only after a complete and verified
    // read.
    return read && out.commit(entryTime(info.tmu_date));
}

bool TMuZip_Zip::readEntryBytes(int index, int64_t limit, QByteArray &out)
{
    out.clear();
    if (!goToEntry(index))
        return false;
    return readEntry([&out, limit](const char *data, int n) {
        // Checked before appending, so e.g. with a limit of 100000 the second 65536-byte piece is
        // refused and nothing beyond 65536 bytes is kept.
        if (out.size() + n > limit)
            return false;
        out.append(data, n);
        return true;
    });
}

QByteArray TMuZip_Zip::Unzip(const QString &name, int64_t &size)
{
    size = -1;
    if (!m_hUnzip)
        return QByteArray();
    // memberForMemory gives the entry's number and sets size to the most bytes that may be read.
    const int index = memberForMemory(name, size);
    if (index < 0)
        return QByteArray();
    QByteArray data;
    // The reservation is capped at 1 MiB so a large declared size does not allocate memory up
    // front.
    data.reserve(static_cast<qsizetype>(std::min<int64_t>(size, 1 << 20)));
    // An entry that reads as empty counts as a failure here, and size stays -1.
    if (!readEntryBytes(index, size, data) || data.isEmpty())
        return QByteArray();
    size = data.size();
    return data;
}

bool TMuZip_Zip::MemOpen(const char *data, int64_t size, const QString &password)
{
    Close();
    if (!data || size <= 0)
        return false;
    auto source = std::make_unique<MemSource>();
    source->stream.readData = data;
    source->stream.size = size;
    source->functions = memFunctions(&source->stream);
    // The name "memory" is ignored by memOpen; the stream comes from the table's opaque.
    if (!openHandle(unzOpen2_64("memory", &source->functions), password))
        return false;
    // Kept only after the open succeeds; on failure the source is freed when this scope ends.
    m_memSource = std::move(source);
    ReadList();
    return true;
}

bool TMuZip_Zip::MemUnzip(int index, char *buffer, int64_t size)
{
    if (!buffer || size < 0 || !goToEntry(index))
        return false;
    int64_t at = 0;
    return readEntry([&](const char *data, int n) {
        // Pieces beyond size are refused; readEntry also demands the header's full size, so a
        // buffer smaller than the entry fails, possibly after partly filling it.
        if (at + n > size)
            return false;
        std::memcpy(buffer + at, data, static_cast<size_t>(n));
        at += n;
        return true;
    });
}

bool TMuZip_Zip::MemUnzip(TMuBufAnsi &out, int index)
{
    out.clear();
    const int64_t size = GetFileSize(index);
    if (size < 0)
        return false;
    // An empty entry succeeds with out left cleared and nothing read.
    if (size == 0)
        return true;
    QByteArray data;
    if (size > kMaxMemberInMemory || !readEntryBytes(index, size, data))
        return false;
    return setBytes(out, data.constData(), data.size());
}

bool TMuZip_Zip::Create(const QString &path, const QString &password)
{
    Close();
    const FileNameBytes::SystemPath disk(path);
    // Uses minizip's stock file functions with the name's bytes, not openRegular, since creating
    // needs write access.
    m_hZip = disk.isEmpty() ? nullptr : zipOpen64(disk.c_str(), APPEND_STATUS_CREATE);
    if (!m_hZip)
        return false;
    m_password = AnsiCodePage::toAnsi(password);
    return true;
}

bool TMuZip_Zip::Zip(const QString &entryName, const QString &sourceFile)
{
    if (!m_hZip)
        return false;
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly) || source.size() > std::numeric_limits<uInt>::max())
        return false;
    // The whole source file is read into memory and written as one entry.
    const QByteArray data = source.readAll();
    // Without an entry name the source file's own name, without its folder, is used.
    const QString name = entryName.isEmpty() ? MuUtils::extractFileName(sourceFile) : entryName;
    return addEntry(asZip(m_hZip), name, data.constData(), data.size(), QFileInfo(sourceFile).lastModified(),
                    m_password);
}

bool TMuZip_Zip::MemZip(TMuBufAnsi &out, const char *data, int64_t size, const QString &password)
{
    out.clear();
    if (!data || size < 0 || size > kMaxMemberInMemory)
        return false;
    QByteArray archive;
    archive.reserve(static_cast<qsizetype>(size + kMemZipSlack));
    MemStream stream;
    stream.writeData = &archive;
    zlib_filefunc64_def functions = memFunctions(&stream);
    zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return false;
    const bool added =
        addEntry(zip, QStringLiteral("temp/mu.dat"), data, size, QDateTime(), AnsiCodePage::toAnsi(password));
    // The archive is closed before copying out so its central directory is written into the array.
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    if (!added || !closed)
        return false;
    // stream.size is the high-water mark of written bytes, which is the archive's full length.
    return setBytes(out, archive.constData(), stream.size);
}
