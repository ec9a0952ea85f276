/*
 * Builds the user hot-key part of the buttons page and moves its rows to and from the
 * "key=function code" memo. Load parses the memo into rows of "key" and "func" fields. The list's
 * OnColumnData turns each code into its function text for display. Selecting a row copies it into
 * the key edit and the function combo, and Add inserts or rebinds a row. Store writes the rows
 * back through UserHotKeyMemo. Build must run first, since every other method uses the widgets it
 * creates.
 */
#include "forms/OptionButtonsPage.h"

#include "controls/MuListView.h"
#include "core/MuHash.h"
#include "core/MulibHotKey.h"
#include "forms/HotKeyEdit.h"
#include "forms/OptionControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace OptionControls;

namespace {

// The function combo's items. Items 1 to 10 carry their own index as action code, the last item
// carries code 13, and item 0 means no function.
const QStringList kHotKeyFuncItems{
    QStringLiteral("사용안함"),    QStringLiteral("자동스크롤"),  QStringLiteral("전체화면"),
    QStringLiteral("이전 페이지"), QStringLiteral("다음 페이지"), QStringLiteral("파일열기"),
    QStringLiteral("파일닫기"),    QStringLiteral("최소화"),      QStringLiteral("프로그램종료"),
    QStringLiteral("설정"),        QStringLiteral("제목리스트"),  QStringLiteral("최대화")};

// The action code of the hot-key function combo's last item, minimise or maximise.
constexpr int kActionMaximize = 13;

} // namespace

// With 12 items, last is 11. Code 13 gives 11 and code 5 gives 5. Codes 0, 11, 12, negatives and
// anything above 13 give 0.
int TOptionButtonsPage::HotKeyFuncIndex(int code)
{
    const int last = int(kHotKeyFuncItems.size()) - 1;
    if (code == kActionMaximize)
        return last;
    return code > 0 && code < last ? code : 0;
}

// This is the reverse of HotKeyFuncIndex: index 11 gives 13, indexes 1 to 10 stay as they are, and
// index 0 or an out-of-range index gives 0.
int TOptionButtonsPage::HotKeyFuncCode(int index)
{
    const int last = int(kHotKeyFuncItems.size()) - 1;
    if (index == last)
        return kActionMaximize;
    return index > 0 && index < last ? index : 0;
}

void TOptionButtonsPage::Build(QWidget *page)
{
    // The page must already carry a QFormLayout, because the rows are added to it.
    auto *form = static_cast<QFormLayout *>(page->layout());
    chkTurboScroll = new QCheckBox(QStringLiteral("페이지 Up/Down시 터보스크롤 사용"), page);
    chkTurboScroll->setObjectName(QStringLiteral("chkTurboScroll"));
    form->addRow(chkTurboScroll);
    auto *group = new QGroupBox(QStringLiteral("사용자 단축키"), page);
    group->setObjectName(QStringLiteral("grpUserHotKey"));
    auto *lay = new QFormLayout(group);

    lvUserHotKey = new TMuListView(group);
    lvUserHotKey->setObjectName(QStringLiteral("lvUserHotKey"));
    lvUserHotKey->AddColumn(QStringLiteral("단축키/key"), 115, 0, 0, 115, 115);
    lvUserHotKey->AddColumn(QStringLiteral("기능/func"), 110, 1);
    lvUserHotKey->Loaded();
    lvUserHotKey->header()->setObjectName(QStringLiteral("headUserHotKey"));
    lvUserHotKey->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvUserHotKey->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUserHotKey->setMinimumHeight(140);
    // In the function column, the stored code text is shown as its combo item. For example, "13"
    // shows the last item. Non-numeric text reads as 0, and negatives are raised to 0, so both
    // show the first item.
    lvUserHotKey->OnColumnData = [](TMuListView *, QTreeWidgetItem *, const TMuHash &, int tag,
                                    const QString &, QString &data) {
        if (tag == 1)
            data = kHotKeyFuncItems[HotKeyFuncIndex(qMax(0, data.toInt()))];
    };
    lay->addRow(lvUserHotKey);

    edUserHotKey = new THotKeyEdit(group);
    edUserHotKey->setObjectName(QStringLiteral("edUserHotKey"));
    lay->addRow(namedLabel(QStringLiteral("lbl_edUserHotKey"), QStringLiteral("단축키"), group),
                edUserHotKey);
    cboUserHotKeyFunc = new QComboBox(group);
    cboUserHotKeyFunc->setObjectName(QStringLiteral("cboUserHotKeyFunc"));
    cboUserHotKeyFunc->addItems(kHotKeyFuncItems);
    lay->addRow(namedLabel(QStringLiteral("lbl_cboUserHotKeyFunc"), QStringLiteral("기  능"), group),
                cboUserHotKeyFunc);
    auto *buttons = new QHBoxLayout;
    QPushButton *add = makeButton("btnUserHotKey_Add", QStringLiteral("추가"), group);
    QPushButton *del = makeButton("btnUserHotKey_Del", QStringLiteral("선택된 키 삭제"), group);
    buttons->addWidget(add);
    buttons->addWidget(del);
    lay->addRow(buttons);
    form->addRow(group);

    connect(add, &QPushButton::clicked, this, [this] { btnUserHotKey_AddClick(); });
    connect(del, &QPushButton::clicked, this, [this] { btnUserHotKey_DelClick(); });
    // Selecting a row loads it into the edit and combo, so a following Add rebinds that same key.
    connect(lvUserHotKey, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        const std::unique_ptr<TMuHash> rec = lvUserHotKey->GetDataHash(item);
        if (!rec)
            return;
        // The stored key text is parsed back into a hot-key number so the edit holds a value, not
        // just text.
        edUserHotKey->SetHotKey(StringToHotKey(QString::fromUtf16(rec->get(u"key")), true));
        cboUserHotKeyFunc->setCurrentIndex(HotKeyFuncIndex(rec->getInt(u"func")));
    });
}

void TOptionButtonsPage::Load(const TMuOption &option)
{
    // Resets the combo and drops old rows so a repeated Load does not append to them.
    cboUserHotKeyFunc->setCurrentIndex(0);
    lvUserHotKey->clear();
    TMuHash table(256);
    // Carriage returns are removed so CR-LF memos split on '\n' the same way as LF ones.
    QString memo = option.UserHotKey.trimmed();
    memo.remove(QLatin1Char('\r'));
    table.parse(memo, u'\n', false);
    for (int i = 0; i < table.count; ++i) {
        const QString key = table.names.at(i);
        const QString func = table.values.at(i);
        // Rows with no key, no function, or function "0" (no function) are not listed.
        if (key.isEmpty() || func.isEmpty() || func == QLatin1String("0"))
            continue;
        TMuHash rec(4);
        rec.set(u"key", key);
        rec.set(u"func", func);
        lvUserHotKey->AddItem(rec);
    }
}

void TOptionButtonsPage::Store(TMuOption &option) const
{
    option.UserHotKey = UserHotKeyMemo();
}

void TOptionButtonsPage::btnUserHotKey_AddClick()
{
    const int index = cboUserHotKeyFunc->currentIndex();
    // Index 0 (no function) and -1 (nothing chosen) add nothing.
    if (index < 1)
        return;
    const QString text = HotKeyToString(edUserHotKey->HotKey(), true);
    // A key text containing '=' would break the memo's "key=code" line, so it is refused.
    if (text.isEmpty() || text.contains(QLatin1Char('=')))
        return;
    TMuHash rec(4);
    rec.set(u"key", text);
    rec.set(u"func", QString::number(HotKeyFuncCode(index)));
    // Key texts are matched, so each key keeps a single row. For example, Ctrl+Shift+F5 with the
    // last item chosen stores func "13" in its existing row.
    if (QTreeWidgetItem *row = lvUserHotKey->FindItem(QStringLiteral("key"), text))
        lvUserHotKey->ApplyItemData(row, rec);
    else
        lvUserHotKey->AddItem(rec);
}

void TOptionButtonsPage::btnUserHotKey_DelClick()
{
    QTreeWidgetItem *item = lvUserHotKey->currentItem();
    if (lvUserHotKey->topLevelItemCount() == 0 || !item)
        return;
    // The row index is read before the delete, because the item is gone afterwards.
    const int row = lvUserHotKey->indexOfTopLevelItem(item);
    delete item;
    // Selects the row that moved up into the deleted place, or the new last row. Nothing is
    // selected once the list is empty.
    const int next = qMin(row, lvUserHotKey->topLevelItemCount() - 1);
    if (next >= 0)
        lvUserHotKey->setCurrentItem(lvUserHotKey->topLevelItem(next));
}

QString TOptionButtonsPage::UserHotKeyMemo() const
{
    QString memo;
    for (int i = 0; i < lvUserHotKey->topLevelItemCount(); ++i) {
        const std::unique_ptr<TMuHash> rec = lvUserHotKey->GetDataHash(lvUserHotKey->topLevelItem(i));
        // Rows without data are skipped rather than written as an empty "=" line.
        if (!rec || rec->count == 0)
            continue;
        memo += QString::fromUtf16(rec->get(u"key")) + QLatin1Char('=') +
                QString::fromUtf16(rec->get(u"func")) + QLatin1Char('\n');
    }
    // Each line ends with '\n', including the last; an empty list gives an empty memo.
    return memo;
}
