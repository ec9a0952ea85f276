#pragma once

#include <QObject>
#include <QString>

class QListWidget;
class QWidget;
class TRecentLists;

// The favourites page's own part: the favourite folders (move, add, delete, sort) and
// the recent files (sort, delete). The page edits its lists on screen; the window's
// lists take them only at Store, when the dialog applies. The two count settings above
// come from the dialog's binding table.
class TOptionListsPage : public QObject {
public:
    // owner: the parent of the folder chooser.
    explicit TOptionListsPage(QWidget *owner);

    // Adds the favourite-folder and recent-file groups to the page's form.
    void Build(QWidget *page);

    // Shows the lists, the first row of each selected.
    void Load(const TRecentLists &lists);
    // Replaces the lists with what the page shows, in its order.
    void Store(TRecentLists &lists) const;

    // Moves the selected folder to newIndex; nothing when either is out of the list.
    void FavorMove(int newIndex);
    // Adds a chosen folder unless it is listed already (in any case of letters).
    void btnFolderAddClick();
    void btnFolderDelClick();
    void btnFolderSortClick();
    void btnHistoryDelClick();
    void btnHistorySortClick();

    QListWidget *lbHisFolder = nullptr;
    QListWidget *lbHisFile = nullptr; // each row's UserRole holds its whole entry

private:
    QWidget *m_owner;
};

// The folder chooser of the favourites: asks for a folder over owner, starting at path
// (the desktop when empty). True with path := the chosen folder ending in "/"; false
// when cancelled, or after an error message when the folder does not exist.
bool SelectFolder(QWidget *owner, QString &path);
