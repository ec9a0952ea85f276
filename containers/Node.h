#pragma once

#include "containers/ExtractError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TMuBufUni;
class TMuFileInfo;
class TMuHash;
class TMuZipLib;
class TNode;
struct TMuWorkControl;
// Whoever a tree works for (a document view). The tree never looks inside it: it
// only passes it on.
using TNodeOwner = const void *;

// The children of a node in container order (archive order, reading order of a
// book). The list owns its nodes.
class TNodeList {
public:
    TNodeList();
    ~TNodeList();
    TNodeList(const TNodeList &) = delete;
    TNodeList &operator=(const TNodeList &) = delete;

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // The node at index i; null outside 0..count-1.
    TNode *at(int i) const;
    TNode *operator[](int i) const { return at(i); }
    TNode *first() const { return at(0); }
    TNode *last() const { return at(count() - 1); }
    void append(std::unique_ptr<TNode> node);
    // Makes room for n nodes in all.
    void reserve(int n) { m_items.reserve(static_cast<size_t>(std::max(n, 0))); }
    // Removes the node at index i and hands it over; null outside 0..count-1.
    std::unique_ptr<TNode> take(int i);
    // The position of the first node with that very name; only when none has it, of the
    // first whose name matches lower-cased; -1 when none. The first few searches since
    // the list changed walk the list (one open asks for one name, a few times, which is
    // remembered); only when other names keep being asked is an index of the names made,
    // of the very names, and of the lower-cased ones only once those are searched again.
    int find(const QString &name) const;
    // To be called when the name of a node in the list changed.
    void namesChanged();

    // Whether own lower-cased reads lowered, without making the lower-cased copy.
    static bool lowersTo(QStringView own, QStringView lowered);

private:
    // Searches that walk the list since it changed (and of them the case-blind ones)
    // before an index is made for the next.
    static constexpr int kWalksBeforeIndex = 3;

    // Forgets the last answer and the indexes.
    void forget() const;
    int answer(const QString &name) const;
    // Walks the list from the front: the very name, else the first lower-cased match.
    int walk(const QString &name) const;
    int walkFolded(const QString &lowered) const;
    int findFolded(const QString &name) const;

    std::vector<std::unique_ptr<TNode>> m_items;
    // The last name asked for and its answer, until the list changes.
    mutable QString m_lastName;
    mutable int m_lastFound = -1;
    mutable bool m_lastValid = false;
    mutable int m_walks = 0;
    mutable int m_foldedWalks = 0;
    mutable QHash<QString, int> m_exact;
    mutable QHash<QString, int> m_folded;
    mutable bool m_exactIndexed = false;
    mutable bool m_foldedIndexed = false;
};

// One level of a document's address: the disk file at the root, below it a member
// of an archive or a chapter of an EPUB book. A container node (archive, EPUB book,
// PDF) keeps its own archive front end open on its file for as long as it lives,
// and owns its children and that front end.
//
// The root's m_pLast is the tree's current node: the deepest level of the address
// resolved last.
class TNode {
public:
    // Contents titles of EPUB chapters: "_$_", a level digit 0 to 2, the title.
    static constexpr QStringView TITLE_MARK = u"_$_";
    // Marks a title made from an item id while a book is being read.
    static constexpr QStringView NAME_MARK = u"_$$$_";
    // The most bytes one document tree extracts to disk unless its owner says otherwise.
    static constexpr int64_t kDefaultExtractLimit = int64_t{4} * 1024 * 1024 * 1024;

    explicit TNode(TNode *parent = nullptr);
    ~TNode();
    TNode(const TNode &) = delete;
    TNode &operator=(const TNode &) = delete;

    // --- Resolving -------------------------------------------------------------------

    // Names the node; a different name (one differing only in case too) empties the node first. With
    // open set the node is opened. False for "" and "0" (nothing changes).
    bool set(TNodeOwner view, const QString &name, bool open);
    // Makes the node current: a member is extracted (an archive's) or converted (a
    // book's chapter) into its temporary file; a container is listed. A member that
    // its container does not hold is replaced by the container's first member.
    bool open(TNodeOwner view);
    // Lists an archive node once; false when it has children already or cannot be opened.
    bool openZip(TNodeOwner view);
    // Extracts member name of parent into tempFile (a fresh extraction of this run is
    // reused); parentTempFile is the parent's own file, which is never written.
    bool saveZip(TNode *parent, const QString &tempFile, const QString &parentTempFile, const QString &name);
    // Member name of parent as text, decoded from UTF-8 up to its first NUL byte.
    bool unzip(TMuBufUni *buffer, TNode *parent, const QString &name);
    // Member name of parent in the file tempFile: reused when this run extracted it from
    // the container as it is now, else extracted and registered. A failed extraction
    // leaves no file at tempFile.
    bool unzip(TNode *parent, const QString &tempFile, const QString &name);

    // --- Addresses and temporary files --------------------------------------------------

    // The chain of names from the root down to node (null: this node) as an address
    // the open road reads back: see addressOf.
    QString getFileName(TNodeOwner view, TNode *node);
    // The levels joined with TAB; when that form would be misread (it reads "\" as "/",
    // and a control character as a separator) the file-info line's escaped form of them.
    static QString addressOf(const QStringList &levels);
    // The chain joined with sep; with temp set, the temporary file that holds node
    // (the disk path itself for a root).
    QString getFileName(TNodeOwner view, TNode *node, const QString &sep, bool temp);
    // The names of the chain down to node (this node when null), the outermost first.
    QStringList getLevels(TNode *node);
    QString getTempFile(TNodeOwner view, TNode *node);
    // What tells a temporary file from every other one, put in front of its name: the
    // flattened name is lower-cased and reads "\", "/", ":", "?" and "%" alike, so two
    // members whose names differ only there (UPPER.TXT and upper.txt) would share one
    // file. A hash of the exact chain of names.
    static QString memberIdentity(const QStringList &chain);

    // The trees' temporary files, in the order they were made; each held once. The
    // list is shared by every tree on every thread: this is a copy of it.
    static QStringList getTempFiles();
    // Registers a file of the program's temporary folder (other paths are refused).
    static void addTemp(const QString &path);
    // Kept for callers; the list is only emptied at exit.
    static void delTemp(const QString &path);
    // Takes every file off the list and deletes it.
    static void clearTempFiles();
    // The temporary file of the member any tree opened last.
    static QString getTempFile_Last();
    static void setTempFile_Last(const QString &path);

    // --- Work on another thread ----------------------------------------------------------

    // The root's work control (see TNodeMan::setWorkControl); null when none.
    TMuWorkControl *workControl();
    // Whether the root's work control asks to stop.
    bool cancelled();

    // --- Accessors ---------------------------------------------------------------------

    // The name; a stored "0" reads (and is stored) as "".
    QString getName();
    void setName(const QString &name);
    // The natural-sort key of the name, made once.
    QString getNameSort();
    // The contents title of a chapter; a stored "0" reads as "".
    QString getNameToc();
    void setNameToc(const QString &title) { m_sNameToc = title; }
    int64_t getSize() const { return m_nSize; }
    void setSize(int64_t n) { m_nSize = n; }
    TNode *getParent() const { return m_pParent; }
    void setParent(TNode *parent) { m_pParent = parent; }
    bool hasParent() const { return m_pParent != nullptr; }
    // The child list, made empty on first use; each child's parent is set to this node.
    TNodeList *getChild();
    // Replaces the child list (the old children are destroyed).
    void setChild(std::unique_ptr<TNodeList> list);
    bool hasChild() const;
    TNode *getRoot();
    // The root's current node.
    TNode *getLast();
    void setLast(TNode *node);
    // The current node, or this node when there is none.
    TNode *getPageNode();
    // This node's archive front end, made on first use.
    TMuZipLib *getZip();
    // Closes and releases node's front end (null: this node's).
    void closeZip(TNode *node);
    // Empties node (null: this node) and everything below it: name, children, front end.
    void clearNode(TNode *node);
    // Destroys the child at index of list / every child of list.
    void listDel(TNodeList *list, int index);
    void listClear(TNodeList *list);
    // Position of a child by name (see TNodeMan::indexOf).
    static int indexOf(const TNodeList *list, const QString &name);
    void setThumb(bool flag) { m_bThumb = flag; }
    bool getThumb() const { return m_bThumb; }
    // Kind of the name: archive, e-book, PDF, image or text.
    int getType();
    bool isContainer();

    // --- The same questions as TNodeMan, about this node's m_pLast -----------------------

    TNode *getNodeLast() { return m_pLast; }
    int count();
    int getPos();
    QString getFileData(TNodeOwner view, TNode *node);
    bool getFileInfo(TNodeOwner view, TMuFileInfo *info);
    bool getFileInfo(TNodeOwner view, TMuFileInfo *info, TNode *node);

    // --- EPUB reader -------------------------------------------------------------------

    // Lists this book node: one child per chapter in reading order.
    bool openEpub(TNodeOwner view);
    // Reads the book held in tempFile and makes the chapter children of node.
    bool openEpub(TNodeOwner view, TNode *node, const QString &tempFile);
    // Converts chapter name of book parent into the text file tempFile (UTF-16LE with
    // FF FE). parentTempFile, the book's own file, is only read.
    bool saveEpub(TNodeOwner view, TNode *parent, const QString &tempFile, const QString &parentTempFile,
                  const QString &name);
    // The attributes of the first tag of text into out (emptied first): names as
    // written, values between double or single quotes (or bare), any spacing, the
    // five XML entities decoded. True when out holds at least one pair.
    static bool parseItem(TMuBufUni *text, TMuHash *out);
    // The images of a chapter that shows nothing but images, while TNodeMan's image
    // permission is set; null otherwise.
    std::unique_ptr<QStringList> getImageList(TNode *node, const char16_t *markup, const QString &file);
    // An image reference of member file resolved inside the book.
    static QString getImageFile_FromFile(const QString &file, const QString &image);
    QString getTempImageFile(TNodeOwner view, const QString &name);

    // --- Fields ------------------------------------------------------------------------

    QString m_sName;
    QString m_sNameSort;
    QString m_sNameToc;
    // On the root: size of the disk file when the tree was last resolved.
    int64_t m_nSize = 0;
    // On the root: modification time (ms since 1970) of the disk file then.
    int64_t m_nTime = 0;
    bool m_bThumb = false;
    std::unique_ptr<TNodeList> m_arrChild;
    std::unique_ptr<TMuZipLib> m_pZip;
    // Images of an image-list chapter.
    int32_t m_nCount = 0;
    TNode *m_pParent = nullptr;
    TNode *m_pLast = nullptr;

    // On the root: the most bytes the tree's extractions to disk may hold in all,
    // the bytes they hold, and why the last one was refused or stopped.
    int64_t m_nExtractLimit = kDefaultExtractLimit;
    int64_t m_nExtracted = 0;
    TExtractError m_lastError;
    // On the root: where its extractions report progress and look for a stop; set
    // by the tree's owner, not part of the tree.
    TMuWorkControl *m_pWorkControl = nullptr;

private:
    void init();
    // Converts the markup of chapter name into text with ruby and image marks,
    // extracting the images it shows.
    QString chapterText(TNodeOwner view, TNode *book, const char16_t *markup, const QString &name);
    // The temporary file for image path of chapter name of book, extracted when needed.
    QString extractImage(TNodeOwner view, TNode *book, const QString &chapter, const QString &path);
    // Opens book's front end on its file again when it is open on something else.
    bool reopenOn(TNode *container, const QString &containerFile);
    // Tells the parent's child list that this node's name changed.
    void nameChanged();
};

// A piece of markup as a contents title: "_$_", the level (0 for "<h1" and
// anything else, 1 for "<h2", 2 for "<h3" and deeper) and the text without tags;
// "" when no text is left. A text already in that form comes back unchanged.
QString getTocTitle(TMuBufUni *markup);
