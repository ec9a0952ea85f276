/*
 * Shows the bookmark list in a non-modal window that stays on top of the reader. The window keeps
 * the lines in m_slBookMark; TBookMarkModel holds only a reference to that list and turns each
 * line into four column texts through BookMark_RowTexts whenever the view asks. Every change to
 * the list is therefore followed by refresh, which resets the model and selects a row. Additions
 * are written to m_store through AddBookMark before they appear, while deletions are saved at once
 * to m_source, the store last loaded. Host callbacks open a place, hand over the current view and
 * give focus back to it. BookMark_ViewCommand creates the window, deletes it on close and restores
 * the view when it finishes.
 */
#include "forms/Form_BookMark.h"

#include "core/FileNameBytes.h"
#include "core/Mufileinfo.h"
#include "core/MulibDate.h"
#include "platform/ProgramFolder.h"
#include "services/MainText.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "view/MuViewText.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Right-aligned in a column of plain digits: "  2.5%", " 42.8%", "100.0%".
QString percentText(int32_t position, int32_t size)
{
    // Padded on the left to six characters, so "2.5%" gets two blanks; a longer text gets none,
    // because of the max with 0.
    const QString number = ReadingPercentNumber(position, size) + u'%';
    return QString(std::max<qsizetype>(6 - number.size(), 0), u' ') + number;
}

// The rows are made from the window's list as they are asked for.
class TBookMarkModel : public QAbstractTableModel {
public:
    // m_list refers to the window's own list, so the model sees its current contents but learns of
    // a change only through reset.
    explicit TBookMarkModel(const QStringList &list, QObject *parent)
        : QAbstractTableModel(parent), m_list(list)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: a valid parent has no children.
        return parent.isValid() ? 0 : int(m_list.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the end of the list give nothing.
        if (!index.isValid() || index.row() >= m_list.size())
            return QVariant();
        // Each request parses the line again; nothing is cached.
        if (role == Qt::DisplayRole)
            return BookMark_RowTexts(m_list.at(index.row())).value(index.column());
        if (role == Qt::TextAlignmentRole) {
            // Name and content left, position right so the padded percents line up, date centered.
            static const Qt::Alignment sides[4] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight,
                                                   Qt::AlignHCenter};
            return QVariant::fromValue(sides[index.column()] | Qt::AlignVCenter);
        }
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char16_t *const names[4] = {u"이름", u"내용", u"위치", u"날짜"};
        // A caption stored through setHeaderData replaces the built-in name; an empty one falls
        // back to it.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return m_captions[section].isEmpty() ? QString::fromUtf16(names[section]) : m_captions[section];
        return QVariant();
    }

    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override
    {
        // Only horizontal captions of the four columns, given with EditRole, are stored.
        if (orientation != Qt::Horizontal || section < 0 || section >= 4 || role != Qt::EditRole)
            return false;
        m_captions[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    // The empty begin/end pair tells views that the whole list may have changed and drops their
    // selection, which refresh then restores.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const QStringList &m_list;
    QString m_captions[4];
};

QPushButton *makeButton(const char *name, const QString &caption, QWidget *owner)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so a focused button does not become the dialog's default button; Return in
    // the list goes through the event filter instead.
    button->setAutoDefault(false);
    return button;
}

} // namespace

QStringList BookMark_RowTexts(const QString &line)
{
    TMuFileInfo info;
    // A line getSplit cannot read appears whole in the first column, with the other columns empty.
    if (!getSplit(&info, line))
        return {line, QString(), QString(), QString()};
    // A date of zero or below is decoded as 0; the fourteen-digit stamp is then re-formatted for
    // the date column.
    const QString stamp = DecodeTime(info.getDate() > 0 ? info.getDate() : 0, QStringLiteral("%Y%m%d%H%M%S"));
    // Each level as a person reads its name (a byte that is not UTF-8 as "\xHH"), the
    // levels TAB apart.
    constexpr QChar kLevels = QChar(0xFFFF);
    // U+FFFF joins the levels in getFileAll and is turned into TAB only after FileNameBytes::shown
    // has rendered the names.
    const QString levels = FileNameBytes::shown(info.getFileAll(QString(kLevels), false, false));
    return {QString(levels).replace(kLevels, u'\t'), info.getMemo().trimmed(),
            percentText(info.getPos(), info.getSize()), ParseDate(stamp, QStringLiteral("YY-MM-DD HH24:MI"))};
}

TfrmBookMark::TfrmBookMark(QWidget *owner, const TBookMarkStore &store, const TBookMarkHost &host)
    : QDialog(owner), m_store(store), m_source(store), m_host(host)
{
    setObjectName(QStringLiteral("frmBookMark"));
    setWindowTitle(QStringLiteral("책갈피"));
    setToolTip(QString());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(400, 300);
    resize(610, 408);

    // The model is bound to m_slBookMark before anything is loaded, since it holds the list by
    // reference.
    m_model = new TBookMarkModel(m_slBookMark, this);
    lvBookMark = new QTreeView(this);
    lvBookMark->setObjectName(QStringLiteral("lvBookMark"));
    lvBookMark->setModel(m_model);
    lvBookMark->setRootIsDecorated(false);
    lvBookMark->setUniformRowHeights(true);
    lvBookMark->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBookMark->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBookMark->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvBookMark->setAllColumnsShowFocus(true);
    // Named so that the language file can name its sections.
    lvBookMark->header()->setObjectName(QStringLiteral("headBookMark"));
    lvBookMark->header()->setSectionsClickable(false);
    // Long paths keep their beginning and their file name; the middle gives way.
    lvBookMark->setTextElideMode(Qt::ElideMiddle);
    lvBookMark->setProperty("elidesText", true);
    lvBookMark->header()->setStretchLastSection(false);
    // Only the content column stretches; the others keep the widths set below.
    lvBookMark->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvBookMark->setColumnWidth(0, 230);
    lvBookMark->setColumnWidth(2, 60);
    lvBookMark->setColumnWidth(3, 100);
    // The filter gives the list its own keys (see eventFilter).
    lvBookMark->installEventFilter(this);
    connect(lvBookMark, &QTreeView::doubleClicked, this, [this] { lvBookMarkDblClick(); });

    btnBookMark_Go = makeButton("btnBookMark_Go", QStringLiteral("찾아가기"), this);
    btnBookMark_Add = makeButton("btnBookMark_Add", QStringLiteral("추가"), this);
    btnBookMark_Del = makeButton("btnBookMark_Del", QStringLiteral("삭제"), this);
    btnBookMark_Open = makeButton("btnBookMark_Open", QStringLiteral("열기"), this);
    btnBookMark_Save = makeButton("btnBookMark_Save", QStringLiteral("저장"), this);
    btnBookMark_Close = makeButton("btnBookMark_Close", QStringLiteral("닫기"), this);
    connect(btnBookMark_Go, &QPushButton::clicked, this, [this] { lvBookMarkDblClick(); });
    connect(btnBookMark_Add, &QPushButton::clicked, this, [this] { btnBookMark_AddClick(); });
    connect(btnBookMark_Del, &QPushButton::clicked, this, [this] { btnBookMark_DelClick(); });
    connect(btnBookMark_Open, &QPushButton::clicked, this, [this] { btnBookMark_OpenClick(); });
    connect(btnBookMark_Save, &QPushButton::clicked, this, [this] { btnBookMark_SaveClick(); });
    connect(btnBookMark_Close, &QPushButton::clicked, this, &QWidget::close);

    // Single-shot 200 ms timer, started after the window hides in lvBookMarkDblClick.
    tmClose = new QTimer(this);
    tmClose->setObjectName(QStringLiteral("tmClose"));
    tmClose->setInterval(200);
    tmClose->setSingleShot(true);
    // Closed with a result, so that whoever showed the window hears that it is done.
    connect(tmClose, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b :
         {btnBookMark_Go, btnBookMark_Add, btnBookMark_Del, btnBookMark_Open, btnBookMark_Save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnBookMark_Close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(lvBookMark, 1);
    layout->addLayout(buttons);

    placeBesideOwner();
    if (Lang_Table())
        Lang_ApplyControl(Lang_Table(), this);
    // Loading the given store also selects row 0 when it holds lines.
    LoadList(m_store);
    if (!m_slBookMark.isEmpty())
        SelectRow(0);
}

TfrmBookMark::~TfrmBookMark() = default;

void TfrmBookMark::placeBesideOwner()
{
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main)
        return;
    const QRect frame = main->frameGeometry();
    // Example: a frame at left 100 and 1200 wide, with this window 610 wide, gives x = 100 + 1200
    // - 610 - 1 = 689, and y is 50 pixels below the frame top.
    move(frame.left() + frame.width() - width() - 1, frame.top() + 50);
}

int TfrmBookMark::SelectedIndex() const
{
    const QModelIndex current = lvBookMark->currentIndex();
    // The current row counts only while it is also selected, so a cursor left on a row whose
    // selection was cleared gives -1.
    if (!current.isValid() || !lvBookMark->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return current.row();
}

void TfrmBookMark::SelectRow(int index)
{
    // Out-of-range indexes, -1 included, select nothing; refresh relies on this after the last row
    // is deleted.
    if (index < 0 || index >= m_slBookMark.size())
        return;
    lvBookMark->setCurrentIndex(m_model->index(index, 0));
    lvBookMark->selectionModel()->select(m_model->index(index, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList TfrmBookMark::RowTexts(int index) const
{
    return BookMark_RowTexts(m_slBookMark.value(index));
}

void TfrmBookMark::refresh(int select)
{
    // The reset drops the selection, so SelectRow must come after it.
    static_cast<TBookMarkModel *>(m_model)->reset();
    SelectRow(select);
}

bool TfrmBookMark::LoadList(const TBookMarkStore &store)
{
    // An empty load changes nothing: the list and m_source stay as they were, and false is
    // returned.
    const QStringList lines = BookMark_Load(store);
    if (lines.isEmpty())
        return false;
    m_slBookMark = BookMark_Collapse(lines);
    // m_source follows the loaded store so that later deletions save there.
    m_source = store;
    refresh(0);
    return true;
}

void TfrmBookMark::AddItem(const TBookMarkPlace &place)
{
    const QString line = BookMark_MakeLine(place);
    if (line.isEmpty())
        return;
    BookMark_Insert(m_slBookMark, line, true);
    // The new line is looked up after the insert, so the row it landed on is the one selected.
    refresh(BookMark_Find(m_slBookMark, line));
}

bool TfrmBookMark::SaveList(const TBookMarkStore &store)
{
    // An empty list clears the store instead of saving nothing; a failure shows the store's path.
    const bool saved = m_slBookMark.isEmpty() ? BookMark_Clear(store) : BookMark_Save(store, m_slBookMark);
    if (!saved)
        Lang_MsgBox(Lang_GetMsg(mlMsgError),
                    Lang_GetMsg(mlMsgErrorSave) + QStringLiteral("\n") + store.filePath(),
                    MB_OK | MB_ICONERROR);
    return saved;
}

void TfrmBookMark::btnBookMark_DelClick()
{
    const int index = SelectedIndex();
    if (m_slBookMark.isEmpty() || index < 0 || index >= m_slBookMark.size())
        return;
    m_slBookMark.removeAt(index);
    // Example: deleting index 4 of five rows leaves four and selects 3; deleting the only row
    // gives -1, so nothing is selected.
    refresh(std::min(index, int(m_slBookMark.size()) - 1));
    // Saved at once to m_source, without asking.
    SaveList(m_source);
}

void TfrmBookMark::lvBookMarkDblClick()
{
    const int index = SelectedIndex();
    if (m_slBookMark.isEmpty() || index < 0 || index >= m_slBookMark.size())
        return;
    const QString line = m_slBookMark.at(index);
    TMuFileInfo info;
    // The line is parsed for its position and file name; the host also gets the whole line.
    getSplit(&info, line);
    bool opened = false;
    // OnOpen sets opened; without the callback it stays false and the question below follows.
    if (m_host.OnOpen)
        m_host.OnOpen(this, line, info.getPos(), opened);
    if (!opened) {
        const QString question = Lang_GetString(QStringLiteral("BookMarkOpenFail"));
        const int answer =
            Lang_MsgBox(Lang_GetMsg(mlMsgCaution), question + QStringLiteral("\n") + info.getFile(),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer == IDYES)
            btnBookMark_DelClick();
    }
    raise();
    // With BookMarkClose set, the window hides at once and tmClose finishes it 200 ms later with
    // done(Accepted).
    if (m_host.Settings && m_host.Settings->Get().BookMarkClose) {
        hide();
        tmClose->start();
    }
    if (m_host.OnFocusView)
        m_host.OnFocusView(this);
}

void TfrmBookMark::btnBookMark_AddClick()
{
    TMuViewText *view = nullptr;
    // The host fills view and may leave it null; GetBookMarkInfo decides whether there is a place
    // to add.
    if (m_host.OnGetView)
        m_host.OnGetView(this, view);
    TBookMarkPlace place;
    if (!GetBookMarkInfo(view, place))
        return;
    // The store is written first; the shown list changes only when that succeeds.
    if (!AddBookMark(m_store, place)) {
        Lang_MsgBox(Lang_GetMsg(mlMsgError),
                    Lang_GetMsg(mlMsgErrorSave) + QStringLiteral("\n") + m_store.filePath(),
                    MB_OK | MB_ICONERROR);
        return;
    }
    AddItem(place);
}

void TfrmBookMark::btnBookMark_OpenClick()
{
    MuDialogs::FileRequest request;
    request.kind = MuDialogs::FileDialogKind::OpenFile;
    request.parent = this;
    request.caption = Lang_GetString(QStringLiteral("BookMarkOpen"));
    request.directory = ProgramFolder::folder();
    request.filter = Lang_GetString(QStringLiteral("BookMarkFilter"));
    request.defaultSuffix = QStringLiteral("bmk");
    // The dialog opens in the program folder, and only the first chosen file is used.
    const MuDialogs::FileAnswer answer = MuDialogs::chooseFile(request);
    if (answer.accepted && !answer.files.isEmpty())
        LoadList(TBookMarkStore::File(answer.files.first()));
}

void TfrmBookMark::btnBookMark_SaveClick()
{
    MuDialogs::FileRequest request;
    request.kind = MuDialogs::FileDialogKind::SaveFile;
    request.parent = this;
    request.caption = Lang_GetString(QStringLiteral("BookMarkSave"));
    request.directory = ProgramFolder::folder();
    request.filter = Lang_GetString(QStringLiteral("BookMarkFilter"));
    request.defaultSuffix = QStringLiteral("bmk");
    const MuDialogs::FileAnswer answer = MuDialogs::chooseFile(request);
    // The shown list is written to the chosen file; m_source is left as it was.
    if (answer.accepted && !answer.files.isEmpty())
        SaveList(TBookMarkStore::File(answer.files.first()));
}

void TfrmBookMark::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through close(), like the Close button.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmBookMark::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the list are taken. The key code alone decides, so O opens and S saves
    // whatever modifier is held.
    if (watched == lvBookMark && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            lvBookMarkDblClick();
            // Returning true keeps the key from reaching the list.
            return true;
        case Qt::Key_Delete:
            btnBookMark_DelClick();
            return true;
        case Qt::Key_O:
            btnBookMark_OpenClick();
            return true;
        case Qt::Key_S:
            btnBookMark_SaveClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfrmBookMark *BookMark_ViewCommand(QWidget *owner, const TBookMarkStore &store, const TBookMarkHost &host)
{
    // Not modal: the reader reads on at the place gone to while the window stays on
    // top, and the main window's keys (Alt+X, the reading keys) act meanwhile.
    auto *window = new TfrmBookMark(owner, store, host);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Whatever ends the window (close button, Escape, the close after a go) finishes it.
    QObject *context = owner ? static_cast<QObject *>(owner) : window;
    // host is captured by value, so the lambda does not depend on the window, which is deleted on
    // close.
    QObject::connect(window, &QDialog::finished, context, [owner, host] {
        TMuViewText *view = nullptr;
        if (host.OnGetView)
            host.OnGetView(owner, view);
        // With IMEChange set, SetImeMode(view, 1) is applied before focus returns to the view.
        if (view && host.Settings && host.Settings->Get().IMEChange)
            SetImeMode(view, 1);
        if (host.OnFocusView)
            host.OnFocusView(owner);
    });
    // Raised and activated so the new window takes the keys at once.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
