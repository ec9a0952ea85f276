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

bool TWholeTextWait::Ready(const std::string &key, std::function<void()> command)
{
    return Ready(m_current(), key, std::move(command));
}

bool TWholeTextWait::Ready(TMuViewText *view, const std::string &key, std::function<void()> command)
{
    if (!view || !view->IsLoading())
        return true;
    // A view stopped without an end (its load let go) keeps nothing waiting.
    std::erase_if(m_kept, [](const TKept &kept) { return !kept.view || !kept.view->IsLoading(); });
    std::erase_if(m_kept, [&key](const TKept &kept) { return kept.key == key; });
    m_kept.push_back({key, view, std::move(command)});
    watch(view);
    emit MessageRequested(Notice(), kNoticeMs);
    return false;
}

bool TWholeTextWait::DropWaiting()
{
    std::erase_if(m_kept, [](const TKept &kept) { return !kept.view || !kept.view->IsLoading(); });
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
    const QPointer<TMuViewText> guard(view);
    QMetaObject::invokeMethod(
        this,
        [this, guard, commands = std::move(commands)] {
            for (const auto &command : commands) {
                if (!guard || guard->IsLoading())
                    return;
                if (m_current() != guard) {
                    emit MessageRequested(LeftNotice(), kNoticeMs);
                    return;
                }
                command();
            }
        },
        Qt::QueuedConnection);
}
