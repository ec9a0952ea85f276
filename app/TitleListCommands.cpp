#include "app/TitleListCommands.h"

#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "services/MainText.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QEvent>

#include <utility>

namespace {

constexpr int kImeOff = 1;

} // namespace

std::vector<TMuCommandRow<TTitleListCommands>> TTitleListCommands::Rows()
{
    using C = TTitleListCommands;
    // T and the key left of 1 are rows of the key tables, not shortcuts of the action.
    return {
        {"actListTitle", u"제목리스트 보기", {}, false, &C::actListTitleExecute},
        {"actListTypeEdit", u"제목리스트 유형편집", {}, false, &C::actListTypeEditExecute},
    };
}

TTitleListCommands::TTitleListCommands(TMuWindowState &state, TTitleListWindow window)
    : m_state(state), m_window(std::move(window))
{
    connect(&m_state, &TMuWindowState::CurViewChanged, this,
            [this](TMuWindowState *, TMuViewText *view) { CurViewChanged(view); });
    connect(&m_state, &TMuWindowState::TabListChanged, this, [this] {
        if (DocumentView())
            RefreshTitleList(false);
    });
    if (m_window.Window)
        m_window.Window->installEventFilter(this);
}

TTitleListCommands::~TTitleListCommands()
{
    if (m_window.Window)
        m_window.Window->removeEventFilter(this);
    CloseTitleList();
}

TfrmTitleList *TTitleListCommands::TitleList() const
{
    return m_pTitleList;
}

TMuViewText *TTitleListCommands::DocumentView() const
{
    if (m_window.HasDocument && !m_window.HasDocument())
        return nullptr;
    TMuViewText *view = m_state.CurView();
    return view == m_state.ViewDef() ? nullptr : view;
}

bool TTitleListCommands::Shown() const
{
    return m_pTitleList && m_pTitleList->isVisible();
}

void TTitleListCommands::CreateTitleList()
{
    auto *list = Screens ? new TfrmTitleList(m_window.Window, Screens) : new TfrmTitleList(m_window.Window);
    list->hide();
    list->OnOpenFile = [this](TfrmTitleList *, const QString &entry) {
        if (m_window.OpenEntry)
            m_window.OpenEntry(entry);
    };
    list->OnCloseDocument = [this](TfrmTitleList *) {
        if (m_window.CloseDocument)
            m_window.CloseDocument();
    };
    list->OnEditRules = [this](TfrmTitleList *) { actListTypeEditExecute(); };
    list->OnShowMain = [this](TfrmTitleList *) {
        if (m_window.ShowMain)
            m_window.ShowMain();
    };
    list->OnReloaded = [this](TfrmTitleList *) { m_bTitleListRebuild = false; };
    list->OnGetHost = [this](TfrmTitleList *, TTitleListHost &host) {
        host.fullScreen = m_window.FullScreen && m_window.FullScreen();
        host.readingAreaTop = m_window.ReadingAreaTop ? m_window.ReadingAreaTop() : 0;
    };
    m_pTitleList = list;
}

void TTitleListCommands::ShowTitleList()
{
    if (!m_pTitleList)
        CreateTitleList();
    if (m_window.CloseAllRunning && m_window.CloseAllRunning())
        return;
    TfrmTitleList *list = m_pTitleList;
    TMuViewText *view = DocumentView();
    list->SetView(view);
    if (view) {
        if (list->m_sListFile != view->GetFileName() || m_bTitleListRebuild)
            list->makeList();
        m_bTitleListRebuild = false;
    } else {
        list->resetList();
    }
    list->selectCurrent();
    if (!list->isVisible())
        list->show();
    if (g_ListOption.topWindow)
        list->UpdateTopMost();
    PlaceTitleList();
    if (m_window.AttachDropTarget)
        m_window.AttachDropTarget();
}

void TTitleListCommands::ToggleTitleList()
{
    if (m_window.HideOverlays)
        m_window.HideOverlays();
    if (Shown())
        m_pTitleList->hide();
    else
        ShowTitleList();
}

void TTitleListCommands::RefreshTitleList(bool force)
{
    if (m_window.HideOverlays)
        m_window.HideOverlays();
    if (!Shown())
        return;
    if (force)
        m_bTitleListRebuild = true;
    ShowTitleList();
}

void TTitleListCommands::ResetTitleList()
{
    if (!m_pTitleList)
        return;
    m_pTitleList->SetView(nullptr);
    m_pTitleList->resetList();
}

void TTitleListCommands::ReloadTitleList()
{
    if (m_pTitleList)
        m_pTitleList->mnuTitleList_ReloadClick();
}

void TTitleListCommands::PlaceTitleList()
{
    if (!Shown())
        return;
    m_pTitleList->DoviAutoPos->SetRepeat(false);
    m_pTitleList->PosTimerTimer();
}

void TTitleListCommands::UpdateTitleListTopMost()
{
    if (Shown())
        m_pTitleList->UpdateTopMost();
    if (m_window.AttachDropTarget)
        m_window.AttachDropTarget();
}

void TTitleListCommands::ApplyLanguage()
{
    if (m_pTitleList)
        Lang_ApplyControl(Lang_Table(), m_pTitleList);
}

void TTitleListCommands::CloseTitleList()
{
    if (!m_pTitleList)
        return;
    TfrmTitleList *list = m_pTitleList;
    m_pTitleList = nullptr;
    list->close();
    delete list;
}

void TTitleListCommands::DocumentLoaded()
{
    RefreshTitleList(true);
    UpdateTitleListTopMost();
}

void TTitleListCommands::CurViewChanged(TMuViewText *view)
{
    if (!m_pTitleList)
        return;
    if (!view || view == m_state.ViewDef()) {
        ResetTitleList();
        return;
    }
    // A hidden list keeps the document it was built for until it shows again; it only
    // must not hold a view that may go away.
    m_pTitleList->SetView(DocumentView());
    RefreshTitleList(false);
}

void TTitleListCommands::actListTitleExecute()
{
    ToggleTitleList();
}

void TTitleListCommands::actListTypeEditExecute()
{
    const bool onTop = m_window.AlwaysOnTop && m_window.AlwaysOnTop();
    {
        TfrmTitleListOption dialog(m_window.Window, TfrmTitleList::Store());
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        dialog.EditorOnTop = onTop;
        if (OnShowRuleDialog)
            OnShowRuleDialog(dialog);
        else
            dialog.exec();
    }
    ReloadTitleList();
    if (g_Option.IMEChange && m_state.CurView())
        SetImeMode(m_state.CurView(), kImeOff);
}

bool TTitleListCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.Window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceTitleList();
    return QObject::eventFilter(watched, event);
}
