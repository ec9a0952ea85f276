/*
 * Keeps the listing and lookup state that zip readers share, and the limits and progress of their
 * extractions. Its own archive operations only report failure or nothing. Listed members enter
 * through addMember into m_members, each pointing at its path and lower-cased key inside the
 * single text m_paths. Every add, like Clear, drops the derived lists, the sorted orders and the
 * last-lookup cache, which lookup and the get...List methods rebuild on demand. extractionLimit
 * sets the byte cap for one extraction or records an error that TExtractError turns into text.
 * TMuZipOutFile writes extracted bytes to a new file under the temporary folder and refuses writes
 * past its limit.
 */
#include "containers/MuZipBase.h"

#include "core/MuWorkControl.h"
#include "core/Mubufansi.h"
#include "core/Muutil.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStorageInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Exactly two characters, a letter then a colon, as in "c:".
bool isDrivePrefix(const QString &component)
{
    return component.size() == 2 && component[1] == u':' && component[0].isLetter();
}

} // namespace

TMuZipBase::TMuZipBase() = default;

TMuZipBase::~TMuZipBase()
{
    Clear();
}

// The base knows no archive format. This and the operations below answer false, -1 or empty.
bool TMuZipBase::Open(const QString &, const QString &, bool)
{
    return false;
}

bool TMuZipBase::Create(const QString &, const QString &)
{
    return false;
}

bool TMuZipBase::ReadList()
{
    return false;
}

bool TMuZipBase::ReadList_First()
{
    return false;
}

bool TMuZipBase::ReadList_Next()
{
    return false;
}

QString TMuZipBase::GetFileName(int)
{
    return QString();
}

// Answers the member's index only when its size is above zero and at most kMaxMemberInMemory, so
// an empty member also gives -1. size is filled even when the member is refused for its size.
int TMuZipBase::memberForMemory(const QString &name, int64_t &size)
{
    const int index = GetFileIndex(name);
    if (index < 0)
        return -1;
    size = GetFileSize(name);
    return size > 0 && size <= kMaxMemberInMemory ? index : -1;
}

int TMuZipBase::GetFileIndex(const QString &)
{
    return -1;
}

int64_t TMuZipBase::GetFileSize(const QString &)
{
    return -1;
}

int64_t TMuZipBase::GetFileSize(int)
{
    return -1;
}

bool TMuZipBase::Zip(const QString &, const QString &)
{
    return false;
}

bool TMuZipBase::Unzip(const QString &, const QString &)
{
    return false;
}

QByteArray TMuZipBase::Unzip(const QString &, int64_t &)
{
    return QByteArray();
}

bool TMuZipBase::MemOpen(const char *, int64_t, const QString &)
{
    return false;
}

bool TMuZipBase::MemUnzip(int, char *, int64_t)
{
    return false;
}

bool TMuZipBase::MemUnzip(TMuBufAnsi &, int)
{
    return false;
}

bool TMuZipBase::MemZip(TMuBufAnsi &, const char *, int64_t, const QString &)
{
    return false;
}

bool TMuZipBase::Close()
{
    Clear();
    return true;
}

void TMuZipBase::Clear()
{
    // Swapped out, not cleared: the next archive's listing reserves its own room.
    QString().swap(m_paths);
    std::vector<Member>().swap(m_members);
    m_fileList.reset();
    m_indexMap.reset();
    m_nameMap.reset();
    m_sizeMap.reset();
    forgetSearches();
    m_nCount = 0;
    m_nReadIndex = 0;
    m_bOpened = false;
}

// Example: "c:/a/../b/./c.txt" drops the leading "c:", keeps "a", then ".." empties everything
// kept so far, "b" is kept, "." is skipped and "c.txt" is kept, giving "b\c.txt". NUL characters
// are removed first, and both "/" and "\" split the path.
QString TMuZipBase::cleanMemberName(const QString &stored)
{
    QString text = stored;
    text.remove(QChar(u'\0'));
    QStringList parts;
    QString part;
    bool first = true;
    auto take = [&]() {
        if (first && isDrivePrefix(part)) {
            // "c:" at the very start names a drive, not a folder
        } else if (part == u"..") {
            parts.clear();
        } else if (!part.isEmpty() && part != u".") {
            parts.append(part);
        }
        first = false;
        part.clear();
    };
    for (QChar c : text) {
        if (isSeparator(c))
            take();
        else
            part += c;
    }
    take();
    return parts.join(u'\\');
}

bool TMuZipBase::setBytes(TMuBufAnsi &out, const char *data, int64_t n)
{
    out.clear();
    // Refuses a negative count, one beyond int32's range, or a missing source with bytes to copy.
    // out has already been cleared, so a refusal leaves it empty.
    if (n < 0 || n > std::numeric_limits<int32_t>::max() || (n > 0 && !data))
        return false;
    const int units = static_cast<int>(n);
    if (!out.set(units) || !out.append(data, 0, units))
        return false;
    if (units > 0)
        std::memcpy(out.get(), data, static_cast<size_t>(units));
    return true;
}

// The path must lie strictly below the temporary folder. Every segment after the folder must be
// non-empty and neither "." nor "..". For example "<temp>/a//b", "<temp>/x/../y" and "<temp>/a/"
// are all refused.
bool TMuZipBase::isTempDestination(const QString &path)
{
    const QString folder = TempFolder::path();
    if (folder.isEmpty() || !path.startsWith(folder + u'/') || path.contains(QChar(u'\0')))
        return false;
    const QStringList segments = path.mid(folder.size() + 1).split(u'/');
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

namespace {

QString sizeText(int64_t bytes)
{
    // C locale with one decimal, so the figure does not follow the user's locale.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

// Returns the most bytes one extraction may write, or -1 with m_lastError set. A declared size
// (zero or more) must fit under kMaxMemberOnDisk, the allowance and the free room, or it is
// refused. An unknown size (negative) is instead capped by each. Example: declared -1, allowance
// 50 MB, room 30 MB gives a limit of 30 MB. Declared 40 MB with the same figures gives
// ExtractNoRoom.
int64_t TMuZipBase::extractionLimit(const QString &destFile, const QString &member, int64_t declared)
{
    m_lastError = {};
    const QString name = member.isEmpty() ? MuUtils::extractFileName(destFile) : member;
    if (declared > kMaxMemberOnDisk) {
        m_lastError = {QStringLiteral("ExtractTooLarge"),
                       {name, sizeText(declared), sizeText(kMaxMemberOnDisk)}};
        return -1;
    }
    int64_t limit = declared >= 0 ? declared : kMaxMemberOnDisk;
    // A negative m_nAllowance sets no allowance.
    if (m_nAllowance >= 0 && limit > m_nAllowance) {
        if (declared >= 0) {
            m_lastError = {QStringLiteral("ExtractOverLimit"),
                           {name, sizeText(declared), sizeText(m_nAllowance)}};
            return -1;
        }
        limit = m_nAllowance;
    }
    const QStorageInfo storage(QFileInfo(destFile).path());
    // When the destination's storage cannot be read, the free-room check is skipped.
    if (storage.isValid()) {
        // Room keeps kFreeSpaceMargin free and never drops below zero. The error text shows the
        // raw bytesAvailable.
        const int64_t room = std::max<int64_t>(0, storage.bytesAvailable() - kFreeSpaceMargin);
        if (limit > room) {
            if (declared >= 0) {
                m_lastError = {QStringLiteral("ExtractNoRoom"),
                               {name, sizeText(declared), sizeText(storage.bytesAvailable())}};
                return -1;
            }
            limit = room;
        }
    }
    return limit;
}

bool TMuZipBase::cancelled() const
{
    // Without a work control nothing can be cancelled.
    return m_pControl && m_pControl->Cancelled();
}

void TMuZipBase::beginProgress(int64_t declared)
{
    // An unknown (negative) size starts the step at zero.
    if (m_pControl)
        m_pControl->BeginStep(std::max<int64_t>(0, declared));
}

// Publishes the bytes done so far. A false answer tells the extraction loop to stop because the
// work was cancelled. Without a control it always continues.
bool TMuZipBase::progressed(int64_t done)
{
    if (!m_pControl)
        return true;
    m_pControl->Done.store(done, std::memory_order_relaxed);
    return !m_pControl->Cancelled();
}

void TMuZipBase::stoppedAt(const QString &member, int64_t limit)
{
    m_lastError = {QStringLiteral("ExtractStopped"), {member, sizeText(limit)}};
}

void TMuZipBase::damaged(const QString &member)
{
    m_lastError = {QStringLiteral("ExtractDamaged"), {member}};
}

void TMuZipBase::reserveMembers(int64_t count)
{
    if (count <= 0)
        return;
    // The count is capped to int32's range. The path text gets 24 characters per member but no
    // more than 2^28. For example, 100,000 members reserve 2.4 million characters.
    const auto n = static_cast<size_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
    m_members.reserve(n);
    // Most member paths are short; a longer listing grows the text a few times more.
    m_paths.reserve(static_cast<qsizetype>(std::min<size_t>(n * 24, size_t(1) << 28)));
}

// Appends the path to m_paths, and the lower-cased key only when it differs. Otherwise the key
// shares the path's span. Example: "A\b.txt" is stored at offset 0 with length 7, and its key
// "a\b.txt" at offset 7. Because positions change, every derived list, index and cached lookup is
// dropped.
void TMuZipBase::addMember(const QString &path, int index, int64_t size)
{
    // The offset the next append will start at.
    const auto at = [this] { return static_cast<uint32_t>(m_paths.size()); };
    // Beyond what one text can address the listing stops growing.
    if (m_paths.size() > std::numeric_limits<int32_t>::max() / 2 - 2 * path.size())
        return;
    Member member;
    member.path = at();
    member.pathLength = static_cast<uint32_t>(path.size());
    m_paths.append(path);
    const QString key = path.toLower();
    if (key == path) {
        member.key = member.path;
        member.keyLength = member.pathLength;
    } else {
        member.key = at();
        member.keyLength = static_cast<uint32_t>(key.size());
        m_paths.append(key);
    }
    member.index = index;
    member.size = size;
    m_members.push_back(member);
    m_fileList.reset();
    m_indexMap.reset();
    m_nameMap.reset();
    m_sizeMap.reset();
    forgetSearches();
}

void TMuZipBase::forgetSearches()
{
    // Returns at once when nothing is held, which keeps this cheap for each member added while a
    // listing is read.
    if (!m_lastValid && m_byKey.empty() && m_byPath.empty() && !m_fileNamesIndexed[0] && !m_fileNamesIndexed[1] &&
        std::all_of(std::begin(m_walks), std::end(m_walks), [](int n) { return n == 0; }))
        return;
    // Swapping with empty containers frees their memory. Resetting the walk counts means an index
    // is rebuilt only after enough lookups again.
    std::vector<uint32_t>().swap(m_byKey);
    std::vector<uint32_t>().swap(m_byPath);
    QHash<QString, int>().swap(m_byFileName);
    QHash<QString, int>().swap(m_byExactFileName);
    m_fileNamesIndexed[0] = m_fileNamesIndexed[1] = false;
    std::fill(std::begin(m_walks), std::end(m_walks), 0);
    m_lastValid = false;
    m_lastName.clear();
}

// After a listing of 4096 members or more, asks glibc to return freed heap memory to the system.
void TMuZipBase::releaseListingMemory() const
{
    // Under AddressSanitizer glibc's heap is not the one in use (and never set up).
#if !defined(__SANITIZE_ADDRESS__)
    constexpr size_t kLargeListing = 4096;
    if (m_members.size() >= kLargeListing)
        malloc_trim(0);
#endif
}

QStringView TMuZipBase::pathOf(const Member &member) const
{
    // A view into m_paths, valid only until addMember or Clear changes that text.
    return QStringView(m_paths).mid(member.path, member.pathLength);
}

QStringView TMuZipBase::keyOf(const Member &member) const
{
    return QStringView(m_paths).mid(member.key, member.keyLength);
}

// i is a position in the listing, not a member's archive index. Out of range gives "".
QString TMuZipBase::listedPath(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_members.size())
        return QString();
    return pathOf(m_members[static_cast<size_t>(i)]).toString();
}

QStringList *TMuZipBase::getFileList()
{
    // Built once from the listing, and rebuilt only after addMember or Clear drops it.
    if (!m_fileList) {
        m_fileList = std::make_unique<QStringList>();
        m_fileList->reserve(static_cast<qsizetype>(m_members.size()));
        for (const Member &member : m_members)
            m_fileList->append(pathOf(member).toString());
    }
    return m_fileList.get();
}

// Counts lookups of one kind. Until more than kWalksBeforeIndex have been made, the callers scan
// the listing instead of building an index for a few lookups.
bool TMuZipBase::indexes(Search kind)
{
    return ++m_walks[kind] > kWalksBeforeIndex;
}

// Finds the member whose path (or key, when byKey) equals wanted. Of equal texts, both the
// backward scan and the sorted index give the last one listed, so results do not change once the
// index exists.
int TMuZipBase::findText(QStringView wanted, bool byKey)
{
    const auto textOf = [this, byKey](uint32_t at) {
        return byKey ? keyOf(m_members[at]) : pathOf(m_members[at]);
    };
    std::vector<uint32_t> &order = byKey ? m_byKey : m_byPath;
    if (order.size() != m_members.size() && !indexes(byKey ? ByKey : ByPath)) {
        for (size_t i = m_members.size(); i-- > 0;) {
            if (textOf(static_cast<uint32_t>(i)) == wanted)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The sorted order is built when its size no longer matches the listing, which is true right
    // after forgetSearches emptied it.
    if (order.size() != m_members.size()) {
        order.resize(m_members.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        // stable: of two members with the same text, the later one is found last
        std::stable_sort(order.begin(), order.end(),
                         [&textOf](uint32_t a, uint32_t b) { return textOf(a) < textOf(b); });
    }
    const auto end = std::upper_bound(order.begin(), order.end(), wanted,
                                      [&textOf](QStringView a, uint32_t b) { return a < textOf(b); });
    // Example: sorted texts a, b(5), b(9), c with wanted b. upper_bound stops at c, and the
    // element before it is b(9), so 9 is returned, as the backward scan would.
    if (end != order.begin() && textOf(*(end - 1)) == wanted)
        return static_cast<int>(*(end - 1));
    return -1;
}

namespace {

// The file-name part of a member path: what follows its last "/" or "\".
QStringView memberFileName(QStringView path)
{
    // Example: "d\e/f.txt" gives "f.txt". A path with no separator is returned whole.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (path[i] == u'/' || path[i] == u'\\')
            return path.sliced(i + 1);
    }
    return path;
}

} // namespace

// Of the members whose file name equals wanted, returns the one with the smallest full text, and
// of equal texts the later one. Example: "b\x.txt" at 2 and "a\x.txt" at 5 give 5. The scan and
// the hash built once per kind give the same member.
int TMuZipBase::findFileName(const QString &wanted, bool byKey)
{
    const auto textOf = [this, byKey](size_t at) { return byKey ? keyOf(m_members[at]) : pathOf(m_members[at]); };
    // Of two members with that file name the one first in order, of equal texts the later.
    const auto better = [&textOf](size_t candidate, int best) {
        return best < 0 || textOf(candidate) <= textOf(static_cast<size_t>(best));
    };
    QHash<QString, int> &index = byKey ? m_byFileName : m_byExactFileName;
    bool &indexed = m_fileNamesIndexed[byKey ? 1 : 0];
    if (!indexed && !indexes(byKey ? ByFileName : ByExactFileName)) {
        int best = -1;
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (memberFileName(textOf(i)) == wanted && better(i, best))
                best = static_cast<int>(i);
        }
        return best;
    }
    if (!indexed) {
        for (size_t i = 0; i < m_members.size(); ++i) {
            const QString file = memberFileName(textOf(i)).toString();
            auto at = index.find(file);
            // A new entry starts at -1, which better() always replaces.
            if (at == index.end())
                at = index.insert(file, -1);
            int &best = at.value();
            if (better(i, best))
                best = static_cast<int>(i);
        }
        indexed = true;
    }
    return index.value(wanted, -1);
}

// Maps each member's archive index, as text, to its key. Built on demand and dropped by addMember
// and Clear, as are the name and size maps below.
TMuHash *TMuZipBase::getFileIndexList()
{
    if (!m_indexMap) {
        m_indexMap = std::make_unique<TMuHash>();
        std::vector<TMuHash::Pair> pairs;
        pairs.reserve(m_members.size());
        for (const Member &member : m_members)
            pairs.emplace_back(QString::number(member.index), keyOf(member).toString());
        m_indexMap->addAll(std::move(pairs));
    }
    return m_indexMap.get();
}

// Key to archive index, as text.
TMuHash *TMuZipBase::getFileNameList()
{
    if (!m_nameMap) {
        m_nameMap = std::make_unique<TMuHash>();
        std::vector<TMuHash::Pair> pairs;
        pairs.reserve(m_members.size());
        for (const Member &member : m_members)
            pairs.emplace_back(keyOf(member).toString(), QString::number(member.index));
        m_nameMap->addAll(std::move(pairs));
    }
    return m_nameMap.get();
}

// Key to declared size, as text.
TMuHash *TMuZipBase::getFileSizeList()
{
    if (!m_sizeMap) {
        m_sizeMap = std::make_unique<TMuHash>();
        std::vector<TMuHash::Pair> pairs;
        pairs.reserve(m_members.size());
        for (const Member &member : m_members)
            pairs.emplace_back(keyOf(member).toString(), QString::number(member.size));
        m_sizeMap->addAll(std::move(pairs));
    }
    return m_sizeMap.get();
}

// Tries, in order: the exact path with "/" turned into "\", then the lower-cased key, then (only
// when m_bOpenLike) the member's file name exactly and then lower-cased. The name, the mode and
// the answer (a miss included) are cached, so asking again for the same name in the same mode does
// no search.
int TMuZipBase::lookup(const QString &name)
{
    if (name.isEmpty() || m_members.empty())
        return -1;
    if (m_lastValid && m_lastOpenLike == m_bOpenLike && m_lastName == name)
        return m_lastFound;
    QString path = name;
    path.replace(u'/', u'\\');
    // Members whose paths differ only in case are each reached by their own path; the
    // lower-cased match serves names written otherwise (old addresses, a book's links).
    int found = findText(path, false);
    if (found < 0)
        found = findText(path.toLower(), true);
    if (found < 0 && m_bOpenLike) {
        const QString file = MuUtils::extractMemberName(name);
        found = findFileName(file, false);
        if (found < 0)
            found = findFileName(file.toLower(), true);
    }
    m_lastName = name;
    m_lastOpenLike = m_bOpenLike;
    m_lastFound = found;
    m_lastValid = true;
    return found;
}

int TMuZipBase::lookupIndex(const QString &name)
{
    const int at = lookup(name);
    // Translates the found position into the member's archive index.
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].index;
}

int64_t TMuZipBase::lookupSize(const QString &name)
{
    const int at = lookup(name);
    // Translates the found position into the member's recorded size.
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].size;
}

QString TMuZipBase::listedName(int index)
{
    // Looks up by archive index, not by position, and answers the lower-cased key.
    const int at = positionOfIndex(index);
    return at < 0 ? QString() : keyOf(m_members[static_cast<size_t>(at)]).toString();
}

int TMuZipBase::positionOfIndex(int index) const
{
    if (index < 0)
        return -1;
    // The binary search needs m_members in ascending archive index. Example: indexes 0, 2, 5 and a
    // search for 2 give position 1. A search for 3 lands on 5 and gives -1.
    const auto found = std::lower_bound(m_members.begin(), m_members.end(), index,
                                        [](const Member &m, int i) { return m.index < i; });
    return found != m_members.end() && found->index == index ? static_cast<int>(found - m_members.begin()) : -1;
}

// --- TMuZipOutFile ------------------------------------------------------------------------

TMuZipOutFile::TMuZipOutFile() = default;

TMuZipOutFile::~TMuZipOutFile()
{
    // A file still open and not committed is dropped here.
    discard();
}

bool TMuZipOutFile::open(const QString &destFile)
{
    // Any earlier file is dropped first. Destinations outside the temporary folder are refused
    // before any folder is made.
    discard();
    if (!TMuZipBase::isTempDestination(destFile))
        return false;
    if (!QDir().mkpath(QFileInfo(destFile).path()))
        return false;
    // A new file beside the destination (O_EXCL|O_NOFOLLOW: nothing standing at
    // its name is written through), renamed over the destination, a symbolic link
    // there included, without following it.
    auto file = std::make_unique<SafeFile::Writer>(
        destFile, SafeFile::Options{.permissions = SafeFile::kOwnerOnly, .sync = false, .followLink = false});
    if (!file->open())
        return false;
    m_file = std::move(file);
    return true;
}

bool TMuZipOutFile::write(const char *data, int64_t n)
{
    // Once a write has passed the limit, every later write fails until discard or open.
    if (!m_file || n < 0 || m_bOverLimit)
        return false;
    // Comparing n with the room left avoids adding n to the written count. Example: limit 100,
    // written 90 and n 20 exceed the limit. A negative m_nLimit means no limit.
    if (m_nLimit >= 0 && n > m_nLimit - m_file->written()) {
        m_bOverLimit = true;
        return false;
    }
    // Zero bytes succeed without touching the file.
    return n == 0 || m_file->write(QByteArrayView(data, n));
}

int64_t TMuZipOutFile::written() const
{
    return m_file ? m_file->written() : 0;
}

bool TMuZipOutFile::commit(const QDateTime &modified)
{
    // On failure the writer is kept, so discard or the destructor drops it.
    if (!m_file || !m_file->commit(modified))
        return false;
    m_file.reset();
    return true;
}

void TMuZipOutFile::discard()
{
    m_file.reset();
    // Clears the over-limit mark so the next open starts fresh.
    m_bOverLimit = false;
}
