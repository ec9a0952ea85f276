#pragma once

#include "core/DocAddress.h"
#include "view/MuViewTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class QWidget;
class TMuViewText;

// The tabs' loads, and the open requests that come in meanwhile. A small plain file
// loads at once, its result coming back from Load; a large document or a member of a
// container loads on the thread pool (TMuViewText::LoadFromFileAsync). Nothing waits
// here: Start returns at once, the view's signals bring progress and the end, and
// Ended follows on the window's thread. While a load
// runs, its progress is announced after about a third of a second and the frozen
// widget (the tab strip) is disabled; Esc is the busy wait's (app/WholeTextWait.h),
// which asks it to stop through Cancel. Requests deferred meanwhile
// are closures kept in the order they came; they run once it is over, and one of them
// may start the next load, for which the rest wait.
class TLoadWait : public QObject {
    Q_OBJECT

public:
    // Plain files from this size on load on another thread; members of containers
    // and books always do.
    static constexpr qint64 kThreadBytes = qint64(4) << 20;
    // Documents from this many units (or bytes read) on are re-flowed and read again on
    // another thread too.
    static constexpr int kTextJobUnits = int(kThreadBytes / 2);
    static constexpr int kProgressDelayMs = 300;

    enum class Result {
        Loaded,
        Failed,    // the view's LoadError tells why
        Cancelled, // Esc, or Cancel
        Gone,      // the view went, or its tab was closed, while it loaded
    };
    // Whether the address names a member of a container, a container or book
    // itself, or a plain file large enough to load on another thread.
    static bool WantsThread(const TDocAddress &address);

    // frozen: the widget disabled while a load runs.
    explicit TLoadWait(QWidget *frozen, QObject *owner = nullptr);
    ~TLoadWait() override;
    TLoadWait(const TLoadWait &) = delete;
    TLoadWait &operator=(const TLoadWait &) = delete;

    // Loads address into view. A small plain file (see WantsThread) loads here and
    // its result comes back at once, with no Ended; anything else goes to Start:
    // nullopt when Ended follows, Failed when it could not start (the view's
    // LoadError tells why). A load that threw ends as Cancelled: nothing to tell.
    std::optional<Result> Load(TMuViewText *view, const TDocAddress &address, TMuEncodeType encode, int row,
                               bool onThread = false);
    // Starts loading address into view on the thread pool; Ended follows on this
    // thread. False (and no Ended) when the load ended at once: the view's LoadError
    // tells why.
    bool Start(TMuViewText *view, const TDocAddress &address, TMuEncodeType encode, int row);
    bool Running() const { return !m_view.isNull(); }
    // The view whose load runs, or null.
    TMuViewText *View() const;
    // Asks the running load to stop; its end follows as Cancelled.
    void Cancel();
    // Lets the running load go at once (its tab closes): the end follows as Gone,
    // from the event loop; the worker ends alone.
    void Abandon();

    // Whether a request coming in now must wait its turn: a load runs, or requests
    // that came in earlier still wait (a request running from the queue goes on).
    bool MustDefer() const;
    // Keeps a request until the running load and those before it are over.
    void Defer(std::function<void()> request);
    int Deferred() const { return int(m_queue.size()); }
    // A load runs, its end handler waits, or requests wait.
    bool Busy() const { return Running() || m_endPending || !m_queue.empty(); }

signals:
    // How far the running load is in percent; -1 when it ends.
    void ProgressChanged(int percent);
    // The end of the load Start began, from the event loop (the end may come from
    // inside a tab's closing or the view's destruction). The requests kept meanwhile
    // run after it.
    void Ended(TLoadWait::Result result);

private:
    void finish(Result result);
    void runDeferred();
    void showProgress(int percent);

    QPointer<QWidget> m_frozen;
    QPointer<TMuViewText> m_view;
    // A load was started whose end has not been announced yet.
    bool m_started = false;
    QElapsedTimer m_clock;
    QTimer m_delay;
    int m_percent = 0;
    std::deque<std::function<void()>> m_queue;
    // Requests running from the queue (and what they call) are not deferred again.
    int m_runningDeferred = 0;
    bool m_drainPosted = false;
    // The end handler of the last load has not run yet.
    bool m_endPending = false;
};
