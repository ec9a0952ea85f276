#include "core/MulibDisk.h"

#include "core/FileNameBytes.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"
#include "platform/ShellFolders.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr QChar kSlash = QLatin1Char('/');
constexpr uint32_t kNoAttributes = 0xFFFFFFFF;

bool isAbsolute(const QString &path)
{
    return path.startsWith(kSlash);
}

QByteArray encoded(const QString &path)
{
    return FileNameBytes::systemName(path);
}

bool statPath(const QString &path, struct stat &st)
{
    return ::stat(encoded(path).constData(), &st) == 0;
}

bool lstatPath(const QString &path, struct stat &st)
{
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool existsNoFollow(const QString &path)
{
    struct stat st {};
    return lstatPath(path, st);
}

// The last path part, ignoring one trailing "/".
QString lastPart(const QString &path)
{
    QString trimmed = path;
    if (trimmed.size() > 1 && trimmed.endsWith(kSlash))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(kSlash) + 1);
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(kSlash) + 1);
}

// --- freedesktop entries ---------------------------------------------------------

// A desktop-entry string value: backslash, line breaks and tabs escaped.
QString entryValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of an Exec line, always quoted so that no character is special.
QString execArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    return out + QLatin1Char('"');
}

const QString kAutostartMark = QStringLiteral("X-Marlune-Autostart=true");

QString autostartFile(const QString &name)
{
    const QString folder = ShellFolders::path(ShellFolders::Startup);
    if (folder.isEmpty())
        return {};
    return folder + kSlash + TempFolder::safeName(name + QStringLiteral(".desktop"));
}

// --- deleting ---------------------------------------------------------------------

bool removeTree(const QString &path)
{
    struct stat st {};
    if (!lstatPath(path, st))
        return true;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(encoded(path).constData()) == 0;
    // QDir::removeRecursively deletes links inside the tree, not their targets.
    return QDir(path).removeRecursively();
}

// --- listing ----------------------------------------------------------------------

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle openFolder(const QString &folder)
{
    return DirHandle(::opendir(encoded(folder).constData()));
}

template <class EachName> void forEachEntry(DIR *dir, EachName each)
{
    while (const dirent *entry = ::readdir(dir))
        each(FileNameBytes::decode(entry->d_name));
}

using FolderId = std::pair<dev_t, ino_t>;

void findFiles(QStringList *list, const QString &folder, std::set<FolderId> &visited)
{
    struct stat self {};
    if (!statPath(folder, self) || !visited.insert({self.st_dev, self.st_ino}).second)
        return;
    DirHandle dir = openFolder(folder);
    if (!dir)
        return;
    const QString prefix = folder.endsWith(kSlash) ? folder : folder + kSlash;
    forEachEntry(dir.get(), [&](const QString &name) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return;
        const QString path = prefix + name;
        struct stat st {};
        if (!statPath(path, st))
            return;
        if (S_ISDIR(st.st_mode))
            findFiles(list, path, visited);
        else
            list->append(path);
    });
}

} // namespace

// ---- Paths and names ----------------------------------------------------------------

QString GetLastChar(const QString &text)
{
    return text.isEmpty() ? QString() : text.right(1);
}

QString GetPathWithSlash(const QString &path)
{
    if (!isAbsolute(path) || path.endsWith(kSlash))
        return path;
    return path + kSlash;
}

QString GetPathNoSlash(const QString &path, bool keepDriveRoot)
{
    if (!isAbsolute(path) || !path.endsWith(kSlash))
        return path;
    const QString result = path.left(path.size() - 1);
    if (keepDriveRoot && result.isEmpty())
        return QString(kSlash);
    return result;
}

QString GetPrevPath(const QString &path)
{
    const QString noSlash = GetPathNoSlash(path, false);
    const qsizetype cut = noSlash.lastIndexOf(kSlash);
    if (cut < 0)
        return isAbsolute(path) ? QString(kSlash) : noSlash;
    return noSlash.left(cut + 1);
}

QString MuGetPath(const QString &path)
{
    if (path.isEmpty() || path.endsWith(kSlash))
        return path;
    return path + kSlash;
}

QString MuExtractFileName(const QString &path)
{
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    return name.left(dot);
}

QString MuExtractFileExt(const QString &path)
{
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

QString GetSpecialFolderName(int csidl)
{
    const QString folder = ShellFolders::path(csidl);
    return folder.isEmpty() ? QString() : MuGetPath(folder);
}

QString GetTempPathA(const QString &varName)
{
    const QString name = varName.isEmpty() ? QStringLiteral("temp") : varName;
    QByteArray value = qgetenv(name.toUtf8().constData());
    if (value.isEmpty())
        value = qgetenv(name.toUpper().toUtf8().constData());
    // This system's own name for the temporary folder, and its usual place.
    if (value.isEmpty() && (name.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QLatin1String("tmp"), Qt::CaseInsensitive) == 0)) {
        value = qgetenv("TMPDIR");
        if (value.isEmpty())
            value = "/tmp";
    }

    QString result = QFile::decodeName(value) + kSlash;
    result.replace(QStringLiteral("//"), QString(kSlash));
    if (result.isEmpty() || result == QString(kSlash))
        return MuGetPath(ProgramFolder::folder());
    return result;
}

// ---- Files and folders ------------------------------------------------------------

uint32_t MuGetFileAttr(const QString &path)
{
    struct stat link {};
    if (path.isEmpty() || !lstatPath(path, link))
        return kNoAttributes;
    uint32_t attributes = 0;
    struct stat st = link;
    if (S_ISLNK(link.st_mode)) {
        attributes |= faSymLink;
        if (!statPath(path, st))
            return attributes;
    }
    if (S_ISDIR(st.st_mode))
        attributes |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attributes |= faArchive;
    else
        attributes |= faSysFile;
    if (!(st.st_mode & S_IWUSR))
        attributes |= faReadOnly;
    const QString name = lastPart(path);
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        attributes |= faHidden;
    return attributes;
}

int64_t getfilesize(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || !statPath(path, st))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CheckFileAttr(const QString &path, unsigned mask)
{
    const uint32_t attributes = MuGetFileAttr(path);
    return attributes != kNoAttributes && (attributes & mask) != 0;
}

bool CheckSymLink(const QString &path)
{
    return CheckFileAttr(path, faSymLink);
}

bool MuFileCompare(const QString &source, const QString &destination)
{
    struct stat src {};
    struct stat dst {};
    if (source.isEmpty() || !statPath(source, src))
        return false;
    if (destination.isEmpty() || !statPath(destination, dst))
        return true;
    if (static_cast<int64_t>(src.st_size) != static_cast<int64_t>(dst.st_size))
        return true;
    return static_cast<int64_t>(dst.st_mtim.tv_sec) < static_cast<int64_t>(src.st_mtim.tv_sec);
}

bool MuFileCopy(const QString &destination, const QString &source, TMuFileCopyMode mode)
{
    struct stat src {};
    if (source.isEmpty() || destination.isEmpty() || !statPath(source, src))
        return false;
    if (mode == mfcIfMissing && QFileInfo::exists(destination))
        return true;
    if (mode == mfcIfNewer && !MuFileCompare(source, destination))
        return true;

    QDir().mkpath(QFileInfo(destination).absolutePath());
    if (!SafeFile::copyFile(source, destination))
        return false;
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::utimensat(AT_FDCWD, encoded(destination).constData(), times, 0);
    return true;
}

namespace {

// The longest name an entry of the trash may have: its info file adds ".trashinfo".
constexpr qsizetype kMaxTrashEntryBytes = NAME_MAX - 10;
constexpr int kTrashNameAttempts = 1000;
constexpr qsizetype kMaxKeptExtensionBytes = 32;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folder part of a path: "/a/b" gives "/a", "/b" gives "/".
QByteArray folderOf(const QByteArray &path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
}

// The first bytes of name, at most maxBytes, not ending inside a UTF-8 sequence.
QByteArray bytePrefix(const QByteArray &name, qsizetype maxBytes)
{
    qsizetype end = std::min(maxBytes, name.size());
    if (end < name.size())
        while (end > 0 && (static_cast<unsigned char>(name.at(end)) & 0xC0) == 0x80)
            --end;
    return name.left(end);
}

// The trash entry's name for the n-th try: the file's own name, ".n" after it from the
// second try on; a name too long for the info file keeps its start, a hash of the whole
// name and its extension (any unique name will do: the info file holds the real path).
QByteArray trashEntryName(const QByteArray &name, int n)
{
    const QByteArray number = n == 0 ? QByteArray() : '.' + QByteArray::number(n);
    if (name.size() + number.size() <= kMaxTrashEntryBytes)
        return name + number;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes ? name.mid(dot) : QByteArray();
    const QByteArray tail = '~' +
                            QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16) +
                            number + extension;
    return bytePrefix(name, kMaxTrashEntryBytes - tail.size()) + tail;
}

// rename(2) into a folder that never replaces what stands at to; EEXIST when something
// does. Within one file system only: nothing is ever copied.
int renameNoReplace(const QByteArray &from, int folder, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: checked, then renamed.
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(AT_FDCWD, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
}

TTrashFailure trashFailureOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return TTrashFailure::TrashUnwritable;
    default:
        return TTrashFailure::Other;
    }
}

// An open folder, closed when it goes.
class FolderFd {
public:
    FolderFd() = default;
    explicit FolderFd(int fd) : m_fd(fd) {}
    FolderFd(FolderFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderFd &operator=(FolderFd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

enum class Links { Follow, Refuse };
enum class Owner { Anyone, OnlyMe };

// The folder name inside parent, made with mode 700 when missing. With Links::Refuse a
// symbolic link there is never followed; with Owner::OnlyMe a folder of another user is
// not used (EPERM). An invalid result leaves the reason in errno.
FolderFd openPrivateFolder(int parent, const char *name, Links links, Owner owner)
{
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return {};
    FolderFd folder(::openat(parent, name, kFolderFlags | (links == Links::Refuse ? O_NOFOLLOW : 0)));
    if (!folder)
        return {};
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0)
        return {};
    if (owner == Owner::OnlyMe && st.st_uid != ::geteuid()) {
        errno = EPERM;
        return {};
    }
    return folder;
}

// One trash: where entries go and where their info files go.
struct TrashPlace {
    FolderFd files;
    FolderFd info;
    dev_t device = 0;
};

// The files/ and info/ folders of the trash folder root; errno on failure.
bool openTrashParts(int root, Owner owner, TrashPlace &place)
{
    place.files = openPrivateFolder(root, "files", Links::Refuse, owner);
    if (!place.files)
        return false;
    place.info = openPrivateFolder(root, "info", Links::Refuse, owner);
    if (!place.info)
        return false;
    struct stat st {};
    if (::fstat(place.files.get(), &st) != 0)
        return false;
    place.device = st.st_dev;
    return true;
}

QByteArray homeTrashFolder()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           "/Trash";
}

// The device of the home trash, or of the nearest folder above it that exists: the file
// system it is on or would be made on.
dev_t homeTrashDevice()
{
    QByteArray folder = homeTrashFolder();
    struct stat st {};
    while (::stat(folder.constData(), &st) != 0 && folder.size() > 1)
        folder = folderOf(folder);
    return st.st_dev;
}

// The user's trash, made when missing; 0, or the error that stopped it.
int openHomeTrash(TrashPlace &place)
{
    const QByteArray data = folderOf(homeTrashFolder());
    QDir().mkpath(QFile::decodeName(data));
    const FolderFd dataFolder(::open(data.constData(), kFolderFlags));
    if (!dataFolder)
        return errno;
    // The user's own trash may be a link the user made.
    const FolderFd trash = openPrivateFolder(dataFolder.get(), "Trash", Links::Follow, Owner::Anyone);
    if (!trash || !openTrashParts(trash.get(), Owner::Anyone, place))
        return errno;
    return 0;
}

// $topdir/.Trash/$uid: only when .Trash is a real folder with the sticky bit, so that
// no user can take another's place in it.
bool openSharedTopTrash(int top, const QByteArray &uid, TrashPlace &place)
{
    struct stat st {};
    if (::fstatat(top, ".Trash", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        !(st.st_mode & S_ISVTX))
        return false;
    const FolderFd shared(::openat(top, ".Trash", kFolderFlags | O_NOFOLLOW));
    if (!shared || ::fstat(shared.get(), &st) != 0 || !(st.st_mode & S_ISVTX))
        return false;
    const FolderFd own = openPrivateFolder(shared.get(), uid.constData(), Links::Refuse, Owner::OnlyMe);
    return own && openTrashParts(own.get(), Owner::OnlyMe, place);
}

// $topdir/.Trash-$uid, made with mode 700 when missing; never a link, never another's.
bool openOwnTopTrash(int top, const QByteArray &uid, TrashPlace &place)
{
    const QByteArray name = ".Trash-" + uid;
    const FolderFd own = openPrivateFolder(top, name.constData(), Links::Refuse, Owner::OnlyMe);
    return own && openTrashParts(own.get(), Owner::OnlyMe, place);
}

// Moves source into the trash as the desktop lays it out: the entry under "files", its
// original path (infoPath's bytes, percent-encoded) and the time in
// "info/<entry>.trashinfo". The entry's name is free in both folders: the info file
// claims it, and the rename never replaces an entry that lost its info file. Bounded:
// every name is tried at most kTrashNameAttempts times.
TTrashFailure moveInto(const TrashPlace &place, const QByteArray &source, const QByteArray &infoPath)
{
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
    const QByteArray info =
        "[Trash Info]\nPath=" + infoPath.toPercentEncoding("/") + "\nDeletionDate=" + stamp + "\n";
    for (int n = 0; n < kTrashNameAttempts; ++n) {
        const QByteArray entry = trashEntryName(name, n);
        const QByteArray infoName = entry + ".trashinfo";
        const int fd = ::openat(place.info.get(), infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return trashFailureOf(errno);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        const int closed = ::close(fd);
        const int error = !written || closed != 0 ? EIO : renameNoReplace(source, place.files.get(), entry);
        if (error == 0)
            return TTrashFailure::None;
        ::unlinkat(place.info.get(), infoName.constData(), 0);
        if (error != EEXIST)
            return trashFailureOf(error);
    }
    return TTrashFailure::Other;
}

QByteArray absoluteBytes(const QString &path)
{
    return encoded(isAbsolute(path) ? path : QDir::currentPath() + kSlash + path);
}

// The folder holding source with every link and "." resolved, then source's own name;
// empty when the folder cannot be resolved.
QByteArray canonicalBytes(const QByteArray &source)
{
    const qsizetype slash = source.lastIndexOf('/');
    char resolved[PATH_MAX];
    if (!::realpath(slash == 0 ? "/" : source.left(slash).constData(), resolved))
        return {};
    const QByteArray folder(resolved);
    return (folder == "/" ? QByteArray() : folder) + source.mid(slash);
}

// The mount point of the file system the canonical folder lies on: the highest folder
// above it on the same device.
QByteArray fileSystemTopOf(const QByteArray &folder, dev_t device)
{
    QByteArray top = folder;
    while (top != "/") {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : top.left(slash);
        struct stat st {};
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The trash at the top of the file's own file system; canonical is the file's path with
// its folder resolved, below the canonical top. The info file's path is relative to top.
TTrashFailure moveToTopTrash(const QByteArray &source, const QByteArray &canonical, const QByteArray &top,
                             dev_t device)
{
    const QByteArray prefix = top == "/" ? top : top + '/';
    if (!canonical.startsWith(prefix))
        return TTrashFailure::Other;
    const FolderFd topFolder(::open(top.constData(), kFolderFlags));
    if (!topFolder)
        return TTrashFailure::NoTrashOnItsDisk;
    const QByteArray uid = QByteArray::number(::geteuid());
    TTrashFailure failure = TTrashFailure::NoTrashOnItsDisk;
    for (const auto open : {openSharedTopTrash, openOwnTopTrash}) {
        TrashPlace place;
        if (!open(topFolder.get(), uid, place) || place.device != device)
            continue;
        failure = moveInto(place, source, canonical.mid(prefix.size()));
        if (failure == TTrashFailure::None)
            break;
    }
    return failure;
}

bool folderWritable(const QByteArray &source)
{
    return ::access(folderOf(source).constData(), W_OK) == 0;
}

// Moves a file or folder into the trash of its own file system: the user's trash for
// the file system that holds it, the trash at the top of any other.
TTrashFailure moveToTrash(const QString &path)
{
    const QByteArray source = absoluteBytes(path);
    struct stat file {};
    if (::lstat(source.constData(), &file) != 0)
        return TTrashFailure::Other;
    if (!folderWritable(source))
        return TTrashFailure::FolderUnwritable;
    if (file.st_dev == homeTrashDevice()) {
        TrashPlace home;
        if (const int error = openHomeTrash(home))
            return trashFailureOf(error);
        // A home trash that is a link to another disk cannot take it: the disk's own can.
        if (home.device == file.st_dev)
            return moveInto(home, source, source);
    }
    // A file that is itself a mount point moves nowhere.
    const QByteArray canonical = canonicalBytes(source);
    struct stat folder {};
    if (canonical.isEmpty() || ::stat(folderOf(canonical).constData(), &folder) != 0 ||
        folder.st_dev != file.st_dev)
        return TTrashFailure::Other;
    return moveToTopTrash(source, canonical, fileSystemTopOf(folderOf(canonical), file.st_dev), file.st_dev);
}

} // namespace

QString FileSystemTop(const QString &path)
{
    const QByteArray canonical = canonicalBytes(absoluteBytes(path));
    if (canonical.isEmpty())
        return {};
    const QByteArray folder = folderOf(canonical);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return {};
    return FileNameBytes::decode(fileSystemTopOf(folder, st.st_dev));
}

TTrashFailure MoveToTopTrash(const QString &path, const QString &topFolder)
{
    const QByteArray source = absoluteBytes(path);
    const QByteArray canonical = canonicalBytes(source);
    char top[PATH_MAX];
    struct stat file {};
    if (canonical.isEmpty() || !::realpath(absoluteBytes(topFolder).constData(), top) ||
        ::lstat(source.constData(), &file) != 0)
        return TTrashFailure::Other;
    if (!folderWritable(source))
        return TTrashFailure::FolderUnwritable;
    return moveToTopTrash(source, canonical, QByteArray(top), file.st_dev);
}

bool FileDelete(const QString &given, bool recycle, TTrashFailure *why)
{
    if (why)
        *why = TTrashFailure::None;
    // Without trailing "/", so that a link to a folder is the link itself.
    QString path = given;
    while (path.size() > 1 && path.endsWith(kSlash))
        path.chop(1);
    if (path.isEmpty() || path == QString(kSlash))
        return false;
    if (!existsNoFollow(path))
        return true;
    if (recycle) {
        const TTrashFailure failure = moveToTrash(path);
        if (why)
            *why = failure;
        return !existsNoFollow(path);
    }
    removeTree(path);
    return !existsNoFollow(path);
}

void _FindFileFunc(QStringList *list, const QString &folder)
{
    if (!list || folder.isEmpty())
        return;
    std::set<FolderId> visited;
    findFiles(list, folder, visited);
}

bool GetDirList(QStringList *folders, QStringList *files, const QString &folder, bool showHidden,
                bool withParent)
{
    if (folder.isEmpty())
        return false;
    const QString base = MuGetPath(folder);
    DirHandle dir = openFolder(base);
    if (!dir)
        return false;
    forEachEntry(dir.get(), [&](const QString &name) {
        if (name == QLatin1String("."))
            return;
        const bool parent = name == QLatin1String("..");
        if (parent && !withParent)
            return;
        const QString path = base + name;
        const uint32_t attributes = MuGetFileAttr(parent ? base : path);
        if (attributes == kNoAttributes)
            return;
        if (!showHidden && (attributes & (faHidden | faSysFile)))
            return;
        if (attributes & faDirectory) {
            if (folders)
                folders->append(path + kSlash);
        } else if (files) {
            files->append(path);
        }
    });
    return true;
}

void SortStringList(QStringList *list, int descending)
{
    if (!list)
        return;
    std::stable_sort(list->begin(), list->end(), [descending](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
}

// ---- Start-up entry, shortcuts and programs ---------------------------------------

bool AutoRun_Reg(const QString &name, const QString &program, const QStringList &arguments, int root)
{
    if (root == 1 || name.isEmpty() || program.isEmpty())
        return false;
    const QString file = autostartFile(name);
    if (file.isEmpty())
        return false;
    QStringList exec{execArgument(program)};
    for (const QString &argument : arguments)
        exec << execArgument(argument);
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + entryValue(name) +
                          QStringLiteral("\nExec=") + entryValue(exec.join(QLatin1Char(' '))) +
                          QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n") +
                          kAutostartMark + QLatin1Char('\n');
    QDir().mkpath(QFileInfo(file).absolutePath());
    return SafeFile::writeWhole(file, entry.toUtf8());
}

bool AutoRun_Del(const QString &name, int root)
{
    if (root == 1 || name.isEmpty())
        return false;
    const QString file = autostartFile(name);
    if (file.isEmpty())
        return false;
    if (!existsNoFollow(file))
        return true;
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    const bool ours = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')).contains(kAutostartMark);
    entry.close();
    return ours && QFile::remove(file);
}

bool CreateShortCut(const QString &name, const QString &folder, const QString &target, const QString &text,
                    bool noCheck)
{
    Q_UNUSED(text);
    if (name.isEmpty() || folder.isEmpty() || target.isEmpty())
        return false;
    const QString base = MuGetPath(folder) + name;
    if (!noCheck && !QFileInfo::exists(base + QStringLiteral(".pif")))
        return false;
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(target).toEncoded());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Link\nName=") + entryValue(name) +
                          QStringLiteral("\nComment=") + entryValue(name) + QStringLiteral("\nURL=") +
                          entryValue(url) + QLatin1Char('\n');
    return SafeFile::writeWhole(base + QStringLiteral(".desktop"), entry.toUtf8());
}

bool ShellExecWait(QObject *window, const QString &program, const QString &argument1,
                   const QString &argument2, int show)
{
    Q_UNUSED(window);
    Q_UNUSED(show);
    QStringList arguments;
    if (!argument1.isEmpty())
        arguments << argument1;
    if (!argument2.isEmpty())
        arguments << argument2;
    const Process::RunResult result = Process::runAndWait(
        program, arguments,
        [] {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        },
        5);
    return result.started;
}

void GetWinRect(QPoint &point, int width, int height, const QRect &mainWindow, bool mainVisible,
                const QSize &screen)
{
    if (!mainVisible) {
        point = QPoint((screen.width() - width) / 2, (screen.height() - height) / 2);
        return;
    }
    auto place = [](int start, int extent, int size, int screenSize) {
        int position = start + (extent - size) / 2;
        if (position < 0)
            position = 0;
        if (position > screenSize - size)
            position = screenSize - size;
        return position;
    };
    point = QPoint(place(mainWindow.left(), mainWindow.width(), width, screen.width()),
                   place(mainWindow.top(), mainWindow.height(), height, screen.height()));
}
