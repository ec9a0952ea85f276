#pragma once

// The desktop's opener (xdg-open) run on a link beside the window, which never waits
// for it. The opener starts even where no browser is set and only its exit says whether
// one took the link, so every run is watched until it ends and its failure is told then.
//
// A run is the window's only while the window stays: once the window goes (LetGo, also
// from the destructor) the runs still going are ended and their ends are told to no
// one, so that nothing opens a box on a window that is half gone.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;
class QUrl;

class TDesktopOpener : public QObject {
public:
    explicit TDesktopOpener(QObject *owner = nullptr);
    ~TDesktopOpener() override;
    TDesktopOpener(const TDesktopOpener &) = delete;
    TDesktopOpener &operator=(const TDesktopOpener &) = delete;

    // The desktop's opener found in PATH, or empty.
    static QString Program();

    // Hands url to the desktop's opener. failed runs once, from the event loop, when the
    // opener cannot start or ends in failure; where no opener is installed Qt's own way
    // to the desktop is tried at once, and failed runs at once when that refuses too.
    // After LetGo nothing starts and failed runs no more.
    void Open(const QUrl &url, std::function<void()> failed);

    // The window is going: every run still going is ended without a word, and nothing
    // is started or told from now on.
    void LetGo();

    // The runs still watched.
    int Running() const;

private:
    QProcess *StartRun(const QString &program, const QUrl &url, std::function<void()> failed);
    // A run that ended, one way or another, is told (when it failed) and let go.
    void Finish(QProcess *run, bool failed, const std::function<void()> &tell);

    QList<QPointer<QProcess>> m_runs;
    bool m_bLetGo = false;
};
