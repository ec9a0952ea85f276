/*
 * Resolves a document address into a container tree held under one root. setLevels walks the
 * address parts from the disk file down, finding or making each level's child with addNode,
 * opening containers and recording the deepest node reached as the root's m_pLast. The tree is
 * reused only while the disk file's name, size and modification time match what the root recorded.
 * Every query about the current node (its temporary file, address, type, neighbours, sibling
 * lists) starts from that m_pLast; navigation moves it, then resolves again through the node's own
 * file-info line. The root carries the manager's work control, and swapTree exchanges roots while
 * each manager keeps its own control.
 */
#include "containers/Nodeman.h"

#include "containers/MuZipBase.h"
#include "containers/MuZipLib.h"
#include "core/FileNameBytes.h"
#include "core/MuWorkControl.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/Muutil.h"

#include <QFile>

// Built at static initialisation with its own empty root, like any other manager.
TNodeMan NodeMan;

namespace {

using MuFileTypes::TYPE_EBOOK;
using MuFileTypes::TYPE_IMAGE;
using MuFileTypes::TYPE_PDF;
using MuFileTypes::TYPE_TEXT;
using MuFileTypes::TYPE_ZIP;

bool isEmptyName(const QString &name)
{
    // "0" counts as no name: it is the same placeholder addNode gives an empty address part.
    return name.isEmpty() || name == u"0";
}

// The modification time of a disk file in ms since 1970; 0 when it is missing.
int64_t modifiedMs(const FileNameBytes::FileFacts &facts)
{
    // Nanoseconds to milliseconds, e.g. 1,500,000,000 ns gives 1500; anything not a regular file
    // gives 0, so a vanished file never matches a recorded time.
    return facts.regular ? facts.mtimeNs / 1000000 : 0;
}

// The neighbour of the current node step places away; at either end of a container
// the container's own neighbour one level up.
TNode *neighbour(TNode *last, int step)
{
    // Each pass looks for n among its parent's children and steps from there. Example: n third of
    // five with step +1 gives index 3; n last of five gives 5, out of range, so the walk climbs
    // and looks beside the parent instead. A name not found leaves i at -1, which also climbs.
    for (TNode *n = last; n;) {
        TNode *parent = n->getParent();
        // Only the root has no parent, so the walk ends there with no neighbour.
        if (!parent)
            return nullptr;
        const TNodeList *siblings = parent->m_arrChild.get();
        int i = TNode::indexOf(siblings, n->getName());
        if (i >= 0)
            i += step;
        if (siblings && i >= 0 && i < siblings->count()) {
            TNode *found = siblings->at(i);
            // The found sibling's parent pointer is set so later walks up from it pass through
            // this parent.
            found->setParent(parent);
            return found;
        }
        n = parent;
    }
    return nullptr;
}

} // namespace

// The shared settings keep their values: a tree made for a resolve on a worker
// thread must not change what every other tree reads.
TNodeMan::TNodeMan() : m_pRoot(std::make_unique<TNode>()) {}

TNodeMan::~TNodeMan() = default;

// ------------------------------------------------------------------------ work control

void TNodeMan::setWorkControl(TMuWorkControl *control)
{
    m_pControl = control;
    // Nodes reach their root but not this manager, so the root carries the same control for them
    // to see.
    m_pRoot->m_pWorkControl = control;
}

bool TNodeMan::cancelled() const
{
    // Without a control nothing ever counts as cancelled.
    return m_pControl && m_pControl->Cancelled();
}

void TNodeMan::swapTree(TNodeMan &other)
{
    if (&other == this)
        return;
    // Nodes know their parents and their root, never their manager: the roots
    // change hands whole. The controls stay with the managers.
    m_pRoot.swap(other.m_pRoot);
    // The roots moved, so each is given its new manager's control again.
    m_pRoot->m_pWorkControl = m_pControl;
    other.m_pRoot->m_pWorkControl = other.m_pControl;
}

// ------------------------------------------------------------------------------ resolving

bool TNodeMan::set(TNodeOwner view, const QString &line, int pos)
{
    // pos is dropped here; setData ignores it as well.
    return setData(view, line, pos);
}

bool TNodeMan::set(TNodeOwner view, int pos)
{
    // The current node's address is fed back through the parser, so the tree is checked against
    // the disk file again.
    return set(view, getFileName(view), pos);
}

bool TNodeMan::setData(TNodeOwner view, const QString &line, int)
{
    TMuFileInfo info;
    // getSplit parses the line; its files come out disk path first, one entry per level.
    if (!getSplit(&info, line))
        return false;
    return setLevels(view, info.getFiles());
}

bool TNodeMan::setLevels(TNodeOwner view, QStringList parts)
{
    TNode *root = m_pRoot.get();
    if (!root)
        return false;
    const QString disk = parts.value(0);
    if (disk.isEmpty())
        return false;
    // Each resolve starts with no error, so getLastError reports only this one.
    root->m_lastError = {};
    root->m_pWorkControl = m_pControl;

    // The tree is kept only for the same disk file, unchanged since it was read.
    const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(FileNameBytes::SystemPath(disk));
    const int64_t size = facts.size;
    const int64_t time = modifiedMs(facts);
    // The old tree is dropped when nothing was loaded, the path differs, or size or time changed.
    // Example: a file rewritten at the same size but with a new time is read afresh.
    if (isEmptyName(root->m_sName) || root->m_sName != disk || size != root->m_nSize ||
        time != root->m_nTime)
        root->clearNode(root);
    root->m_nSize = size;
    root->m_nTime = time;
    // Starting at the root means a walk that stops early leaves the current node at the deepest
    // level reached.
    root->m_pLast = root;

    TNode *n = root;
    // The cancel check runs before each level, so a stop leaves deeper levels untouched.
    for (int i = 0; i < parts.size() && i < kMaxLevels && !cancelled(); ++i) {
        if (i == 0) {
            root->set(view, parts[0], true);
            root->m_pLast = root;
            if (root->isContainer()) {
                root->open(view);
                if (!root->hasChild())
                    break;
                // An address of the disk file alone gets an empty part, so the next pass opens the
                // archive's first member.
                if (parts.size() == 1)
                    parts.append(QString());
            }
            continue;
        }
        QString part = parts[i];
        // The empty part is replaced by the first child's name, then resolved like any named part.
        if (part.isEmpty()) {
            // An address that ends in a container stands for its first member.
            if (n->isContainer())
                n->open(view);
            if (!n->hasChild())
                break;
            part = n->getChild()->first()->getName();
            parts[i] = part;
            if (part.isEmpty())
                break;
        }
        // addNode always returns an existing or new child while the container lists any; null only
        // for a null parent.
        TNode *c = addNode(view, n, part, true);
        if (!c)
            break;
        // The node is made current before any stop below, so a text or image member stays current.
        root->m_pLast = c;
        c->setParent(n);
        if (c->isContainer()) {
            // A container as the last part gets an empty part appended. Example: "a.zip", "x.cbz"
            // becomes "a.zip", "x.cbz", "" and the next pass opens x.cbz's first member.
            if (i == parts.size() - 1)
                parts.append(QString());
        } else if (MuUtils::checkFileExt(part, TMuFileBase::getExtTextOnly()) ||
                   MuUtils::checkFileExt(part, TMuFileBase::getExtImageOnly())) {
            // Text and image members end the descent; a later part is not followed.
            break;
        }
        n = c;
    }
    // the levels below a stop were not resolved
    return !cancelled();
}

TNode *TNodeMan::addNode(TNodeOwner view, TNode *parent, const QString &name, bool open)
{
    if (!parent)
        return nullptr;
    TNodeList *children = parent->getChild();
    QString wanted = name;
    // Lookups run in order of trust: exact name, "\" form, position, file name, first child.
    int c = TNode::indexOf(children, wanted);
    // Addresses carry "/" where archives list "\": the member in the named folder
    // comes before any namesake elsewhere.
    if (c < 0 && wanted.contains(u'/'))
        c = TNode::indexOf(children, QString(wanted).replace(u'/', u'\\'));
    if (c < 0) {
        if (wanted.isEmpty())
            wanted = QStringLiteral("0");
        // A decimal part picks a child by position when no child has that name. Example: "2" among
        // five children gives the third; "7" falls through to the file-name search.
        if (MuUtils::checkNum(wanted)) {
            bool ok = false;
            const int value = wanted.toInt(&ok);
            if (ok && value >= 0 && value < children->count())
                c = value;
        }
    }
    if (c < 0) {
        // By file name alone (a folder renamed since): the last with that very file
        // name, else the last whose file name matches lower-cased.
        const QString file = MuUtils::extractMemberName(wanted);
        const QString folded = file.toLower();
        int loose = -1;
        // The loop runs to the end, so the last exact file-name match wins; a case-folded match is
        // kept only as a fallback.
        for (int i = 0; i < children->count(); ++i) {
            const QString own = MuUtils::extractMemberName(children->at(i)->getName());
            if (own == file)
                c = i;
            else if (own.toLower() == folded)
                loose = i;
        }
        if (c < 0)
            c = loose;
    }
    // Any non-empty list yields a child here, so a new node is made only for a container that
    // lists nothing.
    if (c < 0 && !children->isEmpty())
        c = 0;

    TNode *node = nullptr;
    if (c >= 0) {
        node = children->at(c);
    } else {
        auto made = std::make_unique<TNode>(parent);
        node = made.get();
        // The children list takes ownership; the node's name is set after it is in place.
        children->append(std::move(made));
        node->set(view, wanted, false);
    }
    node->setParent(parent);
    // The parent records which child the address chose.
    parent->setLast(node);
    if (open)
        node->open(view);
    return node;
}

// --------------------------------------------------------------------------- current node

TNode *TNodeMan::getNodeLast()
{
    // The root's m_pLast is the current node for the whole tree.
    return m_pRoot ? m_pRoot->m_pLast : nullptr;
}

QString TNodeMan::getTempFile(TNodeOwner view)
{
    return getTempFile(view, getNodeLast());
}

QString TNodeMan::getTempFile(TNodeOwner view, TNode *node)
{
    return node ? node->getTempFile(view, node) : QString();
}

QString TNodeMan::getTempFile_Last(TNodeOwner view)
{
    const QString last = TNode::getTempFile_Last();
    // The temporary file TNode last produced is preferred; its absence or "0" falls back to the
    // current node's file.
    return isEmptyName(last) ? getTempFile(view) : last;
}

bool TNodeMan::getFileInfo(TNodeOwner view, TMuFileInfo *info)
{
    return getFileInfo(view, info, getNodeLast());
}

bool TNodeMan::getFileInfo(TNodeOwner, TMuFileInfo *info, TNode *node)
{
    if (!info || !node)
        return false;
    // The record is made from the chain's names themselves, as its line would read.
    const QStringList levels = node->getLevels(node);
    // An empty disk name makes the chain unusable as an address.
    if (levels.isEmpty() || levels.first().isEmpty())
        return false;
    info->clear();
    // Members' paths read "\" as "/", as their lines always did; the disk file keeps its
    // own name, which may hold a "\".
    for (int i = 0; i < levels.size() && i < TMuFileInfo::MaxParts; ++i) {
        if (!levels.at(i).isEmpty())
            info->set(i, i == 0 ? levels.at(i) : QString(levels.at(i)).replace(u'\\', u'/'));
    }
    return true;
}

QString TNodeMan::getFileName(TNodeOwner view)
{
    return getFileName(view, getNodeLast());
}

QString TNodeMan::getFileName(TNodeOwner view, TNode *node)
{
    return node ? node->getFileName(view, node) : QString();
}

QString TNodeMan::getFileName(TNodeOwner view, TNode *node, const QString &sep, bool temp)
{
    return node ? node->getFileName(view, node, sep, temp) : QString();
}

QString TNodeMan::getNodeFileName(TNode *node)
{
    QStringList names;
    for (TNode *n = node; n && n->getParent(); n = n->getParent())
        names.prepend(n->getName());
    return names.join(u'\t');
}

QString TNodeMan::getFileData(TNodeOwner view)
{
    return getFileData(view, getNodeLast());
}

QString TNodeMan::getFileData(TNodeOwner view, TNode *node)
{
    // The root builds the line for any node, including its position and count.
    return node && m_pRoot ? m_pRoot->getFileData(view, node) : QString();
}

int TNodeMan::getType(bool ebookToo)
{
    TNode *last = getNodeLast();
    if (!last)
        return 0;
    const int type = last->getType();
    TNode *parent = last->getParent();
    // A PDF node keeps its own kind. Otherwise a child of a PDF reports PDF, and a child of a book
    // reports the book only when ebookToo is set.
    if (type != TYPE_PDF && parent) {
        const int parentType = parent->getType();
        if (parentType == TYPE_PDF || (ebookToo && parentType == TYPE_EBOOK))
            return parentType;
    }
    return type;
}

int TNodeMan::count()
{
    return m_pRoot ? m_pRoot->count() : 0;
}

int TNodeMan::getPos()
{
    // -1 marks no tree, unlike count's 0.
    return m_pRoot ? m_pRoot->getPos() : -1;
}

QString TNodeMan::getEpubTitle(TNodeOwner)
{
    TNode *last = getNodeLast();
    return last ? last->getNameToc() : QString();
}

// -------------------------------------------------------------------- neighbours and pages

TNode *TNodeMan::getNextNode()
{
    return neighbour(getNodeLast(), +1);
}

TNode *TNodeMan::getPrevNode()
{
    return neighbour(getNodeLast(), -1);
}

TNode *TNodeMan::getNextNode(TNodeOwner)
{
    return getNextNode();
}

TNode *TNodeMan::getPrevNode(TNodeOwner)
{
    return getPrevNode();
}

TNode *TNodeMan::currentContainer()
{
    TNode *last = getNodeLast();
    if (!last)
        return nullptr;
    // A container is its own list of documents; a loose member with no container parent stands
    // alone.
    if (last->isContainer())
        return last;
    TNode *parent = last->getParent();
    return parent && parent->isContainer() ? parent : last;
}

TNode *TNodeMan::getNode_FileList(TNodeOwner)
{
    return currentContainer();
}

bool TNodeMan::goPage(TNodeOwner view, TNode *node)
{
    if (!node || !m_pRoot)
        return false;
    // The node becomes current, then its own file-info line is resolved again, so it is opened and
    // extracted the usual way.
    m_pRoot->m_pLast = node;
    return setData(view, getFileData(view), -1);
}

bool TNodeMan::goPage(TNodeOwner view, int index)
{
    TNode *last = getNodeLast();
    TNode *parent = last ? last->getParent() : nullptr;
    TNode *child = parent && parent->m_arrChild ? parent->m_arrChild->at(index) : nullptr;
    if (!child)
        return false;
    // The parent pointer is set first so the child's address, built by walking up, passes through
    // this parent.
    child->setParent(parent);
    return goPage(view, child);
}

bool TNodeMan::goFirst(TNodeOwner view)
{
    return goPage(view, 0);
}

bool TNodeMan::goLast(TNodeOwner view)
{
    TNode *last = getNodeLast();
    TNode *parent = last ? last->getParent() : nullptr;
    if (!parent || !parent->m_arrChild)
        return false;
    // The last sibling's index is the count less one.
    return goPage(view, parent->m_arrChild->count() - 1);
}

// ----------------------------------------------------------------------------------- lists

std::unique_ptr<QStringList> TNodeMan::getFileList(TNodeOwner view)
{
    auto list = std::make_unique<QStringList>();
    TNode *node = getNode_FileList(view);
    // Without a listing from the archive reader the list stays empty, even when children exist.
    if (!node || !node->m_pZip || !node->m_pZip->hasListing() || !node->m_arrChild)
        return list;
    const TNodeList *children = node->m_arrChild.get();
    const bool book = node->getType() == TYPE_EBOOK;
    for (int i = 0; i < children->count(); ++i) {
        // In a book only children with a contents title are listed.
        if (!book || !children->at(i)->getNameToc().isEmpty())
            list->append(children->at(i)->getName());
    }
    // A book with no titled chapter lists every chapter instead.
    if (book && list->isEmpty()) {
        for (int i = 0; i < children->count(); ++i)
            list->append(children->at(i)->getName());
    }
    return list;
}

std::unique_ptr<QStringList> TNodeMan::getTocList(TNodeOwner view)
{
    auto list = std::make_unique<QStringList>();
    TNode *node = getNode_FileList(view);
    // Only a book has contents titles; any other container gives an empty list.
    if (!node || node->getType() != TYPE_EBOOK || !node->m_arrChild)
        return list;
    for (int i = 0; i < node->m_arrChild->count(); ++i) {
        const QString title = node->m_arrChild->at(i)->getNameToc();
        if (!title.isEmpty())
            list->append(title);
    }
    return list;
}

std::unique_ptr<QStringList> TNodeMan::getFolderList(TNodeOwner)
{
    auto list = std::make_unique<QStringList>();
    TNode *root = m_pRoot.get();
    // A copy of the root archive's folder list; empty when the root has no archive reader or it
    // has no list.
    if (root && root->m_pZip && root->m_pZip->getFolderList())
        *list = *root->m_pZip->getFolderList();
    return list;
}

namespace {

// The members of archive node as addresses: its chain, TAB, the member.
QStringList prefixedEntries(TNodeMan &tree, TNodeOwner view, TNode *node)
{
    QStringList out;
    if (!node || node->getType() != TYPE_ZIP || !node->m_pZip || !node->m_pZip->hasListing())
        return out;
    // The node's own address serves as the prefix for each member below.
    const QString chain = tree.getFileName(view, node);
    const QStringList levels = node->getLevels(node);
    const QString own = node->getName();
    const TMuZipLib &zip = *node->m_pZip;
    out.reserve(zip.listedCount());
    for (int i = 0; i < zip.listedCount(); ++i) {
        const QString entry = zip.listedPath(i);
        // An entry equal to the node's own name takes the chain as it is; others are the node's
        // levels plus the entry, made into an address by TNode::addressOf.
        out.append(entry == own ? chain : TNode::addressOf(levels + QStringList(entry)));
    }
    return out;
}

} // namespace

std::unique_ptr<QStringList> TNodeMan::getFolderList(TNodeOwner view, TNode *node, QStringList *list)
{
    // The returned list holds only this node's members; list gathers, without duplicates, those of
    // nested archives too.
    auto out = std::make_unique<QStringList>(prefixedEntries(*this, view, node));
    if (list) {
        for (const QString &line : *out) {
            if (!list->contains(line))
                list->append(line);
        }
    }
    if (node && node->getType() == TYPE_ZIP && node->m_arrChild) {
        for (int i = 0; i < node->m_arrChild->count(); ++i) {
            TNode *child = node->m_arrChild->at(i);
            // Nested archives add only to list; what the recursive call returns is discarded.
            if (child->getType() == TYPE_ZIP)
                getFolderList(view, child, list);
        }
    }
    return out;
}

std::unique_ptr<QStringList> TNodeMan::getFolderListAll(TNodeOwner view)
{
    auto list = std::make_unique<QStringList>();
    // Walking from the root collects every archive already opened in the tree.
    getFolderList(view, m_pRoot.get(), list.get());
    MuUtils::sortArray(*list, false);
    return list;
}

std::unique_ptr<QStringList> TNodeMan::getFolderListLast(TNodeOwner view)
{
    auto list = std::make_unique<QStringList>();
    TNode *root = m_pRoot.get();
    const bool rootArchive = root && root->getType() == TYPE_ZIP;
    // The walk goes up from the current node. Books are passed through; a text or PDF level is
    // passed through only when the root is an archive, and any other kind that is not an archive
    // ends the walk.
    for (TNode *n = getNodeLast(); n; n = n->getParent()) {
        const int type = n->getType();
        if (type == TYPE_EBOOK)
            continue;
        if (type == TYPE_TEXT || type == TYPE_PDF) {
            if (rootArchive)
                continue;
            break;
        }
        if (type != TYPE_ZIP)
            break;
        // Each archive on the way adds its members once, whatever level they came from.
        for (const QString &line : prefixedEntries(*this, view, n)) {
            if (!list->contains(line))
                list->append(line);
        }
    }
    MuUtils::sortArray(*list, false);
    return list;
}

void TNodeMan::changeListLast(TNodeOwner, QStringList *list, const QString &line)
{
    if (!list || isEmptyName(line))
        return;
    const std::unique_ptr<TMuFileInfo> info = getSplit(line);
    if (!info)
        return;
    const QStringList parts = info->getFiles();
    // As many entries as the line has parts are removed from the end, then the parts are appended.
    // Example: a, b, c with parts x, y gives a, x, y.
    for (int k = 0; k < parts.size() && !list->isEmpty(); ++k)
        list->removeLast();
    list->append(parts);
}

void TNodeMan::changeFolderListLast(TNodeOwner, QStringList *list, const QString &line)
{
    if (!list || isEmptyName(line))
        return;
    const QString temp = MuUtils::getTempPath().toLower();
    // Addresses inside the temporary folder are skipped, compared case-blind.
    if (!temp.isEmpty() && line.toLower().startsWith(temp))
        return;
    const std::unique_ptr<TMuFileInfo> info = getSplit(line);
    if (!info)
        return;
    const QString all = info->getFileAll();
    for (const QString &entry : *list) {
        // A line already covered by any entry, as a substring, leaves the list unchanged.
        if (entry.contains(all))
            return;
    }
    list->removeAll(QString());
    // When the first entry is an archive, the list collapses to that archive before the new line
    // is added.
    if (!list->isEmpty() && MuUtils::getType(list->first()) == TYPE_ZIP)
        *list = QStringList{list->first()};
    list->append(line);
}

QString TNodeMan::getThumbFile(TNodeOwner view, const QString &line)
{
    TNode *root = m_pRoot.get();
    const std::unique_ptr<TMuFileInfo> info = getSplit(line);
    if (!root || !info)
        return QString();
    const int type = MuUtils::getType(info->getName(false));
    // The kind comes from the member name alone; only images, PDFs and archives can give a
    // thumbnail.
    if (type != TYPE_IMAGE && type != TYPE_PDF && type != TYPE_ZIP)
        return QString();
    // The root's thumbnail flag is set only for this resolve. The resolve moves the current node
    // to line, and its result is not checked.
    root->setThumb(true);
    set(view, line, -1);
    const QString file = getTempFile(view);
    root->setThumb(false);
    // Only a temporary file of image kind counts; anything else gives "".
    return MuUtils::getType(file) == TYPE_IMAGE ? file : QString();
}

// ----------------------------------------------------------------------------- name search

int TNodeMan::indexOf(const TNodeList *list, const QString &name)
{
    return TNode::indexOf(list, name);
}

int TNodeMan::indexOf(TNode *node, const QString &name)
{
    return node ? TNode::indexOf(node->m_arrChild.get(), name) : -1;
}

TNode *TNodeMan::indexOfNode(const TNodeList *list, const QString &name)
{
    const int i = TNode::indexOf(list, name);
    // Null when the name is not found.
    return i >= 0 ? list->at(i) : nullptr;
}

// ------------------------------------------------------------------------- temporary files

void TNodeMan::clearTempFiles()
{
    // Applies to the temporary files of every tree, not just this one.
    TNode::clearTempFiles();
}
