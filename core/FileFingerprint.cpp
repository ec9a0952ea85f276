#include "core/FileFingerprint.h"

#include <QHash>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

size_t hashOf(const char *data, int64_t size)
{
    return qHash(QByteArrayView(data, qsizetype(size)));
}

// The bytes from offset at most kFingerprintBlock long; false when they cannot be read whole.
bool readBlock(int fd, int64_t offset, int64_t size, QByteArray &block)
{
    block.resize(qsizetype(size));
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, block.data() + done, size_t(size - done), off_t(offset + done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

TFileFingerprint stamped(int64_t size, const FileNameBytes::FileFacts &facts)
{
    TFileFingerprint print;
    print.size = size;
    print.mtimeNs = facts.mtimeNs;
    print.ctimeNs = facts.ctimeNs;
    print.mode = facts.mode;
    print.owner = facts.owner;
    print.group = facts.group;
    print.device = facts.device;
    print.inode = facts.inode;
    return print;
}

bool isFileOf(const FileNameBytes::FileFacts &facts, const TFileFingerprint &print)
{
    return facts.device == print.device && facts.inode == print.inode;
}

bool sameFileAndTimes(const FileNameBytes::FileFacts &facts, const TFileFingerprint &print)
{
    const bool ownershipChanged = facts.mode != print.mode || facts.owner != print.owner || facts.group != print.group;
    return facts.mtimeNs == print.mtimeNs && (facts.ctimeNs == print.ctimeNs || ownershipChanged) &&
           isFileOf(facts, print);
}

// Whether a symbolic link put at the name since the fingerprint was taken leads to
// another file than it was taken of. The link a document was read through is no such
// link, whatever file an editor that saves by rename has since put where it leads.
bool linkedElsewhere(const FileNameBytes::SystemPath &path, const FileNameBytes::FileFacts &facts,
                     const TFileFingerprint &print)
{
    if (!print.knowsFile() || isFileOf(facts, print))
        return false;
    const FileNameBytes::FileFacts named = FileNameBytes::entryFactsOf(path);
    return named.link && !(named.device == print.linkDevice && named.inode == print.linkInode &&
                           named.ctimeNs == print.linkCtimeNs);
}

} // namespace

TFileFingerprint FileFingerprint_Of(const char *bytes, int64_t size, const FileNameBytes::FileFacts &facts)
{
    if (size < 0 || (!bytes && size > 0))
        return {};
    const int64_t block = std::min(size, kFingerprintBlock);
    TFileFingerprint print = stamped(size, facts);
    print.head = hashOf(bytes, block);
    print.tail = hashOf(bytes + size - block, block);
    return print;
}

void TFileFingerprintBuilder::feed(const char *data, size_t size)
{
    if (size == 0)
        return;
    m_size += int64_t(size);
    if (m_head.size() < kFingerprintBlock)
        m_head.append(data, qsizetype(std::min<int64_t>(int64_t(size), kFingerprintBlock - m_head.size())));
    const size_t keep = std::min<size_t>(size, size_t(kFingerprintBlock));
    m_tail.append(data + size - keep, qsizetype(keep));
    if (m_tail.size() > 2 * kFingerprintBlock)
        m_tail.remove(0, m_tail.size() - kFingerprintBlock);
}

TFileFingerprint TFileFingerprintBuilder::finish(const FileNameBytes::FileFacts &facts) const
{
    if (!facts.regular || facts.size != m_size)
        return {};
    const int64_t block = std::min(m_size, kFingerprintBlock);
    TFileFingerprint print = stamped(m_size, facts);
    print.head = hashOf(m_head.constData(), block);
    print.tail = hashOf(m_tail.constData() + m_tail.size() - block, block);
    return print;
}

TFileFingerprint FileFingerprint_MatchingNone()
{
    TFileFingerprint print;
    print.matchesNone = true;
    return print;
}

TFileFingerprint FileFingerprint_StoppedPartWay(const TFileFingerprint &copiedInto)
{
    // Which file and which link it was taken of tell the very file the copy went into;
    // as matching none, nothing else of it is looked at.
    TFileFingerprint print = copiedInto;
    print.size = -1;
    print.matchesNone = true;
    print.stoppedPartWay = true;
    return print;
}

void FileFingerprint_NoteName(TFileFingerprint &print, const QString &name)
{
    const FileNameBytes::FileFacts named = FileNameBytes::entryFactsOf(FileNameBytes::SystemPath(name));
    print.linkDevice = named.link ? named.device : 0;
    print.linkInode = named.link ? named.inode : 0;
    print.linkCtimeNs = named.link ? named.ctimeNs : 0;
}

TFileChange FileFingerprint_Compare(const QString &name, const TFileFingerprint &print)
{
    TFileChange change;
    if (!print.taken() && !print.matchesNone)
        return change;
    const FileNameBytes::SystemPath path(name);
    const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(path);
    if (!facts.exists || !facts.regular)
        return change;
    if (linkedElsewhere(path, facts, print)) {
        change.kind = TFileChange::Kind::LinksElsewhere;
        return change;
    }
    if (print.matchesNone) {
        // Another file put at the name since the save stopped is no part of it.
        const bool stoppedHere = print.stoppedPartWay && isFileOf(facts, print);
        change.kind = stoppedHere ? TFileChange::Kind::StoppedPartWay : TFileChange::Kind::Unknown;
        return change;
    }
    if (facts.size != print.size) {
        change.kind = facts.size > print.size ? TFileChange::Kind::Grew : TFileChange::Kind::Shrank;
        change.bytes = facts.size > print.size ? facts.size - print.size : print.size - facts.size;
        return change;
    }
    if (!sameFileAndTimes(facts, print)) {
        change.kind = TFileChange::Kind::Changed;
        return change;
    }
    // The same file, size and times: the ends are looked at too, for a file system that
    // keeps coarse times.
    const int fd = FileNameBytes::openRegularFile(path);
    if (fd < 0)
        return change;
    const int64_t block = std::min(print.size, kFingerprintBlock);
    QByteArray head;
    QByteArray tail;
    const bool read = readBlock(fd, 0, block, head) && readBlock(fd, print.size - block, block, tail);
    ::close(fd);
    if (!read || hashOf(head.constData(), block) != print.head ||
        hashOf(tail.constData(), block) != print.tail)
        change.kind = TFileChange::Kind::Changed;
    return change;
}
