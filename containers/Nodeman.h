#pragma once

#include "containers/Node.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>

class TMuFileInfo;
struct TMuWorkControl;

// The container tree of one document view: resolves a document's address (a
// file-info line whose parts are the disk file and the member path inside each
// container in turn) level by level into TNode objects, leaves the addressed member
// in a temporary file, and answers for the current node: which file to read, its
// address, its neighbours, the documents beside it.
//
// Nothing here reports errors by exception: refusals show as false, -1, "" or null.
//
// A tree may resolve on any thread, as long as one thread at a time uses it; trees
// on different threads may work at the same time (what they share is locked). To
// resolve without blocking a window, a worker resolves in a TNodeMan of its own,
// with a work control set, and hands the tree over with swapTree.
class TNodeMan {
public:
    // The deepest address the tree follows: the disk file and 19 nested levels.
    static constexpr int kMaxLevels = 20;

    TNodeMan();
    ~TNodeMan();
    TNodeMan(const TNodeMan &) = delete;
    TNodeMan &operator=(const TNodeMan &) = delete;

    // --- Resolving an address ----------------------------------------------------------

    // Resolves the file-info line; pos is not used. False without a root, for a
    // line that does not parse or one without a disk path, and when the work control
    // asked to stop (see setWorkControl).
    bool set(TNodeOwner view, const QString &line, int pos);
    // Resolves the current node's address again.
    bool set(TNodeOwner view, int pos);
    bool setData(TNodeOwner view, const QString &line, int pos);
    // set() of an address already read: its levels, the disk file first.
    bool setLevels(TNodeOwner view, QStringList levels);
    // The child of parent for one address part: found by name, by its "\" form, by
    // position (a decimal part), by file name, else the first child; made when the
    // container lists nothing.
    TNode *addNode(TNodeOwner view, TNode *parent, const QString &name, bool open);

    // --- Work on another thread ----------------------------------------------------------

    // The control this tree's work reports to and stops on; null for none. It must
    // outlive every call made while it is set. Each member the tree extracts (to a
    // temporary file, into memory to reach the next level, a book's chapter and its
    // images) begins a step of the member's size and keeps Done at the bytes so far.
    // Once Cancelled() is set the extraction under way gives up within one block
    // (64 KB for zip, a library block for 7-Zip), deletes what it wrote and is not
    // remembered; no further level is resolved. set() then returns false, the tree
    // is left partly resolved (its current node may have no temporary file) and
    // getLastError() stays "": a stop asked for is no error.
    void setWorkControl(TMuWorkControl *control);
    TMuWorkControl *getWorkControl() const { return m_pControl; }
    // Whether the work control asks to stop.
    bool cancelled() const;
    // Exchanges the trees of the two managers whole: roots, everything below them,
    // the current nodes, extract limits, extracted bytes and last errors. Each
    // manager keeps its own work control. Nothing in a tree points at its manager.
    void swapTree(TNodeMan &other);

    // --- The current node --------------------------------------------------------------

    TNode *getNodeLast();
    TNode *getRoot() { return m_pRoot.get(); }
    // The file that holds the current node (or node): what the view reads.
    QString getTempFile(TNodeOwner view);
    QString getTempFile(TNodeOwner view, TNode *node);
    QString getTempFile_Last(TNodeOwner view);
    // Fills info with the resolved address of the current node (or node).
    bool getFileInfo(TNodeOwner view, TMuFileInfo *info);
    bool getFileInfo(TNodeOwner view, TMuFileInfo *info, TNode *node);
    // The address of the current node (or node) as its names joined with TAB.
    QString getFileName(TNodeOwner view);
    QString getFileName(TNodeOwner view, TNode *node);
    QString getFileName(TNodeOwner view, TNode *node, const QString &sep, bool temp);
    // The names from node up to, not including, the root, joined with TAB.
    QString getNodeFileName(TNode *node);
    // The file-info line of the current node (or node) with its position and count.
    QString getFileData(TNodeOwner view);
    QString getFileData(TNodeOwner view, TNode *node);
    // Kind of the current node; a page of a PDF (or, with ebookToo, a chapter) gives its
    // container's kind. 0 without a current node.
    int getType(bool ebookToo);
    int getType() { return getType(false); }
    int getTypeLast() { return getType(); }
    // Documents in the current container and the current node's place among them.
    int count();
    int getPos();
    // Contents title of the current node.
    QString getEpubTitle(TNodeOwner view);

    // --- Neighbours and pages ----------------------------------------------------------

    // The node after (before) the current one in its container; at either end of a
    // container its own neighbour one level up; null at the root.
    TNode *getNextNode();
    TNode *getPrevNode();
    TNode *getNextNode(TNodeOwner view);
    TNode *getPrevNode(TNodeOwner view);
    // The container whose children are the documents beside the current one.
    TNode *getNode_FileList(TNodeOwner view);
    TNode *getNodePage() { return getNode_FileList(nullptr); }
    bool goPage(TNodeOwner view, TNode *node);
    bool goPage(TNodeOwner view, int index);
    bool goFirst(TNodeOwner view);
    bool goLast(TNodeOwner view);

    // --- Lists -------------------------------------------------------------------------

    // Names of the documents beside the current one (for a book: the titled chapters,
    // all chapters when none has a title).
    std::unique_ptr<QStringList> getFileList(TNodeOwner view);
    // Contents titles of the chapters of the current book.
    std::unique_ptr<QStringList> getTocList(TNodeOwner view);
    // The root archive's member list.
    std::unique_ptr<QStringList> getFolderList(TNodeOwner view);
    // The members of archive node as addresses (chain + TAB + member); new ones are
    // also appended to list; archives among its children are walked too.
    std::unique_ptr<QStringList> getFolderList(TNodeOwner view, TNode *node, QStringList *list);
    std::unique_ptr<QStringList> getFolderListAll(TNodeOwner view);
    std::unique_ptr<QStringList> getFolderListLast(TNodeOwner view);
    void changeListLast(TNodeOwner view, QStringList *list, const QString &line);
    void changeFolderListLast(TNodeOwner view, QStringList *list, const QString &line);
    // The temporary file of an image address, under a thumbnail name; "" for other kinds.
    QString getThumbFile(TNodeOwner view, const QString &line);

    // --- Name search -------------------------------------------------------------------

    // Position of the child named name (case ignored); -1 when none, for "" and "0".
    static int indexOf(const TNodeList *list, const QString &name);
    static int indexOf(TNode *node, const QString &name);
    static TNode *indexOfNode(const TNodeList *list, const QString &name);

    // --- Temporary files ---------------------------------------------------------------

    // Deletes every temporary file the trees made and empties their list.
    void clearTempFiles();

    // --- Bounds of extraction ----------------------------------------------------------

    // The most bytes this tree's extractions to disk hold in all (default
    // TNode::kDefaultExtractLimit); a member that would pass it is refused.
    int64_t getExtractLimit() const { return m_pRoot->m_nExtractLimit; }
    void setExtractLimit(int64_t bytes) { m_pRoot->m_nExtractLimit = std::max<int64_t>(0, bytes); }
    // The bytes extracted for the current document.
    int64_t getExtracted() const { return m_pRoot->m_nExtracted; }
    // Why the last resolve refused or stopped an extraction (for the view to
    // show); "" when none was.
    QString getLastError() const { return m_pRoot->m_lastError.text(); }
    const TExtractError &getLastErrorInfo() const { return m_pRoot->m_lastError; }

    // --- Settings shared by every tree -------------------------------------------------
    // Read by trees on any thread.

    static int getSkipImageRes() { return m_nSkipImageRes.load(std::memory_order_relaxed); }
    static void setSkipImageRes(int n) { m_nSkipImageRes.store(n, std::memory_order_relaxed); }
    static int getBeginNameRes() { return m_nBeginNameRes.load(std::memory_order_relaxed); }
    static void setBeginNameRes(int n) { m_nBeginNameRes.store(n, std::memory_order_relaxed); }
    // Image-only chapters become image lists while this is set (off by default).
    static bool getPermImage() { return m_bPermImage.load(std::memory_order_relaxed); }
    static void setPermImage(bool on) { m_bPermImage.store(on, std::memory_order_relaxed); }

    std::unique_ptr<TNode> m_pRoot;

    static inline std::atomic<int> m_nSkipImageRes{0};
    static inline std::atomic<int> m_nBeginNameRes{0};
    static inline std::atomic<bool> m_bPermImage{false};

private:
    TMuWorkControl *m_pControl = nullptr;

    // The container of the current node (itself when a container, else its parent
    // when that is one, else itself).
    TNode *currentContainer();
};

// The process-wide tree; it serves to delete the trees' temporary files at exit.
extern TNodeMan NodeMan;
