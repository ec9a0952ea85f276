#pragma once

#include <QObject>

#include <memory>

class TAppContext;
class TMuHanLib;
class TMuSettings;
class TMuViewText;
struct TMuOption;

// What the main window's parts share: what the program runs with (its settings, lists
// and paths), the current view and tab, the default view and the bitmap fonts every
// view draws with. Only the tab code changes the current
// view and the tab list; the window, its status bar and the side windows listen.
//
// MuViewDef holds the display settings, shows while no document is open and is the
// template every new tab copies; the window's widgets own it. The current view is
// MuViewDef while no tab exists (m_nCurTab is then -1).
class TMuWindowState : public QObject {
    Q_OBJECT

public:
    TMuWindowState(TAppContext &context, TMuViewText *viewDef, std::unique_ptr<TMuHanLib> hanLib,
                   QObject *owner = nullptr);
    ~TMuWindowState() override;
    TMuWindowState(const TMuWindowState &) = delete;
    TMuWindowState &operator=(const TMuWindowState &) = delete;

    TMuSettings &Settings() const;
    const TMuOption &Option() const;

    TMuViewText *CurView() const { return m_pCurView; }
    int CurTab() const { return m_nCurTab; }
    TMuViewText *ViewDef() const { return MuViewDef; }
    TMuHanLib *HanLib() const { return MuHanLib.get(); }

    // The tab code's setters. A null view means MuViewDef; CurViewChanged follows a
    // real change only.
    void SetCurView(TMuViewText *view);
    void SetCurTab(int index) { m_nCurTab = index; }
    void SetCurrent(TMuViewText *view, int index);
    // Tabs were added or removed.
    void AnnounceTabList();

signals:
    void CurViewChanged(TMuWindowState *sender, TMuViewText *view);
    void TabListChanged(TMuWindowState *sender);

private:
    TAppContext &m_context;
    TMuViewText *MuViewDef;
    std::unique_ptr<TMuHanLib> MuHanLib;
    TMuViewText *m_pCurView;
    int m_nCurTab = -1;
};
