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

constexpr int kMaxMemberNameLength = 259;

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool isDrivePrefix(const QString &component)
{
    return component.size() == 2 && component[1] == u':' && component[0].isLetter();
}

// Cuts text to n UTF-16 units without splitting a surrogate pair.
QString cutUnits(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

TMuZipBase::TMuZipBase() = default;

TMuZipBase::~TMuZipBase()
{
    Clear();
}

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
    std::vector<uint32_t>().swap(m_byKey);
    std::vector<uint32_t>().swap(m_byPath);
    m_fileList.reset();
    m_indexMap.reset();
    m_nameMap.reset();
    m_sizeMap.reset();
    m_byFileName.clear();
    m_byExactFileName.clear();
    m_nCount = 0;
    m_nReadIndex = 0;
    m_bOpened = false;
}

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
    return cutUnits(parts.join(u'\\'), kMaxMemberNameLength);
}

bool TMuZipBase::setBytes(TMuBufAnsi &out, const char *data, int64_t n)
{
    out.clear();
    if (n < 0 || n > std::numeric_limits<int32_t>::max() || (n > 0 && !data))
        return false;
    const int units = static_cast<int>(n);
    if (!out.set(units) || !out.append(data, 0, units))
        return false;
    if (units > 0)
        std::memcpy(out.get(), data, static_cast<size_t>(units));
    return true;
}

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
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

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
    if (m_nAllowance >= 0 && limit > m_nAllowance) {
        if (declared >= 0) {
            m_lastError = {QStringLiteral("ExtractOverLimit"),
                           {name, sizeText(declared), sizeText(m_nAllowance)}};
            return -1;
        }
        limit = m_nAllowance;
    }
    const QStorageInfo storage(QFileInfo(destFile).path());
    if (storage.isValid()) {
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
    return m_pControl && m_pControl->Cancelled();
}

void TMuZipBase::beginProgress(int64_t declared)
{
    if (m_pControl)
        m_pControl->BeginStep(std::max<int64_t>(0, declared));
}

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
    const auto n = static_cast<size_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
    m_members.reserve(n);
    // Most member paths are short; a longer listing grows the text a few times more.
    m_paths.reserve(static_cast<qsizetype>(std::min<size_t>(n * 24, size_t(1) << 28)));
}

void TMuZipBase::addMember(const QString &path, int index, int64_t size)
{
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
    m_byFileName.clear();
    m_byExactFileName.clear();
}

void TMuZipBase::releaseListingMemory() const
{
    constexpr size_t kLargeListing = 4096;
    if (m_members.size() >= kLargeListing)
        malloc_trim(0);
}

QStringView TMuZipBase::pathOf(const Member &member) const
{
    return QStringView(m_paths).mid(member.path, member.pathLength);
}

QStringView TMuZipBase::keyOf(const Member &member) const
{
    return QStringView(m_paths).mid(member.key, member.keyLength);
}

QString TMuZipBase::listedPath(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_members.size())
        return QString();
    return pathOf(m_members[static_cast<size_t>(i)]).toString();
}

QStringList *TMuZipBase::getFileList()
{
    if (!m_fileList) {
        m_fileList = std::make_unique<QStringList>();
        m_fileList->reserve(static_cast<qsizetype>(m_members.size()));
        for (const Member &member : m_members)
            m_fileList->append(pathOf(member).toString());
    }
    return m_fileList.get();
}

void TMuZipBase::sortKeys()
{
    if (m_byKey.size() == m_members.size() && m_byPath.size() == m_members.size())
        return;
    m_byKey.resize(m_members.size());
    for (size_t i = 0; i < m_byKey.size(); ++i)
        m_byKey[i] = static_cast<uint32_t>(i);
    m_byPath = m_byKey;
    // stable: of two members with the same text, the later one is found last
    std::stable_sort(m_byKey.begin(), m_byKey.end(), [this](uint32_t a, uint32_t b) {
        return keyOf(m_members[a]) < keyOf(m_members[b]);
    });
    std::stable_sort(m_byPath.begin(), m_byPath.end(), [this](uint32_t a, uint32_t b) {
        return pathOf(m_members[a]) < pathOf(m_members[b]);
    });
}

int TMuZipBase::findSorted(const std::vector<uint32_t> &order, QStringView wanted, bool byKey) const
{
    const auto textOf = [this, byKey](uint32_t at) {
        return byKey ? keyOf(m_members[at]) : pathOf(m_members[at]);
    };
    const auto end = std::upper_bound(order.begin(), order.end(), wanted,
                                      [&textOf](QStringView a, uint32_t b) { return a < textOf(b); });
    if (end != order.begin() && textOf(*(end - 1)) == wanted)
        return static_cast<int>(*(end - 1));
    return -1;
}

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

int TMuZipBase::lookup(const QString &name)
{
    if (name.isEmpty() || m_members.empty())
        return -1;
    sortKeys();
    QString path = name;
    path.replace(u'/', u'\\');
    // Members whose paths differ only in case are each reached by their own path; the
    // lower-cased match serves names written otherwise (old addresses, a book's links).
    if (const int exact = findSorted(m_byPath, path, false); exact >= 0)
        return exact;
    if (const int folded = findSorted(m_byKey, path.toLower(), true); folded >= 0)
        return folded;
    return m_bOpenLike ? lookupFileName(name) : -1;
}

int TMuZipBase::lookupFileName(const QString &name)
{
    // The first member in each order with that file name (of equal texts the later).
    if (m_byFileName.isEmpty()) {
        const auto fill = [this](QHash<QString, int> &map, const std::vector<uint32_t> &order, bool byKey) {
            const auto textOf = [this, byKey](uint32_t at) {
                return byKey ? keyOf(m_members[at]) : pathOf(m_members[at]);
            };
            for (size_t i = order.size(); i-- > 0;) {
                const uint32_t at = order[i];
                if (i + 1 < order.size() && textOf(order[i + 1]) == textOf(at))
                    continue;
                const QString file = MuUtils::extractMemberName(textOf(at).toString());
                map.insert(byKey ? file.toLower() : file, static_cast<int>(at));
            }
        };
        fill(m_byFileName, m_byKey, true);
        fill(m_byExactFileName, m_byPath, false);
    }
    const QString file = MuUtils::extractMemberName(name);
    if (const auto exact = m_byExactFileName.constFind(file); exact != m_byExactFileName.constEnd())
        return exact.value();
    const auto found = m_byFileName.constFind(file.toLower());
    return found == m_byFileName.constEnd() ? -1 : found.value();
}

int TMuZipBase::lookupIndex(const QString &name)
{
    const int at = lookup(name);
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].index;
}

int64_t TMuZipBase::lookupSize(const QString &name)
{
    const int at = lookup(name);
    return at < 0 ? -1 : m_members[static_cast<size_t>(at)].size;
}

QString TMuZipBase::listedName(int index)
{
    const int at = positionOfIndex(index);
    return at < 0 ? QString() : keyOf(m_members[static_cast<size_t>(at)]).toString();
}

int TMuZipBase::positionOfIndex(int index) const
{
    if (index < 0)
        return -1;
    const auto found = std::lower_bound(m_members.begin(), m_members.end(), index,
                                        [](const Member &m, int i) { return m.index < i; });
    return found != m_members.end() && found->index == index ? static_cast<int>(found - m_members.begin()) : -1;
}

// --- TMuZipOutFile ------------------------------------------------------------------------

TMuZipOutFile::TMuZipOutFile() = default;

TMuZipOutFile::~TMuZipOutFile()
{
    discard();
}

bool TMuZipOutFile::open(const QString &destFile)
{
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
    if (!m_file || n < 0 || m_bOverLimit)
        return false;
    if (m_nLimit >= 0 && n > m_nLimit - m_file->written()) {
        m_bOverLimit = true;
        return false;
    }
    return n == 0 || m_file->write(QByteArrayView(data, n));
}

int64_t TMuZipOutFile::written() const
{
    return m_file ? m_file->written() : 0;
}

bool TMuZipOutFile::commit(const QDateTime &modified)
{
    if (!m_file || !m_file->commit(modified))
        return false;
    m_file.reset();
    return true;
}

void TMuZipOutFile::discard()
{
    m_file.reset();
    m_bOverLimit = false;
}
