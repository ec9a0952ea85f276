/*
 * Builds the file page: the editor path with its browse button, the file manager menu buttons,
 * check lists of text and source extensions, the user's own extension list and the association
 * buttons. Association and menu buttons call the owned TFileAssoc at once, and each failure goes
 * through runAssoc to one error message. Only the user extension list becomes a setting: Load
 * fills it and records its comma-joined text, Store compares the list against that record to
 * decide what to write, and Applied moves the record forward. Build must run before the others,
 * since they use the widgets it creates.
 */
#include "forms/OptionShellPage.h"

#include "forms/FileAssoc.h"
#include "forms/OptionControls.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

using namespace OptionControls;

namespace {

// Offered extensions, lower-case and without a dot, the form that checkedItems and
// updateFileExtChecks compare.
const QStringList kTextExts{"txt", "doc", "cap", "gal", "iss", "nfo", "diz"};
const QStringList kSourceExts{"c",   "cpp",  "sin",  "cs",  "pas", "bas", "java", "pl",
                              "php", "php4", "html", "htm", "py",  "kt",  "kts"};

QListWidget *makeCheckList(const char *name, const QStringList &items, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    // Icon mode with a left-to-right flow and a fixed 90x22 cell lays the boxes out as a wrapping
    // grid of equal cells.
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setGridSize(QSize(90, 22));
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        // Each item gets a check box that starts unchecked until updateFileExtChecks asks the
        // backend.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

QStringList checkedItems(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text().trimmed().toLower();
    return texts;
}

void setAllChecked(QListWidget *list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TOptionShellPage::TOptionShellPage(std::unique_ptr<TFileAssoc> assoc, QWidget *owner,
                                   const QString &appFolder)
    : m_assoc(std::move(assoc)), m_owner(owner), m_appFolder(appFolder)
{
}

TOptionShellPage::~TOptionShellPage() = default;

void TOptionShellPage::Build(QWidget *page, QLineEdit *editor)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    edEditor = editor;
    edEditor->setMaxLength(kEditorPathMax);
    QPushButton *browse = makeButton("OpenFileButton", QStringLiteral("..."), page);
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width fits the caption plus 16 pixels of padding and is never under 32, so the button
    // stays small beside the edit.
    browse->setFixedWidth(std::max(32, browse->fontMetrics().horizontalAdvance(browse->text()) + 16));
    // The browse button stands beside the path it fills in, not on a row of its own.
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    // Finds the bound edit in the form; row stays -1 when the edit is not in this form, and the
    // button then gets a row of its own.
    form->getWidgetPosition(edEditor, &row, &role);
    if (row >= 0 && role == QFormLayout::FieldRole) {
        // takeRow removes the row without deleting its widgets; the edit and its label move into
        // the new row, and only the two layout items that held them are deleted.
        QFormLayout::TakeRowResult taken = form->takeRow(row);
        auto *line = new QHBoxLayout;
        line->addWidget(edEditor, 1);
        line->addWidget(browse);
        QWidget *label = taken.labelItem ? taken.labelItem->widget() : nullptr;
        delete taken.fieldItem;
        delete taken.labelItem;
        if (label)
            form->insertRow(row, label, line);
        else
            form->insertRow(row, QString(), line);
    } else {
        form->addRow(browse);
    }
    connect(browse, &QPushButton::clicked, this, [this] { OpenFileButtonClick(); });

    auto *menu = new QGroupBox(QStringLiteral("파일 관리자 메뉴"), page);
    menu->setObjectName(QStringLiteral("grpShellMenu"));
    auto *ml = new QHBoxLayout(menu);
    QPushButton *menuReg = makeButton("btnShellMenuReg", QStringLiteral("등록"), menu);
    QPushButton *menuDel = makeButton("btnShellMenuDel", QStringLiteral("삭제"), menu);
    ml->addWidget(menuReg);
    ml->addWidget(menuDel);
    form->addRow(menu);
    connect(menuReg, &QPushButton::clicked, this, [this] { btnShellMenuRegClick(); });
    connect(menuDel, &QPushButton::clicked, this, [this] { btnShellMenuDelClick(); });

    // Builds one extension group: a check list with select-all and select-none buttons. The
    // buttons' connections use the list as their context, so they end when the list is destroyed.
    auto addCheckList = [&](const char *group, const char *caption, const char *name,
                            const QStringList &items, const char *all, const char *none) {
        auto *box = new QGroupBox(QString::fromUtf8(caption), page);
        box->setObjectName(QLatin1String(group));
        auto *lay = new QGridLayout(box);
        QListWidget *list = makeCheckList(name, items, box);
        list->setMinimumHeight(70);
        lay->addWidget(list, 0, 0, 2, 1);
        QPushButton *selAll = makeButton(all, QStringLiteral("모두 선택"), box);
        QPushButton *selNone = makeButton(none, QStringLiteral("모두 해제"), box);
        lay->addWidget(selAll, 0, 1);
        lay->addWidget(selNone, 1, 1);
        connect(selAll, &QPushButton::clicked, list, [list] { setAllChecked(list, true); });
        connect(selNone, &QPushButton::clicked, list, [list] { setAllChecked(list, false); });
        form->addRow(box);
        return list;
    };
    chkFileExt_Text = addCheckList("grpFileExt_Text", "텍스트 파일", "chkFileExt_Text", kTextExts,
                                   "btnFileExt_Text_SelectAll", "btnFileExt_Text_SelectNone");
    chkFileExt_Src = addCheckList("grpFileExt_Src", "소스 파일", "chkFileExt_Src", kSourceExts,
                                  "btnFileExt_Src_SelectAll", "btnFileExt_Src_SelectNone");

    auto *user = new QGroupBox(QStringLiteral("사용자 정의"), page);
    user->setObjectName(QStringLiteral("grpFileExt_User"));
    auto *ul = new QGridLayout(user);
    lbFileExt_User = new QListWidget(user);
    lbFileExt_User->setObjectName(QStringLiteral("lbFileExt_User"));
    // Sorting keeps the user's extensions in alphabetical order whatever order they are added in,
    // so itemTexts, and with it the text Store compares, is sorted too.
    lbFileExt_User->setSortingEnabled(true);
    lbFileExt_User->setMinimumHeight(70);
    ul->addWidget(lbFileExt_User, 0, 0, 3, 1);
    edFileExt_User = new QLineEdit(user);
    edFileExt_User->setObjectName(QStringLiteral("edFileExt_User"));
    ul->addWidget(edFileExt_User, 0, 1);
    QPushButton *userAdd = makeButton("btnFileExt_User_Add", QStringLiteral("추가"), user);
    QPushButton *userDel = makeButton("btnFileExt_User_Del", QStringLiteral("삭제"), user);
    ul->addWidget(userAdd, 1, 1);
    ul->addWidget(userDel, 2, 1);
    form->addRow(user);
    connect(userAdd, &QPushButton::clicked, this, [this] { btnFileExt_User_AddClick(); });
    connect(userDel, &QPushButton::clicked, this, [this] { btnFileExt_User_DelClick(); });
    // Clicking a row copies its text into the edit, so Delete then removes the clicked extension.
    connect(lbFileExt_User, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { edFileExt_User->setText(item->text()); });

    auto *reg = new QHBoxLayout;
    QPushButton *extReg = makeButton("btnExtReg", QStringLiteral("확장자 연결"), page);
    QPushButton *extDel = makeButton("btnExtRegDel", QStringLiteral("확장자 연결해제"), page);
    reg->addWidget(extReg);
    reg->addWidget(extDel);
    form->addRow(reg);
    connect(extReg, &QPushButton::clicked, this, [this] { btnExtRegClick(); });
    connect(extDel, &QPushButton::clicked, this, [this] { btnExtRegDelClick(); });
}

void TOptionShellPage::Load(const TMuOption &option)
{
    // The stored form is comma- or line-separated and in any case; e.g. " TXT, log\nlog" becomes
    // "txt\n log\nlog" and gives two rows, "txt" and "log".
    QString stored = option.FileExtUser.toLower().trimmed();
    stored.replace(QLatin1Char(','), QLatin1Char('\n'));
    for (const QString &line : stored.split(QLatin1Char('\n'))) {
        const QString ext = line.trimmed();
        // Existing rows stay and only missing ones are added, so a second Load does not double
        // them.
        if (!ext.isEmpty() && lbFileExt_User->findItems(ext, Qt::MatchExactly).isEmpty())
            lbFileExt_User->addItem(ext);
    }
    // Taken after the sorted rows are in place, in the same joined form Store builds, so an
    // untouched list compares equal.
    m_shownExtensions = itemTexts(lbFileExt_User).join(QLatin1Char(','));
    updateFileExtChecks();
}

void TOptionShellPage::Store(TMuOption &option, const TMuOption &base) const
{
    const QString shown = itemTexts(lbFileExt_User).join(QLatin1Char(','));
    // An untouched list keeps base's text exactly; e.g. a stored "txt, log" would otherwise be
    // rewritten as "log,txt".
    option.FileExtUser = shown == m_shownExtensions ? base.FileExtUser : shown.trimmed().toLower();
}

void TOptionShellPage::Applied()
{
    m_shownExtensions = itemTexts(lbFileExt_User).join(QLatin1Char(','));
}

void TOptionShellPage::updateFileExtChecks()
{
    // Each box reflects whether the backend reports its extension as associated now, not a stored
    // setting.
    for (QListWidget *list : {chkFileExt_Text, chkFileExt_Src}) {
        for (int i = 0; i < list->count(); ++i) {
            const QString ext = list->item(i)->text().trimmed().toLower();
            if (!ext.isEmpty())
                list->item(i)->setCheckState(m_assoc->IsFileExtReg(ext) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void TOptionShellPage::btnFileExt_User_AddClick()
{
    const QString typed = edFileExt_User->text();
    // An empty normalised result means the text cannot be an extension; a blank edit returns
    // silently, while other text shows an error.
    const QString ext = FileAssoc_NormalizeExt(typed);
    if (ext.isEmpty()) {
        if (!typed.trimmed().isEmpty())
            Lang_MsgBox(Lang_GetMsg(mlMsgError), Lang_GetString(QStringLiteral("FileExtInvalid")),
                        MB_ICONERROR);
        return;
    }
    // An existing entry is only selected again, so no duplicate row appears; the second lookup
    // finds the item just added, whatever row sorting gave it.
    QList<QListWidgetItem *> found = lbFileExt_User->findItems(ext, Qt::MatchExactly);
    if (found.isEmpty()) {
        lbFileExt_User->addItem(ext);
        found = lbFileExt_User->findItems(ext, Qt::MatchExactly);
    }
    lbFileExt_User->setCurrentItem(found.front());
    // Writes back the normalised form, so the edit matches the row.
    edFileExt_User->setText(ext);
}

void TOptionShellPage::btnFileExt_User_DelClick()
{
    if (lbFileExt_User->count() == 0)
        return;
    const QList<QListWidgetItem *> found =
        lbFileExt_User->findItems(FileAssoc_NormalizeExt(edFileExt_User->text()), Qt::MatchExactly);
    if (found.isEmpty())
        return;
    lbFileExt_User->setCurrentItem(found.front());
    // deleteSelected selects the row now at that place, or the last row, and the edit follows it;
    // when the list becomes empty, the edit keeps the deleted text.
    deleteSelected(lbFileExt_User);
    if (QListWidgetItem *item = lbFileExt_User->currentItem())
        edFileExt_User->setText(item->text());
}

QStringList TOptionShellPage::AssocExtensions() const
{
    // Text and source extensions count only when checked, while every user extension counts.
    QStringList exts =
        checkedItems(chkFileExt_Text) + checkedItems(chkFileExt_Src) + itemTexts(lbFileExt_User);
    // Empty strings are dropped and repeats removed, keeping the first, e.g. "txt" both checked
    // and in the user list appears once.
    exts.removeAll(QString());
    exts.removeDuplicates();
    return exts;
}

bool TOptionShellPage::runAssoc(const std::function<bool(QString &)> &step)
{
    QString error;
    // The step fills error only when it fails; the message puts a fixed caption and that text on
    // separate lines.
    if (step(error))
        return true;
    Lang_MsgBox(Lang_GetMsg(mlMsgError),
                Lang_GetString(QStringLiteral("FileAssocError")) + QLatin1Char('\n') + error, MB_ICONERROR);
    return false;
}

void TOptionShellPage::btnExtRegClick()
{
    const QStringList exts = AssocExtensions();
    // Both registering and unregistering act on the page as it stands, including user extensions
    // not yet applied, not on the stored setting.
    runAssoc([&](QString &error) { return m_assoc->Register(exts, error); });
}

void TOptionShellPage::btnExtRegDelClick()
{
    const QStringList exts = AssocExtensions();
    runAssoc([&](QString &error) { return m_assoc->Unregister(exts, error); });
}

void TOptionShellPage::btnShellMenuRegClick()
{
    // The menu steps take no extensions, only the error text.
    runAssoc([&](QString &error) { return m_assoc->ShellMenuReg(error); });
}

void TOptionShellPage::btnShellMenuDelClick()
{
    runAssoc([&](QString &error) { return m_assoc->ShellMenuDel(error); });
}

void TOptionShellPage::OpenFileButtonClick()
{
    // An empty edit is checked by its text, because QFileInfo of an empty path still yields the
    // working folder; a missing folder also falls back to the application folder.
    QString folder = QFileInfo(edEditor->text()).absolutePath();
    if (edEditor->text().isEmpty() || !QFileInfo(folder).isDir())
        folder = m_appFolder;
    const QString chosen =
        MuDialogs::getOpenFileName(m_owner, Lang_GetString(QStringLiteral("SelectEditor")), folder,
                                   MuDialogs::qtFilter(QStringLiteral("All files(*.*)|*.*")));
    // A cancelled dialog leaves the edit as it was.
    if (chosen.isEmpty())
        return;
    // The editor is started directly with the document as its argument, so it must be
    // a program.
    const QFileInfo info(chosen);
    // A folder, or a file without execute permission, is refused with the chosen path in the
    // message, and the edit keeps its old text.
    if (!info.isFile() || !info.isExecutable()) {
        Lang_MsgBox(Lang_GetMsg(mlMsgError),
                    Lang_GetString(QStringLiteral("EditorNotExecutable")) + QLatin1Char('\n') + chosen,
                    MB_ICONERROR);
        return;
    }
    edEditor->setText(chosen);
}
