#include "platform/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QList>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kMaxKeptExtensionBytes = 32;

QByteArray baseFolder()
{
    QByteArray base = qgetenv("TMPDIR");
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    if (base.isEmpty())
        base = "/tmp";
    return base;
}

QByteArray usualFolder()
{
    return baseFolder() + "/marlune-" + QByteArray::number(::geteuid());
}

enum class Check { Usable, Missing, Refused };

// Looks at a folder without following a link; tightens the mode of our own folder.
Check checkFolder(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? Check::Missing : Check::Refused;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Check::Refused;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return Check::Refused;
    return Check::Usable;
}

bool makeUsualFolder(const QByteArray &path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (checkFolder(path)) {
        case Check::Usable:
            return true;
        case Check::Refused:
            return false;
        case Check::Missing:
            if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
                return false;
            break;
        }
    }
    return checkFolder(path) == Check::Usable;
}

// The private folders this process made because the usual one was taken; they
// hold only this run's files, so they go when the process ends.
struct FallbackFolders {
    QMutex mutex;
    QList<QByteArray> made;
    QList<QByteArray> refused; // usual folders already reported
    ~FallbackFolders() { removeAll(); }
    void removeAll()
    {
        QMutexLocker lock(&mutex);
        for (const QByteArray &folder : std::as_const(made))
            if (checkFolder(folder) == Check::Usable)
                QDir(QFile::decodeName(folder)).removeRecursively();
        made.clear();
    }
};

FallbackFolders &fallbacks()
{
    static FallbackFolders f;
    return f;
}

// A private folder of this process, used when the usual one is taken.
QString fallbackFolder(const QByteArray &usual)
{
    FallbackFolders &f = fallbacks();
    QMutexLocker lock(&f.mutex);
    for (const QByteArray &folder : std::as_const(f.made))
        if (folder.startsWith(usual + '-') && checkFolder(folder) == Check::Usable)
            return QFile::decodeName(folder);
    QByteArray pattern = usual + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    f.made.append(pattern);
    if (!f.refused.contains(usual)) {
        f.refused.append(usual);
        qWarning("Marlune: the temporary folder %s belongs to another user or is not a private folder; "
                 "this run uses %s instead and removes it when it ends",
                 usual.constData(), pattern.constData());
    }
    return QFile::decodeName(pattern);
}

// This run's claim on the usual folder: a lock file named after the run's id, locked
// for as long as the process lives. The kernel lets the lock go when the process ends
// however it ends, and every run that shares the folder sees the lock, whichever
// process ids it can see, so a later start tells a crashed run's files from a live one's.
constexpr QByteArrayView kLockName = "/.marlune-run-";
constexpr qsizetype kMaxIdLength = 16;
// A run's own folder, beside its lock: "run-<id>".
constexpr QByteArrayView kRunFolderName = "/run-";
// A note in a run's folder (addNote). Its name holds "..", which no member's safe name
// does, so no member taken out of an archive is ever read as one.
constexpr QByteArrayView kNoteMark = "saving..";
constexpr qsizetype kMaxNoteBytes = 16 * 1024;

// Whether the folder an open fd stands for is still the one at path (a cleaner may
// have removed it, and another run made one of the same name meanwhile).
bool stillAt(int fd, const QByteArray &path)
{
    struct stat held {};
    struct stat there {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

struct InstanceLock {
    QMutex mutex;
    const QString id = QString::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray file;
    int fd = -1;
    bool tried = false;
    // The run's own folder, locked (flock on the folder itself) for as long as the run
    // lives: a start tells a live run's folder by that lock, whatever became of the lock
    // file beside it.
    QByteArray folder;
    int folderFd = -1;

    bool held()
    {
        QMutexLocker lock(&mutex);
        return fd >= 0;
    }

    ~InstanceLock()
    {
        if (folderFd >= 0)
            ::close(folderFd);
        if (fd < 0)
            return;
        ::unlink(file.constData());
        ::close(fd);
    }

    void takeIn(const QByteArray &usual)
    {
        QMutexLocker lock(&mutex);
        if (tried)
            return;
        tried = true;
        const QByteArray name = usual + kLockName.toByteArray() + id.toLatin1();
        const int handle = ::open(name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle < 0)
            return;
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            ::unlink(name.constData());
            ::close(handle);
            return;
        }
        fd = handle;
        file = name;
    }

    // The run's folder in usual, made and locked when missing; empty when it cannot be had.
    QByteArray ownFolder(const QByteArray &usual)
    {
        QMutexLocker lock(&mutex);
        const QByteArray path = usual + kRunFolderName.toByteArray() + id.toLatin1();
        if (folderFd >= 0 && folder == path && stillAt(folderFd, path))
            return folder;
        if (folderFd >= 0)
            ::close(folderFd);
        folderFd = -1;
        folder.clear();
        // A start sweeping at this very moment may take the new folder for an ended run's
        // before it is locked (when this run's lock file is gone): the folder is made again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
                return {};
            const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (handle < 0)
                continue;
            if (::flock(handle, LOCK_EX | LOCK_NB) == 0 && stillAt(handle, path) &&
                checkFolder(path) == Check::Usable) {
                folderFd = handle;
                folder = path;
                return folder;
            }
            ::close(handle);
        }
        return {};
    }
};

InstanceLock &instanceLock()
{
    static InstanceLock lock;
    return lock;
}

bool isIdText(QStringView id)
{
    return !id.isEmpty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

// The longest prefix of text whose UTF-8 form has at most maxBytes bytes,
// never splitting a surrogate pair.
QString utf8Prefix(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = text.mid(i, units).toUtf8().size();
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

} // namespace

namespace TempFolder {

QString path()
{
    const QByteArray usual = usualFolder();
    if (makeUsualFolder(usual)) {
        instanceLock().takeIn(usual);
        return QFile::decodeName(usual);
    }
    return fallbackFolder(usual);
}

QString instanceId()
{
    // Only the usual folder, which every run of the user shares, holds locks.
    const QByteArray usual = usualFolder();
    if (makeUsualFolder(usual))
        instanceLock().takeIn(usual);
    return instanceLock().id;
}

QString instanceLockPath(const QString &id)
{
    const QByteArray usual = usualFolder();
    if (!isIdText(id) || !makeUsualFolder(usual))
        return {};
    return QFile::decodeName(usual + kLockName.toByteArray() + id.toLatin1());
}

namespace {

enum class TRunLock { NotOurs, Free, Held, Unknown };

// Tries the lock of run id's lock file, when that is a regular file of this user (no
// link): free (the run ended), held (it runs), or unknown.
TRunLock probeRunLock(const QString &id)
{
    const QString lockPath = instanceLockPath(id);
    if (lockPath.isEmpty())
        return TRunLock::NotOurs;
    const int handle =
        ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return TRunLock::NotOurs;
    struct stat st {};
    TRunLock lock = TRunLock::NotOurs;
    if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        lock = ::flock(handle, LOCK_EX | LOCK_NB) == 0 ? TRunLock::Free
               : errno == EWOULDBLOCK                  ? TRunLock::Held
                                                       : TRunLock::Unknown;
    ::close(handle);
    return lock;
}

} // namespace

bool isInstanceGone(const QString &id)
{
    return probeRunLock(id) == TRunLock::Free;
}

bool isInstanceRunning(const QString &id)
{
    return id == instanceId() || probeRunLock(id) == TRunLock::Held;
}

QString runFolder()
{
    const QString base = path();
    if (base.isEmpty())
        return {};
    // Without a lock nothing tells this run's folder from a dead one's: the folder
    // itself then stands in (a private folder of this process, or one without sweeps).
    if (!instanceLock().held())
        return base;
    return QFile::decodeName(instanceLock().ownFolder(QFile::encodeName(base)));
}

QByteArray addNote(QByteArrayView content)
{
    const QByteArray usual = usualFolder();
    if (!makeUsualFolder(usual))
        return {};
    instanceLock().takeIn(usual);
    if (!instanceLock().held())
        return {};
    const QByteArray folder = instanceLock().ownFolder(usual);
    if (folder.isEmpty())
        return {};
    return writeNewFile(folder + '/' + kNoteMark.toByteArray(), content, false);
}

QByteArray writeNewFile(const QByteArray &stem, QByteArrayView content, bool sync)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QByteArray path = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool written =
            ::write(fd, content.data(), size_t(content.size())) == content.size() && (!sync || ::fsync(fd) == 0);
        const bool closed = ::close(fd) == 0;
        if (written && (closed || !sync))
            return path;
        ::unlink(path.constData());
        return {};
    }
    return {};
}

void dropNote(const QByteArray &note)
{
    if (!note.isEmpty())
        ::unlink(note.constData());
}

namespace {

// Hands every note in an ended run's folder to the sweep.
void sweepNotes(const QByteArray &folder, const QString &id, const TNoteSweep &sweep)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> notes;
    while (const dirent *entry = ::readdir(dir))
        if (QByteArrayView(entry->d_name).startsWith(kNoteMark))
            notes.append(folder + '/' + entry->d_name);
    ::closedir(dir);
    for (const QByteArray &note : std::as_const(notes)) {
        const int fd = ::open(note.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        QByteArray content;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxNoteBytes) {
            content.resize(qsizetype(st.st_size));
            if (::read(fd, content.data(), size_t(content.size())) != content.size())
                content.clear();
        }
        ::close(fd);
        if (!content.isEmpty())
            sweep(id, content);
    }
}

// Whether the run whose folder is open (and locked by the caller) has ended: a live run
// holds the lock on its folder, and a run of a build that locked only its lock file holds
// that one.
bool runEnded(const QByteArray &usual, const QString &id)
{
    struct stat lock {};
    if (::lstat((usual + kLockName.toByteArray() + id.toLatin1()).constData(), &lock) != 0)
        return errno == ENOENT;
    return isInstanceGone(id);
}

} // namespace

int removeDeadRuns(int64_t lockGraceSeconds, const TNoteSweep &sweep)
{
    const QByteArray usual = usualFolder();
    if (checkFolder(usual) != Check::Usable)
        return 0;
    DIR *dir = ::opendir(usual.constData());
    if (!dir)
        return 0;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir))
        names.append(QByteArray(entry->d_name));
    ::closedir(dir);
    // Folders first: a run is told dead by its lock, which may go afterwards.
    int removed = 0;
    const QByteArrayView folderMark = kRunFolderName.sliced(1);
    for (const QByteArray &name : std::as_const(names)) {
        if (!name.startsWith(folderMark) || !isIdText(QString::fromLatin1(name.sliced(folderMark.size()))))
            continue;
        const QString id = QString::fromLatin1(name.sliced(folderMark.size()));
        const QByteArray folder = usual + '/' + name;
        if (id == instanceLock().id || checkFolder(folder) != Check::Usable)
            continue;
        // Held while the folder goes, so that nothing takes it meanwhile.
        const int held = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0)
            continue;
        if (::flock(held, LOCK_EX | LOCK_NB) == 0 && stillAt(held, folder) && runEnded(usual, id)) {
            if (sweep)
                sweepNotes(folder, id, sweep);
            if (QDir(QFile::decodeName(folder)).removeRecursively())
                ++removed;
        }
        ::close(held);
    }
    const QByteArrayView lockMark = kLockName.sliced(1);
    const time_t now = ::time(nullptr);
    for (const QByteArray &name : std::as_const(names)) {
        if (!name.startsWith(lockMark))
            continue;
        const QString id = QString::fromLatin1(name.sliced(lockMark.size()));
        const QByteArray lock = usual + '/' + name;
        struct stat st {};
        if (!isIdText(id) || id == instanceLock().id || ::lstat(lock.constData(), &st) != 0 ||
            now - st.st_mtime < lockGraceSeconds || !isInstanceGone(id))
            continue;
        if (::unlink(lock.constData()) == 0)
            ++removed;
    }
    return removed;
}

void removeOwnFolders()
{
    fallbacks().removeAll();
}

QString safeName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('/'), QLatin1Char('_'));
    result.replace(QChar(u'\0'), QLatin1Char('_'));
    result.replace(QStringLiteral(".."), QStringLiteral("._"));
    if (result.isEmpty() || result == QLatin1String("."))
        result = QStringLiteral("_");
    if (result.toUtf8().size() <= kMaxNameBytes)
        return result;

    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QString extension;
    const qsizetype dot = result.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && result.size() - dot <= kMaxKeptExtensionBytes &&
        result.mid(dot).toUtf8().size() <= kMaxKeptExtensionBytes)
        extension = result.mid(dot);
    const QString tail = QLatin1Char('~') + hash + extension;
    return utf8Prefix(result, kMaxNameBytes - tail.toUtf8().size()) + tail;
}

std::unique_ptr<QFile> createExclusive(const QString &filePath)
{
    const QByteArray encoded = QFile::encodeName(filePath);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(encoded.constData());
        return nullptr;
    }
    return file;
}

} // namespace TempFolder
