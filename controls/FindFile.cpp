/*
 * Searches a folder tree for files whose names match a name.extension mask. Find resets the result
 * lists and the visited set, then FindFunc walks depth first. It lists each folder through
 * GetDirList, filters each entry by its MuGetFileAttr flags and passes files to AddFile for the
 * mask test. FirstVisit keys folders by canonical path so a folder reached twice, through links,
 * is searched once, and OnFolder can veto a folder before it is recorded.
 */
#include "controls/FindFile.h"

#include "core/MulibDisk.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace {

const QChar kSlash = QLatin1Char('/');
constexpr uint32_t kNoAttributes = 0xFFFFFFFF;

} // namespace

TFindFile::TFindFile(QObject *owner) : QObject(owner) {}

TFindFile::~TFindFile() = default;

void TFindFile::SetDir(const QString &folder)
{
    // The closing slash lets entry names be appended straight onto the folder.
    QString dir = folder.isEmpty() ? ProgramFolder::folder() : folder;
    if (!dir.endsWith(kSlash))
        dir += kSlash;
    FDirectory = dir;
}

void TFindFile::SetExt(const QString &mask)
{
    FExt = mask.isEmpty() ? QStringLiteral("*.*") : mask;
}

int TFindFile::Find()
{
    FileList.clear();
    FolderList.clear();
    // The set is cleared before and after, so each Find starts fresh and no paths are kept between
    // searches.
    m_visited.clear();
    FindFunc(FDirectory);
    m_visited.clear();
    return int(FileList.size());
}

void TFindFile::SplitFileName(const QString &text, QString &name, QString &ext)
{
    // Only the last dot splits, so a name with several dots keeps all but the last in its name
    // part.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        name = text;
        ext.clear();
        return;
    }
    name = text.left(dot);
    ext = text.mid(dot + 1);
}

bool TFindFile::FileNameComp(const QString &text, const QString &mask)
{
    if (mask == QLatin1String("*"))
        return true;
    // An empty mask part matches no text, not even an empty one.
    if (mask.isEmpty())
        return false;
    const qsizetype star = mask.lastIndexOf(QLatin1Char('*'));
    if (star < 0)
        return text.compare(mask, Qt::CaseInsensitive) == 0;
    // Only the text before the last "*" counts and anything after it is ignored: "ab*cd" matches
    // every text starting with "ab", and "*x" matches everything.
    const QString prefix = mask.left(star);
    return prefix.isEmpty() || text.startsWith(prefix, Qt::CaseInsensitive);
}

bool TFindFile::FirstVisit(const QString &folder)
{
    // The canonical path resolves links and "..", so two routes to one folder give the same key.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return true; // missing: listed, and the search finds nothing
    if (m_visited.contains(canonical))
        return false;
    m_visited.insert(canonical);
    return true;
}

void TFindFile::FindFunc(const QString &folder)
{
    // The folder is marked visited before OnFolder is asked, so a rejected folder is not offered
    // again in the same Find.
    if (!FirstVisit(folder))
        return;
    bool accept = true;
    if (OnFolder)
        OnFolder(this, folder, accept);
    if (!accept)
        return;
    FolderList.append(folder);

    QString nameMask;
    QString extMask;
    // The mask is split again for each folder searched.
    SplitFileName(FExt, nameMask, extMask);

    // Unsorted: entries come in the order the file system gives them, listed by their
    // names' bytes, so that a name that is not UTF-8 is found as itself.
    QStringList folders;
    QStringList files;
    GetDirList(&folders, &files, folder, true, false);
    for (const QString &path : std::as_const(folders) + files) {
        // Listed paths are taken to start with folder, and folders end with "/"; cutting both
        // leaves the bare entry name.
        const QString entry = path.mid(folder.size()).chopped(path.endsWith(kSlash) ? 1 : 0);
        const uint32_t attributes = MuGetFileAttr(folder + entry);
        // Gone since it was listed, or a link to nothing.
        if (attributes == kNoAttributes || !(attributes & (faDirectory | faArchive | faSysFile)))
            continue;
        if (((attributes & faHidden) && !FShowHidden) || ((attributes & faSysFile) && !FShowSystem))
            continue;
        // Without FindSubFolder a subfolder is recorded but neither searched nor offered to
        // OnFolder; with it, FindFunc records the subfolder itself after its own visit check.
        if (attributes & faDirectory) {
            const QString sub = folder + entry + kSlash;
            if (FindSubFolder)
                FindFunc(sub);
            else
                FolderList.append(sub);
            continue;
        }
        AddFile(folder, entry, nameMask, extMask);
    }
}

void TFindFile::AddFile(const QString &folder, const QString &fileName, const QString &nameMask,
                        const QString &extMask)
{
    QString name;
    QString ext;
    SplitFileName(fileName, name, ext);
    // Both the name and extension parts must match. With ShowFolder the entry is listed under the
    // searched folder's path.
    if (FileNameComp(name, nameMask) && FileNameComp(ext, extMask))
        FileList.append(FShowFolder ? folder + fileName : fileName);
}
