#include "app/LoadWait.h"

#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "view/MuViewText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The wait in progress; the window has one thread of events, so one at most.
TLoadWait *g_running = nullptr;

} // namespace

TLoadWait::TLoadWait(TMuViewText *view) : m_view(view) {}

bool TLoadWait::WantsThread(const QString &address)
{
    TMuFileInfo info;
    if (!getSplitAddress(&info, address))
        return false;
    // A member of a container is extracted first, and a book's chapter converted:
    // work of unknown length.
    if (!info.get(1).isEmpty())
        return true;
    const QString disk = info.getFile();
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

bool TLoadWait::IsRunning()
{
    return g_running != nullptr;
}

void TLoadWait::Cancel()
{
    if (g_running && g_running->m_view)
        g_running->m_view->CancelLoad();
}

bool TLoadWait::eventFilter(QObject *watched, QEvent *event)
{
    // Esc belongs to the load while it runs, before any shortcut of the window sees it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Cancel();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TLoadWait::Result TLoadWait::Run(TMuViewText *view, const QString &path, TMuEncodeType encode, int row,
                                 const std::function<void(int percent)> &showProgress, QWidget *frozen)
{
    if (g_running)
        return Result::Failed;
    QPointer<TMuViewText> guard(view);
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    if (!view->LoadFromFileAsync(path, encode, row, -1, [&](TMuViewText *, bool result) {
            finished = true;
            ok = result;
            loop.quit();
        }))
        return Result::Failed;

    TLoadWait wait(view);
    g_running = &wait;
    QCoreApplication::instance()->installEventFilter(&wait);
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<QWidget> frozenGuard(frozen);
    if (frozen)
        frozen->setEnabled(false);

    QElapsedTimer clock;
    clock.start();
    QTimer progress;
    progress.setInterval(kProgressTickMs);
    QObject::connect(&progress, &QTimer::timeout, &loop, [&] {
        if (guard && clock.elapsed() >= kProgressDelayMs && showProgress)
            showProgress(guard->LoadProgress());
    });
    progress.start();
    if (!finished)
        loop.exec();
    progress.stop();

    QCoreApplication::instance()->removeEventFilter(&wait);
    g_running = nullptr;
    if (frozenGuard)
        frozenGuard->setEnabled(true);
    if (showProgress)
        showProgress(-1);
    if (!guard)
        return Result::Gone;
    if (!finished) {
        // The loop was ended from outside (the program quits): the load goes too.
        guard->StopLoad();
        return Result::Cancelled;
    }
    if (ok)
        return Result::Loaded;
    return guard->LoadCancelled() ? Result::Cancelled : Result::Failed;
}
