/*
 * Small helpers the option pages share: they create named buttons and labels, read the item texts
 * of a QListWidget, and delete its current item.
 */
#include "forms/OptionControls.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace OptionControls {

QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The button does not become the dialog's default button when it takes focus.
    button->setAutoDefault(false);
    return button;
}

QLabel *namedLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QStringList itemTexts(const QListWidget *list, int role)
{
    QStringList texts;
    // Returns one text per item, in list order, taken from the given data role.
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->data(role).toString();
    return texts;
}

void deleteSelected(QListWidget *list)
{
    const int row = list->currentRow();
    if (list->count() == 0 || row < 0)
        return;
    delete list->takeItem(row);
    // Selects the item that moved into the deleted row, or the new last item. An emptied list gets
    // no selection.
    const int next = qMin(row, list->count() - 1);
    if (next >= 0)
        list->setCurrentRow(next);
}

} // namespace OptionControls
