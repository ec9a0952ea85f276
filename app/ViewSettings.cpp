#include "app/ViewSettings.h"

#include "app/DocTabs.h"
#include "app/WholeTextWait.h"
#include "app/WindowModes.h"
#include "services/MuSettings.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QPointer>
#include <QWidget>

#include <utility>

TViewSettings::TViewSettings(TMuWindowState &state, TMuSettings &settings, const TDocTabs &tabs,
                             QWidget &viewPanel, const TWindowModes &modes, TWholeTextWait &wholeText,
                             QString fontFolder, std::function<void(TMuViewText *)> viewChanged,
                             std::function<void(TMuViewText *, TMuViewText *)> connectViews, QObject *owner)
    : QObject(owner), m_state(state), m_settings(settings), m_tabs(tabs), m_viewPanel(viewPanel),
      m_modes(modes), m_wholeText(wholeText), m_fontFolder(std::move(fontFolder)),
      m_viewChanged(std::move(viewChanged)), m_connectViews(std::move(connectViews))
{
    connect(&m_settings, &TMuSettings::BitmapFontsChanged, this, &TViewSettings::LoadBitmapFonts);
    connect(&m_settings, &TMuSettings::ViewChanged, this, [this] {
        ApplyToCurrent();
        ApplyToOthers();
        emit Applied();
    });
    // The quick menu's mark is painted over every page: its switch shows at once.
    connect(&m_settings, &TMuSettings::WindowChanged, this, &TViewSettings::RedrawViews);
}

TMuApplyChecks TViewSettings::Checks() const
{
    TMuApplyChecks checks;
    checks.FullScreen = m_modes.FullScreen();
    checks.ChangeHanja = m_modes.HanjaInHangul();
    checks.ChangeJapan = m_modes.KanaInHangul();
    return checks;
}

void TViewSettings::ApplyToCurrent(bool announce)
{
    // Settings taken on the first page would be undone by the end of the load; a
    // document being saved keeps the text it is written from until the save ends.
    TMuViewText *view = m_tabs.HasView() ? m_state.CurView() : nullptr;
    if (view && (view->IsLoading() || beingSaved(view))) {
        if (announce)
            m_wholeText.Ready(view, "ApplyOptions", [this] { ApplyToCurrent(); });
        else
            m_wholeText.After(view, [this] { ApplyToCurrent(false); });
        return;
    }
    m_connectViews(m_state.ViewDef(), m_state.CurView());
    ApplyOptionsToViews(*m_state.ViewDef(), m_state.CurView(), m_tabs.HasView(), m_settings.Get(), Checks(),
                        m_viewChanged);
}

void TViewSettings::ApplyToOthers()
{
    TMuViewText *def = m_state.ViewDef();
    for (TMuViewText *view : m_viewPanel.findChildren<TMuViewText *>(Qt::FindDirectChildrenOnly)) {
        if (view == def || view == m_state.CurView())
            continue;
        if (view->IsLoading() || beingSaved(view)) {
            // The end of its load would undo them, and a save reads its text as it is:
            // the settings follow that end (a view current by then takes them as such).
            m_wholeText.After(view, [this] { ApplyToOthers(); });
            continue;
        }
        m_connectViews(def, view);
        ApplyOptionsToViews(*def, view, true, m_settings.Get(), Checks(), m_viewChanged);
    }
}

bool TViewSettings::beingSaved(const TMuViewText *view) const
{
    return view && m_tabs.Saver().SavingView() == view;
}

void TViewSettings::LoadBitmapFonts()
{
    LoadBitmapFontsInto(*m_state.ViewDef(), m_settings.Get(), m_fontFolder);
    RedrawViews();
}

void TViewSettings::RedrawViews()
{
    for (TMuViewText *view : m_viewPanel.findChildren<TMuViewText *>(Qt::FindDirectChildrenOnly))
        if (view == m_state.CurView() || !view->IsLoading())
            view->Draw(false);
}
