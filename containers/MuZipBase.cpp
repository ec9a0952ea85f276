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
    m_fileList.clear();
    m_pending.clear();
    m_indexMap.clear();
    m_nameMap.clear();
    m_sizeMap.clear();
    m_byFileName.clear();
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

void TMuZipBase::addMember(const QString &path, int index, int64_t size)
{
    m_fileList.append(path);
    m_pending.push_back({path.toLower(), index, size});
}

void TMuZipBase::fillMaps()
{
    if (m_pending.empty())
        return;
    std::vector<Pending> pending;
    pending.swap(m_pending);
    m_byFileName.clear();
    // stable: of two members with the same key, the later one's values stay
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending &a, const Pending &b) { return a.key < b.key; });
    for (const Pending &p : pending) {
        m_nameMap.add(p.key, QString::number(p.index));
        m_sizeMap.add(p.key, QString::number(p.size));
    }
    std::vector<std::pair<QString, const QString *>> byIndex;
    byIndex.reserve(pending.size());
    for (const Pending &p : pending)
        byIndex.emplace_back(QString::number(p.index), &p.key);
    std::sort(byIndex.begin(), byIndex.end());
    for (const auto &[index, key] : byIndex)
        m_indexMap.add(index, *key);
}

TMuHash *TMuZipBase::getFileIndexList()
{
    fillMaps();
    return &m_indexMap;
}

TMuHash *TMuZipBase::getFileNameList()
{
    fillMaps();
    return &m_nameMap;
}

TMuHash *TMuZipBase::getFileSizeList()
{
    fillMaps();
    return &m_sizeMap;
}

const char16_t *TMuZipBase::lookup(const TMuHash &map, const QString &name)
{
    fillMaps();
    if (name.isEmpty())
        return nullptr;
    QString key = name;
    key.replace(u'/', u'\\');
    key = key.toLower();
    if (const char16_t *value = map.get(key, true))
        return value;
    if (!m_bOpenLike)
        return nullptr;
    // The first listed path with that file name; both maps hold the same paths
    // in the same order, so one index serves them.
    if (m_byFileName.isEmpty()) {
        for (int i = map.count - 1; i >= 0; --i)
            m_byFileName.insert(MuUtils::extractFileName(map.names.at(i)).toLower(), i);
    }
    const auto found = m_byFileName.constFind(MuUtils::extractFileName(name).toLower());
    return found == m_byFileName.constEnd() ? nullptr : map.values[found.value()];
}

int TMuZipBase::lookupIndex(const QString &name)
{
    const char16_t *value = lookup(m_nameMap, name);
    if (!value)
        return -1;
    bool ok = false;
    const int index = QString::fromUtf16(value).toInt(&ok);
    return ok ? index : -1;
}

int64_t TMuZipBase::lookupSize(const QString &name)
{
    const char16_t *value = lookup(m_sizeMap, name);
    if (!value)
        return -1;
    bool ok = false;
    const int64_t size = QString::fromUtf16(value).toLongLong(&ok);
    return ok ? size : -1;
}

QString TMuZipBase::listedName(int index)
{
    fillMaps();
    if (index < 0)
        return QString();
    const char16_t *value = m_indexMap.get(QString::number(index), true);
    return value ? QString::fromUtf16(value) : QString();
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
