#pragma once

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TRecentLists;
class QAction;
class QHeaderView;
class QIcon;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableView;
class TFileListModel;
class TMuViewText;

// One row of the file panel. In file mode path is the full disk path; in the favourites
// and history modes it is the list line the row came from, one trailing "/" removed.
struct TFileEntry {
    QString path;
    QString stamp;           // last-write time in local time, YYYYMMDDHHMMSS
    uint32_t attributes = 0; // MuFileAttr bits: folder, hidden, system, link
    int64_t size = 0;
    int32_t icon = 0; // 0 not yet known, > 0 an index of the icon cache, < 0 a negated own icon
};

// The panel's rows: the line is the entry's path after listing and its sort key after a
// fill.
struct TEntryLine {
    QString line;
    std::unique_ptr<TFileEntry> entry;
};
using TEntryList = std::vector<TEntryLine>;

// Own icons of the panel.
enum TFileIcon : int { fiParent = 0, fiFolder, fiFolderHidden, fiFile, fiFileHidden, fiFileZip };

// Releases every entry and empties the list.
void Entries_Clear(TEntryList &list);

// Reads a folder into entries, in the order the file system gives them: "." is skipped,
// ".." kept only with includeParent (never at "/"), hidden entries (names starting with
// ".", devices, pipes, sockets) only with showHidden, files only when their extension is
// one of extensions (ExtensionFilterOf). False, with the list empty, when the folder
// cannot be read.
bool ListFolder(TEntryList &list, const QString &folder, bool showHidden, bool includeParent,
                const QSet<QString> &extensions);

// The extensions (lower case, with the dot) that the open filter text admits: "*.txt;
// *.c|..." gives ".txt" and ".c"; "*.*" gives ".".
QSet<QString> ExtensionFilterOf(const QString &filterText);

// The size as the panel shows it: "1023 B", "1.00 KB", "1.00 MB", "4.00 GB".
QString SizeText(int64_t size);
// The sort key part of a size: 20 digits, so every 64-bit size orders as text.
QString SizeKey(int64_t size);

// The key of the icon cache: a file's lower-case extension (its whole lower-case path
// for ".exe", ".lnk" and files without extension); a folder's lower-case name (its
// whole lower-case path when it has none), or sharedFolderKey once that is set.
QString IconCacheKey(const QString &path, bool isFile, const QString &sharedFolderKey);

// Text widths in pixels, injectable for tests.
using TTextWidth = std::function<int(const QString &)>;
// Shortens a path to width by putting "/../" for leading folders after its first "/";
// the last candidate when none fits. A text without "/" comes back unchanged, one of a
// single character with ".." appended.
QString ShortenPathText(const QString &path, int width, const TTextWidth &textWidth);
// The text unchanged when it fits; else (after ShortenPathText in path mode) cut at the
// end with ".." appended, down to one character.
QString FitText(const QString &text, int width, const TTextWidth &textWidth, bool pathMode);

// The recent-file list of lists, newest first (the panel's recent mode); none: empty.
QStringList FilePanel_History(const TRecentLists *lists);
// The favourite folders of lists that exist, newest first, each ending with "/" (the
// panel's favourite mode); none: empty.
QStringList FilePanel_Folders(const TRecentLists *lists);

// The file panel of the large-button open dialog: a path box with its folder history,
// a sortable header, a list of large rows (virtual: only the rows shown are drawn) and
// a text preview of the selected file. Modes: 0 the files of a folder, 1 the favourite
// folders, 2 the recent files.
class TfraFile : public QFrame {
    Q_OBJECT

public:
    static constexpr int RowHeight = 24;
    static constexpr int VisitedMax = 31;
    static constexpr int PreviewBytes = 4096;
    static constexpr int MessageTime = 1500;

    explicit TfraFile(QWidget *parent = nullptr);

    // The recent-file and favourite-folder lists the panel marks and changes (none: both
    // empty, nothing changed) and the open filter text whose files it lists.
    void SetSources(TRecentLists *lists, const QString &openFilter);
    ~TfraFile() override;

    // ---- Listing and display
    // Turns m_slEntries into keyed rows (sorted when asked) and shows them in the mode.
    void FillList(int mode, bool sort);
    void UpdateMarks();
    void UpdateStatus();
    void headFileSectionClick(int section);

    int RowCount() const;
    QString GetItemPath(int row) const;
    QString GetItemName(int row) const;
    QString GetItemExt(int row) const;
    QString GetItemDate(int row) const;
    int64_t GetItemSize(int row) const;
    QString GetItemPercent(int row) const;
    bool IsItemFile(int row) const;
    bool IsItemLink(int row) const;
    bool IsItemHidden(int row) const;
    int GetItemIcon(int row) const;
    bool GetItemMark(int row) const;
    bool IsItemParent(int row) const;
    // The texts of the name, size and date cells.
    QString GetItemCaption(int row) const;
    QString GetItemSizeText(int row) const;
    QString GetItemDateText(int row) const;
    // The selected rows in list order; the current one.
    QList<int> SelectedRows() const;
    int CurrentRow() const;
    void SelectRows(const QList<int> &rows);

    // ---- Navigation, modes and preview
    bool OpenFolder(const QString &folder, int mode);
    // What the path box holds on Enter: a file is chosen (fileChosen), a folder listed.
    void OpenTypedPath(const QString &typed);
    QString ResolveFolder(const QString &folder, QString &name) const;
    QString GetDriveFolder(const QString &drive) const;
    QString GetLastVisitedFolder() const;
    void AddVisitedFolder(const QString &folder);
    void SetCurPath(const QString &folder);
    bool SetPreviewVisible(bool on);
    int FindItemByFile(const QString &path) const;
    // A click on the selected row (and Enter): previews a file, opens a folder.
    void lvFileDblClick();
    void lvFileSelectItem();
    void OpenParentFolder();
    void ClearPreview();
    void popFolderAddClick();
    void popFolderDelClick();
    void popHistoryDelClick();
    void RebuildHistoryMenu();

    // The mount roots the drive buttons show; a folder's drive is the root that holds it.
    std::function<QStringList()> VolumeRoots;

    // Panel state.
    int m_nSortColumn = 0;
    bool m_bSortDesc = false;
    bool m_bUserSorted = false;
    int m_nMode = 0;
    QString m_sCurPath; // the folder of file mode, no trailing "/" (the root stays "/")
    TEntryList m_slEntries;
    int m_nFolderCount = 0;
    int m_nFileCount = 0;
    QString m_sDirLabel;
    QString m_sLinkLabel;
    QStringList m_slVisited;
    QString m_sSelFolder;
    QString m_sSelFile;
    QString m_sPreviewPath;

    // Controls.
    QLineEdit *edCurPath = nullptr;
    QAction *btnHisPath = nullptr;
    QMenu *pmHisPath = nullptr;
    QTableView *lvFile = nullptr;
    QHeaderView *headFile = nullptr;
    QLabel *pnlFileStatus = nullptr;
    QSplitter *SplitterPreview = nullptr;
    QFrame *pnlPreview = nullptr;
    TMuViewText *MuView = nullptr;
    QMenu *pmFile = nullptr;
    QAction *popFolderAdd = nullptr;
    QAction *popFolderDel = nullptr;
    QAction *popHistoryDel = nullptr;

signals:
    // File mode was shown: the dialog around the panel shows its file-mode buttons.
    void fileModeShown();
    // A short note for the user (a folder added to the favourites, an entry removed),
    // shown by the dialog around the panel for that many milliseconds.
    void messageRequested(const QString &text, int milliseconds);
    // The path box named a file: the dialog around the panel opens it.
    void fileChosen(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TRecentLists *m_pLists = nullptr;
    QSet<QString> m_extensions;
    QString DriveOf(const QString &folder) const;
    QString DiskFileOf(const TFileEntry &entry) const;
    const TFileEntry *EntryAt(int row) const;
    void FillRecord(TEntryLine &line);
    void ApplyModePresentation(int mode);
    void ShowSortMarks(bool sort);
    void FitColumns();
    void headFileSectionResize(int section);
    void SelectAndScroll(int chosen);
    void RefillListMode(int mode, bool fromFolders);
    void LoadPreview(const QString &path);
    QString SizeHeaderText(int mode) const;

    TFileListModel *m_model = nullptr;
    QSet<QString> m_FavorMarks;
    QSet<QString> m_RecentMarks;
    QHash<QString, QString> m_DriveFolders;
    bool m_fitting = false;
    bool m_filling = false;
};
