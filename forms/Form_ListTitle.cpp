/*
 * Runs the title-list tool window. Five tabs (file list, all, ltBoard, ltDownload, ltMail) each
 * hold a TTitleListBox of entries: file-info lines whose memo is shown through
 * TitleList_ShownText. makeList rebuilds them. resetList puts a current-position entry at row 0 of
 * the four title lists, fillFileList gathers the files around the viewed document, and fillTitles
 * scans the view's text with the rules. Clicks and the keys caught by the event filter move the
 * view to an entry's position or ask the owner, through callbacks, to open a file. Window options
 * are read from and written back to the rule store, and TDoviAutoPos places the window.
 */
#include "forms/Form_ListTitle.h"

#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/MulibFileType.h"
#include "core/Musortname.h"
#include "core/Muutil.h"
#include "services/MuLang.h"
#include "services/MuSettings.h"
#include "services/TitleListScan.h"
#include "view/MuViewSelect.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Each item keeps its whole entry line under this role; its shown text comes only from the memo.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kNotSet = TListOption::NotSet;

// The positioner's place for each position option.
constexpr TPostionType kPlaces[] = {ptDesigned,         ptScreenTopRight,  ptMainFormLeftTop,
                                    ptMainFormRightTop, ptMainFormTopLeft, ptMainFormBottomLeft};
// The position menu arrays and mnuTitleList_PosItems hold kPosModes (six) entries; a posMode
// outside 0..5 falls back to ptDesigned in PosTimerTimer.
constexpr int kPosModes = int(std::size(kPlaces));

// Draws an entry's shown text on the list's colours, a selected one inverted.
class TitleListDelegate : public QStyledItemDelegate {
public:
    // Colours and font come from the box, not from the style option. That way the Base colour set
    // through mnuTitleList_SetColor shows, and a selected row swaps WindowText and Window instead
    // of using Highlight.
    explicit TitleListDelegate(TTitleListBox *box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = m_box->palette();
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? palette.color(QPalette::WindowText) : palette.color(QPalette::Base));
        painter->setPen(selected ? palette.color(QPalette::Window) : palette.color(QPalette::Text));
        painter->setFont(m_box->font());
        const QFontMetrics metrics(m_box->font());
        const int top = option.rect.top() +
                        (option.rect.height() - metrics.boundingRect(QStringLiteral("Yy")).height()) / 2;
        painter->drawText(option.rect.left() + 4, top + metrics.ascent(),
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    // Row height is the box's itemHeight, which createComponents sets from the window font.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_box->itemHeight());
    }

private:
    TTitleListBox *m_box;
};

QString memoOf(const QString &line)
{
    // A line that getSplit cannot parse shows as an empty string.
    const std::unique_ptr<TMuFileInfo> info = getSplit(line);
    return info ? info->getMemo() : QString();
}

QStringList lowerParts(TMuFileInfo &info)
{
    // The second, case-insensitive pass of TitleList_IndexOfFile compares these lowercased parts.
    QStringList parts = info.getFiles();
    for (QString &part : parts)
        part = part.toLower();
    return parts;
}

// The entry of a container's child: its address with the memo given; "" when the
// child has no address.
QString childEntry(TNodeMan &tree, TMuViewText *view, TNode *child, QString *displayName)
{
    // The memo becomes the child's display name, also handed back through displayName so images
    // can be folded by name.
    TMuFileInfo info;
    if (!tree.getFileInfo(view, &info, child))
        return QString();
    const QString name = info.getDisplayName(true);
    info.setMemo(name);
    if (displayName)
        *displayName = name;
    return info.toString();
}

bool isPdf(TNode *node)
{
    // Judged only by the file type of the node's name.
    return TMuFileBase::getFileType(node->getName()) == MuFileTypes::TYPE_PDF;
}

bool isImage(TNode *node)
{
    return TMuFileBase::getFileType(node->getName()) == MuFileTypes::TYPE_IMAGE;
}

QString folderPart(const QString &path)
{
    // Keeps everything up to and including the last '/': "a/b/c.txt" gives "a/b/". A path with no
    // slash gives "".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString namePart(const QString &path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is returned; "a/b/c.txt" gives
    // "c.txt".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// ---------------------------------------------------------------------------- list box

TTitleListBox::TTitleListBox(QWidget *parent) : QListWidget(parent)
{
    // Entries cannot be edited in place. The custom context menu policy hands right clicks to
    // TfrmTitleList, which opens pmTitleList.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TitleListDelegate(this));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TTitleListBox::addEntry(const QString &line)
{
    // The row shows the memo's display form, and the full line stays on the item for later
    // lookups.
    auto *item = new QListWidgetItem(TitleList_ShownText(memoOf(line)));
    item->setData(kEntryRole, line);
    addItem(item);
}

void TTitleListBox::setEntry(int index, const QString &line)
{
    // An index with no item changes nothing.
    if (QListWidgetItem *it = item(index)) {
        it->setText(TitleList_ShownText(memoOf(line)));
        it->setData(kEntryRole, line);
    }
}

QString TTitleListBox::entry(int index) const
{
    const QListWidgetItem *it = item(index);
    // An index with no item gives "", which chooseEntry treats as nothing to do.
    return it ? it->data(kEntryRole).toString() : QString();
}

QStringList TTitleListBox::entries() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << entry(i);
    return out;
}

int TTitleListBox::selectedIndex() const
{
    const QListWidgetItem *it = currentItem();
    // A current item can exist without being selected, for example after selectIndex cleared the
    // selection; that case gives -1.
    return it && it->isSelected() ? row(it) : -1;
}

void TTitleListBox::selectIndex(int index)
{
    // An index out of range, including the -1 from TitleList_IndexOfFile, clears the selection but
    // leaves the current item.
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

void TTitleListBox::setItemHeight(int height)
{
    m_itemHeight = height;
    // Items have uniform sizes, so the layout is redone for the new height to apply to rows
    // already present.
    doItemsLayout();
}

// ------------------------------------------------------------------------- free helpers

QString TitleList_ShownText(const QString &memo)
{
    const QStringView mark = TNode::TITLE_MARK;
    // A memo is treated as a title only when it starts with TITLE_MARK and has at least one more
    // character, a level; anything else is shown unchanged.
    if (!memo.startsWith(mark) || memo.size() < mark.size() + 1)
        return memo;
    const QChar level = memo.at(mark.size());
    const QString title = memo.mid(mark.size() + 1);
    // Level '0' gets the box prefix and any other level the branch prefix: TITLE_MARK + "0Intro"
    // shows "▣ Intro", and TITLE_MARK + "1Part" shows " └ Part".
    return (level == u'0' ? QStringLiteral("▣ ") : QStringLiteral(" └ ")) + title;
}

int TitleList_GetItemPos(const QString &entry)
{
    // An entry that does not parse also gives -1, which goToTitle and selectTitleText skip.
    const std::unique_ptr<TMuFileInfo> info = getSplit(entry);
    // A file-info line keeps position 0 as a missing position, which reads as -1.
    return info ? std::max(info->getPos(), 0) : -1;
}

int TitleList_IndexOfFile(const QStringList &entries, const QString &line)
{
    // A line that does not parse matches nothing.
    const std::unique_ptr<TMuFileInfo> wanted = getSplit(line);
    if (!wanted)
        return -1;
    // The very names first: names that differ only in case are other files or members.
    for (const auto partsOf : {+[](TMuFileInfo &info) { return info.getFiles(); }, &lowerParts}) {
        // The whole list of file parts must match, element by element.
        const QStringList parts = partsOf(*wanted);
        auto matches = [&](int i) {
            const std::unique_ptr<TMuFileInfo> info = getSplit(entries.at(i));
            return info && partsOf(*info) == parts;
        };
        // Within each pass, entries from index 1 on are tried before entry 0. Example: looking for
        // "A.txt" in ["A.txt", "a.txt"], the exact pass misses index 1, then matches index 0.
        for (int i = 1; i < entries.size(); ++i) {
            if (matches(i))
                return i;
        }
        if (!entries.isEmpty() && matches(0))
            return 0;
    }
    return -1;
}

// ------------------------------------------------------------------------------ window

TfrmTitleList::TfrmTitleList(QWidget *mainForm, TTitleListRules &rules, const TMuSettings &settings,
                             std::shared_ptr<TMuScreenSource> screens)
    : QWidget(mainForm, Qt::Tool | Qt::WindowStaysOnTopHint), m_mainForm(mainForm), m_rules(rules),
      m_settings(settings)
{
    // Components and menu are built first, since loadOption and PosTimerTimer read the menu
    // actions and the positioner.
    createComponents();
    createMenu();

    DoviAutoPos = new TDoviAutoPos(this, std::move(screens));
    DoviAutoPos->setObjectName(QStringLiteral("DoviAutoPos"));
    DoviAutoPos->SetMainForm(mainForm);
    DoviAutoPos->SetRefreshTime(30);
    // Each positioner tick picks the place again through PosTimerTimer, so a switch to full screen
    // is followed.
    DoviAutoPos->OnTimer = [this](QObject *) { PosTimerTimer(); };
    DoviAutoPos->SetPosition(ptMainFormRightTop);
    DoviAutoPos->SetRepeat(false);

    // The lists start with only current-position entries; options load before the translation, and
    // the all tab is shown last.
    resetList();
    loadOption();
    if (m_settings.Get().Translate)
        Lang_ApplyControl(Lang_Table(), this);
    showList(liAll);
}

TfrmTitleList::~TfrmTitleList()
{
    // Closing the window saves its position, size and menu options.
    saveOption();
}

void TfrmTitleList::createComponents()
{
    setObjectName(QStringLiteral("frmTitleList"));
    setWindowTitle(QStringLiteral("제목 리스트"));
    QFont font(QStringLiteral("굴림체"));
    font.setPixelSize(12);
    setFont(font);
    resize(279, 393);
    setMinimumWidth(290);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcTab = new QTabWidget(this);
    pcTab->setObjectName(QStringLiteral("pcTab"));
    pcTab->setTabPosition(QTabWidget::South);
    layout->addWidget(pcTab);

    // m_lists is indexed by the li constants; tab order matches, but showList and the tab signal
    // find tabs by page, not by index.
    m_lists[liFile] = lbFileList = addTab(tsFileList, QStringLiteral("tsFileList"),
                                          QStringLiteral("파일목록"), QStringLiteral("lbFileList"));
    m_lists[liAll] = ListBox1 =
        addTab(tsAll, QStringLiteral("tsAll"), QStringLiteral("전체"), QStringLiteral("ListBox1"));
    m_lists[liBoard] = ListBox2 =
        addTab(tsBoard, QStringLiteral("tsBoard"), QStringLiteral("게시판"), QStringLiteral("ListBox2"));
    m_lists[liDown] = ListBox3 =
        addTab(tsDown, QStringLiteral("tsDown"), QStringLiteral("자료실"), QStringLiteral("ListBox3"));
    m_lists[liMail] = ListBox4 =
        addTab(tsMail, QStringLiteral("tsMail"), QStringLiteral("메일"), QStringLiteral("ListBox4"));
    m_pCurList = ListBox1;

    // Rows a fifth of the font's height apart above and below.
    const int h = std::abs(font.pixelSize());
    // With the 12-pixel font, h = 12 and each row is 12 + 2 * (12 * 20 / 100) = 12 + 2 * 2 = 16
    // pixels high.
    for (TTitleListBox *box : m_lists)
        box->setItemHeight(h + 2 * (h * 20 / 100));

    // The active list is found by its page, so it stays right whether or not the file tab is
    // shown.
    connect(pcTab, &QTabWidget::currentChanged, this, [this](int) {
        for (TTitleListBox *box : m_lists) {
            if (box->parentWidget() == pcTab->currentWidget())
                m_pCurList = box;
        }
    });
    // Keys typed while the tab bar has focus also go through eventFilter; there the watched object
    // is no list, so Enter is not claimed.
    pcTab->tabBar()->installEventFilter(this);
}

TTitleListBox *TfrmTitleList::addTab(QWidget *&page, const QString &name, const QString &caption,
                                     const QString &listName)
{
    page = new QWidget(pcTab);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new TTitleListBox(page);
    box->setObjectName(listName);
    layout->addWidget(box);
    pcTab->addTab(page, caption);
    // Every list's keys go through eventFilter before the list sees them.
    box->installEventFilter(this);
    // A double click first delivers clicked, then doubleClicked; openFileEntry relies on this
    // order so that a file is not opened twice.
    connect(box, &QListWidget::clicked, this,
            [this, box](const QModelIndex &index) { chooseEntry(box, index.row(), false); });
    connect(box, &QListWidget::doubleClicked, this,
            [this, box](const QModelIndex &index) { chooseEntry(box, index.row(), true); });
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint &at) { pmTitleList->popup(box->viewport()->mapToGlobal(at)); });
    return box;
}

void TfrmTitleList::createMenu()
{
    pmTitleList = new QMenu(this);
    pmTitleList->setObjectName(QStringLiteral("pmTitleList"));
    // The shortcuts shown here are the window's own keys (handleKey); the menu only
    // names them.
    auto item = [this](const QString &name, const QString &caption, const QKeySequence &key,
                       std::function<void()> run) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcut(key);
        // The shortcut only labels the menu item; the key itself reaches the window through
        // eventFilter and keyCommand.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        pmTitleList->addAction(action);
        return action;
    };
    auto toggle = [&](const QString &name, const QString &caption, std::function<void()> run) {
        QAction *action = item(name, caption, QKeySequence(), std::move(run));
        action->setCheckable(true);
        return action;
    };

    mnuTitleList_Copy = item(QStringLiteral("mnuTitleList_Copy"), QStringLiteral("제목 목록 복사"),
                             QKeySequence(), [this] { mnuTitleList_CopyClick(); });
    mnuTitleList_CopyText =
        item(QStringLiteral("mnuTitleList_CopyText"), QStringLiteral("제목과 내용 복사"),
             QKeySequence(Qt::CTRL | Qt::Key_C), [this] { mnuTitleList_CopyTextClick(); });
    mnuTitleList_Del = item(QStringLiteral("mnuTitleList_Del"), QStringLiteral("제목과 내용 삭제"),
                            QKeySequence(), [this] { mnuTitleList_DelClick(); });
    pmTitleList->addSeparator();
    mnuTitleList_Reload = item(QStringLiteral("mnuTitleList_Reload"), QStringLiteral("제목리스트 갱신"),
                               QKeySequence(Qt::Key_F5), [this] { mnuTitleList_ReloadClick(); });
    mnuTitleList_Option = item(QStringLiteral("mnuTitleList_Option"), QStringLiteral("제목리스트 유형 편집"),
                               QKeySequence(Qt::ALT | Qt::Key_T), [this] {
                                   if (OnEditRules)
                                       OnEditRules(this);
                               });
    pmTitleList->addSeparator();
    actTitleList_TopWindow =
        toggle(QStringLiteral("actTitleList_TopWindow"), QStringLiteral("최상단에 위치"), [this] {
            saveOption();
            UpdateTopMost();
        });
    // Checked by default, until loadOption sets it from the stored option.
    actTitleList_TopWindow->setChecked(true);
    actTitleList_SelectClose = toggle(QStringLiteral("actTitleList_SelectClose"),
                                      QStringLiteral("선택시 창닫기"), [this] { saveOption(); });

    mnuTitleList_Pos = pmTitleList->addMenu(QStringLiteral("제목창 위치"));
    mnuTitleList_Pos->setObjectName(QStringLiteral("mnuTitleList_Pos"));
    mnuTitleList_PosGroup = new QActionGroup(this);
    // Names and captions follow kPlaces' order, and each action's data is its mode index.
    const char *names[kPosModes] = {"mnuTitleList_PosUser", "mnuTitleList_PosDefault",
                                    "mnuTitleList_PosLeft", "mnuTitleList_PosRight",
                                    "mnuTitleList_PosTop",  "mnuTitleList_PosBottom"};
    const char16_t *captions[kPosModes] = {u"사용자 지정", u"기본 위치", u"뷰어 왼쪽",
                                           u"뷰어 오른쪽", u"뷰어 위쪽", u"뷰어 아래쪽"};
    for (int mode = 0; mode < kPosModes; ++mode) {
        auto *action = new QAction(QString::fromUtf16(captions[mode]), this);
        action->setObjectName(QString::fromLatin1(names[mode]));
        action->setCheckable(true);
        action->setData(mode);
        mnuTitleList_PosGroup->addAction(action);
        mnuTitleList_Pos->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { choosePosition(mode); });
        mnuTitleList_PosItems[mode] = action;
    }
    mnuTitleList_SaveSize = toggle(QStringLiteral("mnuTitleList_SaveSize"),
                                   QStringLiteral("제목창 크기 기억"), [this] { saveOption(); });
    mnuTitleList_SetFont = item(QStringLiteral("mnuTitleList_SetFont"), QStringLiteral("제목창 글꼴설정"),
                                QKeySequence(), [this] {
                                    bool ok = false;
                                    const QFont chosen = QFontDialog::getFont(&ok, font(), this);
                                    if (ok)
                                        setFont(chosen);
                                });
    // The font item is hidden. A chosen font is set on the window only, and saveOption does not
    // store it.
    mnuTitleList_SetFont->setVisible(false);
    mnuTitleList_SetColor = item(
        QStringLiteral("mnuTitleList_SetColor"), QStringLiteral("제목창 색상설정"), QKeySequence(), [this] {
            const QColor chosen = QColorDialog::getColor(palette().color(QPalette::Base), this);
            if (!chosen.isValid())
                return;
            // Every list gets the chosen Base colour, which TitleListDelegate reads from the box's
            // palette.
            for (TTitleListBox *box : m_lists) {
                QPalette p = box->palette();
                p.setColor(QPalette::Base, chosen);
                box->setPalette(p);
            }
        });
    mnuTitleList_SetColor->setVisible(false);
    mnuTitleList_TrimSpace =
        toggle(QStringLiteral("mnuTitleList_TrimSpace"), QStringLiteral("제목 공백 제거"),
               [this] { mnuTitleList_TrimSpaceClick(); });
}

void TfrmTitleList::SetView(TMuViewText *view)
{
    // Setting the same view again keeps the existing connection. A null view only drops the old
    // one.
    if (view == m_pView)
        return;
    disconnect(m_firstPageWatch);
    m_pView = view;
    // A shown list says so when the document's first page comes before the rest.
    if (view)
        m_firstPageWatch = connect(view, &TMuViewText::FirstPageShown, this, [this] {
            // A hidden window ignores the signal; its lists are rebuilt the next time makeList
            // runs.
            if (isVisible())
                makeList();
        });
}

TListStore TfrmTitleList::Store() const
{
    // The store depends on the RegSave setting, so it is worked out each time it is needed.
    return ListType_DefaultStore(m_settings.Get().RegSave);
}

TTitleListBox *TfrmTitleList::list(int index) const
{
    // Any index outside 0..liCount - 1 gives null.
    return index >= 0 && index < liCount ? m_lists[index] : nullptr;
}

void TfrmTitleList::showList(int index)
{
    if (TTitleListBox *box = list(index)) {
        // The tab is found by the list's page, so the right tab is shown even while the file tab
        // is hidden.
        pcTab->setCurrentIndex(pcTab->indexOf(box->parentWidget()));
        m_pCurList = box;
    }
}

bool TfrmTitleList::fileTabVisible() const
{
    return pcTab->isTabVisible(pcTab->indexOf(tsFileList));
}

// ---------------------------------------------------------------------------- building

QString TfrmTitleList::currentPositionEntry() const
{
    // Without a view there is no position, and the entry is "".
    if (!m_pView)
        return QString();
    // The entry points at the position of the view's current top row, with the language table's
    // current-position text as its memo.
    return TitleList_MakeItem(m_pView->GetFileName(), Lang_GetMsg(mlTitleListCurrent),
                              m_pView->GetPos(m_pView->Row()));
}

QString TfrmTitleList::LoadingCaption()
{
    return Lang_GetString(QStringLiteral("TitleListLoading"));
}

void TfrmTitleList::resetList()
{
    // m_sListFile is emptied, so until a full build the lists belong to no file.
    m_sListFile.clear();
    const QString entry = currentPositionEntry();
    for (TTitleListBox *box : m_lists)
        box->clear();
    // The four title lists (liAll to liMail) get the current-position entry at row 0; the file
    // list stays empty.
    for (int i = liAll; i <= liMail; ++i)
        m_lists[i]->addEntry(entry);
}

void TfrmTitleList::makeList()
{
    resetList();
    if (m_pView && m_pView->IsLoading()) {
        // The first page of a document still loading holds only its start: its titles
        // would be a wrong list. The lists say that the titles follow; the end of the
        // load rebuilds them (m_sListFile stays empty).
        const QString entry =
            TitleList_MakeItem(m_pView->GetFileName(), LoadingCaption(), m_pView->GetPos(m_pView->Row()));
        for (int i = liAll; i <= liMail; ++i)
            m_lists[i]->addEntry(entry);
        updateFileTab();
        return;
    }
    // Rules are reloaded from the store on each build, so rules saved by the rule dialog apply at
    // once.
    ListType_Load(m_rules, Store(), false);
    if (m_pView) {
        m_sListFile = m_pView->GetFileName();
        // Repaints are held off while many entries are added, and allowed again once both fills
        // are done.
        for (TTitleListBox *box : m_lists)
            box->setUpdatesEnabled(false);
        fillFileList();
        fillTitles();
        for (TTitleListBox *box : m_lists)
            box->setUpdatesEnabled(true);
    }
    updateFileTab();
}

void TfrmTitleList::fillFileList()
{
    TNodeMan &tree = m_pView->NodeMan();
    TNode *node = tree.getNode_FileList(m_pView);
    // With no file-list node, the file list stays empty and its tab stays hidden.
    if (!node)
        return;

    // Natural order of the entries; the first entry of a key stays.
    std::map<QString, QString> entries;
    // The map keeps the first entry of each sort key, since emplace does not replace; entries come
    // out in key order.
    auto add = [&entries](const QString &key, const QString &entry) {
        if (!entry.isEmpty())
            entries.emplace(key, entry);
    };
    auto addChildren = [&](TNode *container, bool foldImages) {
        QStringList imageNames;
        TNodeList *children = container->getChild();
        for (int i = 0; i < children->count(); ++i) {
            TNode *child = children->at(i);
            // PDF members are skipped, and so is any child whose file info cannot be read.
            if (isPdf(child))
                continue;
            QString name;
            const QString entry = childEntry(tree, m_pView, child, &name);
            if (entry.isEmpty())
                continue;
            // The images of one container share a display name and make one entry.
            if (foldImages && isImage(child)) {
                if (imageNames.contains(name))
                    continue;
                imageNames << name;
            }
            add(MuSortName.getSortName(entry), entry);
        }
    };

    // An e-book lists its chapters instead of the container's children.
    if (MuUtils::getType(node->getName()) == MuFileTypes::TYPE_EBOOK) {
        TNodeList *chapters = node->getChild();
        for (int i = 0; i < chapters->count(); ++i) {
            TNode *chapter = chapters->at(i);
            QString memo = chapter->getNameToc();
            if (memo.isEmpty() && i == 0) {
                // The first chapter is listed even without a contents title.
                memo = Lang_GetMsg(mlTitleListFirst);
                if (memo.isEmpty())
                    memo = namePart(chapter->getName());
            }
            if (memo.isEmpty())
                continue;
            TMuFileInfo info;
            if (!tree.getFileInfo(m_pView, &info, chapter))
                continue;
            const QString address = tree.getFileName(m_pView, chapter);
            info.setMemo(memo);
            // The chapter number keeps chapters in book order within a folder: chapter 3 at
            // "book/ch.html" gets the key built from "book/_3_ch.html".
            add(MuSortName.getSortName(folderPart(address) + u'_' + QString::number(i + 1) + u'_' +
                                       namePart(address)),
                info.toString());
        }
    } else {
        addChildren(node, true);
    }
    // Each ancestor container's children are added too, without folding images, so the list covers
    // every level up to the root.
    for (TNode *up = node->getParent(); up; up = up->getParent())
        addChildren(up, false);

    for (const auto &[key, entry] : entries)
        lbFileList->addEntry(entry);
    // The file opened last is selected again. If it is no longer listed, the selection is cleared.
    if (!m_sLastFile.isEmpty())
        lbFileList->selectIndex(TitleList_IndexOfFile(lbFileList->entries(), m_sLastFile));
}

void TfrmTitleList::fillTitles()
{
    const QString address = m_pView->GetFileName();
    const std::unique_ptr<TMuFileInfo> info = getSplit(address);
    TitleScanOptions options;
    // The scan mode follows the file type of the viewed file; an address that does not parse uses
    // mode 0.
    options.mode = TitleList_ScanModeOf(info ? FileType_Check(info->getFile()) : 0);
    options.trimSpace = mnuTitleList_TrimSpace->isChecked();
    // The view's own text, not a copy of it: a large document would double its memory.
    const char16_t *data = m_pView->GetTextData();
    // The text ends at the first NUL within GetTextSize units; a null buffer gives empty text.
    const QStringView text(data, data ? std::find(data, data + m_pView->GetTextSize(), u'\0') - data : 0);
    TitleList_Scan(text, m_rules.types, options, [&](const TitleScanHit &hit) {
        const QString entry = TitleList_MakeItem(address, hit.title, hit.pos);
        // Each hit goes to the all list and to the list at index hit.kind.
        ListBox1->addEntry(entry);
        m_lists[hit.kind]->addEntry(entry);
    });
}

void TfrmTitleList::updateFileTab()
{
    // The file tab shows only when more than one file is listed. Each rebuild then shows the file
    // tab, or the all tab otherwise.
    const bool several = lbFileList->count() > 1;
    pcTab->setTabVisible(pcTab->indexOf(tsFileList), several);
    showList(several ? liFile : liAll);
}

void TfrmTitleList::selectCurrent()
{
    if (!m_pView)
        return;
    TTitleListBox *box = m_pCurList;
    if (box == lbFileList) {
        // The file list selects the file opened last, then the document listed, and row 0 when
        // neither is found.
        int index = TitleList_IndexOfFile(box->entries(), m_sLastFile);
        if (index < 0)
            index = TitleList_IndexOfFile(box->entries(), m_sListFile);
        box->selectIndex(std::max(index, 0));
        return;
    }
    const int top = m_pView->Row();
    // Title lists are scanned from the end down to row 1, and the last entry whose row is at or
    // above the view's top row is picked. With entry rows 10, 40 and 80 and top row 50, entry 2 is
    // selected. If none fits, the selection stays as it was.
    for (int i = box->count() - 1; i >= 1; --i) {
        if (m_pView->GetRow(TitleList_GetItemPos(box->entry(i))) <= top) {
            box->selectIndex(i);
            return;
        }
    }
}

void TfrmTitleList::mnuTitleList_ReloadClick()
{
    makeList();
    if (OnReloaded)
        OnReloaded(this);
    if (!m_pView)
        return;
    // Row 0 is written again after OnReloaded, so it holds the position the view has once the
    // owner has handled the reload.
    const QString entry = currentPositionEntry();
    for (int i = liAll; i <= liMail; ++i)
        m_lists[i]->setEntry(0, entry);
}

// ----------------------------------------------------------------------------- choosing

void TfrmTitleList::chooseEntry(TTitleListBox *box, int index, bool doubleClick)
{
    const QString entry = box ? box->entry(index) : QString();
    if (entry.isEmpty())
        return;
    // File entries open a file. Title entries move the view, and a double click on one hides the
    // window whatever actTitleList_SelectClose says.
    if (box == lbFileList) {
        openFileEntry(entry, doubleClick);
        return;
    }
    goToTitle(entry);
    if (doubleClick)
        hide();
}

void TfrmTitleList::goToTitle(const QString &entry)
{
    if (!m_pView)
        return;
    // Only a non-negative position moves the view, to the row that holds it.
    const int pos = TitleList_GetItemPos(entry);
    if (pos >= 0)
        m_pView->SetRow(m_pView->GetRow(pos));
}

void TfrmTitleList::openFileEntry(const QString &entry, bool doubleClick)
{
    // A double click follows the click that opened the entry already.
    const bool opened = doubleClick && entry == m_sLastFile;
    // m_sLastFile is kept even when nothing is opened, so fillFileList and selectCurrent can find
    // this entry again.
    m_sLastFile = entry;
    if (!opened && OnOpenFile)
        OnOpenFile(this, entry);
    if (doubleClick && actTitleList_SelectClose->isChecked())
        hide();
}

std::function<void()> TfrmTitleList::keyCommand(TTitleListBox *box, int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt count, so keypad and other modifier flags do not change the match.
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // CloseDocumentKey is checked first, so without modifiers it wins over any key handled below.
    if (mods == Qt::NoModifier && key == CloseDocumentKey)
        return [this] {
            if (OnCloseDocument)
                OnCloseDocument(this);
        };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!box)
            return {};
        // Enter acts like a double click on the selected row; with no selection the index is -1,
        // its entry is "", and nothing happens.
        return [this, box] { chooseEntry(box, box->selectedIndex(), true); };
    case Qt::Key_Escape:
        return [this] { hide(); };
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // These keys are claimed but do nothing, so they neither move focus nor reach the list.
        return [] {};
    case Qt::Key_F5:
        return [this] { mnuTitleList_ReloadClick(); };
    case Qt::Key_C:
        // Only Ctrl+C copies; C with other modifiers is not claimed.
        if (mods != Qt::ControlModifier)
            return {};
        return [this] { mnuTitleList_CopyTextClick(); };
    case Qt::Key_T:
        if (mods == Qt::AltModifier)
            return [this] {
                if (OnEditRules)
                    OnEditRules(this);
            };
        // T without Alt falls through to the backquote case: plain T, like a plain `, shows the
        // main window.
        [[fallthrough]];
    case Qt::Key_QuoteLeft:
        if (mods != Qt::NoModifier)
            return {};
        return [this] {
            if (OnShowMain)
                OnShowMain(this);
        };
    default:
        return {};
    }
}

bool TfrmTitleList::handleKey(TTitleListBox *box, int key, Qt::KeyboardModifiers modifiers)
{
    const std::function<void()> command = keyCommand(box, key, modifiers);
    if (command)
        command();
    // The return value says whether the key was claimed, whether or not a callback was set.
    return bool(command);
}

bool TfrmTitleList::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *box = qobject_cast<TTitleListBox *>(watched);
        // A ShortcutOverride only asks whether the key is wanted; the command runs when the
        // KeyPress for it arrives.
        if (!press) {
            // A tool window passes unclaimed keys on to the main window's shortcuts
            // (F5, Ctrl+C there are the main window's too): claiming its own keys
            // here brings them back as key presses to this window.
            if (!keyCommand(box, key->key(), key->modifiers()))
                return QWidget::eventFilter(watched, event);
            event->accept();
            return true;
        }
        if (handleKey(box, key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------------------------- commands

bool TfrmTitleList::selectTitleText()
{
    TTitleListBox *box = m_pCurList;
    // File entries hold positions in other documents.
    if (!m_pView || box == lbFileList || box->count() <= 1)
        return false;
    const int index = box->selectedIndex();
    if (index < 1)
        return false;
    // The post runs from the selected title's position to just before the next entry's position,
    // or to the end of the text for the last entry. Example: start 100 and next 250 select units
    // 100 to 249.
    const int start = TitleList_GetItemPos(box->entry(index));
    const int next =
        index + 1 < box->count() ? TitleList_GetItemPos(box->entry(index + 1)) : m_pView->GetTextSize();
    // The view's selection ends on its last unit: the post ends before the next one.
    const int end = next - 1;
    // A position that cannot be read, or an empty span, selects nothing.
    if (start < 0 || end < start)
        return false;
    m_pView->SetSelStart(start);
    m_pView->SetSelEnd(end);
    return true;
}

void TfrmTitleList::mnuTitleList_CopyClick()
{
    TTitleListBox *box = m_pCurList;
    // Fewer than two entries means a title list has only its current-position row.
    if (!m_pView || box->count() < 2)
        return;
    QString text;
    // Entry 0 of a title list is the current-position entry; every file entry is a file.
    for (int i = box == lbFileList ? 0 : 1; i < box->count(); ++i)
        text += memoOf(box->entry(i)) + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

void TfrmTitleList::mnuTitleList_CopyTextClick()
{
    if (!selectTitleText())
        return;
    // The selected text is copied through MuSelect_ClipboardText, and the view's selection is
    // removed afterwards.
    const QString text = m_pView->selection().selectedText(m_pView->layout());
    QApplication::clipboard()->setText(MuSelect_ClipboardText(text));
    m_pView->SelectNone();
}

void TfrmTitleList::mnuTitleList_DelClick()
{
    if (!selectTitleText())
        return;
    TTitleListBox *box = m_pCurList;
    // The row is read before the rebuild so it can be selected again, clamped to the new last row.
    const int index = box->selectedIndex();
    m_pView->ClearSelection();
    mnuTitleList_ReloadClick();
    // The rebuild shows the first tab; the user stays on the list worked on.
    showList(int(std::find(std::begin(m_lists), std::end(m_lists), box) - std::begin(m_lists)));
    box->selectIndex(std::min(index, box->count() - 1));
    box->setFocus();
}

void TfrmTitleList::mnuTitleList_TrimSpaceClick()
{
    // The option is saved before the rebuild, because the rebuild reloads m_rules from the store.
    saveOption();
    mnuTitleList_ReloadClick();
}

// ---------------------------------------------------------------------- options, place

void TfrmTitleList::loadOption()
{
    ListType_Load(m_rules, Store(), false);
    TListOption &option = m_rules.option;
    // A stored posMode outside 0..5 leaves every position item unchecked.
    if (option.posMode >= 0 && option.posMode < kPosModes)
        mnuTitleList_PosItems[option.posMode]->setChecked(true);

    if (option.saveSize) {
        // A negative stored size is replaced by the window's current size before the resize.
        if (option.width < 0 || option.height < 0) {
            option.width = width();
            option.height = height();
        }
        resize(option.width, option.height);
    }

    if ((option.left == kNotSet || option.top == kNotSet) && m_mainForm) {
        // The right edge on the main window's client area, the top at its reading area.
        const QRect client = m_mainForm->geometry();
        TTitleListHost host;
        if (OnGetHost)
            OnGetHost(this, host);
        // Example: a main window at x 100 and 800 wide, with this window 290 wide, gives left =
        // 100 + 800 - 290 = 610.
        option.left = client.left() + client.width() - width();
        option.top = client.top() + host.readingAreaTop;
    }
    if (option.left != kNotSet && option.top != kNotSet)
        move(option.left, option.top);
    // The place is chosen after the move, so the positioner starts from the stored mode.
    PosTimerTimer();

    actTitleList_TopWindow->setChecked(option.topWindow);
    mnuTitleList_SaveSize->setChecked(option.saveSize);
    mnuTitleList_TrimSpace->setChecked(option.trimSpace);
    actTitleList_SelectClose->setChecked(option.selectClose);
    // Top-most is applied after its check is restored, which may recreate the window with the new
    // flag.
    UpdateTopMost();
}

void TfrmTitleList::saveOption()
{
    // The store is read first so that rules saved elsewhere are written back as they are. posMode
    // is kept from memory, because the reload would replace the value choosePosition set.
    const TListStore store = Store();
    const int posMode = m_rules.option.posMode;
    ListType_Load(m_rules, store, false);
    TListOption &option = m_rules.option;
    option.posMode = posMode;
    option.topWindow = actTitleList_TopWindow->isChecked();
    option.saveSize = mnuTitleList_SaveSize->isChecked();
    option.trimSpace = mnuTitleList_TrimSpace->isChecked();
    option.selectClose = actTitleList_SelectClose->isChecked();
    option.left = x();
    option.top = y();
    option.width = width();
    option.height = height();
    ListType_Save(m_rules, store);
}

void TfrmTitleList::PosTimerTimer()
{
    TTitleListHost host;
    if (OnGetHost)
        OnGetHost(this, host);
    const int mode = m_rules.option.posMode;
    // A mode outside 0..5 falls back to ptDesigned, and full screen always overrides to
    // ptScreenTopRight.
    TPostionType place = mode >= 0 && mode < kPosModes ? kPlaces[mode] : ptDesigned;
    if (host.fullScreen)
        place = ptScreenTopRight;
    DoviAutoPos->SetPosition(place);
}

void TfrmTitleList::choosePosition(int mode)
{
    // A mode outside 0..5 is ignored.
    if (mode < 0 || mode >= kPosModes)
        return;
    mnuTitleList_PosItems[mode]->setChecked(true);
    m_rules.option.posMode = mode;
    PosTimerTimer();
    saveOption();
}

void TfrmTitleList::UpdateTopMost()
{
    const bool onTop = actTitleList_TopWindow->isChecked();
    // The flags are touched only when they differ, because setting them hides the window.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != onTop) {
        // Changing a window's flags hides it; it comes back where it stood.
        const bool shown = isVisible();
        const QRect place = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        setGeometry(place);
        if (shown)
            show();
    }
    // Raised on every call while top-most and shown, even when the flag was already set.
    if (onTop && isVisible())
        raise();
}

void TfrmTitleList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is raised only when the top-most option is on.
    if (actTitleList_TopWindow->isChecked())
        raise();
    // The window opened to be read: its keys (arrows, Enter, Esc) go to it, not to the
    // main window behind.
    activateWindow();
    // The active list takes focus, so arrow keys move its selection at once.
    if (m_pCurList)
        m_pCurList->setFocus();
}
