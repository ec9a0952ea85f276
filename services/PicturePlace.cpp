/*
 * Finds the 1-based place and the count of the picture page a view shows. It first looks among the
 * picture members under the parent of the view's last node, then among the picture files in the
 * disk folder, ordered as the next-file command orders them. If neither finds the page, it reports
 * 1 of 1.
 */
#include "services/PicturePlace.h"

#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/Mufilebase.h"
#include "services/MainText.h"
#include "view/MuViewText.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The width the next-file command sorts folder names with.
constexpr int kNaturalKeyWidth = 16;

TPicturePlace placeInContainer(TMuViewText &view)
{
    TNode *last = view.NodeMan().getNodeLast();
    TNode *parent = last ? last->getParent() : nullptr;
    TNodeList *members = parent && parent->hasChild() ? parent->getChild() : nullptr;
    TPicturePlace place;
    for (int i = 0; members && i < members->count(); ++i) {
        TNode *member = members->at(i);
        if (!member || !TMuFileBase::isImageFile(member->getName(), false))
            continue;
        ++place.count;
        if (member == last)
            place.number = place.count;
    }
    // A last node that is not among the picture members gives zeros, so the caller turns to the
    // folder.
    return place.number > 0 ? place : TPicturePlace();
}

TPicturePlace placeInFolder(const QString &diskFile, bool natural)
{
    const QFileInfo file(diskFile);
    const QDir folder = file.dir();
    QStringList pictures;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (TMuFileBase::isImageFile(name, false))
            pictures << folder.filePath(name);
    }
    // Found by its exact name among them, as the next-file command walks the folder.
    const qsizetype at =
        NaturalSorted(pictures, kNaturalKeyWidth, natural).indexOf(folder.filePath(file.fileName()));
    // A file missing from the sorted list gives zeros.
    if (at < 0)
        return {};
    return {int(at) + 1, int(pictures.size())};
}

} // namespace

TPicturePlace PicturePlace(TMuViewText &view, bool natural)
{
    if (view.ImageDocumentPath().isEmpty())
        return {};
    const TPicturePlace inContainer = placeInContainer(view);
    if (inContainer.number > 0)
        return inContainer;
    const QString address = view.GetFileName();
    // Only the text before the first tab is the disk path; with no tab, left(-1) keeps the whole
    // name.
    const TPicturePlace inFolder = placeInFolder(address.left(address.indexOf(u'\t')), natural);
    // A picture document always gets a place, even when it is found in neither list.
    return inFolder.number > 0 ? inFolder : TPicturePlace{1, 1};
}
