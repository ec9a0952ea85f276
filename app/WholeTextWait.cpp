#include "app/WholeTextWait.h"

#include "app/LoadWait.h"
#include "services/MuLang.h"
#include "services/MuSettings.h"
#include "view/MuTextWriter.h"
#include "view/MuViewSettings.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

TWholeTextWait::TWholeTextWait(std::function<TMuViewText *()> current, TMuSettings *settings)
    : m_current(std::move(current)), m_settings(settings)
{
    // Esc during busy work is this unit's wherever the focus is; it looks at the key
    // first and lets everything else by.
    QCoreApplication::instance()->installEventFilter(this);
    if (m_settings) {
        m_record = m_settings->Get();
        // After every group has taken the change: a job the change started meanwhile
        // finds the record from before it here.
        connect(m_settings, &TMuSettings::Changed, this, [this] { m_record = m_settings->Get(); });
    }
}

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

QString TWholeTextWait::TextJobDroppedNotice()
{
    return Lang_GetString(QStringLiteral("TextJobWaitDropped"));
}

QString TWholeTextWait::SaveDroppedNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitSaveDropped"));
}

QString TWholeTextWait::LeftNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitLeft"));
}

QString TWholeTextWait::SaveNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitSave"));
}

QString TWholeTextWait::TextJobNotice()
{
    return Lang_GetString(QStringLiteral("TextJobWait"));
}

QString TWholeTextWait::TextJobStoppedNotice()
{
    return Lang_GetString(QStringLiteral("TextJobStopped"));
}

QString TWholeTextWait::ReflowLeaveNotice()
{
    return Lang_GetString(QStringLiteral("ReflowWaitLeave"));
}

QString TWholeTextWait::SaveWaitNotice()
{
    return Lang_GetString(QStringLiteral("WholeTextWaitSaveEsc"));
}

QString TWholeTextWait::SaveGoesOnNotice()
{
    return Lang_GetString(QStringLiteral("SaveGoesOn"));
}

void TWholeTextWait::Follow(TMuViewText *view)
{
    connect(view, &TMuViewText::TextJobStarted, this, [this](TMuViewText *sender) {
        std::erase_if(m_jobs,
                      [sender](const TJobRecord &job) { return job.view.isNull() || job.view == sender; });
        if (!m_settings)
            return;
        // A command may change the record after its views took the change: what it made
        // is known once it is over.
        m_jobs.push_back({sender, m_record, m_record, false});
        const QPointer<TMuViewText> guard(sender);
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (guard)
                    settleJob(guard);
            },
            Qt::QueuedConnection);
    });
    connect(view, &TMuViewText::TextJobFinished, this, [this](TMuViewText *sender) {
        endGoesOn();
        // The end may start the work left for it at once: that job keeps its record.
        if (!sender->TextJobRunning())
            std::erase_if(
                m_jobs, [sender](const TJobRecord &job) { return job.view.isNull() || job.view == sender; });
    });
}

void TWholeTextWait::settleJob(const TMuViewText *view)
{
    for (TJobRecord &job : m_jobs) {
        if (job.view == view && !job.settled) {
            job.started = m_settings->Get();
            job.settled = true;
        }
    }
}

void TWholeTextWait::stopTextJob()
{
    if (DropWaiting())
        return;
    TMuViewText *view = m_current();
    if (!view)
        return;
    // The job's end forgets its record: kept apart for the put-back.
    settleJob(view);
    const auto job =
        std::find_if(m_jobs.begin(), m_jobs.end(), [view](const TJobRecord &j) { return j.view == view; });
    const std::optional<TJobRecord> record =
        job == m_jobs.end() ? std::nullopt : std::optional<TJobRecord>(*job);
    if (!view->CancelTextJob())
        return;
    if (record)
        putBackRecord(*record);
    emit TextJobStopped(view);
    emit MessageRequested(TextJobStoppedNotice(), kNoticeMs);
}

void TWholeTextWait::putBackRecord(const TJobRecord &job)
{
    const TMuOption now = m_settings->Get();
    TMuOption edited = now;
    for (const TSettingRow &row : SettingRows()) {
        if (row.group != TSettingGroup::View || SettingEqual(job.before, job.started, row) ||
            !SettingEqual(now, job.started, row))
            continue;
        // Only what the job was for: the page and what only draws stay as the change left them.
        TMuViewSettings was;
        TMuViewSettings is;
        SettingToView(job.before, row, was);
        SettingToView(job.started, row, is);
        if (MuViewSettings_ShapeDiffers(was, is))
            SettingCopy(edited, job.before, row);
    }
    m_settings->Commit(now, edited);
}

TWholeTextWait::TEscFor TWholeTextWait::escFor() const
{
    if (m_load && m_load->Running())
        return TEscFor::Load;
    const TMuViewText *view = m_current();
    if (view && view->TextJobRunning())
        return TEscFor::TextJob;
    const bool waits =
        std::any_of(m_kept.begin(), m_kept.end(), [](const TKept &kept) { return !kept.follows; });
    if (saving(view) || (waits && m_saving && m_saving()))
        return TEscFor::Save;
    return TEscFor::Nothing;
}

void TWholeTextWait::escape(TEscFor what)
{
    switch (what) {
    case TEscFor::Load:
        if (!DropWaiting())
            m_load->Cancel();
        break;
    case TEscFor::TextJob:
        stopTextJob();
        break;
    case TEscFor::Save:
        // A save is not stopped halfway: Esc drops what waits for it, and says when nothing does.
        if (!DropWaiting())
            tellGoesOn(m_current(), SaveGoesOnNotice());
        break;
    case TEscFor::Nothing:
        break;
    }
}

bool TWholeTextWait::eventFilter(QObject *watched, QEvent *event)
{
    // Esc belongs to the busy work before any shortcut of the window sees it; a dialog
    // shown meanwhile keeps its own. One press acts once: the shortcut check before it
    // only keeps the window's shortcuts away.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        !QApplication::activeModalWidget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            const TEscFor what = escFor();
            if (what != TEscFor::Nothing) {
                if (event->type() == QEvent::KeyPress)
                    escape(what);
                event->accept();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TWholeTextWait::saving(const TMuViewText *view) const
{
    return view && m_saving && m_saving() == view;
}

bool TWholeTextWait::busy(const TMuViewText *view) const
{
    return view && (view->IsBusy() || saving(view));
}

bool TWholeTextWait::joinsTextJob(const TMuViewText *view, TWaitKind kind) const
{
    return view->TextJobRunning() && !view->TextJobArranges() && !saving(view) &&
           (kind == TWaitKind::SetsState || kind == TWaitKind::Toggles) &&
           std::none_of(m_kept.begin(), m_kept.end(),
                        [view](const TKept &kept) { return kept.view == view && !kept.follows; });
}

namespace {

TBusyEnd saveEnd(const TSaveResult &result)
{
    using THow = TBusyEnd::THow;
    return {TBusyEnd::TJob::Save, result.written   ? THow::Done
                                  : result.stopped ? THow::Stopped
                                                   : THow::Failed};
}

TBusyEnd textJobEnd(TMuTextJobEnd end)
{
    using THow = TBusyEnd::THow;
    return {TBusyEnd::TJob::TextJob, end == TMuTextJobEnd::Applied     ? THow::Done
                                     : end == TMuTextJobEnd::Cancelled ? THow::Stopped
                                                                       : THow::Failed};
}

} // namespace

void TWholeTextWait::SaveEnded(TMuViewText *view, const TSaveResult &result)
{
    endGoesOn();
    const TBusyEnd end = saveEnd(result);
    if (view) {
        jobEnded(view, end);
        return;
    }
    // The document the save read went: what waited for a view that is free now runs.
    std::vector<TMuViewText *> free;
    for (const TKept &kept : m_kept) {
        if (kept.view && !busy(kept.view) && std::find(free.begin(), free.end(), kept.view) == free.end())
            free.push_back(kept.view);
    }
    for (TMuViewText *done : free)
        jobEnded(done, end);
}

bool TWholeTextWait::keepOwed(TKept kept)
{
    if (!kept.key.empty() && std::any_of(m_kept.begin(), m_kept.end(), [&kept](const TKept &other) {
            return other.follows && other.view == kept.view && other.key == kept.key;
        }))
        return false;
    TMuViewText *view = kept.view;
    m_kept.push_back(std::move(kept));
    watch(view);
    return true;
}

bool TWholeTextWait::After(TMuViewText *view, std::function<void()> command, const std::string &once)
{
    if (!busy(view))
        return true;
    keepOwed({once, view, [command = std::move(command)](const TBusyEnd &) { command(); }, TWaitKind::InTurn,
              true});
    return false;
}

bool TWholeTextWait::After(TMuViewText *view, TCommand command)
{
    if (!busy(view))
        return true;
    keepOwed({std::string(), view, std::move(command), TWaitKind::InTurn, true});
    return false;
}

bool TWholeTextWait::AfterSave(TMuViewText *view, std::function<void()> command)
{
    if (!saving(view))
        return true;
    emit MessageRequested(SaveNotice(), kNoticeMs);
    keepOwed({std::string(), view, [command = std::move(command)](const TBusyEnd &) { command(); },
              TWaitKind::InTurn, true, true});
    return false;
}

bool TWholeTextWait::AfterReflow(TMuViewText *view, std::function<void()> command)
{
    if (!view || !view->TextJobArranges())
        return true;
    // The notice lasts as long as the re-flow it waits for.
    emit MessageRequested(ReflowLeaveNotice(), kWaitNoticeMs);
    // The first way out asked for is the one taken: one after it was meant for the
    // document as it is now, which the first may replace.
    keepOwed({"leaveAfterReflow", view,
              [this, command = std::move(command)](const TBusyEnd &) {
                  emit NoticeEnded(ReflowLeaveNotice());
                  command();
              },
              TWaitKind::InTurn, true});
    return false;
}

bool TWholeTextWait::Ready(const std::string &key, std::function<void()> command, TWaitKind kind)
{
    return Ready(m_current(), key, std::move(command), kind);
}

bool TWholeTextWait::Ready(TMuViewText *view, const std::string &key, std::function<void()> command,
                           TWaitKind kind)
{
    // Another command: the one that started a text job is over.
    settleJob(view);
    if (!busy(view))
        return true;
    dropStale();
    if (joinsTextJob(view, kind))
        return true;
    const QString notice = waitNotice(view);
    if (const TKept *dialog = waitingDialog(view)) {
        // The same dialog asked for again is the one that waits; anything else would
        // have gone to that dialog.
        if (dialog->key == key) {
            m_waitNotice = notice;
            emit MessageRequested(notice, kWaitNoticeMs);
        } else {
            emit MessageRequested(droppedNotice(view), kNoticeMs);
        }
        return false;
    }
    const auto last = lastKept(view);
    if (kind == TWaitKind::Toggles && last != m_kept.end() && last->key == key) {
        // Asked for again at once: no change at all, and nothing more may wait.
        m_kept.erase(last);
        syncNotice();
        return false;
    }
    m_kept.push_back({key, view, [command = std::move(command)](const TBusyEnd &) { command(); }, kind});
    watch(view);
    m_waitNotice = notice;
    emit MessageRequested(notice, kWaitNoticeMs);
    return false;
}

bool TWholeTextWait::Leaving(const std::string &key, std::function<void()> command)
{
    TMuViewText *view = m_current();
    dropStale();
    if (!KeepsFor(view))
        return true;
    if (waitingDialog(view)) {
        std::erase_if(m_kept, [view](const TKept &kept) { return kept.view == view && !kept.follows; });
        emit MessageRequested(droppedNotice(view), kNoticeMs);
        syncNotice();
        return true;
    }
    return Ready(view, key, std::move(command), TWaitKind::InTurn);
}

const TWholeTextWait::TKept *TWholeTextWait::waitingDialog(const TMuViewText *view) const
{
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [view](const TKept &kept) {
        return kept.view == view && kept.kind == TWaitKind::OpensDialog;
    });
    return found == m_kept.end() ? nullptr : &*found;
}

std::vector<TWholeTextWait::TKept>::iterator TWholeTextWait::lastKept(const TMuViewText *view)
{
    const auto found = std::find_if(m_kept.rbegin(), m_kept.rend(),
                                    [view](const TKept &kept) { return kept.view == view && !kept.follows; });
    return found == m_kept.rend() ? m_kept.end() : std::prev(found.base());
}

bool TWholeTextWait::KeepsFor(const TMuViewText *view) const
{
    return busy(view) && std::any_of(m_kept.begin(), m_kept.end(),
                                     [view](const TKept &kept) { return kept.view == view && !kept.follows; });
}

void TWholeTextWait::dropStale()
{
    // A view stopped without an end (its load let go) keeps nothing waiting.
    std::erase_if(m_kept, [this](const TKept &kept) { return !busy(kept.view); });
}

QString TWholeTextWait::waitNotice(const TMuViewText *view)
{
    return view->IsLoading() ? Notice() : view->TextJobRunning() ? TextJobNotice() : SaveWaitNotice();
}

void TWholeTextWait::syncNotice()
{
    const auto waiting = std::find_if(m_kept.begin(), m_kept.end(),
                                      [this](const TKept &kept) { return !kept.follows && busy(kept.view); });
    const QString notice = waiting == m_kept.end() ? QString() : waitNotice(waiting->view);
    if (notice == m_waitNotice)
        return;
    const QString ended = std::exchange(m_waitNotice, notice);
    if (!ended.isEmpty())
        emit NoticeEnded(ended);
    if (!notice.isEmpty())
        emit MessageRequested(notice, kWaitNoticeMs);
}

QString TWholeTextWait::droppedNotice(const TMuViewText *view)
{
    return view->IsLoading()        ? DroppedNotice()
           : view->TextJobRunning() ? TextJobDroppedNotice()
                                    : SaveDroppedNotice();
}

bool TWholeTextWait::DropWaiting()
{
    dropStale();
    const auto first =
        std::find_if(m_kept.begin(), m_kept.end(), [](const TKept &kept) { return !kept.follows; });
    if (first == m_kept.end())
        return false;
    // Says what goes on: the load, the text job or the save of the document shown, else
    // of the one the command waited for.
    TMuViewText *going = busy(m_current()) ? m_current() : first->view.data();
    const QString notice = droppedNotice(going);
    std::erase_if(m_kept, [](const TKept &kept) { return !kept.follows; });
    tellGoesOn(going, notice);
    syncNotice();
    return true;
}

void TWholeTextWait::tellGoesOn(TMuViewText *view, const QString &notice)
{
    m_goesOnView = view;
    m_goesOnNotice = notice;
    emit MessageRequested(notice, kNoticeMs);
}

void TWholeTextWait::endGoesOn()
{
    if (m_goesOnNotice.isEmpty() || (m_goesOnView && busy(m_goesOnView)))
        return;
    m_goesOnView = nullptr;
    emit NoticeEnded(std::exchange(m_goesOnNotice, QString()));
}

void TWholeTextWait::watch(TMuViewText *view)
{
    std::erase_if(m_watched, [](const auto &watched) { return watched.first.isNull(); });
    if (std::any_of(m_watched.begin(), m_watched.end(), [view](const auto &w) { return w.first == view; }))
        return;
    m_watched.emplace_back(
        view, connect(view, &TMuViewText::LoadFinished, this, [this](TMuViewText *sender, bool ok) {
            using THow = TBusyEnd::THow;
            jobEnded(sender, {TBusyEnd::TJob::Load, ok ? THow::Done : THow::Failed});
        }));
    m_watched.emplace_back(
        view, connect(view, &TMuViewText::TextJobFinished, this,
                      [this](TMuViewText *sender, TMuTextJobEnd end) { jobEnded(sender, textJobEnd(end)); }));
    // A view that goes ends what waited for it, and its notice.
    m_watched.emplace_back(view, connect(view, &QObject::destroyed, this, [this] {
                               QMetaObject::invokeMethod(this, &TWholeTextWait::syncNotice,
                                                         Qt::QueuedConnection);
                           }));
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

bool TWholeTextWait::owedWaits(const TKept &kept) const
{
    return kept.view && (saving(kept.view) || (!kept.saveOnly && kept.view->IsBusy()));
}

void TWholeTextWait::jobEnded(TMuViewText *view, TBusyEnd end)
{
    endGoesOn();
    // A save that ends while its view still loads frees only what waited for the save.
    const bool stillBusy = busy(view);
    if (!stillBusy)
        unwatch(view);
    // After a failed or stopped load only what the window owes the document runs.
    const bool loadFailed = end.job == TBusyEnd::TJob::Load && end.how != TBusyEnd::THow::Done;
    std::vector<TKept> commands;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        const bool gone = it->view.isNull();
        const bool mine = it->view == view;
        const bool runs = it->follows ? gone || (mine && !owedWaits(*it)) : mine && !stillBusy && !loadFailed;
        // The reader's commands for a document that went or did not load are dropped.
        const bool dropped = !it->follows && (gone || (mine && loadFailed));
        if (runs)
            commands.push_back(std::move(*it));
        if (runs || dropped)
            it = m_kept.erase(it);
        else
            ++it;
    }
    // What the reader's commands waited for is over: the notice goes before they run.
    syncNotice();
    if (commands.empty())
        return;
    // The window takes the loaded document in (its place, its title) after the view's
    // own end: the commands run after that.
    // What ends the document (closing it, reading it again, deleting it) comes after
    // everything else that waited for it, as a step of its own: those would be dropped
    // after it, and what they started (a text job) it stops itself.
    const auto ending = std::stable_partition(commands.begin(), commands.end(),
                                              [](const TKept &kept) { return !kept.saveOnly; });
    std::vector<TKept> endings(std::make_move_iterator(ending), std::make_move_iterator(commands.end()));
    commands.erase(ending, commands.end());
    const QPointer<TMuViewText> guard(view);
    if (!commands.empty())
        QMetaObject::invokeMethod(
            this,
            [this, guard, commands = std::move(commands), end]() mutable {
                runKept(guard, std::move(commands), end);
            },
            Qt::QueuedConnection);
    if (!endings.empty())
        QMetaObject::invokeMethod(
            this,
            [this, guard, endings = std::move(endings), end]() mutable {
                runKept(guard, std::move(endings), end);
            },
            Qt::QueuedConnection);
}

namespace {

bool setsState(TWaitKind kind)
{
    return kind == TWaitKind::SetsState || kind == TWaitKind::Toggles;
}

} // namespace

void TWholeTextWait::settleOwed(TKept &kept, const TBusyEnd &end)
{
    if (owedWaits(kept)) {
        TMuViewText *view = kept.view;
        m_kept.push_back(std::move(kept));
        watch(view);
        return;
    }
    kept.command(end);
}

void TWholeTextWait::runKept(const QPointer<TMuViewText> &view, std::vector<TKept> commands, TBusyEnd end)
{
    // A command may show a dialog, during which the window may go.
    const QPointer<TWholeTextWait> self(this);
    // What still waits after them (for a save a command started) says so.
    const auto sync = qScopeGuard([&self] {
        if (self)
            self->syncNotice();
    });
    // Once the reader's commands were meant for a document that went or was left, the
    // rest of them are dropped; what the window owes still runs.
    bool readerLeft = false;
    bool ran = false;
    for (size_t i = 0; i < commands.size();) {
        if (commands[i].follows) {
            settleOwed(commands[i], end);
            if (!self)
                return;
            ran = true;
            ++i;
            continue;
        }
        if (readerLeft) {
            ++i;
            continue;
        }
        if (!view || view->IsLoading()) {
            // Closed, or read again by the one before: the rest were meant for the document that went.
            if (ran)
                emit MessageRequested(DroppedNotice(), kNoticeMs);
            readerLeft = true;
            continue;
        }
        if (saving(view) || view->TextJobRunning()) {
            // A command before started a save or a text job of it: the rest wait for that end too.
            m_kept.insert(m_kept.begin(), std::make_move_iterator(commands.begin() + std::ptrdiff_t(i)),
                          std::make_move_iterator(commands.end()));
            watch(view.data());
            return;
        }
        if (m_current() != view) {
            emit MessageRequested(LeftNotice(), kNoticeMs);
            readerLeft = true;
            continue;
        }
        size_t next = i + 1;
        if (setsState(commands[i].kind)) {
            while (next < commands.size() && setsState(commands[next].kind))
                ++next;
            runStateCommands(*view, commands, i, next, end);
        } else {
            commands[i].command(end);
        }
        if (!self)
            return;
        ran = true;
        i = next;
    }
}

void TWholeTextWait::runStateCommands(TMuViewText &view, std::vector<TKept> &commands, size_t first,
                                      size_t last, const TBusyEnd &end)
{
    // Each setter inside the batch only notes its change; the end of the batch decodes
    // and lays the text out once, as the last of them left it.
    const QPointer<TMuViewText> guard(&view);
    view.beginUpdate();
    const auto batchEnd = qScopeGuard([&guard] {
        if (guard)
            guard->endUpdate();
    });
    for (size_t i = first; i < last && guard; ++i)
        commands[i].command(end);
}
