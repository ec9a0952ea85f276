/*
 * Owns the title-list window on the main window's side. The window is created on the first
 * ShowTitleList, and its callbacks are turned into this object's signals. It is kept in
 * m_pTitleList, a QPointer that reads null once the window is gone. Window-state signals keep it
 * following the current view, and the main window's moves and resizes reach PlaceTitleList through
 * an event filter. m_bTitleListRebuild makes the next showing rebuild the list even for the same
 * file.
 */
#include "app/TitleListCommands.h"

#include "app/DocumentViews.h"
#include "app/WindowModes.h"

#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "services/MainText.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "services/MuWindowState.h"
#include "services/TitleListRules.h"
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
        {"actListTitle", u"제목 리스트", {}, false, &C::actListTitleExecute},
        {"actListTypeEdit", u"제목리스트 유형편집", {}, false, &C::actListTypeEditExecute},
    };
}

TTitleListCommands::TTitleListCommands(TMuWindowState &state, TTitleListRules &rules, TMuSettings &settings,
                                       const TDocumentViews &documents, const TWindowModes &modes,
                                       QWidget &window, const QWidget &readingArea)
    : m_state(state), m_rules(rules), m_settings(settings), m_documents(documents), m_modes(modes),
      m_window(window), m_readingArea(readingArea)
{
    // A view change re-points or empties the list. A tab-list change refreshes it only while a
    // document view exists, and RefreshTitleList does nothing for a hidden list.
    connect(&m_state, &TMuWindowState::CurViewChanged, this,
            [this](TMuWindowState *, TMuViewText *view) { CurViewChanged(view); });
    connect(&m_state, &TMuWindowState::TabListChanged, this, [this] {
        if (DocumentView())
            RefreshTitleList(false);
    });
    // The filter is taken off again in the destructor, before the list is destroyed.
    m_window.installEventFilter(this);
}

TTitleListCommands::~TTitleListCommands()
{
    m_window.removeEventFilter(this);
    // The filter is removed first, so that window moves during teardown no longer reach
    // PlaceTitleList.
    CloseTitleList();
}

TfrmTitleList *TTitleListCommands::TitleList() const
{
    return m_pTitleList;
}

TMuViewText *TTitleListCommands::DocumentView() const
{
    // With no document, or when the current view is the default view, this returns null. Callers
    // treat the default view as no document.
    if (!m_documents.HasDocument())
        return nullptr;
    TMuViewText *view = m_state.CurView();
    return view == m_state.ViewDef() ? nullptr : view;
}

bool TTitleListCommands::Shown() const
{
    // False before the window is created, after CloseTitleList, and while the window is hidden.
    return m_pTitleList && m_pTitleList->isVisible();
}

void TTitleListCommands::CreateTitleList()
{
    // Screens is read only here. A value assigned after creation does not reach the window until
    // it is made again after CloseTitleList.
    auto *list = Screens ? new TfrmTitleList(&m_window, m_rules, m_settings, Screens)
                         : new TfrmTitleList(&m_window, m_rules, m_settings);
    // Starts hidden, so ShowTitleList alone decides when it appears.
    list->hide();
    list->OnOpenFile = [this](TfrmTitleList *, const QString &entry) { emit OpenEntryRequested(entry); };
    list->OnCloseDocument = [this](TfrmTitleList *) { emit CloseDocumentRequested(); };
    list->OnEditRules = [this](TfrmTitleList *) { actListTypeEditExecute(); };
    list->OnShowMain = [this](TfrmTitleList *) { emit ShowMainRequested(); };
    // A reload done by the list itself clears any pending rebuild, so the next showing does not
    // rebuild again.
    list->OnReloaded = [this](TfrmTitleList *) { m_bTitleListRebuild = false; };
    // The list asks for this when placing itself. readingAreaTop is the reading area's top in
    // window coordinates; for example, a reading area under a 30-pixel toolbar gives 30.
    list->OnGetHost = [this](TfrmTitleList *, TTitleListHost &host) {
        host.fullScreen = m_modes.FullScreen();
        host.readingAreaTop = m_readingArea.mapTo(&m_window, QPoint(0, 0)).y();
    };
    m_pTitleList = list;
}

void TTitleListCommands::ShowTitleList()
{
    if (!m_pTitleList)
        CreateTitleList();
    // While all documents close, nothing is updated or shown, though the window may already exist
    // by this point.
    if (m_documents.ClosingAll())
        return;
    TfrmTitleList *list = m_pTitleList;
    TMuViewText *view = DocumentView();
    list->SetView(view);
    if (view) {
        // Rebuilds only for a different file name or a forced rebuild. Otherwise the lists stay as
        // built, and only the current entry is selected again.
        if (list->m_sListFile != view->GetFileName() || m_bTitleListRebuild)
            list->makeList();
        m_bTitleListRebuild = false;
    } else {
        // Without a document view the list is emptied but still shown.
        list->resetList();
    }
    list->selectCurrent();
    if (!list->isVisible())
        list->show();
    if (m_rules.option.topWindow)
        list->UpdateTopMost();
    PlaceTitleList();
    emit DropTargetNeeded();
}

void TTitleListCommands::ToggleTitleList()
{
    // The overlays are hidden whichever way the toggle goes.
    emit HideOverlaysRequested();
    if (Shown())
        m_pTitleList->hide();
    else
        ShowTitleList();
}

void TTitleListCommands::RefreshTitleList(bool force)
{
    emit HideOverlaysRequested();
    if (!Shown())
        return;
    // The flag is set only for a shown list, just before ShowTitleList uses it. A forced refresh
    // of a hidden list is dropped, and its next showing relies on the file-name comparison.
    if (force)
        m_bTitleListRebuild = true;
    ShowTitleList();
}

void TTitleListCommands::ResetTitleList()
{
    if (!m_pTitleList)
        return;
    // The view is detached before emptying, so the list keeps no pointer to a view that may close.
    m_pTitleList->SetView(nullptr);
    m_pTitleList->resetList();
}

void TTitleListCommands::ReloadTitleList()
{
    // Nothing happens before the window exists.
    if (m_pTitleList)
        m_pTitleList->mnuTitleList_ReloadClick();
}

void TTitleListCommands::PlaceTitleList()
{
    if (!Shown())
        return;
    // Stops DoviAutoPos from repeating and runs the position handler once directly, so the list is
    // placed a single time now.
    m_pTitleList->DoviAutoPos->SetRepeat(false);
    m_pTitleList->PosTimerTimer();
}

void TTitleListCommands::UpdateTitleListTopMost()
{
    if (Shown())
        m_pTitleList->UpdateTopMost();
    // Emitted even when no list is shown.
    emit DropTargetNeeded();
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
    // The pointer is cleared before close and delete, so anything reached during close sees no
    // title list.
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
    // A null view or the default view empties the list. A document view is set on it, and the list
    // is refreshed only if shown.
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
    // Read before the dialog, so that the dialog stays on top when the main window does.
    const bool onTop = m_modes.StayOnTop();
    {
        // The block ends the dialog's life before the list reloads with the edited rules.
        TfrmTitleListOption dialog(&m_window, m_rules, ListType_DefaultStore(m_settings.Get().RegSave),
                                   m_settings.Get().Translate);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        dialog.EditorOnTop = onTop;
        dialog.exec();
    }
    ReloadTitleList();
    // Runs after the modal dialog closes, and only when the IME-change setting is on and a current
    // view exists.
    if (m_settings.Get().IMEChange && m_state.CurView())
        SetImeMode(m_state.CurView(), kImeOff);
}

bool TTitleListCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Only moves and resizes of the main window place the list again. The event is passed on,
    // never consumed.
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceTitleList();
    return QObject::eventFilter(watched, event);
}
