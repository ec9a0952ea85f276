#pragma once

// The window's modes: menu, tool bar and status bar shown or hidden, always on top,
// full screen and the borderless window, maximise and minimise; with them the tool
// bar (ToolBarPanel in pnlToolBarTop), the placing of the overlay panels on every
// resize, the status bar's sizing grip, the tab strip's right-click menu and the
// help documents and update page.
//
// Full screen keeps the window's rectangle from before it in its own member: leaving
// it brings that rectangle back whatever the settings store holds by then. Full screen
// and the borderless window are modes of TWindowModes: the window switches when they
// change, whoever changed them.

#include "app/CommandTable.h"
#include "app/WindowModes.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <array>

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
class TDocumentViews;
class TMuViewText;
class TMuConfig;
class TMuSettings;
class TMuWindowState;

// The help document a hint names, in helpFolder; empty for an empty hint and for a
// hint that is not a plain file name ("/", "\" or "..").
QString WindowMode_HelpPath(const QString &helpFolder, const QString &hint);

// The page the update command opens.
QUrl WindowMode_UpdateUrl();

class TWindowModeCommands : public QObject {
    Q_OBJECT

public:
    // settings and config: the settings the modes show and change, and the store the
    // window's place is written to on leaving full screen. The window and the parts it
    // lays out: the tool bar panel (pnlToolBarTop, which ToolBarPanel is built into), the
    // tab bar in its strip, the status-bar panel with its sizing grip, and the quick and
    // encoding menus over the main panel.
    TWindowModeCommands(TMuWindowState &state, TMuSettings &settings, TMuConfig &config, TWindowModes &modes,
                        const TDocumentViews &documents, const TMuCommandTable &commands, QMainWindow &window,
                        QWidget &toolBar, QTabBar &tabs, QWidget &statusBar, QLabel &grip, QWidget &quickMenu,
                        QWidget &encodeMenu, QObject *owner = nullptr);

    static std::vector<TMuCommandRow<TWindowModeCommands>> Rows();

    // After the commands exist: the mode toggles bound, the help hints, the tool bar, the
    // tab strip's menu; then, after the settings were read, the checks and bars follow
    // the settings.
    void Setup();
    void SyncChecks();
    // The view, window and help menus of the main menu.
    void AddMenus(QMenuBar *menu);

    // Full screen (maximise) or the borderless window (not maximise), on or off.
    void SwitchFullScreen(bool on, bool maximise);
    bool Switching() const { return m_bSwitching; }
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

    // Actions; full screen, the borderless window and staying on top are window modes.
    void actShowMenuExecute();
    void actShowToolBarExecute();
    void actShowStatusBarExecute();
    void actMaximizeExecute();
    void actMinimizeExecute();
    void actMinMaxExecute();
    void actEscExecute();
    void actMuHelpExecute() { OpenHelp(kMuHelp); }
    void actMarluneExecute() { OpenHelp(kMarlune); }
    void actUpdateTextExecute() { OpenHelp(kUpdateText); }
    void actUpdateHistoryExecute() { OpenHelp(kUpdateHistory); }
    void actUpdateExecute();
    void actNothingExecute() {}
    void chkToolBarFixClick();
    void btnBlockStartClick();
    void ToolBarPanel2DblClick();
    void lblStatusBar_GripMouseDown();
    void TabSetFileNameRightUp(const QPoint &pos);

signals:
    // The tab strip shows or hides by the settings and the modes.
    void TabBarUpdateRequested();
    // The file-drop target is attached to the window again (its flags changed).
    void DropTargetNeeded();
    // The language is applied to the window again (a menu came back under the dark skin).
    void LanguageRequested();
    // A help document is opened in a tab.
    void OpenRequested(const QString &path);
    // A web page is opened the way the window opens links (the update page).
    void UrlRequested(const QString &address);
    // The action code of a setting is run (Esc).
    void ActionRequested(int code);
    // The next picture resampling mode (0, 1, 2, 3, 0), the current view drawn again.
    void ResamplerStepRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The help documents, in the order of their rows.
    enum HelpDocument { kMuHelp, kMarlune, kUpdateText, kUpdateHistory, kHelpDocuments };

    void BuildToolBar();
    void BuildPopupMenu();
    void HideMenus();
    QAction *Action(const char *name) const;
    bool HasView() const;
    bool InFullScreen() const { return m_modes.FullScreen(); }
    // The document its action's hint names (the language files may name another).
    void OpenHelp(HelpDocument document);
    void SetFrameless(bool on);
    // The window follows the modes.
    void FollowFullScreen(bool on);
    void FollowBorderless(bool on);

    TMuWindowState &m_state;
    TMuSettings &m_settings;
    TMuConfig &m_config;
    TWindowModes &m_modes;
    const TDocumentViews &m_documents;
    const TMuCommandTable &m_commands;
    QMainWindow &m_window;
    QWidget &m_toolBar;
    QTabBar &m_tabs;
    QWidget &m_statusBar;
    QLabel &m_grip;
    QWidget &m_quickMenu;
    QWidget &m_encodeMenu;
    // Resolved once the commands exist.
    std::array<QAction *, kHelpDocuments> m_helpActions{};
    QAction *m_showMenu = nullptr;
    QAction *m_showToolBar = nullptr;
    QAction *m_showStatusBar = nullptr;
    Qt::WindowStates m_nStateBeforeFull = Qt::WindowNoState;
    QRect m_rcBeforeFull;
    bool m_bSwitching = false;
    int m_nLastMonitor = -1;
    int m_nLastLeft = 0;
};
