#pragma once

// Keys and mouse buttons on the document views, turned into the reader's actions.
//
// Three layers act on a key pressed in a view, in this order: the user's own hot keys
// (the memo "@UserHotKey": one "hot-key text=action code" line each), the program's
// built-in single-key shortcuts (C closes, W wraps, Esc/Enter/Space/Backspace run the
// action codes of their settings, ...), and Ctrl with a digit, which sets the indent
// size. What none of them consumes goes on to the view's own keys (arrows, page keys,
// Home, End, ...). The mouse adds the double-click action, the left-and-right-button
// chord that ends the program, the quick-menu hot spot and the tool bar that slides in
// at the top edge.
//
// Commands are the main window's actions, found in its command table by their object
// names ("actFullScreen", "actWordWrap", ...): a command whose action the table does not
// have leaves the key to the view, as if the row were not there.

#include "view/MuViewInput.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QChar;
class QMouseEvent;
class QWidget;
class TMuCommandTable;
class TMuHash;
class TMuViewText;
class TMuWindowState;

// What a configurable key, a double click or a user hot key does. The settings
// dialog lists them by these numbers.
enum MuActionCode : int {
    acNone = 0,
    acAutoScroll = 1,
    acFullScreen = 2,
    acPageUp = 3,
    acPageDown = 4,
    acFileOpen = 5,
    acFileClose = 6,
    acMinimize = 7,
    acExit = 8,
    acOption = 9,
    acListTitle = 10,
    acHalfPageUp = 11,
    acHalfPageDown = 12,
    acMinMax = 13
};
constexpr int kActionCodeCount = 14;

// The label of an action code as the settings show it ("사용안함", "자동스크롤", ...);
// empty outside 0..13. MuActionCode_Labels gives all of them in code order.
QString MuActionCode_Label(int code);
QStringList MuActionCode_Labels();

// The user hot-key table (the application context's): hot-key texts (as HotKeyToString
// writes them) to action codes. UserHotKey_Load rebuilds it from the memo text: trimmed,
// CRs removed, one "text=code" line per LF; names are trimmed, values read as their
// leading number.
void UserHotKey_Load(TMuHash &table, const QString &memo);
// The action code of a hot-key text; 0 when it has none.
int UserHotKey_Code(const TMuHash &table, const QString &text);

// The value of a key with its modifiers as the built-in shortcuts are listed:
// the key number + 0x2000 for Shift + 0x4000 for Ctrl + 0x8000 for Alt (other
// modifiers do not count).
int MuShortCut(int vk, Qt::KeyboardModifiers shift);

// Every command name the key tables and the action codes run, each once.
QStringList KeyActions_CommandNames();

// Holding a hot key down runs it at most once in this many milliseconds.
constexpr int64_t kHotKeyRepeatMs = 300;
// Left and right presses at most this far apart make the exit chord.
constexpr int64_t kExitChordMs = 200;

// The key and mouse handlers of the main window's views. Owned by the window, which
// it watches for shortcut overrides and wheel turns, and which must keep it until its
// views are gone; every view gets the handlers through AttachView.
//
// The command names of the key tables are looked up once, when it is made (the command
// table must be complete then); the user's hot keys are read again only by LoadHotKeys.
class TMuKeyActions : public QObject {
public:
    // window: gets the posted close and delete messages. quickMenu and encodeMenu: the
    // panels over the text that Esc closes first; toolBar: the bar that slides in at the
    // top edge while it is not docked. hotKeys: the user hot-key table.
    TMuKeyActions(TMuWindowState &state, const TMuCommandTable &commands, TMuHash &hotKeys, QWidget &window,
                  QWidget &quickMenu, QWidget &encodeMenu, QWidget &toolBar);
    ~TMuKeyActions() override;

    // Rebuilds the user hot-key table from the memo text (UserHotKey_Load) and takes it on.
    void LoadHotKeys(const QString &memo);

    // Milliseconds of a steady clock for the repeat guard, and for the chord of presses
    // that came without a time stamp of their own; null gives the real clock back.
    void SetClock(TMuSteadyClock clock);

    // Connects a view's focus signals here and watches its presses for their time
    // stamps; its keys, mouse buttons and clicks come through the window's view client
    // (app/ViewClient.h).
    void AttachView(TMuViewText *view);

    // What decides, while a view's document loads, whether a move of the view's own
    // (a line, a page, the end) acts now: it gets the view, whether the move asks for
    // rows past those loaded so far, and the move itself; false when it kept the move
    // to run in turn once the whole text is in.
    using MoveWait = std::function<bool(TMuViewText &view, bool pastLoaded, std::function<void()> move)>;
    void SetMoveWait(MoveWait wait) { m_moveWait = std::move(wait); }
    // Runs an action code; codes 1 to 13 consume the key (set it to 0) when they ran.
    void RunAction(int code, int &key);

    // The handlers of the views' events (the sender is the view).
    void MuViewDefKeyDown(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift);
    void MuViewDefKeyUp(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift);
    void MuViewDefKeyPress(TMuViewText *sender, QChar &key);
    void MuViewDefEnter(TMuViewText *sender);
    void MuViewDefExit(TMuViewText *sender);
    void MuViewDefClick(TMuViewText *sender);
    void MuViewDefDblClick(TMuViewText *sender);
    void MuViewDefMouseDown(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                            int y);
    // True when the release was taken over (the exit chord and the other button's
    // release after it, the quick menu).
    bool MuViewDefMouseUp(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                          int y);
    void MuViewDefMouseMove(TMuViewText *sender, Qt::KeyboardModifiers shift, int x, int y);
    // A wheel turn that reached the window outside the current view goes to it.
    void FormMouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint &globalPos);

    // Off while a modeless dialog of the window (the find dialog) is active: the
    // window's key handling then leaves the keys alone.
    bool KeyPreview() const { return m_bKeyPreview; }
    void SetKeyPreview(bool on) { m_bKeyPreview = on; }

    // The quick-menu hot spot: a release at its height and at or right of its left
    // edge opens the quick menu ("Mouse.QuickMenu"). Empty: none.
    const QRect &QuickSpot() const { return m_rcQuickSpot; }
    void SetQuickSpot(const QRect &spot) { m_rcQuickSpot = spot; }
    // When the left and right buttons went down last by the clock, as the handlers saw
    // them (0: not since the last chord).
    int64_t LeftDownTime() const { return m_leftDown ? m_leftDown->handled : 0; }
    int64_t RightDownTime() const { return m_rightDown ? m_rightDown->handled : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Resolved;

    // The key tables' commands and the hot keys' codes, looked up in their tables.
    void ResolveCommands();
    void ResolveHotKeys();
    // Triggers a command found at the start; false for none.
    static bool RunCommand(QAction *action);
    // The action code of a user hot key; 0 for none.
    int HotKeyCode(const QString &text) const;
    // The view (of this window) that holds the widget, or null.
    TMuViewText *ViewOf(QWidget *widget) const;
    // Whether the key with these modifiers is one the handlers act on, so that the
    // window's menu shortcuts leave it to them.
    bool OwnsKey(int vk, Qt::KeyboardModifiers shift) const;
    bool RunUserHotKey(int &key, Qt::KeyboardModifiers shift);
    void RunShortCut(int &key, Qt::KeyboardModifiers shift, bool down);
    // Keeps the shortcut value of a press that goes on to the built-in table.
    void NotePress(int vk, Qt::KeyboardModifiers shift);
    // Whether the key is held from a press (or presses) of exactly that value.
    bool PressedAs(int vk, int value) const;
    void SetIndentByDigit(int &key, Qt::KeyboardModifiers shift);
    // The indent of Ctrl+digit; on a first page it waits for the whole text.
    void SetIndentSize(int size);
    // Hands a key to the current view's own key handling, after this event.
    void PostViewKey(int vk);
    // The view's own handling of a key, without the tables here.
    void KeyToView(TMuViewText &view, int vk, Qt::KeyboardModifiers shift);
    // Whether a step of the view (a scroll code) acts now; else move waits its turn.
    bool MoveNow(TMuViewText &view, int code, std::function<void()> move) const;
    // A move key of the view that must wait its turn is kept, and consumed here.
    void KeepMoveInTurn(TMuViewText *view, int &key, Qt::KeyboardModifiers shift);
    // A press of a view's viewport: its time stamp, for the handler that follows.
    void NotePressStamp(const QMouseEvent &event);
    void NoteButtonDown(Qt::MouseButton button);
    bool ExitChordPressed() const;
    void ForgetChordPresses();
    // Takes the chord: the program is asked to end, and the button still held gives
    // its release to no one.
    void TakeExitChord(Qt::MouseButton released);
    bool QuickMenuHit(int x, int y) const;
    void ShowQuickMenu(TMuViewText *view);
    void CloseQuickMenu();
    bool ToolBarDocked() const;
    void SlideToolBar(int x, int y);
    // The pointer left the tool bar: one that floats (not fixed) hides again.
    void ToolBarMouseLeave();

    TMuWindowState &m_state;
    const TMuCommandTable &m_commands;
    TMuHash &m_hotKeys;
    QWidget &m_window;
    QWidget &m_quickMenu;
    QWidget &m_encodeMenu;
    QWidget &m_toolBar;
    std::unique_ptr<Resolved> m_resolved;
    TMuSteadyClock m_clock;
    // A button's last press: its own time stamp (0 when it came without one) and the
    // clock's time when the handlers saw it. A busy window handles presses late; the
    // reader pressed them when their stamps say.
    struct Press {
        int64_t stamp = 0;
        int64_t handled = 0;
    };
    std::optional<Press> m_leftDown;
    std::optional<Press> m_rightDown;
    // The stamp of the press being delivered to a view, until its handler takes it.
    Qt::MouseButton m_stampButton = Qt::NoButton;
    int64_t m_nStamp = 0;
    // The buttons of a taken chord still held: their releases are no clicks.
    Qt::MouseButtons m_chordHeld;
    QRect m_rcQuickSpot;
    // The repeat guard: the last hot key that ran and when.
    QString m_sLastHotKey;
    int64_t m_nLastHotKeyTime = 0;
    // Set while a key handed to the view runs through it.
    bool m_bViewKey = false;
    MoveWait m_moveWait;
    bool m_bKeyPreview = true;
    // The keys held down that reached the built-in table, with their shortcut value at
    // the press (kMixedPress when the presses of one hold disagreed). A command on a
    // key's release runs only when its press came with the same modifiers: the F of a
    // Ctrl+F whose Ctrl is let go first is no F.
    QHash<int, int> m_pressed;
};
