/*
 * Builds the single-rule editor: a use checkbox, a grid of four condition rows (each a text box
 * and a column spin box), an editable line-offset combo and a hidden delete-length row. setRule
 * copies an existing rule into the controls and is called after construction and before the dialog
 * is shown. OK runs btnOkClick, which either shows a message and returns with the dialog still
 * open, or copies the controls into Result and accepts. TitleListEdit_LeadingInt turns the combo's
 * free text into the line offset.
 */
#include "forms/Form_ListEdit.h"

#include "services/MuDialogs.h"
#include "services/MuLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Makes a label parented to the dialog, so Qt deletes it with the dialog, and gives it an object
// name like every other control built here.
QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Looks up message number in the language table and shows it in an OK box titled with the
// application's display name; the caller decides whether the dialog stays open.
void showMessage(QWidget *parent, int number)
{
    MuDialogs::messageBox(parent, QApplication::applicationDisplayName(), Lang_GetMsg(number), MB_OK);
}

} // namespace

TfrmTitleListEdit::TfrmTitleListEdit(QWidget *owner, bool translate) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTitleListEdit"));
    setWindowTitle(QStringLiteral("유형 추가/편집"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    chkTitleList_Use = new QCheckBox(QStringLiteral("현재 유형 사용"), this);
    chkTitleList_Use->setObjectName(QStringLiteral("chkTitleList_Use"));
    chkTitleList_Use->setChecked(true);
    layout->addWidget(chkTitleList_Use);

    auto *grid = new QGridLayout();
    grid->addWidget(label(this, QStringLiteral("lblData"), QStringLiteral("문자열")), 0, 1);
    grid->addWidget(label(this, QStringLiteral("lblPos"), QStringLiteral("문자열 위치")), 0, 2);
    // The array has one caption per condition row; the loop reads exactly Conditions entries from
    // it.
    const char16_t *captions[Conditions] = {u"기본조건", u"조건 2", u"조건 3", u"조건 4"};
    for (int k = 0; k < Conditions; ++k) {
        const QString n = QString::number(k + 1);
        // Row 0 holds the two column headings, so condition k goes on row k + 1: caption in column
        // 0, text in column 1, position in column 2.
        grid->addWidget(label(this, QStringLiteral("lblCond") + n, QString::fromUtf16(captions[k])), k + 1,
                        0);
        edData[k] = new QLineEdit(this);
        edData[k]->setObjectName(QStringLiteral("edData") + n);
        // A condition holds at most this many units; the box takes no more.
        edData[k]->setMaxLength(TListTypeCond::MaxText);
        grid->addWidget(edData[k], k + 1, 1);
        edPos[k] = new QSpinBox(this);
        edPos[k]->setObjectName(QStringLiteral("edPos") + n);
        // The spin box clamps every value, typed or set by setRule, to -1..256; per the help
        // labels below, -1 searches anywhere and 0 turns the condition off.
        edPos[k]->setRange(-1, 256);
        // Only the base condition starts at column 1. The other three start at 0, which btnOkClick
        // accepts for them but refuses for the base condition.
        edPos[k]->setValue(k == 0 ? 1 : 0);
        grid->addWidget(edPos[k], k + 1, 2);
    }
    layout->addLayout(grid);

    auto *showRow = new QHBoxLayout();
    showRow->addWidget(label(this, QStringLiteral("lblShowLine"), QStringLiteral("보일 줄번호:  현재 줄 +")));
    cboShowLine = new QComboBox(this);
    cboShowLine->setObjectName(QStringLiteral("cboShowLine"));
    cboShowLine->setEditable(true);
    // The list offers -5 to 5, but the combo is editable, so any text can end up here; btnOkClick
    // reads it with TitleListEdit_LeadingInt.
    for (int n = -5; n <= 5; ++n)
        cboShowLine->addItem(QString::number(n));
    cboShowLine->setCurrentText(QStringLiteral("0"));
    showRow->addWidget(cboShowLine);
    // The delete-length label and box are hidden. setRule still fills the box, but btnOkClick
    // stores dellen as 0 whatever it holds.
    lblDelLen = label(this, QStringLiteral("lblDelLen"), QStringLiteral("현재줄번호에서 삭제길이"));
    lblDelLen->hide();
    showRow->addWidget(lblDelLen);
    EditDelLen = new QLineEdit(QStringLiteral("0"), this);
    EditDelLen->setObjectName(QStringLiteral("EditDelLen"));
    EditDelLen->hide();
    showRow->addWidget(EditDelLen);
    showRow->addStretch();
    layout->addLayout(showRow);

    layout->addWidget(label(this, QStringLiteral("lblHelp1"),
                            QStringLiteral("조건을 사용하지 않으려면 문자열 위치를 0으로 설정하세요.")));
    layout->addWidget(label(this, QStringLiteral("lblHelp2"),
                            QStringLiteral("문자열 위치를 -1로 입력하면 위치상관없이 검색합니다.")));
    layout->addWidget(
        label(this, QStringLiteral("lblHelp3"),
              QStringLiteral("한글/영문 구별없이 1글자로 처리됩니다.\r\n  예> 우리홍길동\r\n      "
                             "위에서 홍이라는 글자위치는 3이됩니다.")));

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is pressed by Enter typed in any of the line edits.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK goes through btnOkClick rather than straight to accept, so a failed check can keep the
    // dialog open.
    connect(btnOk, &QPushButton::clicked, this, &TfrmTitleListEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The translation runs last, once every named control exists.
    if (translate)
        Lang_ApplyControl(Lang_Table(), this);
}

void TfrmTitleListEdit::setRule(const TListType &rule)
{
    // Each condition's text and position go into row k. A stored position outside -1..256 is shown
    // clamped by the spin box. The offset is written as text, so a value outside -5..5 still
    // shows.
    chkTitleList_Use->setChecked(rule.use != 0);
    for (int k = 0; k < Conditions; ++k) {
        edData[k]->setText(rule.cond[k].getText());
        edPos[k]->setValue(rule.cond[k].pos);
    }
    cboShowLine->setCurrentText(QString::number(rule.show));
    EditDelLen->setText(QString::number(rule.dellen));
}

void TfrmTitleListEdit::btnOkClick()
{
    // Result is reset first, so a press that fails a check leaves the default rule there rather
    // than the rule from an earlier press.
    Result = TListType();
    TListType rule;
    for (int k = 0; k < Conditions; ++k) {
        const QString text = edData[k]->text();
        // Conditions are checked in row order. The first text holding a comma stops the check,
        // shows mlTitleListComma and puts focus on that box.
        if (text.contains(u',')) {
            showMessage(this, mlTitleListComma);
            edData[k]->setFocus();
            return;
        }
        rule.cond[k].setText(text);
        rule.cond[k].pos = edPos[k]->value();
        // Every condition's type is written as 0 here.
        rule.cond[k].type = 0;
    }
    // Only column 0 is refused for the base condition; -1 and any positive column pass.
    if (rule.cond[0].pos == 0) {
        showMessage(this, mlTitleListPos);
        edPos[0]->setFocus();
        return;
    }
    // The offset is the number the combo's text starts with: "+3" gives 3, "-2x" gives -2, "abc"
    // gives 0.
    rule.show = TitleListEdit_LeadingInt(cboShowLine->currentText());
    rule.dellen = 0;
    rule.deltype = 0;
    rule.use = chkTitleList_Use->isChecked() ? 1 : 0;
    // Result is set only after every check has passed, and accept() closes the dialog with
    // QDialog::Accepted.
    Result = rule;
    accept();
}

int TitleListEdit_LeadingInt(const QString &text)
{
    // Trace for " -2x ": trimming gives "-2x"; negative is true and i moves past the sign; the
    // digit 2 makes value 2; the loop stops at 'x'; the result is -2. A lone "-" reads no digit,
    // so it gives 0.
    const QString t = text.trimmed();
    qsizetype i = 0;
    // The sign is noted before i moves past it; a '+' only moves i.
    const bool negative = i < t.size() && t.at(i) == u'-';
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    int64_t value = 0;
    bool any = false;
    for (; i < t.size() && t.at(i) >= u'0' && t.at(i) <= u'9'; ++i) {
        any = true;
        // Each step caps value at INT32_MAX, so value * 10 never overflows int64_t. "99999999999"
        // gives 2147483647, and its negative gives -2147483647.
        value = std::min<int64_t>(value * 10 + (t.at(i).unicode() - u'0'), INT32_MAX);
    }
    if (!any)
        return 0;
    return int(negative ? -value : value);
}
