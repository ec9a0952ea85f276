/*
 * Builds the favourite-folder and recent-file groups on the favourites page and moves both lists
 * between the record and the screen. Build creates the two list widgets that Load, Store and the
 * button handlers use, so it must run first. Recent files show a display text parsed from each
 * entry, while the whole entry stays in the row's UserRole; Store writes back and history sorting
 * compares that full entry. Edits stay on screen until Store rebuilds the record's lists from the
 * rows.
 */
#include "forms/OptionListsPage.h"

#include "forms/OptionControls.h"
#include "services/FileList.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

using namespace OptionControls;

namespace {

// Takes every item out, stable-sorts the items by the role's string and puts them back, so rows
// with equal keys keep their order. The comparison is case-sensitive, so "B" sorts before "a".
// Afterwards the first row is selected, not the row that was selected before.
void sortByRole(QListWidget *list, int role)
{
    QList<QListWidgetItem *> items;
    while (list->count() > 0)
        items << list->takeItem(0);
    std::stable_sort(items.begin(), items.end(), [role](QListWidgetItem *a, QListWidgetItem *b) {
        return a->data(role).toString() < b->data(role).toString();
    });
    for (QListWidgetItem *item : items)
        list->addItem(item);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

TOptionListsPage::TOptionListsPage(QWidget *owner) : m_owner(owner) {}

void TOptionListsPage::Build(QWidget *page)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    auto *folders = new QGroupBox(QStringLiteral("즐겨찾기"), page);
    folders->setObjectName(QStringLiteral("grpFolder"));
    auto *fl = new QGridLayout(folders);
    lbHisFolder = new QListWidget(folders);
    lbHisFolder->setObjectName(QStringLiteral("lbHisFolder"));
    // The list spans five grid rows, one for each button in the column beside it.
    fl->addWidget(lbHisFolder, 0, 0, 5, 1);
    QPushButton *up = makeButton("btnFolderUp", QStringLiteral("▲"), folders);
    QPushButton *down = makeButton("btnFolderDown", QStringLiteral("▼"), folders);
    QPushButton *add = makeButton("btnFolderAdd", QStringLiteral("추가"), folders);
    QPushButton *del = makeButton("btnFolderDel", QStringLiteral("삭제"), folders);
    QPushButton *sort = makeButton("btnFolderSort", QStringLiteral("정렬"), folders);
    int row = 0;
    for (QPushButton *b : {up, down, add, del, sort})
        fl->addWidget(b, row++, 1);
    form->addRow(folders);
    // Up and Down pass the neighbouring row; FavorMove drops a target outside the list, so Up on
    // the first row does nothing.
    connect(up, &QPushButton::clicked, this, [this] { FavorMove(lbHisFolder->currentRow() - 1); });
    connect(down, &QPushButton::clicked, this, [this] { FavorMove(lbHisFolder->currentRow() + 1); });
    connect(add, &QPushButton::clicked, this, [this] { btnFolderAddClick(); });
    connect(del, &QPushButton::clicked, this, [this] { btnFolderDelClick(); });
    connect(sort, &QPushButton::clicked, this, [this] { btnFolderSortClick(); });

    auto *files = new QGroupBox(QStringLiteral("최근문서"), page);
    files->setObjectName(QStringLiteral("grpHistory"));
    auto *hl = new QGridLayout(files);
    lbHisFile = new QListWidget(files);
    lbHisFile->setObjectName(QStringLiteral("lbHisFile"));
    hl->addWidget(lbHisFile, 0, 0, 3, 1);
    QPushButton *hsort = makeButton("btnHistorySort", QStringLiteral("정렬"), files);
    QPushButton *hdel = makeButton("btnHistoryDel", QStringLiteral("삭제"), files);
    QPushButton *hclear = makeButton("btnHistoryClear", QStringLiteral("초기화"), files);
    hclear->setEnabled(false);
    hl->addWidget(hsort, 0, 1);
    hl->addWidget(hdel, 1, 1);
    hl->addWidget(hclear, 2, 1);
    form->addRow(files);
    connect(hsort, &QPushButton::clicked, this, [this] { btnHistorySortClick(); });
    connect(hdel, &QPushButton::clicked, this, [this] { btnHistoryDelClick(); });
}

void TOptionListsPage::Load(const TRecentLists &lists)
{
    lbHisFolder->clear();
    lbHisFolder->addItems(lists.Folders);
    if (lbHisFolder->count() > 0)
        lbHisFolder->setCurrentRow(0);
    lbHisFile->clear();
    for (const QString &entry : std::as_const(lists.Files)) {
        QString path, file, display, percent;
        int position = 0;
        // Only the display part is used here; the row's UserRole keeps the unparsed entry, so
        // Store can write it back whole.
        FileList_ParseItem(entry, path, file, display, position, percent);
        auto *item = new QListWidgetItem(display, lbHisFile);
        item->setData(Qt::UserRole, entry);
    }
    if (lbHisFile->count() > 0)
        lbHisFile->setCurrentRow(0);
}

void TOptionListsPage::Store(TRecentLists &lists) const
{
    const QStringList folders = itemTexts(lbHisFolder);
    // The record is cleared before refilling, so folders deleted on screen leave it too; rows are
    // added from the last to the first.
    FolderList_Clear(lists);
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        FolderList_Add(lists, folders[i]);
    const QStringList files = itemTexts(lbHisFile, Qt::UserRole);
    // Recent files are re-added from their stored entries, last row first, with an empty string
    // and 0 as the remaining arguments.
    FileList_Clear(lists);
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        FileList_AddPos(lists, files[i], QString(), 0);
}

void TOptionListsPage::FavorMove(int newIndex)
{
    // Needs at least two rows, a selection and a target inside the list that differs from the
    // selection; e.g. with three rows and row 2 selected, Down asks for 3 and is dropped.
    const int row = lbHisFolder->currentRow();
    if (lbHisFolder->count() < 2 || row < 0 || newIndex < 0 || newIndex >= lbHisFolder->count() ||
        newIndex == row)
        return;
    // The same item is taken and reinserted, so its text and data move with it, and the selection
    // follows to newIndex.
    QListWidgetItem *item = lbHisFolder->takeItem(row);
    lbHisFolder->insertItem(newIndex, item);
    lbHisFolder->setCurrentRow(newIndex);
}

bool SelectFolder(QWidget *owner, QString &path)
{
    // An empty start is replaced by the desktop location before asking, so path may already hold
    // that location when the function returns false.
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString chosen = MuDialogs::getExistingDirectory(owner, Lang_GetMsg(mlFolderSelect), path);
    if (chosen.isEmpty())
        return false;
    // The result is checked again as an existing folder; otherwise the folder error is shown and
    // path keeps its start value.
    if (!QFileInfo(chosen).isDir()) {
        Lang_MsgBoxIds(mlMsgError, mlMsgErrorFolder, MB_ICONERROR);
        return false;
    }
    // A trailing slash is added so one folder always reads the same way, e.g. "/home/u/docs"
    // becomes "/home/u/docs/", the form the duplicate check in btnFolderAddClick compares.
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    path = chosen;
    return true;
}

void TOptionListsPage::btnFolderAddClick()
{
    QListWidgetItem *current = lbHisFolder->currentItem();
    // The chooser starts at the selected folder, or at the desktop when no row is selected.
    QString path = current ? current->text() : QString();
    if (!SelectFolder(m_owner, path))
        return;
    // An exact text match leaves the list unchanged and does not select the existing row.
    for (const QString &entry : itemTexts(lbHisFolder))
        if (entry == path)
            return;
    lbHisFolder->addItem(path);
    lbHisFolder->setCurrentRow(lbHisFolder->count() - 1);
}

void TOptionListsPage::btnFolderDelClick()
{
    // deleteSelected then selects the row now at that place, or the last row.
    deleteSelected(lbHisFolder);
}

void TOptionListsPage::btnFolderSortClick()
{
    sortByRole(lbHisFolder, Qt::DisplayRole);
}

void TOptionListsPage::btnHistoryDelClick()
{
    deleteSelected(lbHisFile);
}

void TOptionListsPage::btnHistorySortClick()
{
    // Recent files sort by the full entry in UserRole, so the shown texts need not come out in
    // alphabetical order.
    sortByRole(lbHisFile, Qt::UserRole);
}
