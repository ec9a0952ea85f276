#pragma once

// Where every job of the program starts: a load, a text job, a save, the memory a job
// gives back. Qt's pool cannot tell when the system refuses it a thread (short of
// memory, or of threads): the job is then never run, its end never comes, and the pool
// waits for it at the program's end. Here a start says whether the job will run, so
// that its owner ends it at once with its reason.

#include <functional>

namespace JobPool {

// Runs work on a thread of the pool, at once or, when every thread is busy, once one is
// free. False when it never will: no new thread could be had and none of the pool's
// lives to take it later; work is then dropped unrun, here.
[[nodiscard]] bool start(std::function<void()> work);

// Waits until every job started has ended, at most ms milliseconds (negative: no
// limit); whether they all did. The program's end waits so without a limit.
bool waitForDone(int ms);

// For a test: while one lives the system gives the pool no new thread, and the pool's
// idle threads end when it begins, so that a start finds no thread to take its job.
class ScopedNoThreads {
public:
    ScopedNoThreads();
    ~ScopedNoThreads();
    ScopedNoThreads(const ScopedNoThreads &) = delete;
    ScopedNoThreads &operator=(const ScopedNoThreads &) = delete;
};

} // namespace JobPool
