#include "platform/CutShortNotes.h"

#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A note is a key line and a path: anything longer is no note of ours.
constexpr qsizetype kMaxNoteBytes = PATH_MAX + 64;
// How many notes of one file an open reads; more is a folder filled by someone else.
constexpr size_t kMaxNotesRead = 16;

QByteArray base36(uint64_t value)
{
    return QByteArray::number(quint64(value), 36);
}

QByteArray keyOf(uint64_t device, uint64_t inode)
{
    return base36(device) + '_' + base36(inode);
}

// $XDG_STATE_HOME, else ~/.local/state; empty when neither is an absolute path.
QByteArray stateHome()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        state = home + "/.local/state";
    }
    return state;
}

// Whether path is a folder of this user's, no link, that others cannot enter (its mode
// is tightened when it is looser); made when make and missing.
bool privateFolder(const QByteArray &path, bool make)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT || !make || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) ||
            ::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

// The content of the note at path when it is a regular file of this user of a note's
// size; none otherwise.
std::optional<QByteArray> noteContent(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size <= kMaxNoteBytes) {
        QByteArray bytes(qsizetype(st.st_size), '\0');
        if (::read(fd, bytes.data(), size_t(bytes.size())) == bytes.size())
            content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

// The device and inode a note's name begins with ("<device>_<inode>_"); none for any other
// name.
std::optional<std::pair<uint64_t, uint64_t>> keyOfNote(QByteArrayView name)
{
    const auto number = [](QByteArrayView text) -> std::optional<uint64_t> {
        const bool digits =
            !text.isEmpty() && text.size() <= 13 && std::all_of(text.begin(), text.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
            });
        bool ok = false;
        const qulonglong value = digits ? text.toByteArray().toULongLong(&ok, 36) : 0;
        return ok ? std::optional<uint64_t>(value) : std::nullopt;
    };
    const qsizetype first = name.indexOf('_');
    const qsizetype second = first < 0 ? -1 : name.indexOf('_', first + 1);
    if (second < 0)
        return std::nullopt;
    const auto device = number(name.first(first));
    const auto inode = number(name.sliced(first + 1, second - first - 1));
    if (!device || !inode)
        return std::nullopt;
    return std::pair(*device, *inode);
}

// The notes of files with inode inode on the devices wanted, a few at most.
std::vector<CutShortNotes::TNote> notesWhere(uint64_t inode, const std::function<bool(uint64_t)> &wanted)
{
    std::vector<CutShortNotes::TNote> found;
    const QByteArray notes = CutShortNotes::folder(false);
    if (notes.isEmpty())
        return found;
    DIR *dir = ::opendir(notes.constData());
    if (!dir)
        return found;
    std::vector<std::pair<QByteArray, uint64_t>> named;
    while (const dirent *entry = ::readdir(dir)) {
        const auto key = keyOfNote(entry->d_name);
        if (key && key->second == inode && wanted(key->first))
            named.emplace_back(notes + '/' + entry->d_name, key->first);
        if (named.size() >= kMaxNotesRead)
            break;
    }
    ::closedir(dir);
    for (auto &[path, device] : named) {
        const std::optional<QByteArray> content = noteContent(path);
        if (!content)
            continue;
        if (std::optional<QByteArray> copies = CutShortNotes::read(*content, device, inode))
            found.push_back({std::move(path), std::move(*copies)});
    }
    return found;
}

} // namespace

namespace CutShortNotes {

QByteArray folder(bool make)
{
    const QByteArray state = stateHome();
    if (state.isEmpty())
        return {};
    if (make && !QDir().mkpath(QFile::decodeName(state)))
        return {};
    const QByteArray own = state + "/marlune";
    const QByteArray notes = own + "/cut-short";
    if (!privateFolder(own, make) || !privateFolder(notes, make))
        return {};
    return notes;
}

QByteArray add(uint64_t device, uint64_t inode, QByteArrayView copies)
{
    const QByteArray content = keyOf(device, inode) + '\n' + copies.toByteArray();
    if (!read(content, device, inode))
        return {};
    const QByteArray notes = folder(true);
    if (notes.isEmpty())
        return {};
    // Synced as the copies it leads to are.
    return TempFolder::writeNewFile(notes + '/' + keyOf(device, inode) + '_', content, true);
}

void drop(const QByteArray &note)
{
    if (!note.isEmpty())
        ::unlink(note.constData());
}

std::vector<TNote> of(uint64_t device, uint64_t inode)
{
    return notesWhere(inode, [device](uint64_t noted) { return noted == device; });
}

std::vector<TNote> ofOtherDevices(uint64_t device, uint64_t inode)
{
    return notesWhere(inode, [device](uint64_t noted) { return noted != device; });
}

std::optional<QByteArray> read(QByteArrayView content, uint64_t device, uint64_t inode)
{
    const QByteArray key = keyOf(device, inode) + '\n';
    if (content.size() > kMaxNoteBytes || !content.startsWith(key))
        return std::nullopt;
    const QByteArrayView copies = content.sliced(key.size());
    if (!copies.startsWith('/') || copies.size() > PATH_MAX || copies.contains('\0'))
        return std::nullopt;
    return copies.toByteArray();
}

} // namespace CutShortNotes
