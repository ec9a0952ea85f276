#pragma once

#include "core/MuConfig.h"
#include "view/MuViewSettings.h"
#include "view/MuViewTypes.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <climits>
#include <optional>
#include <span>
#include <variant>

// The record of the reader's main settings with the one table that defines them, and
// their reading from and writing to the settings store (services/AppContext.h owns
// record, store and lists of the running program).
// Who reads a setting: a change is announced to the part of the program that reads it.
enum class TSettingGroup : int {
    Entry,     // the program entry: hand-over to a running instance, the debug switch
    Tray,      // the notification-area icon and the task-bar button
    Window,    // the main window: theme, title, language, place, bars, tab strip, quick menu
    Panel,       // the main panel's font and colours, which every view inherits
    BitmapFonts, // the bitmap fonts, one library every view draws with
    View,        // the display settings every view carries
    StatusBar, // the status bar's buttons and the go-to dialog's kind
    Documents, // opening, saving and deleting documents, the lists, bookmarks, the open dialog
    Input,     // the window's key and mouse actions and the input-method switch
    HotKeys,   // the user's hot keys, which the window's key table is built from
    Store,     // nobody but the settings file
};
constexpr int kSettingGroupCount = 11;

struct TMuOption;

using TSettingField =
    std::variant<bool TMuOption::*, int TMuOption::*, QString TMuOption::*, TMuFontSmoothType TMuOption::*,
                 TMuFontType TMuOption::*, TAutoScrollType TMuOption::*, TMouseButtonMode TMuOption::*,
                 TMouseWheelMode TMuOption::*, TWordWrapType TMuOption::*, TWordWrapMode TMuOption::*,
                 TMuDrawType TMuOption::*>;

// The field of a view's settings that a setting of the record goes into one to one; none
// for the settings that reach the views another way (margins, the split line's style).
using TViewSettingField =
    std::variant<std::monostate, bool TMuViewSettings::*, int TMuViewSettings::*,
                 TMuFontSmoothType TMuViewSettings::*, TMuFontType TMuViewSettings::*,
                 TAutoScrollType TMuViewSettings::*, TMouseButtonMode TMuViewSettings::*,
                 TMouseWheelMode TMuViewSettings::*, TWordWrapType TMuViewSettings::*,
                 TWordWrapMode TMuViewSettings::*, TMuDrawType TMuViewSettings::*>;

// One setting: where it is stored, the field that holds it, its default, who reads it
// and the values it may take. Flags, numbers and the view's enumerations take their
// default from number, texts from text.
struct TSettingRow {
    enum Flags : int {
        Entry = 1,     // read by the program entry before the window exists, not by LoadOptions
        ReadOnly = 2,  // read, never written
        Place = 4,     // the window's place: written only as "Save.Position"/"Save.Size" allow
        Unstored = 8,  // no key: lives while the program runs
        Memo = 16,     // a text stored as a memo section of its own, named by the key
    };
    const char16_t *section; // "App", "Font" or "Option"; null when unstored or a memo
    const char16_t *key;
    TSettingField field;
    int number;
    const char16_t *text;
    TSettingGroup group;
    int flags;

    // The values a stored number may take, bounds included; for a text, its longest
    // length. A stored value outside them, or one of the wrong type (a number field
    // whose value does not start with a number), loads as the default.
    int lo = INT_MIN;
    int hi = INT_MAX;
    // Where the views take it (group View).
    TViewSettingField viewField{};

    QString Key() const { return key ? QString::fromUtf16(key) : QString(); }
    QString Section() const { return section ? QString::fromUtf16(section) : QString(); }
    bool Accepts(int value) const { return lo <= value && value <= hi; }
    // This row with the range lo..hi.
    TSettingRow Within(int low, int high) const
    {
        TSettingRow r = *this;
        r.lo = low;
        r.hi = high;
        return r;
    }
};

// Every field of the record, one row each, in the order the settings file is written.
std::span<const TSettingRow> SettingRows();
// The row of a field or key; null when there is none.
const TSettingRow *SettingRowOf(const TSettingField &field);
const TSettingRow *SettingRowOfKey(QStringView key);

// The record of the reader's main settings. Every keyed field is named after its key with
// the dots removed ("Show.StatusBar.PageInfo" -> ShowStatusBarPageInfo); its key, default
// and reader are its row of SettingRows(), which a new record starts from. Flags are
// stored as 0 or 1 and read as set when non-zero; a value that is missing, empty, not
// a number where a number belongs, or outside its row's range takes its default.
//
// The view's settings are held in the view's enumerations (all based on int); a stored
// number that names no enumerator is outside the row's range.
struct TMuOption {
    TMuOption();

    // ---- Not stored under a key of their own
    bool RegSave;        // registry mode of the settings store
    bool FirstRun;       // the store held three entries or fewer when loaded
    bool Translate;      // the interface language is neither empty nor Korean
    bool KoreanUi;       // "App.Lang" was empty on a Korean system
    bool TurboScroll;    // nothing sets it: views run without turbo scrolling
    bool AppTransparent; // see-through mode, for this run only

    // ---- Section "App"
    bool AppDebug;  // read by the program entry only, never written
    int AppExecute; // hand a start over to the running instance
    bool AppTray;
    bool AppTaskBar;
    int AppDate; // date stamp of the settings (yyyymmdd)
    int AppTheme;
    int AppTitleType;
    QString AppLang;
    int AppLeft;
    int AppTop;
    int AppWidth;
    int AppHeight;
    bool SavePosition;
    bool SaveSize;
    int WindowState; // 0 normal, 1 minimised, 2 maximised

    // ---- Section "Font"
    TMuFontSmoothType FontRender;
    QString FontName;
    int FontSize;  // points: the designed 29-pixel panel font at 96 dpi
    int FontStyle; // 1 bold, 2 italic, 4 underline, 8 strike-out
    int FontColor;
    int MemoColor;
    bool SystemColor;
    int HanjaColor;
    TMuFontType BitmapFontUse; // ftTTF or ftBitmap
    // The bitmap fonts: "Default" (the built-in font of the slot) or a bare file name in
    // the font folder.
    QString BitmapFontHan;
    QString BitmapFontEng;
    QString BitmapFontKgr;
    QString BitmapFontSpc;

    // ---- Section "Option"
    int FileMax;
    int FolderMax;
    bool ShowMenu;
    bool ShowToolBar;
    bool ShowStatusBar;
    bool ShowStatusBarPageInfo;
    int ShowStatusBarFileSize; // 0..2
    int GotoType;
    int FileDelete; // 0 recycle bin, else delete for good
    // Empty: the desktop's application for the document's type.
    QString Editor;
    int SpacingLine;
    int SpacingChar;
    bool FileReadPos; // read, never written
    bool ViewEncodeMix;
    bool ViewHtml;
    bool ViewHwp;
    int MarginLeft;
    int MarginTop;
    int MarginLeftFull;
    int MarginTopFull;
    int MarginSplit;
    bool PageClipping;
    bool SplitScreenUse;
    int SplitScreenLineStyle; // pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear
    int SplitScreenLineThick;
    bool SplitScreenLineColorUse;
    int SplitScreenLineColor;
    bool FileTabSave;
    int FileTabType;     // 0 hidden, 1 shown, else shown from two tabs on
    int FileTabPosition; // 0 bottom, else top
    bool QuickMenuUse;
    bool QuickMenuButton;
    int ScrollTime;
    TAutoScrollType ScrollType;
    int EditorExecute;
    TMouseButtonMode MouseLeft;
    TMouseButtonMode MouseMiddle;
    TMouseButtonMode MouseRight;
    int MouseDoubleClick; // action codes from here to MouseBack
    int MouseEsc;
    int MouseEnter;
    int MouseSpace;
    int MouseBack;
    TMouseWheelMode MouseMouseWheel;
    int MouseAccelRatio;
    bool MouseScrollHorz;
    bool MouseExit;
    bool BlockCopyAuto;
    bool BlockPopupAuto;
    bool BlockFreeAuto;
    bool ScrollStop;
    bool FileOpenMulti;
    bool FolderAddAuto;
    bool FileOpenDialog;
    bool TextUrlUse;
    bool DrawFullScreen;
    bool FileOpenAuto;
    bool FileOpenNextFile;
    bool ShowScrollBar;
    bool ShowScrollBarFull;
    bool BookMarkClose;
    bool ShowLastLine;
    bool WordWrapUse;
    TWordWrapType WordWrapType;
    int WordWrapSize;
    TWordWrapMode WordWrapMode;
    bool WordWrapAlign;
    bool IndentUse;
    int IndentSize;
    bool ReplaceQuot;
    bool ReplaceWideChar;
    bool TrimLine;
    bool FileOpenAI;
    int FileOpenNext; // 0 nothing, 1 ask, else open the neighbour at once
    bool IgnoreNULL;
    bool DialogOpenTablet;
    int TextTabSize;
    bool HanjaHelp;
    bool JapanHelp;
    TMuDrawType DrawType;
    bool EbookFontUse;
    bool IMEChange;
    QString FileExtUser;

    // ---- Memo "@UserHotKey": one "hot key=action code" line each
    QString UserHotKey;

    bool operator==(const TMuOption &) const = default;
};

// Reads and writes one field of a record as the settings file holds it: flags as 0 or
// 1, numbers and enumerations as numbers, texts as they are.
int SettingNumber(const TMuOption &option, const TSettingRow &row);
QString SettingText(const TMuOption &option, const TSettingRow &row);
// Whether the field of row holds the same value in a and b.
bool SettingEqual(const TMuOption &a, const TMuOption &b, const TSettingRow &row);
// Copies the field of row from source into target.
void SettingCopy(TMuOption &target, const TMuOption &source, const TSettingRow &row);
// Copies the field of row from the record into its view field; nothing without one.
void SettingToView(const TMuOption &option, const TSettingRow &row, TMuViewSettings &view);

// The settings date the program stamps the file with at every save.
constexpr int kSettingsDate = 20190101;
// Files of an earlier date stored the wheel mode one lower.
constexpr int kWheelModeDate = 20180101;

// What the main window keeps beside the record: read by LoadOptions, written by
// SaveOptions.
struct TMuOptionWindow {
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
    QString FontName = TMuOption().FontName;
    int FontSize = TMuOption().FontSize;
    int FontColor = TMuOption().FontColor;
    int MemoColor = TMuOption().MemoColor;
    int HanjaColor = TMuOption().HanjaColor;
    bool HanjaHelp = TMuOption().HanjaHelp;
    bool JapanHelp = TMuOption().JapanHelp;
    // The window's state while loading: the default of "WindowState".
    int WindowState = 0;
    // The user's interface language is Korean.
    bool KoreanSystem = UserUiLanguageIsKorean();
    // The monitors' rectangles; empty means the application's screens.
    QList<QRect> Monitors;

    static bool UserUiLanguageIsKorean();
};

// Copies the store's registry mode into option, empties the store and loads it from path
// (an empty path: the program's ".ini" file; in registry mode the registry value
// instead), and sets FirstRun when the store then holds three entries or fewer.
void Config_Load(TMuConfig &config, TMuOption &option, const QString &path = QString());

// The four keys the program entry reads before any window exists: "App.Execute",
// "App.Tray", "App.TaskBar" and "App.Debug".
void LoadEntryOptions(const TMuConfig &config, TMuOption &option);

// Reads every key of the record (except the program entry's four) and the memo
// sections of config into option and window (the two lists excepted: FileList_Load of
// services/FileList.h reads them next, through their rules), and converts the values of
// older files: the wheel mode of files dated before 20180101, "BitmapFont.Use" (any
// non-zero value is 1), the removed "BitmapFont.Use24", "Text.Tab.Size" (below 1 is 1),
// folders in front of bitmap-font names, and an empty "App.Lang" ("korean" on a Korean
// system, else "English"). Every other value outside its row's range, or not of its
// type, loads as its default. A window place on no monitor moves to left 0, top 0.
// Afterwards "App.Date" holds kSettingsDate for the next save.
void LoadOptions(TMuConfig &config, TMuOption &option, TMuOptionWindow &window,
                 const TMuOptionEnv &env = TMuOptionEnv());

// Writes option, window's settings and the memo sections (the recent files and the
// favourite folders among them, newest first) into config and saves
// it where it was loaded from (file or, in registry mode, registry value). The window
// bounds go into the record first when the window is in its normal state and not in
// full screen. False when the store could not be written (nothing then changed on disk).
bool SaveOptions(TMuConfig &config, TMuOption &option, const QStringList &files, const QStringList &folders,
                 const TMuOptionWindow &window);

// "App.Left"/"App.Top" and "App.Width"/"App.Height" between store and record. The
// saving pair does nothing while the window is maximised (windowState 2).
void LoadWindowPos(const TMuConfig &config, TMuOption &option);
void LoadWindowSize(const TMuConfig &config, TMuOption &option);
void SaveWindowPos(TMuConfig &config, const TMuOption &option, int windowState);
void SaveWindowSize(TMuConfig &config, const TMuOption &option, int windowState);

// Whether the tab strip shows for "FileTab.Type" with that many tabs.
bool TabBar_IsVisible(int fileTabType, int tabCount, bool fullScreen);
