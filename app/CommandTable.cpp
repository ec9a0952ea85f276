/*
 * Builds the window's actions by name and routes each trigger by the command's load policy: a
 * command with no policy, or one waiting for the whole text, goes through the whole-text wait; one
 * that stops the load goes through the leaving wait; the rest run at once.
 */
#include "app/CommandTable.h"

#include "app/LoadPolicy.h"

#include <QAction>
#include <QWidget>

TMuCommandTable::TMuCommandTable(QWidget &window) : m_window(window) {}

QAction *TMuCommandTable::Make(const char *name, const QString &caption, const QList<QKeySequence> &keys,
                               bool checkable)
{
    const QString key = QLatin1String(name);
    Q_ASSERT(!m_actions.contains(key));
    // Where the assert is compiled out, a duplicate name returns null and keeps the first action,
    // so Add falls back to Find.
    if (m_actions.contains(key))
        return nullptr;
    auto *action = new QAction(caption, &m_window);
    action->setObjectName(key);
    action->setShortcuts(keys);
    action->setCheckable(checkable);
    m_window.addAction(action);
    m_actions.insert(key, action);
    m_names.append(key);
    return action;
}

QAction *TMuCommandTable::Find(const QString &name) const
{
    return m_actions.value(name);
}

bool TMuCommandTable::HasShortcut(const QKeySequence &key) const
{
    for (const QAction *action : m_actions) {
        if (action->shortcuts().contains(key))
            return true;
    }
    return false;
}

bool TMuCommandTable::Run(const char *name) const
{
    QAction *action = Find(QLatin1String(name));
    if (!action)
        return false;
    action->trigger();
    return true;
}

bool TMuCommandTable::WholeTextFirst(const QString &key, std::function<void()> command) const
{
    // Without a wait set, every command may run now.
    return !m_wait || m_wait(key, std::move(command));
}

void TMuCommandTable::Trigger(QAction &action, const std::function<void()> &run) const
{
    const std::optional<TLoadPolicy> policy = CommandLoadPolicy(action.objectName());
    if (!policy || *policy == TLoadPolicy::WaitsForWholeText) {
        if (!WholeTextFirst(action.objectName(), run)) {
            // The check mark shows what is in force until the command runs.
            if (action.isCheckable())
                action.setChecked(!action.isChecked());
            return;
        }
    }
    if (*policy == TLoadPolicy::StopsLoad && m_leaving && !m_leaving(action.objectName(), run))
        return;
    run();
}
