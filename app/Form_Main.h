#pragma once

#include "app/DocumentViews.h"
#include "app/FileCommands.h"
#include "app/ListCommands.h"
#include "app/LoadNotices.h"
#include "app/StatusBar.h"
#include "app/ViewCommands.h"
#include "app/ViewModeCommands.h"
#include "app/WindowCommands.h"
#include "app/WindowModeCommands.h"
#include "app/WindowModes.h"
#include "hancode/MuHanCode.h"
#include "services/AppContext.h"
#include "services/ApplySettings.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QStackedLayout;
class QSystemTrayIcon;
class QTabBar;
class QTimer;
class TDocFiles;
class TDocTabs;
class TViewSettings;
struct TOpenRequest;
class TFileDrag;
class TFindFile;
class TLoadWait;
class TMuCommandTable;
class TMuImagePages;
class TMuKeyActions;
class TReadingCommands;
class TDesktopOpener;
class TMuStatusBar;
class TMuThreadTimer;
class TMuViewText;
class TMuWindowState;
class TTextArrangeCommands;
class TTitleListCommands;
class TViewClient;
class TWholeTextWait;

// The program's version text; the window title is the application title, a
// blank and this.
extern const QString g_sAppVersion;

// The main window: the tab strip of documents over the main panel, the tool
// bar above, the status bar below, the start timer that opens the first
// documents, and the end of the program when it closes.
//
// What the window's parts share (the current view and tab, the default view, the
// bitmap fonts) lives in its TMuWindowState; every action comes from its command
// table, one group of rows per topic, whose handlers this class implements.
class TMarlune : public QMainWindow,
                 public TFileCommands,
                 public TListCommands,
                 public TWindowCommands,
                 public TDocumentViews {
    Q_OBJECT

public:
    // context: what the program runs with; the window, its views, status bar and side
    // windows follow its settings. files: the documents named on the command line,
    // opened by the start timer.
    explicit TMarlune(TAppContext &context, const QStringList &files = {}, QWidget *owner = nullptr);
    ~TMarlune() override;

    // Members the other parts of the window share.
    const QString m_sBaseTitle; // application title, a blank and the version
    QString m_sAppTitle;        // the application's own title (task bar, tray)
    bool m_bFormShown = false;

    // The current view and tab, the default view MuViewDef (the display settings,
    // shown while no document is open) and the bitmap fonts.
    TMuWindowState &State() const { return *m_pState; }
    // Every action of the window, by name.
    TMuCommandTable &Commands() const { return *m_pCommands; }
    // Full screen, the borderless window, staying on top, see-through, Hanja and kana
    // read in Hangul.
    TWindowModes &Modes() const { return *m_pModes; }
    TMuSettings &Settings() const { return m_settings; }
    const TMuOption &Option() const { return m_settings.Get(); }
    // The links of the text and the update page open with opener in place of the
    // desktop (tests); an empty one brings the desktop back.
    void SetUrlOpener(TUrlOpener opener) { m_urlOpener = std::move(opener); }
    // Set only by the exit command: closing then really ends the program, also when
    // closing would otherwise only send the window to the tray.
    bool ExitRequested() const { return m_bExitRequest; }

    // Components, named as the language files name them.
    QMenuBar *MainMenu = nullptr;
    QWidget *pnlToolBarTop = nullptr;
    QWidget *pnlTabSetFileName = nullptr;
    QTabBar *TabSetFileName = nullptr;
    QWidget *pnlMainBack = nullptr;
    QWidget *pnlStatusBar = nullptr;
    QWidget *pnlMsg = nullptr;
    // The buttons of pnlStatusBar and the caption of pnlMsg.
    TMuStatusBar *StatusBar = nullptr;
    QWidget *pnlQuickMenu = nullptr;
    QWidget *pnlEncodeTypeMenu = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuLang = nullptr;
    QMenu *pmFile = nullptr;
    QMenu *pmFolder = nullptr;
    QMenu *PopupMenuTray = nullptr;
    // The actions, made by the command table.
    QAction *actFileOpen = nullptr;
    QAction *actFileClose = nullptr;
    QAction *actFileCloseAll = nullptr;
    QAction *actFileDel = nullptr;
    QAction *actTabPrev = nullptr;
    QAction *actTabNext = nullptr;
    QAction *actExit = nullptr;
    QAction *actAppTheme = nullptr;       // the dark skin, Ctrl+K
    QAction *actAppTransparent = nullptr; // the see-through mode, Ctrl+F12
    // The window's see-through colour: on in the see-through mode, and the colour
    // (0x00BBGGRR) that turns transparent, the views' background colour.
    bool TransparentColor = false;
    int TransparentColorValue = 0x0000FF;
    // The dark skin; a member rather than a child, so that switching it off when
    // the window goes still finds the window's widgets whole.
    std::unique_ptr<TMuSkinManager> sSkinManager;
    QAction *actChangeHanja = nullptr; // checked: Hanja read in Hangul
    QAction *actChangeJapan = nullptr; // checked: kana read in Hangul
    TMuThreadTimer *smStart = nullptr;
    QTimer *tmAutoFileOpen = nullptr;
    TFileDrag *FileDrag = nullptr;
    TFindFile *FindFile = nullptr; // finds the language files
    // Only where the desktop has a notification area; the tray state below is
    // kept either way.
    QSystemTrayIcon *TrayIcon = nullptr;

    // The command-line documents not opened yet.
    const QStringList &CommandLineFiles() const { return m_slCommandLine; }

    // Window messages of the program (and of a second start): UM_OPENFILE,
    // UM_FILECLOSE, UM_FILEDELETE. handled tells whether the message is used up.
    void AppMessage(int message, int wParam, int lParam, bool &handled);

    // The entry of every open request (see TDocTabs::Open); TOpenRequest::of and
    // TOpenRequest::handed read an address given as text.
    bool Open(const TOpenRequest &request);
    // The documents asked for so far, in order.
    const QStringList &RequestedFiles() const;
    // The documents in tabs: opening, loading, closing, captions and titles.
    TDocTabs &DocTabs() { return *m_pDocTabs; }
    // The title-list window and its commands.
    TTitleListCommands &TitleListCommands() { return *m_pTitleListCommands; }
    // The paragraph re-flow command.
    TTextArrangeCommands &TextArrangeCommands() { return *m_pTextArrangeCommands; }

    // Shows the window, restored and on top, and makes it the active one.
    void BringToFront();
    // Focus to the current view, once the window has been shown.
    void FocusView();
    // Sets up the notification-area icon from "App.Tray" and "App.TaskBar".
    void ApplyTray();
    bool TrayIconEnabled() const { return m_Tray.Enabled; }
    const TMuTrayState &TrayState() const { return m_Tray; }
    QString TrayHint() const { return m_sTrayHint; }
    void SetTrayHint(const QString &hint);

    // Reads the settings and the window's own settings, and dresses
    // the window with them.
    void LoadOptions();
    // Writes the settings file; false when it could not be written.
    bool SaveOptions();
    // The settings kept beside the record (bitmap fonts, hot keys, open tabs, ...).
    TMuOptionWindow &OptionWindow() { return m_OptWindow; }
    // Fills the language menu with the language files found.
    void BuildLanguageMenu();
    // Checks the language the window shows in the language menu.
    void MarkLanguage();

    // Applying the settings: the record into MuViewDef and from there into the
    // current view (TViewSettings::ApplyToCurrent); the dark skin (0 off, else on); the
    // see-through mode of AppTransparent; the tab strip's visibility and side.
    void ApplyOptions(bool announce = true);
    void SetTheme(int value);
    void ApplyTransparency();
    void UpdateTabBar();
    void SetTabPosition();
    void actAppThemeExecute() override;
    // The change event of the views: the quick menu and the see-through colour follow the
    // current view. Nothing goes back into the settings, which reach the views only
    // through TViewSettings.
    void MuViewDefChange(TMuViewText *sender);
    // Switches to the language named by the sender's hint.
    void actLangKorExecute(QObject *sender);

    // Form events.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void smStartTimer(QObject *sender);
    void tmAutoFileOpenTimer();
    void TrayIconClick();
    void WMSysCommandMinimize();

    // Actions.
    void actFileOpenExecute() override;
    void actFileCloseExecute() override;
    void actFileCloseAllExecute() override;
    void actFileDelExecute() override;
    void actTabPrevExecute() override;
    void actTabNextExecute() override;
    void actExitExecute() override;
    void FileDragDrop(QObject *sender);
    // (Re)attaches the file-drop target to the window.
    void AttachDropTarget();

    // Whether a document tab exists.
    bool HasView() const;
    // Connects the window to a document view's signals and gives it the window's client.
    void WireView(TMuViewText *view);

    // Keys and mouse buttons on the views: runs an action code (MuActionCode);
    // the key is consumed (set to 0) when it ran.
    void RunAction(int code, int &key);
    TMuKeyActions &KeyActions() { return *m_pKeyActions; }
    // The display commands with the quick and encoding menus, and the window modes
    // with the tool bar and full screen.
    TViewModeCommands &ViewMode() { return *m_pViewMode; }
    TWindowModeCommands &WindowMode() { return *m_pWindowMode; }
    // Pictures on the views, the resampling mode and the debug log (app/ImagePages.h).
    TMuImagePages &ImagePages() { return *m_pImagePages; }
    // Bookmarks, copying, finding, going to a line and the settings dialog.
    TReadingCommands &Reading() { return *m_pReading; }
    // Where the commands wait for the whole text of a document on its first page.
    TWholeTextWait &WholeTextWait() { return *m_pWholeText; }

    // The status bar after a draw of a view or a tab operation.
    void MuViewDefInfo(QObject *sender);
    // A short notice in the middle of the window for ms milliseconds.
    void ShowMessagePanel(const QString &text, int ms);
    void HideMessagePanel();
    // The current document's load notice that the reader has not read yet, if any.
    void ShowLoadNotice();
    // A link clicked in a view's text.
    void MuViewDefUrlExecute(QObject *sender, const QString &address);
    // The document tabs as the window's helpers ask about them.
    bool HasDocument() const override { return HasView(); }
    bool ClosingAll() const override;

    // ---- Recent files and favourite folders (the lists: app/FileList.h, the
    // menus: app/FileListMenu.h)
    QAction *actFolderAdd = nullptr;       // the current document's folder to the favourites
    QAction *actFileOpenHistory = nullptr; // drops down pmFile
    QAction *actFolderOpen = nullptr;      // drops down pmFolder
    QAction *mnuHistoryClear = nullptr;    // first item of pmFile
    QAction *mnuFavorClear = nullptr;      // first item of pmFolder
    // A view's request for its start position while it loads (through the view client).
    void MuViewDefGetPos(TMuViewText *sender, const QString &fileInfo, int &pos);
    void actFolderAddExecute() override;
    void actFileOpenHistoryExecute() override;
    void actFolderOpenExecute() override;
    void pmFilePopup();
    void pmFolderPopup();
    void mnuHistoryClearClick() override;
    void mnuFavorClearClick() override;
    // Opens the entry of the recent-file item chosen.
    void FileMenuItemClick(QObject *sender);
    // Lets the user pick a file in the folder of the favourite chosen and opens it.
    void FolderMenuItemClick(QObject *sender);

    // ---- Saving, reloading and neighbouring files (app/DocFiles.h)
    QAction *actFileSave = nullptr;         // Ctrl+S
    QAction *actFileSaveAs = nullptr;       // Alt+V
    QAction *actFileSaveWordWrap = nullptr; // the rows as the view wraps them
    QAction *actFileReload = nullptr;       // F5
    QAction *actFileOpenPrev = nullptr;
    QAction *actFileOpenNext = nullptr;
    QAction *actFileEdit = nullptr; // F4, the external editor
    TDocFiles &DocFiles() { return *m_pDocFiles; }
    void actFileSaveExecute() override;
    void actFileSaveAsExecute() override;
    void actFileSaveWordWrapExecute() override;
    void actFileReloadExecute() override;
    void actFileOpenPrevExecute() override;
    void actFileOpenNextExecute() override;
    void actFileEditExecute() override;
    // The address of the document after (before) the current one, or "".
    QString OpenSiblingFile(bool next);
    // Loads that neighbour into the current tab; false when there is none.
    bool OpenNeighbour(bool next);
    // A view paged before its first or past its last row (PreviousFileRequested,
    // NextFileRequested).
    void MuViewDefFileFirst(TMuViewText *sender);
    void MuViewDefFileLast(TMuViewText *sender);

signals:
    // The window has closed for good and the program should end with exitCode.
    void EndProcess(int exitCode);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateComponents();
    void CreateCommands();
    void CreateTitleListCommands();
    void CreateTextArrangeCommands();
    void CreateModeCommands();
    void CreateReadingCommands();
    // The window, its views, status bar, tray and title list follow the settings' signals.
    void ConnectSettings();
    // The views that settings are applied to report their changes to MuViewDefChange
    // from then on.
    void ConnectViewChanges(TMuViewText *defView, TMuViewText *current);
    void CreateMenus();
    void CreateListMenus();
    void CreateHelpers();
    // The window follows its modes: see-through, staying on top, the reading modes.
    void ConnectModes();
    // Hanja or kana read in Hangul (mode) turned on or off: the current view follows,
    // or, on its first page, the mode goes back and the change waits for the whole text.
    void ApplyReadingMode(TWindowModes::Mode mode, bool on);
    void HideToTrayWhenAsked();
    // Hides the quick menu and the encoding menu.
    void HideOverlays();
    void SelectTab(int index);

    TAppContext &m_context;
    TMuSettings &m_settings;
    bool m_bExitRequest = false;
    // The language the window was last translated into by a settings change.
    QString m_sAppliedLang;
    TUrlOpener m_urlOpener;
    // Runs of the desktop's opener for the pages the reader asked for (a child).
    TDesktopOpener *m_pDesktopOpener = nullptr;
    QStringList m_slCommandLine;
    // The load notices of documents loaded behind another tab; outlives the state whose
    // changes of the current view hand them out.
    TKeptLoadNotices m_loadNotices;
    std::unique_ptr<TMuWindowState> m_pState;
    std::unique_ptr<TMuCommandTable> m_pCommands;
    std::unique_ptr<TWindowModes> m_pModes;
    std::unique_ptr<TWholeTextWait> m_pWholeText;
    // Closing waits for the running save's end.
    // A reading mode is being put back while its change waits.
    bool m_bRevertingMode = false;
    // Outlives the tabs, which wait for its loads.
    std::unique_ptr<TLoadWait> m_pLoadWait;
    std::unique_ptr<TDocTabs> m_pDocTabs;
    // The settings into the document views; made after the tabs.
    std::unique_ptr<TViewSettings> m_pViewSettings;
    std::unique_ptr<TDocFiles> m_pDocFiles;
    QStackedLayout *m_pMainStack = nullptr;
    void DressMainPanel();
    void PlaceWindow();
    // The monitors the window places itself on (the context's desktop), and bounds
    // fitted to their work areas with the window's frame.
    QList<TMuScreenArea> DesktopScreens() const;
    void FitToScreen(const QRect &bounds);
    // "TopWindow": the window stays on top of the others.
    void ApplyStayOnTop();
    void OpenStartDocuments();
    QStringList OpenTabLines() const;

    TMuOptionWindow m_OptWindow;
    TMuTrayState m_Tray;
    bool m_bClosed = false;
    QString m_sTrayHint;
    std::unique_ptr<TTitleListCommands> m_pTitleListCommands;
    std::unique_ptr<TTextArrangeCommands> m_pTextArrangeCommands;
    std::unique_ptr<TViewModeCommands> m_pViewMode;
    std::unique_ptr<TWindowModeCommands> m_pWindowMode;
    std::unique_ptr<TReadingCommands> m_pReading;
    // Destroyed before the other members, while the window and its widgets are still whole.
    std::unique_ptr<TMuKeyActions> m_pKeyActions;
    std::unique_ptr<TMuImagePages> m_pImagePages;
    std::unique_ptr<TViewClient> m_pViewClient;
};
