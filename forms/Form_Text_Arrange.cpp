/*
 * Builds the re-flow dialog in code as three titled groups, each with help text and one action
 * button, plus a row holding the close button. Every widget gets an object name, so
 * Lang_ApplyControl can find it when translate is set. All three action buttons go through Choose,
 * which copies the tolerance spin box and the quote check box into the public result fields and
 * then accepts. TextArrange_Execute reads those fields only after an accepted exec, so they hold
 * meaningful results only once Choose has run.
 */
#include "forms/Form_Text_Arrange.h"

#include "services/MuLang.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Labels wrap, so each long help text grows the dialog's height instead of its width.
QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

// Auto-default is off, so pressing Enter does not press an action button that happens to have
// focus, which would close the dialog with that button's mode.
QPushButton *namedButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QGroupBox *namedGroup(const char *name, const QString &title, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

} // namespace

// The flags give the dialog a title bar, a system menu and a close box, and keep it above other
// windows.
TfrmTextArrange::TfrmTextArrange(QWidget *owner, bool translate)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTextArrange"));
    // The Korean captions are the built-in text; when translation is asked for, it replaces them
    // afterwards, matching by object name.
    setWindowTitle(QStringLiteral("줄바꿈 정리"));
    auto *layout = new QVBoxLayout(this);

    QGroupBox *paragraph = namedGroup("grpTextArrange", QStringLiteral("문단별 문서 정리"), this);
    auto *paragraphRows = new QVBoxLayout(paragraph);
    paragraphRows->addWidget(namedLabel(
        "lblTextArrangeHelp", QStringLiteral("줄바꿈 문자를 모두 제거하고, 문단기준으로 문서를 정리합니다."),
        paragraph));
    chkQuotArrange = new QCheckBox(QStringLiteral("인용부호 체크"), paragraph);
    chkQuotArrange->setObjectName(QStringLiteral("chkQuotArrange"));
    paragraphRows->addWidget(chkQuotArrange);
    btnTextArrange = namedButton("btnTextArrange", QStringLiteral("문단별 문서 정리"), paragraph);
    paragraphRows->addWidget(btnTextArrange);
    layout->addWidget(paragraph);

    QGroupBox *fixed = namedGroup("grpTextArrangeFix", QStringLiteral("고정폭 문서 정리"), this);
    auto *fixedRows = new QVBoxLayout(fixed);
    auto *toleranceRow = new QHBoxLayout;
    toleranceRow->addWidget(namedLabel("lblMarginSize", QStringLiteral("허용오차"), fixed));
    edMarginSize = new QSpinBox(fixed);
    edMarginSize->setObjectName(QStringLiteral("edMarginSize"));
    // The tolerance runs from 0 to kMaxTolerance and starts at 1, the same as the Tolerance
    // field's default, so an untouched box yields 1.
    edMarginSize->setRange(0, kMaxTolerance);
    edMarginSize->setValue(1);
    toleranceRow->addWidget(edMarginSize);
    toleranceRow->addWidget(namedLabel("lblMarginUnit", QStringLiteral("글자"), fixed));
    toleranceRow->addStretch(1);
    fixedRows->addLayout(toleranceRow);
    fixedRows->addWidget(namedLabel("lblTextArrangeFixHelp1",
                                    QStringLiteral("고정된 너비로 줄바꿈된 문서를 정리합니다."), fixed));
    fixedRows->addWidget(namedLabel(
        "lblTextArrangeFixHelp2",
        QStringLiteral(
            "허용오차가 1로 설정된 경우 80자로 정렬된 문서는 한줄길이가 79자부터 엔터를 삭제합니다."),
        fixed));
    btnTextArrangeFix = namedButton("btnTextArrangeFix", QStringLiteral("고정폭 문서 정리"), fixed);
    fixedRows->addWidget(btnTextArrangeFix);
    layout->addWidget(fixed);

    QGroupBox *blank = namedGroup("grpTextArrangeInsertLine", QStringLiteral("꾀돌이 빈줄 삽입"), this);
    auto *blankRows = new QVBoxLayout(blank);
    blankRows->addWidget(namedLabel(
        "lblTextArrangeInsertLineHelp",
        QStringLiteral(
            "자동으로 각행마다 빈줄을 넣어주는 기능으로, 문서에 빈줄이 없거나 한 줄일경우에는 빈줄을 "
            "한줄 넣어주고, 빈줄이 두줄이상 있을경우에는 두줄만 넣어줍니다."),
        blank));
    btnTextArrangeInsertLine =
        namedButton("btnTextArrangeInsertLine", QStringLiteral("꾀돌이 빈줄 삽입"), blank);
    blankRows->addWidget(btnTextArrangeInsertLine);
    layout->addWidget(blank);

    btnClose = namedButton("btnClose", QStringLiteral("닫기"), this);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);
    layout->addLayout(closeRow);

    // Each action button maps to one Mode value through its handler, and the close button rejects.
    connect(btnTextArrange, &QPushButton::clicked, this, &TfrmTextArrange::btnTextArrangeClick);
    connect(btnTextArrangeFix, &QPushButton::clicked, this, &TfrmTextArrange::btnTextArrangeFixClick);
    connect(btnTextArrangeInsertLine, &QPushButton::clicked, this,
            &TfrmTextArrange::btnTextArrangeInsertLineClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTextArrange::btnCloseClick);

    // Translation runs last, after every named widget exists, so every caption created above can
    // be reached.
    if (translate)
        Lang_ApplyControl(Lang_Table(), this);
}

// The controls are read at the moment of the click, so the tolerance and the quote check are
// returned with every mode, even with a mode whose group does not show them.
void TfrmTextArrange::Choose(int mode)
{
    ArrangeMode = mode;
    Tolerance = edMarginSize->value();
    QuoteCheck = chkQuotArrange->isChecked();
    accept();
}

void TfrmTextArrange::btnTextArrangeClick()
{
    Choose(tmParagraph);
}

void TfrmTextArrange::btnTextArrangeFixClick()
{
    Choose(tmFixedWidth);
}

void TfrmTextArrange::btnTextArrangeInsertLineClick()
{
    Choose(tmInsertLine);
}

void TfrmTextArrange::btnCloseClick()
{
    reject();
}

// Esc goes through btnCloseClick, so it rejects exactly as the close button does; every other key
// keeps QDialog's handling.
void TfrmTextArrange::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        btnCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The dialog lives on the stack and is gone when this returns. The outputs are written only on
// Accepted, so a caller's preset values survive a cancel. For example, the fixed-width button with
// tolerance 3 and the quote box unchecked gives mode 1, tolerance 3, quoteCheck false and the
// result true.
bool TextArrange_Execute(QWidget *owner, int &mode, int &tolerance, bool &quoteCheck, bool translate)
{
    TfrmTextArrange dialog(owner, translate);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    mode = dialog.ArrangeMode;
    tolerance = dialog.Tolerance;
    quoteCheck = dialog.QuoteCheck;
    return true;
}
