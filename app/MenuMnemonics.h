#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenuBar;
class TMuCommandTable;

// A menu title without its mnemonic: "창(&W)" becomes "창" and "&Window" "Window"; a
// doubled "&&" is a plain ampersand and stays. A title without a mnemonic comes back as
// it is.
QString MenuMnemonics_Without(const QString &title);

// The menu bar's mnemonics give way to the window's commands. A menu whose title would
// take Alt and a letter that is also a command's shortcut shows its title without the
// mnemonic: the key runs the command, and Qt meets no two shortcuts on one key (which
// would run neither). It watches the bar, so a title the language files give later gives
// way as well. Owned by the bar.
class TMenuMnemonics : public QObject {
public:
    TMenuMnemonics(QMenuBar &bar, const TMuCommandTable &commands);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void GiveWay(QAction *menu) const;

    QMenuBar &m_bar;
    const TMuCommandTable &m_commands;
};
