#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class QWidget;

// The drop-down menus of the recent files and the favourite folders.
//
// Each menu starts with two fixed items, its clear item and a separator, and is rebuilt
// after them every time it opens: one item per entry of its list, newest first. An item
// keeps the entry it stands for in its tool tip (the item's hint). The menu's own
// triggered signal tells the item chosen; ListMenu_ChosenEntry reads it.

// The number of fixed items at the top of each menu.
inline constexpr int kListMenuFixedItems = 2;

// Puts the clear item and the separator at the top of an empty menu.
void ListMenu_Setup(QMenu *menu, QAction *clearItem);

// The recent-file menu: one item per entry that reads as a file-info line, captioned
// with the document's display name and, after a TAB (the menu's right-hand column), its
// reading percentage.
void FileListMenu_Rebuild(QMenu *menu, const QStringList *list);
// The favourite menu: one item per folder, captioned with the folder.
void FolderListMenu_Rebuild(QMenu *menu, const QStringList *list);

// The entry a generated item stands for; empty for a sender that is no menu item.
QString ListMenu_ItemEntry(const QObject *sender);
// The entry of an item the menu triggered; empty for its fixed items.
QString ListMenu_ChosenEntry(const QMenu *menu, const QAction *item);

// Where a drop-down menu opens, in screen co-ordinates: below the tool bar at the left
// edge of the tool button (one pixel to its left), or at the top-left corner of the
// window's client area while the tool bar is hidden. Without a button, at the tool
// bar's left edge.
QPoint ListMenu_DropPoint(const QWidget *client, const QWidget *toolBar, const QAbstractButton *button);
// Drops the menu down there, with the button shown pressed until the menu has closed.
void ListMenu_DropDown(QMenu *menu, const QWidget *client, const QWidget *toolBar, QAbstractButton *button);
