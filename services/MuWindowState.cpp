/*
 * Holds what the main window's parts share and reports changes to it; settings and options are
 * passed straight through from the context, while the setters change the current view and tab and
 * emit their signals.
 */
#include "services/MuWindowState.h"

#include "services/AppContext.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

TMuWindowState::TMuWindowState(TAppContext &context, TMuViewText *viewDef, std::unique_ptr<TMuHanLib> hanLib,
                               QObject *owner)
    : QObject(owner), m_context(context), MuViewDef(viewDef), MuHanLib(std::move(hanLib)), m_pCurView(viewDef)
{
}

TMuSettings &TMuWindowState::Settings() const
{
    return m_context.Settings();
}

const TMuOption &TMuWindowState::Option() const
{
    return m_context.Option();
}

TMuWindowState::~TMuWindowState() = default;

void TMuWindowState::SetCurView(TMuViewText *view)
{
    // A null view falls back to the default view.
    if (!view)
        view = MuViewDef;
    // No signal is sent when the view stays the same.
    if (view == m_pCurView)
        return;
    m_pCurView = view;
    emit CurViewChanged(this, view);
}

void TMuWindowState::SetCurrent(TMuViewText *view, int index)
{
    // The tab is stored before the view changes, so a listener to CurViewChanged already reads the
    // new index from CurTab(); if the view stays the same, the tab changes without any signal.
    m_nCurTab = index;
    SetCurView(view);
}

void TMuWindowState::AnnounceTabList()
{
    emit TabListChanged(this);
}
