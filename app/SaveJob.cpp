/*
 * Runs one save on the job pool and reports it on the window's thread. The job and its worker
 * share a State: the order, an atomic stop flag and percent, and a result guarded by a mutex and
 * condition variable. A timer polls the percent into Progressed. The worker's end stores the
 * result, wakes a waiting destructor and posts finish. finish clears the state before emitting
 * Finished, so a Finished handler may start the next save.
 */
#include "app/SaveJob.h"

#include "core/JobPool.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>
#include <mutex>

struct TSaveJob::State {
    TSaveOrder order;
    std::atomic_bool stop{false};
    std::atomic_int percent{0};
    TSaveResult result;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

TSaveJob::TSaveJob(QObject *owner) : QObject(owner)
{
    m_poll.setInterval(kProgressMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { emit Progressed(Progress()); });
}

TSaveJob::~TSaveJob()
{
    if (!m_state)
        return;
    m_state->stop = true;
    std::unique_lock<std::mutex> hold(m_state->lock);
    // Blocks until the worker marks done. Once done is set, even with finish still queued, the
    // wait returns at once.
    m_state->ended.wait(hold, [this] { return m_state->done; });
}

int TSaveJob::Progress() const
{
    return m_state ? m_state->percent.load() : 0;
}

bool TSaveJob::Start(TSaveOrder order)
{
    if (m_state)
        return false;
    auto state = std::make_shared<State>();
    state->order = std::move(order);
    m_state = state;
    m_poll.start();
    const QPointer<TSaveJob> self(this);
    const auto end = [state, self](const TSaveResult &result) {
        {
            const std::lock_guard<std::mutex> hold(state->lock);
            state->result = result;
            state->done = true;
        }
        state->ended.notify_all();
        // The end is told on the window's thread, to a job that may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, self] {
                // Dropped when the job is gone or a newer state has replaced this one.
                if (self && self->m_state == state)
                    self->finish();
            },
            Qt::QueuedConnection);
    };
    if (!JobPool::start([state, end] { end(MuTextWriter_Save(state->order, &state->stop, &state->percent)); })) {
        // No thread could be had for it: nothing was written.
        TSaveResult unrun;
        unrun.failure = SafeFile::TWriteFailure::NoMemory;
        end(unrun);
    }
    return true;
}

void TSaveJob::finish()
{
    m_poll.stop();
    const TSaveResult result = m_state->result;
    m_state.reset();
    emit Finished(result);
}
