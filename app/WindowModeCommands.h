#pragma once

// The window's modes: menu, tool bar and status bar shown or hidden, always on top,
// full screen and the borderless window, maximise and minimise; with them the tool
// bar (ToolBarPanel in pnlToolBarTop), the placing of the overlay panels on every
// resize, the status bar's sizing grip, the tab strip's right-click menu and the
// help documents and update page.
//
// Full screen keeps the window's rectangle from before it in its own member: leaving
// it brings that rectangle back whatever the settings store holds by then.

#include "app/CommandTable.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QCheckBox;
class QPoint;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QTabBar;
class QToolButton;
class QWidget;
class TMuViewText;
class TMuWindowState;

// What the window-mode commands need from the main window.
struct TWindowModeWindow {
    QMainWindow *Window = nullptr;
    QWidget *ToolBar = nullptr;    // pnlToolBarTop; ToolBarPanel is built into it
    QWidget *TabStrip = nullptr;   // pnlTabSetFileName
    QTabBar *Tabs = nullptr;       // TabSetFileName
    QWidget *StatusBar = nullptr;  // pnlStatusBar
    QWidget *MainPanel = nullptr;  // pnlMainBack, the overlays' parent
    QWidget *QuickMenu = nullptr;  // pnlQuickMenu
    QWidget *EncodeMenu = nullptr; // pnlEncodeTypeMenu
    QLabel *Grip = nullptr;        // lblStatusBar_Grip
    std::function<bool()> HasView;
    std::function<void()> UpdateTabBar;
    std::function<void(bool on)> SetTopWindow;
    std::function<void()> AttachDropTarget;
    // The language applied to the window again (a menu came back under the dark skin).
    std::function<void()> ApplyLanguage;
    std::function<bool(const QString &path)> OpenDocument;
    std::function<void(int code)> RunAction;
    std::function<bool(const char *name)> RunCommand;
    // The next picture resampling mode (0, 1, 2, 3, 0), the current view drawn again.
    std::function<void()> StepImageResampler;
};

// The help document a hint names, in helpFolder; empty for an empty hint and for a
// hint that is not a plain file name ("/", "\" or "..").
QString WindowMode_HelpPath(const QString &helpFolder, const QString &hint);

// The page the update command opens.
QUrl WindowMode_UpdateUrl();

class TWindowModeCommands : public QObject {
    Q_OBJECT

public:
    TWindowModeCommands(TMuWindowState &state, const TMuCommandTable &commands, TWindowModeWindow window,
                        QObject *owner = nullptr);

    static std::vector<TMuCommandRow<TWindowModeCommands>> Rows();

    // After the commands exist: the help hints, the tool bar, the tab strip's menu;
    // then, after the settings were read, the checks and bars follow g_Option.
    void Setup();
    void SyncChecks();
    // The view, window and help menus of the main menu.
    void AddMenus(QMenuBar *menu);

    // Full screen (maximise) or the borderless window (not maximise), on or off.
    void SwitchFullScreen(bool on, bool maximise);
    bool Switching() const { return m_bSwitching; }
    bool InFullScreen() const;
    // The rectangle full screen comes back to.
    QRect RectBeforeFull() const { return m_rcBeforeFull; }

    // The tool bar docked at the top and shown, or hidden and taken out of the layout
    // (it then slides in at the top edge, app/KeyActions).
    void ShowToolBar(bool on);
    void PlaceOverlayPanels();
    void FormResize();

    QWidget *ToolBarPanel = nullptr;
    // The strip of buttons inside ToolBarPanel; a double click on its free space steps
    // the picture resampling mode.
    QWidget *ToolBarPanel2 = nullptr;
    QCheckBox *chkToolBarFix = nullptr;
    QToolButton *btnBlockStart = nullptr;
    QToolButton *btnBlockCopy = nullptr;
    QMenu *PopupMenuMain = nullptr;

    // Actions.
    void actTopWindowExecute();
    void actShowMenuExecute();
    void actShowToolBarExecute();
    void actShowStatusBarExecute();
    void actFullScreenExecute();
    void actWindowFrameExecute();
    void actMaximizeExecute();
    void actMinimizeExecute();
    void actMinMaxExecute();
    void actEscExecute();
    void actMuHelpExecute() { OpenHelp(Action("actMuHelp")); }
    void actMarluneExecute() { OpenHelp(Action("actMarlune")); }
    void actUpdateTextExecute() { OpenHelp(Action("actUpdateText")); }
    void actUpdateHistoryExecute() { OpenHelp(Action("actUpdateHistory")); }
    void actUpdateExecute();
    void actNothingExecute() {}
    void chkToolBarFixClick();
    void btnBlockStartClick();
    void ToolBarPanel2DblClick();
    void lblStatusBar_GripMouseDown();
    void TabSetFileNameRightUp(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolBar();
    void BuildPopupMenu();
    void HideMenus();
    QAction *Action(const char *name) const;
    bool Checked(const char *name) const;
    bool HasView() const { return m_window.HasView && m_window.HasView(); }
    void OpenHelp(QAction *action);
    void SetFrameless(bool on);

    TMuWindowState &m_state;
    const TMuCommandTable &m_commands;
    TWindowModeWindow m_window;
    Qt::WindowStates m_nStateBeforeFull = Qt::WindowNoState;
    QRect m_rcBeforeFull;
    bool m_bSwitching = false;
    int m_nLastMonitor = -1;
    int m_nLastLeft = 0;
};
