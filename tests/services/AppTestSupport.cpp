/*
 * Helpers for tests that run the program as a child process and talk to it. uniqueBaseName and
 * programCopy give each test a program of its own name. runProgram, waitFor and flushPosted keep
 * this process's events going while they wait, so objects in the test can answer the child in the
 * meantime. MessageLog keeps the program's messages that are delivered to it.
 */
#include "tests/services/AppTestSupport.h"

#include "services/Instance.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <unistd.h>

namespace AppTest {

QString uniqueBaseName(const char *hint)
{
    // The pid keeps processes apart and the counter keeps calls within one process apart; for
    // example the second call from pid 4242 with hint "x" gives "mltx-4242-2".
    static std::atomic<int> counter{0};
    return QStringLiteral("mlt%1-%2-%3").arg(QLatin1String(hint)).arg(::getpid()).arg(++counter);
}

QString programCopy(const QString &baseName)
{
    // The built program is looked for beside the test binary; when it is absent the result is
    // empty.
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/marlune");
    if (!QFile::exists(built))
        return {};
    // A fresh folder keeps the copy's name free.
    const QString copy = TestEnv::freshDir(QStringLiteral("bin")) + QLatin1Char('/') + baseName;
    // A hard link keeps its own name for the running program; a copy where that fails.
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(copy).constData()) != 0 &&
        !QFile::copy(built, copy))
        return {};
    return copy;
}

int runProgram(const QString &program, const QStringList &arguments, const QString &folder, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!folder.isEmpty())
        child.setWorkingDirectory(folder);
    child.start(program, arguments);
    // A child that never starts gives -3.
    if (!child.waitForStarted(timeoutMs))
        return -3;
    const QDeadlineTimer deadline(timeoutMs);
    // The end may be taken while this process's events run; QProcess is then no longer
    // running and waitForFinished answers false at once: ask the state, not the wait.
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(10)) {
        QCoreApplication::processEvents();
        // The state is asked again because the child may have ended during processEvents, which
        // must not count as a timeout.
        if (child.state() != QProcess::NotRunning && deadline.hasExpired()) {
            child.kill();
            child.waitForFinished();
            return -1;
        }
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from spinning when no events are waiting.
        QThread::msleep(2);
    }
    // done() is asked once more, so a condition met right at the deadline still counts.
    return done();
}

namespace {

// Counts the marker events that reach it.
class Marker : public QObject {
public:
    static QEvent::Type type()
    {
        // Registered once on the first call, so every Marker uses the same event type.
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    int seen = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != type())
            return QObject::event(event);
        ++seen;
        return true;
    }
};

} // namespace

bool flushPosted(int rounds)
{
    Marker marker;
    // Each round posts its marker behind everything already queued, so the events posted by
    // handlers in one round are queued before the next round's marker.
    for (int round = 1; round <= rounds; ++round) {
        QCoreApplication::postEvent(&marker, new QEvent(Marker::type()));
        // A count equal to the round means this round's marker, and what was queued ahead of it,
        // has been delivered.
        if (!waitFor([&] { return marker.seen == round; }))
            return false;
    }
    return true;
}

bool MessageLog::event(QEvent *event)
{
    // Program messages are kept with their WParam and LParam and reported as handled; any other
    // event goes on to QObject.
    if (TMuMessageEvent::IsProgramMessage(static_cast<int>(event->type()))) {
        const auto *message = static_cast<TMuMessageEvent *>(event);
        entries.append({message->Message(), message->WParam, message->LParam});
        return true;
    }
    return QObject::event(event);
}

} // namespace AppTest
