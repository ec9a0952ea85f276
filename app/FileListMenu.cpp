/*
 * Fills the recent-file and favourite-folder drop-down menus and reads back what was chosen in
 * them. ListMenu_Setup puts the fixed items into an empty menu once. Each Rebuild deletes every
 * item after the first kListMenuFixedItems and appends one item per usable list line, keeping the
 * whole line in the item's tool tip. When an item triggers, ListMenu_ChosenEntry and
 * ListMenu_ItemEntry read that tool tip back, so the entry is exact even though the caption
 * doubles "&" or shows only a display name.
 */
#include "app/FileListMenu.h"

#include "core/DocAddress.h"
#include "core/FileNameBytes.h"
#include "core/Mufileinfo.h"
#include "services/FileList.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

// A menu caption shows "&" as it is instead of taking it as a mnemonic mark.
QString menuCaption(QString text)
{
    // For example, "A&B" becomes "A&&B", which the menu draws as "A&B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Removes and frees every item after the fixed ones.
void clearGeneratedItems(QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    // The items are walked in a copy of the action list taken before any removal, so the indexes
    // stay valid while actions leave the menu.
    for (qsizetype i = kListMenuFixedItems; i < items.size(); ++i) {
        menu->removeAction(items.at(i));
        // Only actions this menu owns are freed; any others are just taken out.
        if (items.at(i)->parent() == menu)
            delete items.at(i);
    }
}

void addItem(QMenu *menu, const QString &caption, const QString &entry)
{
    auto *item = new QAction(menuCaption(caption), menu);
    item->setToolTip(entry);
    menu->addAction(item);
}

} // namespace

void ListMenu_Setup(QMenu *menu, QAction *clearItem)
{
    // A menu that already has actions is left alone, so a second Setup call adds no second clear
    // item or separator.
    if (!menu || !menu->actions().isEmpty())
        return;
    if (clearItem)
        menu->addAction(clearItem);
    menu->addSeparator();
}

void FileListMenu_Rebuild(QMenu *menu, const QStringList *list)
{
    if (!menu)
        return;
    clearGeneratedItems(menu);
    if (!list)
        return;
    for (const QString &line : *list) {
        const QString entry = line.trimmed();
        TMuFileInfo info;
        // A line that does not split into a file-info record, or whose file part is blank, gets no
        // item.
        if (entry.isEmpty() || !getSplit(&info, entry) || info.getFile().trimmed().isEmpty())
            continue;
        QString path, file, display, percent;
        int position = 0;
        FileList_ParseItem(entry, path, file, display, position, percent);
        // The text after the tab is the reading percentage that FileList_ParseItem took from the
        // line, with a "%" after it.
        addItem(menu, TDocAddress::fromRecord(info).displayName(false) + u'\t' + percent + u'%', entry);
    }
}

void FolderListMenu_Rebuild(QMenu *menu, const QStringList *list)
{
    if (!menu)
        return;
    clearGeneratedItems(menu);
    if (!list)
        return;
    for (const QString &line : *list) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            addItem(menu, FileNameBytes::shown(entry), entry);
    }
}

QString ListMenu_ItemEntry(const QObject *sender)
{
    const auto *item = qobject_cast<const QAction *>(sender);
    return item ? item->toolTip() : QString();
}

QString ListMenu_ChosenEntry(const QMenu *menu, const QAction *item)
{
    // Items at indexes below kListMenuFixedItems (the clear item and the separator) give an empty
    // entry, which the window's handlers take as nothing chosen.
    if (!menu || !item || menu->actions().indexOf(item) < kListMenuFixedItems)
        return QString();
    return ListMenu_ItemEntry(item);
}

QPoint ListMenu_DropPoint(const QWidget *client, const QWidget *toolBar, const QAbstractButton *button)
{
    if (!client)
        return QPoint();
    if (!toolBar || !toolBar->isVisible())
        return client->mapToGlobal(QPoint(0, 0));
    // This is the button's left edge in tool-bar co-ordinates, less one pixel. The menu then opens
    // from the tool bar's bottom edge.
    const int left = button ? button->mapTo(toolBar, QPoint(0, 0)).x() - 1 : 0;
    return toolBar->mapToGlobal(QPoint(left, toolBar->height()));
}

void ListMenu_DropDown(QMenu *menu, const QWidget *client, const QWidget *toolBar, QAbstractButton *button)
{
    if (!menu)
        return;
    const QPoint at = ListMenu_DropPoint(client, toolBar, button);
    // exec blocks until the menu closes, so the button is drawn pressed for exactly that time.
    if (button)
        button->setDown(true);
    menu->exec(at);
    if (button)
        button->setDown(false);
}
