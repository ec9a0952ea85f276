#pragma once

#include "core/MuConfig.h"
#include "view/MuViewTypes.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The record of the reader's main settings, the process-wide settings store they
// live in, and the reading and writing of both.
//
// Every keyed field is named after its key with the dots removed ("Show.StatusBar.
// PageInfo" -> ShowStatusBarPageInfo) and starts with the key's default. Flags are
// stored as 0 or 1 and read as set when non-zero; an integer that is missing, empty
// or not a number takes its default or reads as 0 as TMuConfig::getInt does.
//
// The view's settings are held in the view's enumerations (all based on int): a
// value read from a settings file is kept even when it names no enumerator, and the
// view decides what to make of it.
struct TMuOption {
    // ---- Not stored under a key of their own
    bool RegSave = false;        // registry mode of the settings store
    bool FirstRun = false;       // the store held three entries or fewer when loaded
    bool Translate = false;      // the interface language is neither empty nor Korean
    bool KoreanUi = false;       // "App.Lang" was empty on a Korean system
    bool TurboScroll = false;    // nothing sets it: views run without turbo scrolling
    bool AppTransparent = false; // see-through mode, for this run only

    // ---- Section "App"
    bool AppDebug = false; // read by the program entry only, never written
    int AppExecute = 1;    // hand a start over to the running instance
    bool AppTray = false;
    bool AppTaskBar = false;
    int AppDate = 0; // date stamp of the settings (yyyymmdd)
    int AppTheme = 0;
    int AppTitleType = 0;
    QString AppLang;
    int AppLeft = 50;
    int AppTop = 10;
    int AppWidth = 700;
    int AppHeight = 500;
    bool SavePosition = true;
    bool SaveSize = true;
    int WindowState = 0; // 0 normal, 1 minimised, 2 maximised

    // ---- Section "Font"
    TMuFontSmoothType FontRender = fstDefault;
    QString FontName = QStringLiteral("바탕");
    int FontSize = 22; // points: the designed 29-pixel panel font at 96 dpi
    int FontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    int FontColor = 0xFFFFFF;
    int MemoColor = 7882800;
    bool SystemColor = false;
    int HanjaColor = 0xFFFF00;         // aqua
    TMuFontType BitmapFontUse = ftTTF; // ftTTF or ftBitmap

    // ---- Section "Option"
    int FileMax = 30;
    int FolderMax = 30;
    bool ShowMenu = true;
    bool ShowToolBar = true;
    bool ShowStatusBar = true;
    bool ShowStatusBarPageInfo = false;
    int ShowStatusBarFileSize = 0; // 0..2
    int GotoType = 0;
    int FileDelete = 0; // 0 recycle bin, else delete for good
    // Empty: the desktop's application for the document's type.
    QString Editor;
    int SpacingLine = 5;
    int SpacingChar = 0;
    bool FileReadPos = true; // read, never written
    bool ViewEncodeMix = false;
    bool ViewHtml = false;
    bool ViewHwp = true;
    int MarginLeft = 30;
    int MarginTop = 30;
    int MarginLeftFull = 100;
    int MarginTopFull = 100;
    int MarginSplit = 100;
    bool PageClipping = true;
    bool SplitScreenUse = false;
    int SplitScreenLineStyle = 2; // pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear
    int SplitScreenLineThick = 1;
    bool SplitScreenLineColorUse = false;
    int SplitScreenLineColor = 0xFFFFFF;
    bool FileTabSave = true;
    int FileTabType = 2;     // 0 hidden, 1 shown, else shown from two tabs on
    int FileTabPosition = 0; // 0 bottom, else top
    bool QuickMenuUse = true;
    bool QuickMenuButton = false;
    int ScrollTime = 10;
    TAutoScrollType ScrollType = smPixel;
    int EditorExecute = 0;
    TMouseButtonMode MouseLeft = mmScrollHorzRev;
    TMouseButtonMode MouseMiddle = mmFullScreen;
    TMouseButtonMode MouseRight = mmPopup;
    int MouseDoubleClick = 2; // action codes from here to MouseBack
    int MouseEsc = 0;
    int MouseEnter = 4;
    int MouseSpace = 1;
    int MouseBack = 0;
    TMouseWheelMode MouseMouseWheel = wwScroll;
    int MouseAccelRatio = 1;
    bool MouseScrollHorz = false;
    bool MouseExit = false;
    bool BlockCopyAuto = false;
    bool BlockPopupAuto = false;
    bool BlockFreeAuto = false;
    bool ScrollStop = false;
    bool FileOpenMulti = true;
    bool FolderAddAuto = true;
    bool FileOpenDialog = false;
    bool TextUrlUse = true;
    bool DrawFullScreen = false;
    bool FileOpenAuto = true;
    bool FileOpenNextFile = false;
    bool ShowScrollBar = true;
    bool ShowScrollBarFull = false;
    bool BookMarkClose = false;
    bool ShowLastLine = false;
    bool WordWrapUse = false;
    TWordWrapType WordWrapType = wrWindow;
    int WordWrapSize = 70;
    TWordWrapMode WordWrapMode = wtNone;
    bool WordWrapAlign = false;
    bool IndentUse = false;
    int IndentSize = 1;
    bool ReplaceQuot = true;
    bool ReplaceWideChar = true;
    bool TrimLine = false;
    bool FileOpenAI = true;
    int FileOpenNext = 0; // 0 nothing, 1 ask, else open the neighbour at once
    bool IgnoreNULL = false;
    bool DialogOpenTablet = true;
    int TextTabSize = 4;
    bool HanjaHelp = true;
    bool JapanHelp = false;
    TMuDrawType DrawType = dtAuto;
    bool EbookFontUse = true;
    bool IMEChange = false;
    QString FileExtUser;

    bool operator==(const TMuOption &) const = default;
};

// The one record of the running program.
extern TMuOption g_Option;

// The settings store and the recent-file and favourite-folder lists (newest first),
// created by Config_Load and kept until the program ends.
extern std::unique_ptr<TMuConfig> g_Config;
extern std::unique_ptr<QStringList> g_slFileList;
extern std::unique_ptr<QStringList> g_slFolderList;

// The settings date the program stamps the file with at every save.
constexpr int kSettingsDate = 20190101;
// Files of an earlier date stored the wheel mode one lower.
constexpr int kWheelModeDate = 20180101;

// What the main window keeps beside the record: read by LoadOptions, written by
// SaveOptions.
struct TMuOptionWindow {
    // The bitmap fonts: "Default" or a bare file name in the font folder.
    QString BitmapFontHan = QStringLiteral("Default");
    QString BitmapFontEng = QStringLiteral("Default");
    QString BitmapFontKgr = QStringLiteral("Default");
    QString BitmapFontSpc = QStringLiteral("Default");
    // The user hot keys, one "hot key=action code" line each.
    QString UserHotKey;
    // Checks of the always-on-top, Hanja-reading, kana-reading and draw-mode commands.
    // After loading, a set ChangeHanja or ChangeJapan asks the window to run that
    // command once.
    bool TopWindow = false;
    bool ChangeHanja = false;
    bool ChangeJapan = false;
    bool DrawMode = false;

    // For saving: the window's state (0 normal, 1 minimised, 2 maximised), whether it
    // is in full screen, and its bounds (nothing while no window is shown).
    int State = 0;
    bool FullScreen = false;
    std::optional<QRect> Bounds;
    // Width, height and preview width of the open dialog, once it has been created.
    struct OpenDialogSize {
        int Width = 0;
        int Height = 0;
        int Preview = 0;
    };
    std::optional<OpenDialogSize> OpenDialog;
    // The open documents in tab order, one file-info line each with its position.
    QStringList FileTabs;
};

// Defaults that come from the window and the system rather than from the record.
struct TMuOptionEnv {
    // The designed main panel's font and colours and the default view's Hanja settings.
    QString FontName = QStringLiteral("바탕");
    int FontSize = 22;
    int FontColor = 0xFFFFFF;
    int MemoColor = 7882800;
    int HanjaColor = 0xFFFF00;
    bool HanjaHelp = true;
    bool JapanHelp = false;
    // The window's state while loading: the default of "WindowState".
    int WindowState = 0;
    // The user's interface language is Korean.
    bool KoreanSystem = UserUiLanguageIsKorean();
    // The monitors' rectangles; empty means the application's screens.
    QList<QRect> Monitors;

    static bool UserUiLanguageIsKorean();
};

// Creates the store and the two lists where they do not exist yet, copies the store's
// registry mode into the record, empties the store and loads it from path (an empty
// path: the program's ".ini" file; in registry mode the registry value instead), and
// sets FirstRun when the store then holds three entries or fewer.
void Config_Load(const QString &path = QString());

// The four keys the program entry reads before any window exists: "App.Execute",
// "App.Tray", "App.TaskBar" and "App.Debug".
void LoadEntryOptions(const TMuConfig &config, TMuOption &option);

// Reads every key of the record (except the program entry's four) and the memo
// sections into g_Option, window and the two lists (entries go in through the lists'
// rules of services/FileList.h, oldest first), loading the store first when it
// does not exist, and converts the values of older files: the wheel mode of files
// dated before 20180101, "BitmapFont.Use" (any non-zero value is 1), the removed
// "BitmapFont.Use24", "Text.Tab.Size" (at least 1), "Show.StatusBar.FileSize" (0..2),
// folders in front of bitmap-font names, and an empty "App.Lang" ("korean" on a Korean
// system, else "English"). A window place on no monitor moves to left 0, top 0.
// Afterwards "App.Date" holds kSettingsDate for the next save.
void LoadOptions(TMuOptionWindow &window, const TMuOptionEnv &env = TMuOptionEnv());

// Writes g_Option, window's settings and the memo sections into the store and saves
// it where it was loaded from (file or, in registry mode, registry value). The window
// bounds go into the record first when the window is in its normal state and not in
// full screen. False when the store could not be written (nothing then changed on disk).
bool SaveOptions(const TMuOptionWindow &window);

// "App.Left"/"App.Top" and "App.Width"/"App.Height" between store and record. The
// saving pair does nothing while the window is maximised (windowState 2).
void LoadWindowPos(const TMuConfig &config, TMuOption &option);
void LoadWindowSize(const TMuConfig &config, TMuOption &option);
void SaveWindowPos(TMuConfig &config, const TMuOption &option, int windowState);
void SaveWindowSize(TMuConfig &config, const TMuOption &option, int windowState);

// Whether the tab strip shows for "FileTab.Type" with that many tabs.
bool TabBar_IsVisible(int fileTabType, int tabCount, bool fullScreen);
