#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TFindFile;
class TMuHash;

// The language module. The interface is designed in Korean; a language file
// (lang/<name>.lng in the program folder) translates windows at run time, reaching
// each widget, action and menu by its object name. Numbered messages carry built-in
// Korean texts that a language file may replace, and every message box of the
// program is shown through Lang_MsgBox.
//
// A language file holds "key=value" lines (any byte-order mark, else CP949); keys
// match without regard to case. Keys: a component name (its caption or text; for a
// tab bar the tabs, one per line), name + ".Hint" (its tool tip), name + ".Item" (the
// items of a combo box, the buttons of a radio group box, the sections of a header,
// one per line), "Msg." + message name, "String." + key. In a value "|" is a line break.

// Numbered messages.
enum TMuLangMsg : int {
    mlMsgSave = 0,
    mlMsgSaveOverwrite,
    mlMsgSaveAs,
    mlMsgSaveBlock,
    mlMsgFileOpen,
    mlMsgFileOpenLike,
    mlMsgFileOpenQuen,
    mlMsgFileOpenFirst,
    mlMsgFileOpenLast,
    mlMsgFileOpenAskPrev,
    mlMsgFileOpenAskNext,
    mlMsgFileDel,
    mlMsgCaution,
    mlMsgError,
    mlMsgErrorSave,
    mlMsgErrorFind,
    mlMsgErrorOpen,
    mlMsgErrorFolder,
    mlTitleListCurrent,
    mlTitleListFirst,
    mlBookMarkAdd,
    mlFolderAdd,
    mlFolderDel,
    mlFolderSelect,
    mlHistoryAdd,
    mlHistoryDel,
    mlTitleListComma,
    mlTitleListPos,
    mlViewHtml,
    mlViewText,
    mlLine,
    mlPage,
    mlIndentOff,
    mlIndentOn,
    mlTrimLineOff,
    mlTrimLineOn,
    mlTextAlignOff,
    mlTextAlignOn,
};

// Slots of numbered messages; numbers past the named ones have no text.
inline constexpr int kLangMsgSlots = 100;

// The language folder: "lang/" in the program folder, else the one shipped beside the
// executable. A language file is looked for in both, the program folder's first, and
// the language menu lists the files of both.
QString Lang_Folder();

// The language a fresh installation starts in: "korean" (the designed texts) when the
// user's interface language is Korean, else "English".
QString Lang_DefaultName(const QLocale &locale = QLocale::system());

// Loads lang/<name>.lng into the language table and, with apply, translates window.
// False, with the table as it was, when the name is empty or holds "/", or the file is
// missing, unreadable or empty. On success *appLang (the setting "App.Lang") takes the
// name. The window keeps its visibility; its painting waits until the end.
bool Lang_Load(const QString &name, QWidget *window, bool apply, QString *appLang = nullptr);

// The language table, null until a language file was loaded.
const TMuHash *Lang_Table();

// The value of section + "." + key (just key without a section), "|" as line feeds;
// "" when nothing is loaded or the key is missing.
QString Lang_Get(const QString &section, const QString &key);
// A "String" line of the loaded file, else its built-in Korean text; "" for a key
// that has neither.
QString Lang_GetString(const QString &key);

// The text of a numbered message from that section of the loaded file, else its
// built-in Korean text, "|" as line feeds; "" outside 0..kLangMsgSlots-1.
QString Lang_GetMsgIn(const QString &section, int number);
QString Lang_GetMsg(int number);
// The name of a numbered message ("mlMsgSave"), its key after "Msg."; "" for a number
// without a named message.
QString Lang_MsgName(int number);

// The message box with the Windows flags (MB_YESNO | MB_ICONQUESTION, ...) and the
// button chosen (IDYES, ...), shown through the program's dialog layer over the
// active window.
int Lang_MsgBox(const QString &caption, const QString &message, int flags);
int Lang_MsgBoxId(const QString &caption, int number, int flags);
int Lang_MsgBoxIds(int captionNumber, int messageNumber, int flags);

// The texts of one component: its caption, its ".Item" text and its ".Hint", each
// with "|" as line feeds and trimmed; "" where the table has none.
void Lang_GetControlText(const TMuHash *table, const QString &name, QString &caption, QString &item,
                         QString &hint);

// Translates a window or widget and everything on it; only texts the table has
// change anything.
void Lang_ApplyControl(const TMuHash *table, QWidget *control);

// Translates a menu item (an action) and, when it opens a submenu, that menu.
void Lang_ApplyMenuItem(const TMuHash *table, QAction *item);
void Lang_ApplyMenuItem(const TMuHash *table, QMenu *menu);

// Fills the language menu: its items are removed, then one item per language file in
// the language folder (found by finder), sorted by name, caption and hint the language
// name, each running onChoose with itself. The menu shows when any was found and hides
// otherwise; the result is the number of items.
int Lang_BuildMenu(QMenu *menu, TFindFile &finder, const std::function<void(QAction *)> &onChoose);

// The language a menu item or action stands for: its hint; "" for other senders.
QString Lang_NameOf(QObject *sender);

// Switches to a language chosen from the menu: loads and applies it to window and,
// when that worked, calls saveOptions. Then, in any case, appLang := name and
// translate := the name is neither empty nor "korean" (in any case of letters).
void Lang_Choose(const QString &name, QWidget *window, QString &appLang, bool &translate,
                 const std::function<void()> &saveOptions);
