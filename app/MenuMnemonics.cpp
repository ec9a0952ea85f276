#include "app/MenuMnemonics.h"

#include "app/CommandTable.h"

#include <QAction>
#include <QActionEvent>
#include <QKeySequence>
#include <QMenuBar>

namespace {

// Where the mnemonic's "&" stands, or -1: the first "&" that is not doubled and has a
// character after it.
qsizetype mnemonicAt(const QString &title)
{
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != u'&')
            continue;
        if (title.at(i + 1) != u'&')
            return i;
        ++i;
    }
    return -1;
}

} // namespace

QString MenuMnemonics_Without(const QString &title)
{
    const qsizetype at = mnemonicAt(title);
    if (at < 0)
        return title;
    QString plain = title;
    // The Korean form names the key in brackets after the word: the brackets go with it.
    if (at > 0 && title.at(at - 1) == u'(' && at + 2 < title.size() && title.at(at + 2) == u')')
        return plain.remove(at - 1, 4).trimmed();
    return plain.remove(at, 1);
}

TMenuMnemonics::TMenuMnemonics(QMenuBar &bar, const TMuCommandTable &commands)
    : QObject(&bar), m_bar(bar), m_commands(commands)
{
    for (QAction *menu : bar.actions())
        GiveWay(menu);
    bar.installEventFilter(this);
}

bool TMenuMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_bar && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged))
        GiveWay(static_cast<QActionEvent *>(event)->action());
    return false;
}

void TMenuMnemonics::GiveWay(QAction *menu) const
{
    if (!menu)
        return;
    const QKeySequence key = QKeySequence::mnemonic(menu->text());
    // The new title has no mnemonic: its own change comes back here and stops.
    if (!key.isEmpty() && m_commands.HasShortcut(key))
        menu->setText(MenuMnemonics_Without(menu->text()));
}
