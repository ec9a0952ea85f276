/*
 * Builds the rule-list dialog: one tab per kind (ltBoard, ltDownload, ltMail), each a QListWidget
 * whose items hold a rule's string form under kRuleRole and show TitleListSet_ShownText of it. The
 * constructor reloads m_rules from the store and fills the lists from it. Add, Edit and a double
 * click run editType, which opens TfrmTitleListEdit and writes the accepted rule back into the
 * active list; Delete only removes an item. Tab index i is kind i + 1 throughout, and m_pCurList
 * follows the active tab. Only btnOkClick turns the lists back into m_rules and saves them.
 */
#include "forms/Form_ListSet.h"

#include "core/MuHash.h"
#include "forms/Form_ListEdit.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each item keeps the full rule text in this role, so its shown line can be shorter than what is
// saved.
constexpr int kRuleRole = Qt::UserRole;
// Every row is drawn 20 pixels high, whatever the font.
constexpr int kItemHeight = 20;

// Draws a rule's line 4 pixels from the left, centred by the height of "Yy".
class RuleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Example: a 20-pixel row and a font whose "Yy" box is 14 pixels high give top = rect.top() +
    // 3; the text's baseline is then placed one ascent below that.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics metrics(option.font);
        const int top = option.rect.top() +
                        (option.rect.height() - metrics.boundingRect(QStringLiteral("Yy")).height()) / 2;
        painter->drawText(option.rect.left() + 4, top + metrics.ascent(),
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    // Only the height is replaced. Together with setUniformItemSizes, every row is exactly
    // kItemHeight high.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
    }
};

// Looks up name in hash and turns the value found into a QString.
QString hashValue(const TMuHash &hash, const char16_t *name)
{
    return QString::fromUtf16(hash.get(QString::fromUtf16(name)));
}

} // namespace

QString TitleListSet_ShownText(const QString &ruleText)
{
    // The rule text is parsed into a name/value hash. data1 is the base text, data2 the second
    // condition's text, and use the flag. Example: data1 "Re:", empty data2 and use 1 give "[O]
    // Re:".
    const std::unique_ptr<TMuHash> hash = ListType_StrToHash(ruleText);
    QString shown = hashValue(*hash, u"data1");
    const QString second = hashValue(*hash, u"data2");
    if (!second.isEmpty())
        shown += QStringLiteral(" | ") + second;
    return (hash->getInt(u"use") != 0 ? QStringLiteral("[O] ") : QStringLiteral("    ")) + shown;
}

TfrmTitleListOption::TfrmTitleListOption(QWidget *owner, TTitleListRules &rules, const TListStore &store,
                                         bool translate)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_rules(rules), m_store(store), m_translate(translate)
{
    setObjectName(QStringLiteral("frmTitleListOption"));
    setWindowTitle(QStringLiteral("제목리스트 유형 편집"));

    auto *layout = new QVBoxLayout(this);
    pcOption = new QTabWidget(this);
    pcOption->setObjectName(QStringLiteral("pcOption"));
    layout->addWidget(pcOption);
    lbBoard =
        addPage(tsBoard, QStringLiteral("tsBoard"), QStringLiteral("게시판"), QStringLiteral("lbBoard"));
    lbDown = addPage(tsDown, QStringLiteral("tsDown"), QStringLiteral("자료실"), QStringLiteral("lbDown"));
    lbMail = addPage(tsMail, QStringLiteral("tsMail"), QStringLiteral("메일"), QStringLiteral("lbMail"));
    // The board list is active until a tab change or showKind says otherwise.
    m_pCurList = lbBoard;
    // Pages are added in kind order, so tab index plus one is the kind; an index with no page
    // makes m_pCurList null.
    connect(pcOption, &QTabWidget::currentChanged, this, [this](int index) { m_pCurList = list(index + 1); });

    auto *buttons = new QHBoxLayout();
    // Every button is made not auto-default, so focusing one does not make it take Enter.
    auto button = [&](QPushButton *&b, const QString &name, const QString &caption,
                      void (TfrmTitleListOption::*run)()) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, run);
    };
    button(btnAdd, QStringLiteral("btnAdd"), QStringLiteral("추가"), &TfrmTitleListOption::btnAddClick);
    button(btnEdit, QStringLiteral("btnEdit"), QStringLiteral("편집"), &TfrmTitleListOption::btnEditClick);
    button(btnDel, QStringLiteral("btnDel"), QStringLiteral("삭제"), &TfrmTitleListOption::btnDelClick);
    buttons->addStretch();
    button(btnOk, QStringLiteral("btnOk"), QStringLiteral("확인"), &TfrmTitleListOption::btnOkClick);
    button(btnCancel, QStringLiteral("btnCancel"), QStringLiteral("취소"), &QDialog::reject);
    layout->addLayout(buttons);

    // m_rules is reloaded from the store before the lists are filled from it. The translation then
    // runs on the finished controls.
    ListType_Load(m_rules, m_store, false);
    if (m_translate)
        Lang_ApplyControl(Lang_Table(), this);
    // After filling, the board tab is shown and made current.
    fillLists();
    showKind(ltBoard);
}

QListWidget *TfrmTitleListOption::addPage(QWidget *&page, const QString &name, const QString &caption,
                                          const QString &listName)
{
    // Each page holds one single-selection list drawn by RuleDelegate; pages must be added in kind
    // order, since tab index plus one is taken as the kind.
    page = new QWidget(pcOption);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    auto *box = new QListWidget(page);
    box->setObjectName(listName);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setUniformItemSizes(true);
    box->setItemDelegate(new RuleDelegate(box));
    layout->addWidget(box);
    pcOption->addTab(page, caption);
    // A double click goes through btnEditClick, which does nothing when the list has no current
    // item.
    connect(box, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    return box;
}

void TfrmTitleListOption::setItem(QListWidgetItem *item, const QString &ruleText)
{
    // Both the shown line and the stored rule text are written here, so they always describe the
    // same rule whether it was loaded, added or edited.
    item->setText(TitleListSet_ShownText(ruleText));
    item->setData(kRuleRole, ruleText);
}

void TfrmTitleListOption::fillLists()
{
    for (int kind = ltBoard; kind <= ltMail; ++kind) {
        QListWidget *box = list(kind);
        // Each list is cleared and refilled with one item per rule of its kind, in table order.
        // The first row is then made current, so Edit and Delete have a target.
        box->clear();
        for (const TListType &rule : m_rules.types.kind(kind)) {
            auto *item = new QListWidgetItem(box);
            setItem(item, ListType_ToString(rule));
        }
        if (box->count() > 0)
            box->setCurrentRow(0);
    }
}

QListWidget *TfrmTitleListOption::list(int kind) const
{
    // Only kinds ltBoard, ltDownload and ltMail have a list; rules and showKind check for the null
    // returned otherwise.
    switch (kind) {
    case ltBoard:
        return lbBoard;
    case ltDownload:
        return lbDown;
    case ltMail:
        return lbMail;
    default:
        return nullptr;
    }
}

QStringList TfrmTitleListOption::rules(int kind) const
{
    // Item order is rule order; applyList adds the rules to the table in this order.
    QStringList out;
    if (QListWidget *box = list(kind)) {
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->data(kRuleRole).toString();
    }
    return out;
}

void TfrmTitleListOption::showKind(int kind)
{
    // An unknown kind changes nothing. Otherwise tab kind - 1 is shown, and m_pCurList is set here
    // as well as by the tab signal.
    if (QListWidget *box = list(kind)) {
        pcOption->setCurrentIndex(kind - 1);
        m_pCurList = box;
    }
}

void TfrmTitleListOption::editType(bool add)
{
    // The kind comes from the tab index, while box is m_pCurList; both follow the same tab.
    const int kind = pcOption->currentIndex() + 1;
    QListWidget *box = m_pCurList;
    QListWidgetItem *selected = box->currentItem();
    // Editing needs a current item; adding works on an empty list.
    if (!add && !selected)
        return;

    TListType rule;
    // A new rule starts in use, so the editor's checkbox starts ticked. An edited rule takes every
    // value from its stored text.
    rule.use = 1;
    if (!add)
        ListType_FromString(rule, selected->data(kRuleRole).toString());

    // The editor lives on the stack and is modal. Its Result is copied out before the editor is
    // destroyed at the end of this call.
    TfrmTitleListEdit editor(this, m_translate);
    if (EditorOnTop)
        editor.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (add)
        editor.chkTitleList_Use->setChecked(rule.use != 0);
    else
        editor.setRule(rule);

    // A set OnShowEditor decides how the editor is shown and returns its result in place of
    // exec().
    const int result = OnShowEditor ? OnShowEditor(this, editor) : editor.exec();
    if (result != QDialog::Accepted)
        return;
    rule = editor.Result;
    // The editor writes type 0, so the kind of the tab the rule was edited on is set here.
    rule.type = kind;
    const QString text = ListType_ToString(rule);
    // A new rule is appended at the end of the list and made current; an edited one replaces its
    // item in place.
    if (add) {
        auto *item = new QListWidgetItem(box);
        setItem(item, text);
        box->setCurrentItem(item);
    } else {
        setItem(selected, text);
    }
}

void TfrmTitleListOption::applyList()
{
    // The rule table is emptied and rebuilt from the three lists: kinds in order 1 to 3, items in
    // list order. Each rule's type comes from its list, not from its stored text.
    ListType_Clear(m_rules);
    for (int kind = ltBoard; kind <= ltMail; ++kind) {
        for (const QString &text : rules(kind)) {
            TListType rule;
            ListType_FromString(rule, text);
            rule.type = kind;
            ListType_Add(m_rules, rule);
        }
    }
}

void TfrmTitleListOption::btnAddClick()
{
    // Once the active list holds TListTypes::PerKind rules, Add does nothing and shows no message.
    if (m_pCurList->count() < TListTypes::PerKind)
        editType(true);
}

void TfrmTitleListOption::btnEditClick()
{
    if (m_pCurList->currentItem())
        editType(false);
}

void TfrmTitleListOption::btnDelClick()
{
    QListWidget *box = m_pCurList;
    const int index = box->currentRow();
    // Nothing is deleted unless the current row's item is also selected.
    if (index < 0 || !box->currentItem()->isSelected())
        return;
    delete box->takeItem(index);
    // The same row index stays current, or the last row when the deleted item was last: deleting
    // row 2 of 3 leaves rows 0 and 1, and row min(2, 1) = 1 becomes current.
    if (box->count() > 0)
        box->setCurrentRow(std::min(index, box->count() - 1));
}

void TfrmTitleListOption::btnOkClick()
{
    applyList();
    // The lists are applied before the save. When the save fails, the table is reloaded from the
    // store, but the lists still hold the edits, so a second OK tries the same rules again.
    if (!ListType_Save(m_rules, m_store)) {
        // The table goes back to what the store holds, so nothing unsaved is used.
        ListType_Load(m_rules, m_store, true);
        MuDialogs::messageBox(this, QApplication::applicationDisplayName(), Lang_GetMsg(mlMsgErrorSave),
                              MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}
