#include "containers/Node.h"

#include "containers/MuZipBase.h"
#include "containers/MuZipLib.h"
#include "core/FileNameBytes.h"
#include "core/MuWorkControl.h"
#include "core/Mubufansi.h"
#include "core/Mubufuni.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/Musortname.h"
#include "core/Muutil.h"
#include "hancode/MuHanCode.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// What every tree shares, whatever thread it resolves on: the extractions made this
// run, the temporary-file list and the file opened last. Held only for the moment
// a table is read or changed, never across an extraction.
std::mutex &sharedLock()
{
    static std::mutex lock;
    return lock;
}

QStringList &tempFiles()
{
    static QStringList files;
    return files;
}

QString &tempFileLast()
{
    static QString path;
    return path;
}

using MuFileTypes::TYPE_EBOOK;
using MuFileTypes::TYPE_PDF;
using MuFileTypes::TYPE_ZIP;

bool isEmptyName(const QString &name)
{
    return name.isEmpty() || name == u"0";
}

bool isContainerType(int type)
{
    return type == TYPE_ZIP || type == TYPE_EBOOK || type == TYPE_PDF;
}

// What identifies one state of a file on disk: replacing or rewriting it changes this.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(FileNameBytes::SystemPath(path));
    if (!facts.regular)
        return {};
    return {true, facts.device, facts.inode, facts.size, facts.mtimeNs};
}

// A member this run extracted: from which container file in which state, and the
// extracted file as it was left. A temporary file is reused only while both still
// match, so a file left by an earlier run, or one extracted from a container that has
// changed since, is extracted again.
struct Extraction {
    QString container;
    FileStamp containerStamp;
    QString member;
    FileStamp file;
};

QHash<QString, Extraction> &extractions()
{
    static QHash<QString, Extraction> map;
    return map;
}

bool isFreshExtraction(const QString &tempFile, const QString &container, const QString &member)
{
    Extraction e;
    {
        std::lock_guard guard(sharedLock());
        const auto it = extractions().constFind(tempFile);
        if (it == extractions().constEnd())
            return false;
        e = *it;
    }
    return e.container == container && e.member == member && e.containerStamp.exists &&
           e.containerStamp == stampOf(container) && e.file.exists && e.file == stampOf(tempFile);
}

void rememberExtraction(const QString &tempFile, const QString &container, const QString &member)
{
    Extraction e{container, stampOf(container), member, stampOf(tempFile)};
    std::lock_guard guard(sharedLock());
    extractions().insert(tempFile, std::move(e));
}

void forgetExtraction(const QString &tempFile)
{
    std::lock_guard guard(sharedLock());
    extractions().remove(tempFile);
}

// The natural-sort key of a name. The program's key maker reuses its buffers, so
// a tree, which may resolve on any thread, brings its own.
QString sortKey(const QString &name)
{
    TMuBufUni stem;
    TMuBufUni key;
    TMuBufUni run;
    return MuSortName.getSortName(name, &stem, &key, &run).toLower();
}

// Lets a front end report to and stop on the tree's work control for one call; it
// never keeps the control, which belongs to whoever resolves the tree now.
class ControlScope {
public:
    ControlScope(TMuZipLib *zip, TMuWorkControl *control) : m_zip(zip) { m_zip->setWorkControl(control); }
    ~ControlScope() { m_zip->setWorkControl(nullptr); }
    ControlScope(const ControlScope &) = delete;
    ControlScope &operator=(const ControlScope &) = delete;

private:
    TMuZipLib *m_zip;
};

// Member texts of books are UTF-8; they end at their first NUL byte.
bool decodeUtf8(TMuBufUni *out, const char *bytes, int n)
{
    const int len = bytes && n > 0 ? static_cast<int>(::strnlen(bytes, static_cast<size_t>(n))) : 0;
    if (len == 0)
        return out->set(0);
    int count = 0;
    const std::unique_ptr<char16_t[]> units = HanEncode_UTF8ToUnicode(count, bytes, len);
    return units && out->set(units.get(), count);
}

} // namespace

// ---------------------------------------------------------------------------- TNodeList

TNodeList::TNodeList() = default;
TNodeList::~TNodeList() = default;

TNode *TNodeList::at(int i) const
{
    return i >= 0 && i < count() ? m_items[static_cast<size_t>(i)].get() : nullptr;
}

void TNodeList::append(std::unique_ptr<TNode> node)
{
    if (!node)
        return;
    m_items.push_back(std::move(node));
    namesChanged();
}

std::unique_ptr<TNode> TNodeList::take(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    auto node = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    namesChanged();
    return node;
}

void TNodeList::namesChanged()
{
    forget();
}

void TNodeList::forget() const
{
    if (!m_lastValid && !m_exactIndexed && !m_foldedIndexed && m_walks == 0 && m_foldedWalks == 0)
        return;
    m_lastValid = false;
    m_lastName.clear();
    m_walks = 0;
    m_foldedWalks = 0;
    m_exactIndexed = false;
    m_foldedIndexed = false;
    QHash<QString, int>().swap(m_exact);
    QHash<QString, int>().swap(m_folded);
}

bool TNodeList::lowersTo(QStringView own, QStringView lowered)
{
    const auto slowly = [&] { return own.toString().toLower() == lowered; };
    // Lower-casing keeps a letter's length in units, but for U+0130, which becomes two.
    if (own.size() != lowered.size())
        return own.size() < lowered.size() && own.contains(QChar(0x130)) && slowly();
    for (qsizetype i = 0; i < own.size();) {
        char32_t c = own[i].unicode();
        qsizetype n = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < own.size() && own[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(own[i], own[i + 1]);
            n = 2;
        }
        const char32_t lower = QChar::toLower(c);
        if (c == 0x130 || (QChar::requiresSurrogates(lower) ? 2 : 1) != n)
            return slowly();
        if (n == 1 ? lowered[i].unicode() != lower
                   : lowered[i] != QChar::highSurrogate(lower) || lowered[i + 1] != QChar::lowSurrogate(lower))
            return false;
        i += n;
    }
    return true;
}

int TNodeList::walk(const QString &name) const
{
    const QString lowered = name.toLower();
    int loose = -1;
    for (int i = 0; i < count(); ++i) {
        const QString &own = m_items[static_cast<size_t>(i)]->m_sName;
        if (own.isEmpty() || own == u"0")
            continue;
        if (own == name)
            return i;
        if (loose < 0 && lowersTo(own, lowered))
            loose = i;
    }
    return loose;
}

int TNodeList::walkFolded(const QString &lowered) const
{
    for (int i = 0; i < count(); ++i) {
        const QString &own = m_items[static_cast<size_t>(i)]->m_sName;
        if (!own.isEmpty() && own != u"0" && lowersTo(own, lowered))
            return i;
    }
    return -1;
}

int TNodeList::findFolded(const QString &name) const
{
    const QString lowered = name.toLower();
    if (!m_foldedIndexed && ++m_foldedWalks <= kWalksBeforeIndex)
        return walkFolded(lowered);
    if (!m_foldedIndexed) {
        m_folded.reserve(static_cast<qsizetype>(m_items.size()));
        // from the back: of equal names the first, as a walk from the front finds it
        for (int i = count(); i-- > 0;) {
            const QString &own = m_items[static_cast<size_t>(i)]->m_sName;
            if (!own.isEmpty() && own != u"0")
                m_folded.insert(own.toLower(), i);
        }
        m_foldedIndexed = true;
    }
    return m_folded.value(lowered, -1);
}

int TNodeList::answer(const QString &name) const
{
    if (m_lastValid && m_lastName == name)
        return m_lastFound;
    int found = -1;
    if (!m_exactIndexed && ++m_walks <= kWalksBeforeIndex) {
        found = walk(name);
    } else {
        if (!m_exactIndexed) {
            m_exact.reserve(static_cast<qsizetype>(m_items.size()));
            for (int i = count(); i-- > 0;) {
                const QString &own = m_items[static_cast<size_t>(i)]->m_sName;
                if (!own.isEmpty() && own != u"0")
                    m_exact.insert(own, i);
            }
            m_exactIndexed = true;
        }
        found = m_exact.value(name, -1);
        if (found < 0)
            found = findFolded(name);
    }
    m_lastName = name;
    m_lastFound = found;
    m_lastValid = true;
    return found;
}

int TNodeList::find(const QString &name) const
{
    if (name.isEmpty())
        return -1;
    for (int pass = 0; pass < 2; ++pass) {
        const int found = answer(name);
        if (found < 0)
            return -1;
        // a name changed behind the list's back: search again once
        const QString &own = at(found)->m_sName;
        if (own == name || lowersTo(own, name.toLower()))
            return found;
        forget();
    }
    return -1;
}

// --------------------------------------------------------------------------- TNode basics

TNode::TNode(TNode *parent)
{
    init();
    m_pParent = parent;
}

TNode::~TNode()
{
    // children first, so that nothing below outlives the front end it was read through
    m_arrChild.reset();
    m_pZip.reset();
}

void TNode::init()
{
    m_sName.clear();
    m_sNameSort.clear();
    m_sNameToc.clear();
    m_nSize = 0;
    m_nTime = 0;
    m_nCount = 0;
    m_bThumb = false;
    m_pParent = nullptr;
    m_pLast = nullptr;
}

QString TNode::getName()
{
    if (m_sName == u"0")
        m_sName.clear();
    return m_sName;
}

void TNode::setName(const QString &name)
{
    m_sName = name == u"0" ? QString() : name;
    nameChanged();
}

void TNode::nameChanged()
{
    if (m_pParent && m_pParent->m_arrChild)
        m_pParent->m_arrChild->namesChanged();
}

QString TNode::getNameSort()
{
    if (isEmptyName(m_sNameSort))
        m_sNameSort = sortKey(getName());
    return m_sNameSort;
}

QString TNode::getNameToc()
{
    if (m_sNameToc == u"0")
        m_sNameToc.clear();
    return m_sNameToc;
}

TNodeList *TNode::getChild()
{
    if (!m_arrChild)
        m_arrChild = std::make_unique<TNodeList>();
    for (int i = 0; i < m_arrChild->count(); ++i)
        m_arrChild->at(i)->m_pParent = this;
    return m_arrChild.get();
}

void TNode::setChild(std::unique_ptr<TNodeList> list)
{
    listClear(m_arrChild.get());
    m_arrChild = std::move(list);
    if (m_arrChild)
        getChild();
}

bool TNode::hasChild() const
{
    return m_arrChild && !m_arrChild->isEmpty();
}

TNode *TNode::getRoot()
{
    TNode *n = this;
    while (n->m_pParent)
        n = n->m_pParent;
    return n;
}

TNode *TNode::getLast()
{
    return getRoot()->m_pLast;
}

void TNode::setLast(TNode *node)
{
    getRoot()->m_pLast = node;
}

TNode *TNode::getPageNode()
{
    TNode *last = getLast();
    return last ? last : this;
}

TMuZipLib *TNode::getZip()
{
    if (!m_pZip)
        m_pZip = std::make_unique<TMuZipLib>();
    return m_pZip.get();
}

void TNode::closeZip(TNode *node)
{
    TNode *n = node ? node : this;
    if (!n->m_pZip)
        return;
    n->m_pZip->closeAll();
    n->m_pZip.reset();
}

void TNode::clearNode(TNode *node)
{
    TNode *n = node ? node : this;
    if (n->m_arrChild) {
        for (int i = 0; i < n->m_arrChild->count(); ++i)
            clearNode(n->m_arrChild->at(i));
    }
    n->m_sName.clear();
    n->nameChanged();
    n->m_sNameSort = QStringLiteral("0");
    // The parent link stays: a cleared node is still its parent's child, and the
    // current-node pointer of the root is found through it.
    n->listClear(n->m_arrChild.get());
    closeZip(n);
}

void TNode::listDel(TNodeList *list, int index)
{
    if (!list || !list->at(index))
        return;
    // The root's current node must never point into a destroyed subtree.
    TNode *doomed = list->at(index);
    TNode *root = getRoot();
    for (TNode *n = root->m_pLast; n; n = n->m_pParent) {
        if (n == doomed) {
            root->m_pLast = doomed->m_pParent ? doomed->m_pParent : root;
            break;
        }
    }
    list->take(index);
}

void TNode::listClear(TNodeList *list)
{
    if (!list)
        return;
    while (!list->isEmpty())
        listDel(list, list->count() - 1);
}

int TNode::indexOf(const TNodeList *list, const QString &name)
{
    if (!list || isEmptyName(name))
        return -1;
    return list->find(name);
}

int TNode::getType()
{
    return MuUtils::getType(getName());
}

bool TNode::isContainer()
{
    return isContainerType(getType());
}

// ------------------------------------------------------------------------------ resolving

bool TNode::set(TNodeOwner view, const QString &name, bool open)
{
    if (isEmptyName(name))
        return false;
    if (isEmptyName(m_sName) || m_sName != name) {
        clearNode(this);
        // a new document starts its own budget
        if (!m_pParent)
            m_nExtracted = 0;
    }
    m_sName = name;
    nameChanged();
    m_sNameSort.clear();
    m_pLast = this;
    return open ? this->open(view) : true;
}

bool TNode::open(TNodeOwner view)
{
    const QString name = getName();
    TNode *parent = m_pParent;
    if (parent && parent->isContainer()) {
        const int parentType = parent->getType();
        if (parentType == TYPE_ZIP)
            parent->openZip(view);
        else if (parentType == TYPE_EBOOK)
            parent->openEpub(view);
        if (!parent->hasChild())
            return false;

        TNodeList *children = parent->getChild();
        int i = indexOf(children, name);
        if (i < 0) {
            const QString digits = name.isEmpty() ? QStringLiteral("0") : name;
            bool ok = false;
            const int value = MuUtils::checkNum(digits) ? digits.toInt(&ok) : -1;
            if (ok && value >= 0 && value < children->count())
                i = value;
        }
        if (i < 0) {
            TNode *first = children->first();
            setLast(first);
            return first == this ? true : first->open(view);
        }

        setLast(this);
        const QString parentTemp = getTempFile(view, parent);
        const QString ownTemp = getTempFile(view, this);
        setTempFile_Last(ownTemp);
        if (parentType == TYPE_ZIP)
            saveZip(parent, ownTemp, parentTemp, name);
        else if (parentType == TYPE_EBOOK)
            saveEpub(view, parent, ownTemp, parentTemp, name);
        // a stopped extraction left nothing to open
        if (cancelled())
            return false;
    }
    setLast(this);
    const int type = getType();
    if (type == TYPE_ZIP)
        return openZip(view);
    if (type == TYPE_EBOOK)
        return openEpub(view);
    return true;
}

bool TNode::openZip(TNodeOwner view)
{
    if (hasChild() || getType() != TYPE_ZIP)
        return false;
    TMuZipLib *zip = getZip();
    if (isEmptyName(zip->m_sOpenFile) || zip->m_sOpenFile != getName()) {
        zip->closeAll();
        listClear(m_arrChild.get());
    }
    if (!zip->open(getTempFile(view, this), true))
        return false;
    zip->m_sOpenFile = getName();
    if (!zip->hasListing())
        return true;
    TNodeList *children = getChild();
    const int count = zip->listedCount();
    children->reserve(count);
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<TNode>(this);
        child->set(view, zip->listedPath(i), false);
        child->m_pParent = this;
        children->append(std::move(child));
    }
    return true;
}

bool TNode::reopenOn(TNode *container, const QString &containerFile)
{
    TMuZipLib *zip = container->getZip();
    const QString name = container->getName();
    if (!isEmptyName(zip->m_sOpenFile) && zip->m_sOpenFile == name)
        return true;
    // Only read the container's file again; it is never written. A nested
    // container whose temporary file was deleted meanwhile is extracted again.
    zip->closeAll();
    TNode *outer = container->m_pParent;
    if (!FileNameBytes::factsOf(FileNameBytes::SystemPath(containerFile)).exists && outer && outer->m_pZip &&
        outer->getType() == TYPE_ZIP)
        unzip(outer, containerFile, name);
    zip->setOpenLike(true);
    if (!zip->open(containerFile, true))
        return false;
    zip->m_sOpenFile = name;
    return true;
}

bool TNode::saveZip(TNode *parent, const QString &tempFile, const QString &parentTempFile,
                    const QString &name)
{
    if (!parent)
        return false;
    const int type = parent->getType();
    if (type != TYPE_ZIP && type != TYPE_PDF)
        return false;
    if (!reopenOn(parent, parentTempFile))
        return false;
    return unzip(parent, tempFile, name);
}

bool TNode::unzip(TMuBufUni *buffer, TNode *parent, const QString &name)
{
    if (!buffer)
        return false;
    buffer->free();
    buffer->clear();
    buffer->set(0);
    if (!parent)
        return false;
    TMuBufAnsi bytes;
    TMuZipLib *zip = parent->getZip();
    const ControlScope scope(zip, workControl());
    if (!zip->unzipMem(bytes, name))
        return false;
    return decodeUtf8(buffer, bytes.get(), bytes.size());
}

bool TNode::unzip(TNode *parent, const QString &tempFile, const QString &name)
{
    delTemp(tempFile);
    if (!parent)
        return false;
    TMuZipLib *zip = parent->getZip();
    const QString container = zip->getOpenFile();
    if (isFreshExtraction(tempFile, container, name))
        return true;
    // Every member the tree extracts counts, one only read to reach another too.
    TNode *root = getRoot();
    zip->setExtractAllowance(std::max<int64_t>(0, root->m_nExtractLimit - root->m_nExtracted));
    bool extracted = false;
    {
        const ControlScope scope(zip, root->m_pWorkControl);
        extracted = zip->Unzip(tempFile, name);
    }
    // A stop asked for is no error to show.
    if (!zip->lastErrorInfo().isEmpty())
        root->m_lastError = zip->lastErrorInfo();
    if (extracted)
        root->m_nExtracted += FileNameBytes::factsOf(FileNameBytes::SystemPath(tempFile)).size;
    if (!extracted) {
        // Whatever an earlier extraction left there is not this member now.
        forgetExtraction(tempFile);
        if (TMuZipBase::isTempDestination(tempFile))
            QFile::remove(tempFile);
        return false;
    }
    rememberExtraction(tempFile, container, name);
    addTemp(tempFile);
    return true;
}

// ------------------------------------------------------------- addresses, temporary files

QString TNode::getFileName(TNodeOwner, TNode *node)
{
    return addressOf(getLevels(node));
}

QString TNode::addressOf(const QStringList &levels)
{
    // Inside a container "\" is the folder mark the plain form reads as "/"; only the
    // disk name holds "\" as a character.
    TMuFileInfo record;
    for (int i = 0; i < levels.size() && i < TMuFileInfo::MaxParts; ++i)
        record.set(i, i == 0 ? levels.at(i) : QString(levels.at(i)).replace(u'\\', u'/'));
    // The escaped line's path section ends where its fields begin.
    constexpr QStringView escapedMark = u"\x01%";
    const QString line = getMerge(&record);
    if (!line.startsWith(escapedMark))
        return levels.join(u'\t');
    return line.left(line.indexOf(QChar(0x0001), escapedMark.size()));
}

QStringList TNode::getLevels(TNode *node)
{
    TNode *n = node ? node : this;
    QStringList levels{n->getName()};
    for (TNode *p = n->m_pParent; p; p = p->m_pParent) {
        const QString parentName = p->getName();
        if (parentName.startsWith(u'/') && levels.first().startsWith(parentName))
            break;
        levels.prepend(parentName);
    }
    return levels;
}

QString TNode::getFileName(TNodeOwner, TNode *node, const QString &sep, bool temp)
{
    TNode *n = node ? node : this;
    const QStringList chain = getLevels(n);
    QString text = chain.join(temp ? QStringLiteral("/") : sep);
    if (!temp)
        return text;

    // A member inside a book is converted to text; one inside a PDF would be a picture.
    // A disk folder that merely looks like a container does not count.
    auto markerAt = [&text](const QString &marker) {
        const int at = static_cast<int>(text.lastIndexOf(marker, -1, Qt::CaseInsensitive));
        if (at < 0)
            return -1;
        const QString folder = MuUtils::extractFilePath(text.left(at + marker.size()));
        return FileNameBytes::factsOf(FileNameBytes::SystemPath(folder)).folder ? -1 : at;
    };
    const int pdfAt = markerAt(QStringLiteral(".pdf/"));
    const int epubAt = markerAt(QStringLiteral(".epub/"));
    const QString ext = MuUtils::extractFileExt(text).toLower();
    if (epubAt > pdfAt) {
        if (ext != u".txt")
            text += QStringLiteral(".txt");
    } else if (pdfAt >= 0) {
        if (ext != u".jpg")
            text += QStringLiteral(".jpg");
    }
    if (chain.size() == 1)
        return text;

    int64_t size = 0;
    if (n->m_pParent && n->m_pParent->m_pZip)
        size = n->m_pParent->m_pZip->getSize(n->getName());
    if (m_bThumb || n->m_bThumb || n->getRoot()->m_bThumb) {
        text = MuUtils::getPathWithSlash(MuUtils::extractMemberPath(text)) + QStringLiteral("mu_thumb_") +
               MuUtils::extractMemberName(text);
    }
    // The view is not handed on: the temporary folder is the same for every caller. The
    // file is made through Qt, which names only text: the bytes of a container's name
    // that are not UTF-8 are written out as their digits.
    return MuUtils::getTempFile(nullptr, memberIdentity(chain) + u'~' + FileNameBytes::asText(text),
                                static_cast<int>(std::min<int64_t>(size, INT32_MAX)));
}

QString TNode::memberIdentity(const QStringList &chain)
{
    const QByteArray exact = chain.join(QChar(u'\0')).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(exact, QCryptographicHash::Sha1).toHex().left(16));
}

QString TNode::getTempFile(TNodeOwner view, TNode *node)
{
    return getFileName(view, node, QStringLiteral("/"), true);
}

QStringList TNode::getTempFiles()
{
    std::lock_guard guard(sharedLock());
    return tempFiles();
}

void TNode::addTemp(const QString &path)
{
    // Only files the tree made in the temporary folder are ever deleted at exit.
    if (!TMuZipBase::isTempDestination(path))
        return;
    std::lock_guard guard(sharedLock());
    QStringList &files = tempFiles();
    // Extracted files whose names differ only in case are two files, each removed at exit.
    if (!files.contains(path))
        files.append(path);
}

void TNode::delTemp(const QString &) {}

void TNode::clearTempFiles()
{
    QStringList files;
    {
        std::lock_guard guard(sharedLock());
        files.swap(tempFiles());
    }
    for (const QString &file : std::as_const(files)) {
        if (TMuZipBase::isTempDestination(file))
            QFile::remove(file);
    }
}

QString TNode::getTempFile_Last()
{
    std::lock_guard guard(sharedLock());
    return tempFileLast();
}

void TNode::setTempFile_Last(const QString &path)
{
    std::lock_guard guard(sharedLock());
    tempFileLast() = path;
}

// ------------------------------------------------------------------------- work control

TMuWorkControl *TNode::workControl()
{
    return getRoot()->m_pWorkControl;
}

bool TNode::cancelled()
{
    const TMuWorkControl *control = workControl();
    return control && control->Cancelled();
}

// ------------------------------------------------------- TNodeMan questions on this node

int TNode::count()
{
    TNode *last = m_pLast;
    if (!last)
        return 0;
    TNode *container = last;
    if (!last->isContainer() && last->m_pParent && last->m_pParent->isContainer())
        container = last->m_pParent;
    const int n = container->m_arrChild ? container->m_arrChild->count() : 0;
    if (n > 0)
        return n;
    return container->isContainer() ? 0 : 1;
}

int TNode::getPos()
{
    TNode *last = m_pLast;
    if (!last)
        return -1;
    TNode *container = last;
    if (!last->isContainer() && last->m_pParent && last->m_pParent->isContainer())
        container = last->m_pParent;
    const int i = indexOf(container->m_arrChild.get(), last->getName());
    return i < 0 ? 0 : i;
}

QString TNode::getFileData(TNodeOwner view, TNode *node)
{
    TNode *n = node ? node : m_pLast;
    if (!n)
        return QString();
    TMuFileInfo info;
    if (!getSplit(&info, getFileName(view, n)))
        return QString();
    info.setPos(getPos());
    info.setSize(count());
    return info.toString();
}

bool TNode::getFileInfo(TNodeOwner view, TMuFileInfo *info)
{
    return getFileInfo(view, info, nullptr);
}

bool TNode::getFileInfo(TNodeOwner view, TMuFileInfo *info, TNode *node)
{
    if (!info)
        return false;
    const QString line = getFileData(view, node);
    return !line.isEmpty() && getSplit(info, line);
}
