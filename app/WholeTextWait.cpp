#include "app/WholeTextWait.h"

#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <algorithm>
#include <utility>

TWholeTextWait::TWholeTextWait(std::function<TMuViewText *()> current) : m_current(std::move(current)) {}

TWholeTextWait::~TWholeTextWait()
{
    for (const auto &watched : m_watched)
        disconnect(watched.second);
}

QString TWholeTextWait::Notice()
{
    return Lang_GetString(QStringLiteral("WholeTextWait"));
}

QString TWholeTextWait::DroppedNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitDropped"));
}

QString TWholeTextWait::LeftNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitLeft"));
}

bool TWholeTextWait::Ready(const std::string &key, std::function<void()> command, Repeat repeat)
{
    return Ready(m_current(), key, std::move(command), repeat);
}

bool TWholeTextWait::Ready(TMuViewText *view, const std::string &key, std::function<void()> command,
                           Repeat repeat)
{
    if (!view || !view->IsLoading())
        return true;
    dropStale();
    const bool waits = std::any_of(m_kept.begin(), m_kept.end(),
                                   [view, &key](const TKept &kept) { return kept.view == view && kept.key == key; });
    if (repeat == Repeat::Each || !waits)
        m_kept.push_back({key, view, std::move(command)});
    watch(view);
    emit MessageRequested(Notice(), kNoticeMs);
    return false;
}

bool TWholeTextWait::KeepsFor(const TMuViewText *view) const
{
    return view && view->IsLoading() &&
           std::any_of(m_kept.begin(), m_kept.end(), [view](const TKept &kept) { return kept.view == view; });
}

void TWholeTextWait::dropStale()
{
    // A view stopped without an end (its load let go) keeps nothing waiting.
    std::erase_if(m_kept, [](const TKept &kept) { return !kept.view || !kept.view->IsLoading(); });
}

bool TWholeTextWait::DropWaiting()
{
    dropStale();
    if (m_kept.empty())
        return false;
    m_kept.clear();
    emit MessageRequested(DroppedNotice(), kNoticeMs);
    return true;
}

void TWholeTextWait::watch(TMuViewText *view)
{
    std::erase_if(m_watched, [](const auto &watched) { return watched.first.isNull(); });
    if (std::any_of(m_watched.begin(), m_watched.end(), [view](const auto &w) { return w.first == view; }))
        return;
    m_watched.emplace_back(view, connect(view, &TMuViewText::LoadFinished, this, &TWholeTextWait::loadEnded));
}

void TWholeTextWait::unwatch(TMuViewText *view)
{
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (it->first == view || it->first.isNull()) {
            disconnect(it->second);
            it = m_watched.erase(it);
        } else {
            ++it;
        }
    }
}

void TWholeTextWait::loadEnded(TMuViewText *view, bool ok)
{
    unwatch(view);
    std::vector<std::function<void()>> commands;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->view == view || it->view.isNull()) {
            if (it->view == view)
                commands.push_back(std::move(it->command));
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    if (!ok || commands.empty())
        return;
    // The window takes the loaded document in (its place, its title) after the view's
    // own end: the commands run after that.
    QMetaObject::invokeMethod(
        this, [this, guard = QPointer<TMuViewText>(view), commands = std::move(commands)]() mutable {
            runKept(guard, std::move(commands));
        },
        Qt::QueuedConnection);
}

void TWholeTextWait::runKept(const QPointer<TMuViewText> &view, std::vector<std::function<void()>> commands)
{
    // A command may show a dialog, during which the window may go.
    const QPointer<TWholeTextWait> self(this);
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!view || view->IsLoading()) {
            // Closed, or read again by the one before: the rest were meant for the document that went.
            if (i > 0)
                emit MessageRequested(DroppedNotice(), kNoticeMs);
            return;
        }
        if (m_current() != view) {
            emit MessageRequested(LeftNotice(), kNoticeMs);
            return;
        }
        commands[i]();
        if (!self)
            return;
    }
}
