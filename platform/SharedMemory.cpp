/*
 * Maps a named POSIX shared-memory block for the processes of one user and answers questions about
 * other processes through /proc. open builds the object name with systemName and retries attach
 * while the name keeps pointing at a different object. attach checks ownership and mode, then uses
 * flock: an exclusive try-lock tells an unheld block, which is then zeroed, and every holder ends
 * on a shared lock. close gives the name up only when its exclusive try-lock shows no other holder
 * is left.
 */
#include "platform/SharedMemory.h"

#include "platform/ProgramFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// NAME_MAX of the shared-memory folder, not counting the leading "/".
constexpr qsizetype kMaxNameBytes = 255;
// Hex digits of the SHA-256 kept at the end of a name that is too long.
constexpr qsizetype kHashChars = 32;
// How many times open calls attach while the name keeps pointing at a different object.
constexpr int kOpenAttempts = 16;

bool isPlainNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '$';
}

QByteArray encodeKey(const QByteArray &utf8)
{
    // Each byte outside the plain set becomes "%" and two upper-case hex digits, so a space turns
    // into "%20". "%" itself is not plain, so every "%" in the output starts an escape.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (isPlainNameByte(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

int retryOnInterrupt(int (*call)(int, int), int fd, int arg)
{
    int rc;
    do {
        rc = call(fd, arg);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Whether the name still leads to the object behind fd: another process may have
// removed the name (and made a new block under it) between our open and our lock.
bool stillNamed(const QByteArray &name, int fd)
{
    // A second descriptor for the same name; it refers to the same object only when the device and
    // inode match.
    const int other = ::shm_open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (other < 0)
        return false;
    struct stat a {};
    struct stat b {};
    const bool same =
        ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

} // namespace

SharedMemory::~SharedMemory()
{
    close();
}

QByteArray SharedMemory::systemName(QByteArrayView kind, const QString &key)
{
    const QByteArray prefix = '/' + QFile::encodeName(ProgramFolder::baseName()) + '.' +
                              QByteArray::number(::geteuid()) + '.' + encodeKey(kind.toByteArray()) + '.';
    const QByteArray utf8 = key.toUtf8();
    QByteArray encoded = encodeKey(utf8);
    // The prefix counts its leading "/", which is not part of the limit, hence the +1. With a
    // 40-byte prefix, room is 216.
    const qsizetype room = kMaxNameBytes + 1 - prefix.size();
    if (encoded.size() > room) {
        // Keeps room minus "~" minus 32 hash digits, so with room 216, 183 key bytes plus "~" plus
        // the hash fill exactly 216.
        qsizetype keep = room - 1 - kHashChars;
        // Never keep half of a %XX escape.
        if (keep >= 1 && encoded.at(keep - 1) == '%')
            keep -= 1;
        else if (keep >= 2 && encoded.at(keep - 2) == '%')
            keep -= 2;
        const QByteArray hash =
            QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(kHashChars);
        // The hash is taken over the whole UTF-8 key, so two long keys that share the kept part
        // still get different names.
        encoded = encoded.left(qMax<qsizetype>(keep, 0)) + '~' + hash;
    }
    return prefix + encoded;
}

bool SharedMemory::fail(const QString &what, int error)
{
    // Replaces any earlier message; errno text is added only for a nonzero error. Returns false so
    // callers can return its result.
    m_error = what;
    if (error != 0)
        m_error += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool SharedMemory::open(QByteArrayView kind, const QString &key, std::size_t size, Mode mode)
{
    close();
    m_error.clear();
    if (size == 0)
        return fail(QStringLiteral("shared memory: empty block"), 0);
    const QByteArray name = systemName(kind, key);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // attach sets retry only when the name was moved to another object between the open and
        // the check, so open tries the whole sequence again.
        bool retry = false;
        if (attach(name, size, mode, retry))
            return true;
        if (!retry)
            return false;
    }
    return fail(QStringLiteral("shared memory: block keeps changing"), 0);
}

bool SharedMemory::attach(const QByteArray &name, std::size_t size, Mode mode, bool &retry)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (mode == Mode::CreateOrAttach ? O_CREAT : 0);
    const int fd = ::shm_open(name.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(QStringLiteral("shared memory: cannot open"), errno);
    auto drop = [fd] { ::close(fd); };

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        drop();
        return fail(QStringLiteral("shared memory: cannot inspect"), error);
    }
    // Anything but a regular file owned by the effective user with no group or other bits is
    // refused before any lock is taken.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        drop();
        return fail(QStringLiteral("shared memory: block belongs to another user or is open to others"), 0);
    }
    // Sets the owner bits to exactly read and write when they differ.
    if ((st.st_mode & S_IRWXU) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, S_IRUSR | S_IWUSR);

    // The exclusive try-lock succeeds only when no process holds a shared lock, so this branch is
    // for an unheld block.
    if (retryOnInterrupt(::flock, fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody holds the block: it is new, or left behind by processes that are gone.
        if (!stillNamed(name, fd)) {
            drop();
            retry = true;
            return false;
        }
        if (mode == Mode::AttachExisting) {
            ::shm_unlink(name.constData());
            drop();
            return fail(QStringLiteral("shared memory: no such block"), ENOENT);
        }
        // Truncating to 0 first and then growing makes the whole block read as zeros again.
        if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            const int error = errno;
            drop();
            return fail(QStringLiteral("shared memory: cannot size"), error);
        }
    } else if (errno != EWOULDBLOCK) {
        const int error = errno;
        drop();
        return fail(QStringLiteral("shared memory: cannot lock"), error);
    }
    // Every holder keeps a shared lock while the block is open. This lock turns the exclusive lock
    // from the branch above into a shared one.
    if (retryOnInterrupt(::flock, fd, LOCK_SH) != 0) {
        const int error = errno;
        drop();
        return fail(QStringLiteral("shared memory: cannot lock"), error);
    }
    // The name is checked again after locking, because the block may have been removed and made
    // again in the meantime.
    if (!stillNamed(name, fd)) {
        drop();
        retry = true;
        return false;
    }
    if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size) {
        drop();
        return fail(QStringLiteral("shared memory: block is smaller than asked"), 0);
    }
    void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        drop();
        return fail(QStringLiteral("shared memory: cannot map"), error);
    }
    m_name = name;
    m_fd = fd;
    m_data = data;
    m_size = size;
    return true;
}

void SharedMemory::close()
{
    // Unmaps before the descriptor is closed.
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_fd >= 0) {
        // The last holder removes the name; a holder that is still there keeps it.
        if (retryOnInterrupt(::flock, m_fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(m_name, m_fd))
            ::shm_unlink(m_name.constData());
        ::close(m_fd);
    }
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
    m_name.clear();
}

namespace {

// The fields of /proc/<pid>/stat after the command name: "pid (name) S ppid ...";
// the name may hold spaces and parentheses, so the fields start after the last ")".
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    // The +2 skips the ")" and the space after it.
    if (paren < 0 || paren + 2 >= line.size())
        return {};
    return line.mid(paren + 2).trimmed().split(' ');
}

} // namespace

quint64 SharedMemory::processStartTime(qint64 pid)
{
    // Refuses ids that are not positive or do not fit in pid_t.
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return 0;
    // Field 22 of the whole line, the 20th after the name.
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool SharedMemory::isProcessAlive(qint64 pid)
{
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    // EPERM means the process exists but cannot be signalled, so it still counts as present.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    struct stat st {};
    if (::stat(proc.constData(), &st) != 0)
        return false;
    // The owner of /proc/<pid> is the owner of the process. A process of another user counts as
    // not alive.
    if (st.st_uid != ::geteuid())
        return false;
    const QList<QByteArray> fields = statFields(pid);
    if (fields.isEmpty() || fields.at(0).isEmpty())
        return false;
    // The first field after the name is the state letter: Z is a zombie and X is a dead process.
    const char state = fields.at(0).at(0);
    return state != 'Z' && state != 'X';
}
