#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

// One command of the main window: its object name (as the key tables and the
// language files name it), its caption, its shortcuts, whether it is a toggle, and
// the handler of the target its group is bound to. A toggle without a handler is bound
// to a window mode (app/WindowModes.h), which acts on its change.
template <class Target> struct TMuCommandRow {
    const char *Name;
    const char16_t *Caption;
    QList<QKeySequence> Keys;
    bool Checkable;
    void (Target::*Handler)();
};

// Every action of the main window, made from the groups' rows and found by name.
// The actions are children of the window; their shortcuts act while the keyboard focus
// is in the window, not in the side windows it owns. A command whose load policy
// (app/LoadPolicy.h) is to wait for the whole text goes through the window's wait.
class TMuCommandTable {
public:
    // Runs command now and returns true, or keeps it under key for when the current
    // document holds its whole text and returns false.
    using WholeTextWait = std::function<bool(const QString &key, std::function<void()> command)>;

    explicit TMuCommandTable(QWidget &window);
    TMuCommandTable(const TMuCommandTable &) = delete;
    TMuCommandTable &operator=(const TMuCommandTable &) = delete;

    template <class Target> void AddGroup(const std::vector<TMuCommandRow<Target>> &rows, Target &target)
    {
        for (const TMuCommandRow<Target> &row : rows) {
            void (Target::*handler)() = row.Handler;
            if (handler)
                Add(row.Name, QString::fromUtf16(row.Caption), row.Keys, row.Checkable,
                    [&target, handler] { (target.*handler)(); });
            else
                Make(row.Name, QString::fromUtf16(row.Caption), row.Keys, row.Checkable);
        }
    }

    // Makes one action that runs handler; a name already taken is a programming error
    // and keeps the first action with its handler.
    template <class Handler>
    QAction *Add(const char *name, const QString &caption, const QList<QKeySequence> &keys, bool checkable,
                 Handler handler)
    {
        QAction *action = Make(name, caption, keys, checkable);
        if (!action)
            return Find(QLatin1String(name));
        QObject::connect(
            action, &QAction::triggered, &m_window,
            [this, action, run = std::function<void()>(std::move(handler))] { Trigger(*action, run); });
        return action;
    }

    // Sets the wait that the commands waiting for the whole text go through.
    void SetWholeTextWait(WholeTextWait wait) { m_wait = std::move(wait); }
    // Sets the wait that the commands leaving the document (closing it, reading it
    // again, its neighbour) go through: they act at once unless the reader's commands
    // wait for that document, which they come after.
    void SetLeavingWait(WholeTextWait wait) { m_leaving = std::move(wait); }
    // For a way into a command that is not its action (a panel's button, a key the
    // window handles itself): true when command may run now, else it is kept as above.
    bool WholeTextFirst(const QString &key, std::function<void()> command) const;

    // The action of that name, or null.
    QAction *Find(const QString &name) const;
    // Triggers the action of that name; false when there is none.
    bool Run(const char *name) const;
    // Whether a command has that key among its shortcuts.
    bool HasShortcut(const QKeySequence &key) const;
    // Every name, in the order the actions were made.
    const QStringList &Names() const { return m_names; }

private:
    // The new action, or null when the name is taken.
    QAction *Make(const char *name, const QString &caption, const QList<QKeySequence> &keys, bool checkable);
    void Trigger(QAction &action, const std::function<void()> &run) const;

    QWidget &m_window;
    QHash<QString, QAction *> m_actions;
    QStringList m_names;
    WholeTextWait m_wait;
    WholeTextWait m_leaving;
};
