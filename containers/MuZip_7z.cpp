/*
 * Reads archives through a 7-Zip shared library loaded at run time. A process-wide holder loads
 * libraries by absolute path with dlopen, checks their entry points and IUnknown layout, and keeps
 * the archive formats each one offers; a loaded library is never unloaded. The program hands the
 * library COM-style objects built from per-layout function tables: a positioned-read file stream,
 * open and extract callbacks that refuse passwords, and an output stream feeding a Sink that
 * either writes a file or gathers bytes in memory. TMuZip_7z::Open tries each format matching the
 * path's extension until one opens, ReadList then fills the base class's member listing, and each
 * Unzip extracts one archive index, reporting bytes and stop requests to the work control. Every
 * call into a library object goes through its function table at slot 3 plus extraSlots plus the
 * method number.
 */
#include "containers/MuZip_7z.h"

#include "core/FileNameBytes.h"
#include "core/MuWorkControl.h"
#include "core/Mufilebase.h"
#include "core/Muutil.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The library's binary interface, declared here from its published facts: COM-style
// objects whose first word points at a table of functions taking the object first.
// The IUnknown part of every table is QueryInterface, AddRef, Release and, when the
// library says so, two destructor slots; each interface's own methods follow.
namespace {

using HRESULT = int32_t;

// The codes exchanged with the library; every check in this file compares against kOk, so any
// other value counts as a failure.
constexpr HRESULT kOk = 0;
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kInvalidFunction = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000Eu);

// Maps a positive errno into the failure range by keeping its low 16 bits, e.g. errno 22 gives
// 0x80070016; zero or a negative value gives kFail.
HRESULT fromErrno(int error)
{
    return error > 0 ? static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu)) : kFail;
}

// Laid out as a 16-byte GUID so it can be compared with ==, passed by pointer to CreateObject and
// QueryInterface, and copied straight out of a 16-byte BSTR in readFormats.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    std::array<uint8_t, 8> data4;
    bool operator==(const Guid &) const = default;
};
static_assert(sizeof(Guid) == 16);

constexpr Guid kIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// All interface ids share the first three fields and differ only in data4 bytes 3 and 5, which
// take group and id.
constexpr Guid interfaceId(uint8_t group, uint8_t id)
{
    return Guid{0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, id, 0, 0}};
}

constexpr Guid kIProgress = interfaceId(0x00, 0x05);
constexpr Guid kISequentialInStream = interfaceId(0x03, 0x01);
constexpr Guid kISequentialOutStream = interfaceId(0x03, 0x02);
constexpr Guid kIInStream = interfaceId(0x03, 0x03);
constexpr Guid kICryptoGetTextPassword = interfaceId(0x05, 0x10);
constexpr Guid kISetProperties = interfaceId(0x06, 0x03);
constexpr Guid kIArchiveOpenCallback = interfaceId(0x06, 0x10);
constexpr Guid kIArchiveExtractCallback = interfaceId(0x06, 0x20);
constexpr Guid kIInArchive = interfaceId(0x06, 0x60);

// PROPVARIANT: 16 bytes, the type at offset 0 and the value at offset 8.
struct PropVariant {
    uint16_t vt = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint16_t reserved3 = 0;
    // Which member is valid depends on vt; a bstr belongs to the library and is freed only through
    // Library::clear.
    union {
        int16_t boolValue;
        uint8_t u1;
        uint16_t u2;
        uint32_t u4;
        uint64_t u8;
        const char32_t *bstr;
        struct {
            uint32_t low;
            uint32_t high;
        } filetime;
    };
    // Zeroing u8 clears all 8 value bytes, so a fresh variant reads as VtEmpty with a null bstr.
    PropVariant() : u8(0) {}
};
static_assert(sizeof(PropVariant) == 16);

// Only the value types this file reads; a variant of any other type is treated as absent.
enum : uint16_t {
    VtEmpty = 0,
    VtBstr = 8,
    VtBool = 11,
    VtUi1 = 17,
    VtUi2 = 18,
    VtUi4 = 19,
    VtUi8 = 21,
    VtFiletime = 64,
};

// Item property ids passed to IInArchive's property method.
enum : uint32_t {
    PropPath = 3,
    PropIsFolder = 6,
    PropSize = 7,
    PropModified = 12,
};

// Handler property ids passed to GetHandlerProperty2.
enum : uint32_t {
    HandlerName = 0,
    HandlerClassId = 1,
    HandlerExtensions = 2,
};

// AskExtract is the ask mode of a real extraction; OperationOk is the result reported for a member
// that decoded well.
enum : int32_t { AskExtract = 0 };
enum : int32_t { OperationOk = 0 };

using CreateObjectFn = HRESULT (*)(const Guid *classId, const Guid *iid, void **out);
using GetModulePropFn = HRESULT (*)(uint32_t propId, PropVariant *value);
using GetNumberOfFormatsFn = HRESULT (*)(uint32_t *count);
using GetHandlerProperty2Fn = HRESULT (*)(uint32_t index, uint32_t propId, PropVariant *value);
using VariantClearFn = HRESULT (*)(PropVariant *value);

// A BSTR of the library: UTF-32 text preceded by its length in bytes.
uint32_t bstrBytes(const char32_t *bstr)
{
    // The length sits in the 4 bytes just before the text; it is copied with memcpy rather than
    // read through a cast pointer, so the read needs no alignment.
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char *>(bstr) - sizeof(uint32_t), sizeof bytes);
    return bytes;
}

QString bstrText(const char32_t *bstr)
{
    if (!bstr)
        return QString();
    // Stops at the first NUL or at the byte length over 4, whichever comes first; e.g. a 12-byte
    // BSTR holding three characters gives units 3 and n 3.
    const uint32_t units = bstrBytes(bstr) / sizeof(char32_t);
    uint32_t n = 0;
    while (n < units && bstr[n] != 0)
        ++n;
    return QString::fromUcs4(bstr, static_cast<qsizetype>(n));
}

// --- The library holder ----------------------------------------------------------------

struct Format {
    QString name;
    Guid classId{};
    QStringList extensions;
};

// One opened library: its handle, the two entry points used after loading, and the archive formats
// kept from its handler list.
struct Library {
    QString path;
    void *handle = nullptr;
    int extraSlots = 0; // destructor slots after Release
    CreateObjectFn createObject = nullptr;
    VariantClearFn variantClear = nullptr;
    std::vector<Format> formats;

    // Frees what the variant owns through the library's own VariantClear, then resets it, so
    // clearing twice or refilling it is harmless.
    void clear(PropVariant &value) const
    {
        variantClear(&value);
        value = PropVariant();
    }
};

struct LibraryHolder {
    // Guards every field below; readers on several threads share this holder.
    std::mutex lock;
    // every library loaded stays loaded: archive objects it made may still be alive
    std::vector<std::unique_ptr<Library>> loaded;
    // The library new readers use; null before any load succeeds and after closeDll.
    Library *current = nullptr;
    // Set once the default places were tried, or by closeDll, so searchLibraryOnce does nothing
    // afterwards.
    bool searched = false;
    QString extractPath;
};

// A function-local static is initialised once on first call, even with several threads calling at
// once.
LibraryHolder &holder()
{
    // never destroyed: readers that outlive static destruction (a global tree) still
    // reach their library's data when they close their archives
    static LibraryHolder &h = *new LibraryHolder;
    return h;
}

// dlsym result cast to the entry point's type; null when the name is missing, which loadLibrary
// checks.
template <typename Fn> Fn symbol(void *handle, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// The formats the program reads archives with; each is found in the library's own
// list by name, and its extensions come from there too.
bool isArchiveFormat(const QString &name)
{
    // Compared in lower case; a name here that the library does not offer simply yields no format.
    static const QStringList names{
        QStringLiteral("zip"), QStringLiteral("bzip2"), QStringLiteral("rar"),  QStringLiteral("rar5"),
        QStringLiteral("arj"), QStringLiteral("z"),     QStringLiteral("lzh"),  QStringLiteral("7z"),
        QStringLiteral("cab"), QStringLiteral("wim"),   QStringLiteral("iso"),  QStringLiteral("bkf"),
        QStringLiteral("chm"), QStringLiteral("tar"),   QStringLiteral("gzip"),
    };
    return names.contains(name.toLower());
}

// Asks each handler for its name, class id and extensions, and keeps only handlers with a 16-byte
// class id whose name is in isArchiveFormat. Extensions are lower-cased and split on spaces, so "A
// B" becomes "a" and "b".
bool readFormats(Library &lib, GetNumberOfFormatsFn count, GetHandlerProperty2Fn property)
{
    uint32_t n = 0;
    // A failing count makes the whole library unusable: loadLibrary then unloads it.
    if (count(&n) != kOk)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        PropVariant name, classId, extensions;
        // Return values are not checked; a failed call leaves vt at VtEmpty from the constructor,
        // and the checks below then skip that field.
        property(i, HandlerName, &name);
        property(i, HandlerClassId, &classId);
        property(i, HandlerExtensions, &extensions);
        Format f;
        if (name.vt == VtBstr)
            f.name = bstrText(name.bstr);
        if (extensions.vt == VtBstr)
            f.extensions = bstrText(extensions.bstr).toLower().split(u' ', Qt::SkipEmptyParts);
        const bool haveId = classId.vt == VtBstr && classId.bstr && bstrBytes(classId.bstr) == sizeof(Guid);
        if (haveId)
            std::memcpy(&f.classId, classId.bstr, sizeof(Guid));
        // Each variant is freed before the next handler, so no library memory is held across the
        // loop, including for skipped handlers.
        lib.clear(name);
        lib.clear(classId);
        lib.clear(extensions);
        if (haveId && isArchiveFormat(f.name))
            lib.formats.push_back(f);
    }
    return true;
}

// Loads and checks a library; null when it is not a usable 7-Zip library.
std::unique_ptr<Library> loadLibrary(const QString &path)
{
    // RTLD_NOW resolves every symbol at load, so a library with missing dependencies fails here
    // rather than on a later call; RTLD_LOCAL keeps its symbols from resolving other libraries'
    // references.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto lib = std::make_unique<Library>();
    lib->path = path;
    lib->handle = handle;
    lib->createObject = symbol<CreateObjectFn>(handle, "CreateObject");
    lib->variantClear = symbol<VariantClearFn>(handle, "VariantClear");
    auto moduleProp = symbol<GetModulePropFn>(handle, "GetModuleProp");
    auto formatCount = symbol<GetNumberOfFormatsFn>(handle, "GetNumberOfFormats");
    auto handlerProperty = symbol<GetHandlerProperty2Fn>(handle, "GetHandlerProperty2");
    // All five entry points are required; one missing one rejects the library.
    bool usable = lib->createObject && lib->variantClear && moduleProp && formatCount && handlerProperty;
    if (usable) {
        // the layout of IUnknown: 0 is three slots, 1 adds a virtual destructor
        PropVariant layout;
        // Module property 0 gives the IUnknown layout; a type other than UI4 or a value above 1
        // rejects the library, and value 1 means two extra destructor slots in every table.
        usable = moduleProp(0, &layout) == kOk && layout.vt == VtUi4 && layout.u4 <= 1;
        if (usable)
            lib->extraSlots = layout.u4 == 1 ? 2 : 0;
        lib->clear(layout);
    }
    if (usable)
        usable = readFormats(*lib, formatCount, handlerProperty);
    if (!usable) {
        // nothing was made with it yet, so it can go
        dlclose(handle);
        return nullptr;
    }
    return lib;
}

// Accepts only an absolute path to an existing file. A path already loaded is reused instead of
// opened again; on success that library becomes current for every reader opened afterwards.
bool useLibrary(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isFile())
        return false;
    const QString absolute = info.absoluteFilePath();
    LibraryHolder &h = holder();
    std::lock_guard guard(h.lock);
    for (const auto &lib : h.loaded) {
        if (lib->path == absolute) {
            h.current = lib.get();
            return true;
        }
    }
    // Loaded under the holder lock, so two threads naming the same path cannot load it twice.
    std::unique_ptr<Library> lib = loadLibrary(absolute);
    if (!lib)
        return false;
    h.current = lib.get();
    h.loaded.push_back(std::move(lib));
    return true;
}

// The pointer stays valid after the lock is released because loaded libraries are never removed.
Library *currentLibrary()
{
    LibraryHolder &h = holder();
    std::lock_guard guard(h.lock);
    return h.current;
}

// The places searched once for the library when the first reader is made.
void searchLibraryOnce()
{
    {
        // The flag is set under the lock before searching, so only the first caller searches; the
        // search runs unlocked since useLibrary takes the lock itself.
        LibraryHolder &h = holder();
        std::lock_guard guard(h.lock);
        if (h.searched)
            return;
        h.searched = true;
    }
    // The program's own folder comes first, then the system places; the first library that loads
    // stops the search.
    const QString places[] = {
        ProgramFolder::folder() + QStringLiteral("/7z.so"),
        QStringLiteral("/usr/lib/p7zip/7z.so"),
        QStringLiteral("/usr/libexec/p7zip/7z.so"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/p7zip/7z.so"),
        QStringLiteral("/usr/local/lib/p7zip/7z.so"),
    };
    for (const QString &place : places) {
        if (useLibrary(place))
            return;
    }
}

// The formats tried for a path, by its extension, in the library's order.
std::vector<Format> formatsFor(const Library *lib, const QString &path)
{
    // Empty without a library. extractFileExt keeps the dot, so a size below 2 means no extension
    // or a bare dot; e.g. "book.CBR" gives ".cbr", then "cbr", then "rar", matching every format
    // that lists rar.
    std::vector<Format> out;
    if (!lib)
        return out;
    QString ext = MuUtils::extractFileExt(path).toLower();
    if (ext.size() < 2)
        return out;
    ext = ext.mid(1);
    // comic book archives are zip and rar archives under another name
    if (ext == u"cbz")
        ext = QStringLiteral("zip");
    else if (ext == u"cbr")
        ext = QStringLiteral("rar");
    // The library's order is kept, and Open tries the formats in this order.
    for (const Format &f : lib->formats) {
        if (f.extensions.contains(ext))
            out.push_back(f);
    }
    return out;
}

// --- Objects of the program handed to the library ---------------------------------------

// A counted object with one table per interface. The library holds a pointer to a
// Face; every function of a table finds the object through it.
class ComObject {
public:
    // The library only ever sees a Face pointer: its first word is the function table, as in a COM
    // object, and owner leads back to the C++ object. An object with several faces shares one
    // count across them.
    struct Face {
        const void *const *table;
        ComObject *owner;
    };

    virtual ~ComObject() = default;
    uint32_t addRef() noexcept { return ++m_refs; }
    // The count starts at 0, so a new object lives until its first reference is taken and given
    // back, through Ref or handOut; the last release deletes it.
    uint32_t release() noexcept
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // The face for an interface, or null.
    virtual Face *face(const Guid &iid) noexcept = 0;

    // Gives the library its own reference to one of this object's faces.
    template <typename T> T *handOut(Face &f) noexcept
    {
        addRef();
        return reinterpret_cast<T *>(&f);
    }

protected:
    // Works because every slot receives the very Face pointer the library was handed.
    static ComObject *self(void *f) noexcept { return static_cast<Face *>(f)->owner; }
    template <typename T> static T *as(void *f) noexcept { return static_cast<T *>(self(f)); }

private:
    std::atomic<uint32_t> m_refs{0};
};

// Clears *out first; a null or unknown iid gives kNoInterface. On success it adds a reference the
// caller must release, as for any QueryInterface.
HRESULT queryInterfaceSlot(void *f, const Guid *iid, void **out) noexcept
{
    if (!out)
        return kFail;
    *out = nullptr;
    ComObject *owner = static_cast<ComObject::Face *>(f)->owner;
    ComObject::Face *found = iid ? owner->face(*iid) : nullptr;
    if (!found)
        return kNoInterface;
    owner->addRef();
    *out = found;
    return kOk;
}

uint32_t addRefSlot(void *f) noexcept
{
    return static_cast<ComObject::Face *>(f)->owner->addRef();
}

uint32_t releaseSlot(void *f) noexcept
{
    return static_cast<ComObject::Face *>(f)->owner->release();
}

// The destructor slots of the other layout; the library never destroys our objects.
void destructorSlot(void *) noexcept {}

template <typename Fn> void *slot(Fn fn)
{
    return reinterpret_cast<void *>(fn);
}

// The table of one interface for a layout: the IUnknown slots, then methods.
class Table {
public:
    // Builds both layouts once: three IUnknown slots, two destructor slots in the second layout
    // only, then the methods. A two-method table has 5 entries in the first layout and 7 in the
    // second.
    Table(std::initializer_list<void *> methods)
    {
        for (int extra = 0; extra < 2; ++extra) {
            std::vector<void *> &t = m_tables[extra];
            t = {slot(queryInterfaceSlot), slot(addRefSlot), slot(releaseSlot)};
            if (extra)
                t.insert(t.end(), {slot(destructorSlot), slot(destructorSlot)});
            t.insert(t.end(), methods);
        }
    }
    // Any nonzero value picks the layout with destructor slots; loadLibrary only ever sets 0 or 2.
    const void *const *get(int extraSlots) const { return m_tables[extraSlots ? 1 : 0].data(); }

private:
    std::array<std::vector<void *>, 2> m_tables;
};

// The archive file, read with positioned reads.
class InFileStream final : public ComObject {
public:
    // The face takes the table matching the library's layout, so slot numbers agree with what the
    // library expects.
    explicit InFileStream(int extraSlots) : m_face{table().get(extraSlots), this} {}
    ~InFileStream() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The size is taken once from fstat and serves seeks from the end. On failure the descriptor,
    // if any, stays open until the destructor closes it.
    bool open(const FileNameBytes::SystemPath &path)
    {
        m_fd = FileNameBytes::openRegularFile(path);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return false;
        m_size = st.st_size;
        return true;
    }

    // The single table holds read then seek, so one face answers for the sequential and the
    // seekable stream interface alike.
    Face *face(const Guid &iid) noexcept override
    {
        if (iid == kIUnknown || iid == kISequentialInStream || iid == kIInStream)
            return &m_face;
        return nullptr;
    }
    Face &inStream() { return m_face; }

private:
    // Caps one read at 4 MiB; a larger request gets a short count.
    static constexpr uint32_t kMaxPiece = 4 * 1024 * 1024;

    static const Table &table()
    {
        static const Table t{slot(readSlot), slot(seekSlot)};
        return t;
    }

    static HRESULT readSlot(void *f, void *data, uint32_t size, uint32_t *processed) noexcept
    {
        return as<InFileStream>(f)->read(data, size, processed);
    }
    static HRESULT seekSlot(void *f, int64_t offset, uint32_t origin, uint64_t *newPosition) noexcept
    {
        return as<InFileStream>(f)->seek(offset, origin, newPosition);
    }

    // pread at the stream's own position leaves the shared file offset alone; the lock keeps the
    // position update whole if the library reads from several threads. At or past the end the
    // count is 0.
    HRESULT read(void *data, uint32_t size, uint32_t *processed) noexcept
    {
        if (processed)
            *processed = 0;
        std::lock_guard guard(m_lock);
        const ssize_t n = ::pread(m_fd, data, std::min(size, kMaxPiece), m_pos);
        if (n < 0)
            return fromErrno(errno);
        m_pos += n;
        if (processed)
            *processed = static_cast<uint32_t>(n);
        return kOk;
    }

    // Origin 0 is the start, 1 the current position, 2 the end. A position past the end is allowed
    // and reads there give 0 bytes; e.g. with size 1000, seek(-10, 2) gives 990, while seek(-1001,
    // 2) fails with EINVAL.
    HRESULT seek(int64_t offset, uint32_t origin, uint64_t *newPosition) noexcept
    {
        std::lock_guard guard(m_lock);
        int64_t base = 0;
        switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = m_pos;
            break;
        case 2:
            base = m_size;
            break;
        default:
            return kInvalidFunction;
        }
        if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
            return fromErrno(EINVAL);
        m_pos = base + offset;
        if (newPosition)
            *newPosition = static_cast<uint64_t>(m_pos);
        return kOk;
    }

    Face m_face;
    int m_fd = -1;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    std::mutex m_lock;
};

// Where an extracted member goes: a file being written, or bytes in memory. The
// bytes taken are reported to the work control, which may stop the extraction.
class Sink {
public:
    // With a file, bytes go to it and memoryLimit is not consulted; with a null file, bytes gather
    // in memory up to memoryLimit.
    Sink(TMuZipOutFile *file, int64_t memoryLimit, TMuWorkControl *control)
        : m_file(file), m_limit(memoryLimit), m_control(control)
    {
    }

    // Refuses on a stop request, a failed file write, a memory total above the limit, or a failed
    // allocation. E.g. with limit 100 and 60 bytes held, a 50-byte write is refused. Accepted
    // bytes are summed and published as Done to the work control.
    bool write(const void *data, uint32_t size) noexcept
    {
        std::lock_guard guard(m_lock);
        if (stopped())
            return false;
        if (m_file) {
            if (!m_file->write(static_cast<const char *>(data), size))
                return false;
        } else {
            if (m_bytes.size() + static_cast<int64_t>(size) > m_limit)
                return false;
            try {
                m_bytes.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
            } catch (...) {
                return false;
            }
        }
        m_taken += size;
        if (m_control)
            m_control->Done.store(m_taken, std::memory_order_relaxed);
        return true;
    }
    // Whether the work control asks to stop.
    bool stopped() const noexcept { return m_control && m_control->Cancelled(); }
    // Moves the bytes out, leaving the sink empty.
    QByteArray takeBytes()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_bytes, QByteArray());
    }

private:
    std::mutex m_lock;
    TMuZipOutFile *m_file;
    int64_t m_limit;
    TMuWorkControl *m_control;
    int64_t m_taken = 0;
    QByteArray m_bytes;
};

class OutStream final : public ComObject {
public:
    // Refers to the sink rather than owning it; each extraction makes its own sink on the caller's
    // stack.
    OutStream(int extraSlots, Sink &sink) : m_face{table().get(extraSlots), this}, m_sink(sink) {}

    Face *face(const Guid &iid) noexcept override
    {
        if (iid == kIUnknown || iid == kISequentialOutStream)
            return &m_face;
        return nullptr;
    }
    Face &outStream() { return m_face; }

private:
    static const Table &table()
    {
        static const Table t{slot(writeSlot)};
        return t;
    }
    // Reports 0 processed unless every byte was taken. An empty write succeeds; a refusal gives
    // kAbort when the work control asked to stop and kFail otherwise.
    static HRESULT writeSlot(void *f, const void *data, uint32_t size, uint32_t *processed) noexcept
    {
        if (processed)
            *processed = 0;
        Sink &sink = as<OutStream>(f)->m_sink;
        if (size > 0 && !sink.write(data, size))
            return sink.stopped() ? kAbort : kFail;
        if (processed)
            *processed = size;
        return kOk;
    }

    Face m_face;
    Sink &m_sink;
};

// Answers the library's questions while an archive opens; refuses any password.
class OpenCallback final : public ComObject {
public:
    // Two faces share one count: the open callback, and the password interface the library asks
    // for through QueryInterface.
    explicit OpenCallback(int extraSlots)
        : m_callback{callbackTable().get(extraSlots), this}, m_password{passwordTable().get(extraSlots), this}
    {
    }

    Face *face(const Guid &iid) noexcept override
    {
        if (iid == kIUnknown || iid == kIArchiveOpenCallback)
            return &m_callback;
        if (iid == kICryptoGetTextPassword)
            return &m_password;
        return nullptr;
    }
    Face &callback() { return m_callback; }
    bool passwordAsked() const { return m_asked; }

private:
    static const Table &callbackTable()
    {
        // Both open-progress methods accept and answer kOk.
        static const Table t{slot(progressSlot), slot(progressSlot)};
        return t;
    }
    static const Table &passwordTable()
    {
        static const Table t{slot(passwordSlot)};
        return t;
    }
    static HRESULT progressSlot(void *, const uint64_t *, const uint64_t *) noexcept { return kOk; }
    // Gives no password, records the request and returns kAbort, which stops the open; Open reads
    // the flag afterwards.
    static HRESULT passwordSlot(void *f, void *password) noexcept
    {
        if (password)
            *static_cast<void **>(password) = nullptr;
        as<OpenCallback>(f)->m_asked = true;
        return kAbort;
    }

    Face m_callback;
    Face m_password;
    // Atomic because the library may call from a thread other than the one that reads it.
    std::atomic<bool> m_asked{false};
};

} // namespace

// --- The archive object of the library ------------------------------------------------------

struct TMuZip_7z::Archive {
    // The library that made the object, whose layout and VariantClear every call uses.
    const Library *lib = nullptr;
    void *object = nullptr; // the library's IInArchive

    // Calls IInArchive method 1 on the object, then gives back the one reference this struct
    // holds; a null object skips both.
    ~Archive()
    {
        if (object) {
            call<HRESULT (*)(void *)>(1);
            release();
        }
    }

    // Method k of IInArchive (counted after the IUnknown slots).
    template <typename Fn, typename... Args> HRESULT call(int k, Args... args) const
    {
        const void *const *table = *static_cast<const void *const *const *>(object);
        auto fn = reinterpret_cast<Fn>(const_cast<void *>(table[3 + lib->extraSlots + k]));
        return fn(object, args...);
    }
    // Release is slot 2 in both layouts.
    void release() const
    {
        const void *const *table = *static_cast<const void *const *const *>(object);
        reinterpret_cast<uint32_t (*)(void *)>(const_cast<void *>(table[2]))(object);
    }

    // Passes no limit on how far to scan for the start of an archive.
    HRESULT open(void *stream, void *callback) const
    {
        return call<HRESULT (*)(void *, void *, const uint64_t *, void *)>(0, stream, nullptr, callback);
    }
    // A failing count gives 0, so such an archive lists nothing.
    uint32_t itemCount() const
    {
        uint32_t n = 0;
        if (call<HRESULT (*)(void *, uint32_t *)>(2, &n) != kOk)
            return 0;
        return n;
    }
    // The property, cleared and refilled; the caller clears it with lib->clear.
    HRESULT property(uint32_t index, uint32_t propId, PropVariant &value) const
    {
        // Clearing first frees whatever a previous call left in the variant.
        lib->clear(value);
        return call<HRESULT (*)(void *, uint32_t, uint32_t, PropVariant *)>(3, index, propId, &value);
    }
    // Asks for exactly one index, so the callback's stream is meant for that one member.
    HRESULT extract(uint32_t index, void *callback) const
    {
        return call<HRESULT (*)(void *, const uint32_t *, uint32_t, int32_t, void *)>(4, &index, 1u, 0,
                                                                                      callback);
    }

    // Asks for one worker thread, so most callbacks come on the calling thread.
    void setSingleThread() const
    {
        // Without ISetProperties the library's defaults stay. The setter's result is not checked,
        // and the reference the query added is given back at once through slot 2.
        void *props = nullptr;
        const void *const *table = *static_cast<const void *const *const *>(object);
        auto query =
            reinterpret_cast<HRESULT (*)(void *, const Guid *, void **)>(const_cast<void *>(table[0]));
        if (query(object, &kISetProperties, &props) != kOk || !props)
            return;
        static const char32_t kMt[] = U"mt";
        const char32_t *names[] = {kMt};
        PropVariant value;
        value.vt = VtUi4;
        value.u4 = 1;
        const void *const *propTable = *static_cast<const void *const *const *>(props);
        auto set =
            reinterpret_cast<HRESULT (*)(void *, const char32_t *const *, const PropVariant *, uint32_t)>(
                const_cast<void *>(propTable[3 + lib->extraSlots]));
        set(props, names, &value, 1);
        reinterpret_cast<uint32_t (*)(void *)>(const_cast<void *>(propTable[2]))(props);
    }

    // False on any failure or on a value that is not a boolean.
    bool isFolder(uint32_t index) const
    {
        PropVariant v;
        const bool folder = property(index, PropIsFolder, v) == kOk && v.vt == VtBool && v.boolValue != 0;
        lib->clear(v);
        return folder;
    }
    // An invalid QDateTime when the time is absent or earlier than the Unix epoch; e.g. ticks
    // equal to kUnixEpoch plus 10000 give 1 ms after the epoch.
    QDateTime modified(uint32_t index) const
    {
        // FILETIME: 100 ns units since 1601-01-01 UTC
        constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
        PropVariant v;
        QDateTime time;
        if (property(index, PropModified, v) == kOk && v.vt == VtFiletime) {
            const uint64_t ticks = (uint64_t{v.filetime.high} << 32) | v.filetime.low;
            if (ticks >= kUnixEpoch)
                time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((ticks - kUnixEpoch) / 10000),
                                                      Qt::UTC);
        }
        lib->clear(v);
        return time;
    }
};

namespace {

// Drives one extraction: hands out a stream for the wanted entry only and
// records how the library says it went. Refuses any password.
class ExtractCallback final : public ComObject {
public:
    // The archive and the sink are held by reference, and both live on the stack of the Unzip that
    // makes this callback.
    ExtractCallback(const TMuZip_7z::Archive &archive, uint32_t wanted, Sink &sink)
        : m_callback{callbackTable().get(archive.lib->extraSlots), this},
          m_password{passwordTable().get(archive.lib->extraSlots), this}, m_archive(archive),
          m_wanted(wanted), m_sink(sink)
    {
    }

    Face *face(const Guid &iid) noexcept override
    {
        if (iid == kIUnknown || iid == kIProgress || iid == kIArchiveExtractCallback)
            return &m_callback;
        if (iid == kICryptoGetTextPassword)
            return &m_password;
        return nullptr;
    }
    Face &callback() { return m_callback; }

    // Whether the wanted entry was written whole.
    bool succeeded() const { return m_streamGiven && m_resultOk && m_failed == 0; }
    QDateTime modified() const { return m_modified; }

private:
    static const Table &callbackTable()
    {
        // The order is that of the interfaces: the two progress methods, then stream, prepare and
        // result.
        static const Table t{slot(setTotalSlot), slot(setCompletedSlot), slot(getStreamSlot),
                             slot(prepareSlot), slot(resultSlot)};
        return t;
    }
    static const Table &passwordTable()
    {
        static const Table t{slot(passwordSlot)};
        return t;
    }
    static HRESULT setTotalSlot(void *, uint64_t) noexcept { return kOk; }
    // Also called while a solid archive decodes the entries before the wanted one,
    // when nothing is written: a stop is seen there too.
    static HRESULT setCompletedSlot(void *f, const uint64_t *) noexcept
    {
        return as<ExtractCallback>(f)->m_sink.stopped() ? kAbort : kOk;
    }
    static HRESULT prepareSlot(void *, int32_t) noexcept { return kOk; }
    static HRESULT getStreamSlot(void *f, uint32_t index, void **out, int32_t askMode) noexcept
    {
        return as<ExtractCallback>(f)->getStream(index, out, askMode);
    }
    static HRESULT resultSlot(void *f, int32_t result) noexcept
    {
        as<ExtractCallback>(f)->setResult(result);
        return kOk;
    }
    // Counted as a failure, so succeeded stays false, and kAbort stops the extraction.
    static HRESULT passwordSlot(void *f, void *password) noexcept
    {
        if (password)
            *static_cast<void **>(password) = nullptr;
        as<ExtractCallback>(f)->m_failed++;
        return kAbort;
    }

    // Every entry but the wanted one, in extract mode, is answered with no stream. Only the first
    // request for the wanted index gets one; a folder gets none, which leaves succeeded false.
    HRESULT getStream(uint32_t index, void **out, int32_t askMode) noexcept
    {
        if (!out)
            return kFail;
        *out = nullptr;
        // a solid archive asks for the entries before the wanted one too
        if (askMode != AskExtract || index != m_wanted)
            return kOk;
        std::lock_guard guard(m_lock);
        if (m_streamGiven || m_archive.isFolder(index))
            return kOk;
        // Read now so that commit can stamp the written file with the member's time.
        m_modified = m_archive.modified(index);
        OutStream *stream = nullptr;
        try {
            stream = new OutStream(m_archive.lib->extraSlots, m_sink);
        } catch (...) {
            return kOutOfMemory;
        }
        *out = stream->handOut<void>(stream->outStream());
        m_streamGiven = true;
        // Marks that the next result reported belongs to the stream just given.
        m_current = true;
        return kOk;
    }

    // Any bad result increments m_failed, whichever entry it belongs to; only the result right
    // after the wanted stream sets m_resultOk. In a solid archive, the good results of earlier
    // entries leave m_resultOk false.
    void setResult(int32_t result) noexcept
    {
        std::lock_guard guard(m_lock);
        if (result != OperationOk)
            m_failed++;
        if (m_current)
            m_resultOk = result == OperationOk;
        m_current = false;
    }

    Face m_callback;
    Face m_password;
    const TMuZip_7z::Archive &m_archive;
    const uint32_t m_wanted;
    Sink &m_sink;
    std::mutex m_lock;
    QDateTime m_modified;
    bool m_streamGiven = false;
    bool m_current = false;
    bool m_resultOk = false;
    // Atomic because passwordSlot increments it without taking the lock.
    std::atomic<int64_t> m_failed{0};
};

// Holds one reference to an object of ours for the time of a call.
template <typename T> class Ref {
public:
    // A new object has count 0, so this reference keeps it alive through the call even if the
    // library takes and gives back its own references; the destructor's release deletes it when it
    // is the last.
    explicit Ref(T *object) : m_object(object) { m_object->addRef(); }
    ~Ref() { m_object->release(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }

private:
    T *m_object;
};

} // namespace

// --- TMuZip_7z ----------------------------------------------------------------------------

TMuZip_7z::TMuZip_7z()
{
    // Only the first reader in the process searches; later ones use whatever library is current.
    searchLibraryOnce();
}

TMuZip_7z::~TMuZip_7z()
{
    Close();
}

// Changes the library used by readers opened afterwards; archives already open keep their own.
bool TMuZip_7z::initDll(const QString &path)
{
    return useLibrary(path);
}

// Only stops new use: loaded libraries stay loaded, and marking the search done keeps the next
// constructor from loading one again.
bool TMuZip_7z::closeDll()
{
    LibraryHolder &h = holder();
    std::lock_guard guard(h.lock);
    h.searched = true;
    h.current = nullptr;
    return true;
}

bool TMuZip_7z::isLoadDll()
{
    return currentLibrary() != nullptr;
}

QString TMuZip_7z::getDllPath()
{
    const Library *lib = currentLibrary();
    return lib ? lib->path : QString();
}

// Decided by extension alone; the file is not read.
bool TMuZip_7z::isValidFile(const QString &path)
{
    return !formatsFor(currentLibrary(), path).empty();
}

QStringList TMuZip_7z::getFormatNames(const QString &path)
{
    QStringList names;
    for (const Format &f : formatsFor(currentLibrary(), path))
        names << f.name;
    return names;
}

// Stored process-wide in the holder under its lock.
void TMuZip_7z::setExtractPath(const QString &path, bool)
{
    LibraryHolder &h = holder();
    std::lock_guard guard(h.lock);
    h.extractPath = path;
}

// Closes first. Needs a matching format and a regular file, then for each format makes an archive
// object, limits it to one thread, opens a fresh stream and tries to open. A format that fails
// moves on to the next, unless it asked for a password.
bool TMuZip_7z::Open(const QString &path, const QString &, bool readList)
{
    Close();
    const Library *lib = currentLibrary();
    const std::vector<Format> formats = formatsFor(lib, path);
    const FileNameBytes::SystemPath disk(path);
    if (formats.empty() || !FileNameBytes::factsOf(disk).regular)
        return false;
    for (const Format &format : formats) {
        auto archive = std::make_unique<Archive>();
        archive->lib = lib;
        // The object is reset to null so the Archive destructor neither closes nor releases it.
        if (lib->createObject(&format.classId, &kIInArchive, &archive->object) != kOk || !archive->object) {
            archive->object = nullptr;
            continue;
        }
        archive->setSingleThread();
        // A fresh stream and callback per format; the Refs give back the last attempt's at the end
        // of each pass.
        Ref stream(new InFileStream(lib->extraSlots));
        if (!stream->open(disk))
            return false;
        Ref callback(new OpenCallback(lib->extraSlots));
        if (archive->open(&stream->inStream(), &callback->callback()) != kOk) {
            // locked names answer like "not an archive"; the password request tells
            // that this format did recognise the file
            if (callback->passwordAsked())
                return false;
            continue;
        }
        m_pArchive = std::move(archive);
        // A failed listing frees the archive, and m_bOpened is not set.
        if (readList && !ReadList()) {
            Free();
            return false;
        }
        m_sOpenPath = path;
        m_bOpened = true;
        return true;
    }
    return false;
}

bool TMuZip_7z::Close()
{
    Free();
    m_sOpenPath.clear();
    return TMuZipBase::Close();
}

void TMuZip_7z::Free()
{
    m_pArchive.reset();
}

// The count is cached once members exist and otherwise asked again; it is clamped to the int32
// maximum.
int TMuZip_7z::getFileCount()
{
    if (!m_pArchive)
        return 0;
    if (!m_members.empty())
        return m_nCount;
    m_nCount = static_cast<int32_t>(
        std::min<uint32_t>(m_pArchive->itemCount(), std::numeric_limits<int32_t>::max()));
    return m_nCount;
}

// The path may come back empty. True only when a size came back in one of the four unsigned types;
// any other type counts as no size.
bool TMuZip_7z::getZipItem(int index, QString &path, uint64_t &size)
{
    path.clear();
    size = 0;
    if (!m_pArchive || index < 0 || index >= getFileCount())
        return false;
    const Archive &a = *m_pArchive;
    PropVariant v;
    if (a.property(static_cast<uint32_t>(index), PropPath, v) == kOk && v.vt == VtBstr)
        path = bstrText(v.bstr);
    a.lib->clear(v);
    bool haveSize = false;
    if (a.property(static_cast<uint32_t>(index), PropSize, v) == kOk) {
        haveSize = true;
        switch (v.vt) {
        case VtUi1:
            size = v.u1;
            break;
        case VtUi2:
            size = v.u2;
            break;
        case VtUi4:
            size = v.u4;
            break;
        case VtUi8:
            size = v.u8;
            break;
        default:
            haveSize = false;
        }
    }
    a.lib->clear(v);
    return haveSize;
}

// Names the sole entry of an archive that stores no path. E.g. "report.tgz" gives "report.tar",
// "report.gz" gives "report", and an empty stem gives "unnamed".
QString TMuZip_7z::unnamedEntryName() const
{
    const QString name = MuUtils::extractFileName(m_sOpenPath);
    const QString ext = MuUtils::extractFileExt(name).toLower();
    const QString stem = name.left(name.size() - ext.size());
    static const QStringList tarShorts{QStringLiteral(".tgz"), QStringLiteral(".tbz"),
                                       QStringLiteral(".tbz2"), QStringLiteral(".taz"),
                                       QStringLiteral(".tpz")};
    if (tarShorts.contains(ext))
        return stem + QStringLiteral(".tar");
    return stem.isEmpty() ? QStringLiteral("unnamed") : stem;
}

// Clear empties the listing, so the open flag is saved and put back. An archive with no items
// yields false; a full pass releases the listing's spare memory.
bool TMuZip_7z::ReadList()
{
    const bool opened = m_bOpened;
    Clear();
    m_bOpened = opened;
    if (!m_pArchive || getFileCount() <= 0 || !ReadList_First())
        return false;
    while (ReadList_Next()) {
    }
    releaseListingMemory();
    return true;
}

// Reserves room for every item before reading the first one.
bool TMuZip_7z::ReadList_First()
{
    const bool opened = m_bOpened;
    Clear();
    m_bOpened = opened;
    reserveMembers(getFileCount());
    return ReadList_Next();
}

// True while items remain, even when this one was skipped; false only past the last index.
// Folders, items without a size and unsupported names are left out, and sizes are clamped to the
// int64 maximum.
bool TMuZip_7z::ReadList_Next()
{
    if (!m_pArchive)
        return false;
    const int count = getFileCount();
    if (m_nReadIndex >= count)
        return false;
    const int index = m_nReadIndex++;
    if (m_pArchive->isFolder(static_cast<uint32_t>(index)))
        return true;
    QString stored;
    uint64_t size = 0;
    // an entry that tells no size is left out; the listing goes on
    if (!getZipItem(index, stored, size))
        return true;
    // Only when the archive holds a single item, as a single-stream compressed file does.
    if (stored.isEmpty() && m_nCount == 1)
        stored = unnamedEntryName();
    const QString name = cleanMemberName(stored);
    if (!name.isEmpty() && TMuFileBase::isSupportFile(name, true))
        addMember(name, index,
                  static_cast<int64_t>(std::min<uint64_t>(size, std::numeric_limits<int64_t>::max())));
    return true;
}

// Lists on demand; an archive already listed is not read again.
bool TMuZip_7z::ensureListed()
{
    return m_pArchive && (!m_members.empty() || ReadList());
}

QString TMuZip_7z::GetFileName(int index)
{
    if (!ensureListed() || index < 0 || index >= m_nCount)
        return QString();
    return listedName(index);
}

int TMuZip_7z::GetFileIndex(const QString &name)
{
    return ensureListed() ? lookupIndex(name) : -1;
}

int64_t TMuZip_7z::GetFileSize(const QString &name)
{
    // An empty listing gives -1 without a look-up.
    return ensureListed() && m_nCount > 0 ? lookupSize(name) : -1;
}

int64_t TMuZip_7z::GetFileSize(int index)
{
    if (GetFileName(index).isEmpty())
        return -1;
    // by the index itself: the listed name is lower-cased and may be another member's too
    const int at = positionOfIndex(index);
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].size;
}

// Refuses by extractionLimit before any file is made, writes through a limited output file,
// records where a limit stopped it, and keeps the file only when the library, the callback and
// commit all succeeded.
bool TMuZip_7z::Unzip(int index, const QString &destFile)
{
    if (!ensureListed() || index < 0 || index >= m_nCount)
        return false;
    // The member of that very index: a look-up by its lower-cased name could give the
    // size of another member whose path differs only in case.
    const int at = positionOfIndex(index);
    const QString member = at < 0 ? QString() : pathOf(m_members[static_cast<size_t>(at)]).toString();
    const int64_t declared = at < 0 ? -1 : m_members[static_cast<size_t>(at)].size;
    const int64_t limit = extractionLimit(destFile, member, declared);
    if (limit < 0)
        return false;
    TMuZipOutFile out;
    if (!out.open(destFile))
        return false;
    out.setLimit(limit);
    beginProgress(declared);
    // A file sink: the memory limit of 0 is not consulted.
    Sink sink(&out, 0, workControl());
    Ref callback(new ExtractCallback(*m_pArchive, static_cast<uint32_t>(index), sink));
    const HRESULT result = m_pArchive->extract(static_cast<uint32_t>(index), &callback->callback());
    // Records the member and limit so lastError can say why the extraction stopped.
    if (out.overLimit())
        stoppedAt(member, limit);
    // a failed extraction leaves nothing behind: out discards its file
    return result == kOk && callback->succeeded() && out.commit(callback->modified());
}

bool TMuZip_7z::Unzip(const QString &destFile, const QString &entryName)
{
    return Unzip(GetFileIndex(entryName), destFile);
}

// size is -1 on any failure. memberForMemory gives the index and its declared size; bytes are
// capped at kMaxMemberInMemory, and an empty result also counts as failure, so a zero-byte member
// returns empty with size -1.
QByteArray TMuZip_7z::Unzip(const QString &name, int64_t &size)
{
    size = -1;
    if (!currentLibrary() || !m_pArchive)
        return QByteArray();
    const int index = memberForMemory(name, size);
    if (index < 0)
        return QByteArray();
    beginProgress(size);
    Sink sink(nullptr, kMaxMemberInMemory, workControl());
    Ref callback(new ExtractCallback(*m_pArchive, static_cast<uint32_t>(index), sink));
    const HRESULT result = m_pArchive->extract(static_cast<uint32_t>(index), &callback->callback());
    QByteArray data = sink.takeBytes();
    if (result != kOk || !callback->succeeded() || data.isEmpty())
        return QByteArray();
    size = data.size();
    return data;
}
