/*
 * Builds the find dialog and the free functions that keep one find dialog per owner and drive it.
 * The constructor lays out the controls and loads the search history from the settings store.
 * btnFindClick saves the history, asks the host for the current view through OnGetView, and
 * searches with TextFind_Next. When nothing is found it shows a warning between OnNotice(true) and
 * OnNotice(false). DialogFind_Show makes the dialog on first use, found again through
 * DialogFind_Of, and hands it the host's callbacks at every call. The command functions act only
 * when the view has at least one row.
 */
#include "forms/Form_Dialog_Find.h"

#include "services/MainText.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/TextFind.h"
#include "view/MuViewText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TfrmDialogFind::TfrmDialogFind(QWidget *owner, TMuConfig *store) : QDialog(owner), m_store(store)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("검색"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    resize(418, 104);
    QFont face(QStringLiteral("굴림체"));
    face.setPixelSize(12);
    setFont(face);

    lblFind_Text = new QLabel(QStringLiteral("검색 단어"), this);
    lblFind_Text->setObjectName(QStringLiteral("lblFind_Text"));
    edFindText = new QComboBox(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setEditable(true);
    // The combo box never adds typed text to its own list; the history is handled only by
    // ComboHistory_Save and ComboHistory_Load.
    edFindText->setInsertPolicy(QComboBox::NoInsert);
    // The box keeps the text as typed: a history entry in another case neither
    // completes it nor replaces it when the box loses the focus.
    edFindText->completer()->setCaseSensitivity(Qt::CaseSensitive);
    edFindText->setMaxVisibleItems(30);
    edFindText->setToolTip(QStringLiteral("SearchText"));
    // Return and Enter typed in the edit part are caught in eventFilter and run a search.
    edFindText->lineEdit()->installEventFilter(this);

    btnFind = new QPushButton(QStringLiteral("다음 찾기(&F)"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    grpFind_Direct = new QGroupBox(QStringLiteral("방향"), this);
    grpFind_Direct->setObjectName(QStringLiteral("grpFind_Direct"));
    m_up = new QRadioButton(QStringLiteral("위로(&U)"), grpFind_Direct);
    m_down = new QRadioButton(QStringLiteral("아래로(&D)"), grpFind_Direct);
    m_down->setChecked(true);
    auto *direction = new QHBoxLayout(grpFind_Direct);
    direction->addWidget(m_up);
    direction->addWidget(m_down);

    chkFind_MatchCase = new QCheckBox(QStringLiteral("대/소문자 구분(&C)"), this);
    chkFind_MatchCase->setObjectName(QStringLiteral("chkFind_MatchCase"));
    // The search has no whole-word mode.
    chkFind_WholeWord = new QCheckBox(QStringLiteral("단어 단위로(&W)"), this);
    chkFind_WholeWord->setObjectName(QStringLiteral("chkFind_WholeWord"));
    chkFind_WholeWord->setEnabled(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblFind_Text, 0, 0);
    layout->addWidget(edFindText, 0, 1, 1, 2);
    layout->addWidget(btnFind, 0, 3);
    layout->addWidget(chkFind_MatchCase, 1, 0, 1, 2);
    layout->addWidget(grpFind_Direct, 1, 2, 2, 1);
    layout->addWidget(btnClose, 1, 3);
    layout->addWidget(chkFind_WholeWord, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    // The find button is enabled only while the box holds text; each edit re-checks this.
    connect(edFindText, &QComboBox::editTextChanged, this, [this] { edFindTextChange(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    // close() hides the dialog and sends closeEvent, which reports to OnClose.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    if (Lang_Table())
        Lang_ApplyControl(Lang_Table(), this);
    ComboHistory_Load(m_store, edFindText);
}

QString TfrmDialogFind::SearchText() const
{
    return edFindText->currentText();
}

bool TfrmDialogFind::Down() const
{
    return m_down->isChecked();
}

// Both radio buttons sit in the same group box, so checking one unchecks the other.
void TfrmDialogFind::SetDown(bool down)
{
    (down ? m_down : m_up)->setChecked(true);
}

void TfrmDialogFind::edFindTextChange()
{
    btnFind->setEnabled(!edFindText->currentText().isEmpty());
}

bool TfrmDialogFind::btnFindClick()
{
    // The history is saved before any check, so a search that returns early still records the
    // text.
    ComboHistory_Save(m_store, edFindText);
    TMuViewText *view = nullptr;
    if (OnGetView)
        OnGetView(this, view);
    const QString text = SearchText();
    // A document still loading holds only its start: "not found" there would be wrong.
    if (!view || view->GetLineCount() < 1 || view->IsLoading() || text.isEmpty())
        return false;
    if (TextFind_Next(*view, text, Down(), chkFind_MatchCase->isChecked()))
        return true;
    if (OnNotice)
        OnNotice(this, true);
    // The message box sits between the two OnNotice calls, so the host sees both the start and the
    // end of the notice.
    Lang_MsgBoxIds(mlMsgError, mlMsgErrorFind, MB_OK | MB_ICONWARNING);
    if (OnNotice)
        OnNotice(this, false);
    return false;
}

void TfrmDialogFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edFindText->setFocus();
}

void TfrmDialogFind::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (OnClose)
        OnClose(this);
}

void TfrmDialogFind::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // An open history list closes by itself first.
        if (!edFindText->view()->isVisible())
            close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmDialogFind::event(QEvent *event)
{
    // Activation changes go to the host in both directions. The event is always passed on to
    // QDialog as well.
    if (event->type() == QEvent::WindowActivate && OnActive)
        OnActive(this, true);
    else if (event->type() == QEvent::WindowDeactivate && OnActive)
        OnActive(this, false);
    return QDialog::event(event);
}

bool TfrmDialogFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edFindText->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnFindClick();
            // Returning true consumes the key, so neither the dialog's default-button handling nor
            // the line edit acts on it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

void giveHost(TfrmDialogFind *dialog, const TFindHost &host)
{
    // Every callback is replaced, an empty one included, so each show gives the host's current
    // set.
    dialog->OnGetView = host.OnGetView;
    dialog->OnNotice = host.OnNotice;
    dialog->OnClose = host.OnClose;
    dialog->OnActive = host.OnActive;
}

bool hasRows(const TMuViewText *view)
{
    return view && view->GetLineCount() > 0;
}

} // namespace

TfrmDialogFind *DialogFind_Of(QWidget *owner)
{
    // A dialog made with an owner is the owner's child object even as a tool window, so a
    // direct-child search finds it.
    if (owner)
        return owner->findChild<TfrmDialogFind *>(QString(), Qt::FindDirectChildrenOnly);
    // Without an owner, the first parentless find dialog among the top-level widgets is returned.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<TfrmDialogFind *>(top);
        if (dialog && !dialog->parent())
            return dialog;
    }
    return nullptr;
}

bool DialogFind_Show(QWidget *owner, const TFindHost &host, TMuConfig *store)
{
    TfrmDialogFind *dialog = DialogFind_Of(owner);
    if (!dialog) {
        // The owner is the parent, so the dialog lives as long as the owner does.
        dialog = new TfrmDialogFind(owner, store);
        // A window of its own above the owner, not a child drawn inside it.
        dialog->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    }
    giveHost(dialog, host);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}

bool DialogFind_FindNext(QWidget *owner, const TFindHost &host, TMuConfig *store)
{
    DialogFind_Show(owner, host, store);
    // After DialogFind_Show the dialog exists for this owner, so DialogFind_Of returns it.
    return DialogFind_Of(owner)->btnFindClick();
}

QString DialogFind_GetText(QWidget *owner)
{
    const TfrmDialogFind *dialog = DialogFind_Of(owner);
    return dialog ? dialog->SearchText() : QString();
}

bool TextFind_Command(QWidget *owner, TMuViewText *view, const TFindHost &host, TMuConfig *store)
{
    if (!hasRows(view))
        return false;
    return DialogFind_Show(owner, host, store);
}

bool TextFindNext_Command(QWidget *owner, TMuViewText *view, const TFindHost &host, TMuConfig *store)
{
    if (!hasRows(view))
        return false;
    // Empty text, also when no dialog exists yet, shows the dialog instead of searching.
    if (DialogFind_GetText(owner).isEmpty())
        return TextFind_Command(owner, view, host, store);
    return DialogFind_FindNext(owner, host, store);
}
