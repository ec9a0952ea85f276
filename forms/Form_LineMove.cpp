/*
 * A modal go-to dialog over a text view, with three pages (line, page, percentage) in a stacked
 * widget chosen by radio buttons. Each edit and its track bar copy values into each other under a
 * signal blocker, so neither echoes back. FormShow fills every page from the public fields on the
 * first showing, and btnOkClick reads the chosen box, turns percentages into a line and accepts.
 * LineMove_Execute loads the fields, runs the dialog and reads kind and target back;
 * LineMove_Apply moves the view; LineMove_Command ties both to the stored go-to kind.
 */
#include "forms/Form_LineMove.h"

#include "services/MainText.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "view/MuViewText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A decimal integer; 0 for anything else.
int intOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A decimal number; 0 for text that does not parse and for infinities or NaN.
double numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// What a number box holds: a whole number (any number on the percentage page), a
// percentage ("50%", on any page), or nothing to go by.
struct TypedPlace {
    enum Kind { Number, Percent, Nothing } kind = Nothing;
    double value = 0.0;
};

// "50%" on the line page gives Percent 50, "12" gives Number 12, and "12.5" fails toInt and gives
// Nothing; on the percentage page "12.5" gives Percent 12.5.
TypedPlace typedPlace(const QString &text, bool percentPage)
{
    QString body = text.trimmed();
    const bool percent = percentPage || body.endsWith(QLatin1Char('%'));
    if (body.endsWith(QLatin1Char('%')))
        body = body.chopped(1).trimmed();
    bool ok = false;
    if (!percent) {
        const int n = body.toInt(&ok);
        return ok ? TypedPlace{TypedPlace::Number, double(n)} : TypedPlace{};
    }
    const double v = body.toDouble(&ok);
    return ok && std::isfinite(v) ? TypedPlace{TypedPlace::Percent, v} : TypedPlace{};
}

// The line at a percentage of the document: 0 to 100, a whole percentage or more
// than 99 being the end.
int lineAtPercent(int lineCount, double v)
{
    if (std::trunc(v) > 99.0)
        v = 100.0;
    else if (v < 0.0)
        v = 0.0;
    return int(std::trunc(double(lineCount) * v * 0.01));
}

// The number on one line, the track bar under it across the whole page, so that the bar
// is long enough to aim at a place.
QWidget *makePage(QLabel *label, QLineEdit *edit, QSlider *bar, QLabel *info)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *layout = new QHBoxLayout;
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(info, 1);
    column->addLayout(layout);
    // The percentage page passes no bar.
    if (bar)
        column->addWidget(bar);
    column->addStretch(1);
    return page;
}

QSlider *makeTrackBar(const char *name, QWidget *owner)
{
    auto *bar = new QSlider(Qt::Horizontal, owner);
    bar->setObjectName(QLatin1String(name));
    // Lines and pages are counted from 1, so the bar cannot sit below the first one.
    bar->setMinimum(1);
    bar->setPageStep(10);
    bar->setMinimumWidth(220);
    return bar;
}

QLineEdit *makeEdit(const char *name, QWidget *owner)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(80);
    return edit;
}

QLabel *makeLabel(const char *name, const QString &text, QWidget *owner)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TfrmMove::TfrmMove(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmMove"));
    setWindowTitle(QStringLiteral("줄 이동"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(378, 129);

    rgLineMoveType = new QGroupBox(QStringLiteral("이동방식"), this);
    rgLineMoveType->setObjectName(QStringLiteral("rgLineMoveType"));
    auto *kinds = new QHBoxLayout(rgLineMoveType);
    const QString captions[3] = {QStringLiteral("라인"), QStringLiteral("페이지"), QStringLiteral("퍼센트")};
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new QRadioButton(captions[i], rgLineMoveType);
        kinds->addWidget(m_kinds[i]);
        // A click shows the kind's page, records the kind and puts the caret in its box.
        connect(m_kinds[i], &QRadioButton::clicked, this, [this] {
            rgLineMoveTypeClick();
            FocusNumberBox();
        });
    }

    lblGoto = makeLabel("lblGoto", QStringLiteral("이동할 줄 번호:"), this);
    lblGotoPage = makeLabel("lblGotoPage", QStringLiteral("이동할 페이지:"), this);
    lblGotoPer = makeLabel("lblGotoPer", QStringLiteral("이동할 퍼센트:"), this);
    edLineNo = makeEdit("edLineNo", this);
    edPageNo = makeEdit("edPageNo", this);
    edPerNo = makeEdit("edPerNo", this);
    tbLineNo = makeTrackBar("tbLineNo", this);
    tbPageNo = makeTrackBar("tbPageNo", this);
    lblLineInfo = makeLabel("lblLineInfo", QString(), this);
    lblPageInfo = makeLabel("lblPageInfo", QString(), this);
    lblPerInfo = makeLabel("lblPerInfo", QString(), this);

    nbPage = new QStackedWidget(this);
    nbPage->setObjectName(QStringLiteral("nbPage"));
    nbPage->addWidget(makePage(lblGoto, edLineNo, tbLineNo, lblLineInfo));
    nbPage->addWidget(makePage(lblGotoPage, edPageNo, tbPageNo, lblPageInfo));
    nbPage->addWidget(makePage(lblGotoPer, edPerNo, nullptr, lblPerInfo));

    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(rgLineMoveType);
    left->addWidget(nbPage);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(tbLineNo, &QSlider::valueChanged, this, [this] { tbLineNoChange(); });
    connect(tbPageNo, &QSlider::valueChanged, this, [this] { tbPageNoChange(); });
    connect(edLineNo, &QLineEdit::textChanged, this, [this] { edLineNoChange(); });
    connect(edPageNo, &QLineEdit::textChanged, this, [this] { edPageNoChange(); });
    connect(edPerNo, &QLineEdit::editingFinished, this, [this] { edPerNoExit(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return, Enter and Escape in a number box are caught in eventFilter.
    for (QLineEdit *edit : {edLineNo, edPageNo, edPerNo})
        edit->installEventFilter(this);

    if (Lang_Table())
        Lang_ApplyControl(Lang_Table(), this);
}

int TfrmMove::ItemIndex() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_kinds[i]->isChecked())
            return i;
    }
    return -1;
}

void TfrmMove::SetItemIndex(int kind)
{
    if (kind >= 0 && kind < 3)
        m_kinds[kind]->setChecked(true);
}

void TfrmMove::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing fills the pages, so showing again keeps what was typed.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmMove::FormShow()
{
    if (m_nLineCount < 1) {
        m_nLine = 0;
        m_nLineCount = 0;
    }
    m_nLine = std::min(m_nLine, m_nLineCount);
    if (m_nPageRows < 2)
        m_nPageRows = 1;
    m_nPage = (m_nPageRows + m_nLine - 1) / m_nPageRows;
    m_nPageCount = (m_nLineCount + m_nPageRows - 1) / m_nPageRows;

    // A hand-edited kind outside the three is the line kind.
    int kind = m_nKind;
    if (kind < 0 || kind > 2)
        kind = 0;
    SetItemIndex(kind);
    // Writes the normalised kind back to m_nKind, so the caller reads a valid kind even after
    // Cancel.
    rgLineMoveTypeClick();

    // The maximum is set before the value, or the value would be clamped to the slider's default
    // maximum of 99. The edit and the info text show the value as the bar clamped it.
    tbLineNo->setMaximum(m_nLineCount);
    tbLineNo->setValue(m_nLine);
    edLineNo->setText(QString::number(tbLineNo->value()));
    lblLineInfo->setText(QStringLiteral("(%1/%2)").arg(tbLineNo->value()).arg(tbLineNo->maximum()));

    tbPageNo->setMaximum(m_nPageCount);
    tbPageNo->setValue(m_nPage);
    edPageNo->setText(QString::number(tbPageNo->value()));
    lblPageInfo->setText(QStringLiteral("(%1/%2)").arg(tbPageNo->value()).arg(tbPageNo->maximum()));

    QString percent = QStringLiteral("0");
    if (m_nLineCount > 0) {
        const int last = m_nLine + m_nPageRows - 1;
        percent = last < m_nLineCount
                      ? QString::asprintf("%.1f", std::min(double(last) * 100.0 / m_nLineCount, 99.9))
                      : QStringLiteral("100");
    }
    edPerNo->setText(percent);
    lblPerInfo->setText(QStringLiteral("(") + percent + QStringLiteral("/100%)"));
    FocusNumberBox();
}

void TfrmMove::FocusNumberBox()
{
    // A number typed at once replaces the one shown.
    QLineEdit *const edits[3] = {edLineNo, edPageNo, edPerNo};
    const int kind = ItemIndex();
    if (kind < 0)
        return;
    edits[kind]->setFocus(Qt::OtherFocusReason);
    edits[kind]->selectAll();
}

void TfrmMove::rgLineMoveTypeClick()
{
    const int kind = ItemIndex();
    if (kind < 0)
        return;
    nbPage->setCurrentIndex(kind);
    m_nKind = kind;
}

void TfrmMove::tbLineNoChange()
{
    // Without the blocker the edit's textChanged would set the bar back to the same number.
    const QSignalBlocker quiet(edLineNo);
    edLineNo->setText(QString::number(tbLineNo->value()));
}

void TfrmMove::tbPageNoChange()
{
    const QSignalBlocker quiet(edPageNo);
    edPageNo->setText(QString::number(tbPageNo->value()));
}

void TfrmMove::edLineNoChange()
{
    const QSignalBlocker quiet(tbLineNo);
    // Text that does not parse sets the bar to 0, which it clamps to 1, while the edit keeps its
    // text.
    tbLineNo->setValue(intOf(edLineNo->text()));
}

void TfrmMove::edPageNoChange()
{
    const QSignalBlocker quiet(tbPageNo);
    tbPageNo->setValue(intOf(edPageNo->text()));
}

void TfrmMove::edPerNoExit()
{
    const double v = numberOf(edPerNo->text());
    // 100.7 truncates to 100 and is cut to "100"; 99.99 stays as typed.
    if (std::trunc(v) >= 100.0)
        edPerNo->setText(QStringLiteral("100"));
    else if (v < 0.0)
        edPerNo->setText(QStringLiteral("0"));
}

void TfrmMove::btnOkClick()
{
    const int kind = ItemIndex();
    if (kind < 0 || kind > 2)
        return;
    // The percentage is brought within 0 to 100 before it is read.
    if (kind == 2)
        edPerNoExit();
    QLineEdit *const edits[3] = {edLineNo, edPageNo, edPerNo};
    const TypedPlace typed = typedPlace(edits[kind]->text(), kind == 2);
    if (typed.kind == TypedPlace::Nothing) {
        // Nothing to go by: the place stays as it is, and the reader is told why.
        Lang_MsgBox(windowTitle(), Lang_GetString(QStringLiteral("GotoNotANumber")), MB_ICONWARNING);
        FocusNumberBox();
        return;
    }
    if (typed.kind == TypedPlace::Percent) {
        m_nLine = lineAtPercent(m_nLineCount, typed.value);
        if (kind == 1)
            m_nPage = std::max(1, (m_nLine + m_nPageRows - 1) / m_nPageRows);
    } else if (kind == 0) {
        m_nLine = tbLineNo->value();
    } else {
        m_nPage = tbPageNo->value();
    }
    accept();
}

bool TfrmMove::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter runs the same checks as OK, including the warning for text that is not a number.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOkClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LineMove_Execute(QWidget *owner, int &kind, int &target, int rowsPerPage, int rowCount, int topRow)
{
    // With no rows the dialog is never made and kind is left as it came in.
    if (rowCount <= 0)
        return false;
    TfrmMove dialog(owner);
    dialog.m_nKind = kind;
    // topRow is 0-based; the dialog counts lines from 1.
    dialog.m_nLine = topRow + 1;
    dialog.m_nLineCount = rowCount;
    dialog.m_nPageRows = rowsPerPage;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read back before the result is checked, so a cancelled dialog still hands back its kind.
    kind = dialog.m_nKind;
    if (!accepted)
        return false;
    target = kind == 1 ? dialog.m_nPage : dialog.m_nLine;
    return true;
}

void LineMove_Apply(TMuViewText *view, int kind, int target)
{
    if (!view)
        return;
    // Pages are compared as they are; line targets are 1-based and rows 0-based, hence target - 1.
    if (kind == 1) {
        if (view->GetPage() != target)
            view->SetPage(target);
    } else if (view->Row() != target - 1) {
        view->SetRow(target - 1);
    }
}

bool LineMove_Command(QWidget *owner, TMuViewText *view, TMuSettings &settings)
{
    bool moved = false;
    int kind = settings.Get().GotoType;
    int target = 0;
    if (view &&
        LineMove_Execute(owner, kind, target, view->GetPageRows(), view->GetLineCount(), view->Row())) {
        LineMove_Apply(view, kind, target);
        moved = true;
    }
    // Stored after a move, after Cancel and with no view alike; without a view the stored kind
    // goes back unchanged.
    settings.Set(&TMuOption::GotoType, kind);
    // The input method is reset whether or not the view moved.
    if (view && settings.Get().IMEChange)
        SetImeMode(view, 1);
    return moved;
}
