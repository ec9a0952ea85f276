#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

class QObject;

// Disk, folder and system helpers: paths, special folders, the temporary folder,
// folder listings, comparing, copying and deleting files, file attributes, the
// per-user start-up entry, shortcut files, starting a program and waiting for it,
// and placing a window. Every function is stateless and reports failure by its
// result (false, -1, an empty text, nothing added); none throws.
//
// Disk paths use "/". A path is absolute when it starts with "/"; the slash
// helpers leave relative paths as they are.

// ---- Paths and names ----------------------------------------------------------------

// The text's last unit as a text; empty for an empty text.
QString GetLastChar(const QString &text);

// An absolute path with "/" appended when it does not end with one; a relative path
// (and an empty one) unchanged.
QString GetPathWithSlash(const QString &path);

// An absolute path without one trailing "/"; with keepDriveRoot the root "/" stays
// "/" (without it the root gives an empty text). A relative path unchanged.
QString GetPathNoSlash(const QString &path, bool keepDriveRoot);

// The parent folder, ending with "/": "/a/b/" and "/a/b" give "/a/", "/a" gives "/".
// The root's parent is the root. A relative path keeps everything up to its last "/".
QString GetPrevPath(const QString &path);

// The path with "/" appended when its last unit is not "/" (relative paths too);
// an empty path stays empty.
QString MuGetPath(const QString &path);

// The file name without folder and extension ("/a/b.tar.gz" gives "b.tar"); a name
// that is only an extension (".txt") is returned whole.
QString MuExtractFileName(const QString &path);

// The extension without its dot ("gz"); empty when there is none or the name is only
// an extension (".txt").
QString MuExtractFileExt(const QString &path);

// The special folder with that shell folder number (5 documents, 16 the desktop
// folder; see platform/ShellFolders.h), ending with "/"; empty when unknown.
QString GetSpecialFolderName(int csidl);

// The temporary folder named by an environment variable, ending with "/": an empty
// name means "temp". The variable is looked up as written, then upper-cased; "temp"
// and "tmp" fall back to TMPDIR, then "/tmp". Doubled "//" become "/". When another
// variable is not set (or is only "/"), the program's folder.
QString GetTempPathA(const QString &varName);

// ---- Files and folders ------------------------------------------------------------

// Attribute bits in the old DOS/Windows numbering, as stored in settings and lists.
enum MuFileAttr : uint32_t {
    faReadOnly = 0x01,  // the owner has no write permission
    faHidden = 0x02,    // the name starts with "."
    faSysFile = 0x04,   // a device, pipe or socket
    faDirectory = 0x10, // a folder (or a link to one)
    faArchive = 0x20,   // a regular file (or a link to one)
    faSymLink = 0x400,  // a symbolic link (the reparse-point bit)
};

// What MuGetFileAttr gives for a name that names nothing.
inline constexpr uint32_t kNoFileAttributes = 0xFFFFFFFF;

// The attribute bits of a file or folder; kNoFileAttributes when it does not exist.
uint32_t MuGetFileAttr(const QString &path);

// The file's size in bytes (64-bit); -1 when its status cannot be read.
int64_t getfilesize(const QString &path);

// True when the file or folder exists and any of its attribute bits is in mask.
bool CheckFileAttr(const QString &path, unsigned mask);

// True for a symbolic link (also a dangling one).
bool CheckSymLink(const QString &path);

// True when source should be copied over destination: false when the source cannot
// be examined; true when the destination cannot, when the sizes differ, or when the
// destination's modification time (whole seconds) is earlier than the source's.
bool MuFileCompare(const QString &source, const QString &destination);

enum TMuFileCopyMode : int32_t {
    mfcIfNewer = 0,   // copy when MuFileCompare says so
    mfcIfMissing = 1, // copy only when the destination does not exist
    mfcAlways = 2,    // any other value copies always
};

// Copies source to destination as the mode says; true when the destination is as
// wanted (copied or rightly left alone). The copy goes to a temporary file beside the
// destination and is renamed over it, so a failed copy leaves the old destination; the
// destination's folder is created when missing; the copy gets the source's access and
// modification times.
bool MuFileCopy(const QString &destination, const QString &source, TMuFileCopyMode mode);

// Why the trash did not take a file.
enum class TTrashFailure {
    None,
    NoTrashOnItsDisk, // the file's own file system has no trash this user may use
    TrashUnwritable,  // the trash may not be changed
    FolderUnwritable, // the file's folder may not be changed
    Other,
};

// Deletes a file or a folder with everything in it, to the desktop's trash when
// recycle is set. Every file system has its trash, and the file only ever moves within
// its own (a rename, never a copy): the user's trash in the data folder for the file
// system that holds it, the trash at the top of any other one (see MoveToTopTrash). The
// trash is laid out as the desktop does; a name too long for the trash's index is kept
// there under a shortened one. A symbolic link is deleted itself, never what it points
// to. When the trash cannot take the path, it stays where it is (false, with the reason
// in *why): it is never removed for good instead. True when the path no longer exists
// afterwards. The root folder and an empty path are refused.
bool FileDelete(const QString &path, bool recycle, TTrashFailure *why = nullptr);

// The mount point of the file system that holds path (a file or folder): the highest
// folder above it on the same device, with links resolved. Empty when path's folder
// cannot be reached.
QString FileSystemTop(const QString &path);

// Moves path into the trash at topFolder, the top of its file system:
// topFolder/.Trash/<uid> when .Trash is a folder with the sticky bit and no link (the
// <uid> folder made when missing), else topFolder/.Trash-<uid>, made with mode 700 when
// missing. A link, or a folder of another user, is never used as a trash or a part of
// one; the info file's path is relative to topFolder. NoTrashOnItsDisk when neither
// trash can be used. FileDelete calls it with FileSystemTop for a file on another file
// system than the user's trash; a plain folder may stand in for a mount point here.
TTrashFailure MoveToTopTrash(const QString &path, const QString &topFolder);

// Adds the full path of every file below folder, at any depth, to list. Linked folders
// are followed, but no folder is entered twice (so link loops end).
void _FindFileFunc(QStringList *list, const QString &folder);

// Lists one folder: sub-folders go to folders as full paths ending with "/" (with
// withParent, ".." too, as folder + "../"), everything else to files as full paths.
// Without showHidden, hidden entries (names starting with ".") and devices, pipes and
// sockets are left out. Entries come in the order the system gives. Either list may
// be null. False when the folder cannot be opened.
bool GetDirList(QStringList *folders, QStringList *files, const QString &folder, bool showHidden,
                bool withParent);

// Sorts the list in place, ascending or (descending != 0) descending, ignoring case;
// equal items keep their order.
void SortStringList(QStringList *list, int descending);

// ---- Start-up entry, shortcuts and programs ---------------------------------------

// Makes the program start when the user logs in: a desktop entry "<name>.desktop" in
// the user's autostart folder running program with arguments (never through a shell).
// Only the user's own entry can be made: root 1 (all users) is refused. True when written.
bool AutoRun_Reg(const QString &name, const QString &program, const QStringList &arguments, int root);

// Removes the start-up entry AutoRun_Reg made under that name; an entry that this
// program did not write is left alone (false). True when no entry of ours is left.
bool AutoRun_Del(const QString &name, int root);

// Makes the shortcut file folder + "/" + name + ".desktop", a desktop link to target
// described by name. text is not used. Unless noCheck is set, nothing is made (false)
// when folder + "/" + name + ".pif" does not exist. True when the file was written.
bool CreateShortCut(const QString &name, const QString &folder, const QString &target, const QString &text,
                    bool noCheck);

// Starts program with argument1 and argument2 (each only when not empty) as separate
// arguments, never through a shell, and waits until it ends, letting the application
// handle its events (and so repaint its windows) every 5 ms. window and show are not
// needed here. False when the program could not be started.
bool ShellExecWait(QObject *window, const QString &program, const QString &argument1,
                   const QString &argument2, int show);

// The top-left position for a window of width x height centred on the main window and
// kept on the screen, or centred on the screen when the main window is not visible.
// The window layer hands in the main window's frame, its visibility and the screen size.
void GetWinRect(QPoint &point, int width, int height, const QRect &mainWindow, bool mainVisible,
                const QSize &screen);
