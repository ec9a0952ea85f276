#pragma once

#include "containers/ExtractError.h"
#include "core/MuHash.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace SafeFile {
class Writer;
}
class TMuBufAnsi;
struct TMuWorkControl;

// The reader interface shared by every archive reader: the listed members and the
// lookups by path and by entry index, and the operations a reader implements. Each
// default does nothing and reports failure.
//
// Member paths use "\" between folders. Only listed members are looked up, by their
// path lower-cased. The entry index is the reader's own numbering of all entries,
// folders included. The listed paths are held as ranges of one text, with one record
// of a few numbers per member: an archive of a hundred thousand members costs a few
// megabytes, not a string object and three map entries per member.
class TMuZipBase {
public:
    // The largest member read into memory; bigger members give no data.
    static constexpr int64_t kMaxMemberInMemory = int64_t{256} * 1024 * 1024;
    // The largest member extracted to disk: the most the view can open.
    static constexpr int64_t kMaxMemberOnDisk = int64_t{2} * 1024 * 1024 * 1024;
    // Room an extraction leaves free in the temporary folder's file system.
    static constexpr int64_t kFreeSpaceMargin = int64_t{64} * 1024 * 1024;

    TMuZipBase();
    virtual ~TMuZipBase();
    TMuZipBase(const TMuZipBase &) = delete;
    TMuZipBase &operator=(const TMuZipBase &) = delete;

    // Opens an archive file; lists it when readList is set.
    virtual bool Open(const QString &path, const QString &password, bool readList);
    // Starts a new archive for writing.
    virtual bool Create(const QString &path, const QString &password);
    virtual bool ReadList();
    virtual bool ReadList_First();
    virtual bool ReadList_Next();
    // The member path (lower-cased) listed for an entry index; "" when none.
    virtual QString GetFileName(int index);
    // The entry index of a member; -1 when it is not listed.
    virtual int GetFileIndex(const QString &name);
    // The uncompressed size of a member; -1 when it is not listed.
    virtual int64_t GetFileSize(const QString &name);
    virtual int64_t GetFileSize(int index);
    // Adds a file to the archive being written.
    virtual bool Zip(const QString &entryName, const QString &sourceFile);
    // Extracts a member into destFile, which must lie inside the program's temporary
    // folder. False, with no file left behind, when anything fails.
    virtual bool Unzip(const QString &destFile, const QString &entryName);
    // The bytes of a member (a NUL follows them); a null array on failure, for an
    // empty member and for a member over kMaxMemberInMemory. size receives the
    // member's size (-1 when it is not listed).
    virtual QByteArray Unzip(const QString &name, int64_t &size);
    // Opens an archive held in memory; the bytes must outlive the reader's use of them.
    virtual bool MemOpen(const char *data, int64_t size, const QString &password);
    // Extracts entry index into size bytes at buffer.
    virtual bool MemUnzip(int index, char *buffer, int64_t size);
    // Extracts entry index into out.
    virtual bool MemUnzip(TMuBufAnsi &out, int index);
    // Compresses size bytes at data into a new in-memory archive held in out.
    virtual bool MemZip(TMuBufAnsi &out, const char *data, int64_t size, const QString &password);

    // Releases the archive and empties the list and maps.
    virtual bool Close();
    // Empties the list and maps: count and read index 0, not opened.
    void Clear();

    // The listed paths in archive order, made on first use from the listing.
    QStringList *getFileList();
    // How many members are listed, and the path of the i-th in archive order ("" outside
    // 0..count-1): the listing read without a list of strings.
    int listedCount() const { return static_cast<int>(m_members.size()); }
    QString listedPath(int i) const;
    // The listing as dictionaries, made on request: index map (decimal entry index ->
    // path lower-cased), name map (path lower-cased -> decimal entry index; of two
    // members with the same path the later one), size map (path lower-cased -> decimal
    // uncompressed size).
    TMuHash *getFileIndexList();
    TMuHash *getFileNameList();
    TMuHash *getFileSizeList();
    bool isOpened() const { return m_bOpened; }
    int getReadListIndex() const { return m_nReadIndex; }
    void setOpenLike(bool flag) { m_bOpenLike = flag; }
    QString getOpenPath() const { return m_sOpenPath; }
    // The most bytes the next extractions to disk may write (what the document
    // tree has left of its budget); negative: no bound beyond the others.
    void setExtractAllowance(int64_t bytes) { m_nAllowance = bytes; }
    // Why the last extraction to disk was refused or stopped; "" when it was not
    // (a stop asked for through the work control is no error).
    QString lastError() const { return m_lastError.text(); }
    const TExtractError &lastErrorInfo() const { return m_lastError; }
    // The work control extractions report to and stop on (null: none). Every
    // extraction, to disk or into memory, begins a step of the member's size, keeps
    // Done at the bytes so far and gives up between blocks once Cancelled() is set.
    void setWorkControl(TMuWorkControl *control) { m_pControl = control; }
    TMuWorkControl *workControl() const { return m_pControl; }
    // Whether the work control asks to stop.
    bool cancelled() const;

    // A stored member name as a listed path: "/" and "\" both read as separators,
    // a drive prefix, leading separators, empty and "." components dropped,
    // everything up to the last ".." component dropped, joined with "\". Never cut:
    // a member is reached by its whole name, however long. "" when nothing is left.
    static QString cleanMemberName(const QString &stored);

    // Puts n bytes into out as they are, NULs included (the buffer's own setters stop
    // copying at a NUL); out's length becomes n.
    static bool setBytes(TMuBufAnsi &out, const char *data, int64_t n);

    // Whether path names a file inside the program's temporary folder (no ".."
    // or "." component on the way).
    static bool isTempDestination(const QString &path);

protected:
    // The most bytes an extraction of member (declared bytes large, negative when
    // unknown) to destFile may write: its declared size, else the least of the
    // other bounds. -1, with lastError set, when the member is refused before
    // anything is written: larger than kMaxMemberOnDisk, than the free space of the
    // temporary folder less kFreeSpaceMargin, or than the allowance.
    int64_t extractionLimit(const QString &destFile, const QString &member, int64_t declared);
    // Starts the progress of a member declared bytes large (negative: unknown).
    void beginProgress(int64_t declared);
    // Notes done bytes of the current member; false when the work is to stop.
    bool progressed(int64_t done);
    // Notes that an extraction stopped at limit bytes.
    void stoppedAt(const QString &member, int64_t limit);
    // Notes that member's data did not read back as its archive records it.
    void damaged(const QString &member);

    // The entry index of member name when its bytes may be read into memory, with size
    // set to its size; -1 for a member that is not listed (size left alone), empty or
    // over kMaxMemberInMemory.
    int memberForMemory(const QString &name, int64_t &size);
    // Makes room for the members an archive says it holds (bounded by the caller by
    // what its size can hold), so that the listing grows nothing step by step.
    void reserveMembers(int64_t count);
    // Lists one member under its entry index; entry indices come in rising order.
    void addMember(const QString &path, int index, int64_t size);
    // After a large listing, hands the memory its passing strings left in the
    // allocator's pools back to the system: megabytes, in the pool of whichever thread
    // listed it. A small listing leaves nothing worth the walk through the pools.
    void releaseListingMemory() const;
    // The position in the listing of the member a name reads as ("/" read as "\"):
    // the member of that very path; only when none has it, the one whose path matches
    // lower-cased; then, with open-like set, the file-name fallback (an exact file
    // name before a lower-cased one). Of equal paths the later member. -1 when none.
    // The first few searches of each kind walk the listing (opening one member asks for
    // one name a few times, which is remembered); when other names keep being asked, the
    // positions are sorted, or the file names indexed, for that kind of search alone.
    int lookup(const QString &name);
    int lookupIndex(const QString &name);
    int64_t lookupSize(const QString &name);
    // The listed path (lower-cased) for an entry index; "" when it was not listed.
    QString listedName(int index);
    // The position in the listing of the member listed under an entry index; -1 when none.
    int positionOfIndex(int index) const;

    // One listed member: its path and that path lower-cased as ranges of m_paths (the
    // same range when lower-casing changes nothing), its entry index and size.
    struct Member {
        uint32_t path = 0;
        uint32_t pathLength = 0;
        uint32_t key = 0;
        uint32_t keyLength = 0;
        int32_t index = 0;
        int64_t size = 0;
    };
    QStringView pathOf(const Member &member) const;
    QStringView keyOf(const Member &member) const;
    // The kinds of search a lookup makes, in the order it makes them.
    enum Search { ByPath, ByKey, ByExactFileName, ByFileName, SearchKinds };
    // Walks of each kind since the listing changed before the next sorts or indexes.
    static constexpr int kWalksBeforeIndex = 3;
    // The member of that very path (byKey: that lower-cased path); of equal texts the later.
    int findText(QStringView wanted, bool byKey);
    // The file-name fallback: of the members whose file name (byKey: lower-cased) is
    // wanted, the first in path (key) order, of equal texts the later; -1 when none.
    int findFileName(const QString &wanted, bool byKey);
    // Whether a search of that kind is to use an index rather than walk the listing.
    bool indexes(Search kind);
    // Forgets the last lookup, the sorted positions and the file-name indexes.
    void forgetSearches();

    // Every listed path, and each lower-cased path that differs, one after another.
    QString m_paths;
    std::vector<Member> m_members;
    // Positions in m_members in key order and in path order (of equal texts, in
    // archive order), each sorted when its search repeats.
    std::vector<uint32_t> m_byKey;
    std::vector<uint32_t> m_byPath;
    // The list of strings and the dictionaries, made only when asked for.
    std::unique_ptr<QStringList> m_fileList;
    std::unique_ptr<TMuHash> m_indexMap;
    std::unique_ptr<TMuHash> m_nameMap;
    std::unique_ptr<TMuHash> m_sizeMap;
    // Lower-cased file name -> position in m_members of the first member in key order
    // with that file name, and the same for the file name as listed in path order; each
    // made when its search repeats.
    QHash<QString, int> m_byFileName;
    QHash<QString, int> m_byExactFileName;
    bool m_fileNamesIndexed[2] = {false, false};
    int m_walks[SearchKinds] = {};
    // The last name looked up (with the open-like flag it was looked up under) and its answer.
    QString m_lastName;
    int m_lastFound = -1;
    bool m_lastOpenLike = false;
    bool m_lastValid = false;
    QString m_sOpenPath;
    TExtractError m_lastError;
    int64_t m_nAllowance = -1;
    TMuWorkControl *m_pControl = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nReadIndex = 0;
    bool m_bOpened = false;
    bool m_bOpenLike = false;
};

// An extracted member on its way to its destination. The bytes go to a new
// file (mode 0600) beside the destination, which replaces the destination only
// on commit; an uncommitted file is removed when the object ends.
class TMuZipOutFile {
public:
    TMuZipOutFile();
    ~TMuZipOutFile();
    TMuZipOutFile(const TMuZipOutFile &) = delete;
    TMuZipOutFile &operator=(const TMuZipOutFile &) = delete;

    // Prepares to write destFile: false when it lies outside the temporary folder
    // or its folder cannot be made or written.
    bool open(const QString &destFile);
    bool isOpen() const { return m_file != nullptr; }
    // Appends bytes; false, and nothing more accepted, once they would pass the limit.
    bool write(const char *data, int64_t n);
    int64_t written() const;
    // The most bytes the file may hold (negative: no limit).
    void setLimit(int64_t bytes) { m_nLimit = bytes; }
    // Whether a write was refused for passing the limit.
    bool overLimit() const { return m_bOverLimit; }
    // Gives the file its modification time (when valid) and puts it in place.
    bool commit(const QDateTime &modified);
    // Drops what was written.
    void discard();

private:
    std::unique_ptr<SafeFile::Writer> m_file;
    int64_t m_nLimit = -1;
    bool m_bOverLimit = false;
};
