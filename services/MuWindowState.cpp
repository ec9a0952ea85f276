#include "services/MuWindowState.h"

#include "view/MuHanLib.h"
#include "view/MuViewText.h"

TMuWindowState::TMuWindowState(TMuViewText *viewDef, std::unique_ptr<TMuHanLib> hanLib, QObject *owner)
    : QObject(owner), MuViewDef(viewDef), MuHanLib(std::move(hanLib)), m_pCurView(viewDef)
{
}

TMuWindowState::~TMuWindowState() = default;

void TMuWindowState::SetCurView(TMuViewText *view)
{
    if (!view)
        view = MuViewDef;
    if (view == m_pCurView)
        return;
    m_pCurView = view;
    emit CurViewChanged(this, view);
}

void TMuWindowState::SetCurrent(TMuViewText *view, int index)
{
    m_nCurTab = index;
    SetCurView(view);
}

void TMuWindowState::AnnounceTabList()
{
    emit TabListChanged(this);
}
