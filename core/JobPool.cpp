#include "core/JobPool.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// How long a thread with nothing to do waits for a job before it ends.
constexpr std::chrono::seconds kIdleLife{30};

class TPool {
public:
    TPool() : m_max(std::max(1, QThread::idealThreadCount())) {}
    ~TPool() { endThreads(); }
    TPool(const TPool &) = delete;
    TPool &operator=(const TPool &) = delete;

    bool start(std::function<void()> &work);
    bool waitForDone(int ms);
    // Every thread ends once the jobs started have; later starts make new ones.
    void endThreads();
    void refuseThreads(bool refuse);

private:
    // A thread's life: the jobs it takes, until it waited kIdleLife for none or is told to end.
    void serve();
    bool addThread();
    bool mayRest() const { return m_queue.empty() && !m_retire && !m_ending; }
    // Joins and forgets the threads that ended.
    void reap();

    std::mutex m_lock;
    // A job waits, or the idle threads are to end.
    std::condition_variable m_wake;
    // A job or a thread ended, or a thread took a job.
    std::condition_variable m_change;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<QThread *> m_ended;
    int m_idle = 0;
    int m_busy = 0;
    const int m_max;
    int m_refusals = 0;
    // The idle threads end (for a test), or all of them (at the program's end).
    bool m_retire = false;
    bool m_ending = false;
};

void TPool::serve()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        ++m_idle;
        m_wake.wait_for(lock, kIdleLife, [this] { return !mayRest(); });
        --m_idle;
        m_change.notify_all();
        if (m_queue.empty())
            break;
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        work();
        // What the job holds goes before it counts as ended.
        work = nullptr;
        lock.lock();
        --m_busy;
        m_change.notify_all();
    }
    m_ended.push_back(QThread::currentThread());
    m_change.notify_all();
}

bool TPool::addThread()
{
    if (m_refusals > 0 || int(m_threads.size()) >= m_max)
        return false;
    try {
        std::unique_ptr<QThread> thread(QThread::create([this] { serve(); }));
        thread->start();
        // A thread the system refused neither runs nor ever ran (it waits for the lock held here).
        if (!thread->isRunning() && !thread->isFinished())
            return false;
        m_threads.push_back(std::move(thread));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TPool::start(std::function<void()> &work)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    reap();
    m_queue.push_back(std::move(work));
    // An idle thread for it, a new one, or one busy now that takes it once free.
    if (m_idle >= int(m_queue.size()) || addThread() || !m_threads.empty()) {
        m_wake.notify_one();
        return true;
    }
    m_queue.pop_back();
    return false;
}

bool TPool::waitForDone(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto done = [this] { return m_queue.empty() && m_busy == 0; };
    if (ms < 0) {
        m_change.wait(lock, done);
        return true;
    }
    return m_change.wait_for(lock, std::chrono::milliseconds(ms), done);
}

void TPool::endThreads()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_ending = true;
    m_wake.notify_all();
    m_change.wait(lock, [this] { return m_ended.size() == m_threads.size(); });
    reap();
    m_ending = false;
}

void TPool::refuseThreads(bool refuse)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_refusals += refuse ? 1 : -1;
    if (!refuse)
        return;
    m_retire = true;
    m_wake.notify_all();
    m_change.wait(lock, [this] { return m_idle == 0; });
    m_retire = false;
    reap();
}

void TPool::reap()
{
    for (QThread *ended : m_ended) {
        const auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                        [ended](const std::unique_ptr<QThread> &t) { return t.get() == ended; });
        // It has let the lock go, its last touch of the pool.
        (*found)->wait();
        m_threads.erase(found);
    }
    m_ended.clear();
}

void endAtProgramEnd();

TPool &pool()
{
    static TPool instance;
    // Qt's pool ends with the application object; this one ends there too, before the
    // objects its jobs report to are gone.
    static const bool ending = (qAddPostRoutine(endAtProgramEnd), true);
    Q_UNUSED(ending);
    return instance;
}

void endAtProgramEnd()
{
    pool().endThreads();
}

} // namespace

namespace JobPool {

bool start(std::function<void()> work)
{
    return pool().start(work);
}

bool waitForDone(int ms)
{
    return pool().waitForDone(ms);
}

ScopedNoThreads::ScopedNoThreads()
{
    pool().refuseThreads(true);
}

ScopedNoThreads::~ScopedNoThreads()
{
    pool().refuseThreads(false);
}

} // namespace JobPool
