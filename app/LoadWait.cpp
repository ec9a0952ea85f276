/*
 * Loads a document into a view, either at once or through the view's own background load, and
 * follows one background load at a time. While that load runs, the frozen widget is disabled and
 * progress is reported only after a delay; at its end the widget is enabled again and Ended is
 * posted. Requests that come in meanwhile are queued with Defer and run one by one after Ended.
 */
#include "app/LoadWait.h"

#include "core/Mufilebase.h"
#include "view/MuViewText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

#include <exception>

TLoadWait::TLoadWait(QWidget *frozen, QObject *owner) : QObject(owner), m_frozen(frozen)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kProgressDelayMs);
    // Progress stays hidden while the delay runs and the timeout shows the latest percent; finish
    // stops the timer, so a load shorter than kProgressDelayMs shows none.
    connect(&m_delay, &QTimer::timeout, this, [this] { showProgress(m_percent); });
}

TLoadWait::~TLoadWait()
{
    if (m_view)
        m_view->StopLoad();
}

bool TLoadWait::WantsThread(const TDocAddress &address)
{
    if (address.isEmpty())
        return false;
    // A member of a container is extracted first, and a book's chapter converted:
    // work of unknown length.
    if (address.inContainer())
        return true;
    const QString disk = address.file();
    switch (TMuFileBase::getFileTypeEx(disk.toLower())) {
    case MuFileTypes::TYPE_ZIP:
    case MuFileTypes::TYPE_EBOOK:
    case MuFileTypes::TYPE_PDF:
        return true;
    default:
        break;
    }
    const QFileInfo file(disk);
    return file.isFile() && file.size() >= kThreadBytes;
}

std::optional<TLoadWait::Result> TLoadWait::Load(TMuViewText *view, const TDocAddress &address,
                                                 TMuEncodeType encode, int row, bool onThread)
{
    // A threaded load answers nullopt and reports later through Ended; Start refuses while another
    // load runs or when the view rejects it, which gives Failed at once.
    if (onThread || WantsThread(address)) {
        if (Start(view, address, encode, row))
            return std::nullopt;
        return Result::Failed;
    }
    if (!view)
        return Result::Gone;
    try {
        return view->LoadFromFile(address, encode, row, -1) ? Result::Loaded : Result::Failed;
    } catch (const std::exception &) {
        return Result::Cancelled;
    }
}

bool TLoadWait::Start(TMuViewText *view, const TDocAddress &address, TMuEncodeType encode, int row)
{
    if (Running() || !view)
        return false;
    if (!view->LoadFromFileAsync(address, encode, row, -1, {}))
        return false;
    m_view = view;
    m_started = true;
    m_percent = 0;
    connect(view, &TMuViewText::LoadFinished, this, [this](TMuViewText *sender, bool ok) {
        // Signals from a view no longer followed are ignored; a failure the view reports as
        // cancelled becomes Cancelled, any other failure Failed.
        if (sender == m_view)
            finish(ok ? Result::Loaded : sender->LoadCancelled() ? Result::Cancelled : Result::Failed);
    });
    connect(view, &TMuViewText::LoadProgressed, this, [this](TMuViewText *, int percent) {
        m_percent = percent;
        if (!m_delay.isActive())
            showProgress(percent);
    });
    connect(view, &QObject::destroyed, this, [this] {
        // The view is only a QObject by now: the guard must not be read as a view.
        m_view.clear();
        finish(Result::Gone);
    });
    if (m_frozen)
        m_frozen->setEnabled(false);
    m_delay.start();
    return true;
}

TMuViewText *TLoadWait::View() const
{
    return m_view;
}

void TLoadWait::showProgress(int percent)
{
    if (m_view)
        emit ProgressChanged(percent);
}

void TLoadWait::Cancel()
{
    if (m_view)
        m_view->CancelLoad();
}

void TLoadWait::Abandon()
{
    TMuViewText *view = m_view;
    if (!view)
        return;
    // Disconnecting first keeps a LoadFinished sent during StopLoad from reaching finish, so the
    // result is Gone.
    disconnect(view, nullptr, this, nullptr);
    view->StopLoad();
    finish(Result::Gone);
}

void TLoadWait::finish(Result result)
{
    // m_started lets finish run once per load, whichever of the finished, destroyed or abandon
    // paths comes first.
    if (!m_started)
        return;
    m_started = false;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = nullptr;
    m_delay.stop();
    if (m_frozen)
        m_frozen->setEnabled(true);
    emit ProgressChanged(-1);
    m_endPending = true;
    // Ended is posted so that its handlers run after the current call returns; until then
    // m_endPending makes MustDefer queue new requests, and the queue drains right after Ended.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            m_endPending = false;
            ++m_runningDeferred;
            emit Ended(result);
            --m_runningDeferred;
            runDeferred();
        },
        Qt::QueuedConnection);
}

bool TLoadWait::MustDefer() const
{
    if (Running() || m_endPending)
        return true;
    // Inside Ended or a deferred request, new requests run at once; elsewhere a queue that is not
    // empty sends them behind it, keeping their order.
    return m_runningDeferred == 0 && !m_queue.empty();
}

void TLoadWait::Defer(std::function<void()> request)
{
    m_queue.push_back(std::move(request));
    // Nothing runs: the requests kept so far would otherwise wait for a load that never comes.
    if (!Running() && !m_endPending && !m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_drainPosted = false;
                runDeferred();
            },
            Qt::QueuedConnection);
    }
}

void TLoadWait::runDeferred()
{
    // A request that starts a new load stops the loop, and the rest wait for that load's Ended;
    // the counter keeps a nested call from draining out of turn.
    while (!Running() && !m_endPending && m_runningDeferred == 0 && !m_queue.empty()) {
        std::function<void()> next = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_runningDeferred;
        next();
        --m_runningDeferred;
    }
}
