#include "app/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace {

// How long the end of a run killed as the window goes is waited for; a killed
// process ends at once.
constexpr int kEndWaitMs = 2000;

} // namespace

TDesktopOpener::TDesktopOpener(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DesktopOpener"));
}

TDesktopOpener::~TDesktopOpener()
{
    LetGo();
}

QString TDesktopOpener::Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

void TDesktopOpener::Open(const QUrl &url, std::function<void()> failed)
{
    if (m_bLetGo)
        return;
    const QString program = Program();
    if (!program.isEmpty()) {
        StartRun(program, url, std::move(failed));
        return;
    }
    if (!QDesktopServices::openUrl(url) && failed)
        failed();
}

QProcess *TDesktopOpener::StartRun(const QString &program, const QUrl &url, std::function<void()> failed)
{
    auto *run = new QProcess(this);
    run->setProgram(program);
    run->setArguments({url.toString(QUrl::FullyEncoded)});
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Watched before it starts: a program that cannot start says so from start().
    m_runs.append(run);
    connect(run, &QProcess::finished, this, [this, run, failed](int code, QProcess::ExitStatus status) {
        Finish(run, status != QProcess::NormalExit || code != 0, failed);
    });
    connect(run, &QProcess::errorOccurred, this, [this, run, failed](QProcess::ProcessError error) {
        // Any other error is followed by finished.
        if (error == QProcess::FailedToStart)
            Finish(run, true, failed);
    });
    run->start();
    return run;
}

void TDesktopOpener::Finish(QProcess *run, bool failed, const std::function<void()> &tell)
{
    m_runs.removeAll(run);
    run->disconnect(this);
    run->deleteLater();
    if (failed && tell)
        tell();
}

void TDesktopOpener::LetGo()
{
    m_bLetGo = true;
    const QList<QPointer<QProcess>> runs = std::exchange(m_runs, {});
    for (const QPointer<QProcess> &run : runs) {
        if (!run)
            continue;
        // Its end is no one's to hear: the handlers go before the process does.
        run->disconnect(this);
        run->kill();
        run->waitForFinished(kEndWaitMs);
        delete run.data();
    }
}

int TDesktopOpener::Running() const
{
    return static_cast<int>(m_runs.size());
}
